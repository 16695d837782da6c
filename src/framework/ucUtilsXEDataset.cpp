// Datasets to JSON and back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsDS.h"
#include "framework/ucUtilsXE.h"
#include "platform/DateConvert.h"
#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "platform/JsonReader.h"
#include "platform/TextCodec.h"

using plat::FieldType;

namespace {

double Finito(const plat::MemField& f) {
    const double d = f.AsFloat();
    if (!std::isfinite(d)) throw plat::EConvertError("'" + f.AsString() + "' não é um número finito");
    return d;
}

// Each field by its type, a null one too (0, false or ""): the peers that
// read these rows take every member by the field's type.
plat::Json ValorDaLinha(const plat::MemField& f) {
    switch (f.DataType()) {
        case FieldType::ftInteger:
            return f.AsInteger();
        case FieldType::ftFloat:
        case FieldType::ftFMTBcd:
        case FieldType::ftBCD:
            return Finito(f);
        case FieldType::ftBoolean:
            return f.AsBoolean();
        default:
            return f.AsString();
    }
}

// ValorDaLinha written as WriteJson writes it; a number the field keeps as
// its decimal text (more digits than a double holds) is written from it.
void EscreverValor(std::string& out, const plat::MemField& f) {
    switch (f.DataType()) {
        case FieldType::ftInteger:
            return plat::AppendJsonNumber(out, std::int64_t{f.AsInteger()});
        case FieldType::ftFloat:
        case FieldType::ftFMTBcd:
        case FieldType::ftBCD:
            if (const auto* texto = std::get_if<std::string>(&f.Value())) {
                out += *texto;
                return;
            }
            return plat::AppendJsonNumber(out, Finito(f));
        case FieldType::ftBoolean:
            out += f.AsBoolean() ? "true" : "false";
            return;
        default:
            return plat::AppendJsonString(out, f.AsString());
    }
}

// By the field's type, as ValorDaLinha; a null date is "", not the zero date.
plat::Json ValorDaLinhaJArray(const plat::MemField& f) {
    switch (f.DataType()) {
        case FieldType::ftInteger:
            return f.AsInteger();
        case FieldType::ftFloat:
            return Finito(f);
        case FieldType::ftBoolean:
            return f.AsBoolean();
        case FieldType::ftDateTime: {
            if (f.IsNull()) return "";
            const double d = f.AsDateTime();
            return plat::FormatDateTime(d == std::trunc(d) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", d);
        }
        case FieldType::ftDate:
            if (f.IsNull()) return "";
            return plat::FormatDateTime("dd/mm/yyyy", f.AsDateTime());
        default:
            return f.AsString();
    }
}

}  // namespace

std::string UtilsXE::CdsToJson(plat::MemDataset& Cds, const std::string& psProperty, bool pbRetornoPadrao) {
    // The text is written directly, as WriteJson would write the rows as
    // documents: building them first costs several times the writing.
    std::string arrayTexto = "[";
    size_t fimLinhas = arrayTexto.size();  // end of the last whole row
    {
        plat::ControlsDisabledScope suspensos(Cds);
        std::string campo;
        try {
            if (Cds.Active()) {
                // Each member's name, written once: "NAME":
                std::vector<std::string> chaves(static_cast<size_t>(Cds.FieldCount()));
                for (size_t i = 0; i < chaves.size(); ++i) {
                    plat::AppendJsonString(chaves[i], Cds.Fields(static_cast<int>(i)).FieldName());
                    chaves[i] += ':';
                }
                for (Cds.First(); !Cds.Eof(); Cds.Next()) {
                    if (fimLinhas > 1) arrayTexto += ',';
                    arrayTexto += '{';
                    for (int i = 0; i < Cds.FieldCount(); ++i) {
                        const plat::MemField& f = Cds.Fields(i);
                        campo = f.FieldName();
                        if (i > 0) arrayTexto += ',';
                        arrayTexto += chaves[static_cast<size_t>(i)];
                        EscreverValor(arrayTexto, f);
                    }
                    arrayTexto += '}';
                    fimLinhas = arrayTexto.size();
                }
            }
        } catch (const std::exception& e) {
            arrayTexto.resize(fimLinhas);  // a row that failed is left out whole
            GravarLogErro("CdsToJson " + campo + ": " + e.what());
        }
    }
    arrayTexto += ']';
    if (pbRetornoPadrao) return RetornaObjeto(arrayTexto, "OBJ");
    if (psProperty.empty()) return arrayTexto;
    std::string o = "{";
    plat::AppendJsonString(o, psProperty);
    o += ':';
    o += arrayTexto;
    o += '}';
    return o;
}

std::string UtilsXE::CdsToJsonObject(const plat::MemDataset& Cds) {
    plat::Json linha = plat::Json::object();
    if (Cds.Active() && !Cds.IsEmpty())
        for (int i = 0; i < Cds.FieldCount(); ++i) linha[Cds.Fields(i).FieldName()] = ValorDaLinha(Cds.Fields(i));
    return plat::WriteJson(linha);
}

std::string UtilsXE::CdsXmlToJson(const std::string& psParametro, const std::string& psProperty) {
    plat::MemDataset ds;
    ds.SetXMLData(psParametro);
    return CdsToJson(ds, psProperty, false);
}

std::string UtilsXE::CdsXmlToJsonWRITER(plat::MemDataset& Cds, const std::string& psProperty) {
    plat::Json linhas = plat::Json::array();
    if (Cds.Active()) {
        plat::ControlsDisabledScope suspensos(Cds);
        for (Cds.First(); !Cds.Eof(); Cds.Next()) {
            plat::Json linha = plat::Json::object();
            for (int i = 0; i < Cds.FieldCount(); ++i) linha[Cds.Fields(i).FieldName()] = Cds.Fields(i).AsString();
            linhas.push_back(std::move(linha));
        }
    }
    plat::Json o = plat::Json::object();
    o[psProperty] = std::move(linhas);
    // Only strings inside: nlohmann's indented form is the platform writer's.
    return o.dump(2, ' ', false, plat::Json::error_handler_t::replace);
}

void UtilsXE::cdsParaJArray(plat::MemDataset& pCds_Dados, plat::Json& JsonArray) {
    if (!pCds_Dados.Active() || pCds_Dados.IsEmpty()) return;
    if (!JsonArray.is_array()) JsonArray = plat::Json::array();
    for (pCds_Dados.First(); !pCds_Dados.Eof(); pCds_Dados.Next()) {
        plat::Json linha = plat::Json::object();
        for (int i = 0; i < pCds_Dados.FieldCount(); ++i) {
            const plat::MemField& f = pCds_Dados.Fields(i);
            linha[plat::UpperCase(f.FieldName())] = ValorDaLinhaJArray(f);
        }
        JsonArray.push_back(std::move(linha));
    }
}

// ---- JSON to dataset ------------------------------------------------------

namespace {

struct Membro {
    std::string nome;
    plat::JsonToken tipo;
    std::string texto;
    std::int64_t inteiro = 0;
    double real = 0;
    bool logico = false;
};

// A text the process format reads as a date-time: "/" at the third and
// sixth characters, 8, 10, 17 or 19 characters long, a value above zero.
bool PareceData(const std::string& t) {
    if (t.find('/') == std::string::npos) return false;
    if (t.size() != 8 && t.size() != 10 && t.size() != 17 && t.size() != 19) return false;
    if (t[2] != '/' || t[5] != '/') return false;
    plat::TDateTime d = 0;
    return plat::TryStrToDateTime(t, d) && d > 0;
}

// The field type a member creates.
FieldType TipoNovo(const Membro& m) {
    switch (m.tipo) {
        case plat::JsonToken::Integer:
            // Beyond 32 bits an integer field would refuse the value.
            return m.inteiro < INT32_MIN || m.inteiro > INT32_MAX ? FieldType::ftLargeint : FieldType::ftInteger;
        case plat::JsonToken::Float:
            return FieldType::ftFloat;
        case plat::JsonToken::Boolean:
            return FieldType::ftBoolean;
        case plat::JsonToken::Date:
            return FieldType::ftDateTime;
        default:
            return PareceData(m.texto) ? FieldType::ftDateTime : FieldType::ftString;
    }
}

// 2^53: beyond it a double no longer holds every integer.
constexpr double kInteirosExatos = 9007199254740992.0;

// A JSON number with a fraction or with more digits than a double holds,
// for the field it goes into. An integer field would round the fraction
// away and a double would change the digits: refused instead, or kept as
// the number's decimal text by a number field.
void GravarReal(plat::MemField& f, const Membro& m) {
    const FieldType tipo = f.DataType();
    const bool decimal = plat::IsDecimalText(m.texto);
    if (plat::IsIntegerFieldType(tipo)) {
        const std::string recusa = m.texto + " is not a valid value for field '" + f.FieldName() + "'";
        if (!decimal) {  // exponent form: whole and within a double's exact integers only
            if (m.real != std::trunc(m.real) || std::fabs(m.real) > kInteirosExatos) throw plat::EConvertError(recusa);
            return f.SetAsLargeInt(static_cast<std::int64_t>(m.real));
        }
        const std::string inteiro = plat::NormalDecimalText(m.texto);
        std::int64_t v = 0;
        if (inteiro.find('.') != std::string::npos || !plat::TryStrToInt64(inteiro, v))
            throw plat::EConvertError(recusa);
        return f.SetAsLargeInt(v);
    }
    if (plat::IsFloatFieldType(tipo))
        if (auto exato = plat::ExactDecimalText(m.texto, '.')) return f.SetAsString(*exato);
    return f.SetAsFloat(m.real);
}

// Whether a JSON number has a fraction, which no integer field holds.
bool TemFracao(const Membro& m) {
    if (m.tipo != plat::JsonToken::Float) return false;
    if (plat::IsDecimalText(m.texto)) return plat::NormalDecimalText(m.texto).find('.') != std::string::npos;
    return std::isfinite(m.real) && m.real != std::trunc(m.real);
}

void Gravar(plat::MemField& f, const Membro& m) {
    if (plat::IsTextFieldType(f.DataType())) return f.SetAsString(m.texto);
    switch (m.tipo) {
        case plat::JsonToken::Integer:
            return f.SetAsLargeInt(m.inteiro);
        case plat::JsonToken::Float:
            return GravarReal(f, m);
        case plat::JsonToken::Boolean:
            return f.SetAsBoolean(m.logico);
        case plat::JsonToken::Date:
            return f.SetAsDateTime(plat::ISO8601ToDate(m.texto));
        default:
            return f.SetAsString(m.texto);
    }
}

// The fields one reading created as integer, by name in upper case: only
// those may become float fields.
using InteirosCriados = std::vector<std::string>;

class LeitorLinhas {
public:
    LeitorLinhas(plat::MemDataset& ds, bool criar, InteirosCriados& inteiros)
        : ds_(ds), criar_(criar), inteiros_(inteiros) {}

    // Reads the rows of the value whose first token the reader stands on:
    // an array's objects, or one object.
    void Ler(plat::TJsonTextReader& r) {
        if (r.TokenType() == plat::JsonToken::StartObject) {
            LerObjeto(r);
            return;
        }
        if (r.TokenType() != plat::JsonToken::StartArray) return;
        while (r.Read()) {
            const plat::JsonToken t = r.TokenType();
            if (t == plat::JsonToken::EndArray) return;
            if (t == plat::JsonToken::StartObject)
                LerObjeto(r);
            else if (t == plat::JsonToken::StartArray)
                r.Skip();  // a nested array holds no rows of this one
        }
    }

private:
    void LerObjeto(plat::TJsonTextReader& r) {
        std::vector<Membro> membros;
        std::string pendente;
        while (r.Read()) {
            const plat::JsonToken t = r.TokenType();
            if (t == plat::JsonToken::EndObject) break;
            if (t == plat::JsonToken::PropertyName) {
                pendente = r.Value();
            } else if (t == plat::JsonToken::StartObject || t == plat::JsonToken::StartArray) {
                r.Skip();
            } else if (t != plat::JsonToken::Null) {
                Membro m{pendente, t, r.Value()};
                if (t == plat::JsonToken::Integer) m.inteiro = r.AsInt64();
                if (t == plat::JsonToken::Float) m.real = r.AsDouble();
                if (t == plat::JsonToken::Boolean) m.logico = r.AsBoolean();
                membros.push_back(std::move(m));
            }
        }
        GravarLinha(membros);
    }

    // Changes the structure: the rebuild keeps posted rows only, so a row
    // the caller is filling is taken up again after it.
    template <class F>
    void Reestruturar(F mudar) {
        const bool inserindo = ds_.State() == plat::DataSetState::dsInsert;
        const bool editando = ds_.State() == plat::DataSetState::dsEdit;
        if (inserindo) ds_.Cancel();
        if (editando) ds_.Post();
        const int linha = ds_.Active() ? ds_.RecNo() : 0;
        const bool vazio = !ds_.Active() || ds_.IsEmpty();
        mudar();
        // An empty dataset comes back with one row of nulls.
        if (vazio && ds_.Active()) ds_.EmptyDataSet();
        if (ds_.Active() && linha > 0 && linha <= ds_.RecordCount()) ds_.SetRecNo(linha);
        if (inserindo && ds_.Active()) ds_.Append();
        if (editando && ds_.Active()) ds_.Edit();
    }

    void CriarCampos(const std::vector<Membro>& membros) {
        std::vector<const Membro*> novos;
        for (const Membro& m : membros) {
            bool existe = ds_.Active() && ds_.FindField(m.nome);
            for (const Membro* n : novos) existe = existe || plat::UpperCase(n->nome) == plat::UpperCase(m.nome);
            if (!existe && !m.nome.empty()) novos.push_back(&m);
        }
        if (novos.empty()) return;
        Reestruturar([&] {
            for (const Membro* m : novos) {
                try {
                    const FieldType tipo = TipoNovo(*m);
                    // Null in every row it finds: earlier rows had no such member.
                    UtilsDS::Campo_Insere(
                        ds_, m->nome, plat::FieldValue{}, tipo,
                        tipo == FieldType::ftString ? std::max(255, static_cast<int>(plat::Utf8Length(m->texto))) : 10,
                        nullptr);
                    if (plat::IsIntegerFieldType(tipo)) inteiros_.push_back(plat::UpperCase(m->nome));
                } catch (const std::exception& e) {
                    GravarLogErro("JsonToCds " + m->nome + " - " + m->texto + ": " + e.what());
                }
            }
        });
    }

    // The first row decided an integer field for a number that later comes
    // with a fraction (a float field writes 5.0 as 5): a field this reading
    // created becomes a float field, its rows kept, rather than lose the
    // value. A field the dataset had before keeps its type.
    void AlargarCampos(const std::vector<Membro>& membros) {
        std::vector<std::string> alargar;
        for (const Membro& m : membros) {
            if (!TemFracao(m)) continue;
            const std::string nome = plat::UpperCase(m.nome);
            const auto criado = std::find(inteiros_.begin(), inteiros_.end(), nome);
            if (criado == inteiros_.end()) continue;
            inteiros_.erase(criado);
            const plat::MemField* f = ds_.Active() ? ds_.FindField(m.nome) : nullptr;
            if (f && plat::IsIntegerFieldType(f->DataType())) alargar.push_back(nome);
        }
        if (alargar.empty()) return;
        Reestruturar([&] {
            plat::MemDatasetData dados = ds_.Data();
            for (plat::FieldDef& def : dados.Fields)
                if (std::find(alargar.begin(), alargar.end(), plat::UpperCase(def.Name)) != alargar.end())
                    def.DataType = FieldType::ftFloat;
            // The integers convert as a float field keeps them: beyond a
            // double's digits as their decimal text.
            ds_.SetData(std::move(dados));
        });
    }

    void GravarLinha(const std::vector<Membro>& membros) {
        if (criar_) CriarCampos(membros);
        if (!inteiros_.empty()) AlargarCampos(membros);
        if (!ds_.Active()) return;
        // A row the caller put in edit or insert state takes the first object;
        // every other object is a new row.
        const bool emEdicao = ds_.State() == plat::DataSetState::dsEdit || ds_.State() == plat::DataSetState::dsInsert;
        if (!emEdicao || !primeiro_) {
            if (emEdicao) ds_.Post();
            ds_.Append();
        }
        primeiro_ = false;
        for (const Membro& m : membros) {
            plat::MemField* f = ds_.FindField(m.nome);
            if (!f) continue;
            try {
                Gravar(*f, m);
            } catch (const std::exception& e) {
                GravarLogErro("JsonToCds " + m.nome + " - " + m.texto + ": " + e.what());
            }
        }
        try {
            ds_.Post();
        } catch (const std::exception& e) {
            GravarLogErro("JsonToCds " + std::string("Post") + " - : " + e.what());
            ds_.Cancel();
        }
    }

    plat::MemDataset& ds_;
    bool criar_;
    InteirosCriados& inteiros_;
    bool primeiro_ = true;
};

// Whether a string value holds the JSON of an array or an object: read to
// its end, keeping nothing, by the grammar ParseJson takes.
bool JsonEmTexto(const plat::TJsonTextReader& r) {
    if (r.TokenType() != plat::JsonToken::String) return false;
    const std::string& t = r.Value();
    const size_t i = t.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || (t[i] != '[' && t[i] != '{')) return false;
    try {
        plat::TJsonTextReader leitor{std::string_view(t)};
        while (leitor.Read()) {
        }
        return true;
    } catch (const plat::EJsonReaderError&) {
        return false;
    }
}

size_t limiteJsonToCds = UtilsXE::kMaxJsonBytes;

// JsonToCds, with the fields created as integer by the reading it belongs to.
void CarregarJson(plat::MemDataset& Cds, const std::string& psJson, const std::string& psProperty,
                  bool pbPermiteInserirCampo, bool pbLimpar, InteirosCriados& inteiros) {
    // As large as a data packet may be, and no more: refused before anything
    // of the dataset changes.
    if (psJson.size() > limiteJsonToCds) {
        GravarLogErro("JsonToCds - : JSON maior que o limite de " + std::to_string(limiteJsonToCds) + " bytes");
        return;
    }
    if (pbLimpar) UtilsDS::Limpar(&Cds, false, false);
    LeitorLinhas linhas(Cds, pbPermiteInserirCampo, inteiros);
    try {
        plat::TJsonTextReader r(psJson);
        const bool procurar = !psProperty.empty() && psJson.find(psProperty) != std::string::npos;
        if (procurar) {
            bool achou = false;
            while (!achou && r.Read())
                achou = r.TokenType() == plat::JsonToken::PropertyName && r.Value() == psProperty;
            if (!achou || !r.Read()) return;
            // The standard form carries its rows as a string of JSON, read
            // where the outer reader holds it.
            if (JsonEmTexto(r)) {
                plat::TJsonTextReader ri{std::string_view(r.Value())};
                if (ri.Read()) linhas.Ler(ri);
                return;
            }
        } else if (!r.Read()) {
            return;
        }
        linhas.Ler(r);
    } catch (const plat::EJsonReaderError& e) {
        GravarLogErro("JsonToCds - : " + std::string(e.what()));
    }
}

}  // namespace

void UtilsXE::SetJsonToCdsLimitForTesting(size_t bytes) { limiteJsonToCds = bytes ? bytes : kMaxJsonBytes; }

void UtilsXE::JsonToCds(plat::MemDataset& Cds, const std::string& psJson, const std::string& psProperty,
                        bool pbPermiteInserirCampo, bool pbLimpar) {
    InteirosCriados inteiros;
    CarregarJson(Cds, psJson, psProperty, pbPermiteInserirCampo, pbLimpar, inteiros);
}

void UtilsXE::JsonToCds(std::unique_ptr<plat::MemDataset>& Cds, const std::string& psJson,
                        const std::string& psProperty, bool pbPermiteInserirCampo, bool pbLimpar) {
    if (!Cds) Cds = std::make_unique<plat::MemDataset>();
    JsonToCds(*Cds, psJson, psProperty, pbPermiteInserirCampo, pbLimpar);
}

void UtilsXE::JsonArrayToCds(std::unique_ptr<plat::MemDataset>& Cds, const std::string& psJson,
                             const std::string& psProperty, bool pbPermiteInserirCampo, bool pbLimpar,
                             bool pbGerenciarInclusao) {
    if (!Cds) Cds = std::make_unique<plat::MemDataset>();
    if (psJson.empty()) {
        UtilsDS::Limpar(Cds.get(), false, false);
        return;
    }
    const auto lista = plat::ParseJson(psJson);
    if (!lista || !lista->is_array()) throw plat::EConvertError("O texto não é um array JSON");
    if (pbLimpar) UtilsDS::Limpar(Cds.get(), false, false);
    InteirosCriados inteiros;  // one reading: its elements share the fields they create
    for (const auto& elemento : *lista) {
        if (pbGerenciarInclusao && Cds->Active()) {
            try {
                Cds->Append();
            } catch (const std::exception&) {
            }
        }
        CarregarJson(*Cds, plat::WriteJson(elemento), psProperty, pbPermiteInserirCampo, false, inteiros);
        if (pbGerenciarInclusao &&
            (Cds->State() == plat::DataSetState::dsEdit || Cds->State() == plat::DataSetState::dsInsert))
            Cds->Post();
    }
    if (Cds->Active()) Cds->First();
}

std::string UtilsXE::JsonToXml(const std::string& psJson, const std::string& psProperty) {
    plat::MemDataset ds;
    JsonToCds(ds, psJson, psProperty, true, true);
    return ds.Active() ? ds.XMLData() : std::string();
}
