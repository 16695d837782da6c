/*
 * Checks how parameters written as :NAME become the numbered $n form that PostgreSQL takes, first
 * as pure text and then over a live connection. The plain tests call BindNamedParams and compare
 * the rewritten SQL, the ordered text values, where an empty optional stands for SQL NULL, and the
 * messages of refusals. The fixture tests pass such statements to ExecSQL and Open while a
 * StatementLog records what goes out, so they show that both routes translate before sending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/PgConnection.h"
#include "platform/PgNamedParams.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

using plat::BindNamedParams;
using plat::PgParams;
using Values = std::vector<std::optional<std::string>>;

TEST(PgNamedParamsTest, TranslationTable) {
    struct Case {
        const char* name;
        std::string sql;
        PgParams params;
        std::string expected;
        Values values;
    };
    // Numbers follow the first appearance of a name in the SQL, not the order of the supplied
    // list: with B given before a, "select :a, :A, :b" still yields the values x, 2. The values
    // are in their sent text form, so true becomes "true" and 5.05 stays "5.05".
    const std::vector<Case> cases = {
        {"one text value",
         "select * from pedido where placa = :PLACA",
         {{"PLACA", "ABC1D23"}},
         "select * from pedido where placa = $1",
         {"ABC1D23"}},
        {"name case ignored, used twice is one $n",
         "select :a, :A, :b where x = :a",
         {{"B", 2}, {"a", "x"}},
         "select $1, $1, $2 where x = $1",
         {"x", "2"}},
        {"name with digits and underscores, then a cast",
         "select :_v1_x::varchar",
         {{"_V1_X", "t"}},
         "select $1::varchar",
         {"t"}},
        {"Boolean, whole, floating and null",
         "values (:B, :F, :I, :N, :L)",
         {{"B", true}, {"F", 5.05}, {"I", 42}, {"N", nullptr}, {"L", int64_t{-9000000000}}},
         "values ($1, $2, $3, $4, $5)",
         {"true", "5.05", "42", std::nullopt, "-9000000000"}},
        {"in a literal, doubled quote included",
         "select 'a '':X'' b', :Y",
         {{"Y", 1}},
         "select 'a '':X'' b', $1",
         {"1"}},
        {"in a date pattern",
         "select to_char(now(), 'YYYY-MM-DD\"T\"HH24:MI:SS'), :Y",
         {{"Y", 1}},
         "select to_char(now(), 'YYYY-MM-DD\"T\"HH24:MI:SS'), $1",
         {"1"}},
        {"in a double-quoted name", "select 1 as \":X\", :Y", {{"Y", 1}}, "select 1 as \":X\", $1", {"1"}},
        {"in comments",
         "select :Y -- :X\n /* :X /* :X */ :X */ + 1",
         {{"Y", 1}},
         "select $1 -- :X\n /* :X /* :X */ :X */ + 1",
         {"1"}},
        {"escape string keeps its escaped quote", "select E'\\' :X', :Y", {{"Y", 1}}, "select E'\\' :X', $1", {"1"}},
        {"dollar-quoted body", "select $b$ :X $b$, $$:X$$, :Y", {{"Y", 1}}, "select $b$ :X $b$, $$:X$$, $1", {"1"}},
        {"cast, colon before a digit or a blank",
         "select a::varchar, arr[1:2], ': ', x : y, :Y",
         {{"Y", 1}},
         "select a::varchar, arr[1:2], ': ', x : y, $1",
         {"1"}},
        {"a backslash outside E'' is plain", "select 'a\\', :Y", {{"Y", 1}}, "select 'a\\', $1", {"1"}},
    };
    // The literal, comment and quoted-name cases mention :X but supply Y alone. Taking :X for a
    // parameter would therefore throw for a missing value, not just give a different text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::PgBoundStatement b = BindNamedParams(c.sql, c.params);
        EXPECT_EQ(b.sql, c.expected);
        EXPECT_EQ(b.values, c.values);
    }
}

TEST(PgNamedParamsTest, MissingUnknownOrRepeatedNamesAreRefusedNamingThem) {
    struct Case {
        std::string sql;
        PgParams params;
        std::string message;
    };
    // A name inside a literal is no use of it, so ':A' with a value for A counts as an unknown
    // parameter. Repetition is judged without regard to case, and the message quotes the second
    // spelling, here 'a' after 'A'.
    const std::vector<Case> cases = {
        {"select :A, :B", {{"A", 1}}, "Parameter 'B' has no value"},
        {"select :A", {{"A", 1}, {"Z", 2}}, "Parameter 'Z' is not in the statement"},
        {"select ':A'", {{"A", 1}}, "Parameter 'A' is not in the statement"},
        {"select :A", {{"A", 1}, {"a", 2}}, "Parameter 'a' given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            BindNamedParams(c.sql, c.params);
            ADD_FAILURE() << "no error";
        } catch (const plat::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(PgNamedParamsTest, AFloatThatIsNotFiniteIsRefused) {
    // Not a number and both infinities raise EConvertError, the conversion error, where the name
    // mistakes above raise EDatabaseError.
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_THROW(BindNamedParams("select :F", {{"F", v}}), plat::EConvertError);
}

class PgNamedParamsDbTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the connection goes first, then the database,
    // then the temporary root.
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db{false};
    std::unique_ptr<plat::PgConnection> con = db.Connect();
};

TEST_F(PgNamedParamsDbTest, ValuesArriveAsTheirTypesAndTextRoundTrips) {
    con->ExecSQL("CREATE TABLE t (s varchar(50), b boolean, i integer, f numeric(10,2), n text)");
    // The quote, the backslash and the :X would each change the statement if the value were pasted
    // into the SQL; sent apart from it, they must come back unchanged.
    const std::string texto = "O'Brien \\ :X \"q\"";
    {
        // Opened after the CREATE TABLE and closed before the query, so the log holds the insert
        // alone.
        testsupport::StatementLog sent(*con);
        EXPECT_EQ(con->ExecSQL("insert into t values (:S, :B, :I, :F, :N)",
                               PgParams{{"S", texto}, {"B", true}, {"I", 7}, {"F", 5.05}, {"N", nullptr}}),
                  1);
        ASSERT_EQ(sent.sent.size(), 1u);
        EXPECT_EQ(sent.sent[0].sql, "insert into t values ($1, $2, $3, $4, $5)");
        EXPECT_EQ(sent.sent[0].params, (Values{texto, "true", "7", "5.05", std::nullopt}));
    }
    plat::PgQuery q(*con);
    // :X and :x are one parameter used twice, and the cast follows the name directly. The null
    // column is read through "n is null", which turns it into a boolean true.
    q.Open("select s, b, i, f, n is null, :X::varchar = s from t where s = :x and b = :B",
           PgParams{{"X", texto}, {"B", true}});
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), texto);
    EXPECT_TRUE(q.Fields(1).AsBoolean());
    EXPECT_EQ(q.Fields(2).AsInteger(), 7);
    EXPECT_EQ(q.Fields(3).RawText(), "5.05");
    EXPECT_TRUE(q.Fields(4).AsBoolean());
    // A boolean sent as "true" comes back in the server's own text form, "t".
    EXPECT_EQ(q.Fields(5).RawText(), "t");
}

TEST_F(PgNamedParamsDbTest, ARefusedStatementSendsNothing) {
    // With the table in place, the parameters are the reason left for a refusal: first S has no
    // value, then T is not in the statement.
    con->ExecSQL("CREATE TABLE t (s varchar(50))");
    testsupport::StatementLog sent(*con);
    plat::PgQuery q(*con);
    EXPECT_THROW(q.Open("select * from t where s = :S", PgParams{}), plat::EDatabaseError);
    EXPECT_THROW(con->ExecSQL("insert into t values (:S)", PgParams{{"S", "a"}, {"T", "b"}}), plat::EDatabaseError);
    EXPECT_TRUE(sent.sent.empty());
}
