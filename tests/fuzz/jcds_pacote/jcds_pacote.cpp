// Any answer text through a client dataset's packet loader (the services'
// "OBJ", "CAM"/"DAD", "MES"/"DET" envelope), into a master with a detail.
// A text it cannot take is refused with the framework's own exception; in
// every case both datasets are left browsing (no row half edited), their
// screen updates enabled again and change logging back on, and the rows
// written back out as JSON without error.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/Exceptions.h"

namespace {

void Campos(TJsonClientDataSet& ds) {
    using plat::FieldType;
    ds.FieldDefs().Add("ID", FieldType::ftInteger);
    ds.FieldDefs().Add("GRANDE", FieldType::ftLargeint);
    ds.FieldDefs().Add("NOME", FieldType::ftString, 20);
    ds.FieldDefs().Add("VALOR", FieldType::ftFloat);
    ds.FieldDefs().Add("PRECO", FieldType::ftCurrency);
    ds.FieldDefs().Add("DIA", FieldType::ftDate);
    ds.FieldDefs().Add("MOMENTO", FieldType::ftDateTime);
    ds.FieldDefs().Add("ATIVO", FieldType::ftBoolean);
    ds.FieldDefs().Add("EXTRA", FieldType::ftWideMemo);
    ds.FieldDefs().Add("ARQUIVO", FieldType::ftBlob);
}

void Intacto(TJsonClientDataSet& ds) {
    FUZZ_CHECK(ds.State() == plat::DataSetState::dsBrowse);
    FUZZ_CHECK(!ds.ControlsDisabled());
    FUZZ_CHECK(ds.LogChanges());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TJsonClientDataSet mestre, detalhe;
    TJsonDataSource fonte(&detalhe);
    mestre.SetDetailSource(&fonte);
    Campos(mestre);
    Campos(detalhe);
    mestre.CreateDataSet();
    detalhe.CreateDataSet();
    try {
        mestre.LoadFromJson(text, true);
    } catch (const plat::Exception&) {
        // refused with a message of the framework: allowed
    } catch (...) {
        FUZZ_CHECK(!"the loader let a foreign exception out");
    }
    Intacto(mestre);
    Intacto(detalhe);
    try {
        (void)mestre.getJSON(false);
        (void)mestre.GetRetorno();
    } catch (...) {
        FUZZ_CHECK(!"writing the loaded rows threw");
    }
    return 0;
}
