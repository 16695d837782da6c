// webservice_sim: the maker's web services on a loopback address, for the
// demo and the end-to-end runs. See Usage() and WebServiceSim.h.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "SimProgram.h"
#include "WebServiceSim.h"
#include "support/TestCa.h"

namespace {

// Turns the command line into an Options value, starts one WebServiceSim from it and keeps the
// process alive until a stop signal arrives. Options are read first, then the stop signals are
// blocked, then certificates are made if asked for, and only then is the service built. Bad
// options and startup exceptions both end with status 2, a signalled stop with 0.
void Usage() {
    std::fprintf(stderr,
                 "usage: webservice_sim [--address 127.0.0.1] [--port N|0] [--log FILE]\n"
                 "                      [--script FILE] [--rule \"RULE\"]...\n"
                 "                      [--tls (--cert PEM --key PEM | --make-certs DIR)]\n"
                 "                      [--perfil-servidor N] [--banco-dados N] [--expires-in S]\n"
                 "                      [--primeiro-codigo N]\n"
                 "Serves TOKEN_PDV, access_token and the device registration as WebServiceSim.h\n"
                 "says; rules as there. --make-certs writes a fresh test authority (ca.pem) and a\n"
                 "server certificate for 127.0.0.1 and localhost (server.pem, server.key) into DIR.\n"
                 "Prints \"webservice_sim listening on BASE_URL\" once it accepts connections;\n"
                 "ends on SIGTERM or SIGINT.\n");
}

}  // namespace

int main(int argc, char** argv) {
    wssim::Options options;
    std::string certDir;
    for (simcommon::CommandLine args(argc, argv, Usage); args.Next();) {
        const std::string& a = args.Option();
        if (a == "--address")
            options.address = args.Value();
        else if (a == "--port")
            options.port = args.Count();
        else if (a == "--log")
            options.logFile = args.Value();
        else if (a == "--script")
            options.scriptFile = args.Value();
        else if (a == "--rule")
            options.rules.push_back(args.Value());
        else if (a == "--tls")
            options.tls = true;
        else if (a == "--cert")
            options.certFile = args.Value();
        else if (a == "--key")
            options.keyFile = args.Value();
        else if (a == "--make-certs")
            certDir = args.Value();
        else if (a == "--perfil-servidor")
            options.perfilServidor = args.Count();
        else if (a == "--banco-dados")
            options.bancoDados = args.Count();
        else if (a == "--expires-in")
            options.expiresIn = args.Count();
        else if (a == "--primeiro-codigo")
            options.firstDeviceCode = args.Count();
        else {
            Usage();
            return 2;
        }
    }

    // The stop signals go to this thread, which waits for them below.
    const sigset_t stopSet = simcommon::BlockStopSignals();

    // Declared outside the try block so the service outlives it and can be stopped at the end.
    std::unique_ptr<wssim::WebServiceSim> service;
    try {
        // Generated files replace any --cert and --key values, whatever the order of the options.
        // This step does not turn TLS on; that still takes --tls.
        if (!certDir.empty()) {
            auto certs = testsupport::MakeTestCertificates(certDir);
            options.certFile = certs.certFile;
            options.keyFile = certs.keyFile;
            std::printf("webservice_sim test authority %s\n", certs.caFile.c_str());
        }
        // Checked after generation, so --tls with --make-certs DIR passes, while --tls with only
        // --cert ends here with 2.
        if (options.tls && (options.certFile.empty() || options.keyFile.empty())) {
            Usage();
            return 2;
        }
        service = std::make_unique<wssim::WebServiceSim>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "webservice_sim: %s\n", e.what());
        return 2;
    }
    std::printf("webservice_sim listening on %s\n", service->BaseUrl().c_str());
    // Stdout to a pipe or file is usually fully buffered, so without the flush a waiting script
    // might not see the line while sigwait blocks.
    std::fflush(stdout);

    int sig = 0;
    // A signal that came during startup has stayed pending and is taken here at once. Stop() then
    // runs as ordinary code, free of signal handler limits.
    sigwait(&stopSet, &sig);
    service->Stop();
    return 0;
}
