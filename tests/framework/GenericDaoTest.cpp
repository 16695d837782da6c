/*
 * Checks TGenericDAO against a PostgreSQL test database: inserting, updating, deleting and reading
 * entities, the SQL literals it writes, and named parameters. The usual path is to fill an entity,
 * pass it to incluir or alterar, read it back through Read or ReadReference, and compare the
 * statements that LogCapture recorded, picked out by Com. Those comparisons are mostly exact, down
 * to the blanks, so a change in how a statement is put together shows here even when the server
 * would accept it. The fixture creates the schema for each test, so keys and sequences start from
 * the same point each time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/TestEntities.h"
#include "framework/ucGenericDao.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

namespace {

// The sequence starts at 15, so a key taken from it cannot be mistaken for a row count or a
// default. pedido_teste has no sequence, and its first generated key is 1.
const char* kEsquema = R"(
    CREATE SEQUENCE fipe_fip_cd_fipe_seq START 15;
    CREATE TABLE fipe (fip_cd_fipe int4 PRIMARY KEY, fip_ds_placa varchar(10), fip_js_dados text,
                       fip_ds_combustivel varchar(20), fip_ds_modelo varchar(60));
    CREATE TABLE pedido_teste (numero int4 PRIMARY KEY, codi varchar(20), obs varchar(200), total numeric(18,2),
                               criado int4 DEFAULT 9, ven_ds_senha varchar(20), emissao timestamp, entrega date,
                               hora time, pago boolean);
    CREATE TABLE t (a int4, b varchar(5), c varchar(5), depois int4, antes int4);
    CREATE TABLE tipos (c_int4 int4, c_numeric numeric(12,3), c_bool bool, c_varchar varchar(20), c_text text,
                        c_timestamp timestamp, c_int8 int8, c_int2 int2, c_money money, c_bytea bytea, c_char char(2));
)";

// Keeps the lines that begin with prefixo, in log order. rfind from position 0 can match only at
// the start, so a prefix inside a line does not count.
std::vector<std::string> Com(const std::vector<std::string>& linhas, const std::string& prefixo) {
    std::vector<std::string> out;
    for (const auto& l : linhas)
        if (l.rfind(prefixo, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace

class GenericDaoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db{false};
    std::unique_ptr<plat::PgConnection> con = [this] {
        db.Exec(kEsquema);
        return db.Connect();
    }();
};

TEST_F(GenericDaoTest, FipeRoundTripWithTheExactStatements) {
    TGenericDAO<TTesteFipe> dao(*con);
    TTesteFipe f;
    f.fip_ds_placa = "ABC1D23";
    ASSERT_TRUE(dao.incluir(f));
    EXPECT_EQ(f.fip_cd_fipe, 15);

    auto lida = dao.Read(15);
    EXPECT_EQ(lida->fip_ds_placa, "ABC1D23");
    lida->fip_ds_modelo = "Gol";
    ASSERT_TRUE(dao.alterar(*lida));
    auto porReferencia = dao.ReadReference("ABC1D23");
    EXPECT_EQ(porReferencia->fip_cd_fipe, 15);
    EXPECT_EQ(porReferencia->fip_ds_modelo, "Gol");
    ASSERT_TRUE(dao.excluir(*porReferencia));
    EXPECT_EQ(dao.Read(15)->fip_cd_fipe, 0);  // no row: empty values, never null

    // The key is in the insert and the WHERE but not in the SET list, and empty texts are written
    // as null in both. The reads log nothing with this prefix.
    EXPECT_EQ(Com(log.Messages(), "SQL-"),
              (std::vector<std::string>{
                  "SQL-INSERT: INSERT INTO fipe ( fip_cd_fipe,fip_ds_placa,fip_js_dados,fip_ds_combustivel,"
                  "fip_ds_modelo ) VALUES ( 15,'ABC1D23',null,null,null ) ",
                  "SQL-UPDATE: UPDATE fipe SET  fip_ds_placa = 'ABC1D23',fip_js_dados = null,fip_ds_combustivel = "
                  "null,fip_ds_modelo = 'Gol' WHERE fip_cd_fipe = 15",
                  "SQL-DELETE: DELETE  FROM fipe WHERE fip_cd_fipe = 15",
              }));
}

TEST_F(GenericDaoTest, CompositeKeyForeignKeysAndSkipList) {
    TGenericDAO<TTesteDupla> dupla(*con);
    TTesteDupla d;
    d.a = 1;
    d.b = "x";
    dupla.incluir(d);
    dupla.alterar(d);
    EXPECT_TRUE(dupla.excluir(d));

    TGenericDAO<TTesteFipe> fipe(*con);
    TTesteFipe f;
    f.fip_cd_fipe = 99;
    // The list names the key in other letter case with a closing semicolon. f keeps the 99 given
    // to it, since the generated number is not stored in a skipped column's member.
    fipe.incluir(f, false, "Fip_Cd_Fipe;");  // the generator still runs once
    EXPECT_EQ(f.fip_cd_fipe, 99);
    EXPECT_EQ(fipe.GetFieldSql("select last_value from fipe_fip_cd_fipe_seq"), "15");

    auto sql = Com(log.Messages(), "SQL-");
    ASSERT_EQ(sql.size(), 4u);
    // depois and antes are both 0, but only antes is a foreign key, so it alone becomes null.
    EXPECT_EQ(sql[0], "SQL-INSERT: INSERT INTO t ( a,b,c,depois,antes ) VALUES ( 1,'x',null,0, null ) ");
    EXPECT_EQ(sql[1], "SQL-UPDATE: UPDATE t SET  c = null,depois = 0,antes =  null WHERE a = 1 AND b = 'x'");
    EXPECT_EQ(sql[2], "SQL-DELETE: DELETE  FROM t WHERE a = 1 AND b = 'x'");
}

TEST_F(GenericDaoTest, Literals) {
    plat::FormatSettings().DecimalSeparator = ',';
    const double dia = plat::EncodeDateTime({2026, 12, 14, 20, 30, 5, 0});
    // casas is the number of decimal places, with 0 meaning no cut; zeroNull and fk each turn a
    // zero into null, which is written with a leading blank.
    struct Case {
        TValor valor;
        int casas;
        bool zeroNull, fk;
        const char* literal;
    } cases[] = {
        {TValor(0), 0, false, false, "0,"},
        {TValor(0), 0, true, false, " null,"},
        {TValor(0), 0, false, true, " null,"},
        {TValor(std::int64_t{0}), 0, true, false, " null,"},
        {TValor(""), 0, false, false, "null,"},
        {TValor("O'Brien \\"), 0, false, false, "'O''Brien \\',"},
        {TValor(TDateTime()), 0, false, false, "null,"},
        {TValor(TDateTime(dia)), 0, false, false, "'14/12/2026 20:30:05',"},
        {TValor(TDate(dia)), 0, false, false, "'2026-12-14',"},
        {TValor(TTime(dia)), 0, false, false, "'20:30:05',"},
        {TValor(true), 0, false, false, "true,"},
        {TValor(1234.5678), 2, false, false, "1234.56,"},
        {TValor(0.29 * 100), 0, false, false, "29,"},
        {TValor(TBytes{'a', 'b'}), 0, false, false, "decode('YWI=', 'base64') ,"},
    };
    // The last argument adds the closing comma. 1234.5678 with 2 places is cut to 1234.56, not
    // rounded to 1234.57; 0.29 * 100 is slightly below 29 in binary but still gives 29, as numbers
    // are written with 15 significant digits. They use a point although the process separator is a
    // comma.
    for (const auto& c : cases)
        EXPECT_EQ(TGenericDAOBase::GetValueFieldSql(c.valor, c.casas, c.zeroNull, c.fk, true), c.literal) << c.literal;
}

TEST_F(GenericDaoTest, FloatsAreWrittenInPlainDecimalAndNonFiniteOnesRefused) {
    plat::FormatSettings().DecimalSeparator = ',';
    // 123456789012345678 keeps 15 digits and becomes 123456789012346000. The largest double is 15
    // digits and 294 zeros, 309 digits in all; the smallest normal one shows 14, because its
    // fifteenth digit is a zero and is dropped.
    struct Case {
        double valor;
        std::string literal;
    } cases[] = {
        {50.5, "50.5"},
        {1e20, "100000000000000000000"},
        {-2.5e16, "-25000000000000000"},
        {1e15, "1000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {0.00001, "0.00001"},
        {1.5e-7, "0.00000015"},
        {-1.25e-9, "-0.00000000125"},
        // Integers, halves, the smallest steps and the ends of the range:
        // 15 significant digits, trailing zeros dropped.
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-7.0, "-7"},
        {123456789012345.0, "123456789012345"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1048576.5, "1048576.5"},
        {1.0 / 3, "0.333333333333333"},
        {1e-7, "0.0000001"},
        {9.999999999999999e-6, "0.00001"},
        {99999999999999.99, "100000000000000"},
        {std::numeric_limits<double>::max(), "179769313486232" + std::string(294, '0')},
        {std::numeric_limits<double>::lowest(), "-179769313486232" + std::string(294, '0')},
        {std::numeric_limits<double>::min(), "0." + std::string(307, '0') + "22250738585072"},
        {std::numeric_limits<double>::denorm_min(), "0." + std::string(323, '0') + "494065645841247"},
    };
    for (const auto& c : cases) {
        const std::string literal = TGenericDAOBase::GetValueFieldSql(TValor(c.valor), 0, false, false, false);
        EXPECT_EQ(literal, c.literal);
        // The server reads it as the number it is, not as a name.
        plat::PgQuery q(*con);
        // The parentheses matter for negative numbers: the cast binds tighter than the minus sign.
        // Going through numeric and text keeps the value exact, so the server's text can equal the
        // literal.
        q.Open("SELECT (" + literal + ")::numeric::text");
        EXPECT_EQ(q.Fields(0).AsString(), c.literal);
    }

    TTesteVenda v;
    v.ven_ds_referencia = "X";
    // NaN and both infinities have no plain decimal form. They are refused with and without a cut,
    // and again from a whole insert, after which the table must still be empty.
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(TGenericDAOBase::GetValueFieldSql(TValor(d), 0, false, false, true), plat::EConvertError) << d;
        EXPECT_THROW(TGenericDAOBase::GetValueFieldSql(TValor(d), 2, false, false, true), plat::EConvertError) << d;
        v.setTotal(d);
        TGenericDAO<TTesteVenda> dao(*con);
        EXPECT_THROW(dao.incluir(v), plat::EConvertError) << d;
    }
    plat::PgQuery q(*con);
    q.Open("SELECT count(*) FROM pedido_teste");
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST_F(GenericDaoTest, InsertWritesEmptyTextOnlyForTheColumnsItIsGiven) {
    TGenericDAO<TTesteFipe> dao(*con);
    TTesteFipe f;
    f.fip_ds_placa = "ABC1D23";
    // The last argument names the columns whose empty text is written as '' instead of null, in
    // any letter case. fip_ds_combustivel is empty too but not named, so it stays null.
    ASSERT_TRUE(dao.incluir(f, false, "", {"FIP_DS_MODELO", "fip_js_dados"}));
    ASSERT_TRUE(dao.incluir(f));  // the rule for every other call: empty text is null
    EXPECT_EQ(Com(log.Messages(), "SQL-"),
              (std::vector<std::string>{
                  "SQL-INSERT: INSERT INTO fipe ( fip_cd_fipe,fip_ds_placa,fip_js_dados,fip_ds_combustivel,"
                  "fip_ds_modelo ) VALUES ( 15,'ABC1D23','',null,'' ) ",
                  "SQL-INSERT: INSERT INTO fipe ( fip_cd_fipe,fip_ds_placa,fip_js_dados,fip_ds_combustivel,"
                  "fip_ds_modelo ) VALUES ( 16,'ABC1D23',null,null,null ) ",
              }));
    plat::PgQuery q(*con);
    // concat_ws skips nulls, so coalesce turns each into the word NULL and keeps the positions. In
    // the first row, 15||NULL| means an empty text, a null and an empty text.
    q.Open(
        "SELECT string_agg(concat_ws('|', fip_cd_fipe, coalesce(fip_js_dados, 'NULL'), "
        "coalesce(fip_ds_combustivel, 'NULL'), coalesce(fip_ds_modelo, 'NULL')), ';' ORDER BY fip_cd_fipe) "
        "FROM fipe");
    EXPECT_EQ(q.Fields(0).AsString(), "15||NULL|;16|NULL|NULL|NULL");
}

TEST_F(GenericDaoTest, NonNumericGeneratedKeyFailsBeforeTheInsertRuns) {
    // The new nextval returns text that starts with a digit but is no number. The key must be
    // converted to an integer before it enters a statement, otherwise the text after the semicolon
    // would become SQL.
    db.Exec(
        "DROP SEQUENCE fipe_fip_cd_fipe_seq; CREATE FUNCTION nextval(text) RETURNS text AS $$ SELECT '1; DROP "
        "TABLE t'::text $$ LANGUAGE sql");
    TGenericDAO<TTesteFipe> dao(*con);
    TTesteFipe f;
    EXPECT_THROW(dao.incluir(f), plat::EConvertError);
    EXPECT_TRUE(Com(log.Messages(), "SQL-INSERT").empty());
}

TEST_F(GenericDaoTest, UpdateSkipsReadOnlyAndKeysAndTruncarOnlyOnInsert) {
    TGenericDAO<TTesteVenda> dao(*con);
    TTesteVenda v;
    v.ven_ds_referencia = "R1";
    // Cut at 2 places on insert: 10.129 is written as 10.12, where rounding would give 10.13.
    v.ven_vl_total = 10.129;
    v.ven_cd_criado = 5;
    ASSERT_TRUE(dao.incluir(v));
    EXPECT_EQ(v.ven_cd_venda, 1);
    v.ven_vl_total = 3.5;
    v.ven_cd_criado = 7;
    dao.alterar(v);
    auto lida = dao.Read(1);
    EXPECT_EQ(lida->ven_cd_criado, 5);  // ReadOnly: never in the SET list
    EXPECT_DOUBLE_EQ(lida->ven_vl_total, 3.5);
    EXPECT_EQ(lida->cargas, 1);  // the setter ran on load
    auto ins = Com(log.Messages(), "SQL-INSERT: ");
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_NE(ins[0].find(",10.12,"), std::string::npos) << ins[0];
}

TEST_F(GenericDaoTest, RowMapperLoadsOnlyTheFieldClassesItKnows) {
    db.Exec(
        "INSERT INTO tipos VALUES (42, 4321.750, true, '  texto  ', 'memo', '2026-12-14 20:30:05', 8, 2, 12.5, "
        "'ab', '7 ')");
    TGenericDAO<TTesteTipos> dao(*con);
    auto t = dao.Read("");
    EXPECT_EQ(t->c_int4, 42);
    EXPECT_DOUBLE_EQ(t->c_numeric, 4321.75);
    EXPECT_TRUE(t->c_bool);
    EXPECT_EQ(t->c_varchar, "texto");  // trimmed
    EXPECT_EQ(t->c_text, "memo");
    EXPECT_EQ(t->c_timestamp, plat::EncodeDateTime({2026, 12, 14, 20, 30, 5, 0}));
    // -1 and "inicial" are the start values of the entity: Read leaves int8, int2, money, bytea
    // and char columns alone, unlike ReadDados, which loads them.
    EXPECT_EQ(t->c_int8, -1);
    EXPECT_EQ(t->c_int2, -1);
    EXPECT_EQ(t->c_money, -1);
    EXPECT_EQ(t->c_bytea, "inicial");
    EXPECT_EQ(t->c_char, "inicial");
}

TEST_F(GenericDaoTest, ConversionErrorLinesAndTextFallback) {
    TGenericDAO<TTesteTipos> dao(*con);
    // An integer into a text property: one line, then the text.
    auto t = dao.ReadObject("select 42 as c_varchar", false);
    EXPECT_EQ(t->c_varchar, "42");
    // A text into an integer property: two lines, then the error reaches the caller.
    EXPECT_THROW(dao.ReadObject("select 'abc'::varchar as c_int4", false), plat::EInvalidCast);
    EXPECT_EQ(Com(log.Messages(), "ERRO->"),
              (std::vector<std::string>{
                  "ERRO->EInvalidCast - ConversaoField: c_varchar Erro: Invalid class typecast",
                  "ERRO->EInvalidCast - ConversaoField: c_int4 Erro: Invalid class typecast",
                  "ERRO->EInvalidCast - ConversaoField: c_int4 Erro: Invalid class typecast",
              }));
}

TEST_F(GenericDaoTest, QuotesBackslashesAndClassNamesInTextsSurvive) {
    // The text has a quote, backslashes, a qualified class name and the word WHERE. Translation of
    // class notation must skip quoted text, or it would rewrite the stored value.
    const std::string texto = "it's C:\\dir\\ TTesteVenda.ven_ds_obs WHERE TTesteVenda";
    TGenericDAO<TTesteVenda> dao(*con);
    TTesteVenda v;
    v.ven_ds_referencia = "R1";
    v.ven_ds_obs = texto;
    dao.incluir(v);
    EXPECT_EQ(dao.Read(1)->ven_ds_obs, texto);
    v.ven_ds_obs = texto + "'";
    dao.alterar(v);
    auto lista =
        dao.readList("select * from TTesteVenda where TTesteVenda.ven_ds_obs = " + QuotedStr(texto + "'"), true);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]->ven_ds_obs, texto + "'");
    dao.executaUpdateInsert("UPDATE TTesteVenda SET TTesteVenda.ven_ds_obs = " + QuotedStr(texto) +
                            " WHERE TTesteVenda.ven_cd_venda = 1");
    EXPECT_EQ(dao.ReadReference("R1")->ven_ds_obs, texto);
}

TEST_F(GenericDaoTest, DatesSurviveAServerWhoseDefaultIsMdy) {
    // The setting applies to sessions opened after it, so the test makes a new connection instead
    // of using con.
    db.Exec("ALTER DATABASE " + db.Name() + " SET DateStyle = 'ISO, MDY'");
    auto mdy = db.Connect();
    TGenericDAO<TTesteVenda> dao(*mdy);
    TTesteVenda v;
    v.ven_ds_referencia = "D";
    // 5 March, like 12 January below, has a day no greater than 12, so a swap of day and month
    // would give another valid date, 3 May or 1 December, and only the comparison would show it.
    v.ven_ts_emissao = plat::EncodeDateTime({2026, 3, 5, 10, 20, 30, 0});
    v.ven_dt_entrega = plat::EncodeDateTime({2026, 1, 12, 0, 0, 0, 0});
    // 30 December 1899 is day zero of TDateTime, so only the time of day is left.
    v.ven_tm_hora = plat::EncodeDateTime({1899, 12, 30, 23, 59, 58, 0});
    dao.incluir(v);
    auto lida = dao.Read(v.ven_cd_venda);
    EXPECT_EQ(lida->ven_ts_emissao, v.ven_ts_emissao);
    EXPECT_EQ(lida->ven_dt_entrega, v.ven_dt_entrega);
    EXPECT_EQ(lida->ven_tm_hora, v.ven_tm_hora);
}

TEST_F(GenericDaoTest, SecretColumnsAreMaskedInTheLogOnly) {
    TGenericDAO<TTesteVenda> dao(*con);
    TTesteVenda v;
    v.ven_ds_referencia = "S";
    v.ven_ds_senha = "segredo-1";
    dao.incluir(v);
    v.ven_ds_senha = "segredo-2";
    dao.alterar(v);
    EXPECT_EQ(dao.Read(v.ven_cd_venda)->ven_ds_senha, "segredo-2");
    EXPECT_EQ(log.Text().find("segredo"), std::string::npos);
    EXPECT_EQ(Com(log.Messages(), "SQL-").size(), 2u);
    for (const auto& l : Com(log.Messages(), "SQL-")) EXPECT_NE(l.find("***"), std::string::npos) << l;
}

TEST_F(GenericDaoTest, TransactionGuardAndCalls) {
    TGenericDAO<TTesteDupla> dao(*con);
    TTesteDupla d;
    d.a = 1;
    {
        // The guard goes out of scope without a confirmation, so the insert of row 1 is undone;
        // row 2 is confirmed and is the only one left.
        auto t = dao.Transacao();
        dao.incluir(d);
    }
    dao.IniciaTransacao();
    d.a = 2;
    dao.incluir(d);
    dao.ConfirmaTransacao();
    EXPECT_EQ(dao.getConteudoCampo("select string_agg(a::text, ',') from TTesteDupla").ToString(), "2");
}

TEST_F(GenericDaoTest, NamedParametersAreBoundAfterTheClassNotationIsTranslated) {
    // The values hold a quote, a backslash and a colon followed by a name, which a textual
    // replacement of parameters could spoil.
    db.Exec(
        "INSERT INTO pedido_teste (numero, codi, obs, pago) VALUES (1, 'O''Brien', ':X \\', true), (2, 'B', '', "
        "false)");
    TGenericDAO<TTesteVenda> dao(*con);
    testsupport::StatementLog sent(*con);

    // Names match in any letter case: pago fills :PAGO.
    auto v = dao.ReadObject("select * from TTesteVenda where TTesteVenda.ven_ds_referencia = :REF and pago = :PAGO ",
                            true, plat::PgParams{{"REF", "O'Brien"}, {"pago", true}});
    EXPECT_EQ(v->ven_cd_venda, 1);
    EXPECT_EQ(v->ven_ds_obs, ":X \\");
    auto q = dao.executaSql("select obs from TTesteVenda where TTesteVenda.ven_cd_venda = :N ",
                            plat::PgParams{{"N", 2}}, true);
    EXPECT_EQ(q->Fields(0).AsString(), "");
    auto n = dao.executaNativa("select count(*) from pedido_teste where obs = :OBS", plat::PgParams{{"OBS", ":X \\"}});
    EXPECT_EQ(n->Fields(0).AsInteger(), 1);
    auto vazio = dao.ReadObject("select * from pedido_teste where codi = :REF", false, plat::PgParams{{"REF", "Z"}});
    EXPECT_EQ(vazio->ven_cd_venda, 0);

    ASSERT_EQ(sent.sent.size(), 4u);
    EXPECT_EQ(sent.sent[0].sql, "select * from pedido_teste  where pedido_teste.codi  = $1 and pago = $2  ");
    // The values are sent as text beside the statement: the boolean as true and, in the next one,
    // the number as 2.
    EXPECT_EQ(sent.sent[0].params, (std::vector<std::optional<std::string>>{"O'Brien", "true"}));
    EXPECT_EQ(sent.sent[1].sql, "select obs from pedido_teste  where pedido_teste.numero  = $1  ");
    EXPECT_EQ(sent.sent[1].params, (std::vector<std::optional<std::string>>{"2"}));
    EXPECT_EQ(sent.sent[2].sql, "select count(*) from pedido_teste where obs = $1");
    // The logged statement names its parameters; values never enter the text.
    EXPECT_EQ(log.Messages().back(), "select obs from pedido_teste  where pedido_teste.numero  = :N  ");

    sent.Clear();
    // A name without a value and a value without a name are both refused before anything is sent.
    EXPECT_THROW(dao.executaSql("select * from TTesteVenda where obs = :OBS ", plat::PgParams{}), plat::EDatabaseError);
    EXPECT_THROW(dao.ReadObject("select * from pedido_teste", false, plat::PgParams{{"REF", "Z"}}),
                 plat::EDatabaseError);
    EXPECT_TRUE(sent.sent.empty());
}
