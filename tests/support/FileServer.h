#pragma once
// A loopback file server for the update tests: serves scripted answers on
// 127.0.0.1 at a free port (an HTML 404 for anything else), counts the
// requests per path and keeps each path's latest request target (path and
// query as sent).
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class FileServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        std::string location;
    };

    FileServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[req.path];
            targets_[req.path] = req.target;
            auto it = answers_.find(req.path);
            if (it == answers_.end()) {
                res.status = 404;
                res.set_content("<html><body>404 Not Found</body></html>", "text/html");
                return;
            }
            res.status = it->second.status;
            if (!it->second.location.empty()) res.set_header("Location", it->second.location);
            res.set_content(it->second.body, it->second.contentType.c_str());
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FileServer() {
        server_.stop();
        thread_.join();
    }

    void Put(const std::string& path, int status, const std::string& body,
             const std::string& contentType = "application/octet-stream", const std::string& location = "") {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = Answer{status, body, contentType, location};
    }
    // 200 with the content.
    void Put(const std::string& path, const std::string& content) { Put(path, 200, content); }
    void Redirect(const std::string& from, const std::string& to) { Put(from, 302, "", "text/plain", Url(to)); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return hits_[path];
    }

    std::string LastTarget(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_[path];
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> targets_;
};

}  // namespace testsupport
