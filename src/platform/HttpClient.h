#pragma once
// HTTP client on libcurl for the terminals, the web services, the update
// download and the address lookup. A transport failure (refused, unreachable,
// time-out, TLS, body over its limit) throws EHttpTransportError, an
// ENetHTTPClientException; any HTTP status is an answer. Redirects are followed
// only when a request asks.
//
// TLS: 1.2 or later, the peer's certificate and host name verified against
// the request's caFile, else the PEM file named by PUMPTAGIO_CERTIFICADOS_CA,
// else the system store (package ca-certificates). No proxy unless the request
// asks. A compressed answer (acceptEncoding) is decompressed, and the body
// limit counts decompressed bytes.
//
// Giving up: StopWebTransfers ends every transfer that ends on a stop
// (`endsOnStop`) within about a second and refuses new ones; an HttpDeadline
// bounds every transfer its thread starts while it lives. Both end in an
// EHttpTransportError that is Abandoned().
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"

namespace plat {

// A transport failure with what a caller needs to judge it without reading
// the message: libcurl's code, whether the server's status line had arrived,
// and whether the body went over the request's limit. It logs under the
// platform's class name.
class EHttpTransportError : public ENetHTTPClientException {
public:
    EHttpTransportError(const std::string& message, int curlCode, bool statusLineReceived, bool bodyOverLimit,
                        bool timedOut = false, bool requestSent = false, bool abandoned = false)
        : ENetHTTPClientException(message),
          curlCode_(curlCode),
          statusLineReceived_(statusLineReceived),
          bodyOverLimit_(bodyOverLimit),
          timedOut_(timedOut),
          requestSent_(requestSent),
          abandoned_(abandoned) {}
    int CurlCode() const { return curlCode_; }
    bool StatusLineReceived() const { return statusLineReceived_; }
    bool BodyOverLimit() const { return bodyOverLimit_; }
    // The request's time-out (or read time-out) struck.
    bool TimedOut() const { return timedOut_; }
    // The whole request (headers and body) had been handed to the connection.
    bool RequestSent() const { return requestSent_; }
    // A time-out while waiting for the answer of a request already sent.
    bool TimedOutAfterSend() const { return timedOut_ && requestSent_; }
    // Given up because the web transfers were stopped or the thread's
    // deadline passed.
    bool Abandoned() const { return abandoned_; }

private:
    int curlCode_;
    bool statusLineReceived_;
    bool bodyOverLimit_;
    bool timedOut_;
    bool requestSent_;
    bool abandoned_;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;        // sent as given, in order
    std::string body;           // sent when not empty or when the method is POST/PUT
    long connectTimeoutMs = 0;  // 0: the library's default
    long timeoutMs = 0;         // whole exchange; 0: none
    long readTimeoutMs = 0;     // longest silence while receiving; 0: none
    bool followRedirects = false;
    bool useProxy = false;       // station devices are always reached directly
    std::string proxy;           // with useProxy: this proxy; empty: the environment's
    size_t maxBodyBytes = 0;     // 0: no limit (decompressed bytes)
    std::string acceptEncoding;  // e.g. "gzip": asked for and decompressed; empty: none
    std::string caFile;          // trusted authorities (PEM); empty: see above
    // Ended by StopWebTransfers. A terminal's request is let finish: its
    // answer may carry a payment.
    bool endsOnStop = false;
};

struct HttpResponse {
    long status = 0;
    std::string reason;
    HttpHeaders headers;
    std::string body;
    std::string Header(const std::string& name) const;  // case-insensitive; "" when absent
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse Execute(const HttpRequest& request);
    // Streams the body into `filePath` (created or replaced); returns the
    // answer without its body.
    virtual HttpResponse Download(const HttpRequest& request, const std::string& filePath);
};

// Ends the transfers in progress that end on a stop and refuses new ones,
// for the rest of the process: the service is stopping.
void StopWebTransfers();
// Lets them run again (tests only: a stopped service's process ends).
void ResumeWebTransfers();
bool WebTransfersStopped();

// A deadline for every transfer the calling thread starts while it lives;
// the earlier one wins when nested. A transfer running at the deadline is
// abandoned, and none is started past it.
class HttpDeadline {
public:
    explicit HttpDeadline(std::chrono::milliseconds budget);
    ~HttpDeadline();
    HttpDeadline(const HttpDeadline&) = delete;
    HttpDeadline& operator=(const HttpDeadline&) = delete;

private:
    std::optional<std::chrono::steady_clock::time_point> previous_;
};

// The calling thread's web transfers are given up: stopped, or its deadline passed.
bool WebTransfersAbandoned();
// The calling thread's deadline, while an HttpDeadline is in force.
std::optional<std::chrono::steady_clock::time_point> WebDeadline();
// Throws the error of a transfer given up (Abandoned(), with the same
// message) when the web transfers are stopped or the calling thread's
// deadline has passed: for other waits on the outside that end like them.
void ThrowIfWebAbandoned();
// A failure that sending again cannot mend: an answer over its limit, or a
// transfer given up (stop or deadline).
bool IsUnrepeatableHttpFailure(const std::exception& e);

}  // namespace plat
