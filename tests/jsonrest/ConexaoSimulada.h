#pragma once
// A connection aimed at the simulated web service on loopback, with pauses
// recorded instead of slept, and what the service received.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WebServiceSim.h"
#include "jsonrest/JsonConnection.h"
#include "platform/Clock.h"
#include "platform/RestClient.h"
#include "support/WebServiceGlue.h"

namespace testsupport {

class RecordingSleeper : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds ms) override {
        std::lock_guard lock(mutex_);
        pauses_.push_back(static_cast<int>(ms.count()));
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        pauses_.clear();
    }
    std::vector<int> Pauses() const {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> pauses_;
};

class ConexaoSimulada : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetSleeper(sleeper);
        conexao.SetLocal(sim.BaseUrl());
        conexao.SetServidor(sim.BaseUrl());
    }
    void TearDown() override { plat::SetSleeper(nullptr); }

    // A POST of a JSON body to /MOSKARI/TESTE.
    static std::unique_ptr<plat::RestRequest> Post(const std::string& body = R"({"A":1})") {
        auto r = std::make_unique<plat::RestRequest>();
        r->SetMethod(plat::RestRequestMethod::rmPOST);
        r->SetResource("MOSKARI/TESTE");
        r->AddBody(body, "application/json");
        return r;
    }
    size_t Sends(const std::string& path = "/MOSKARI/TESTE") const { return sim.Requests(path).size(); }
    // The token then renews its access token through /access_token.
    void ComRefreshToken() {
        sim.AddRule(R"(path=/access_token body="{\"access_token\":\"at-1\",\"expires_in\":3600}")");
        conexao.Token()->Setrefresh_token("rt-1");
    }

    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    wssim::WebServiceSim sim{wssim::Options{}};
    TJsonConnection conexao;
};

}  // namespace testsupport
