/*
 * Turns libpq's trace into a list of statements and counts of round trips. The constructor points
 * the trace at a stream in memory; Stop() closes that stream and passes its text to Read(), which
 * splits it into messages and then walks them in order. Read() needs no connection, so it also
 * takes a trace given as plain text.
 */
#include "support/PgTrace.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

PgTrace::PgTrace(pg_conn* conn) : conn_(conn) {
    stream_ = open_memstream(&buffer_, &size_);
    if (!stream_) throw std::runtime_error("open_memstream failed");
    PQtrace(conn_, stream_);
    PQsetTraceFlags(conn_, PQTRACE_SUPPRESS_TIMESTAMPS);
}

PgTrace::~PgTrace() {
    Stop();
    std::free(buffer_);
}

const PgExchange& PgTrace::Stop() {
    if (!stream_) return exchange_;
    // libpq must let go of the stream before it is closed, and fclose brings buffer_ and size_ up
    // to date for the read below.
    PQuntrace(conn_);
    std::fclose(stream_);
    stream_ = nullptr;
    exchange_ = Read(std::string(buffer_ ? buffer_ : "", size_));
    return exchange_;
}

namespace {

// The text of a Query ("text") or Parse ("" "text" 0) message.
std::string Statement(const std::string& fields, bool parse) {
    size_t open = fields.find('"');
    // Parse starts with the quoted statement name: in "" "SELECT 1" 0 the third quote, at 3, opens
    // the text and the last, at 12, closes it.
    if (parse && open != std::string::npos) open = fields.find('"', fields.find('"', open + 1) + 1);
    const size_t close = fields.rfind('"');
    if (open == std::string::npos || close <= open) return "";
    return fields.substr(open + 1, close - open - 1);
}

}  // namespace

PgExchange PgTrace::Read(const std::string& trace) {
    // Messages: "F|B\t<length>\t<name>\t<fields>"; a text holding line breaks
    // goes on over the following lines.
    struct Message {
        bool frontend;
        std::string name, fields;
    };
    std::vector<Message> messages;
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(start, end - start);
        start = end + 1;
        if (line.rfind("F\t", 0) != 0 && line.rfind("B\t", 0) != 0) {
            if (!messages.empty()) messages.back().fields += "\n" + line;
            continue;
        }
        const size_t nameAt = line.find('\t', 2) + 1;
        const size_t fieldsAt = line.find('\t', nameAt);
        messages.push_back({line[0] == 'F', line.substr(nameAt, fieldsAt - nameAt),
                            fieldsAt == std::string::npos ? "" : line.substr(fieldsAt + 1)});
    }

    PgExchange out;
    bool sending = false, answered = false, inTransaction = false, startedInTransaction = false;
    for (const Message& m : messages) {
        if (m.frontend) {
            if (!sending) startedInTransaction = inTransaction;
            sending = true;
            if (m.name == "Query" || m.name == "Parse")
                out.statements.push_back(Statement(m.fields, m.name == "Parse"));
            continue;
        }
        // The first answer after sending completes the round trip; the server's further messages
        // belong to the same one.
        if (sending) {
            ++out.roundTrips;
            sending = false;
            answered = true;
        }
        if (m.name == "ReadyForQuery") {
            // The status is T in a transaction and E in a failed one. BEGIN, SELECT and COMMIT
            // sent one by one count 3 times: BEGIN ends in T and COMMIT started there.
            inTransaction = m.fields.find('T') != std::string::npos || m.fields.find('E') != std::string::npos;
            if (answered && (startedInTransaction || inTransaction)) ++out.roundTripsInTransaction;
            answered = false;
        }
    }
    return out;
}

}  // namespace testsupport
