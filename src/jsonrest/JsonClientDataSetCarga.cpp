// Loading packets and JSON into rows: the packet envelope ("MES"/"DET",
// "CAM"/"DAD", "OBJ"), the value placement by field type and the text forms
// that wrap a packet first.
#include <algorithm>
#include <cstdint>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonConnection.h"
#include "platform/DateConvert.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "platform/MainThread.h"
#include "platform/ScopeGuard.h"

namespace {

bool TipoTexto(plat::FieldType t) {
    return t == plat::FieldType::ftString || t == plat::FieldType::ftWideString || t == plat::FieldType::ftFixedChar;
}

// A whole number is read straight as int64, because a double holds whole numbers exactly only up
// to 2^53 and a large key would lose its last digits. Other numbers go through TruncToInt64.
int64_t NumeroInteiro(const plat::Json& v) {
    return v.is_number_integer() ? v.get<int64_t>() : plat::TruncToInt64(v.get<double>());
}

// Appends one row and posts it; a row that cannot be posted is dropped so
// a failed load leaves no half-filled row behind.
template <typename Preencher>
void NovaLinha(plat::MemDataset& ds, Preencher&& preencher) {
    ds.Append();
    try {
        preencher();
        ds.Post();
    } catch (...) {
        // The exception can arrive after the row has left insert or edit state, so Cancel is
        // called only while the row is still pending.
        if (ds.State() == plat::DataSetState::dsInsert || ds.State() == plat::DataSetState::dsEdit) ds.Cancel();
        throw;
    }
}

}  // namespace

// Dots are dropped as thousands marks and the rest is read with the configured decimal separator.
// With a comma there, "1.234,56" becomes "1234,56" and then 1234.56. Text that does not parse
// gives 0 instead of an exception.
double TJsonClientDataSet::ConverteStrToNumero(const plat::Json& Valor) {
    // A JSON number must not take the text path, where dropping the dot would turn 1.5 into 15.
    if (Valor.is_number()) return Valor.get<double>();
    std::string texto = plat::JsonValueText(Valor);
    std::erase(texto, '.');
    double r = 0;
    if (!plat::TryStrToFloat(texto, r, plat::FormatSettings().DecimalSeparator)) return 0;
    return r;
}

// Places one JSON value in a field according to the field's type. A null field pointer is ignored,
// so callers can pass a failed lookup straight in, and a JSON null clears the field. Cases that
// return have stored the value themselves; those that break leave it to the last line, which
// stores its text form.
void TJsonClientDataSet::AtribuirValorCampo(plat::MemField* Campo, const plat::Json& Valor) {
    if (!Campo) return;
    if (Valor.is_null()) {
        Campo->Clear();
        return;
    }
    using plat::FieldType;
    const FieldType tipo = Campo->DataType();
    switch (tipo) {
        case FieldType::ftFloat:
        case FieldType::ftExtended:
        case FieldType::ftSingle:
            // Text that is not a number ends up as 0 here, since ConverteStrToNumero does not
            // raise.
            Campo->SetAsFloat(ConverteStrToNumero(Valor));
            return;
        case FieldType::ftCurrency:
        case FieldType::ftBCD:
        case FieldType::ftFMTBcd:
            // A JSON number is written with '.', which the field's text
            // reader (decimal comma) would refuse.
            if (Valor.is_number()) {
                Campo->SetAsFloat(Valor.get<double>());
                return;
            }
            break;
        case FieldType::ftInteger:
        case FieldType::ftSmallint:
        case FieldType::ftWord:
        case FieldType::ftAutoInc:
        case FieldType::ftLargeint:
            if (Valor.is_number()) {
                Campo->SetAsLargeInt(NumeroInteiro(Valor));
                return;
            }
            break;
        case FieldType::ftBoolean:
            // Only a JSON true sets the field; the number 1 and the string "true" both store
            // false.
            Campo->SetAsBoolean(Valor.is_boolean() && Valor.get<bool>());
            return;
        case FieldType::ftDateTime:
        case FieldType::ftTimeStamp: {
            const std::string texto = plat::JsonValueText(Valor);
            plat::TDateTime dt = 0;
            // The hyphen singles out ISO text such as "2024-03-15T10:30:00". Text without one, or
            // with one but not readable as ISO 8601, is handed to the field's own text reader.
            if (texto.find('-') != std::string::npos && plat::TryISO8601ToDate(texto, dt)) {
                Campo->SetAsDateTime(dt);
                return;
            }
            Campo->SetAsString(texto);
            return;
        }
        case FieldType::ftWideMemo:
            // A string is stored without its JSON quotes; an object, array, number or boolean is
            // stored as JSON text. JsonEmbutido parses that text again when the row is written
            // out.
            Campo->SetAsString(Valor.is_string() ? Valor.get<std::string>() : plat::WriteJson(Valor));
            return;
        case FieldType::ftDate: {
            const std::string texto = plat::JsonValueText(Valor);
            // The length test also keeps the index accesses below within the text.
            if (texto.find('-') != std::string::npos && texto.size() == 10) {
                // yyyy-MM-dd, whatever the process date format.
                plat::TDateTime dt = 0;
                // Ten characters with a hyphen must be year first. "15-03-2024" has '3' at index
                // 4, so it raises here and never reaches the text reader, which depends on the
                // process date format.
                if (texto[4] != '-' || texto[7] != '-' || !plat::TryISO8601ToDate(texto, dt))
                    throw plat::EConvertError("'" + texto + "' is not a valid date");
                Campo->SetAsDateTime(dt);
                return;
            }
            Campo->SetAsString(texto);
            return;
        }
        case FieldType::ftBlob:
            // Only an array is written as JSON text; other blob values take the common text path
            // at the end.
            if (Valor.is_array()) {
                Campo->SetAsString(plat::WriteJson(Valor));
                return;
            }
            break;
        default:
            if (TipoTexto(tipo)) {
                if (Valor.is_array()) {
                    std::string texto = plat::WriteJson(Valor);
                    // Brackets are removed wherever they occur, in nested arrays too, while commas
                    // and the quotes around strings stay: [1,2,3] is stored as 1,2,3.
                    std::erase(texto, '[');
                    std::erase(texto, ']');
                    Campo->SetAsString(texto);
                    return;
                }
                const std::string texto = plat::JsonValueText(Valor);
                // An empty string is stored as null, so text fields do not tell the two apart
                // after a load.
                if (texto.empty())
                    Campo->Clear();
                else
                    Campo->SetAsString(texto);
                return;
            }
            break;
    }
    // Reached by currency, BCD and integer fields whose value is not a JSON number, by blobs whose
    // value is not an array, and by types the switch does not list.
    Campo->SetAsString(plat::JsonValueText(Valor));
}

// Text that does not parse is passed on as a null pointer, so CarregarPacoteJSON raises the same
// error for it as for a packet that is not an object.
void TJsonClientDataSet::CarregarPacote(const std::string& Texto, bool First) {
    const std::optional<plat::Json> objeto = plat::ParseJson(Texto);
    // The pointer refers to the local optional, which outlives the call.
    CarregarPacoteJSON(objeto ? &*objeto : nullptr, First);
}

// Reads the optional parts of the envelope in the order MES, DET, CAM with DAD, OBJ; a packet may
// carry several, and their rows add up. This dataset is not emptied here, so callers that want to
// replace rows do that first. Each row is posted on its own: when a later one fails, the earlier
// ones stay and OnDadosCarregados is not called.
void TJsonClientDataSet::CarregarPacoteJSON(const plat::Json* Objeto, bool First) {
    if (OnAntesCarregarDados) OnAntesCarregarDados();
    CreateDataSet();
    DisableControls();
    SetLogChanges(false);
    // The thread is tested once and the answer captured, so the cursor is restored exactly when it
    // was changed.
    const bool naTela = plat::GetMainThread().isMainThread();
    if (naTela) DefinirCursorTela(TCursor::crHourGlass);
    // Undoes the three settings above on every way out, exceptions included. Anything that can
    // throw during the load belongs after this guard, or the controls would stay disabled.
    const plat::ScopeGuard restaurar([this, naTela] {
        if (naTela) DefinirCursorTela(TCursor::crDefault);
        EnableControls();
        SetLogChanges(true);
    });

    // Checked only after the guard exists, so a bad packet still gets controls, cursor and change
    // logging back.
    if (!Objeto || !Objeto->is_object()) throw plat::Exception(JcdsMensagens::PacoteInvalido);

    // The lookup is told which dataset to search, since the same lambda fills master and detail
    // rows. A member without a matching field gives a null pointer, which AtribuirValorCampo
    // skips.
    auto colocarMembros = [this](const plat::Json& obj, plat::MemDataset& ds) {
        for (const auto& [nome, valor] : obj.items()) AtribuirValorCampo(LocalizarCampo(nome, &ds), valor);
    };

    if (auto mes = Objeto->find("MES"); mes != Objeto->end() && mes->is_object()) {
        NovaLinha(*this, [&] { colocarMembros(*mes, *this); });
    }

    // An absent or empty DET leaves the detail rows as they are. Only the first element decides
    // whether the array is taken; later elements that are not objects are skipped one by one.
    if (auto det = Objeto->find("DET");
        det != Objeto->end() && det->is_array() && !det->empty() && det->front().is_object()) {
        if (TJsonClientDataSet* detalhe = Detalhe()) {
            detalhe->CreateDataSet();
            // Detail rows are replaced by the packet's, unlike the rows of this dataset, which are
            // added to.
            detalhe->EmptyDataSet();
            for (const auto& linha : *det) {
                if (!linha.is_object()) continue;
                NovaLinha(*detalhe, [&] { colocarMembros(linha, *detalhe); });
            }
        }
    }

    auto cam = Objeto->find("CAM");
    auto dad = Objeto->find("DAD");
    // CAM holds the column names and DAD the rows, matched by position: CAM ["A","B"] with DAD
    // [[1,"x"],[2,"y"]] gives two rows, A=1 B=x and A=2 B=y. Both must be arrays, otherwise
    // neither is read.
    if (cam != Objeto->end() && dad != Objeto->end() && cam->is_array() && dad->is_array()) {
        // The fields are looked up once, not once per row.
        std::vector<plat::MemField*> campos;
        campos.reserve(cam->size());
        // A name without a field keeps its null entry in the list. Leaving it out would shift the
        // values of all later columns.
        for (const auto& nome : *cam) campos.push_back(LocalizarCampo(plat::JsonValueText(nome)));
        for (const auto& linha : *dad) {
            NovaLinha(*this, [&] {
                // With a single column the rows may come without their own brackets: CAM ["A"]
                // with DAD [1,2] gives two rows.
                if (campos.size() == 1 && !linha.is_array()) {
                    AtribuirValorCampo(campos[0], linha);
                } else if (linha.is_array()) {
                    // The shorter side sets the limit: with three names and two values the third
                    // field is not assigned, and surplus values are ignored.
                    const size_t n = std::min(campos.size(), linha.size());
                    for (size_t i = 0; i < n; ++i) AtribuirValorCampo(campos[i], linha[i]);
                }
            });
        }
    }

    if (auto obj = Objeto->find("OBJ"); obj != Objeto->end()) {
        // An array gives one row per object in it; a lone object gives one row.
        if (obj->is_array()) {
            for (const auto& item : *obj) {
                if (!item.is_object()) continue;
                NovaLinha(*this, [&] { colocarMembros(item, *this); });
            }
        } else if (obj->is_object()) {
            NovaLinha(*this, [&] { colocarMembros(*obj, *this); });
        }
    }

    bool primeiro = First;
    if (OnDadosCarregados) OnDadosCarregados(primeiro);
    // The parameter First hides the method of that name, hence the explicit this.
    if (primeiro) this->First();
}

// Clearing happens before the text is parsed, so with LimparJCDS the old rows are gone even when
// the packet then proves invalid. CarregarPacote gets false for First, so a load from here does
// not ask for a move to the first row.
void TJsonClientDataSet::LoadFromJson(const std::string& JSON, bool LimparJCDS) {
    if (JSON.empty()) throw plat::Exception(JcdsMensagens::PacoteVazioLoad);
    if (LimparJCDS) {
        CreateDataSet();
        EmptyDataSet();
    }
    CarregarPacote(JSON, false);
}

void TJsonClientDataSet::LoadFromDataJson(const std::string& JSON, bool LimparJCDS) {
    if (JSON.empty()) throw plat::Exception(JcdsMensagens::PacoteVazioData);
    // The text is pasted in as it stands, so it must be one complete JSON value: [{"A":1}] becomes
    // {"RET":"0","OBJ":[{"A":1}]}. CarregarPacoteJSON does not read RET.
    LoadFromJson("{\"RET\":\"0\",\"OBJ\":" + JSON + "}", LimparJCDS);
}

void TJsonClientDataSet::LoadFromJSONByTag(const std::string& JSONPacote, const std::string& Tag, bool LimparJCDS) {
    PLoadFromJSONByTag(&JSONPacote, Tag, LimparJCDS);
}

// Loads the envelope found under one member of a larger packet, for example
// {"X":{"OBJ":[{"A":1}]}} with Tag "X". Unlike LoadFromJson, it parses and checks the packet
// before clearing, so an invalid packet leaves the rows alone.
void TJsonClientDataSet::PLoadFromJSONByTag(const std::string* JSONPacote, const std::string& Tag, bool LimparJCDS) {
    if (!JSONPacote || JSONPacote->empty()) throw plat::Exception(JcdsMensagens::PacoteVazioTag);
    if (Tag.empty()) throw plat::Exception(JcdsMensagens::TagNaoInformada);
    const std::optional<plat::Json> pacote = plat::ParseJson(*JSONPacote);
    if (!pacote || !pacote->is_object()) throw plat::Exception(JcdsMensagens::PacoteInvalido);
    auto membro = pacote->find(Tag);
    // A missing tag is not an error: nothing is loaded and nothing is cleared, even with
    // LimparJCDS.
    if (membro == pacote->end()) return;
    if (!membro->is_object()) throw plat::EInvalidCast("Invalid class typecast");
    if (LimparJCDS) {
        CreateDataSet();
        EmptyDataSet();
    }
    CarregarPacoteJSON(&*membro, false);
}

// No value means the text did not parse, is not an object or lacks the key. A key that is present
// with null gives a JSON null instead, so callers can tell the two apart. The result is a copy,
// because the parsed packet ends with this call.
std::optional<plat::Json> TJsonClientDataSet::GetJsonValue(const std::string& Key, const std::string& Retorno) {
    const std::optional<plat::Json> objeto = plat::ParseJson(Retorno);
    if (!objeto || !objeto->is_object()) return std::nullopt;
    auto membro = objeto->find(Key);
    if (membro == objeto->end()) return std::nullopt;
    return *membro;
}
