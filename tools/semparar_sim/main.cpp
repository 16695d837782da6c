// semparar_sim: a Sem Parar payment terminal on a loopback address, for the
// tests and the demo. See Usage() and SimScript.h.
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "DropConnection.h"
#include "SimProgram.h"
#include "SimTerminal.h"
#include "platform/XmlDocument.h"

namespace {

// Written to standard error, so a reader waiting for the listening line on standard output does
// not meet it.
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

}  // namespace

// Returns 2 for bad options or rules, 1 when the address cannot be bound and 0 after a normal
// stop.
int main(int argc, char** argv) {
    sim::Options options;
    for (simcommon::CommandLine args(argc, argv, Usage); args.Next();) {
        const std::string& a = args.Option();
        if (a == "--address")
            options.address = args.Value();
        else if (a == "--port")
            options.port = std::atoi(args.Value().c_str());
        else if (a == "--log")
            options.logFile = args.Value();
        else if (a == "--script")
            options.scriptFile = args.Value();
        else if (a == "--rule")
            options.rules.push_back(args.Value());
        else if (a == "--ns-servico")
            options.nsServico = args.Value();
        else if (a == "--ns-dados")
            options.nsDados = args.Value();
        else {
            Usage();
            return 2;
        }
    }

    // The stop signals go to one thread of ours, which stops the server.
    const sigset_t stopSet = simcommon::BlockStopSignals();

    // Built before the port is opened, so a bad rule or script ends the program without it ever
    // having listened.
    std::unique_ptr<sim::Terminal> terminal;
    try {
        terminal = std::make_unique<sim::Terminal>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "semparar_sim: %s\n", e.what());
        return 2;
    }

    httplib::Server server;
    // Matches the XML parser's own limit; the server refuses a longer body itself, so such a
    // request never reaches the terminal or its log.
    server.set_payload_max_length(plat::XmlDocument::kMaxBytes);
    // Runs on several server threads at once. Only terminal->Handle is serialized, so a delayed or
    // hanging request holds its own thread but not the lock.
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
            // Returns only after Stop(). The status set next just completes the response object
            // for the server.
            terminal->Wait(-1);  // accepted, never answered
            res.status = 503;
            return;
        }
        // The delay comes before the drop, so close and reset can be scripted to happen late; for
        // a hang it has no effect.
        if (out.delayMs > 0) terminal->Wait(out.delayMs);
        if (out.close || out.reset) {
            simcommon::DropConnection(req, out.reset);
            res.status = 503;
            return;
        }
        res.status = out.status;
        res.set_content(out.body, out.contentType.c_str());
    };
    // Every path and these four methods go to the terminal, so that wrong ones get its own 405 or
    // 404 and appear in the log.
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Delete(".*", handle);

    int port = options.port;
    if (port == 0) {
        // Gives the port the system picked, or a negative number on failure.
        port = server.bind_to_any_port(options.address);
        if (port <= 0) port = -1;
    } else if (!server.bind_to_port(options.address, port)) {
        port = -1;
    }
    if (port < 0) {
        // Names the port asked for, since port now holds -1.
        std::fprintf(stderr, "semparar_sim: cannot listen on %s:%d\n", options.address.c_str(), options.port);
        return 1;
    }

    // sigwait needs the signals blocked in every thread, which holds because they were blocked
    // before any thread began. The terminal stops first: hanging handlers must return before the
    // server can finish its threads and listen_after_bind can end.
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSet, &sig);
        terminal->Stop();
        server.stop();
    });
    // Printed after the bind, so --port 0 shows the real port; flushed because a pipe would hold
    // the line back.
    std::printf("semparar_sim listening on %s:%d\n", options.address.c_str(), port);
    std::fflush(stdout);
    server.listen_after_bind();
    // The server also ends when listening fails; wake the stopper then.
    terminal->Stop();
    // Ends a sigwait still in progress; join would otherwise wait for ever.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
