/*
 * Answers HTTP requests from scripted rules first and from three built-in services otherwise. The
 * constructor parses the rules, binds the port and starts a thread for the accept loop. Handle
 * then picks a rule and records the request under the lock, and waits, drops or answers with the
 * lock released. The built-in services form a chain: TokenPdv issues a refresh token, AccessToken
 * trades it for an access token, and Registro demands that one. Handlers and public methods share
 * one Impl. Stop wakes the waiting handlers before it joins the server's thread.
 */
#include "WebServiceSim.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "DropConnection.h"
#include "SimRules.h"

namespace wssim {

namespace {

using OJson = nlohmann::ordered_json;

constexpr const char* kTokenPdvPath = "/MOSKARI_PDV/TOKEN_PDV";
constexpr const char* kAccessTokenPath = "/access_token";
constexpr const char* kRegistroPath = "/MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string FormDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // Form encoding writes a blank as '+'; a literal plus arrives as %2B.
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            // For %41 this gives 4 * 16 + 1 = 65, the letter A. An incomplete or non-hex escape is
            // copied as it stands by the branch below.
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> FormFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::istringstream in(body);
    for (std::string pair; std::getline(in, pair, '&');) {
        size_t eq = pair.find('=');
        // The body is cut at '&' and '=' before decoding, so %26 or %3D inside a value does not
        // split it. Without '=' eq is npos and substr takes the whole piece as the name.
        std::string k = FormDecode(pair.substr(0, eq));
        std::string v = eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1));
        // emplace keeps the first value when a name is repeated.
        fields.emplace(k, v);
    }
    return fields;
}

// The server library puts these connection details among the request's headers; Record leaves them
// out because the client did not send them.
bool IsPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

void Json(httplib::Response& res, int status, const OJson& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void Text(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "text/plain");
}

}  // namespace

struct WebServiceSim::Impl {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    // Makes Stop idempotent. It is read without the lock, so Stop must not be called from two
    // threads at once.
    bool stopped = false;

    // Guards the rules, requests, tokens, devices, log and rng, because the server library runs
    // handlers on several threads. The options, server and port are set before serving starts and
    // are read without it.
    mutable std::mutex mutex;
    // Serves two kinds of waiter: Wait, woken by stopping, and WaitForRequests, woken by a new
    // record. Each checks its own condition, so notify_all is needed.
    mutable std::condition_variable cv;
    bool stopping = false;
    // Separate lists let ClearRules empty only the added rules and a reload replace only the
    // file's.
    std::vector<Rule> optionRules, addedRules, fileRules;
    // The last script text that parsed, compared with the file to notice a change.
    std::string fileText;
    std::vector<nlohmann::json> requests;
    uint64_t seq = 0;
    std::vector<std::string> refreshTokens, accessTokens;
    std::map<std::pair<std::string, std::string>, int> devices;
    int nextDevice = 0;
    std::ofstream log;
    std::mt19937_64 rng{std::random_device{}()};

    // Under the lock.
    std::string FreshToken() {
        static const char* hex = "0123456789abcdef";
        std::string t;
        for (int i = 0; i < 32; ++i) t += hex[rng() & 15];
        return t;
    }

    // Under the lock: picks up a changed script file.
    void ReloadFile() {
        if (options.scriptFile.empty()) return;
        std::ifstream in(options.scriptFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // A script file that cannot be read counts as empty, so deleting it drops its rules.
        std::string text = in ? ss.str() : "";
        if (text == fileText) return;
        try {
            // If parsing throws, the old rules and fileText both stay, so the bad text is tried
            // and reported again at the next request. A successful reload starts the new rules
            // with used at 0.
            fileRules = ParseRules(text);
            fileText = text;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "webservice_sim: %s\n", e.what());
        }
    }

    // Under the lock: the rule that answers, counted as used; nullopt: none.
    std::optional<Rule> Pick(const std::string& method, const std::string& path) {
        ReloadFile();
        // Earlier lists win. A rule that is used up is passed over and a later one may answer:
        // with times=2 the third request goes on down the lists, and times=0 never answers.
        for (auto* list : {&optionRules, &addedRules, &fileRules})
            for (auto& r : *list)
                if (!r.UsedUp() && r.Matches(method, path)) {
                    ++r.used;
                    // Returns a copy, so the handler can go on using the rule after the lock is
                    // released, even if the lists change.
                    return r;
                }
        return std::nullopt;
    }

    void Record(const httplib::Request& req, const std::string& ruleText) {
        nlohmann::ordered_json headers = nlohmann::ordered_json::object();
        // For a header sent more than once, only the first value is kept.
        for (const auto& [k, v] : req.headers)
            if (!IsPseudoHeader(k) && !headers.contains(k)) headers[k] = v;
        std::string query;
        if (size_t q = req.target.find('?'); q != std::string::npos) query = req.target.substr(q + 1);
        // The count starts at 1 and goes on after ClearRequests, so seq is not an index into
        // requests.
        nlohmann::ordered_json line = {{"seq", ++seq},     {"method", req.method}, {"path", req.path},
                                       {"query", query},   {"target", req.target}, {"headers", headers},
                                       {"body", req.body}, {"rule", ruleText}};
        if (log.is_open()) {
            // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8; the
            // default one would throw on a binary body.
            log << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            log.flush();
        }
        // Goes through text to turn the ordered object into a plain json one, with the same
        // replacements as the log line.
        requests.push_back(nlohmann::json::parse(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
        cv.notify_all();
    }

    // Waits `ms` (for ever when negative) unless the service stops first.
    void Wait(int ms) {
        // Call without holding the mutex, which is not recursive. Once stopping is set, this
        // returns at once.
        std::unique_lock<std::mutex> lock(mutex);
        if (ms < 0)
            cv.wait(lock, [&] { return stopping; });
        else
            cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        std::optional<Rule> rule;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Picking and recording share one lock, so seq follows the order in which rules were
            // used up. The record comes before any delay or drop, which lets WaitForRequests see a
            // request that is still hanging.
            rule = Pick(req.method, req.path);
            Record(req, rule ? rule->text : "");
        }
        if (!rule) {
            BuiltIn(req, res);
            return;
        }
        // The delay comes before the drop, so delay=500 answer=reset resets after half a second.
        // The lock is free here, and other requests go on meanwhile.
        if (rule->delayMs > 0) Wait(rule->delayMs);
        switch (rule->drop) {
            case Drop::Hang:
                // Only Stop ends this wait; the shutdown then keeps an answer from reaching the
                // client.
                Wait(-1);
                simcommon::DropConnection(req, false);
                return;
            case Drop::Close:
                simcommon::DropConnection(req, false);
                return;
            case Drop::Reset:
                simcommon::DropConnection(req, true);
                return;
            case Drop::None:
                break;
        }
        // A rule can thus just delay a built-in answer or add headers to it: path=/access_token
        // delay=500 still issues a token. With status=500 and no body, the answer is empty.
        if (rule->status == 200 && !rule->hasBody) {
            BuiltIn(req, res);
        } else {
            res.status = rule->status;
            std::string body = rule->body;
            if (!rule->bodyFile.empty()) {
                // One read of the whole file: a character at a time, a 16 MiB
                // answer took seconds of a session's 5 s on a busy machine.
                std::ifstream in(rule->bodyFile, std::ios::binary | std::ios::ate);
                // The stream was opened at its end, so tellg is the file's size. A file that
                // cannot be opened gives size 0 and an empty body.
                body.resize(in ? static_cast<size_t>(in.tellg()) : 0);
                in.seekg(0);
                in.read(body.data(), static_cast<std::streamsize>(body.size()));
                // Cuts the body to what was really read, in case the file shrank after it was
                // measured.
                body.resize(static_cast<size_t>(in.gcount()));
            }
            res.set_content(std::move(body), rule->contentType.c_str());
        }
        // Reached by built-in answers too, so header.<Name> works without a body.
        for (const auto& [k, v] : rule->headers) res.set_header(k.c_str(), v);
    }

    // Call with the lock released, because the services take it themselves. Path and method must
    // both match, so a GET on a service's path gets 404.
    void BuiltIn(const httplib::Request& req, httplib::Response& res) {
        if (req.path == kTokenPdvPath && req.method == "POST") return TokenPdv(req, res);
        if (req.path == kAccessTokenPath && req.method == "POST") return AccessToken(req, res);
        if (req.path == kRegistroPath && req.method == "POST") return Registro(req, res);
        Text(res, 404, "Not Found");
    }

    void TokenPdv(const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, bad JSON gives a discarded value that fails is_object below
        // and so gets the 400.
        OJson packet = OJson::parse(req.body, nullptr, false);
        if (!packet.is_object() || !packet.contains("VERSAO") || !packet["VERSAO"].is_string() ||
            !packet.contains("UNIDADE_NEGOCIO") || !packet["UNIDADE_NEGOCIO"].is_number_integer())
            return Json(res, 400, {{"RET", 1}, {"DET", "Pacote TOKEN_PDV invalido"}});
        std::lock_guard<std::mutex> lock(mutex);
        std::string refresh = FreshToken();
        refreshTokens.push_back(refresh);
        OJson answer;
        answer["TOK_CD_REDE"] = options.rede;
        answer["TOK_CD_UNIDADE_NEGOCIO"] = packet["UNIDADE_NEGOCIO"];
        answer["TOK_CD_USUARIO"] = options.usuario;
        answer["TOK_CD_PERFIL"] = options.perfil;
        answer["TOK_CD_PERFIL_SERVIDOR"] = options.perfilServidor;
        answer["TOK_CD_BANCO_DADOS"] = options.bancoDados;
        // The token goes out as TOK_TX_REFRESH_TOKEN but AccessToken looks for
        // TOK_DS_REFRESH_TOKEN, so the client has to rename the field.
        answer["TOK_TX_REFRESH_TOKEN"] = refresh;
        Json(res, 200, answer);
    }

    void AccessToken(const httplib::Request& req, httplib::Response& res) {
        // Only the start is compared, so a charset parameter after the type is accepted.
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
            return Text(res, 401, "Formulario com code esperado");
        auto fields = FormFields(req.body);
        auto code = fields.find("code");
        if (code == fields.end()) return Text(res, 401, "code ausente");
        OJson token = OJson::parse(code->second, nullptr, false);
        std::lock_guard<std::mutex> lock(mutex);
        // The type checks must come before get, which throws on a value that is not a string. A
        // refresh token stays in the list after use and can be exchanged again.
        if (!token.is_object() || !token.contains("TOK_DS_REFRESH_TOKEN") ||
            !token["TOK_DS_REFRESH_TOKEN"].is_string() ||
            std::find(refreshTokens.begin(), refreshTokens.end(), token["TOK_DS_REFRESH_TOKEN"].get<std::string>()) ==
                refreshTokens.end())
            return Text(res, 401, "Refresh token invalido");
        std::string access = FreshToken();
        accessTokens.push_back(access);
        // expires_in is only reported: Registro accepts an issued access token however old it is.
        Json(res, 200, {{"access_token", access}, {"expires_in", options.expiresIn}});
    }

    void Registro(const httplib::Request& req, httplib::Response& res) {
        std::string auth = req.get_header_value("Authorization");
        std::lock_guard<std::mutex> lock(mutex);
        const bool bearer = auth.rfind("Bearer ", 0) == 0 &&
                            std::find(accessTokens.begin(), accessTokens.end(), auth.substr(7)) != accessTokens.end();
        if (!bearer) return Text(res, 401, "Token de acesso invalido");
        OJson body = OJson::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("dispositivoSistema") || !body["dispositivoSistema"].is_object())
            return Json(res, 400, {{"RET", 1}, {"DET", "dispositivoSistema ausente"}});
        const OJson& d = body["dispositivoSistema"];
        // d is const, so operator[] must not be used for a key that is missing; contains is tested
        // first. A missing or non-string field becomes empty and is refused below.
        auto text = [&](const char* k) { return d.contains(k) && d[k].is_string() ? d[k].get<std::string>() : ""; };
        auto key = std::make_pair(text("sidDsSistema"), text("sidDsDispositivoMac"));
        if (key.first.empty() || key.second.empty())
            return Json(res, 400, {{"RET", 1}, {"DET", "sidDsSistema e sidDsDispositivoMac obrigatorios"}});
        // An existing device keeps its code, and only a new pair takes the next one: from 57,
        // devices A, B, A get 57, 58, 57. Refused requests return earlier and use up no code.
        auto [it, added] = devices.emplace(key, 0);
        if (added) it->second = nextDevice++;
        OJson answer;
        answer["RET"] = 0;
        // The double braces make an object of one key and value; single braces would make an array
        // of two elements.
        answer["OBJ"] = {{"SID_CD_SISTEMA_DISPOSITIVO", it->second}};
        Json(res, 200, answer);
    }
};

WebServiceSim::WebServiceSim(Options options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.options = std::move(options);
    s.nextDevice = s.options.firstDeviceCode;
    for (const auto& r : s.options.rules) s.optionRules.push_back(ParseRule(r));
    // No lock is needed, since no other thread runs yet. Unlike a bad option rule, a bad script
    // file is printed to stderr and does not throw.
    s.ReloadFile();
    if (!s.options.logFile.empty()) {
        s.log.open(s.options.logFile, std::ios::app | std::ios::binary);
        if (!s.log) throw std::runtime_error("nao foi possivel abrir " + s.options.logFile);
    }
    if (s.options.tls) {
        auto ssl = std::make_unique<httplib::SSLServer>(s.options.certFile.c_str(), s.options.keyFile.c_str());
        if (!ssl->is_valid()) throw std::runtime_error("certificado ou chave invalidos: " + s.options.certFile);
        s.server = std::move(ssl);
    } else {
        s.server = std::make_unique<httplib::Server>();
    }
    // One handler takes each path of the methods registered below, so rules can answer paths that
    // no built-in service knows. It captures this, so the object must stay where it was built.
    httplib::Server::Handler handler = [this](const httplib::Request& req, httplib::Response& res) {
        impl_->Handle(req, res);
    };
    s.server->Get(".*", handler);
    s.server->Post(".*", handler);
    s.server->Put(".*", handler);
    s.server->Delete(".*", handler);
    s.server->Patch(".*", handler);
    if (s.options.port == 0) {
        // Binding is separate from listening so that the port is known, and a failure can be
        // thrown, before the thread starts.
        s.port = s.server->bind_to_any_port(s.options.address);
        if (s.port <= 0) throw std::runtime_error("nao foi possivel escutar em " + s.options.address);
    } else {
        if (!s.server->bind_to_port(s.options.address, s.options.port))
            throw std::runtime_error("nao foi possivel escutar em " + s.options.address + ":" +
                                     std::to_string(s.options.port));
        s.port = s.options.port;
    }
    // The failures checked above throw before this thread exists; unwinding past a joinable
    // std::thread would end the program.
    s.thread = std::thread([this] { impl_->server->listen_after_bind(); });
    // stop() is ignored until the accept loop runs.
    while (!s.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WebServiceSim::~WebServiceSim() { Stop(); }

void WebServiceSim::Stop() {
    Impl& s = *impl_;
    if (s.stopped) return;
    s.stopped = true;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Set and announced first: the server's thread waits for its running handlers, so a
        // hanging one would block the join below for ever.
        s.stopping = true;
        s.cv.notify_all();
    }
    s.server->stop();
    if (s.thread.joinable()) s.thread.join();
}

int WebServiceSim::Port() const { return impl_->port; }

std::string WebServiceSim::BaseUrl() const {
    return std::string(impl_->options.tls ? "https://" : "http://") + impl_->options.address + ":" +
           std::to_string(impl_->port) + "/";
}

void WebServiceSim::AddRule(const std::string& rule) {
    // Parsed before the lock is taken, so a bad rule throws with the list unchanged.
    Rule r = ParseRule(rule);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->addedRules.push_back(std::move(r));
}

void WebServiceSim::ClearRules() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->addedRules.clear();
}

std::vector<nlohmann::json> WebServiceSim::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

std::vector<nlohmann::json> WebServiceSim::Requests(const std::string& path) const {
    std::vector<nlohmann::json> out;
    // Works on the copy the other overload returns; that call takes the lock, so it must not be
    // held here.
    for (auto& r : Requests())
        if (r["path"] == path) out.push_back(r);
    return out;
}

bool WebServiceSim::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Counts the requests now in memory, so after ClearRequests the count begins again from zero.
    return impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return impl_->requests.size() >= count; });
}

void WebServiceSim::ClearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
}

std::vector<std::string> WebServiceSim::RefreshTokens() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->refreshTokens;
}

std::vector<std::string> WebServiceSim::AccessTokens() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->accessTokens;
}

}  // namespace wssim
