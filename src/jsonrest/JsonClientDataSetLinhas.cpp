// New and edited rows, and the Base64 file helpers.
#include <fstream>
#include <iterator>

#include "jsonrest/JsonClientDataSet.h"
#include "platform/Base64.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

namespace {

// Lines of the Base64 text, as the platform encoder breaks them.
constexpr size_t kColunasBase64 = 76;

// Calls Edit only when the row is not already being inserted or edited, so a row just opened by
// Append or Insert keeps its state.
void CheckEdicao(plat::MemDataset& ds) {
    if (ds.State() != plat::DataSetState::dsInsert && ds.State() != plat::DataSetState::dsEdit) ds.Edit();
}

// Text that does not parse and JSON that is not an object both give no value, leaving the caller a
// single test.
std::optional<plat::Json> ObjetoOuNada(const std::string& texto) {
    std::optional<plat::Json> j = plat::ParseJson(texto);
    if (j && !j->is_object()) return std::nullopt;
    return j;
}

}  // namespace

// Fills a fresh row with starting values, and does nothing when InicializarCampos_ is off.
// ZerarReais decides whether float and currency fields start at 0, as Append asks, or null, as
// Insert asks.
void TJsonClientDataSet::InicializarCamposNovaLinha(bool ZerarReais) {
    if (!InicializarCampos_) return;
    using plat::FieldType;
    // The clock is read once, so all date fields of the row get the same moment.
    const plat::TDateTime agora = plat::Now();
    for (int i = 0; i < FieldCount(); ++i) {
        plat::MemField& campo = Fields(i);
        if (campo.Calculated()) continue;
        switch (campo.DataType()) {
            case FieldType::ftBoolean:
                campo.SetAsBoolean(false);
                break;
            case FieldType::ftFloat:
            case FieldType::ftCurrency:
            case FieldType::ftExtended:
            case FieldType::ftSingle:
                if (ZerarReais)
                    campo.SetAsFloat(0);
                else
                    campo.Clear();
                break;
            case FieldType::ftDate:
            case FieldType::ftDateTime:
                campo.SetAsDateTime(agora);
                break;
            // Integers and text start as null, as do types without their own case, such as
            // ftTimeStamp and ftBCD.
            default:
                campo.Clear();
                break;
        }
    }
}

void TJsonClientDataSet::Append() {
    CreateDataSet();
    // The base class is named because an unqualified call would come back to this method without
    // end.
    plat::MemDataset::Append();
    CheckEdicao(*this);
    InicializarCamposNovaLinha(true);
}

// Differs from Append in two ways: the rows of the detail dataset are emptied for the new master
// row, and float fields start as null instead of 0.
void TJsonClientDataSet::Insert() {
    CreateDataSet();
    plat::MemDataset::Insert();
    CheckEdicao(*this);
    if (TJsonClientDataSet* detalhe = Detalhe()) {
        detalhe->CreateDataSet();
        detalhe->EmptyDataSet();
    }
    InicializarCamposNovaLinha(false);
}

// Takes an array of objects and starts a row for each through Append(), so the starting values
// apply to fields the object does not name. Elements are checked as they are reached: if the third
// is not an object, the first two have already been appended when the exception leaves. This
// method does not call Post itself.
void TJsonClientDataSet::Append(const std::string& JSON) {
    const std::optional<plat::Json> linhas = plat::ParseJson(JSON);
    if (!linhas || !linhas->is_array()) throw plat::Exception(JcdsMensagens::PacoteInvalido);
    for (const auto& objeto : *linhas) {
        if (!objeto.is_object()) throw plat::Exception(JcdsMensagens::PacoteInvalido);
        Append();
        for (const auto& [nome, valor] : objeto.items()) {
            plat::MemField* campo = FindField(nome);
            if (!campo) continue;
            const std::string texto = plat::JsonValueText(valor);
            // Empty text becomes null only in the two string types; other fields receive the empty
            // text as it is.
            if (texto.empty() && (campo->DataType() == plat::FieldType::ftString ||
                                  campo->DataType() == plat::FieldType::ftWideString)) {
                campo->Clear();
                continue;
            }
            campo->SetAsString(texto);
        }
    }
}

// The text is checked before the row enters edit state, so invalid JSON leaves it untouched.
// Values are placed by field type through AtribuirValorCampo, and a failure in any of them cancels
// the whole edit.
void TJsonClientDataSet::Edit(const std::string& JSON) {
    const std::optional<plat::Json> objeto = ObjetoOuNada(JSON);
    if (!objeto) throw plat::Exception(JcdsMensagens::PacoteInvalido);
    plat::MemDataset::Edit();
    try {
        for (const auto& [nome, valor] : objeto->items()) AtribuirValorCampo(LocalizarCampo(nome), valor);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Edits the first row whose key matches and no further ones. A closed or empty dataset returns
// before the arguments are checked, so missing arguments raise only when there are rows. On
// success the cursor stays on the edited row.
void TJsonClientDataSet::Edit(const std::string& Chave, const std::string& ChaveValor, const plat::Json* JSONObject,
                              bool /*FreeJSONOBject*/) {
    if (!Active() || RecordCount() == 0) return;
    if (Chave.empty()) throw plat::Exception(JcdsMensagens::ChaveNaoInformada);
    if (ChaveValor.empty()) throw plat::Exception(JcdsMensagens::ValorChaveNaoInformado);
    if (!JSONObject || !JSONObject->is_object() || JSONObject->empty())
        throw plat::Exception(JcdsMensagens::JsonEdicaoNaoInformado);

    plat::MemField& chave = FieldByName(Chave);
    plat::ControlsDisabledScope suspensos(*this);

    // Only a row whose key equals the value exactly; none found changes
    // nothing.
    const int origem = RecNo();
    plat::MemDataset::First();
    bool achou = false;
    while (!plat::MemDataset::Eof()) {
        // The comparison is on text, so the caller must pass the key as the field writes it: "007"
        // does not find an integer 7 shown as "7".
        if (chave.AsString() == ChaveValor) {
            achou = true;
            break;
        }
        Next();
    }
    if (!achou) {
        // The search has run to the end by now, so the cursor is put back where it was.
        SetRecNo(origem);
        return;
    }
    plat::MemDataset::Edit();
    try {
        for (const auto& [nome, valor] : JSONObject->items()) {
            // Names without a field are skipped, and values go in as text, not by JSON type as in
            // the other Edit.
            if (plat::MemField* campo = FindField(nome)) campo->SetAsString(plat::JsonValueText(valor));
        }
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

std::string TJsonClientDataSet::EncodeStreamToBase64(const std::string& Filename) {
    std::ifstream in(Filename, std::ios::binary);
    if (!in) throw plat::EInOutError("Cannot open file \"" + Filename + "\"");
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string corrido = plat::EncodeBase64(bytes);
    std::string r;
    // Leaves room for two characters of line break per full line: 100 bytes encode to 136
    // characters, one full line, so 138 are reserved.
    r.reserve(corrido.size() + corrido.size() / kColunasBase64 * 2);
    for (size_t i = 0; i < corrido.size(); i += kColunasBase64) {
        // The break goes in front of every line but the first, so the text does not end with one.
        if (i > 0) r += "\r\n";
        // append stops at the end of the source, so a shorter last line needs no special case.
        r.append(corrido, i, kColunasBase64);
    }
    return r;
}

void TJsonClientDataSet::Decode64StringToStream(const std::string& Input, const std::string& Caminho) {
    // Decoding comes before the file is opened, because opening with trunc empties a file that
    // already exists.
    const std::vector<std::uint8_t> bytes = plat::DecodeBase64(Input);
    std::ofstream out(Caminho, std::ios::binary | std::ios::trunc);
    if (!out) throw plat::EInOutError("Cannot create file \"" + Caminho + "\"");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream does not throw by default, so a failed write shows only in its state.
    if (!out) throw plat::EInOutError("Cannot write file \"" + Caminho + "\"");
}
