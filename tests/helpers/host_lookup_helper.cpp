// Looks a host name up the way the programs do, for the tests whose resolver
// lives in a mount namespace of the helper's own.
// Usage: host_lookup_helper HOST LIMIT_MS DEADLINE_MS (0: no deadline).
// SIGTERM stops the web transfers, as the service's stop does. Prints
// "addresses: A B ..." or "abandoned: MESSAGE" and exits 0.
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/HostLookup.h"
#include "platform/HttpClient.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::signal(SIGTERM, [](int) { plat::StopWebTransfers(); });
    const std::chrono::milliseconds limite(std::atol(argv[2]));
    std::optional<plat::HttpDeadline> prazo;
    if (std::atol(argv[3]) > 0) prazo.emplace(std::chrono::milliseconds(std::atol(argv[3])));
    try {
        std::string linha = "addresses:";
        for (const auto& a : plat::LookupHost(argv[1], AF_UNSPEC, limite)) linha += " " + a;
        std::puts(linha.c_str());
    } catch (const plat::EHttpTransportError& e) {
        std::printf("abandoned: %s%s\n", e.what(), e.Abandoned() ? "" : " (not marked abandoned)");
    }
    return 0;
}
