/*
 * Resolves names on a detached thread while the caller waits in short slices, checking between
 * them whether to give up. The two sides share only a Lookup, kept alive by shared pointers, so
 * either may finish first.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/HttpClient.h"

namespace plat {

namespace {

// How often a waiting caller looks at the stop.
constexpr std::chrono::milliseconds kStopCheck{100};

std::vector<std::string> Resolve(const std::string& host, int family) {
    std::vector<std::string> out;
    addrinfo hints{};
    hints.ai_family = family;
    // Without a socket type, getaddrinfo would repeat each address for several types.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return out;
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(res, freeaddrinfo);
    for (const addrinfo* p = res; p; p = p->ai_next) {
        char text[INET6_ADDRSTRLEN] = {0};
        const void* bytes = nullptr;
        if (p->ai_family == AF_INET && p->ai_addr)
            bytes = &reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr;
        else if (p->ai_family == AF_INET6 && p->ai_addr)
            bytes = &reinterpret_cast<const sockaddr_in6*>(p->ai_addr)->sin6_addr;
        if (bytes && inet_ntop(p->ai_family, bytes, text, sizeof text)) out.emplace_back(text);
    }
    return out;
}

// Shared by the caller and the lookup's thread: whichever lets go last frees it.
struct Lookup {
    // Guards finished and addresses.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> addresses;
};

}  // namespace

std::vector<std::string> LookupHost(const std::string& host, int family, std::chrono::milliseconds limit) {
    ThrowIfWebAbandoned();
    auto lookup = std::make_shared<Lookup>();
    // Host and family are captured by copy because the thread may outlive the call.
    std::thread([lookup, host, family] {
        // Resolved before taking the mutex, which the caller needs to wake from its waits.
        std::vector<std::string> addresses = Resolve(host, family);
        const std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    auto until = std::chrono::steady_clock::now() + limit;
    if (const auto deadline = WebDeadline()) until = std::min(until, *deadline);
    std::unique_lock lock(lookup->mutex);
    for (;;) {
        // With a limit of 250 ms the caller wakes at about 100, 200 and 250 ms.
        const auto slice = std::min(until, std::chrono::steady_clock::now() + kStopCheck);
        if (lookup->done.wait_until(lock, slice, [&] { return lookup->finished; })) return std::move(lookup->addresses);
        // Checked before the limit, so that a passed thread deadline throws and is not reported as
        // an empty answer.
        ThrowIfWebAbandoned();
        if (std::chrono::steady_clock::now() >= until) return {};
    }
}

}  // namespace plat
