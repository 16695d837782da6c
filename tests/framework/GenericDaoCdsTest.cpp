/*
 * Checks the side of TGenericDAO that works with datasets, against a PostgreSQL test database. SQL
 * goes out through the fixture's connection, results come back as a MemDataset, an XML packet,
 * JSON or an entity, and the tests compare field classes, widths and texts. The fixture is built
 * anew for each test and creates the schema, and the trace it puts on the connection collects sent
 * statements in enviados, so a test can prove that a refused call sent nothing.
 */
#include <gtest/gtest.h>

#include "framework/TestEntities.h"
#include "framework/ucGenericDao.h"
#include "framework/ucUtilsDS.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// tipos starts with one row whose values exercise trimming (' v ', and 'ab' padded to char(4)) and
// trailing zeros (4321.750); t starts empty.
const char* kEsquema = R"(
    CREATE TABLE tipos (c_int4 int4, c_numeric numeric(12,3), c_bool bool, c_varchar varchar(20), c_text text,
                        c_timestamp timestamp, c_int8 int8, c_int2 int2, c_money money, c_bytea bytea, c_char char(4));
    INSERT INTO tipos VALUES (7, 4321.750, true, ' v ', 'texto', '2024-05-01 13:45:10', 9, 3, -1234.56,
                              '\x0102ff', 'ab');
    CREATE TABLE t (a int4, b varchar(5), c varchar(5), depois int4, antes int4);
)";

// An entity without a key, on a table of its own.
class TTesteSemChave : public TEntidade<TTesteSemChave> {
public:
    int a = 0;
    std::string b;
    // No key is declared, so an update or delete has no key column to build a WHERE from; the
    // identifier test depends on this.
    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteSemChave>("TTesteSemChave", TableName("t"))
            .Prop("a", &TTesteSemChave::a, FieldName("a"))
            .Prop("b", &TTesteSemChave::b, FieldName("b"));
    }
};

// A column given as an expression, named by what follows ") as ".
class TTesteExpressao : public TEntidade<TTesteExpressao> {
public:
    // Starts at -1 so that a read which misses the column can be told from one that finds 7.
    int valor = -1;
    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteExpressao>("TTesteExpressao", TableName("tipos"))
            .Prop("valor", &TTesteExpressao::valor, FieldName("coalesce(c_int4, 0) as valor"));
    }
};

}  // namespace

class GenericDaoCdsTest : public ::testing::Test {
protected:
    // The separator is process-wide, so it is set before each test; texts such as 4321,75 depend
    // on it.
    void SetUp() override { plat::FormatSettings().DecimalSeparator = ','; }
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    // Declared before con, whose initializer uses it: members are built in this order and
    // destroyed in reverse, so the connection goes first.
    testsupport::PgTestDatabase db{false};
    std::unique_ptr<plat::PgConnection> con = [this] {
        db.Exec(kEsquema);
        auto c = db.Connect();
        c->StatementTrace = [this](const std::string& sql, const auto&) { enviados.push_back(sql); };
        return c;
    }();
    std::vector<std::string> enviados;
};

TEST_F(GenericDaoCdsTest, QueryFieldsTakeTheColumnClassesAndWidths) {
    TGenericDAO<TTesteTipos> dao(*con);
    auto cds = dao.CriaCdsSql(
        "select c_int4, c_numeric, c_varchar, c_text, c_int8, c_int2, c_char, c_timestamp, "
        "'abcdef'::name as nome, c_bytea from tipos");
    using plat::FieldType;
    // Name, class and size expected for each column. Only the string classes carry a size: the
    // declared width, or for nome, which declares none, the length of abcdef, 6.
    const std::vector<std::tuple<std::string, FieldType, int>> esperado = {
        {"c_int4", FieldType::ftInteger, 0},    {"c_numeric", FieldType::ftBCD, 0},
        {"c_varchar", FieldType::ftString, 20}, {"c_text", FieldType::ftMemo, 0},
        {"c_int8", FieldType::ftLargeint, 0},   {"c_int2", FieldType::ftSmallint, 0},
        {"c_char", FieldType::ftFixedChar, 4},  {"c_timestamp", FieldType::ftTimeStamp, 0},
        {"nome", FieldType::ftString, 6},  // no declared width: the longest value
        {"c_bytea", FieldType::ftBlob, 0},
    };
    ASSERT_EQ(cds->FieldCount(), static_cast<int>(esperado.size()));
    for (size_t i = 0; i < esperado.size(); ++i) {
        const auto& [nome, tipo, tamanho] = esperado[i];
        const plat::MemField& f = cds->Fields(static_cast<int>(i));
        EXPECT_EQ(f.FieldName(), nome);
        EXPECT_EQ(f.DataType(), tipo) << nome;
        EXPECT_EQ(f.Size(), tamanho) << nome;
    }
    EXPECT_EQ(cds->FieldByName("c_numeric").AsString(), "4321,75");
    // The server folds the unquoted A to a, so three equal names arrive; the repeats get a counter
    // from 1.
    auto repetido = dao.CriaCdsSql("select 1 as a, 2 as A, 3 as a");  // a dataset holds one field per name
    EXPECT_EQ(repetido->Fields(1).FieldName(), "a_1");
    EXPECT_EQ(repetido->Fields(2).FieldName(), "a_2");
    EXPECT_EQ(cds->FieldByName("c_timestamp").AsString(), "01/05/2024 13:45:10");

    // sqlExecutar keeps what a statement returns; other names are refused before any SQL.
    auto executado = dao.CdsSql("update tipos set c_int4 = 8 returning c_int4", "sqlExecutar");
    EXPECT_EQ(executado->FieldByName("c_int4").AsInteger(), 8);
    auto semLinhas = dao.CdsSql("update tipos set c_int4 = 7", "sqlExecutar");
    EXPECT_FALSE(semLinhas->Active());
    // sqlOutro is refused before sending, while the update under sqlConsultar is sent and fails
    // for want of a result set; together they add exactly one statement.
    const size_t antes = enviados.size();
    EXPECT_THROW(dao.CdsSql("select 1", "sqlOutro"), plat::EConvertError);
    EXPECT_THROW(dao.CdsSql("update tipos set c_int4 = 7", "sqlConsultar"), plat::EDatabaseError);
    EXPECT_EQ(enviados.size(), antes + 1);
    EXPECT_EQ(dao.ExecutarDireto("update tipos set c_int2 = 3"), 1);
}

TEST_F(GenericDaoCdsTest, DesmontaObjCdsLoadsEveryColumnClass) {
    TGenericDAO<TTesteTipos> dao(*con);
    auto e = dao.ReadDados(0);  // no key: the first row
    EXPECT_EQ(e->c_int4, 7);
    EXPECT_DOUBLE_EQ(e->c_numeric, 4321.75);
    EXPECT_TRUE(e->c_bool);
    // The stored text is ' v '; loading trims it, as it does the padding of the char(4) column
    // further down.
    EXPECT_EQ(e->c_varchar, "v");
    EXPECT_EQ(e->c_text, "texto");
    EXPECT_EQ(e->c_int8, 9);  // int8 and int2 through their text, converted
    EXPECT_EQ(e->c_int2, 3);
    EXPECT_DOUBLE_EQ(e->c_money, -1234.56);  // through its text, as a field of no other class
    EXPECT_EQ(e->c_char, "ab");
    EXPECT_EQ(e->c_bytea, "AQL/");  // a blob as Base64
    EXPECT_EQ(plat::FormatDateTime("dd/mm/yyyy hh:nn:ss", e->c_timestamp), "01/05/2024 13:45:10");

    TGenericDAO<TTesteExpressao> expressao(*con);
    EXPECT_EQ(expressao.ReadDados(0)->valor, 7);
}

TEST_F(GenericDaoCdsTest, IdentifiersAreCheckedBeforeAnySql) {
    TGenericDAO<TTesteDupla> dupla(*con);
    TGenericDAO<TTesteSemChave> semChave(*con);
    TTesteDupla d;
    TTesteSemChave s;
    // Each call passes one malformed identifier, or aims a keyless entity at a table other than
    // its own, where no key could limit the statement to one row.
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"table with a blank", [&] { dupla.ReadDados(1, "t x"); }},
        {"column with two dots", [&] { dupla.ReadDados(1, "", "a.b.c"); }},
        {"column with a quote", [&] { dupla.ReadDados(1, "", "a'"); }},
        {"insert into a statement", [&] { dupla.IncluirDados(d, false, "t; drop table t"); }},
        {"update table", [&] { dupla.AlterarDados(d, "", "t--", false, *con); }},
        {"delete table", [&] { dupla.ExcluirDados(d, "(t)"); }},
        {"update without a key on another table", [&] { semChave.AlterarDados(s, "", "tipos", false, *con); }},
        {"delete without a key on another table", [&] { semChave.ExcluirDados(s, "tipos"); }},
    };
    for (const auto& [nome, f] : casos) {
        enviados.clear();
        EXPECT_THROW(f(), plat::EConvertError) << nome;
        EXPECT_TRUE(enviados.empty()) << nome;
    }
    // Its own one-row table may be addressed without a key.
    s.a = 5;
    EXPECT_TRUE(semChave.IncluirDados(s, false));
    // T matches the mapped name t without regard to case, so it counts as the entity's own table.
    EXPECT_TRUE(semChave.ExcluirDados(s, "T"));
}

TEST_F(GenericDaoCdsTest, ListsMatchWholeEntries) {
    TGenericDAO<TTesteDupla> dao(*con);
    TTesteDupla d;
    // a and b form the key and appear only in the WHERE; antes is a foreign key, so its 0 is
    // written as null, while depois is a plain integer.
    d.a = 1;
    d.b = "x";
    d.c = "c";
    d.depois = 4;
    d.antes = 0;
    struct Caso {
        std::string lista, esperado;
    };
    // The list limits the columns of the SET; an empty one sets every column outside the key.
    // Entries are split at semicolons and commas, trimmed and compared whole without regard to
    // case, so "xc, Antes" sets only antes, and xc does not bring in c.
    const std::vector<Caso> casos = {
        {"", "SQL-UPDATE: UPDATE t SET  c = 'c',depois = 4,antes =  null WHERE a = 1 AND b = 'x'"},
        {"DEPOIS", "SQL-UPDATE: UPDATE t SET  depois = 4 WHERE a = 1 AND b = 'x'"},
        {"c_x;depois_y", ""},  // no entry is c or depois: nothing to set, refused below
        {"xc, Antes", "SQL-UPDATE: UPDATE t SET  antes =  null WHERE a = 1 AND b = 'x'"},
    };
    for (const auto& c : casos) {
        const size_t antes = log.Messages().size();
        if (c.esperado.empty()) {
            EXPECT_THROW(dao.AlterarDados(d, c.lista, "", false, *con), plat::EDatabaseError) << c.lista;
            EXPECT_EQ(log.Messages().size(), antes) << c.lista;
            continue;
        }
        dao.AlterarDados(d, c.lista, "", false, *con);
        const auto linhas = log.Messages();
        ASSERT_GT(linhas.size(), antes) << c.lista;
        EXPECT_EQ(linhas[antes], c.esperado) << c.lista;
    }

    // The insert leaves out exactly the columns its list names.
    enviados.clear();
    // C and ANTES match c and antes, which are dropped; depois_x is not a column of t, so depois
    // stays with its value 4.
    EXPECT_TRUE(dao.IncluirDados(d, false, "", true, "C;depois_x,ANTES"));
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_EQ(enviados[0], "INSERT INTO t ( a,b,depois ) VALUES ( 1,'x',4 ) ");
}

TEST_F(GenericDaoCdsTest, PacketsOfQueriesAndTheSmallOnes) {
    TGenericDAO<TTesteDupla> dao(*con);
    db.Exec("INSERT INTO t (a, b, c) VALUES (1, 'x', 'um'), (2, 'y', 'dois')");

    plat::MemDataset cds;
    // The last flag decides translation: false turns TTesteDupla into t, true sends the SQL as
    // written. Both forms must give the same packet, and this one also fills cds.
    const std::string xml = dao.ConsultarSql(cds, "select a, c from TTesteDupla order by a", true, false);
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(xml, cds.XMLData());
    EXPECT_EQ(dao.ConsultarSql("select a, c from t order by a", false, true), xml);
    const std::string executado =
        dao.ConsultarSqlComExecute("update t set c = 'três' where a = 2 returning a, c", false);
    // Loading the packet into a new dataset proves that it carries its own field definitions and
    // that the accent survives.
    plat::MemDataset lido;
    lido.SetXMLData(executado);
    EXPECT_EQ(lido.FieldByName("c").AsString(), "três");
    EXPECT_EQ(dao.ConsultarSqlJson("select a from t where a = 1", false), R"({"OBJ":[{"a":1}]})");

    EXPECT_EQ(dao.GetNameFieldAtributo("qualquer"), "");
    EXPECT_EQ(dao.StringJson(), TTesteDupla().ToJson());
    // The member is asked for as a but stored as A, and the number 17 comes back as text.
    EXPECT_EQ(TGenericDAOBase::getCampoJsonString(R"({"RET":0,"OBJ":{"A":17}})", "a", "OBJ"), "17");
}

// The peers read each member by its type: a null column is no JSON null.
TEST_F(GenericDaoCdsTest, JsonOfNullColumnsWritesEachByItsType) {
    TGenericDAO<TTesteDupla> dao(*con);
    EXPECT_EQ(dao.ConsultarSqlJson(
                  "select null::int4 a, null::numeric b, null::text c, null::timestamp d, null::bool e", false),
              R"({"OBJ":[{"a":0,"b":0,"c":"","d":"","e":false}]})");
}

// A numeric with more digits than a double holds reaches the packet and
// the JSON as the server wrote it.
TEST_F(GenericDaoCdsTest, NumericsBeyondADoublesDigitsAreWrittenFromTheirText) {
    TGenericDAO<TTesteDupla> dao(*con);
    // n has 23 significant digits, beyond the 17 at most that identify a double, so a pass through
    // a double would change it; m shows that trailing zeros are still dropped.
    const std::string sql = "select 12345678901234567890.123::numeric as n, 4321.750::numeric as m";
    plat::MemDataset lido;
    lido.SetXMLData(dao.ConsultarSql(sql, false, false));
    EXPECT_NE(lido.XMLData().find("<ROW n=\"12345678901234567890.123\" m=\"4321.75\"/>"), std::string::npos)
        << lido.XMLData();
    EXPECT_EQ(lido.FieldByName("n").AsString(), "12345678901234567890,123");
    EXPECT_EQ(dao.ConsultarSqlJson(sql, false), R"({"OBJ":[{"n":12345678901234567890.123,"m":4321.75}]})");
}

// A money column reads as its number whatever the session's monetary
// locale: in the query's dataset, its packet, its JSON (a currency field is
// written as its text, as a field of any class the JSON rules do not name)
// and the entity read from it.
TEST_F(GenericDaoCdsTest, MoneyColumnsReadAsTheirNumbersInAnyMonetaryLocale) {
    TGenericDAO<TTesteTipos> dao(*con);
    for (const char* local : {"C", "pt_BR.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(local);
        // SET holds for this session, the one dao uses. The server must have the locale installed,
        // or the statement fails.
        con->ExecSQL(std::string("SET lc_monetary = '") + local + "'");
        EXPECT_EQ(dao.ConsultarSqlJson("select 12.34::money m", false), R"({"OBJ":[{"m":"12,34"}]})");
        // grande is the largest money value, 2^63 - 1 hundredths; a double cannot hold all its
        // digits, so it is compared as text.
        auto cds = dao.CriaCdsSql("select c_money, 92233720368547758.07::money as grande from tipos");
        EXPECT_EQ(cds->FieldByName("c_money").DataType(), plat::FieldType::ftCurrency);
        EXPECT_DOUBLE_EQ(cds->FieldByName("c_money").AsFloat(), -1234.56);
        EXPECT_EQ(cds->FieldByName("grande").AsString(), "92233720368547758,07");
        plat::MemDataset lido;
        lido.SetXMLData(dao.ConsultarSql("select c_money from tipos", false, true));
        EXPECT_DOUBLE_EQ(lido.FieldByName("c_money").AsFloat(), -1234.56);
        EXPECT_DOUBLE_EQ(dao.ReadDados(0)->c_money, -1234.56);
    }
}

TEST_F(GenericDaoCdsTest, QueryRowsIntoADatasetCancelTheRowThatFails) {
    plat::MemDataset cds;
    cds.FieldDefs().Add("A", plat::FieldType::ftSmallint);
    cds.FieldDefs().Add("B", plat::FieldType::ftString, 10);
    cds.CreateDataSet();
    auto qry = std::make_unique<plat::PgQuery>(*con);
    // Ordered by a, the rows come as 1, 3, 70000: the failing one is last, and b of the first has
    // blanks to trim.
    qry->Open("select * from (values (1, '  um '), (70000, 'grande'), (3, 'tres')) v(a, b) order by a");
    // The query is moved in, so ownership passes to the call and qry must not be used afterwards.
    UtilsDS::TranfereDadosParaCDS(std::move(qry), cds);
    ASSERT_EQ(cds.RecordCount(), 2);  // 70000 does not fit a small integer
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.FieldByName("B").AsString(), "um");
    cds.Next();
    EXPECT_EQ(cds.FieldByName("A").AsInteger(), 3);
}

TEST_F(GenericDaoCdsTest, ParameterFormsBindTheirValues) {
    TGenericDAO<TTesteDupla> dao(*con);
    db.Exec("INSERT INTO t (a, b, c) VALUES (1, 'x', 'um'), (2, 'y', 'd''ois')");
    // Names match without regard to case: the key a serves :A. The quote in d'ois travels as a
    // bound value, so it needs no doubling.
    const plat::PgParams params{{"C", "d'ois"}, {"a", 2}};

    auto cds = dao.CriaCdsSql("select a, c from t where c = :C and a = :A", params);
    ASSERT_EQ(cds->RecordCount(), 1);
    EXPECT_EQ(cds->FieldByName("c").AsString(), "d'ois");
    ASSERT_FALSE(enviados.empty());
    EXPECT_EQ(enviados.back(), "select a, c from t where c = $1 and a = $2");

    // Translated (with and without the object's name) or sent as written.
    const std::string xml = cds->XMLData();
    EXPECT_EQ(dao.ConsultarSql("select a, c from TTesteDupla where TTesteDupla.c = :C and TTesteDupla.a = :A ", params,
                               false, false),
              xml);
    EXPECT_EQ(enviados.back(), "select a, c from t  where t.c  = $1 and t.a  = $2  ");
    EXPECT_EQ(dao.ConsultarSql("select a, c from t where c = :C and a = :A", params, true, true), xml);
    plat::MemDataset dado;
    EXPECT_EQ(dao.CdsSql("select c from t where a = :A", plat::PgParams{{"A", 1}}, dado, "sqlConsultar")
                  .FieldByName("c")
                  .AsString(),
              "um");

    // A name without a value, or a value without its name: nothing is sent.
    enviados.clear();
    // The first call lacks a value for :C; the second gives A although the text has no :A.
    EXPECT_THROW(dao.CriaCdsSql("select a from t where a = :A and c = :C", plat::PgParams{{"A", 1}}),
                 plat::EDatabaseError);
    EXPECT_THROW(dao.ConsultarSql("select a from t", plat::PgParams{{"A", 1}}, false, true), plat::EDatabaseError);
    EXPECT_TRUE(enviados.empty());
    // Without parameters a colon in the text stays the server's business.
    EXPECT_EQ(dao.CriaCdsSql("select '10:30' as h")->FieldByName("h").AsString(), "10:30");
}
