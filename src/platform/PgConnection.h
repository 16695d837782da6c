#pragma once
// A PostgreSQL connection on libpq, standing in for the data-access layer's
// connection component the station programs were built on.
//
// What it promises:
// - Open() connects with keyword arrays (never a conninfo string, so values
//   need no quoting) and connect_timeout; every session then runs with
//   DateStyle 'ISO, DMY', standard_conforming_strings on (checked: the SQL
//   literals we build double quotes and rely on it) and client_encoding UTF8.
// - libpq's own messages are read in the "C" language, whatever the locale of
//   the process: callers and logs see one language.
// - Errors throw EDatabaseError with a one-line message, the server's
//   SQLSTATE ("" when libpq made the error itself) and whether the session
//   is lost (no result at all, or the connection gone after the call).
// - The parameters are kept as the platform's "name=value" lines, in the order
//   Server, Database, Password, User_Name, DriverID, ApplicationName, Port;
//   ParamsForLog() leaves the Password line out and is what may be shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PgNamedParams.h"

struct pg_conn;

namespace plat {

struct PgConnectSettings {
    std::string server;  // host name, address, or a socket folder (starts with '/')
    std::string database;
    std::string port;
    std::string user;
    std::string password;
    std::string applicationName;
    int connectTimeoutSeconds = 3;
};

// How a failed connection attempt ended, judged on libpq's message for the
// last address tried (no second probe of the server: a server that accepts
// and never answers would cost another time-out).
enum class PgConnectFailure {
    None,        // connected
    NoAnswer,    // "connection refused" or "could not connect": nothing listens there
    StartingUp,  // a server answered that it is starting up
    Other,       // any other message: a server's refusal, a connect time-out, ...
    BadAddress,  // the host name cannot be resolved
};

// The class of a connection failure from libpq's message.
PgConnectFailure ClassifyConnectFailure(const std::string& message);

// Receives each statement PgExecute sends, as sent, with its bound values
// (none for a plain text statement; nullopt for a bound null).
using PgStatementTrace =
    std::function<void(const std::string& sql, const std::vector<std::optional<std::string>>& params)>;

class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects; throws EDatabaseError. The addresses of a host name are tried
    // one by one, and LastFailure() tells how the last one ended.
    void Open(const PgConnectSettings& settings);
    void Close();
    bool Connected() const;
    PgConnectFailure LastFailure() const { return lastFailure_; }

    // The connection's identifier, as the factory draws it for its log lines.
    int Tag = 0;

    // Optional, for tests: sees every statement PgExecute runs on this
    // connection before it goes out. Never wire it to a log: bound values
    // may be passwords or tokens.
    PgStatementTrace StatementTrace;

    const std::vector<std::string>& Params() const { return params_; }
    std::vector<std::string> ParamsForLog() const;

    // Runs one or more statements given as text; returns the rows affected by
    // the last one. An empty statement ("", blanks, only a comment) throws.
    int64_t ExecSQL(const std::string& sql);
    // One statement with bound parameters ($1, $2, ...); nullopt binds null.
    int64_t ExecSQL(const std::string& sql, const std::vector<std::optional<std::string>>& params);
    // One statement with named parameters (PgNamedParams.h).
    int64_t ExecSQL(const std::string& sql, const PgParams& params);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    pg_conn* Handle() const { return conn_; }

private:
    pg_conn* conn_ = nullptr;
    std::vector<std::string> params_;
    PgConnectFailure lastFailure_ = PgConnectFailure::None;
};

// Owns one transaction of a connection and rolls it back in its destructor
// unless it was committed. The destructor never throws: a session already
// lost is left alone (the server ended the transaction with it).
class PgTransaction {
public:
    // Begins a transaction (BEGIN); throws as ExecSQL does.
    explicit PgTransaction(PgConnection& connection);
    // Takes over a transaction already begun on the connection, as by a
    // "BEGIN" sent in a PgPipeline; sends nothing.
    struct Adopt {};
    PgTransaction(PgConnection& connection, Adopt);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    // Sends COMMIT. The guard is done with the transaction even when this
    // throws: a failed COMMIT ends it on the server.
    void Commit();
    // The transaction was committed by a statement sent some other way (a
    // "COMMIT" in a PgPipeline whose result came back without error):
    // nothing is left to roll back, nothing is sent.
    void MarkCommitted();
    // Sends ROLLBACK; throws as ExecSQL does. A rollback that throws stays
    // the guard's: TryRollback() or the destructor tries once more while the
    // session is up.
    void Rollback();
    // Rolls back what the guard still holds, without throwing. True when the
    // session is up afterwards with nothing of the guard's left open; false
    // when ROLLBACK failed or the session is lost (then nothing is sent).
    // Either way the guard is done with the transaction.
    bool TryRollback() noexcept;

private:
    PgConnection& connection_;
    bool open_ = true;
};

// Switches the calling thread's LC_MESSAGES to "C" while it lives, so libpq
// and strerror() texts are not translated.
class CMessagesScope {
public:
    CMessagesScope();
    ~CMessagesScope();
    CMessagesScope(const CMessagesScope&) = delete;
    CMessagesScope& operator=(const CMessagesScope&) = delete;

private:
    void* previous_ = nullptr;
    void* mine_ = nullptr;
};

// Makes a libpq message one line: line breaks and tabs become single blanks,
// the "ERROR:  " style prefix kept as the server sent it.
std::string OneLine(const std::string& text);

}  // namespace plat
