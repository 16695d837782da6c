#pragma once
// What one libpq connection exchanges with the server while a PgTrace lives,
// read from libpq's own trace of the protocol messages: the statements sent
// and the round trips, a round trip being the client sending and then
// waiting for the server's answer. For tests and benchmarks only: tracing
// slows the connection down.
#include <cstdio>
#include <string>
#include <vector>

struct pg_conn;

namespace testsupport {

struct PgExchange {
    std::vector<std::string> statements;  // Query and Parse texts, in order
    int roundTrips = 0;
    // Round trips that began or ended inside a transaction block.
    int roundTripsInTransaction = 0;
};

class PgTrace {
public:
    explicit PgTrace(pg_conn* conn);
    ~PgTrace();
    PgTrace(const PgTrace&) = delete;
    PgTrace& operator=(const PgTrace&) = delete;

    // Ends the trace and reads it; later calls give the same.
    const PgExchange& Stop();

    // Reads a trace written with timestamps suppressed.
    static PgExchange Read(const std::string& trace);

private:
    pg_conn* conn_;
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* stream_ = nullptr;
    PgExchange exchange_;
};

}  // namespace testsupport
