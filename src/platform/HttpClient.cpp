/*
 * Runs one blocking HTTP exchange per call on a fresh libcurl handle and turns the outcome into a
 * response or an EHttpTransportError. Execute and Download each prepare a Sink that says where the
 * body goes and how large it may grow; Perform sets up the handle, and libcurl passes the same
 * Sink back to the header, body and progress callbacks. The callbacks leave their verdict in the
 * Sink, and Perform reads it afterwards to choose the error. Two things cut transfers short: a
 * process-wide stop flag, and a per-thread deadline that HttpDeadline sets and restores.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

// Concurrent first requests wait here until libcurl is set up; left to curl_easy_init, that set-up
// could, in some builds, run in two threads at once.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Largest body reserved from its announced size when the request sets no limit.
constexpr size_t kMaxReserve = 16 * 1024 * 1024;

// Atomic because one thread sets it while transfers on other threads poll it from OnProgress.
std::atomic<bool> gWebTransfersStopped{false};
// One per thread, so a deadline on one thread leaves the others' transfers alone. Perform copies
// it into the Sink.
thread_local std::optional<std::chrono::steady_clock::time_point> tDeadline;

const char* kStoppedMessage = "Transferência interrompida: o serviço está parando";
const char* kDeadlineMessage = "Prazo da requisição esgotado";

// No deadline never passes. The steady clock keeps a change of the system time from moving it.
bool DeadlinePassed(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

// State of one transfer, living on the caller's stack. The caller sets either body or file, and
// the limit; Perform fills in the rest. It owns none of its pointers.
struct Sink {
    std::string* body = nullptr;
    size_t requestBodySize = 0;
    FILE* file = nullptr;
    size_t received = 0;
    size_t limit = 0;
    bool overLimit = false;
    bool statusLine = false;
    HttpResponse* response = nullptr;
    bool endsOnStop = false;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    const char* abandoned = nullptr;  // why the transfer was given up
};

// Why the transfer must be given up now; nullptr: it goes on.
const char* AbandonReason(const Sink& sink) {
    // The stop is tested first, so its message wins when the deadline has passed too.
    if (sink.endsOnStop && gWebTransfersStopped) return kStoppedMessage;
    if (DeadlinePassed(sink.deadline)) return kDeadlineMessage;
    return nullptr;
}

// Called by libcurl about once a second at least, also while it waits.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(user);
    // A non-zero return makes libcurl fail with a code that cannot tell a stop from a deadline, so
    // the reason is kept here.
    sink->abandoned = AbandonReason(*sink);
    return sink->abandoned ? 1 : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Counted before anything is stored, so the chunk that crosses the limit is not kept. With a
    // limit of 10, chunks of 8 and 3 bytes give 11 and the second is refused; exactly 10 passes.
    sink->received += n;
    if (sink->limit && sink->received > sink->limit) {
        sink->overLimit = true;
        return 0;  // aborts the transfer
    }
    // With an element size of 1 the result is in bytes, so a short write (a full disk) differs
    // from n and libcurl ends the transfer with a write error.
    if (sink->file) return std::fwrite(data, 1, n, sink->file);
    sink->body->append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Trimmed in place: no copy of every header line.
    const std::string_view line = TrimView(std::string_view(data, n));
    if (line.substr(0, 5) == "HTTP/") {
        // A new status line (after a redirect or a 100): start over.
        sink->statusLine = true;
        sink->response->headers.clear();
        // "HTTP/1.1 404 Not Found" has its spaces at 8 and 12, so the reason is "Not Found".
        // "HTTP/2 200" has no second space and the reason stays empty.
        size_t sp1 = line.find(' ');
        size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
        sink->response->reason = sp2 == std::string::npos ? "" : std::string(line.substr(sp2 + 1));
    } else if (size_t colon = line.find(':'); colon != std::string::npos) {
        // Split at the first colon, so a value such as "10:20:30" keeps its own.
        sink->response->headers.emplace_back(TrimView(line.substr(0, colon)), TrimView(line.substr(colon + 1)));
        // A body of announced size is held in one allocation, not grown by doubling.
        const auto& [name, value] = sink->response->headers.back();
        int64_t announced = 0;
        // The announced size is only the server's word, so it must fit both the limit and
        // kMaxReserve. A Content-Length of 50000000 reserves nothing, and the body then grows as
        // it arrives.
        if (sink->body && strcasecmp(name.c_str(), "Content-Length") == 0 && TryStrToInt64(value, announced) &&
            announced > 0 && (!sink->limit || static_cast<size_t>(announced) <= sink->limit) &&
            static_cast<size_t>(announced) <= kMaxReserve)
            sink->body->reserve(static_cast<size_t>(announced));
    }
    return n;
}

bool IsTimeout(CURLcode rc) { return rc == CURLE_OPERATION_TIMEDOUT; }

// Whether the request had gone out whole when the transfer failed: a
// time-out that strikes afterwards is the server's silence, not a connection
// that never carried it. The library counts the request's bytes handed to
// the connection (headers, and the body sent with them) and the body's bytes
// uploaded, so no debug callback runs on every request for it.
bool RequestWentOut(CURL* c, const Sink& sink) {
    long requestBytes = 0;
    curl_off_t bodyBytes = 0;
    if (curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &requestBytes) != CURLE_OK ||
        curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &bodyBytes) != CURLE_OK)
        return false;
    // With a 500-byte body and 300 bytes uploaded this is false. A request without a body needs
    // only its headers to have gone out.
    return requestBytes > 0 && bodyBytes >= static_cast<curl_off_t>(sink.requestBodySize);
}

// Uses the code libcurl gives when OnProgress ends a transfer, so callers see the same kind of
// error whether a transfer was refused or cut. Nothing counts as sent.
[[noreturn]] void ThrowAbandoned(const char* why) {
    throw EHttpTransportError(why, CURLE_ABORTED_BY_CALLBACK, false, false, false, false, true);
}

// Expects the sink's destination and limit to be set already. Returns for any HTTP status, 404 and
// 500 included, and leaves resp.body for the caller to fill.
HttpResponse Perform(const HttpRequest& req, Sink& sink) {
    sink.endsOnStop = req.endsOnStop;
    sink.deadline = tDeadline;
    // Tested before a handle exists, so a refused request opens no connection.
    if (const char* why = AbandonReason(sink)) ThrowAbandoned(why);
    GlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw EHttpTransportError("Não foi possível iniciar o cliente HTTP", CURLE_FAILED_INIT, false, false);
    HttpResponse resp;
    sink.response = &resp;
    CURL* c = curl.get();
    // Starts empty, so that after a failure an empty buffer means libcurl gave no detail.
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    // Without this, libcurl may use SIGALRM to time out name lookups, which does not mix with
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    // An empty proxy string also overrides the proxy variables of the environment. With useProxy
    // set and no proxy named, neither option is touched and libcurl reads those variables.
    if (!req.useProxy) {
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    } else if (!req.proxy.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, req.proxy.c_str());
    }
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string caFile = req.caFile;
    if (caFile.empty())
        if (const char* env = std::getenv("PUMPTAGIO_CERTIFICADOS_CA"); env && *env) caFile = env;
    if (!caFile.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
        // Clears the default certificate directory, so that only the authorities in caFile count
        // for the server.
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    // The proxy's certificate is checked like the server's.
    curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, caFile.c_str());
    if (!req.acceptEncoding.empty()) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, req.acceptEncoding.c_str());
    if (req.followRedirects) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (req.connectTimeoutMs > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connectTimeoutMs);
    long timeoutMs = req.timeoutMs;
    if (sink.deadline) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*sink.deadline - std::chrono::steady_clock::now());
        // Rounded up and held at 1 or more, because 0 would mean no time-out to libcurl. With 4200
        // ms left, a timeoutMs of 30000 becomes 4200, and so does a timeoutMs of 0.
        const long leftMs = std::max(1L, static_cast<long>(left.count()));
        timeoutMs = timeoutMs > 0 ? std::min(timeoutMs, leftMs) : leftMs;
    }
    if (timeoutMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    // The progress callback runs on every turn of the transfer: only a
    // transfer that a stop or a deadline can end needs it.
    if (sink.endsOnStop || sink.deadline) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    }
    if (req.readTimeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl takes whole seconds, so the value is rounded up: 1500 ms gives 2 and 200 ms
        // gives 1.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, (req.readTimeoutMs + 999) / 1000));
    }
    if (req.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // NOBODY tells libcurl to expect no body in the answer; CUSTOMREQUEST would change only
        // the method word and leave it waiting for one.
        if (req.method == "HEAD")
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    sink.requestBodySize = 0;
    if (!req.body.empty() || req.method == "POST" || req.method == "PUT") {
        sink.requestBodySize = req.body.size();
        // libcurl keeps this pointer without copying, so req.body must stay unchanged until the
        // transfer ends. The explicit size lets the body hold NUL bytes, and an empty POST still
        // announces a length of 0.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }

    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, curl_slist_free_all);
    auto add = [&](const std::string& h) {
        // Append returns the head of the whole list, or null with the list untouched. The old head
        // is released before the reset because it is normally the same node, which reset would
        // otherwise free.
        curl_slist* n = curl_slist_append(list.get(), h.c_str());
        if (n) {
            list.release();
            list.reset(n);
        }
    };
    bool hasAccept = false, hasContentType = false;
    for (const auto& [k, v] : req.headers) {
        add(k + ": " + v);
        hasAccept |= strcasecmp(k.c_str(), "Accept") == 0;
        hasContentType |= strcasecmp(k.c_str(), "Content-Type") == 0;
    }
    // Only the headers we name: none of the library's own defaults.
    if (!hasAccept) add("Accept:");
    if (!hasContentType) add("Content-Type:");
    // A name with nothing after its colon removes the library's own header. With Expect left in,
    // libcurl may hold back a large body while it waits for a 100 answer.
    add("Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

    CURLcode rc = curl_easy_perform(c);
    const bool sent = RequestWentOut(c, sink);
    // An answer over the limit was being received: the request had gone out.
    if (sink.overLimit)
        throw EHttpTransportError("Resposta maior que o limite de " + std::to_string(sink.limit) + " bytes", rc,
                                  sink.statusLine, true, false, true);
    if (rc != CURLE_OK) {
        // The time-out cut to the deadline counts as the deadline.
        if (!sink.abandoned && IsTimeout(rc) && DeadlinePassed(sink.deadline)) sink.abandoned = kDeadlineMessage;
        // Reported with timedOut false, so a deadline does not look like the request's own
        // time-out to TimedOutAfterSend.
        if (sink.abandoned) throw EHttpTransportError(sink.abandoned, rc, sink.statusLine, false, false, sent, true);
        std::string msg = error[0] ? error : curl_easy_strerror(rc);
        throw EHttpTransportError(msg, rc, sink.statusLine, false, IsTimeout(rc), sent);
    }
    // After redirects this is the status of the last answer, matching the headers OnHeader kept.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resp.status);
    return resp;
}

}  // namespace

void StopWebTransfers() { gWebTransfersStopped = true; }
void ResumeWebTransfers() { gWebTransfersStopped = false; }
bool WebTransfersStopped() { return gWebTransfersStopped; }

HttpDeadline::HttpDeadline(std::chrono::milliseconds budget) : previous_(tDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // A nested deadline can only shorten: with 5 s left outside, an inner budget of 30 s still
    // ends after 5 s.
    tDeadline = previous_ ? std::min(*previous_, deadline) : deadline;
}

// Puts back what the constructor saw, so nested objects must end in reverse order, on the thread
// that made them. Local variables do this by themselves.
HttpDeadline::~HttpDeadline() { tDeadline = previous_; }

bool WebTransfersAbandoned() { return gWebTransfersStopped || DeadlinePassed(tDeadline); }

std::optional<std::chrono::steady_clock::time_point> WebDeadline() { return tDeadline; }

void ThrowIfWebAbandoned() {
    if (gWebTransfersStopped) ThrowAbandoned(kStoppedMessage);
    if (DeadlinePassed(tDeadline)) ThrowAbandoned(kDeadlineMessage);
}

// Looks at the present state as well as the error: even a refused connection counts once the stop
// is set or this thread's deadline has passed.
bool IsUnrepeatableHttpFailure(const std::exception& e) {
    if (const auto* t = dynamic_cast<const EHttpTransportError*>(&e); t && (t->BodyOverLimit() || t->Abandoned()))
        return true;
    return WebTransfersAbandoned();
}

std::string HttpResponse::Header(const std::string& name) const {
    // The first match wins when a header is repeated. An empty value and an absent header look the
    // same to the caller.
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return "";
}

HttpResponse HttpClient::Execute(const HttpRequest& request) {
    std::string body;
    Sink sink;
    sink.body = &body;
    sink.limit = request.maxBodyBytes;
    HttpResponse resp = Perform(request, sink);
    // Moved in only now because Perform builds its own response; the callbacks appended to the
    // local string.
    resp.body = std::move(body);
    return resp;
}

HttpResponse HttpClient::Download(const HttpRequest& request, const std::string& filePath) {
    // Opening empties an existing file before the transfer starts, and a throw closes it without
    // removing it.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(filePath.c_str(), "wb"), std::fclose);
    if (!file) throw EInOutError("Não foi possível criar o arquivo " + filePath);
    Sink sink;
    sink.file = file.get();
    sink.limit = request.maxBodyBytes;
    HttpResponse resp = Perform(request, sink);
    // The last bytes may still sit in the stdio buffer. Flushing here brings out a write error
    // that the closing done by unique_ptr would drop.
    if (std::fflush(file.get()) != 0) throw EInOutError("Falha ao gravar o arquivo " + filePath);
    return resp;
}

}  // namespace plat
