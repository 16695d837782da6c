// The JSON client dataset's own rules: names, new and edited rows, the
// guarded base operations, the loop guard and the Base64 file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

using testsupport::MessageOf;

namespace {

// Pins down the behaviour of the JSON client dataset: name conversion, filling and editing rows
// from JSON, error texts, cursor handling and Base64 files. Most tests share a fixture that
// defines six fields but leaves the dataset closed, so a test opens it through CreateDataSet,
// Append or the Linhas helper before it touches a field. From there they drive the dataset and
// read back its state, current row and controls. In the name tables, an underscore is dropped and
// the next letter raised, so CLIENTE_ID gives clienteId, while the reverse puts an underscore
// before a capital even at the start, so Nome gives _nome.
TEST(JcdsNomes, NomeParametroJsonAndCamelParaSnake) {
    struct {
        const char* de;
        const char* para;
    } json[] = {{"nome", "nome"},
                {"NOME", "nome"},
                {"CLIENTE_ID", "clienteId"},
                {"unn_cd_codigo", "unnCdCodigo"},
                {"UNN_CD_CODIGO", "unnCdCodigo"},
                {"_x", "X"},
                {"", ""}},
      snake[] = {{"clienteId", "cliente_id"}, {"unnCdCodigo", "unn_cd_codigo"}, {"Nome", "_nome"}, {"abc", "abc"}};
    for (const auto& c : json) EXPECT_EQ(TJsonClientDataSet::NomeParametroJson(c.de), c.para) << c.de;
    for (const auto& c : snake) EXPECT_EQ(TJsonClientDataSet::CamelParaSnake(c.de), c.para) << c.de;
}

class JcdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.SetName("JCDS1");
        ds.FieldDefs().Add("ID", plat::FieldType::ftInteger);
        ds.FieldDefs().Add("NOME", plat::FieldType::ftString, 30);
        ds.FieldDefs().Add("ATIVO", plat::FieldType::ftBoolean);
        ds.FieldDefs().Add("VALOR", plat::FieldType::ftFloat);
        ds.FieldDefs().Add("PRECO", plat::FieldType::ftCurrency);
        ds.FieldDefs().Add("DIA", plat::FieldType::ftDate);
    }
    // Opens the dataset and posts one row per pair, which leaves the cursor on the last row. Tests
    // that need another row move there themselves. Because CreateDataSet keeps the rows of an open
    // dataset, a second call would add to the first.
    void Linhas(std::initializer_list<std::pair<int, const char*>> linhas) {
        ds.CreateDataSet();
        for (auto [id, nome] : linhas) {
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(id);
            ds.FieldByName("NOME").SetAsString(nome);
            ds.Post();
        }
    }
    TJsonClientDataSet ds;
};

TEST_F(JcdsTest, DefaultsOfANewDataset) {
    EXPECT_TRUE(ds.InicializarCampos());
    EXPECT_EQ(ds.Params().Count(), 0);
    EXPECT_EQ(ds.RequisicoesEmAndamento(), 0);
    EXPECT_EQ(ds.ContadorEof(), 0);
    EXPECT_FALSE(ds.RESTful());
    EXPECT_FALSE(ds.EnviarNull());
    EXPECT_FALSE(ds.EnviarArray());
    EXPECT_EQ(ds.Timeout(), 0);
    EXPECT_EQ(ds.Retorno(), "");
    EXPECT_EQ(ds.JsonConnection(), nullptr);
    EXPECT_EQ(ds.Detalhe(), nullptr);
    EXPECT_FALSE(ds.Active());
    TJsonClientDataSet::Versao97();
}

TEST_F(JcdsTest, ChavePrimariaIsKeptByNameAcrossRebuilds) {
    ds.CreateDataSet();
    ds.SetChavePrimaria(&ds.FieldByName("ID"));
    ds.Close();
    EXPECT_TRUE(ds.TemChavePrimaria());
    // While the dataset is closed there is no field to return, yet the key is still known.
    // Rebuilding finds the field again by its name, so callers should ask for it anew after
    // reopening instead of holding the old pointer.
    EXPECT_EQ(ds.ChavePrimaria(), nullptr);
    ds.CreateDataSet();
    EXPECT_EQ(ds.ChavePrimaria(), &ds.FieldByName("ID"));
}

TEST_F(JcdsTest, AppendInitialisesFieldsByType) {
    ds.Append();  // creates the dataset
    EXPECT_EQ(ds.State(), plat::DataSetState::dsInsert);
    EXPECT_FALSE(ds.FieldByName("ATIVO").IsNull());
    // False here is a stored value, as the check above shows it is not null; AsBoolean alone could
    // not prove that.
    EXPECT_FALSE(ds.FieldByName("ATIVO").AsBoolean());
    EXPECT_EQ(ds.FieldByName("VALOR").AsString(), "0");
    EXPECT_EQ(ds.FieldByName("PRECO").AsString(), "0");
    EXPECT_FALSE(ds.FieldByName("DIA").IsNull());
    // Integer and string fields get no starting value, so a missing key or name stays visible as
    // null.
    EXPECT_TRUE(ds.FieldByName("ID").IsNull());
    EXPECT_TRUE(ds.FieldByName("NOME").IsNull());
    ds.Cancel();

    ds.Insert();  // numbers stay null
    EXPECT_FALSE(ds.FieldByName("ATIVO").IsNull());
    EXPECT_TRUE(ds.FieldByName("VALOR").IsNull());
    EXPECT_TRUE(ds.FieldByName("PRECO").IsNull());
    EXPECT_FALSE(ds.FieldByName("DIA").IsNull());
    ds.Cancel();

    ds.SetInicializarCampos(false);
    ds.Append();
    EXPECT_TRUE(ds.FieldByName("ATIVO").IsNull());
    EXPECT_TRUE(ds.FieldByName("DIA").IsNull());
}

TEST_F(JcdsTest, InsertEmptiesTheDetailDataset) {
    TJsonClientDataSet det;
    det.FieldDefs().Add("ITEM", plat::FieldType::ftInteger);
    // The detail is loaded first so that the zero count after Insert means something.
    det.LoadFromJson(R"({"CAM":["ITEM"],"DAD":[1,2]})", true);
    TJsonDataSource fonte(&det);
    ds.SetDetailSource(&fonte);
    ds.Insert();
    EXPECT_EQ(det.RecordCount(), 0);
}

TEST_F(JcdsTest, AppendFromJsonArrayStoresMembersAsText) {
    // Each object becomes a row, so starting the second one posts the first. ID fits the integer
    // field whether it arrives as "1" or 2, and OUTRO, which has no field, is skipped.
    ds.Append(R"([{"ID":"1","NOME":"a","OUTRO":5},{"ID":2,"NOME":""}])");
    EXPECT_EQ(ds.State(), plat::DataSetState::dsInsert);  // last row not posted
    ds.Post();
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "a");
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    // An empty string in the JSON leaves the field null.
    EXPECT_TRUE(ds.FieldByName("NOME").IsNull());
    // A single object is refused here, whereas the one-argument Edit takes an object and refuses
    // an array.
    EXPECT_EQ(MessageOf<plat::Exception>([&] { ds.Append(R"({"ID":1})"); }), "O pacote JSON é inválido.");
}

TEST_F(JcdsTest, EditFromJsonPlacesMembersAndPosts) {
    Linhas({{1, "a"}});
    // Names match regardless of case. The number is read with a point for thousands and a comma
    // for decimals, so "1.234,5" becomes 1234.5, and the ISO date is shown day first. Unlike
    // Append from JSON, this call posts the row itself.
    ds.Edit(R"({"nome":"b","valor":"1.234,5","dia":"2024-02-29"})");
    EXPECT_EQ(ds.State(), plat::DataSetState::dsBrowse);
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "b");
    EXPECT_DOUBLE_EQ(ds.FieldByName("VALOR").AsFloat(), 1234.5);
    EXPECT_EQ(ds.FieldByName("DIA").AsString(), "29/02/2024");
}

TEST_F(JcdsTest, EditByKeyEditsOnlyTheRowWhoseKeyIsEqual) {
    // The 12 stands before the 1 on purpose: a search by partial text would stop at the first row
    // and edit the wrong record.
    Linhas({{12, "doze"}, {1, "um"}, {3, "tres"}});
    ds.First();
    // NADA has no field in the dataset and must not disturb the edit of NOME.
    const plat::Json alteracao = {{"NOME", "novo"}, {"NADA", 1}};
    ds.Edit("ID", "1", &alteracao);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "novo");
    ds.First();
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "doze");  // "1" did not match "12"

    // Starting from row 3 shows that a failed search puts the cursor back where it was. Controls
    // must be enabled again on this path too.
    ds.SetRecNo(3);
    ds.Edit("ID", "99", &alteracao);  // none found: nothing changes
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "tres");
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(JcdsTest, EditByKeyOnAnEmptyDatasetDoesNothing) {
    ds.CreateDataSet();
    // With no rows the call returns before it checks its arguments; with a row present, the same
    // empty key raises an error.
    EXPECT_NO_THROW(ds.Edit("", "", nullptr));
}

TEST_F(JcdsTest, TheMessagesOfLoadingAndEditing) {
    // The keyed Edit cases need a row, since on an empty dataset they would return quietly instead
    // of raising.
    Linhas({{1, "a"}});
    const plat::Json vazio = plat::Json::object();
    const plat::Json um = {{"NOME", "x"}};
    const std::string pacote = R"({"A":{}})";
    struct {
        std::function<void()> f;
        const char* texto;
    } casos[] = {
        {[&] { ds.CarregarPacote("", true); }, "O pacote JSON é inválido."},
        {[&] { ds.CarregarPacoteJSON(nullptr, true); }, "O pacote JSON é inválido."},
        {[&] { ds.LoadFromJson("", true); }, "Pacote JSON vazio"},
        {[&] { ds.LoadFromDataJson("", true); }, "Pacote JSON vazio."},
        {[&] { ds.LoadFromJSONByTag("", "A", true); }, "O pacote JSON vazio."},
        {[&] { ds.PLoadFromJSONByTag(nullptr, "A", true); }, "O pacote JSON vazio."},
        {[&] { ds.LoadFromJSONByTag(pacote, "", true); }, "Tag a ser lida no pacote JSON não foi informada."},
        {[&] { ds.LoadFromJSONByTag("nao json", "A", true); }, "O pacote JSON é inválido."},
        {[&] { ds.Edit("[1]"); }, "O pacote JSON é inválido."},
        {[&] { ds.Edit("", "1", &um); }, "A Chave de pesquisa não foi informada."},
        {[&] { ds.Edit("ID", "", &um); }, "O valor da chave de pesquisa não foi informaodo."},
        {[&] { ds.Edit("ID", "1", nullptr); },
         "JSONObject com os campos e informações a serem editadas não foi informado."},
        {[&] { ds.Edit("ID", "1", &vazio); },
         "JSONObject com os campos e informações a serem editadas não foi informado."},
    };
    // Texts are compared character by character, final full stops included, so a message changed
    // in the dataset has to be changed in this table too.
    for (const auto& c : casos) EXPECT_EQ(MessageOf<plat::Exception>(c.f), c.texto);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(JcdsTest, EofLoopGuardRaisesWithTheName) {
    Linhas({{1, "a"}});
    ds.First();
    // This is the largest signed 32-bit value. The next Eof away from the end still passes and
    // counts to 2147483648, and the one after that raises, so the counter needs a wider type.
    ds.SetContadorEofParaTestes(2147483647);
    EXPECT_FALSE(ds.Eof());  // counts to 2147483648
    EXPECT_EQ(MessageOf<plat::Exception>([&] { ds.Eof(); }),
              "Loop infinito detectado em JCDS1. Entre em contato com o suporte.");
    // Raising also resets the counter, so the dataset can be used again after the error.
    EXPECT_EQ(ds.ContadorEof(), 0);
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());  // the end resets
    EXPECT_EQ(ds.ContadorEof(), 0);
}

TEST_F(JcdsTest, GuardsOnAnEmptyDataset) {
    ds.CreateDataSet();
    EXPECT_NO_THROW(ds.First());
    EXPECT_NO_THROW(ds.Delete());
    EXPECT_NO_THROW(ds.EmptyDataSet());
    // Locate reports no match on an empty dataset instead of raising.
    EXPECT_FALSE(ds.Locate("ID", {plat::FieldValue{int64_t{1}}}, {}));
}

TEST_F(JcdsTest, CreateDataSetKeepsTheRowsOfAnOpenDataset) {
    Linhas({{1, "a"}, {2, "b"}});
    ds.CreateDataSet();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_TRUE(ds.Locate("ID", {plat::FieldValue{int64_t{2}}}, {}));
    // Locate moves the cursor to the match, and the Delete below acts on that row.
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(JcdsTest, EmptyDataSetRemovesFilteredOutRowsAndKeepsTheFilter) {
    Linhas({{1, "a"}, {2, "b"}});
    ds.SetFilter("ID = 1");
    ds.SetFiltered(true);  // the current row (ID 2) is hidden: the cursor moves to ID 1
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    // ID 2 is hidden at this point, so emptying has to reach beyond the visible rows.
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.Filtered());
    // The filter goes off before counting, or a hidden row that survived could be missed.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(JcdsTest, LoopGoesToTheFirstRowAndBack) {
    Linhas({{1, "a"}, {2, "b"}, {3, "c"}});
    ds.SetRecNo(2);
    // Loop hands back a mark for the current row and disables the controls. SetLoop must follow
    // with that mark to restore both.
    auto marca = ds.Loop();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.ControlsDisabled());
    // Two steps lead to row 3, so the return to row 2 can come only from the mark.
    ds.Next();
    ds.Next();
    ds.SetLoop(marca);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());
}

// ---- Base64 file helpers -------------------------------------------------------

TEST(JcdsBase64, EncodesInLinesOf76AndDecodesToAFile) {
    const testsupport::TempDir pasta;
    const std::filesystem::path dir = pasta.path();
    const std::string origem = (dir / "origem.bin").string(), destino = (dir / "destino.bin").string();
    std::string bytes;
    // The cast keeps the low eight bits, which gives a mix of byte values. For i = 38 the product
    // 266 becomes 10, a line feed, so the streams are opened in binary mode to keep it unchanged.
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 7);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // encoding reads them.
    std::ofstream(origem, std::ios::binary) << bytes;

    const std::string b64 = TJsonClientDataSet::EncodeStreamToBase64(origem);
    // 100 bytes make 34 groups of three, the last one padded, and so 136 characters: 76 on the
    // first line, a two-character break, then 60.
    ASSERT_EQ(b64.size(), 76u + 2 + 60);
    EXPECT_EQ(b64.substr(76, 2), "\r\n");
    // No line break follows the last line.
    EXPECT_EQ(b64.find('\r', 78), std::string::npos);

    TJsonClientDataSet::Decode64StringToStream(b64, destino);
    std::ifstream in(destino, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);

    EXPECT_THROW(TJsonClientDataSet::EncodeStreamToBase64((dir / "nao_existe").string()), plat::EInOutError);
    EXPECT_THROW(TJsonClientDataSet::Decode64StringToStream("@@@", (dir / "x.bin").string()), plat::EConvertError);
    // Text that cannot be decoded leaves no target file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
}

}  // namespace
