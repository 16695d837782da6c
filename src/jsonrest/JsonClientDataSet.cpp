// Construction, properties, name conversions and the guarded forms of the
// base operations.
#include "jsonrest/JsonClientDataSet.h"

#include <cctype>
#include <climits>

#include "jsonrest/JsonDataSource.h"
#include "platform/Exceptions.h"

TJsonClientDataSet::TJsonClientDataSet() = default;

TJsonClientDataSet::~TJsonClientDataSet() = default;

TJsonClientDataSet* TJsonClientDataSet::Detalhe() const { return DetailSource_ ? DetailSource_->DataSet() : nullptr; }

// Looked up by name on each call, so the pointer should not be kept across a rebuild of the
// fields.
plat::MemField* TJsonClientDataSet::ChavePrimaria() const {
    if (ChavePrimaria_.empty() || !Active()) return nullptr;
    return FindField(ChavePrimaria_);
}

// A null field clears the key, after which TemChavePrimaria gives false.
void TJsonClientDataSet::SetChavePrimaria(plat::MemField* v) { ChavePrimaria_ = v ? v->FieldName() : std::string(); }

// ---- Names ----------------------------------------------------------------

std::string TJsonClientDataSet::NomeParametroJson(const std::string& Nome) {
    std::string r;
    r.reserve(Nome.size());
    const bool semSublinhado = Nome.find('_') == std::string::npos;
    bool proximaMaiuscula = false;
    for (char c : Nome) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        const auto u = static_cast<unsigned char>(c);
        if (!semSublinhado && c == '_') {
            proximaMaiuscula = true;
            continue;
        }
        // Every letter not preceded by '_' is lowered, so a name already in camelCase loses its
        // capitals: clienteId gives clienteid.
        r += static_cast<char>(proximaMaiuscula ? std::toupper(u) : std::tolower(u));
        proximaMaiuscula = false;
    }
    return r;
}

std::string TJsonClientDataSet::CamelParaSnake(const std::string& Nome) {
    std::string r;
    r.reserve(Nome.size() + 4);
    for (char c : Nome) {
        const auto u = static_cast<unsigned char>(c);
        // Each capital gets its own '_', the first letter included: ClienteId gives _cliente_id
        // and ID gives _i_d.
        if (c >= 'A' && c <= 'Z') r += '_';
        r += static_cast<char>(std::tolower(u));
    }
    return r;
}

plat::MemField* TJsonClientDataSet::LocalizarCampo(const std::string& Nome, plat::MemDataset* DataSet) const {
    const plat::MemDataset& ds = DataSet ? *DataSet : static_cast<const plat::MemDataset&>(*this);
    // The name as given wins; the snake_case form is tried only after it fails, so clienteId can
    // find cliente_id.
    if (auto* campo = ds.FindField(Nome)) return campo;
    if (Nome.find('_') == std::string::npos) return ds.FindField(CamelParaSnake(Nome));
    return nullptr;
}

// ---- Cursor and loop guard ------------------------------------------------

bool TJsonClientDataSet::Eof() {
    // Tested before the end of data is. The counter is 64-bit so that it can pass INT32_MAX: after
    // 2147483648 reads short of the end, the next one raises. Resetting first leaves the dataset
    // usable after the exception. First does not reset the count, so loops left early add up until
    // one reaches the end.
    if (ContadorEof_ > INT32_MAX) {
        ContadorEof_ = 0;
        std::string texto = JcdsMensagens::LoopInfinito;
        // The message must keep its "%s": without it find gives npos and replace throws
        // std::out_of_range instead.
        texto.replace(texto.find("%s"), 2, Name_);
        throw plat::Exception(texto);
    }
    if (plat::MemDataset::Eof()) {
        ContadorEof_ = 0;
        return true;
    }
    ++ContadorEof_;
    return false;
}

plat::Bookmark TJsonClientDataSet::Loop() {
    DisableControls();
    // Taken before First moves the cursor. Each Loop needs a matching SetLoop, or the controls
    // stay disabled.
    plat::Bookmark marca = GetBookmark();
    First();
    return marca;
}

void TJsonClientDataSet::SetLoop(const plat::Bookmark& v) {
    // With an empty bookmark, or one no longer valid, the cursor stays where the loop left it.
    if (!v.Empty() && BookmarkValid(v)) GotoBookmark(v);
    EnableControls();
}

// ---- Guards ---------------------------------------------------------------

void TJsonClientDataSet::CreateDataSet() {
    // The base Close drops the fields, so a closed dataset is created again.
    if (Criado_ && Active()) return;
    // Criado_ is set only after the base call returns, so a creation that throws can be tried
    // again.
    plat::MemDataset::CreateDataSet();
    Criado_ = true;
}

// An empty dataset is left alone without an error, so the caller is not told that nothing was
// deleted.
void TJsonClientDataSet::Delete() {
    if (IsEmpty()) return;
    plat::MemDataset::Delete();
}

void TJsonClientDataSet::EmptyDataSet() {
    if (IsEmpty()) return;
    // The base empties every row, those the filter hides included.
    plat::MemDataset::EmptyDataSet();
}

void TJsonClientDataSet::First() {
    if (IsEmpty()) return;
    plat::MemDataset::First();
}

bool TJsonClientDataSet::Locate(const std::string& KeyFields, const std::vector<plat::FieldValue>& KeyValues,
                                plat::LocateOptions Options) {
    // False therefore means either no rows or no match.
    if (IsEmpty()) return false;
    return plat::MemDataset::Locate(KeyFields, KeyValues, Options);
}
