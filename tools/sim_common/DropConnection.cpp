/*
 * Finds the socket behind a request by comparing both ends of the process's open descriptors with
 * the request's address and ports, then shuts it down or resets it, leaving the descriptor open
 * for the server library to close.
 */
#include "DropConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>

namespace simcommon {

int SocketOf(const httplib::Request& req) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = 0;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_in peer{}, local{};
        socklen_t n = sizeof peer;
        // Files, pipes and listening sockets fail getpeername and are passed over; so are IPv6
        // peers.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0 || peer.sin_family != AF_INET) continue;
        n = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0) continue;
        char text[INET_ADDRSTRLEN] = {0};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        if (req.remote_addr == text && ntohs(peer.sin_port) == req.remote_port &&
            ntohs(local.sin_port) == req.local_port)
            return fd;
    }
    return -1;
}

void DropConnection(const httplib::Request& req, bool reset) {
    const int fd = SocketOf(req);
    if (fd < 0) return;
    if (!reset) {
        shutdown(fd, SHUT_RDWR);
        return;
    }
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    // Connecting to AF_UNSPEC dissolves the TCP connection without closing fd; the zero linger set
    // above turns that into RST.
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    connect(fd, &unspec, sizeof unspec);
}

}  // namespace simcommon
