// TLS and proxy choices of the HTTP client, over loopback: a throwaway
// authority made at test time, the simulated web service as the server and
// as a stand-in proxy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "WebServiceSim.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/RestClient.h"
#include "support/TestCa.h"
#include "support/TestSupport.h"

namespace {

using testsupport::EnvVar;

wssim::Options Tls(const testsupport::TestCertificates& certs, const std::string& address = "127.0.0.1") {
    wssim::Options o;
    o.address = address;
    o.tls = true;
    o.certFile = certs.certFile;
    o.keyFile = certs.keyFile;
    return o;
}

// Every server here answers or refuses: the time-out is only a net for a
// fault, long enough for a busy machine's handshake.
plat::HttpResponse Get(const std::string& url, const std::string& caFile = "") {
    plat::HttpRequest req;
    req.url = url;
    req.caFile = caFile;
    req.timeoutMs = 120000;
    return plat::HttpClient().Execute(req);
}

class HttpTlsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_, otherDir_, wrongHostDir_;
    testsupport::TestCertificates certs_ = testsupport::MakeTestCertificates(dir_.path());
    testsupport::TestCertificates other_ = testsupport::MakeTestCertificates(otherDir_.path());
    testsupport::TestCertificates wrongHost_ = testsupport::MakeTestCertificates(wrongHostDir_.path(), {"127.0.0.2"});
};

TEST_F(HttpTlsTest, ServerOfTheAuthorityNamedByTheSettingIsTrusted) {
    wssim::WebServiceSim sim(Tls(certs_));
    EnvVar ca("PUMPTAGIO_CERTIFICADOS_CA", certs_.caFile);
    EXPECT_EQ(Get(sim.BaseUrl() + "x").status, 404);
    EXPECT_EQ(Get("https://localhost:" + std::to_string(sim.Port()) + "/x").status, 404);
    // The REST client trusts it the same way.
    plat::RestClient client(sim.BaseUrl());
    plat::RestRequest req(&client);
    req.SetMethod(plat::RestRequestMethod::rmPOST);
    req.SetResource("MOSKARI_PDV/TOKEN_PDV");
    req.AddBody(R"({"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":1})");
    req.Execute();
    EXPECT_EQ(req.Response()->StatusCode(), 200);
}

// An authority that is neither the setting's nor in the system store, or a
// certificate for another host: refused before any request goes out.
TEST_F(HttpTlsTest, UntrustedAuthorityOrWrongHostIsRefused) {
    struct Case {
        const char* what;
        testsupport::TestCertificates* served;
        std::optional<std::string> trusted;
    } cases[] = {
        {"system store only", &certs_, std::nullopt},
        {"another authority", &certs_, other_.caFile},
        {"certificate for another host", &wrongHost_, wrongHost_.caFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wssim::WebServiceSim sim(Tls(*c.served));
        EnvVar ca("PUMPTAGIO_CERTIFICADOS_CA", c.trusted);
        try {
            Get(sim.BaseUrl() + "x");
            ADD_FAILURE() << "accepted";
        } catch (const plat::EHttpTransportError& e) {
            EXPECT_FALSE(e.RequestSent());
            EXPECT_FALSE(e.TimedOut());
        }
        plat::RestClient client(sim.BaseUrl());
        plat::RestRequest req(&client);
        req.SetResource("x");
        EXPECT_THROW(req.Execute(), plat::ENetHTTPClientException);
        EXPECT_TRUE(sim.Requests().empty());
    }
}

TEST_F(HttpTlsTest, RequestsCaFileWinsOverTheSetting) {
    wssim::WebServiceSim sim(Tls(certs_));
    EnvVar ca("PUMPTAGIO_CERTIFICADOS_CA", other_.caFile);
    EXPECT_EQ(Get(sim.BaseUrl() + "x", certs_.caFile).status, 404);
    EXPECT_THROW(Get(sim.BaseUrl() + "x"), plat::EHttpTransportError);
}

// A proxy only when the request asks: the environment's proxy is ignored
// otherwise; asked, the request goes to the proxy in absolute form.
TEST(HttpProxy, UsedOnlyWhenTheRequestAsks) {
    wssim::WebServiceSim target{wssim::Options{}};
    wssim::WebServiceSim proxy{wssim::Options{}};
    EnvVar httpProxy("http_proxy", proxy.BaseUrl());
    EnvVar noProxy("no_proxy", std::nullopt);
    EnvVar noProxyUpper("NO_PROXY", std::nullopt);

    plat::HttpRequest direct;
    direct.url = target.BaseUrl() + "direto";
    plat::HttpClient().Execute(direct);
    EXPECT_EQ(target.Requests("/direto").size(), 1u);
    EXPECT_TRUE(proxy.Requests().empty());

    plat::RestClient client(target.BaseUrl());
    client.SetUseProxy(true);
    client.SetProxy(proxy.BaseUrl());
    plat::RestRequest req(&client);
    req.SetResource("remoto");
    req.Execute();
    auto viaProxy = proxy.Requests();
    ASSERT_EQ(viaProxy.size(), 1u);
    EXPECT_EQ(viaProxy[0]["target"], target.BaseUrl() + "remoto");
    EXPECT_TRUE(target.Requests("/remoto").empty());

    // Asked without a proxy of its own: the environment's.
    client.SetProxy("");
    req.SetResource("ambiente");
    req.Execute();
    EXPECT_EQ(proxy.Requests().size(), 2u);
}

}  // namespace
