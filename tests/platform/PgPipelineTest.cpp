// Statements sent as one pipeline: results in order, the first error stands
// for every statement the server skipped after it, and the connection is out
// of pipeline mode afterwards, with a transaction it began still open.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "platform/Exceptions.h"
#include "platform/PgConnection.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

std::string Texto(const std::shared_ptr<const plat::PgResult>& r) { return r->Text(0, 0); }

}  // namespace

class PgPipelineTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db{false};
    std::unique_ptr<plat::PgConnection> con = db.Connect();
};

TEST_F(PgPipelineTest, ResultsInOrderThenAnOrdinaryConnection) {
    const plat::PgPipeline p(*con, {"select 'a'", "select 2 + 2"});
    EXPECT_EQ(Texto(p.Result(0)), "a");
    EXPECT_EQ(Texto(p.Result(1)), "4");
    EXPECT_EQ(PQpipelineStatus(con->Handle()), PQ_PIPELINE_OFF);
    EXPECT_EQ(con->ExecSQL("select 1"), 1);
}

TEST_F(PgPipelineTest, TheFirstErrorStandsForTheSkippedStatementsAndTheTransactionStaysFailed) {
    const plat::PgPipeline p(*con, {"BEGIN", "select 1/0", "select 2"});
    EXPECT_NO_THROW(p.Result(0));
    for (size_t i : {1u, 2u}) {
        try {
            p.Result(i);
            ADD_FAILURE() << "statement " << i << " did not fail";
        } catch (const plat::EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "division by zero");
            EXPECT_EQ(e.SqlState(), "22012");
            EXPECT_FALSE(e.ConnectionLost());
        }
    }
    EXPECT_EQ(PQpipelineStatus(con->Handle()), PQ_PIPELINE_OFF);
    EXPECT_EQ(PQtransactionStatus(con->Handle()), PQTRANS_INERROR);
    con->Rollback();
    EXPECT_FALSE(con->InTransaction());
}

TEST_F(PgPipelineTest, AnEmptyStatementIsRefusedBeforeAnythingIsSent) {
    EXPECT_THROW(plat::PgPipeline(*con, {"BEGIN", "  "}), plat::EDatabaseError);
    EXPECT_FALSE(con->InTransaction());
    EXPECT_EQ(PQpipelineStatus(con->Handle()), PQ_PIPELINE_OFF);
}
