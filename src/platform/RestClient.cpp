/*
 * Turns a request's parameters into an HTTP exchange and its answer into a stored response.
 * Execute has Build assemble the URL, headers and body from the one parameter list, where a
 * parameter's kind decides its place; it then sends the result through the client's HttpClient,
 * rewords transport errors and decodes the content. Client and requests point at each other
 * without ownership, so each side unlinks itself on destruction. A client must be set before
 * Execute.
 */
#include "platform/RestClient.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

// The sizes are compared first because strcasecmp stops at a NUL, which would make strings
// differing only after one look equal.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool IsTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    static const std::string extra = "!#$%&'*+-.^_`|~";
    return extra.find(static_cast<char>(c)) != std::string::npos;
}

// The explicit length 3 keeps the NUL in the search set; built from the bare literal, the string
// would end before it.
bool HasLineBreakOrNul(const std::string& v) { return v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

std::string Encoded(const RestParameter& p) { return p.doNotEncode ? p.value : PercentEncode(p.value); }

// The resource with each {name} replaced by its URL segment parameter.
std::string ExpandResource(const std::string& resource, const RestParameterList& params) {
    // Copies the text between placeholders and substitutes each name: "a/{x}/b" with x = "1 2"
    // gives "a/1%202/b". Scanning resumes after the closing brace in the template, so braces
    // inside a value are not expanded again.
    std::string out;
    size_t i = 0;
    while (i < resource.size()) {
        size_t open = resource.find('{', i);
        if (open == std::string::npos) {
            out += resource.substr(i);
            break;
        }
        size_t close = resource.find('}', open + 1);
        if (close == std::string::npos) throw ERESTException("Recurso com '{' sem '}': " + resource);
        out += resource.substr(i, open - i);
        std::string name = resource.substr(open + 1, close - open - 1);
        const RestParameter* p = params.ParameterByName(name, RestParameterKind::pkURLSEGMENT);
        if (!p) throw ERESTException("Parâmetro de URL não informado: " + name);
        out += Encoded(*p);
        i = close + 1;
    }
    return out;
}

// Builds name=value pairs joined by '&' from the parameters that take accepts, in list order.
// Names are percent-encoded even when doNotEncode leaves the value as given.
std::string JoinPairs(const RestParameterList& params, bool (*take)(const RestParameter&)) {
    std::string out;
    for (const auto& p : params) {
        if (!take(p)) continue;
        if (!out.empty()) out += '&';
        out += PercentEncode(p.name) + "=" + Encoded(p);
    }
    return out;
}

bool MethodHasForm(RestRequestMethod m) {
    return m == RestRequestMethod::rmPOST || m == RestRequestMethod::rmPUT || m == RestRequestMethod::rmPATCH;
}

// The charset parameter of a Content-Type, lower case and unquoted; "" when none.
std::string CharsetOf(const std::string& contentType) {
    std::string lower = LowerCase(contentType);
    size_t at = lower.find("charset=");
    if (at == std::string::npos) return "";
    // 8 is the length of "charset=". For text/plain; charset="ISO-8859-1"; x=1 the steps leave the
    // quoted value, then iso-8859-1.
    std::string v = lower.substr(at + 8);
    if (size_t end = v.find(';'); end != std::string::npos) v = v.substr(0, end);
    v = Trim(v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

// Whether the charset's text is converted to UTF-8: Latin-1 and
// Windows-1252 are; UTF-8, ASCII, none or one we do not know are taken as
// the bytes came.
bool ConvertedCharset(std::string charset) {
    charset = LowerCase(Trim(charset));
    return charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252" || charset == "cp1252";
}

}  // namespace

const char* RestMethodName(RestRequestMethod method) {
    switch (method) {
        case RestRequestMethod::rmGET:
            return "GET";
        case RestRequestMethod::rmPOST:
            return "POST";
        case RestRequestMethod::rmPUT:
            return "PUT";
        case RestRequestMethod::rmDELETE:
            return "DELETE";
        case RestRequestMethod::rmPATCH:
            return "PATCH";
    }
    return "GET";
}

// Works byte by byte, so a multi-byte character gives several escapes: a space (0x20) becomes %20,
// and é in UTF-8 (C3 A9) becomes %C3%A9. The unsigned char keeps the shift and the table index
// within 0 to 15.
std::string PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string JoinUrl(const std::string& baseUrl, const std::string& resource) {
    if (resource.empty()) return baseUrl;
    size_t end = baseUrl.find_last_not_of('/');
    std::string base = end == std::string::npos ? "" : baseUrl.substr(0, end + 1);
    size_t start = resource.find_first_not_of('/');
    std::string res = start == std::string::npos ? "" : resource.substr(start);
    return base + "/" + res;
}

bool IsRestManagedHeader(const std::string& name) {
    static const char* names[] = {"Accept",     "Accept-Encoding",   "Content-Type", "Content-Length", "User-Agent",
                                  "Host",       "Transfer-Encoding", "Connection",   "Expect",         "TE",
                                  "Keep-Alive", "Upgrade",           "Trailer"};
    for (const char* n : names)
        if (SameText(name, n)) return true;
    return false;
}

// ---- RestClient ----

RestClient::RestClient(std::string baseUrl, HttpClient* http) : baseUrl_(std::move(baseUrl)), http_(http) {}

RestClient::~RestClient() {
    // Requests may outlive the client; with the pointer cleared, their destructors do not call
    // Detach on a freed object.
    for (RestRequest* r : attached_) r->client_ = nullptr;
}

HttpClient& RestClient::Http() { return http_ ? *http_ : ownHttp_; }

void RestClient::Attach(RestRequest* request) {
    // A request is listed once, however often it is attached.
    if (std::find(attached_.begin(), attached_.end(), request) == attached_.end()) attached_.push_back(request);
}

void RestClient::Detach(RestRequest* request) { std::erase(attached_, request); }

// ---- RestResponse ----

std::string RestResponse::Header(const std::string& name) const {
    for (const auto& [k, v] : headers_)
        if (SameText(k, name)) return v;
    return "";
}

bool RestResponse::HasHeader(const std::string& name) const {
    return std::any_of(headers_.begin(), headers_.end(), [&](const auto& h) { return SameText(h.first, name); });
}

std::string RestResponse::TakeContent() {
    jsonRead_ = true;  // what was read stays; nothing is read from the emptied content
    return std::move(content_);
}

const Json* RestResponse::JSONValue() const {
    if (!jsonRead_) {
        // The flag is set even when parsing fails, so text that is not JSON is parsed once and
        // later calls return null at once.
        json_ = ParseJson(content_);
        jsonRead_ = true;
    }
    return json_ ? &*json_ : nullptr;
}

std::optional<Json> RestResponse::TakeJSONValue() {
    // Forces the parse if it has not happened yet. Moving from an optional leaves it engaged with
    // a moved-from value, so the reset is what makes JSONValue return null afterwards.
    JSONValue();
    std::optional<Json> json = std::move(json_);
    json_.reset();
    return json;
}

// ---- RestRequest ----

RestRequest::~RestRequest() {
    if (client_) client_->Detach(this);
}

void RestRequest::SetClient(RestClient* client) {
    // Returning early for the same client avoids a needless detach and attach. Otherwise the old
    // client must forget this request first, or its destructor would later clear a link that
    // belongs to the new one.
    if (client_ == client) return;
    if (client_) client_->Detach(this);
    client_ = client;
    if (client_) client_->Attach(this);
}

RestParameter& RestRequest::AddParameter(const std::string& name, const std::string& value, RestParameterKind kind,
                                         bool doNotEncode) {
    return params_.AddItem(name, value, kind, doNotEncode);
}

RestParameter& RestRequest::AddAuthParameter(const std::string& name, const std::string& value, RestParameterKind kind,
                                             bool doNotEncode) {
    RestParameter& p = params_.AddItem(name, value, kind, doNotEncode);
    p.authentication = true;
    return p;
}

void RestRequest::AddBody(const std::string& body, const std::string& contentType) {
    ClearBody();
    RestParameter p;
    p.name = "body";
    p.value = body;
    p.kind = RestParameterKind::pkREQUESTBODY;
    // The body goes out exactly as given, without percent-encoding.
    p.doNotEncode = true;
    p.contentType = contentType;
    params_.Add(p);
}

void RestRequest::ClearBody() { params_.DeleteKind(RestParameterKind::pkREQUESTBODY); }

std::string RestRequest::Body() const {
    const RestParameter* p = params_.FirstOfKind(RestParameterKind::pkREQUESTBODY);
    return p ? p->value : "";
}

std::string RestRequest::FullRequestURI() const {
    std::string url = JoinUrl(client_ ? client_->BaseURL() : "", ExpandResource(resource_, params_));
    const bool hasBody = params_.FirstOfKind(RestParameterKind::pkREQUESTBODY) != nullptr;
    // GET and DELETE have no form body, and an explicit body takes the form's place; in both cases
    // GET-or-POST parameters move to the query. A POST without a body leaves them for Build to put
    // in the form, so they are not sent twice.
    const bool formInQuery = !MethodHasForm(method_) || hasBody;
    std::string query;
    if (formInQuery)
        query = JoinPairs(params_, [](const RestParameter& p) {
            return p.kind == RestParameterKind::pkGETorPOST || p.kind == RestParameterKind::pkQUERY;
        });
    else
        query = JoinPairs(params_, [](const RestParameter& p) { return p.kind == RestParameterKind::pkQUERY; });
    // The resource or base URL may already carry a query: "x?a=1" with b=2 becomes "x?a=1&b=2".
    if (!query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    return url;
}

HttpRequest RestRequest::Build() const {
    HttpRequest hr;
    hr.method = RestMethodName(method_);
    hr.url = FullRequestURI();
    hr.followRedirects = false;
    // A negative time-out is passed on as 0.
    hr.timeoutMs = timeoutMs_ > 0 ? timeoutMs_ : 0;
    hr.maxBodyBytes = kRestMaxBodyBytes;
    hr.acceptEncoding = acceptEncoding_;
    hr.useProxy = client_->UseProxy();
    hr.proxy = client_->Proxy();
    hr.caFile = client_->CaFile();
    hr.endsOnStop = true;  // the web services: a stopping service does not wait for them

    int bodies = 0;
    // AddBody replaces an earlier body, but Params gives direct access to the list, so several can
    // still be present. They are refused rather than one being picked silently.
    for (const auto& p : params_) bodies += p.kind == RestParameterKind::pkREQUESTBODY;
    if (bodies > 1) throw ERESTException("A requisição tem mais de um corpo");
    const RestParameter* body = params_.FirstOfKind(RestParameterKind::pkREQUESTBODY);

    // A header parameter of the same name takes precedence over the default below, which would
    // otherwise be added as a second header.
    auto hasHeaderParam = [&](const char* name) {
        const RestParameter* p = params_.ParameterByName(name, RestParameterKind::pkHTTPHEADER);
        return p != nullptr;
    };
    if (!accept_.empty() && !hasHeaderParam("Accept")) hr.headers.emplace_back("Accept", accept_);
    if (!client_->UserAgent().empty() && !hasHeaderParam("User-Agent"))
        hr.headers.emplace_back("User-Agent", client_->UserAgent());
    std::string contentType;
    if (body) {
        hr.body = body->value;
        contentType = body->contentType;
    } else if (MethodHasForm(method_)) {
        hr.body = JoinPairs(params_, [](const RestParameter& p) { return p.kind == RestParameterKind::pkGETorPOST; });
        if (!hr.body.empty()) contentType = "application/x-www-form-urlencoded";
    }
    if (!contentType.empty() && !hasHeaderParam("Content-Type")) hr.headers.emplace_back("Content-Type", contentType);
    for (const auto& p : params_) {
        if (p.kind != RestParameterKind::pkHTTPHEADER) continue;
        if (p.name.empty() || !std::all_of(p.name.begin(), p.name.end(),
                                           [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
            throw ERESTException("Nome de cabeçalho inválido: " + p.name);
        // The check runs on the value as it will be sent: encoding turns a line break into %0D or
        // %0A, so only a doNotEncode value can fail here. Letting one through would allow a value
        // to start another header line.
        std::string value = Encoded(p);
        if (HasLineBreakOrNul(value)) throw ERESTException("Valor inválido no cabeçalho " + p.name);
        hr.headers.emplace_back(p.name, value);
    }
    return hr;
}

void RestRequest::Execute() {
    if (!client_) throw ERESTException("Nenhum cliente REST atribuído à requisição");
    // Dropped before building, so a build or transport failure does not leave the previous answer
    // looking like this one.
    response_.reset();
    HttpRequest hr = Build();
    HttpResponse answer;
    try {
        answer = client_->Http().Execute(hr);
    } catch (const EHttpTransportError& e) {
        // A time-out after sending gets its own exception type and prefix, because the server may
        // already have acted on the request.
        if (e.TimedOutAfterSend())
            throw ERESTException(std::string(kRestReceiveTimeoutPrefix) + "The operation timed out");
        // Same failure in the platform's words; what it was stays readable.
        throw EHttpTransportError(
            std::string(e.RequestSent() ? "Error receiving data: " : "Error sending data: ") + e.message(),
            e.CurlCode(), e.StatusLineReceived(), e.BodyOverLimit(), e.TimedOut(), e.RequestSent(), e.Abandoned());
    }
    auto r = std::make_unique<RestResponse>();
    r->status_ = static_cast<int>(answer.status);
    r->statusText_ = answer.reason;
    r->headers_ = std::move(answer.headers);
    const std::string charset = CharsetOf(r->Header("Content-Type"));
    // The fallback charset counts only when the answer names none; a named but unrecognised
    // charset leaves the bytes unchanged.
    if (ConvertedCharset(charset.empty() ? client_->FallbackCharsetEncoding() : charset)) {
        // Conversion must come before the move, which gives up the body. The original bytes are
        // kept only here, where they differ from the content.
        r->content_ = Cp1252ToUtf8(answer.body);
        r->raw_ = std::move(answer.body);
    } else {
        r->content_ = std::move(answer.body);
    }
    r->uri_ = hr.url;
    // Stored before the status check, so a caller catching the exception for a 503 can still read
    // its headers and content.
    response_ = std::move(r);
    if (client_->RaiseExceptionOn500() && response_->status_ >= 500)
        throw ERESTException(std::to_string(response_->status_) + " " + response_->statusText_);
}

}  // namespace plat
