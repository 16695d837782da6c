// The dataset filter on any text: it is either refused with EDatabaseError
// (and the dataset keeps showing every row) or taken, and then the rows the
// cursor visits, RecordCount and the bookmarks agree with each other.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"

namespace {

void Fill(plat::MemDataset& ds) {
    using plat::FieldType;
    ds.FieldDefs().Add("CODIGO", FieldType::ftInteger);
    ds.FieldDefs().Add("NOME", FieldType::ftString, 20);
    ds.FieldDefs().Add("VALOR", FieldType::ftFloat);
    ds.FieldDefs().Add("ATIVO", FieldType::ftBoolean);
    ds.FieldDefs().Add("DATA", FieldType::ftDate);
    ds.FieldDefs().Add("COD", FieldType::ftFixedChar, 5);
    ds.CreateDataSet();
    const char* nomes[] = {"Ana", "bruno", "", "Carla O'Neil", "JOSÉ"};
    for (int i = 0; i < 6; ++i) {
        ds.Append();
        ds.FieldByName("CODIGO").SetAsInteger(i - 2);
        if (i < 5) {
            ds.FieldByName("NOME").SetAsString(nomes[i]);
            ds.FieldByName("VALOR").SetAsFloat(i * 2.5);
            ds.FieldByName("ATIVO").SetAsBoolean(i % 2 == 0);
            ds.FieldByName("DATA").SetAsDateTime(45000 + i);
            ds.FieldByName("COD").SetAsString(std::to_string(i));
        }
        ds.Post();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::MemDataset ds;
    Fill(ds);
    ds.SetFiltered(true);
    try {
        ds.SetFilter(text);
    } catch (const plat::EDatabaseError&) {
        FUZZ_CHECK(ds.RecordCount() == 6);
        return 0;
    }
    int visited = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++visited;
        FUZZ_CHECK(ds.RecNo() == visited);
        FUZZ_CHECK(ds.BookmarkValid(ds.GetBookmark()));
    }
    FUZZ_CHECK(visited == ds.RecordCount());
    FUZZ_CHECK(ds.IsEmpty() == (visited == 0));
    FUZZ_CHECK(ds.Data().Rows.size() == 6);
    return 0;
}
