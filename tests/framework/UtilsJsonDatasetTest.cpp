/*
 * Checks how UtilsJson turns a dataset column into a JSON array and an entity into a JSON object.
 * Fill supplies three rows, the last with two nulls, so that null handling and filtering can be
 * seen in the same data. Results are compared as written text, and the dataset must come out with
 * its cursor and filter as they were.
 */
#include <gtest/gtest.h>

#include "framework/TestEntities.h"
#include "framework/ucJsonMarshal.h"
#include "framework/ucUtilsJson.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"

using plat::FieldType;

namespace {

// CODIGO integer, NOME text, VALOR float; rows (1, Ana, 2.5), (2, Bia, 3),
// (3, null, null).
void Fill(plat::MemDataset& ds) {
    ds.FieldDefs().Add("CODIGO", FieldType::ftInteger);
    ds.FieldDefs().Add("NOME", FieldType::ftString, 10);
    ds.FieldDefs().Add("VALOR", FieldType::ftFloat);
    ds.CreateDataSet();
    const struct {
        int codigo;
        const char* nome;
        double valor;
    } rows[] = {{1, "Ana", 2.5}, {2, "Bia", 3}, {3, nullptr, 0}};
    for (const auto& r : rows) {
        ds.Append();
        ds.FieldByName("CODIGO").SetAsInteger(r.codigo);
        // The third row sets just CODIGO, so NOME and VALOR are posted as null and the 0 in the
        // table is not used.
        if (r.nome) {
            ds.FieldByName("NOME").SetAsString(r.nome);
            ds.FieldByName("VALOR").SetAsFloat(r.valor);
        }
        ds.Post();
    }
}

}  // namespace

TEST(UtilsJsonDataset, GetJSONArrayTakesOneColumnByItsType) {
    plat::MemDataset ds;
    Fill(ds);
    // Parks the cursor on the middle row: the array must still begin with row 1, and the position
    // must be the same afterwards.
    ds.SetRecNo(2);
    // Nulls appear as "" for text and 0.0 for floats. "VALOR > 2.6" keeps just row 2, as 2.5 is
    // too low and null does not pass. In the combined filter rows 2 and 3 meet CODIGO >= 2, then
    // Bia is excluded, which leaves the null name as "".
    const struct {
        const char* campo;
        const char* filtro;
        const char* json;
    } cases[] = {
        {"CODIGO", "", "[1,2,3]"},
        {"nome", "", R"(["Ana","Bia",""])"},
        {"VALOR", "", "[2.5,3.0,0.0]"},
        {"CODIGO", "VALOR > 2.6", "[2]"},
        {"NOME", "CODIGO >= 2 AND NOT NOME = 'Bia'", R"([""])"},
        {"CODIGO", "CODIGO > 10", "[]"},  // no row passes
    };
    // The expected text is parsed and written again, so both sides share the same writer and
    // differences in number format cannot cause a failure.
    for (const auto& c : cases)
        EXPECT_EQ(plat::WriteJson(UtilsJson::GetJSONArray(ds, c.campo, c.filtro)),
                  plat::WriteJson(*plat::ParseJson(c.json)))
            << c.campo << " " << c.filtro;
    // The dataset's own cursor and filter are not touched.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Filtered());
}

TEST(UtilsJsonDataset, GetJSONArrayRefusesAMissingFieldAndABadFilter) {
    plat::MemDataset ds;
    Fill(ds);
    EXPECT_THROW(UtilsJson::GetJSONArray(ds, "PRECO", ""), plat::EDatabaseError);
    EXPECT_THROW(UtilsJson::GetJSONArray(ds, "CODIGO", "CODIGO LIKE 1"), plat::EDatabaseError);
    // Without rows the result is an empty array even for PRECO, the name refused above, so a
    // missing field goes unnoticed on an empty dataset.
    ds.EmptyDataSet();
    EXPECT_EQ(plat::WriteJson(UtilsJson::GetJSONArray(ds, "PRECO", "")), "[]");
}

TEST(UtilsJsonDataset, ObjectToJSONIsTheEntityAsAnObject) {
    TTesteFipe fipe;
    fipe.fip_cd_fipe = 12;
    fipe.fip_ds_placa = "ABC1D23";
    const plat::Json json = UtilsJson::ObjectToJSON(fipe);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["fip_cd_fipe"], 12);
    EXPECT_EQ(json["fip_ds_placa"], "ABC1D23");
    EXPECT_EQ(plat::WriteJson(json), TJson::ObjectToJsonString(fipe));
}
