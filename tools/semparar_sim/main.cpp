// semparar_sim: a Sem Parar payment terminal on a loopback address, for the
// tests and the demo. See Usage() and SimScript.h.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "SimTerminal.h"
#include "platform/XmlDocument.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: semparar_sim [--address 127.0.0.2] [--port 1217|0] [--log FILE]\n"
                 "                    [--script FILE] [--rule \"RULE\"]... [--ns-servico URI] [--ns-dados URI]\n"
                 "Answers POST /?WSDL statusPagamento requests as the rules say (see SimScript.h);\n"
                 "a request whose validator does not match gets codigoResposta %s.\n"
                 "Prints \"semparar_sim listening on ADDRESS:PORT\" once it accepts connections;\n"
                 "ends on SIGTERM or SIGINT.\n",
                 sim::kCodigoValidadorInvalido);
}

// The accepted socket of a request, found by its two ends: the server library
// does not hand it to the handlers.
int SocketOf(const httplib::Request& req) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = 0;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_in peer{}, local{};
        socklen_t n = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0 || peer.sin_family != AF_INET) continue;
        n = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0) continue;
        char text[INET_ADDRSTRLEN] = {0};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        if (req.remote_addr == text && ntohs(peer.sin_port) == req.remote_port &&
            ntohs(local.sin_port) == req.local_port)
            return fd;
    }
    return -1;
}

// Ends the connection under the server library, which then fails to write
// its answer and closes the socket: a shutdown sends FIN (the client reads
// nothing), a disconnect with a zero linger sends RST.
void DropConnection(const httplib::Request& req, bool reset) {
    const int fd = SocketOf(req);
    if (fd < 0) return;
    if (!reset) {
        shutdown(fd, SHUT_RDWR);
        return;
    }
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    connect(fd, &unspec, sizeof unspec);
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--address")
            options.address = next();
        else if (a == "--port")
            options.port = std::atoi(next().c_str());
        else if (a == "--log")
            options.logFile = next();
        else if (a == "--script")
            options.scriptFile = next();
        else if (a == "--rule")
            options.rules.push_back(next());
        else if (a == "--ns-servico")
            options.nsServico = next();
        else if (a == "--ns-dados")
            options.nsDados = next();
        else {
            Usage();
            return 2;
        }
    }

    // The stop signals go to one thread of ours, which stops the server.
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    // Writing to a connection dropped on purpose must not end the program.
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<sim::Terminal> terminal;
    try {
        terminal = std::make_unique<sim::Terminal>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "semparar_sim: %s\n", e.what());
        return 2;
    }

    httplib::Server server;
    server.set_payload_max_length(plat::XmlDocument::kMaxBytes);
    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        sim::Incoming in;
        in.remote = req.remote_addr;
        in.method = req.method;
        in.target = req.target;
        in.version = req.version;
        in.body = req.body;
        for (const auto& [k, v] : req.headers) {
            // The server library adds the socket addresses as headers; they
            // were not sent.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
            in.headers.emplace_back(k, v);
        }
        sim::Outgoing out = terminal->Handle(in);
        if (out.hang) {
            terminal->Wait(-1);  // accepted, never answered
            res.status = 503;
            return;
        }
        if (out.delayMs > 0) terminal->Wait(out.delayMs);
        if (out.close || out.reset) {
            DropConnection(req, out.reset);
            res.status = 503;
            return;
        }
        res.status = out.status;
        res.set_content(out.body, out.contentType.c_str());
    };
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Delete(".*", handle);

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.address);
        if (port <= 0) port = -1;
    } else if (!server.bind_to_port(options.address, port)) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "semparar_sim: cannot listen on %s:%d\n", options.address.c_str(), options.port);
        return 1;
    }

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSet, &sig);
        terminal->Stop();
        server.stop();
    });
    std::printf("semparar_sim listening on %s:%d\n", options.address.c_str(), port);
    std::fflush(stdout);
    server.listen_after_bind();
    // The server also ends when listening fails; wake the stopper then.
    terminal->Stop();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
