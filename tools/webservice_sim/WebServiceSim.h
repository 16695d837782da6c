#pragma once
// The maker's web services, simulated on a loopback address for the tests
// and the demo (in-process through this class, or as the program
// webservice_sim). HTTP or TLS; a JSON or text answer is gzip-compressed when
// the request accepts gzip.
//
// Built-in services (paths from the base URL, BaseUrl()):
//   POST /MOSKARI_PDV/TOKEN_PDV   packet {"VERSAO":"...","UNIDADE_NEGOCIO":n}
//        (a JSON object with a string VERSAO and an integer UNIDADE_NEGOCIO;
//        else 400 {"RET":1,"DET":"..."}) answers the session token:
//        {"TOK_CD_REDE":..,"TOK_CD_UNIDADE_NEGOCIO":n,"TOK_CD_USUARIO":..,
//         "TOK_CD_PERFIL":..,"TOK_CD_PERFIL_SERVIDOR":..,"TOK_CD_BANCO_DADOS":..,
//         "TOK_TX_REFRESH_TOKEN":"<fresh>"}
//   POST /access_token   form field `code`: the session token's JSON, whose
//        "TOK_DS_REFRESH_TOKEN" must be a refresh token this service issued;
//        answers {"access_token":"<fresh>","expires_in":<expiresIn>}, else 401
//        with a plain-text reason.
//   POST /MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO   needs "Authorization:
//        Bearer <an issued access token>" (else 401); body
//        {"dispositivoSistema":{...}} answers
//        {"RET":0,"OBJ":{"SID_CD_SISTEMA_DISPOSITIVO":n}}, n from
//        firstDeviceCode, one per (sidDsSistema, sidDsDispositivoMac).
//   anything else: 404.
//
// Rules (tried in order before the built-in services; the first that matches
// and is not used up answers), one line of key=value words, a value may be
// double-quoted ("\"" and "\\" inside):
//   path=<path>|*        the request's path (without query); required
//   method=<METHOD>      only this method
//   status=<n>           answer status (default 200)
//   body=<text>          answer body (default: the built-in answer when
//                        status is 200 and no body=, else empty)
//   bodyfile=<path>      answer body read from this file at each answer
//   type=<content type>  default application/json
//   header.<Name>=<v>    an answer header (e.g. header.X-Vorantel-Erro-Codigo=7)
//   delay=<ms>           wait before answering
//   answer=hang|close|reset   hold the connection until Stop(); close it
//                        without an answer; reset it (TCP RST)
//   times=<n>            only the first n matching requests
//
// Each request is recorded, also when a rule drops it: one JSON object
// {"seq":n,"method":..,"path":.. (decoded),"query":..,"target":.. (as sent),
//  "headers":{name:value,...} (values as the server library reads them, with
//  percent-escapes decoded),
//  "body":..,"rule":"<rule text or empty>"}, kept in memory and, with a log
// file, written there as one line.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace wssim {

struct Options {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: a free port (Port() tells which)
    bool tls = false;
    std::string certFile;            // PEM server certificate (chain) for tls
    std::string keyFile;             // PEM private key for tls
    std::string logFile;             // "" : requests only in memory
    std::string scriptFile;          // rules, re-read whenever it changes
    std::vector<std::string> rules;  // tried before the file's
    // Values of the session token answered by TOKEN_PDV.
    int rede = 1;
    int usuario = 1;
    int perfil = 1;
    int perfilServidor = 104;
    int bancoDados = 1;
    int expiresIn = 3600;
    int firstDeviceCode = 57;
};

class WebServiceSim {
public:
    // Binds and starts serving on a thread of its own; throws
    // std::runtime_error when the address, the port, the rules or the
    // certificate are unusable.
    explicit WebServiceSim(Options options);
    ~WebServiceSim();  // Stop()
    WebServiceSim(const WebServiceSim&) = delete;
    WebServiceSim& operator=(const WebServiceSim&) = delete;

    int Port() const;
    // "http://127.0.0.1:PORT/" or "https://...": ends in "/".
    std::string BaseUrl() const;

    // Rules added at run time, tried after the options' rules and before the
    // script file's. Throws std::runtime_error for a bad rule.
    void AddRule(const std::string& rule);
    void ClearRules();  // the ones added by AddRule

    // Every request so far, oldest first.
    std::vector<nlohmann::json> Requests() const;
    // Those whose path is `path`.
    std::vector<nlohmann::json> Requests(const std::string& path) const;
    // Waits until `count` requests have arrived (true) or `timeoutMs` passed.
    bool WaitForRequests(size_t count, int timeoutMs = 10000) const;
    void ClearRequests();

    // What the built-in services issued, for tests that check what came back.
    std::vector<std::string> RefreshTokens() const;
    std::vector<std::string> AccessTokens() const;

    // Ends hung and delayed answers and the server; idempotent.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wssim
