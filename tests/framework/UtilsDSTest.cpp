/*
 * Exercises the UtilsDS helpers that add, remove, read, total, format, clone and copy the fields
 * and rows of in-memory datasets. Tres builds the usual three-row input, and Coluna reads a column
 * back as text, which is why expected decimals carry the comma chosen in SetUp. Many checks are
 * about what must survive when the structure changes: row count, nulls, field sizes and the
 * current position. Message datasets are covered too, with a recording dialog object catching the
 * text that RetornoOk shows.
 */
#include <gtest/gtest.h>

#include "framework/ucUtilsDS.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace {

using plat::FieldType;
using plat::FieldValue;
using plat::MemDataset;

// CODIGO ftInteger, NOME ftString(5), VALOR ftFloat; rows as given.
std::unique_ptr<MemDataset> Tres(const std::vector<std::vector<FieldValue>>& linhas = {
                                     {int64_t{1}, std::string("a"), 1.5},
                                     {int64_t{2}, std::string("abcdefghij"), 2.5},
                                     {int64_t{3}, std::monostate{}, 3.0}}) {
    auto ds = std::make_unique<MemDataset>();
    plat::MemDatasetData d;
    d.Fields = {{"CODIGO", FieldType::ftInteger, 0, false, 1},
                {"NOME", FieldType::ftString, 5, false, 2},
                {"VALOR", FieldType::ftFloat, 0, false, 3}};
    // The rows go in without being cut to the field size: "abcdefghij" has ten characters although
    // NOME is declared with 5. The size checks on Campo_Insere depend on this.
    d.Rows = linhas;
    ds->SetData(d);
    return ds;
}

std::vector<std::string> Coluna(MemDataset& ds, const std::string& campo) {
    std::vector<std::string> out;
    // Walking the dataset moves its cursor, so the position is kept and put back, which lets tests
    // check RecNo after a call to Coluna. Without a current row the number is not positive and
    // there is nothing to restore. Null values come out as empty text.
    const int recNo = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(campo).AsString());
    if (recNo > 0) ds.SetRecNo(recNo);
    return out;
}

}  // namespace

class UtilsDSTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Format settings are shared by the process, so the separator is set before each test; 1.5
        // then reads as "1,5".
        plat::FormatSettings().DecimalSeparator = ',';
        plat::SetDialogs(dialogs);
    }
    void TearDown() override { plat::SetDialogs(nullptr); }
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    std::shared_ptr<testsupport::RecordingDialogs> dialogs = std::make_shared<testsupport::RecordingDialogs>();
};

TEST_F(UtilsDSTest, CampoRemoverKeepsEveryRowAndThePosition) {
    auto ds = Tres();
    ds->SetRecNo(2);
    // The field is found without regard to case, as the dataset calls it NOME.
    UtilsDS::Campo_Remover(*ds, "nome");
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->FieldCount(), 2);
    EXPECT_FALSE(UtilsDS::Campo_Existe(ds.get(), "NOME"));
    EXPECT_EQ(Coluna(*ds, "CODIGO"), (std::vector<std::string>{"1", "2", "3"}));
    // Whole numbers come out without decimals, so 3.0 is "3" and not "3,0".
    EXPECT_EQ(Coluna(*ds, "VALOR"), (std::vector<std::string>{"1,5", "2,5", "3"}));

    UtilsDS::Campo_Remover(*ds, "NAO_EXISTE");  // nothing to do
    EXPECT_EQ(ds->FieldCount(), 2);
    UtilsDS::Campo_Remover(*ds, "CODIGO");
    UtilsDS::Campo_Remover(*ds, "VALOR");  // the last field: the dataset stays closed
    EXPECT_FALSE(ds->Active());
}

TEST_F(UtilsDSTest, CampoInsereFillsEveryRowAndSizesTextByTheLongestValue) {
    struct Caso {
        const char* nome;
        std::vector<std::vector<FieldValue>> linhas;
        FieldValue valor;
        FieldType tipo;
        // For text this is the larger of 10 and the length of the value: "x" gives 10 and the
        // fifteen characters of "0123456789ABCDE" give 15. An integer field has size 0.
        int tamanhoNovo;  // size of the new field
        // NOME starts at 5 and grows to its longest stored value: "abcdefghij" takes it to 10,
        // while "ab" leaves it at 5.
        int tamanhoNome;  // size NOME ends with
        // The same as before the call, except that a dataset without rows gains one to hold the
        // new value.
        int linhasDepois;
    };
    const std::vector<Caso> casos = {
        {"three rows, short text",
         {{int64_t{1}, std::string("a"), 1.0},
          {int64_t{2}, std::string("abcdefghij"), 2.0},
          {int64_t{3}, std::monostate{}, 3.0}},
         std::string("x"),
         FieldType::ftString,
         10,
         10,
         3},
        {"value longer than the default size",
         {{int64_t{1}, std::string("ab"), 1.0}},
         std::string("0123456789ABCDE"),
         FieldType::ftString,
         15,
         5,
         1},
        {"empty dataset gets one row", {}, std::string("só"), FieldType::ftString, 10, 5, 1},
        {"integer field has no size",
         {{int64_t{1}, std::string("ab"), 1.0}},
         int64_t{42},
         FieldType::ftInteger,
         0,
         5,
         1},
    };
    for (const auto& c : casos) {
        auto ds = Tres(c.linhas);
        UtilsDS::Campo_Insere(*ds, "NOVO", c.valor, c.tipo);
        EXPECT_EQ(ds->RecordCount(), c.linhasDepois) << c.nome;
        EXPECT_EQ(ds->FieldByName("NOVO").Size(), c.tamanhoNovo) << c.nome;
        EXPECT_EQ(ds->FieldByName("NOME").Size(), c.tamanhoNome) << c.nome;
        EXPECT_EQ(ds->FieldByName("NOVO").DataType(), c.tipo) << c.nome;
        for (ds->First(); !ds->Eof(); ds->Next()) EXPECT_EQ(ds->FieldByName("NOVO").Value(), c.valor) << c.nome;
    }
    // Existing values survive the rebuild (blanks too), nulls stay null.
    auto ds = Tres({{int64_t{1}, std::string("a"), 1.5},
                    {int64_t{2}, std::string("abcdefghij"), 2.5},
                    {int64_t{3}, std::monostate{}, 3.0},
                    {int64_t{4}, std::string("   "), 4.0}});
    UtilsDS::Campo_Insere(*ds, "NOVO", std::string("x"), FieldType::ftString);
    EXPECT_EQ(Coluna(*ds, "NOME"), (std::vector<std::string>{"a", "abcdefghij", "", "   "}));
    // Coluna shows null and empty text alike, so the third row is asked directly whether it is
    // still null.
    ds->SetRecNo(3);
    EXPECT_TRUE(ds->FieldByName("NOME").IsNull());
}

TEST_F(UtilsDSTest, CampoInsereTurnsDecimalsIntoFloats) {
    MemDataset ds;
    // The decimal field is not the one being added. Inserting another field is enough to turn it
    // from ftBCD into ftFloat.
    ds.FieldDefs().Add("B", FieldType::ftBCD);
    ds.CreateDataSet();
    UtilsDS::Campo_Insere(ds, "N", int64_t{1}, FieldType::ftInteger);
    EXPECT_EQ(ds.FieldByName("B").DataType(), FieldType::ftFloat);
}

TEST_F(UtilsDSTest, FieldListAddsFieldsKeepingRows) {
    auto ds = Tres();
    // Fields are separated by semicolons and their parts by commas, with blanks around a part and
    // the case of the type name ignored. A missing size, as in CURTO, and one that is not a
    // number, as in X, both fall back to 10.
    UtilsDS::Campo_AdicionaLista("OBS,ftString,60; QTD,ftinteger ;CURTO,FTSTRING;X,ftString,abc", *ds);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->FieldByName("OBS").Size(), 60);
    EXPECT_EQ(ds->FieldByName("QTD").DataType(), FieldType::ftInteger);
    EXPECT_EQ(ds->FieldByName("CURTO").Size(), 10);
    EXPECT_EQ(ds->FieldByName("X").Size(), 10);
    EXPECT_EQ(Coluna(*ds, "NOME"), (std::vector<std::string>{"a", "abcdefghij", ""}));
    // Unlike Campo_Insere, the list brings no value, so the new fields start as null in the
    // existing rows.
    EXPECT_TRUE(ds->FieldByName("OBS").IsNull());

    UtilsDS::Campo_AdicionaLista("   ", *ds);  // nothing
    // ftLargeint has no entry in the type table, so the call throws and the field count stays at
    // 7, the three original fields plus the four added above.
    EXPECT_THROW(UtilsDS::Campo_AdicionaLista("Y,ftLargeint", *ds), plat::EDatabaseError);
    EXPECT_EQ(ds->FieldCount(), 7);  // unchanged

    // A dataset that was never opened gets the structure alone. No row is added here, whereas
    // Campo_Insere would create one.
    MemDataset vazio;
    UtilsDS::Campo_AdicionaLista("CODIGO,ftInteger;NOME,ftString,60", vazio);
    EXPECT_EQ(vazio.FieldCount(), 2);
    EXPECT_EQ(vazio.RecordCount(), 0);
}

TEST_F(UtilsDSTest, TypeNamesByTheTable) {
    // Names are matched without regard to case. One that is not in the table, including the empty
    // name, gives ftUnknown instead of an exception.
    const std::vector<std::pair<std::string, FieldType>> casos = {
        {"ftString", FieldType::ftString},
        {"FTSMALLINT", FieldType::ftSmallint},
        {"ftinteger", FieldType::ftInteger},
        {"ftWord", FieldType::ftWord},
        {"ftBoolean", FieldType::ftBoolean},
        {"ftFloat", FieldType::ftFloat},
        {"ftCurrency", FieldType::ftCurrency},
        {"ftBCD", FieldType::ftBCD},
        {"ftDate", FieldType::ftDate},
        {"ftTime", FieldType::ftTime},
        {"ftDateTime", FieldType::ftDateTime},
        {"ftBytes", FieldType::ftBytes},
        {"ftVarBytes", FieldType::ftVarBytes},
        {"ftAutoInc", FieldType::ftAutoInc},
        {"ftBlob", FieldType::ftBlob},
        {"ftMemo", FieldType::ftMemo},
        {"ftGraphic", FieldType::ftGraphic},
        {"ftVariant", FieldType::ftVariant},
        {"ftArray", FieldType::ftArray},
        {"ftLargeint", FieldType::ftUnknown},
        {"", FieldType::ftUnknown},
    };
    for (const auto& [nome, tipo] : casos) EXPECT_EQ(UtilsDS::Retorna_Tipo_Dados_Campo(nome), tipo) << nome;
}

TEST_F(UtilsDSTest, MoneyFormatsByDecimals) {
    // From 1 to 6 the number is the count of decimals. Zero and negative numbers fall back to two
    // decimals, and 7 is beyond the range, so the format set beforehand stays.
    const std::vector<std::pair<int, std::string>> casos = {
        {-1, "#,###,##0.00"},   {0, "#,###,##0.00"},     {1, "#,###,##0.0"},
        {2, "#,###,##0.00"},    {3, "#,###,##0.000"},    {4, "#,###,##0.0000"},
        {5, "#,###,##0.00000"}, {6, "#,###,##0.000000"}, {7, "antes"},
    };
    for (const auto& [casas, formato] : casos) {
        auto ds = Tres();
        // Gives the field a recognisable format, so that the case with 7 decimals can show it was
        // left alone. Both DisplayFormat and EditFormat are expected to read "antes" then.
        ds->FieldByName("VALOR").SetDisplayFormat("antes");
        UtilsDS::Formata_Campo_Monetario(*ds, "valor", casas);
        EXPECT_EQ(ds->FieldByName("VALOR").DisplayFormat(), formato) << casas;
        EXPECT_EQ(ds->FieldByName("VALOR").EditFormat(), formato) << casas;
    }
    auto ds = Tres();
    UtilsDS::Formata_Campo_Monetario(*ds, "NAO_EXISTE", 2);  // nothing
}

TEST_F(UtilsDSTest, DataMessagesAndVerdicts) {
    auto ds = Tres();
    EXPECT_TRUE(UtilsDS::Possui_Dados(ds.get()));
    EXPECT_FALSE(UtilsDS::Possui_Dados(nullptr));
    MemDataset mensagem;
    // Inserting into a dataset that was never opened creates it with one row. The row count is
    // checked so that the false verdict below cannot be put down to an empty dataset.
    UtilsDS::Campo_Insere(mensagem, "MENSAGEM", std::string("oi"), FieldType::ftString);
    EXPECT_EQ(mensagem.RecordCount(), 1);
    EXPECT_FALSE(UtilsDS::Possui_Dados(&mensagem));  // a message dataset, even with rows

    // An ordinary dataset is accepted silently, without a dialog box.
    EXPECT_TRUE(UtilsDS::RetornoOk(*ds));
    EXPECT_TRUE(dialogs->boxes.empty());

    EXPECT_EQ(UtilsDS::MensagemRetorno("diz \"não\""), R"({"SERVIDOR_MENSAGEM":"diz \"não\""})");

    MemDataset retorno;
    // The last argument decides between starting over and adding. False stores "primeira" alone;
    // true in the next call appends "segunda" after a carriage return in the same field.
    UtilsDS::MensagemRetorno(retorno, "primeira", false);
    const std::string xml = UtilsDS::MensagemRetorno(retorno, "segunda", true);
    EXPECT_EQ(retorno.FieldByName("SERVIDOR_MENSAGEM").AsString(), "primeira\rsegunda");
    EXPECT_NE(xml.find("SERVIDOR_MENSAGEM"), std::string::npos);
    // A refusal also shows the message, so after this call the recorder holds one box with both
    // texts joined.
    EXPECT_FALSE(UtilsDS::RetornoOk(retorno));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"primeira\rsegunda"}));

    UtilsDS::MensagemRetorno(*ds, "sozinha", false);  // structure and rows replaced
    EXPECT_EQ(ds->FieldCount(), 1);
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(UtilsDSTest, ValuesSumsChangesAndClones) {
    auto ds = Tres();
    ds->SetRecNo(2);
    // The third argument is the fallback. It is returned when the field does not exist, when its
    // value is null and when the dataset is closed, as the next calls show.
    EXPECT_EQ(UtilsDS::Conteudo_Campo(*ds, "NOME", std::string("p")), FieldValue(std::string("abcdefghij")));
    EXPECT_EQ(UtilsDS::Conteudo_Campo(*ds, "X", std::string("p")), FieldValue(std::string("p")));
    // Adds 1.5, 2.5 and 3.0 across the rows and leaves the cursor on row 2, where it was.
    EXPECT_DOUBLE_EQ(UtilsDS::SomaConteudoCampo(*ds, "VALOR"), 7.0);
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Last();
    EXPECT_EQ(UtilsDS::Conteudo_Campo(*ds, "NOME", int64_t{9}), FieldValue(int64_t{9}));  // null
    MemDataset fechado;
    EXPECT_EQ(UtilsDS::Conteudo_Campo(fechado, "NOME", int64_t{9}), FieldValue(int64_t{9}));

    auto comDados = UtilsDS::Clone(*ds, true);
    // Without data the clone has no rows but still takes over the fields with their sizes.
    auto semDados = UtilsDS::Clone(*ds, false);
    EXPECT_EQ(comDados->RecordCount(), 3);
    EXPECT_EQ(Coluna(*comDados, "NOME"), Coluna(*ds, "NOME"));
    EXPECT_EQ(semDados->RecordCount(), 0);
    EXPECT_EQ(semDados->FieldByName("NOME").Size(), 5);

    ds->SetRecNo(2);
    UtilsDS::AlteraConteudoCampo(*ds, "VALOR", 9.0);  // from the current row on
    EXPECT_EQ(Coluna(*ds, "VALOR"), (std::vector<std::string>{"1,5", "9", "9"}));
    // The cursor ends on the first row and does not go back to row 2, so callers that need their
    // position must save it.
    EXPECT_EQ(ds->RecNo(), 1);

    std::unique_ptr<MemDataset> criado;
    UtilsDS::Criar(criado);
    ASSERT_NE(criado, nullptr);
    UtilsDS::Destruir(criado);
    EXPECT_EQ(criado, nullptr);
    // With both flags false the rows go and the three fields stay. With both true the dataset is
    // closed and its fields are gone as well.
    UtilsDS::Limpar(ds.get(), false, false);
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->FieldCount(), 3);
    UtilsDS::Limpar(ds.get(), true, true);
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(UtilsDS::Campo_Existe(ds.get(), "NOME"));
    EXPECT_FALSE(UtilsDS::Campo_Existe(nullptr, "NOME"));
}

TEST_F(UtilsDSTest, CopiesBetweenDatasets) {
    auto origem = Tres();
    MemDataset destino;
    // The destination has no fields yet, so this call must create the structure before it can copy
    // the three rows.
    UtilsDS::TransferirDadosEnteCDS(*origem, destino, true, true, false);
    EXPECT_EQ(destino.RecordCount(), 3);
    EXPECT_EQ(Coluna(destino, "NOME"), Coluna(*origem, "NOME"));

    // Only the current row, into a destination that lacks a field.
    MemDataset parcial;
    parcial.FieldDefs().Add("NOME", FieldType::ftString, 20);
    parcial.FieldDefs().Add("CODIGO", FieldType::ftString, 5);  // text takes the text
    parcial.CreateDataSet();
    origem->SetRecNo(2);
    // VALOR does not exist in the destination and is skipped without an error. Only row 2 arrives,
    // its integer code converted to the text "2".
    UtilsDS::TransferirDadosEnteCDS(*origem, parcial, false, false, false);
    EXPECT_EQ(Coluna(parcial, "NOME"), (std::vector<std::string>{"abcdefghij"}));
    EXPECT_EQ(Coluna(parcial, "CODIGO"), (std::vector<std::string>{"2"}));

    MemDataset clone;
    origem->SetRecNo(2);
    // Starting at row 2, the copy first inserts code 2 and then puts code 3 in front of it, so the
    // order comes out reversed and row 1 is left out.
    UtilsDS::TranfereDadosCDS(*origem, clone, true, false, true);              // every row from the current one
    EXPECT_EQ(Coluna(clone, "CODIGO"), (std::vector<std::string>{"3", "2"}));  // each inserted before

    MemDataset um;
    UtilsDS::Clonar_Estrutura(*origem, um);
    origem->First();
    // The second flag is what lets this call add a row: with the other two unchanged and that one
    // false, the last call of the test throws.
    UtilsDS::TranfereDadosCDS(*origem, um, false, true, false);
    EXPECT_EQ(Coluna(um, "NOME"), (std::vector<std::string>{"a"}));
    // Without pbIncluir the destination row must be in edit state.
    EXPECT_THROW(UtilsDS::TranfereDadosCDS(*origem, um, false, false, false), plat::EDatabaseError);
}
