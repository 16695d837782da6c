/*
 * Checks what the connection reports through its StatementTrace hook and what it refuses to send.
 * A StatementLog attaches to a connection and collects each statement with its bound values until
 * it is destroyed. The tests run statements through PgQuery, ExecSQL and PgPipeline and then
 * compare the collected list, which stays empty when a statement is refused on the client side.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/Exceptions.h"
#include "platform/PgConnection.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

using Values = std::vector<std::optional<std::string>>;

TEST(StatementTraceTest, SeesEachStatementAsSentWithItsBoundValues) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db{false};
    auto con = db.Connect();
    std::vector<testsupport::SentStatement> sent;
    {
        testsupport::StatementLog log(*con);
        plat::PgQuery qry(*con);
        qry.Open(" SELECT 1  ");
        con->ExecSQL("SELECT $1::text, $2::text", {std::string("it's"), std::nullopt});
        // A statement the server refuses was still sent.
        EXPECT_THROW(con->ExecSQL("SELECT * FROM tabela_que_nao_existe"), plat::EDatabaseError);
        // Copied out because the log ends with this block, and its end is part of what is tested.
        sent = log.sent;
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].sql, " SELECT 1  ");
    EXPECT_EQ(sent[0].params, Values{});
    EXPECT_EQ(sent[1].sql, "SELECT $1::text, $2::text");
    EXPECT_EQ(sent[1].params, (Values{std::string("it's"), std::nullopt}));
    EXPECT_EQ(sent[2].sql, "SELECT * FROM tabela_que_nao_existe");

    // Gone with the log: nothing is called any more.
    EXPECT_FALSE(con->StatementTrace);
    // Runs a statement with the log destroyed, when a hook left behind would call into a dead
    // object.
    con->ExecSQL("SELECT 2");
}

TEST(StatementTraceTest, NulBytesAreRefusedBeforeAnythingIsSent) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db{false};
    auto con = db.Connect();
    testsupport::StatementLog log(*con);
    plat::PgQuery qry(*con);
    // The length is explicit because construction from a plain literal would stop at the NUL: 8
    // characters, the NUL and 10 more make 19.
    const std::string texto("SELECT 1\0; SELECT 2", 19);
    const std::string valor("a\0b", 3);
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"query text", [&] { qry.Open(texto); }},
        {"statement text", [&] { con->ExecSQL(texto); }},
        {"query value", [&] { qry.Open("SELECT $1::text", Values{valor}); }},
        {"statement value",
         [&] {
             // The bad value comes second, after a NULL, so checking just the first value would
             // not be enough.
             con->ExecSQL("SELECT $1::text, $2::text", Values{std::nullopt, valor});
         }},
        {"named value",
         [&] {
             qry.Open("SELECT :A::text", plat::PgParams{{"A", valor}});
         }},
        {"pipeline",
         [&] {
             // The first statement is valid, yet the empty log below shows that it isn't sent
             // either.
             plat::PgPipeline(*con, {"SELECT 1", texto});
         }},
    };
    for (const auto& [nome, chamar] : casos) EXPECT_THROW(chamar(), plat::EDatabaseError) << nome;
    EXPECT_TRUE(log.sent.empty());
    EXPECT_TRUE(con->Connected());
}
