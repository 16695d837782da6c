#pragma once
// The exception family of the system. Log lines print an error's class name
// (e.g. "ERRO DB -> EDatabaseError: ..."), so every class names itself here,
// once; typeid names are compiler-specific and never used for that.
#include <stdexcept>
#include <string>
#include <utility>

namespace plat {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual std::string className() const { return "Exception"; }
    std::string message() const { return what(); }
};

#define PLAT_EXCEPTION_CLASS(Name, Base)                         \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        std::string className() const override { return #Name; } \
    };

// Text that cannot be converted to a number, date or other type.
PLAT_EXCEPTION_CLASS(EConvertError, Exception)
// File, folder and other operating-system input/output failures.
PLAT_EXCEPTION_CLASS(EInOutError, Exception)
// A value of one type assigned where another is required (a text into an
// integer property, ...).
PLAT_EXCEPTION_CLASS(EInvalidCast, Exception)
// Transport failures of the HTTP client (refused, unreachable, time-out, TLS).
PLAT_EXCEPTION_CLASS(ENetHTTPClientException, Exception)
// Errors of the REST layer above the HTTP client (e.g. an HTTP 500 answer).
PLAT_EXCEPTION_CLASS(ERESTException, Exception)
// A body that is not well-formed XML, or XML that cannot be written.
PLAT_EXCEPTION_CLASS(EXmlError, Exception)
// Errors of the service manager (systemd) stand-in.
PLAT_EXCEPTION_CLASS(EServiceError, Exception)

#undef PLAT_EXCEPTION_CLASS

// The silent abort: a caller gave up on purpose; nothing to report.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    std::string className() const override { return "EAbort"; }
};

// Errors reported by the database server or the client library. Callers
// decide what to do by SqlState() and ConnectionLost(), never by the text.
class EDatabaseError : public Exception {
public:
    // sqlState: the server's five-character SQLSTATE, "" when the client
    // library made the error itself; connectionLost: the session is gone.
    explicit EDatabaseError(const std::string& message, std::string sqlState = "", bool connectionLost = false)
        : Exception(message), sqlState_(std::move(sqlState)), connectionLost_(connectionLost) {}
    std::string className() const override { return "EDatabaseError"; }
    const std::string& SqlState() const { return sqlState_; }
    // Its first two characters ("22" data exception, "23" integrity
    // constraint violation, "08" connection exception, ...); "" without one.
    std::string SqlStateClass() const { return sqlState_.substr(0, 2); }
    bool ConnectionLost() const { return connectionLost_; }

private:
    std::string sqlState_;
    bool connectionLost_;
};

// Class name of any exception: ours name themselves, the standard library's
// are reported under the generic name.
inline std::string ClassNameOf(const std::exception& e) {
    if (auto* p = dynamic_cast<const Exception*>(&e)) return p->className();
    return "Exception";
}

// "<class name>: <message>", the form the log lines give an exception in.
inline std::string ClassAndMessage(const std::exception& e) { return ClassNameOf(e) + ": " + e.what(); }

}  // namespace plat
