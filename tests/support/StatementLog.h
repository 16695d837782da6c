/*
 * Hooks a callback into a connection and appends each statement it reports, with its parameters,
 * to a list the test reads or clears.
 */
#pragma once
// Records the statements a connection sends, through its StatementTrace,
// while the StatementLog lives:
//
//   testsupport::StatementLog sent(*con);
//   dao.Read(...);
//   EXPECT_EQ(sent.Texts().front(), "SELECT ...");
#include <optional>
#include <string>
#include <vector>

#include "platform/PgConnection.h"

namespace testsupport {

struct SentStatement {
    std::string sql;
    std::vector<std::optional<std::string>> params;
};

class StatementLog {
public:
    explicit StatementLog(plat::PgConnection& connection) : connection_(connection) {
        // The callback holds this, hence no copying, and the connection must outlive the log.
        connection_.StatementTrace = [this](const std::string& sql,
                                            const std::vector<std::optional<std::string>>& params) {
            sent.push_back({sql, params});
        };
    }
    // Leaves the hook empty and does not restore an earlier one, so a connection takes one log at
    // a time.
    ~StatementLog() { connection_.StatementTrace = nullptr; }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& s : sent) texts.push_back(s.sql);
        return texts;
    }
    void Clear() { sent.clear(); }

    std::vector<SentStatement> sent;

private:
    plat::PgConnection& connection_;
};

}  // namespace testsupport
