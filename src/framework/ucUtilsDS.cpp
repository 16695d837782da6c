/*
 * Works on in-memory datasets: creates and clears them, changes their structure, copies rows
 * between them and carries messages for the user in a field of their own. Adding or removing
 * fields works on a plain snapshot of structure and rows, which is then set back whole, so both
 * must stay aligned by index. Copies between datasets pair fields by name and skip those the
 * target lacks; rows of a query pass through ValorDoCampoPg, which chooses the value's type.
 * Several copy routines move the source's cursor and leave it at the end.
 */
#include "framework/ucUtilsDS.h"

#include <algorithm>

#include "framework/ucGlobal.h"
#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Json.h"
#include "platform/TextCodec.h"

namespace {

using plat::FieldType;
using plat::FieldValue;
using plat::MemDataset;

const char* kCampoMensagem = "SERVIDOR_MENSAGEM";

// Gives the text whose length Campo_Insere uses to size fields. A value of none of these types,
// null included, gives an empty text and so adds no width.
std::string TextoDe(const FieldValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return plat::FloatToStr(*d);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    return "";
}

bool Texto(FieldType t) { return t == FieldType::ftString || t == FieldType::ftWideString; }

// Structure and rows of a dataset, empty when it is closed.
plat::MemDatasetData Dados(const MemDataset& ds) { return ds.Active() ? ds.Data() : plat::MemDatasetData{}; }

// Position of a field by name, ignoring case, or -1. The same index addresses the field's value in
// each row of the snapshot.
int Indice(const plat::MemDatasetData& d, const std::string& nome) {
    const std::string procurado = plat::UpperCase(nome);
    for (size_t i = 0; i < d.Fields.size(); ++i)
        if (plat::UpperCase(d.Fields[i].Name) == procurado) return static_cast<int>(i);
    return -1;
}

// Replaces structure and rows and goes back to the given row (1-based).
void Repor(MemDataset& ds, const plat::MemDatasetData& d, int recNo) {
    ds.SetData(d);
    if (recNo > 1 && recNo <= ds.RecordCount()) ds.SetRecNo(recNo);
}

// Copies one field's value: text fields as text, others as their value.
void Copiar(const plat::MemField& origem, plat::MemField& destino) {
    // A null takes the other branch even for a text field, so it is handed over as a null value
    // and not as an empty text.
    if (plat::IsTextFieldType(destino.DataType()) && !origem.IsNull())
        destino.SetAsString(origem.AsString());
    else
        destino.SetValue(origem.Value());
}

}  // namespace

plat::FieldValue ValorDoCampoPg(const plat::PgField& campo) {
    // Null is settled before the type is looked at, so a null number does not turn into 0 or a
    // null text into an empty one.
    if (campo.IsNull()) return std::monostate{};
    const FieldType t = campo.DataType();
    if (plat::IsIntegerFieldType(t)) return campo.AsLargeInt();
    if (plat::IsFloatFieldType(t)) {
        // A numeric or money value beyond a double's digits goes on as its
        // decimal text; the dataset keeps it whole (DecimalText.h).
        const std::string texto = campo.NumberText();
        // For example, 12345678901234567.89 has more digits than a double can hold and goes on as
        // text, while 12.50 goes on as a double. Text that is not a decimal number is left to
        // AsFloat.
        if (plat::IsDecimalText(texto) && plat::DoubleLosesDigits(texto)) return texto;
        return campo.AsFloat();
    }
    if (plat::IsDateTimeFieldType(t)) return campo.AsDateTime();
    if (t == FieldType::ftBoolean) return campo.AsBoolean();
    return campo.AsString();
}

void UtilsDS::Criar(std::unique_ptr<MemDataset>& ds) {
    // A dataset that already exists is kept with its structure and rows; nothing is cleared here.
    if (!ds) ds = std::make_unique<MemDataset>();
}

void UtilsDS::Destruir(std::unique_ptr<MemDataset>& ds) {
    // The pointer is null afterwards, so a second call does nothing.
    if (!ds) return;
    if (ds->Active()) {
        ds->EmptyDataSet();
        ds->Close();
    }
    ds.reset();
}

// With bEstrutura the dataset ends closed and without field definitions; otherwise it stays open
// and loses only its rows. The unnamed last parameter has no effect. Exceptions are swallowed, so
// EnableControls always follows DisableControls, and the caller is not told of a failure.
void UtilsDS::Limpar(MemDataset* ds, bool bEstrutura, bool) {
    if (!ds) return;
    ds->DisableControls();
    try {
        if (bEstrutura) {
            ds->Close();
            ds->FieldDefs().Clear();
        }
        if (ds->Active() && !ds->IsEmpty()) ds->EmptyDataSet();
    } catch (...) {
    }
    ds->EnableControls();
}

bool UtilsDS::Possui_Dados(const MemDataset* ds) {
    if (!ds || !ds->Active() || ds->IsEmpty()) return false;
    // A dataset whose single field is MENSAGEM counts as carrying a message and not data, even
    // when it has rows.
    return !(ds->FieldCount() == 1 && plat::UpperCase(ds->Fields(0).FieldName()) == "MENSAGEM");
}

void UtilsDS::Formata_Campo_Monetario(MemDataset& ds, const std::string& psNome_Campo, int casas) {
    plat::MemField* campo = ds.FindField(psNome_Campo);
    if (!campo) return;
    static const char* formatos[] = {"#,###,##0.00",   "#,###,##0.0",     "#,###,##0.00",    "#,###,##0.000",
                                     "#,###,##0.0000", "#,###,##0.00000", "#,###,##0.000000"};
    // The index is the number of decimals, except that entry 0 shows two decimals: casas 3 gives
    // "#,###,##0.000", while 0 or a negative number gives "#,###,##0.00". Above 6 the display
    // format stays as it is and is only copied to the edit format.
    if (casas <= 6) campo->SetDisplayFormat(formatos[std::max(casas, 0)]);
    campo->SetEditFormat(campo->DisplayFormat());
}

std::string UtilsDS::MensagemRetorno(const std::string& psMensagem) {
    plat::Json objeto = plat::Json::object();
    objeto[kCampoMensagem] = psMensagem;
    return plat::WriteJson(objeto);
}

std::string UtilsDS::MensagemRetorno(MemDataset& ds, const std::string& psMensagem, bool pbAcumularMensagem) {
    // Without accumulation the dataset is closed and stripped first, so the field is not found
    // below and the message is inserted afresh. With accumulation an existing message is extended
    // in the current row: "A" followed by "B" becomes "A\rB".
    if (!pbAcumularMensagem) Limpar(&ds, true, true);
    if (plat::MemField* campo = ds.Active() ? ds.FindField(kCampoMensagem) : nullptr) {
        if (ds.IsEmpty())
            ds.Append();
        else
            ds.Edit();
        campo->SetAsString(campo->AsString() + "\r" + psMensagem);
        ds.Post();
    } else {
        // An accumulating call on a dataset without the message field discards that dataset's
        // fields and rows, so the answer holds the message alone.
        if (pbAcumularMensagem) Limpar(&ds, true, true);
        Campo_Insere(ds, kCampoMensagem, psMensagem, FieldType::ftString);
    }
    return ds.XMLData();
}

bool UtilsDS::RetornoOk(const MemDataset& ds) {
    const plat::MemField* campo = ds.Active() ? ds.FindField(kCampoMensagem) : nullptr;
    // A closed dataset, a missing field and an empty message all count as success. Only the
    // current row is read, and a message found there is also shown to the user before false is
    // returned.
    if (!campo || campo->AsString().empty()) return true;
    TMensagens::MensagemAviso(campo->AsString());
    return false;
}

void UtilsDS::Campo_Insere(MemDataset& ds, const std::string& psNm_Campo, const FieldValue& pvDs_Conteudo,
                           FieldType pcTipoDado) {
    Campo_Insere(ds, psNm_Campo, pvDs_Conteudo, pcTipoDado, 10, nullptr);
}

// Adds a field at the end and gives every row the same value in it. The dataset is rebuilt from a
// snapshot: first the rows with the new item, then the structure derived from them, then both set
// at once. A closed dataset counts as one without fields or rows and is open with one row
// afterwards.
void UtilsDS::Campo_Insere(MemDataset& ds, const std::string& psNm_Campo, const FieldValue& pvDs_Conteudo,
                           FieldType pcTipoDado, int piTam_Campo, const MemDataset*) {
    const plat::MemDatasetData antes = Dados(ds);
    // At least one row, so that a dataset without rows still receives the value, and so that
    // linhas[0] below always exists.
    const size_t n = std::max<size_t>(antes.Rows.size(), 1);

    // Snapshot of every row, the new field last.
    std::vector<std::vector<Item_ClientDataSet>> linhas(n);
    for (size_t r = 0; r < n; ++r) {
        for (size_t f = 0; f < antes.Fields.size(); ++f) {
            // In the row made up for a dataset without rows the old fields have no stored value
            // and get an empty one.
            const FieldValue v = r < antes.Rows.size() ? antes.Rows[r][f] : FieldValue{};
            linhas[r].push_back({antes.Fields[f].Name, v, antes.Fields[f].DataType,
                                 std::max(antes.Fields[f].Size, static_cast<int>(plat::Utf8Length(TextoDe(v))))});
        }
        // piTam_Campo is a minimum, counted in characters and not bytes: with 10, a text of 25
        // characters gives 25 and "OK" stays at 10.
        const int tamanho = std::max(piTam_Campo, static_cast<int>(plat::Utf8Length(TextoDe(pvDs_Conteudo))));
        linhas[r].push_back({psNm_Campo, pvDs_Conteudo, pcTipoDado, tamanho});
    }

    plat::MemDatasetData depois;
    for (size_t f = 0; f < linhas[0].size(); ++f) {
        plat::FieldDef def;
        def.Name = linhas[0][f].sNome_Campo;
        def.DataType = linhas[0][f].ftTipo_Dado;
        // This applies to the old fields as well, so adding any field turns the dataset's BCD
        // fields into ftFloat.
        if (def.DataType == FieldType::ftBCD || def.DataType == FieldType::ftFMTBcd) def.DataType = FieldType::ftFloat;
        if (Texto(def.DataType)) {
            // As wide as the longest value of any row.
            int tamanho = 1;
            for (const auto& linha : linhas) tamanho = std::max(tamanho, linha[f].iTam_Campo);
            def.Size = tamanho;
        } else if (def.DataType == FieldType::ftVarBytes) {
            def.Size = linhas[0][f].iTam_Campo;
        }
        // The new field lies beyond the old ones and keeps the default. Other properties of the
        // old fields are not carried over here beyond name, type, size and this flag.
        if (f < antes.Fields.size()) def.Required = antes.Fields[f].Required;
        depois.Fields.push_back(def);
    }
    for (const auto& linha : linhas) {
        std::vector<FieldValue> valores;
        for (const auto& item : linha) valores.push_back(item.vConteudo);
        depois.Rows.push_back(std::move(valores));
    }
    ds.SetData(depois);
}

bool UtilsDS::Campo_Existe(const MemDataset* ds, const std::string& psNm_Campo) {
    if (!ds) return false;
    // The definitions also answer for a dataset that is closed; the second test covers the fields
    // of an open one.
    return ds->FieldDefs().IndexOf(psNm_Campo) >= 0 || (ds->Active() && ds->FindField(psNm_Campo));
}

void UtilsDS::Campo_Remover(MemDataset& ds, const std::string& psNm_Campo) {
    plat::MemDatasetData d = Dados(ds);
    const int i = Indice(d, psNm_Campo);
    if (i < 0) return;
    // Read before the rebuild, because replacing the data does not keep the position; Repor goes
    // back to it.
    const int recNo = ds.Active() ? ds.RecNo() : 0;
    d.Fields.erase(d.Fields.begin() + i);
    // The value must leave each row at the same index as its field, or every later value would
    // land under the wrong field.
    for (auto& linha : d.Rows) linha.erase(linha.begin() + i);
    // Without fields there is no structure to set back, so the dataset ends closed and without
    // definitions.
    if (d.Fields.empty()) {
        ds.Close();
        ds.FieldDefs().Clear();
        return;
    }
    Repor(ds, d, recNo);
}

plat::FieldType UtilsDS::Retorna_Tipo_Dados_Campo(const std::string& psNome_Tipo) {
    static const std::pair<const char*, FieldType> tabela[] = {
        {"FTSTRING", FieldType::ftString},     {"FTSMALLINT", FieldType::ftSmallint},
        {"FTINTEGER", FieldType::ftInteger},   {"FTWORD", FieldType::ftWord},
        {"FTBOOLEAN", FieldType::ftBoolean},   {"FTFLOAT", FieldType::ftFloat},
        {"FTCURRENCY", FieldType::ftCurrency}, {"FTBCD", FieldType::ftBCD},
        {"FTDATE", FieldType::ftDate},         {"FTTIME", FieldType::ftTime},
        {"FTDATETIME", FieldType::ftDateTime}, {"FTBYTES", FieldType::ftBytes},
        {"FTVARBYTES", FieldType::ftVarBytes}, {"FTAUTOINC", FieldType::ftAutoInc},
        {"FTBLOB", FieldType::ftBlob},         {"FTMEMO", FieldType::ftMemo},
        {"FTGRAPHIC", FieldType::ftGraphic},   {"FTVARIANT", FieldType::ftVariant},
        {"FTARRAY", FieldType::ftArray},
    };
    // Case and surrounding blanks do not matter: " ftString " finds FTSTRING. An empty or unlisted
    // name gives ftUnknown, not an error.
    const std::string nome = plat::UpperCase(plat::Trim(psNome_Tipo));
    for (const auto& [n, t] : tabela)
        if (nome == n) return t;
    return FieldType::ftUnknown;
}

// Entries are separated by ';' and their parts, name, type and size, by ','.
// "NOME,ftString,40;ATIVO,ftBoolean" adds a text field of size 40 and a boolean one. The fields go
// after the existing ones and existing rows are kept.
void UtilsDS::Campo_AdicionaLista(const std::string& psLista_Campos, MemDataset& pcDestino) {
    if (plat::Trim(psLista_Campos).empty()) return;
    // The list, read into its linked records.
    std::unique_ptr<TCampos_Cds> primeiro;
    TCampos_Cds* ultimo = nullptr;
    size_t inicio = 0;
    while (inicio <= psLista_Campos.size()) {
        size_t fim = psLista_Campos.find(';', inicio);
        if (fim == std::string::npos) fim = psLista_Campos.size();
        const std::string entrada = psLista_Campos.substr(inicio, fim - inicio);
        // Steps past the separator. On the last entry fim is the list's length, so inicio exceeds
        // it and the loop ends; the empty entry after a closing ';' is skipped below.
        inicio = fim + 1;
        if (plat::Trim(entrada).empty()) continue;
        std::vector<std::string> partes;
        size_t p = 0;
        for (;;) {
            const size_t v = entrada.find(',', p);
            partes.push_back(plat::Trim(entrada.substr(p, v == std::string::npos ? std::string::npos : v - p)));
            if (v == std::string::npos) break;
            p = v + 1;
        }
        auto campo = std::make_unique<TCampos_Cds>();
        campo->sNome_Campo = partes[0];
        campo->Tipo_Campo = Retorna_Tipo_Dados_Campo(partes.size() > 1 ? partes[1] : "");
        int64_t tamanho = 0;
        // A size that is missing or not a number counts as 0, which becomes 10 for ftString when
        // the field is built. For other types the size is ignored.
        if (partes.size() > 2 && !plat::TryStrToInt64(partes[2], tamanho)) tamanho = 0;
        campo->iTamanho = campo->Tipo_Campo == FieldType::ftString ? static_cast<int>(tamanho) : 0;
        // The plain pointer is taken before the move, which leaves campo null. Each record owns
        // the next through Prox and primeiro owns the chain; ultimo only points at its end.
        TCampos_Cds* novo = campo.get();
        if (ultimo)
            ultimo->Prox = std::move(campo);
        else
            primeiro = std::move(campo);
        ultimo = novo;
    }

    plat::MemDatasetData d = Dados(pcDestino);
    for (const TCampos_Cds* c = primeiro.get(); c; c = c->Prox.get()) {
        plat::FieldDef def;
        def.Name = c->sNome_Campo;
        def.DataType = c->Tipo_Campo;
        if (c->Tipo_Campo == FieldType::ftString) def.Size = c->iTamanho > 0 ? c->iTamanho : 10;
        d.Fields.push_back(def);
        // Each existing row gets an empty value for the new field, so rows and fields keep the
        // same length.
        for (auto& linha : d.Rows) linha.emplace_back();
    }
    pcDestino.SetData(d);
}

plat::FieldValue UtilsDS::Conteudo_Campo(const MemDataset& ds, const std::string& psNm_Campo,
                                         const FieldValue& vValorPadrao) {
    if (!ds.Active()) return vValorPadrao;
    const plat::MemField* campo = ds.FindField(psNm_Campo);
    // The default stands in for a closed dataset, a missing field or a null. An empty text is a
    // value and is returned as it is.
    if (!campo || campo->IsNull()) return vValorPadrao;
    return campo->Value();
}

void UtilsDS::JsonToDataset(MemDataset&, const std::string&) {}

void UtilsDS::getDadosXML(const std::string&, const std::string&) {}

void UtilsDS::TranfereDadosCDS(MemDataset& origem, MemDataset& destino, bool pbTodosRegistros, bool pbIncluir,
                               bool pbClonarEstrutura) {
    // Copying all records needs a new row for each, so pbIncluir is forced. With both flags false
    // the values go into the destination's current row, which the caller must have put into edit
    // or insert state and must post itself.
    if (pbTodosRegistros) pbIncluir = true;
    if (pbClonarEstrutura) {
        destino.SetData(origem.Data());
        // SetData brings the rows along with the structure, and only the structure is wanted.
        destino.EmptyDataSet();
    }
    auto copiarLinha = [&] {
        if (pbIncluir) destino.Insert();
        for (int i = 0; i < origem.FieldCount(); ++i) {
            const plat::MemField& campo = origem.Fields(i);
            plat::MemField* alvo = destino.FindField(campo.FieldName());
            if (!alvo) continue;
            alvo->SetValue(campo.Value());
        }
        if (pbIncluir) destino.Post();
    };
    if (!pbTodosRegistros) return copiarLinha();
    // Starts at the source's current row, not at the first, and leaves the source at its end. A
    // caller that wants every row must call First before.
    for (; !origem.Eof(); origem.Next()) copiarLinha();
}

// Takes over the query, which is freed on return. The target's rows are replaced but its structure
// is kept, so it must already have its fields; query columns without a field of that name are
// ignored.
void UtilsDS::TranfereDadosParaCDS(std::unique_ptr<plat::PgQuery> qry, MemDataset& cds) {
    cds.EmptyDataSet();
    cds.DisableControls();
    for (qry->First(); !qry->Eof(); qry->Next()) {
        cds.Append();
        try {
            for (int i = 0; i < qry->FieldCount(); ++i) {
                const plat::PgField campo = qry->Fields(i);
                plat::MemField* alvo = cds.FindField(campo.FieldName());
                if (!alvo) continue;
                // Text is trimmed on the way in, so blanks around a database value do not reach
                // the dataset. A null goes the other way and stays null.
                if (plat::IsTextFieldType(alvo->DataType()) && !campo.IsNull())
                    alvo->SetAsString(plat::Trim(campo.AsString()));
                else
                    alvo->SetValue(ValorDoCampoPg(campo));
            }
            cds.Post();
        } catch (const plat::Exception&) {
            // One value that cannot be set, or a row that cannot be posted, drops the whole row
            // without a message, and the loop goes on with the next.
            cds.Cancel();
        }
    }
    if (cds.Active()) cds.First();
    cds.EnableControls();
}

void UtilsDS::TransferirDadosEnteCDS(MemDataset& origem, MemDataset& destino, bool bLimparEClonar, bool bTodosRegistros,
                                     bool pbEditarRegistroAtual) {
    if (bLimparEClonar) {
        // Must come before the cloning, because Clonar_Estrutura adds to the definitions already
        // present and would otherwise mix old fields with new ones.
        Limpar(&destino, true, true);
        Clonar_Estrutura(origem, destino);
    }
    auto copiarCampos = [&] {
        for (int i = 0; i < origem.FieldCount(); ++i) {
            const plat::MemField& campo = origem.Fields(i);
            plat::MemField* alvo = destino.FindField(campo.FieldName());
            if (!alvo) continue;
            try {
                Copiar(campo, *alvo);
            } catch (const plat::Exception&) {
                // A field that cannot take the value is skipped.
            }
        }
        // Closes the Append or Edit that was started just before the call. Fields that failed are
        // left as they were, but the row itself is kept, unlike in TranfereDadosParaCDS.
        destino.Post();
    };
    if (bTodosRegistros) {
        // Goes through the source from its first row wherever its cursor stood and leaves it at
        // the end. pbEditarRegistroAtual has no effect here, since each row is appended.
        for (origem.First(); !origem.Eof(); origem.Next()) {
            destino.Append();
            copiarCampos();
        }
        return;
    }
    if (pbEditarRegistroAtual)
        destino.Edit();
    else
        destino.Append();
    copiarCampos();
}

void UtilsDS::Clonar_Estrutura(const MemDataset& origem, MemDataset& destino) {
    for (int i = 0; i < origem.FieldCount(); ++i) {
        const plat::MemField& campo = origem.Fields(i);
        // Only name, type and size are handed over. The target should have no definitions of its
        // own when this is called.
        destino.FieldDefs().Add(campo.FieldName(), campo.DataType(), campo.Size());
    }
    destino.CreateDataSet();
}

std::unique_ptr<MemDataset> UtilsDS::Clone(const MemDataset& pCds, bool Dados) {
    auto copia = std::make_unique<MemDataset>();
    if (Dados) {
        // Structure and rows travel through the dataset's XML form. The parameter Dados hides the
        // helper function of the same name inside this method.
        copia->SetXMLData(pCds.XMLData());
    } else {
        Clonar_Estrutura(pCds, *copia);
    }
    return copia;
}

double UtilsDS::SomaConteudoCampo(const MemDataset& pCds, const std::string& psCampo) {
    MemDataset copia;
    // Summing moves the cursor, so it runs on a copy; the caller's dataset is const and stays on
    // its row.
    copia.SetData(pCds.Data());
    const plat::MemField& campo = copia.FieldByName(psCampo);
    double soma = 0;
    // The reference stays the same while the cursor moves, and each read gives the value of the
    // row the copy stands on.
    for (copia.First(); !copia.Eof(); copia.Next()) soma += campo.AsFloat();
    return soma;
}

// Sets a numeric field to one value from the current row to the last; earlier rows are not
// touched, so a caller that wants all of them must call First before.
void UtilsDS::AlteraConteudoCampo(MemDataset& pCds, const std::string& psCampo, const FieldValue& pValor) {
    pCds.DisableControls();
    try {
        plat::MemField& campo = pCds.FieldByName(psCampo);
        MemDataset conversor;  // the value as a float, by the platform's rules
        conversor.FieldDefs().Add("V", FieldType::ftFloat);
        conversor.CreateDataSet();
        conversor.Append();
        conversor.Fields(0).SetValue(pValor);
        // Converted once, before the loop, so a value that cannot become a float raises an error
        // before any row has changed.
        const double valor = conversor.Fields(0).AsFloat();
        for (; !pCds.Eof(); pCds.Next()) {
            // Rows that already hold the value are passed over without Edit and Post.
            if (campo.AsFloat() == valor) continue;
            pCds.Edit();
            campo.SetAsFloat(valor);
            pCds.Post();
        }
    } catch (...) {
        // The same two closing steps as on the normal path, so the controls are enabled again
        // before the error goes on to the caller. Rows posted before the error keep the new value.
        pCds.SetData(pCds.Data());
        pCds.EnableControls();
        throw;
    }
    pCds.SetData(pCds.Data());
    pCds.EnableControls();
}
