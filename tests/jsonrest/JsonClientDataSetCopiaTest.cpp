// Rows copied and moved between JSON client datasets; the copy of a dataset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/Json.h"

using plat::FieldType;

namespace {

// Checks rows copied, moved and cloned between two datasets whose fields differ in order, letter
// case and number. Origem builds and fills the source through Linhas, Destino builds the target,
// and the test then calls the copy method on the source with the target as argument. Results are
// mostly compared as GetRetorno text, so that one comparison covers column names, row order and
// values. Cursor, state and control flags are checked apart, because a copy walks the rows and
// must put them back.
void Linhas(TJsonClientDataSet& ds, const std::vector<std::pair<int, std::string>>& linhas) {
    for (const auto& [a, b] : linhas) {
        // The qualified call skips the dataset's own Append and its initialisation, so C, which is
        // not set here, stays without a value.
        ds.plat::MemDataset::Append();
        ds.FieldByName("A").SetAsInteger(a);
        ds.FieldByName("B").SetAsString(b);
        ds.Post();
    }
}

// Source: A (integer), B (text), C (float) with rows.
void Origem(TJsonClientDataSet& ds, const std::vector<std::pair<int, std::string>>& linhas) {
    ds.FieldDefs().Add("A", FieldType::ftInteger);
    ds.FieldDefs().Add("B", FieldType::ftString, 20);
    ds.FieldDefs().Add("C", FieldType::ftFloat);
    ds.CreateDataSet();
    Linhas(ds, linhas);
}

// Destination: b and a (other order and case), D not in the source.
void Destino(TJsonClientDataSet& ds) {
    ds.FieldDefs().Add("b", FieldType::ftString, 20);
    ds.FieldDefs().Add("a", FieldType::ftInteger);
    ds.FieldDefs().Add("D", FieldType::ftBoolean);
    ds.CreateDataSet();
}

std::string Valores(TJsonClientDataSet& ds) { return ds.GetRetorno(); }

}  // namespace

TEST(JsonClientDataSetCopia, CopyRowCopiesTheFieldsBothHaveByNameAndPostsANewRow) {
    TJsonClientDataSet origem, destino;
    Origem(origem, {{1, "x"}, {2, "y"}});
    Destino(destino);
    // CopyRow takes the current row, so the second one must arrive, not the first.
    origem.SetRecNo(2);
    origem.CopyRow(destino, true);
    // D initialised by the destination's own Append: a new Boolean is false.
    EXPECT_EQ(Valores(destino), R"({"RET":0,"CAM":["B","A","D"],"DAD":[["y",2,false]]})");
    EXPECT_EQ(destino.State(), plat::DataSetState::dsBrowse);
    EXPECT_EQ(origem.RecordCount(), 2);
}

TEST(JsonClientDataSetCopia, CopyRowOfAnEmptyDatasetChecksOnlyWhenAskedTo) {
    TJsonClientDataSet origem, destino;
    Origem(origem, {});
    Destino(destino);
    // With true an empty source is noticed and nothing is written; with false the row is copied
    // unchecked, and its fields arrive as nulls.
    origem.CopyRow(destino, true);
    EXPECT_EQ(destino.RecordCount(), 0);
    origem.CopyRow(destino, false);  // a row of nulls
    ASSERT_EQ(destino.RecordCount(), 1);
    EXPECT_TRUE(destino.FieldByName("a").IsNull());
}

TEST(JsonClientDataSetCopia, CopyRowsAppendsOrReplacesAndKeepsTheRecordNumber) {
    TJsonClientDataSet origem, destino;
    Origem(origem, {{1, "x"}, {2, "y"}, {3, "z"}});
    Destino(destino);
    // One row is already in the target, which tells the two modes apart: appending gives 1 + 3 =
    // 4, replacing leaves the 3 copied ones.
    destino.plat::MemDataset::Append();
    destino.FieldByName("a").SetAsInteger(0);
    destino.Post();
    // Placed in the middle, so a walk over the source that did not return would show in RecNo.
    origem.SetRecNo(2);

    origem.CopyRows(destino, true, false);
    EXPECT_EQ(destino.RecordCount(), 4);
    EXPECT_EQ(origem.RecNo(), 2);
    EXPECT_FALSE(origem.ControlsDisabled());
    EXPECT_FALSE(destino.ControlsDisabled());

    origem.CopyRows(destino, true, true);
    EXPECT_EQ(Valores(destino), R"({"RET":0,"CAM":["B","A","D"],"DAD":[["x",1,false],["y",2,false],["z",3,false]]})");
}

TEST(JsonClientDataSetCopia, TransferRowMovesTheCurrentRow) {
    TJsonClientDataSet origem, destino;
    Origem(origem, {{1, "x"}, {2, "y"}, {3, "z"}});
    Destino(destino);
    origem.SetRecNo(2);
    origem.TransferRow(destino, true);
    EXPECT_EQ(Valores(destino), R"({"RET":0,"CAM":["B","A","D"],"DAD":[["y",2,false]]})");
    // The moved row is deleted from the source and the cursor falls on the row after it, the one
    // with 3.
    EXPECT_EQ(origem.RecordCount(), 2);
    EXPECT_EQ(origem.FieldByName("A").AsInteger(), 3);
    // Nothing to move: nothing happens.
    TJsonClientDataSet vazio;
    Origem(vazio, {});
    vazio.TransferRow(destino, true);
    EXPECT_EQ(destino.RecordCount(), 1);
}

TEST(JsonClientDataSetCopia, TransferRowsMovesAllRowsOrOnlyThoseTheFilterShows) {
    TJsonClientDataSet origem, destino;
    Origem(origem, {{1, "x"}, {2, "y"}, {3, "z"}});
    Destino(destino);
    origem.TransferRows(destino, true, true);
    EXPECT_EQ(destino.RecordCount(), 3);
    EXPECT_EQ(origem.RecordCount(), 0);

    // The first transfer emptied the source, so it is filled again before the filter is tried.
    Linhas(origem, {{1, "x"}, {2, "y"}, {3, "z"}});
    origem.SetFilter("A >= 2");
    origem.SetFiltered(true);
    // The filter shows rows 2 and 3, and these are moved; row 1 is hidden and must stay behind.
    origem.TransferRows(destino, true, true);
    EXPECT_EQ(Valores(destino), R"({"RET":0,"CAM":["B","A","D"],"DAD":[["y",2,false],["z",3,false]]})");
    // The filter has to go off for the remaining row to be seen. Its C was left unset and is
    // written as 0.
    origem.SetFiltered(false);
    EXPECT_EQ(Valores(origem), R"({"RET":0,"CAM":["A","B","C"],"DAD":[[1,"x",0]]})");
}

TEST(JsonClientDataSetCopia, CloneCopiesDefinitionsSettingsKeyAndOptionallyRows) {
    TJsonClientDataSet origem;
    origem.FieldDefs().Add("cod", FieldType::ftInteger, 0, true);
    origem.FieldDefs().Add("nome", FieldType::ftString, 30);
    origem.CreateDataSet();
    origem.plat::MemDataset::Append();
    origem.FieldByName("cod").SetAsInteger(5);
    origem.FieldByName("nome").SetAsString("n");
    origem.Post();
    TJsonDataSource fonte;
    origem.SetRotina("clientes");
    origem.SetFuncao("LISTAR");
    origem.SetPacote(R"({"X":1})");
    origem.SetEnviarArray(true);
    origem.SetRESTful(true);
    origem.SetInicializarCampos(false);
    // The clone gets the same pointer: the detail source is shared, not cloned, and must outlive
    // both datasets' use of it.
    origem.SetDetailSource(&fonte);
    // The key is given as a field of the source. The clone must hold its own field of that name,
    // not a pointer into the source.
    origem.SetChavePrimaria(&origem.FieldByName("cod"));

    auto vazia = origem.Clone(false);
    ASSERT_EQ(vazia->FieldCount(), 2);
    EXPECT_EQ(vazia->Fields(0).FieldName(), "cod");
    EXPECT_TRUE(vazia->Fields(0).Required());
    EXPECT_EQ(vazia->Fields(1).DataType(), FieldType::ftString);
    EXPECT_EQ(vazia->Fields(1).Size(), 30);
    EXPECT_EQ(vazia->RecordCount(), 0);
    EXPECT_EQ(vazia->Rotina(), "clientes");
    EXPECT_EQ(vazia->Funcao(), "LISTAR");
    EXPECT_EQ(vazia->Pacote(), R"({"X":1})");
    EXPECT_TRUE(vazia->EnviarArray());
    EXPECT_TRUE(vazia->RESTful());
    EXPECT_FALSE(vazia->InicializarCampos());
    EXPECT_EQ(vazia->DetailSource(), &fonte);
    EXPECT_EQ(vazia->ChavePrimaria(), &vazia->FieldByName("cod"));

    auto cheia = origem.Clone(true);
    EXPECT_EQ(cheia->GetRetorno(), origem.GetRetorno());
}

TEST(JsonClientDataSetCopia, ARowTheDestinationRefusesLeavesNoHalfCopiedRow) {
    TJsonClientDataSet origem, destino;
    Origem(origem, {{1, "x"}});
    destino.FieldDefs().Add("A", FieldType::ftInteger);
    // Required and not present in the source, so the copied row has no value for it and the target
    // refuses the post.
    destino.FieldDefs().Add("OBRIGATORIO", FieldType::ftString, 5, true);
    destino.CreateDataSet();
    EXPECT_THROW(origem.CopyRow(destino, true), plat::EDatabaseError);
    // The insert was cancelled before the exception left, so the target is browsing again and
    // holds no row.
    EXPECT_EQ(destino.State(), plat::DataSetState::dsBrowse);
    EXPECT_EQ(destino.RecordCount(), 0);
}
