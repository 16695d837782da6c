#pragma once
// The simulated terminal's behaviour, apart from the HTTP server: checks a
// statusPagamento request, recomputes its validator, picks the scripted
// answer and writes one JSON line per request to the request log.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "SimScript.h"

namespace sim {

// Code answered to a request whose validator does not match its values.
constexpr const char* kCodigoValidadorInvalido = "99";

struct Options {
    std::string address = "127.0.0.2";
    int port = 1217;  // 0: any free port (printed when listening)
    std::string logFile;
    std::string scriptFile;          // re-read whenever it changes
    std::vector<std::string> rules;  // from --rule, tried before the file's
    std::string nsServico = "http://tempuri.org/";
    std::string nsDados = "http://schemas.datacontract.org/2004/07/IntegracaoSTPService";
};

struct Incoming {
    std::string remote, method, target, version, body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Outgoing {
    int status = 200;
    std::string contentType;
    std::string body;
    bool hang = false;   // the caller holds the connection until Stop()
    bool close = false;  // the caller closes the connection without answering
    bool reset = false;  // the caller resets the connection
    int delayMs = 0;
};

// The validator text of a request's values: the ten values in order, the
// decimal point of the number fields taken out.
std::string ValidatorText(const std::vector<std::pair<std::string, std::string>>& values);

class Terminal {
public:
    explicit Terminal(Options options);
    Outgoing Handle(const Incoming& in);
    // Waits `ms` (or for ever with ms < 0) unless Stop() comes first.
    void Wait(int ms);
    void Stop();

private:
    std::vector<Rule> CurrentRules();
    void Log(const std::string& jsonLine);

    Options options_;
    std::mutex mutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    uint64_t sequence_ = 0;
    uint64_t nextNsu_ = 1;
    std::vector<Rule> cliRules_;
    std::vector<Rule> fileRules_;
    std::string fileText_;
    std::vector<int> used_;  // matches served per rule (command line first)
};

}  // namespace sim
