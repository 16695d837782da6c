/*
 * Checks the PostgreSQL connection, query, pipeline and transaction guard against a live server,
 * and the money reader and connect-failure classifier on plain texts that need none. The fixture
 * opens a connection for the test, and most type checks select one expression and look at the
 * field that comes back. Tests that end a session open a further connection for it, so the
 * fixture's own stays usable to end the other from outside and to count what was kept. Guard tests
 * record statements through the connection's trace, which tells a ROLLBACK that was sent from one
 * that was left out.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgConnection.h"
#include "platform/PgMoney.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/SilentListener.h"
#include "support/TestSupport.h"

using plat::FieldType;

// The order of the members matters: con is made from db, so db must be declared first, and as
// members are destroyed in reverse, the connection goes before the database it uses. GoogleTest
// builds a new fixture for each test.
class PgConnectionTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db{false};
    std::unique_ptr<plat::PgConnection> con = db.Connect();

    // The expression is pasted into the SQL as it stands, so it brings its own quotes, and its
    // cast decides the column type. The caller's query is reopened, which replaces its earlier
    // result. The column is named v and asked for as "V", which works because names ignore case.
    plat::PgField Value(const std::string& expression, plat::PgQuery& qry) {
        qry.Open("SELECT " + expression + " AS v");
        return qry.FieldByName("V");
    }
};

TEST_F(PgConnectionTest, SessionSettings) {
    plat::PgQuery qry(*con);
    // SHOW asks the server itself, so the values are those in force in the session and not merely
    // those requested when connecting.
    for (auto [setting, value] : {std::pair{"DateStyle", "ISO, DMY"}, std::pair{"standard_conforming_strings", "on"},
                                  std::pair{"client_encoding", "UTF8"}}) {
        qry.Open(std::string("SHOW ") + setting);
        EXPECT_EQ(qry.Fields(0).AsString(), value) << setting;
    }
}

TEST_F(PgConnectionTest, ParameterLinesInPlatformOrderWithoutPasswordForLog) {
    std::vector<std::string> expected = {
        "Server=" + db.Host(), "Database=" + db.Name(),           "Password=" + db.Password(), "User_Name=" + db.User(),
        "DriverID=PG",         "ApplicationName=pumptagio-tests", "Port=" + db.Port()};
    EXPECT_EQ(con->Params(), expected);
    // Index 2 is the password line. What remains must match in content and order, so the log list
    // is the full list less that one line.
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(con->ParamsForLog(), expected);
}

TEST_F(PgConnectionTest, TypeTableMapsEachColumnType) {
    // Close relatives part ways here: varchar gives a string but text a memo, and a timestamp
    // without zone gives ftTimeStamp while now(), which has one, gives ftDateTime. A jsonb column
    // reads as a plain string.
    struct Case {
        const char* expression;
        FieldType type;
    } cases[] = {
        {"1::int4", FieldType::ftInteger},
        {"1::int2", FieldType::ftSmallint},
        {"1::int8", FieldType::ftLargeint},
        {"1::numeric", FieldType::ftBCD},
        {"1::float4", FieldType::ftFloat},
        {"1::float8", FieldType::ftFloat},
        {"1::money", FieldType::ftCurrency},
        {"true", FieldType::ftBoolean},
        {"current_date", FieldType::ftDate},
        {"'10:00'::time", FieldType::ftTime},
        {"now()::timestamp", FieldType::ftTimeStamp},
        {"now()", FieldType::ftDateTime},
        {"'a'::varchar", FieldType::ftString},
        {"'a'::text", FieldType::ftMemo},
        {"'a'::char(2)", FieldType::ftFixedChar},
        {"'a'::bytea", FieldType::ftBlob},
        {"gen_random_uuid()", FieldType::ftGuid},
        {"'{}'::jsonb", FieldType::ftString},
    };
    plat::PgQuery qry(*con);
    // The types are compared by name so that a failure prints readable words instead of enum
    // numbers.
    for (const auto& c : cases)
        EXPECT_EQ(plat::FieldTypeName(Value(c.expression, qry).DataType()), std::string(plat::FieldTypeName(c.type)))
            << c.expression;
}

TEST_F(PgConnectionTest, AsStringRendersLikeThePlatform) {
    // Trailing zeros of a numeric are dropped, so 4321.750 reads "4321,75" and 50.00 reads "50".
    // The padding of a char column goes, but the spaces of a varchar stay, and a timestamp at
    // midnight shows its date alone.
    struct Case {
        const char* expression;
        const char* text;
    } cases[] = {
        {"4321.750::numeric(12,3)", "4321,75"},
        {"50.00::numeric(18,2)", "50"},
        {"50.50::numeric(18,2)", "50,5"},
        {"-0.10::numeric", "-0,1"},
        {"12::numeric", "12"},
        {"'7 '::char(2)", "7"},
        {"'  a b  '::varchar", "  a b  "},
        {"2.5::float8", "2,5"},
        {"true", "True"},
        {"'2026-12-14'::date", "14/12/2026"},
        {"'2026-12-14 20:30:05'::timestamp", "14/12/2026 20:30:05"},
        {"'2026-12-14 00:00:00'::timestamp", "14/12/2026"},
        {"'20:30:05'::time", "20:30:05"},
        {"null::int4", ""},
    };
    plat::PgQuery qry(*con);
    for (const auto& c : cases) EXPECT_EQ(Value(c.expression, qry).AsString(), c.text) << c.expression;
}

TEST_F(PgConnectionTest, ConversionsAndNulls) {
    plat::PgQuery qry(*con);
    EXPECT_EQ(Value("'2026-12-14 20:30:05.250'::timestamp", qry).AsDateTime(),
              plat::EncodeDateTime({2026, 12, 14, 20, 30, 5, 250}));
    EXPECT_DOUBLE_EQ(Value("4321.750::numeric", qry).AsFloat(), 4321.75);
    // 123456789012 does not fit in 32 bits, so a narrower step along the way would change it.
    EXPECT_EQ(Value("123456789012::int8", qry).AsLargeInt(), 123456789012);
    auto nulo = Value("null::int4", qry);
    EXPECT_TRUE(nulo.IsNull());
    // A null reads as 0, which is why IsNull has to be asked to tell it from a stored zero. Text
    // that is not a number raises instead of becoming 0.
    EXPECT_EQ(nulo.AsInteger(), 0);
    EXPECT_THROW(Value("'abc'::varchar", qry).AsInteger(), plat::EConvertError);
}

// A date no date-time holds is refused with the same clear error whether
// its year is above 9999 or before Christ (read as the same day AD it would
// be another date); a zone offset after the time is read as before.
TEST_F(PgConnectionTest, DatesBeyondTheCalendarRaiseAndZoneOffsetsRead) {
    plat::PgQuery qry(*con);
    for (const char* expressao :
         {"'4713-01-01 BC'::timestamp", "'0001-12-31 23:59:59.5 BC'::timestamp", "'0044-03-15 BC'::date",
          "'2000-01-01 12:00 BC'::timestamptz", "'10000-01-01'::timestamp", "'10000-01-01'::date",
          "'infinity'::timestamp", "'-infinity'::date"}) {
        const plat::PgField campo = Value(expressao, qry);
        // The message quotes the text the server sent, which is why it is built from RawText and
        // not from the SQL expression.
        const std::string esperado = "'" + campo.RawText() + "' is not a valid date and time";
        // The text and number readers go through the same check as the date reader, so none of the
        // three may return a value for such a date.
        for (const auto& ler : std::vector<std::function<void()>>{
                 [&] { campo.AsDateTime(); }, [&] { campo.AsString(); }, [&] { campo.AsFloat(); }}) {
            try {
                ler();
                ADD_FAILURE() << expressao;
            } catch (const plat::EConvertError& e) {
                EXPECT_EQ(e.message(), esperado) << expressao;
            }
        }
    }
    // The offsets cover whole hours, half hours and one with seconds. The offset is read past and
    // not applied: the value is the clock time as shown in the session's zone.
    struct Zona {
        const char* nome;
        int ano;
        const char* deslocamento;
    } zonas[] = {
        {"Asia/Kolkata", 2024, "+05:30"}, {"America/Sao_Paulo", 2024, "-03"}, {"Europe/Amsterdam", 1900, "+00:19:32"}};
    for (const Zona& z : zonas) {
        // With this zone set, the server reads the literal and writes the result in the same zone,
        // so 12:00:00.25 comes back as 12:00:00.25 with the offset added at its end.
        con->ExecSQL(std::string("SET TimeZone = '") + z.nome + "'");
        const std::string quando = std::to_string(z.ano) + "-05-01 12:00:00.25";
        const plat::PgField campo = Value("'" + quando + "'::timestamptz", qry);
        EXPECT_EQ(campo.RawText(), quando + z.deslocamento);
        EXPECT_EQ(campo.AsDateTime(), plat::EncodeDateTime({z.ano, 5, 1, 12, 0, 0, 250})) << z.nome;
    }
}

TEST_F(PgConnectionTest, FieldsByNameIgnoreCaseAndEmptyResultReadsNull) {
    plat::PgQuery qry(*con);
    // WHERE false yields the column descriptions without a row. A known name therefore gives a
    // null field, while an unknown one gives an empty optional from FindField and an exception
    // from FieldByName.
    qry.Open("SELECT 1 AS Codigo, 'x' AS nome WHERE false");
    EXPECT_TRUE(qry.Eof());
    EXPECT_TRUE(qry.FieldByName("CODIGO").IsNull());
    EXPECT_FALSE(qry.FindField("outro").has_value());
    EXPECT_THROW(qry.FieldByName("outro"), plat::EDatabaseError);
}

TEST_F(PgConnectionTest, EmptyStatementsAndErrorsThrowOneLineMessages) {
    // Two dashes start an SQL comment, so the last text holds nothing to run and is refused like
    // the blank ones.
    for (const char* sql : {"", "   ", "----"}) {
        try {
            con->ExecSQL(sql);
            ADD_FAILURE() << "no error for '" << sql << "'";
        } catch (const plat::EDatabaseError& e) {
            EXPECT_EQ(e.message(), "Command text must not be empty");
        }
    }
    try {
        // The statement spans several lines on purpose: the message must be the server's primary
        // text alone, without the line excerpt and position marker that libpq adds to its full
        // message.
        con->ExecSQL("SELECT *\n  FROM tabela_que_nao_existe\n WHERE 1 = 1");
        ADD_FAILURE();
    } catch (const plat::EDatabaseError& e) {
        EXPECT_EQ(e.message(), "relation \"tabela_que_nao_existe\" does not exist");
    }
}

TEST_F(PgConnectionTest, ErrorsCarryTheServersSqlStateAndWhetherTheSessionIsLost) {
    // This one column can fail in three ways: by length, by the CHECK and by the UNIQUE
    // constraint. The duplicate case puts both rows in one statement, so it needs no row from an
    // earlier case.
    db.Exec("CREATE TABLE t (v varchar(3) UNIQUE CHECK (v <> 'no'))");
    struct Case {
        const char* sql;
        const char* sqlState;
        bool lost;
    } cases[] = {
        {"INSERT INTO t VALUES ('long')", "22001", false},  // value too long
        {"SELECT 1/0", "22012", false},
        {"SELECT 'x'::int", "22P02", false},
        {"INSERT INTO t VALUES ('no')", "23514", false},  // check constraint
        {"INSERT INTO t VALUES ('a'), ('a')", "23505", false},
        {"SELEC 1", "42601", false},
        {"SELECT * FROM sem_tabela", "42P01", false},
        {"DO $$ BEGIN RAISE EXCEPTION 'recusado'; END $$", "P0001", false},
        {"SET lock_timeout = 'x'", "22023", false},
        // The server ends the session: libpq reports it, without a SQLSTATE.
        {"SELECT pg_terminate_backend(pg_backend_pid())", "", true},
        {"", "", false},  // refused before it is sent
    };
    for (const auto& c : cases) {
        // Each case gets its own session, because one of them ends the session it runs in.
        auto own = db.Connect();
        try {
            own->ExecSQL(c.sql);
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const plat::EDatabaseError& e) {
            EXPECT_EQ(e.SqlState(), c.sqlState) << c.sql << ": " << e.message();
            // The class is the first two characters of the code, so "22001" gives "22". For an
            // empty code the class is empty too.
            EXPECT_EQ(e.SqlStateClass(), std::string(c.sqlState).substr(0, 2)) << c.sql;
            EXPECT_EQ(e.ConnectionLost(), c.lost) << c.sql << ": " << e.message();
        }
    }

    // A session ended from outside: the next statement finds it gone, and so
    // does every one after it (libpq's own error, no SQLSTATE).
    auto own = db.Connect();
    con->ExecSQL("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = " +
                 std::to_string(PQbackendPID(own->Handle())));
    for (int i = 0; i < 2; ++i) {
        try {
            own->ExecSQL("SELECT 1");
            ADD_FAILURE() << "no error after the session ended";
        } catch (const plat::EDatabaseError& e) {
            EXPECT_TRUE(e.ConnectionLost()) << e.message();
            // The first error may still depend on whether a parting message from the server was
            // read, so the empty SQLSTATE is required from the second statement on.
            if (i == 1) {
                EXPECT_EQ(e.SqlState(), "") << e.message();
            }
        }
    }
}

TEST_F(PgConnectionTest, BoundParametersKeepQuotesAndBackslashes) {
    con->ExecSQL("CREATE TABLE t (v varchar)");
    // The text mixes a single quote, a backslash and a doubled quote. Bound values travel apart
    // from the SQL, so nothing may be escaped or halved on the way.
    const std::string texto = "O'Brien \\ 'x''";
    con->ExecSQL("INSERT INTO t VALUES ($1), ($2)", {texto, std::nullopt});
    plat::PgQuery qry(*con);
    // The second row was bound as NULL, and NULL never equals a parameter, so exactly one row
    // matches.
    qry.Open("SELECT v FROM t WHERE v = $1", {texto});
    ASSERT_EQ(qry.RecordCount(), 1);
    EXPECT_EQ(qry.Fields(0).AsString(), texto);
}

// A money column reads as its number in any monetary locale of the session:
// the same amounts, written as each locale writes them, read back as the
// numbers the server itself gives for them. Besides C, the locales
// scripts/install-deps generates (two decimals and none, either separator,
// the symbol before or after, the sign before or after the symbol).
TEST_F(PgConnectionTest, MoneyReadsAsItsNumberInEveryMonetaryLocale) {
    // The AsString expectation below is built with a comma, so the separator is set here rather
    // than taken as found.
    plat::FormatSettings().DecimalSeparator = ',';
    const char* locais[] = {"C", "pt_BR.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"};
    std::vector<std::string> negativos;  // -1234.56 as each locale writes it
    plat::PgQuery qry(*con);
    // The locale changes on one and the same connection, so a money format learnt under the
    // previous locale and kept would misread the texts of the next.
    for (const char* local : locais) {
        SCOPED_TRACE(local);
        try {
            con->ExecSQL(std::string("SET lc_monetary = '") + local + "'");
        } catch (const plat::EDatabaseError& e) {
            ADD_FAILURE() << "the server lacks the locale (scripts/install-deps generates it): " << e.message();
            continue;
        }
        // Each amount is fetched twice, as money text and through the server's own cast to
        // numeric, which serves as the reference. The two largest amounts are the ends of the
        // money type with two decimals, a 64-bit count of hundredths.
        qry.Open(
            "SELECT v::money AS m, v::money::numeric::text AS n FROM (VALUES (12.34), (-1234.56), (0), (0.05), "
            "(-0.01), (1234567.5), (92233720368547758.07), (-92233720368547758.08), (NULL)) AS x(v)");
        for (; !qry.Eof(); qry.Next()) {
            const plat::PgField m = qry.FieldByName("m");
            const std::string numero = qry.FieldByName("n").RawText();
            SCOPED_TRACE(m.RawText());
            if (m.IsNull()) {
                EXPECT_EQ(m.AsString(), "");
                EXPECT_EQ(m.AsFloat(), 0);
                continue;
            }
            // Under the yen locale money has no decimals, so the server has already rounded
            // -1234.56 to -1235. Both spellings are accepted so that each locale adds its text to
            // the list.
            if (numero == "-1234.56" || numero == "-1235") negativos.push_back(m.RawText());
            EXPECT_EQ(m.NumberText(), plat::NormalDecimalText(numero));
            // The server writes numeric with a point whatever the settings say, so the separator
            // is passed explicitly.
            EXPECT_EQ(m.AsFloat(), plat::StrToFloat(numero, '.'));
            EXPECT_EQ(m.AsString(), plat::DecimalTextWithSeparator(plat::NormalDecimalText(numero), ','));
        }
        EXPECT_DOUBLE_EQ(Value("12.34::money", qry).AsFloat(), std::string(local) == "ja_JP.UTF-8" ? 12 : 12.34);
        // AsLargeInt drops the fraction, so -1234.56 gives -1234. Under the yen locale the
        // rounding happened in the server before the value was read, which gives -1235.
        EXPECT_EQ(Value("(-1234.56)::money", qry).AsLargeInt(), std::string(local) == "ja_JP.UTF-8" ? -1235 : -1234);
        // One hundredth is not zero and so reads true, but the yen locale rounds it to 0, which
        // reads false.
        EXPECT_TRUE(Value("0.01::money", qry).AsBoolean() == (std::string(local) != "ja_JP.UTF-8"));
    }
    EXPECT_EQ(negativos, (std::vector<std::string>{"-$1,234.56", "-R$ 1.234,56", "-1.234,56 €", "￥-1,235"}));
    con->ExecSQL("RESET lc_monetary");
    // The server parses this literal under the locale that RESET brought back, so the line needs a
    // default that accepts the dollar form.
    EXPECT_DOUBLE_EQ(Value("'-$1,234.56'::money", qry).AsFloat(), -1234.56);
}

// How money is read, on the texts of the locales above and on texts that do
// not follow the format read: none, never another number.
TEST(PgMoneyTest, TheFormatSeenInTheSessionsTextsReadsEveryAmountOrNone) {
    // The format is worked out from one amount written with and without its sign. Seven digits
    // give two group separators, so the comma that appears twice can be told from the point before
    // the decimals.
    const plat::PgMoneyFormat c = plat::MoneyFormatOf(2, "-$1,234,567.00", "$1,234,567.00");
    EXPECT_EQ(c.thousands, ",");
    EXPECT_EQ(c.decimal, ".");
    const plat::PgMoneyFormat br = plat::MoneyFormatOf(2, "-R$ 1.234.567,00", "R$ 1.234.567,00");
    const plat::PgMoneyFormat jp = plat::MoneyFormatOf(0, "￥-1,234,567", "￥1,234,567");
    // A text must fit the whole format: with two decimals expected, "$12.3" and "$12" give no
    // number rather than a guess, and a format without decimals refuses "￥1.5".
    struct Caso {
        const plat::PgMoneyFormat* formato;
        const char* texto;
        const char* numero;  // null: none
    } casos[] = {
        {&c, "$12.34", "12.34"},
        {&c, "-$1,234.56", "-1234.56"},
        {&c, "$0.05", "0.05"},
        {&c, "-$92,233,720,368,547,758.08", "-92233720368547758.08"},
        {&c, "$1.234,56", nullptr},  // another locale's separators
        {&c, "R$ 12.34", nullptr},   // another locale's symbol
        {&c, "$12.3", nullptr},
        {&c, "$12", nullptr},
        {&c, "$", nullptr},
        {&c, "", nullptr},
        {&br, "R$ 1.234,56", "1234.56"},
        {&br, "-R$ 0,01", "-0.01"},
        {&br, "R$ 1,234.56", nullptr},
        {&jp, "￥-1,235", "-1235"},
        {&jp, "￥0", "0"},
        {&jp, "￥1.5", nullptr},
    };
    for (const Caso& k : casos) {
        const auto numero = plat::MoneyDecimalText(k.texto, *k.formato);
        // An absent result and a null expectation both turn into "(none)", so one comparison
        // serves both outcomes and an empty optional is never dereferenced.
        EXPECT_EQ(numero.value_or("(none)"), k.numero ? k.numero : "(none)") << k.texto;
    }
    // Texts that do not tell the sign or the separators apart are refused.
    EXPECT_THROW(plat::MoneyFormatOf(2, "$1,234,567.00", "$1,234,567.00"), plat::EConvertError);
    // Here one character serves as both separators. The next text lacks the two decimals
    // announced, and the last has a digit inside its symbol, which cannot be told from the digits
    // of the amount.
    EXPECT_THROW(plat::MoneyFormatOf(2, "-$1.234.567.00", "$1.234.567.00"), plat::EConvertError);
    EXPECT_THROW(plat::MoneyFormatOf(2, "-$1,234,567", "$1,234,567"), plat::EConvertError);
    EXPECT_THROW(plat::MoneyFormatOf(0, "-X1 1,234,567", "X1 1,234,567"), plat::EConvertError);
}

TEST_F(PgConnectionTest, TransactionGuardRollsBackUnlessCommitted) {
    con->ExecSQL("CREATE TABLE t (v int4)");
    {
        // The block's end destroys the guard without a Commit, which is what undoes the first
        // insert. The closing query then finds the value 2 alone.
        plat::PgTransaction t(*con);
        con->ExecSQL("INSERT INTO t VALUES (1)");
    }
    EXPECT_FALSE(con->InTransaction());
    {
        plat::PgTransaction t(*con);
        con->ExecSQL("INSERT INTO t VALUES (2)");
        t.Commit();
    }
    plat::PgQuery qry(*con);
    qry.Open("SELECT string_agg(v::text, ',') FROM t");
    EXPECT_EQ(qry.Fields(0).AsString(), "2");
}

// A transaction a pipeline began becomes the guard's: rolled back at its end,
// unless a later pipeline's COMMIT came back and the guard was told so (then
// nothing at all is sent at its end).
TEST_F(PgConnectionTest, TransactionGuardAdoptsATransactionAPipelineBegan) {
    con->ExecSQL("CREATE TABLE t (v int4)");
    std::vector<std::string> sent;
    // The lambda refers to the local vector, while the fixture's connection outlives this test
    // body, so the trace is cleared again before the vector goes away.
    con->StatementTrace = [&sent](const std::string& sql, const auto&) { sent.push_back(sql); };
    struct Case {
        int valor;
        bool commitNoPipeline;
        std::vector<std::string> enviadosNoFim;
    } cases[] = {
        {1, false, {"ROLLBACK"}},
        {2, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valor);
        sent.clear();
        {
            const plat::PgPipeline inicio(*con, {"BEGIN", "INSERT INTO t VALUES (" + std::to_string(c.valor) + ")"});
            // Result 1 belongs to the INSERT, after BEGIN at 0. The guard adopts the transaction
            // once that result is in. Pipeline statements do not show up in the trace, so the
            // expected lists hold just what the guard sends.
            inicio.Result(1);
            plat::PgTransaction t(*con, plat::PgTransaction::Adopt{});
            if (c.commitNoPipeline) {
                const plat::PgPipeline fim(*con, {"INSERT INTO t VALUES (20)", "COMMIT"});
                fim.Result(1);
                // The COMMIT went through the pipeline, not through the guard, so the guard has to
                // be told. Otherwise it would still take the transaction as open and send a
                // ROLLBACK at the end of the block.
                t.MarkCommitted();
            }
        }
        EXPECT_EQ(sent, c.enviadosNoFim);
        EXPECT_FALSE(con->InTransaction());
    }
    con->StatementTrace = nullptr;
    EXPECT_EQ(testsupport::QueryValue(*con, "SELECT string_agg(v::text, ',' ORDER BY v) FROM t"), "2,20");
}

// TryRollback never throws and tells whether the session came out of the
// rollback usable: a live session is rolled back (true); a session ended
// from outside makes the ROLLBACK fail, and one already known lost gets no
// statement at all (both false). Afterwards the guard sends nothing more.
TEST_F(PgConnectionTest, TransactionGuardReportsARollbackThatFailed) {
    con->ExecSQL("CREATE TABLE t (v int4)");
    enum class Sessao { Viva, EncerradaDeFora, SabidamentePerdida };
    struct Case {
        Sessao sessao;
        bool desfeito;
        std::vector<std::string> enviados;
    } cases[] = {
        {Sessao::Viva, true, {"ROLLBACK"}},
        {Sessao::EncerradaDeFora, false, {"ROLLBACK"}},
        {Sessao::SabidamentePerdida, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sessao));
        // Two of the three cases lose their session, so each opens its own. The fixture's
        // connection does the ending from outside and the final count.
        auto own = db.Connect();
        std::vector<std::string> sent;
        {
            plat::PgTransaction t(*own);
            own->ExecSQL("INSERT INTO t VALUES (1)");
            const std::string pid = std::to_string(PQbackendPID(own->Handle()));
            // The wait matters: a ROLLBACK sent while the server process was still ending might go
            // through. The session's own side has not noticed the loss yet, so it still tries the
            // statement.
            if (c.sessao == Sessao::EncerradaDeFora)
                con->ExecSQL("SELECT pg_terminate_backend(" + pid + ", 60000)");  // waits until it is gone
            // Here the session ends itself, so its own failed statement marks the connection as
            // lost before the rollback is tried, and nothing is sent.
            if (c.sessao == Sessao::SabidamentePerdida) {
                EXPECT_THROW(own->ExecSQL("SELECT pg_terminate_backend(pg_backend_pid())"), plat::EDatabaseError);
                EXPECT_FALSE(own->Connected());
            }
            // Tracing starts after the insert and the ending of the session, so the list holds
            // just what TryRollback and the end of the guard send.
            own->StatementTrace = [&sent](const std::string& sql, const auto&) { sent.push_back(sql); };
            // Starts as the opposite of the expected answer, so a call that threw and never
            // assigned it would fail the comparison too.
            bool desfeito = !c.desfeito;
            EXPECT_NO_THROW(desfeito = t.TryRollback());
            EXPECT_EQ(desfeito, c.desfeito);
        }
        EXPECT_EQ(sent, c.enviados);
        EXPECT_FALSE(own->InTransaction());
    }
    // The inserts of the lost sessions are gone as well, because the server undoes an open
    // transaction when its session ends.
    EXPECT_EQ(testsupport::QueryValue(*con, "SELECT count(*) FROM t"), "0");
}

// A ROLLBACK that went through leaves the guard nothing to do at its end.
TEST_F(PgConnectionTest, TransactionGuardSendsNothingMoreAfterItsRollback) {
    con->ExecSQL("CREATE TABLE t (v int4)");
    std::vector<std::string> sent;
    {
        plat::PgTransaction t(*con);
        con->ExecSQL("INSERT INTO t VALUES (1)");
        t.Rollback();
        // Installed after Rollback, so an entry in the list could come only from the guard's end.
        con->StatementTrace = [&sent](const std::string& sql, const auto&) { sent.push_back(sql); };
    }
    EXPECT_TRUE(sent.empty()) << testing::PrintToString(sent);
    con->StatementTrace = nullptr;
    EXPECT_EQ(testsupport::QueryValue(*con, "SELECT count(*) FROM t"), "0");
}

TEST_F(PgConnectionTest, ConnectFailuresAreClassifiedOnTheLastAddress) {
    // The name localhost may resolve to several addresses, each tried in turn, and the class
    // follows the last one. The .invalid domain is reserved and never resolves, which gives a
    // stable bad address.
    struct Case {
        const char* server;
        const char* database;
        plat::PgConnectFailure failure;
    } cases[] = {
        {"127.0.0.1", "base_que_nao_existe", plat::PgConnectFailure::Other},
        {"localhost", "base_que_nao_existe", plat::PgConnectFailure::Other},
        {"host-que-nao-existe.invalid", "postgres", plat::PgConnectFailure::BadAddress},
    };
    for (const auto& c : cases) {
        plat::PgConnectSettings s = testsupport::PgTestDatabase::Settings(c.database);
        s.server = c.server;
        // A new connection per case keeps LastFailure from showing the result of the case before.
        plat::PgConnection other;
        EXPECT_THROW(other.Open(s), plat::EDatabaseError) << c.server;
        EXPECT_EQ(static_cast<int>(other.LastFailure()), static_cast<int>(c.failure)) << c.server;
    }
    // A port where nothing listens: no server answered.
    plat::PgConnectSettings s = testsupport::PgTestDatabase::Settings("postgres");
    s.port = "1";
    plat::PgConnection other;
    EXPECT_THROW(other.Open(s), plat::EDatabaseError);
    EXPECT_EQ(other.LastFailure(), plat::PgConnectFailure::NoAnswer);
    // A server that accepts and never answers: a time-out, not a refusal.
    testsupport::SilentListener silent;
    // Port 0 would mean that the listener did not start, and the time-out check below would then
    // prove nothing, so the test stops here.
    ASSERT_NE(silent.Port(), 0);
    s.server = "127.0.0.1";
    s.port = silent.PortText();
    try {
        // The same object is opened again after a failure, so its LastFailure must change from
        // NoAnswer to Other and not keep the earlier class.
        other.Open(s);
        ADD_FAILURE();
    } catch (const plat::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("timeout expired"), std::string::npos) << e.what();
    }
    EXPECT_EQ(other.LastFailure(), plat::PgConnectFailure::Other);
}

TEST(PgConnectFailureTest, MessagesDecideTheClass) {
    // A FATAL text proves that a server answered, so it is never NoAnswer, and startup has a class
    // of its own. "Connection timed out" comes from the operating system and counts as no answer,
    // whereas "timeout expired" is libpq's own limit and falls under Other.
    struct Case {
        const char* message;
        plat::PgConnectFailure failure;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  the database system is starting up",
         plat::PgConnectFailure::StartingUp},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused Is the server running on that "
         "host and accepting TCP/IP connections?",
         plat::PgConnectFailure::NoAnswer},
        {"connection to server at \"10.1.2.3\", port 5432 failed: No route to host Is the server running on that "
         "host and accepting TCP/IP connections?",
         plat::PgConnectFailure::NoAnswer},
        {"connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: No such file or directory Is the server "
         "running locally and accepting connections on that socket?",
         plat::PgConnectFailure::NoAnswer},
        {"could not connect to server: Connection timed out", plat::PgConnectFailure::NoAnswer},
        {"connection to server at \"127.0.0.1\", port 5432 failed: timeout expired", plat::PgConnectFailure::Other},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  database \"x\" does not exist",
         plat::PgConnectFailure::Other},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed for user "
         "\"postgres\"",
         plat::PgConnectFailure::Other},
        {"could not translate host name \"x.invalid\" to address: Name or service not known",
         plat::PgConnectFailure::BadAddress},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(plat::ClassifyConnectFailure(c.message)), static_cast<int>(c.failure)) << c.message;
}
