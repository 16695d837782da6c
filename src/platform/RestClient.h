#pragma once
// The REST client component over HttpClient: a client holds the base URL and
// the connection options, a request holds the method, the resource template,
// the parameters, the body, accept, accept-encoding, the time-out and a Tag,
// and keeps the response of its last execution, also after the client that
// executed it is gone.
//
//   auto client = std::make_unique<plat::RestClient>("https://host/api/");
//   client->SetRaiseExceptionOn500(false);
//   plat::RestRequest request;
//   request.SetClient(client.get());
//   request.SetMethod(plat::RestRequestMethod::rmPOST);
//   request.SetResource("{rotina}/{funcao}");
//   request.AddParameter("rotina", "MOSKARI_PDV", plat::RestParameterKind::pkURLSEGMENT);
//   request.AddBody(R"({"A":1})", "application/json");
//   request.Execute();
//   request.Response()->StatusCode();
//
// URL: the base URL and the resource joined by exactly one "/" (an empty
// resource leaves the base URL as it is); {name} becomes the value of the URL
// segment parameter of that name, percent-encoded unless doNotEncode.
// GET-or-POST parameters go in the query for GET and DELETE (and for any
// request that has a body); a POST, PUT or PATCH without body sends them as an
// application/x-www-form-urlencoded body. Header parameters are percent-encoded
// unless doNotEncode; a header name that is not an HTTP token, or a value with
// a line break, is refused (ERESTException) before anything is sent.
//
// Errors of Execute:
//   - ERESTException "Error receiving data: (12002) ..." when the time-out
//     struck after the whole request had been sent (the server did not answer
//     in time);
//   - ENetHTTPClientException for every other transport failure (refused,
//     unreachable, name not found, TLS refused, a time-out before the request
//     was sent, a dropped connection, a decoded body over 16 MiB);
//   - ERESTException "<status> <reason>" for a status of 500 or above when the
//     client's RaiseExceptionOn500 is true (the response is kept all the same);
//   - ERESTException for a request that cannot be built (no client, unknown
//     {name}, bad header, more than one body).
// Redirects are never followed: a 3xx is an answer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/RestParameters.h"

namespace plat {

enum class RestRequestMethod { rmGET, rmPOST, rmPUT, rmDELETE, rmPATCH };

// "GET", "POST", ...
const char* RestMethodName(RestRequestMethod method);

// The request's time-out when nobody sets it (milliseconds, whole exchange).
inline constexpr int kRestDefaultTimeoutMs = 30000;
// Largest decoded answer body a REST request accepts.
inline constexpr size_t kRestMaxBodyBytes = 16 * 1024 * 1024;
inline constexpr const char* kRestDefaultAccept = "application/json, text/plain; q=0.9, text/html;q=0.8";
// Message prefix of a time-out after the request was sent.
inline constexpr const char* kRestReceiveTimeoutPrefix = "Error receiving data: (12002) ";

// Percent-encodes every byte other than A-Z a-z 0-9 - . _ ~ (a URL segment,
// a query or form value, a header value without doNotEncode).
std::string PercentEncode(const std::string& text);
// Base URL and resource joined by exactly one "/"; the base URL alone when the
// resource is empty.
std::string JoinUrl(const std::string& baseUrl, const std::string& resource);

// Headers the REST client sets itself (Accept, Content-Type, User-Agent,
// Host, Content-Length, ...), compared without regard to case.
bool IsRestManagedHeader(const std::string& name);

class RestRequest;

class RestClient {
public:
    // http carries the requests (tests may hand in another; not owned);
    // null: a plain one of the client's own.
    explicit RestClient(std::string baseUrl = "", HttpClient* http = nullptr);
    // Requests attached to the client lose it (their responses stay).
    ~RestClient();
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    const std::string& BaseURL() const { return baseUrl_; }
    void SetBaseURL(const std::string& url) { baseUrl_ = url; }
    // true (the default): an answer of 500 or above raises ERESTException
    // after the response is stored; false: it is an answer like any other.
    bool RaiseExceptionOn500() const { return raiseExceptionOn500_; }
    void SetRaiseExceptionOn500(bool on) { raiseExceptionOn500_ = on; }
    // Charset of an answer whose Content-Type names none: "UTF-8" (the
    // default) or "ISO-8859-1"/"windows-1252" are decoded to UTF-8; empty
    // keeps the bytes as they came.
    const std::string& FallbackCharsetEncoding() const { return fallbackCharset_; }
    void SetFallbackCharsetEncoding(const std::string& charset) { fallbackCharset_ = charset; }
    const std::string& UserAgent() const { return userAgent_; }
    void SetUserAgent(const std::string& agent) { userAgent_ = agent; }
    // Proxy: off by default (a direct connection). On, the proxy named by
    // SetProxy, or when that is empty the environment's (https_proxy, ...).
    // Only requests to the remote services turn it on.
    bool UseProxy() const { return useProxy_; }
    void SetUseProxy(bool on) { useProxy_ = on; }
    const std::string& Proxy() const { return proxy_; }
    void SetProxy(const std::string& url) { proxy_ = url; }
    // PEM file of trusted authorities; empty: PUMPTAGIO_CERTIFICADOS_CA when
    // set, else the system store.
    const std::string& CaFile() const { return caFile_; }
    void SetCaFile(const std::string& path) { caFile_ = path; }
    // The HTTP client that carries the requests (tests may hand in another);
    // null: a plain one.
    void SetHttpClient(HttpClient* http) { http_ = http; }
    HttpClient& Http();

private:
    friend class RestRequest;
    void Attach(RestRequest* request);
    void Detach(RestRequest* request);

    std::string baseUrl_;
    bool raiseExceptionOn500_ = true;
    std::string fallbackCharset_ = "UTF-8";
    std::string userAgent_ = "Pumptagio RESTClient/1.0";
    bool useProxy_ = false;
    std::string proxy_;
    std::string caFile_;
    HttpClient* http_ = nullptr;
    HttpClient ownHttp_;
    std::vector<RestRequest*> attached_;
};

class RestResponse {
public:
    int StatusCode() const { return status_; }
    const std::string& StatusText() const { return statusText_; }
    // Answer headers as received; Header() looks a name up without regard
    // to case ("" when absent), HasHeader() tells absent from empty.
    const HttpHeaders& Headers() const { return headers_; }
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    std::string ContentType() const { return Header("Content-Type"); }
    std::string ContentEncoding() const { return Header("Content-Encoding"); }
    // The decompressed body decoded to UTF-8 (see FallbackCharsetEncoding).
    const std::string& Content() const { return content_; }
    // The content moved out, for a caller that keeps the answer and drops
    // the response: a large answer is not held twice. The content (and the
    // raw bytes, when no charset changed them) is empty afterwards, and the
    // JSON value is no longer read from it: a caller that wants both takes
    // the JSON value first.
    std::string TakeContent();
    // The decompressed body's bytes as they came (the content itself unless
    // a charset was converted: an answer is held once).
    const std::string& RawBytes() const { return raw_ ? *raw_ : content_; }
    // The content parsed as JSON (whatever the content type); nullptr when it
    // is not JSON. Parsed on the first call, not before: a caller that reads
    // the answer with a reader of its own costs no document.
    const Json* JSONValue() const;
    // The parsed content moved out (as TakeContent), so that a caller reads
    // the answer without parsing it again; JSONValue() is null afterwards.
    std::optional<Json> TakeJSONValue();
    // The URL the request went to.
    const std::string& FullRequestURI() const { return uri_; }

private:
    friend class RestRequest;
    int status_ = 0;
    std::string statusText_;
    HttpHeaders headers_;
    std::string content_;
    std::optional<std::string> raw_;  // only when a charset was converted
    // The JSON value, once read (jsonRead_); nothing reads it before.
    mutable std::optional<Json> json_;
    mutable bool jsonRead_ = false;
    std::string uri_;
};

class RestRequest {
public:
    RestRequest() = default;
    explicit RestRequest(RestClient* client) { SetClient(client); }
    ~RestRequest();
    RestRequest(const RestRequest&) = delete;
    RestRequest& operator=(const RestRequest&) = delete;

    // Not owned; a client that is freed detaches itself.
    RestClient* Client() const { return client_; }
    void SetClient(RestClient* client);

    RestRequestMethod Method() const { return method_; }
    void SetMethod(RestRequestMethod method) { method_ = method; }
    const std::string& Resource() const { return resource_; }
    void SetResource(const std::string& resource) { resource_ = resource; }
    // Default kRestDefaultAccept.
    const std::string& Accept() const { return accept_; }
    void SetAccept(const std::string& accept) { accept_ = accept; }
    // "gzip" asks for a compressed answer, which Content() gives decompressed;
    // empty (the default) asks for none.
    const std::string& AcceptEncoding() const { return acceptEncoding_; }
    void SetAcceptEncoding(const std::string& encoding) { acceptEncoding_ = encoding; }
    // Milliseconds for the whole exchange; default kRestDefaultTimeoutMs;
    // 0 or less: none.
    int Timeout() const { return timeoutMs_; }
    void SetTimeout(int ms) { timeoutMs_ = ms; }
    // A number for the caller's own use (the answer handling skips reports
    // for a request whose Tag is 1).
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    RestParameterList& Params() { return params_; }
    const RestParameterList& Params() const { return params_; }
    // Add or replace by name within the kind.
    RestParameter& AddParameter(const std::string& name, const std::string& value,
                                RestParameterKind kind = RestParameterKind::pkGETorPOST, bool doNotEncode = false);
    RestParameter& AddAuthParameter(const std::string& name, const std::string& value,
                                    RestParameterKind kind = RestParameterKind::pkGETorPOST, bool doNotEncode = false);
    // The body, replacing any earlier body parameters.
    void AddBody(const std::string& body, const std::string& contentType = "application/json");
    void ClearBody();
    // The first body parameter's value; "" when none.
    std::string Body() const;

    // Sends the request through its client and stores the answer (see the
    // errors above). A failed execution leaves no response.
    void Execute();
    // The answer of the last execution; nullptr before one or after a failed one.
    RestResponse* Response() { return response_.get(); }
    const RestResponse* Response() const { return response_.get(); }
    // The URL Execute would send to (query included).
    std::string FullRequestURI() const;

private:
    friend class RestClient;
    HttpRequest Build() const;

    RestClient* client_ = nullptr;
    RestRequestMethod method_ = RestRequestMethod::rmGET;
    std::string resource_;
    std::string accept_ = kRestDefaultAccept;
    std::string acceptEncoding_;
    int timeoutMs_ = kRestDefaultTimeoutMs;
    int tag_ = 0;
    RestParameterList params_;
    std::unique_ptr<RestResponse> response_;
};

}  // namespace plat
