// The XML data packet reader on any text: it either refuses the text
// (EXmlError) and leaves the dataset as it was, or takes it whole, and then
// the packet it writes reads back to the same structure and rows and is
// written again byte for byte (types that share a packet class, such as
// ftWideString and ftString, come back as one).
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"

namespace {

bool SameData(const plat::MemDatasetData& a, const plat::MemDatasetData& b) {
    if (a.Fields.size() != b.Fields.size() || a.Rows != b.Rows) return false;
    for (size_t i = 0; i < a.Fields.size(); ++i) {
        const plat::FieldDef &x = a.Fields[i], &y = b.Fields[i];
        if (x.Name != y.Name || x.Required != y.Required) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::MemDataset ds;
    ds.FieldDefs().Add("ANTES", plat::FieldType::ftString, 5);
    ds.CreateDataSet();
    ds.Append();
    ds.Fields(0).SetAsString("fica");
    ds.Post();
    const std::string before = ds.XMLData();
    try {
        ds.SetXMLData(text);
    } catch (const plat::EXmlError&) {
        FUZZ_CHECK(ds.XMLData() == before);
        return 0;
    }
    const std::string packet = ds.XMLData();
    plat::MemDataset again;
    again.SetXMLData(packet);
    FUZZ_CHECK(SameData(again.Data(), ds.Data()));
    FUZZ_CHECK(again.XMLData() == packet);
    // Walking every row through the fields' text must not throw.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i) (void)ds.Fields(i).AsString();
    return 0;
}
