/*
 * Holds a UDP socket on port 53 of a loopback address, notes the name in each query and sends
 * nothing back. The constructor binds the socket, writes a resolv.conf and tries the mount before
 * it starts the thread. When one of these checks fails, the reason goes into unavailable_ and no
 * thread runs, so a test looks at Unavailable() before using Launcher(). The thread and the
 * waiting test share queries_ under mutex_.
 */
#include "support/SilentResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

std::string UnshareProgram() {
    for (const char* p : {"/usr/bin/unshare", "/bin/unshare", "/usr/sbin/unshare"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// The name of a DNS query (the labels after the 12-byte header), lower case.
std::string QueryName(const unsigned char* p, size_t n) {
    std::string name;
    for (size_t at = 12; at < n && p[at] != 0;) {
        const size_t len = p[at++];
        // A label has at most 63 bytes, and one running past the packet gives an empty name. The
        // bytes 3 foo 2 br 0 give foo.br.
        if (len > 63 || at + len > n) return "";
        if (!name.empty()) name += '.';
        for (size_t i = 0; i < len; ++i) name += static_cast<char>(std::tolower(p[at + i]));
        at += len;
    }
    return name;
}

}  // namespace

SilentResolver::SilentResolver() {
    if (UnshareProgram().empty()) {
        unavailable_ = "no unshare program (util-linux) to make a mount namespace with";
        return;
    }
    // Tests side by side (and runs in other PID namespaces) each take a free address.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const long semente = getpid() * 7L + std::atol(std::getenv("PGTEST_PORT") ? std::getenv("PGTEST_PORT") : "0");
    int erro = fd_ < 0 ? errno : EADDRINUSE;
    for (long i = 0; fd_ >= 0 && erro == EADDRINUSE && i < 1000; ++i) {
        const long n = (semente + i) % (250 * 250);
        address_ = "127.53." + std::to_string(n / 250 + 1) + "." + std::to_string(n % 250 + 1);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
        erro = bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 ? 0 : errno;
    }
    if (erro != 0) {
        unavailable_ = "cannot listen on a loopback address's port 53/udp: " + std::string(std::strerror(erro));
        return;
    }
    conf_ = dir_.path() + "/resolv.conf";
    WriteFile(conf_, "nameserver " + address_ + "\noptions timeout:30 attempts:3\n");
    // The namespace is made the way Launcher makes it, and must show the file.
    const ProcessResult probe = RunProcess({UnshareProgram(), "--mount", "--", "/bin/sh", "-c",
                                            "mount --bind \"$0\" /etc/resolv.conf && grep -qF \"$1\" /etc/resolv.conf",
                                            conf_, "nameserver " + address_});
    if (probe.exitCode != 0) {
        unavailable_ =
            "no mount namespace with its own /etc/resolv.conf can be made here (needs root or "
            "CAP_SYS_ADMIN): exit " +
            std::to_string(probe.exitCode) + " " + probe.err;
        return;
    }
    thread_ = std::thread([this] { Serve(); });
}

SilentResolver::~SilentResolver() {
    stopping_ = true;
    // Serve() sees the flag once its poll of at most 100 ms returns. The socket is closed after
    // the join, so the thread never polls a closed descriptor.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

std::vector<std::string> SilentResolver::Launcher() const {
    // The shell takes the first argument after the script as $0, here conf_, so "$@" is exactly
    // the program and arguments the caller appends. exec puts that program in the shell's place.
    return {UnshareProgram(),
            "--mount",
            "--",
            "/bin/sh",
            "-c",
            "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
            conf_};
}

void SilentResolver::Serve() {
    while (!stopping_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        unsigned char packet[1500];
        const ssize_t n = recv(fd_, packet, sizeof packet, 0);
        if (n <= 0) continue;
        const std::lock_guard lock(mutex_);
        queries_.push_back(QueryName(packet, static_cast<size_t>(n)));
        arrived_.notify_all();
    }
}

bool SilentResolver::WaitForQuery(const std::string& name, int timeoutSeconds) const {
    // Names already recorded count too, so a query that came before the call is not missed. They
    // are stored in lower case without a final dot and must be asked for that way.
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(timeoutSeconds),
                             [&] { return std::find(queries_.begin(), queries_.end(), name) != queries_.end(); });
}

std::vector<std::string> SilentResolver::Queries() const {
    const std::lock_guard lock(mutex_);
    return queries_;
}

}  // namespace testsupport
