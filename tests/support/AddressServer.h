#pragma once
// A what-is-my-address service on loopback for the public-address tests:
// answers every GET on 127.0.0.1 at a free port with a fixed text, a stream
// that never ends, or a drip of one byte every 0.2 s that never ends.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class AddressServer {
public:
    enum class Kind { Text, Endless, Drip };

    explicit AddressServer(Kind kind, std::string text = "") : kind_(kind), text_(std::move(text)) {
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            ++requests_;
            if (kind_ == Kind::Text) {
                res.set_content(text_, "text/plain");
                return;
            }
            const bool drip = kind_ == Kind::Drip;
            // Ends only when the client goes or the server stops.
            res.set_chunked_content_provider("text/plain", [this, drip](size_t, httplib::DataSink& sink) {
                static const std::string bloco(16 * 1024, '7');
                while (!stopping_) {
                    if (!sink.write(drip ? "7" : bloco.data(), drip ? 1 : bloco.size())) return false;
                    if (drip) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                return false;
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~AddressServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    AddressServer(const AddressServer&) = delete;
    AddressServer& operator=(const AddressServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int Requests() const { return requests_; }

private:
    Kind kind_;
    std::string text_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
};

}  // namespace testsupport
