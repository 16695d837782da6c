/*
 * Opens a libpq connection, runs statements on it and guards transactions. Open resolves the host,
 * tries its addresses in order until one answers, then fixes the session settings and closes again
 * if they do not hold. Failures are classified by their English wording, so a CMessagesScope
 * switches the thread's message locale while connecting. The ExecSQL overloads all end in
 * PgExecute, and the transaction calls are plain statements sent through ExecSQL. PgTransaction
 * keeps one flag, open_, that decides whether its destructor still has to roll back.
 */
#include "platform/PgConnection.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <locale.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <utility>

#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

// Replaces libpq's default processor, which prints server notices to stderr.
void IgnoreNotice(void*, const char*) {}

struct AddrInfoDeleter {
    void operator()(addrinfo* p) const { freeaddrinfo(p); }
};

// The numeric addresses of a host name, in the resolver's order, each once.
std::vector<std::string> ResolveHost(const std::string& host, const std::string& port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    int rc = getaddrinfo(host.c_str(), port.empty() ? nullptr : port.c_str(), &hints, &raw);
    // Takes ownership before rc is looked at, so every return path frees the list; on failure raw
    // is still null and the deleter does not run.
    std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
    std::vector<std::string> out;
    if (rc != 0) {
        error = "could not translate host name \"" + host + "\" to address: " + gai_strerror(rc);
        return out;
    }
    for (addrinfo* p = list.get(); p; p = p->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        const void* addr = p->ai_family == AF_INET6
                               ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr)
                               : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr);
        // An address that cannot be written as text is skipped, so the result can be empty with
        // error unset; Open has a message for that case.
        if (!inet_ntop(p->ai_family, addr, buf, sizeof buf)) continue;
        std::string text = buf;
        bool seen = false;
        for (const auto& a : out) seen = seen || a == text;
        if (!seen) out.push_back(text);
    }
    return out;
}

}  // namespace

// The tests run from the most specific down, on lower-cased text, so the phrases here must be
// lower case. A message holding both "could not connect" and "starting up" gives StartingUp,
// because that test comes first.
PgConnectFailure ClassifyConnectFailure(const std::string& message) {
    const std::string text = LowerCase(message);
    auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (has("starting up")) return PgConnectFailure::StartingUp;
    // libpq 15 words "could not connect" as "Is the server running ...?".
    if (has("connection refused") || has("could not connect") || has("is the server running"))
        return PgConnectFailure::NoAnswer;
    if (has("could not translate host name")) return PgConnectFailure::BadAddress;
    return PgConnectFailure::Other;
}

// Collapses each run of blanks to one space and drops those at both ends. A blank is only
// remembered until the next visible character: "a\n\tb \n" becomes "a b".
std::string OneLine(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

namespace {

// The thread's locale with LC_MESSAGES "C", made at its first libpq call and
// freed when the thread ends (no scope is open on it by then).
class CMessagesLocale {
public:
    CMessagesLocale() {
        // uselocale(0) only asks for the current locale. The copy keeps the thread's other
        // categories, such as number format, unchanged.
        locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
        if (!base) return;
        // On success newlocale takes over base, which must then not be freed separately; on
        // failure base is still ours to free.
        locale_ = newlocale(LC_MESSAGES_MASK, "C", base);
        if (!locale_) freelocale(base);
    }
    ~CMessagesLocale() {
        ended = true;
        if (locale_) freelocale(locale_);
    }
    // Set once the thread's locale is freed: a libpq call from a static
    // destructor at process exit then runs in the thread's own locale.
    static thread_local bool ended;
    CMessagesLocale(const CMessagesLocale&) = delete;
    CMessagesLocale& operator=(const CMessagesLocale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_ = static_cast<locale_t>(0);
};

thread_local bool CMessagesLocale::ended = false;

}  // namespace

CMessagesScope::CMessagesScope() {
    // Must come before the thread_local below is touched, since that object may already be
    // destroyed.
    if (CMessagesLocale::ended) return;
    thread_local CMessagesLocale cMessages;
    if (!cMessages.get()) return;
    mine_ = cMessages.get();
    // Keeps the locale that was in force, so nested scopes unwind in order: an inner one puts back
    // the "C" messages of the outer one.
    previous_ = uselocale(cMessages.get());
}

CMessagesScope::~CMessagesScope() {
    if (!mine_) return;
    uselocale(static_cast<locale_t>(previous_));
}

PgConnection::PgConnection() = default;

PgConnection::~PgConnection() { Close(); }

void PgConnection::Close() {
    // PQfinish also frees a connection that has gone bad. Clearing the pointer lets Close run
    // again from Open or the destructor.
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

// Reads the state libpq last recorded; nothing is sent, so a lost server shows only after a call
// has failed.
bool PgConnection::Connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

std::vector<std::string> PgConnection::ParamsForLog() const {
    std::vector<std::string> out;
    for (const auto& line : params_)
        if (line.rfind("Password=", 0) != 0) out.push_back(line);
    return out;
}

void PgConnection::Open(const PgConnectSettings& s) {
    Close();
    // Filled before any attempt, so the parameters can be logged after a failed Open too.
    params_ = {"Server=" + s.server,
               "Database=" + s.database,
               "Password=" + s.password,
               "User_Name=" + s.user,
               "DriverID=PG",
               "ApplicationName=" + s.applicationName,
               "Port=" + s.port};
    lastFailure_ = PgConnectFailure::None;
    CMessagesScope cMessages;

    // A socket folder or the default socket is one attempt; a host name is
    // tried address by address so the outcome of the last one is known.
    std::vector<std::string> addresses;
    const bool socket = s.server.empty() || s.server[0] == '/';
    if (!socket) {
        std::string error;
        addresses = ResolveHost(s.server, s.port, error);
        if (addresses.empty()) {
            lastFailure_ = PgConnectFailure::BadAddress;
            throw EDatabaseError(error.empty() ? "could not translate host name \"" + s.server + "\" to address"
                                               : error);
        }
    } else {
        // The one empty entry gives the loop a single pass, in which add leaves hostaddr out.
        addresses.push_back("");
    }

    // Named variables, because values keeps only pointers into the strings; a temporary would be
    // gone before PQconnectdbParams reads it.
    const std::string timeout = std::to_string(s.connectTimeoutSeconds);
    const std::string utf8 = "UTF8";
    std::string messages;
    for (const auto& address : addresses) {
        std::vector<const char*> keys, values;
        auto add = [&](const char* k, const std::string& v) {
            // An empty setting is left out, so libpq applies its own default.
            if (v.empty()) return;
            keys.push_back(k);
            values.push_back(v.c_str());
        };
        add("host", s.server);
        // With both given, libpq connects to hostaddr and does no lookup of its own; host still
        // serves for certificate checks and password file entries.
        add("hostaddr", address);
        add("port", s.port);
        add("dbname", s.database);
        add("user", s.user);
        add("password", s.password);
        add("application_name", s.applicationName);
        add("connect_timeout", timeout);
        add("client_encoding", utf8);
        keys.push_back(nullptr);
        values.push_back(nullptr);

        PGconn* c = PQconnectdbParams(keys.data(), values.data(), 0);
        if (c && PQstatus(c) == CONNECTION_OK) {
            conn_ = c;
            lastFailure_ = PgConnectFailure::None;
            break;
        }
        // The error text belongs to the connection, so it is copied before PQfinish.
        std::string msg = c ? OneLine(PQerrorMessage(c)) : "out of memory";
        if (c) PQfinish(c);
        messages += (messages.empty() ? "" : " / ") + msg;
        // Overwritten on each pass: if the first address refuses and the second is starting up,
        // the result is StartingUp, while messages holds both texts joined by " / ".
        lastFailure_ = ClassifyConnectFailure(msg);
    }
    if (!conn_) throw EDatabaseError(messages);

    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    // conn_ is already set because ExecSQL needs it, so a failure in here has to close it again
    // before the exception leaves.
    try {
        ExecSQL("SET DateStyle = 'ISO, DMY'; SET standard_conforming_strings = on");
        // The value the server itself reported, or null if it reported none; the check does not
        // rely on the SET alone.
        const char* scs = PQparameterStatus(conn_, "standard_conforming_strings");
        if (!scs || std::string(scs) != "on")
            throw EDatabaseError("the server does not keep standard_conforming_strings on");
        const char* enc = PQparameterStatus(conn_, "client_encoding");
        if (!enc || std::string(enc) != "UTF8") throw EDatabaseError("the server does not use client_encoding UTF8");
    } catch (...) {
        Close();
        lastFailure_ = PgConnectFailure::Other;
        throw;
    }
}

int64_t PgConnection::ExecSQL(const std::string& sql) { return PgExecute(*this, sql, nullptr)->RowsAffected(); }

int64_t PgConnection::ExecSQL(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    return PgExecute(*this, sql, &params)->RowsAffected();
}

int64_t PgConnection::ExecSQL(const std::string& sql, const PgParams& params) {
    // bound must outlive the call, as PgExecute is handed a pointer to its values.
    const PgBoundStatement bound = BindNamedParams(sql, params);
    return PgExecute(*this, bound.sql, &bound.values)->RowsAffected();
}

void PgConnection::StartTransaction() { ExecSQL("BEGIN"); }
void PgConnection::Commit() { ExecSQL("COMMIT"); }
void PgConnection::Rollback() { ExecSQL("ROLLBACK"); }

bool PgConnection::InTransaction() const {
    // A transaction that failed but was not yet rolled back counts as open; a broken connection
    // does not.
    return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE && PQtransactionStatus(conn_) != PQTRANS_UNKNOWN;
}

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection) { connection_.StartTransaction(); }

// Takes charge of a transaction already begun, so no BEGIN is sent.
PgTransaction::PgTransaction(PgConnection& connection, Adopt) : connection_(connection) {}

PgTransaction::~PgTransaction() {
    if (open_) TryRollback();
}

void PgTransaction::Commit() {
    // Cleared before the COMMIT, so when that throws the destructor does not send a ROLLBACK after
    // it.
    open_ = false;
    connection_.Commit();
}

// Sends nothing; it only keeps the destructor from rolling back.
void PgTransaction::MarkCommitted() { open_ = false; }

void PgTransaction::Rollback() {
    connection_.Rollback();
    // Cleared only after success, so when the ROLLBACK throws the destructor tries once more.
    open_ = false;
}

bool PgTransaction::TryRollback() noexcept {
    // The flag is cleared whatever happens next, so a second call sends nothing. A lost connection
    // gives false even when no transaction was open.
    const bool open = std::exchange(open_, false);
    if (!connection_.Connected()) return false;
    if (!open) return true;
    try {
        connection_.Rollback();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace plat
