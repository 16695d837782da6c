#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "platform/HostLookup.h"
#include "platform/HttpClient.h"
#include "support/ChildProcess.h"
#include "support/SilentResolver.h"
#include "support/TestSupport.h"

TEST(HostLookup, AnswersWhatTheSystemResolves) {
    const auto local = plat::LookupHost("localhost", AF_INET);
    EXPECT_NE(std::find(local.begin(), local.end(), "127.0.0.1"), local.end());
    EXPECT_EQ(plat::LookupHost("192.0.2.7", AF_UNSPEC), std::vector<std::string>{"192.0.2.7"});
    EXPECT_EQ(plat::LookupHost("2001:db8::7", AF_UNSPEC), std::vector<std::string>{"2001:db8::7"});
}

// Like a web transfer: none starts once the transfers are stopped or the
// thread's deadline has passed.
TEST(HostLookup, NoneStartsOnceStoppedOrPastTheDeadline) {
    auto abandonada = [] {
        try {
            plat::LookupHost("localhost", AF_INET);
        } catch (const plat::EHttpTransportError& e) {
            return std::string(e.Abandoned() ? "abandoned: " : "failed: ") + e.what();
        }
        return std::string("answered");
    };
    {
        plat::HttpDeadline prazo(std::chrono::milliseconds(0));
        EXPECT_EQ(abandonada(), "abandoned: Prazo da requisição esgotado");
    }
    plat::StopWebTransfers();
    EXPECT_EQ(abandonada(), "abandoned: Transferência interrompida: o serviço está parando");
    plat::ResumeWebTransfers();
    EXPECT_EQ(abandonada(), "answered");
}

// With a resolver that never answers, the caller stops waiting at the
// lookup's limit (not found), at its deadline or on a stop (given up); which
// one ends it is set by the case, not by timing: the system's own lookup
// would wait minutes.
TEST(HostLookup, ASilentResolverEndsAtTheLimitTheDeadlineOrTheStop) {
    testsupport::SilentResolver resolvedor;
    if (!resolvedor.Unavailable().empty()) GTEST_SKIP() << resolvedor.Unavailable();
    struct Caso {
        const char* nome;
        const char* limiteMs;
        const char* prazoMs;
        bool parar;
        const char* esperado;
    } casos[] = {
        {"limit", "300", "0", false, "addresses:"},
        {"deadline", "600000", "300", false, "abandoned: Prazo da requisição esgotado"},
        {"stop", "600000", "0", true, "abandoned: Transferência interrompida: o serviço está parando"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string nome = "caso" + std::to_string(++n) + ".moskari.invalid";
        std::vector<std::string> args = resolvedor.Launcher();
        args.insert(args.end(), {testsupport::BinaryDir() + "/tests/host_lookup_helper", nome, c.limiteMs, c.prazoMs});
        testsupport::ChildProcess ajudante(args);
        ASSERT_TRUE(resolvedor.WaitForQuery(nome));
        if (c.parar) ajudante.Signal(SIGTERM);
        const std::string linha = ajudante.WaitForLine(":");
        EXPECT_EQ(linha, c.esperado) << ajudante.output();
        EXPECT_EQ(ajudante.Wait(), 0);
    }
}
