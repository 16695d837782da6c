#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "jsonrest/JsonConnection.h"

namespace {

// The host of a URL alone: scheme, user, port, path, query and fragment cut.
std::string HostDaUrl(const std::string& url) {
    std::string s = url;
    if (const size_t esquema = s.find("://"); esquema != std::string::npos) s = s.substr(esquema + 3);
    s = s.substr(0, s.find_first_of("/?#"));
    if (const size_t arroba = s.rfind('@'); arroba != std::string::npos) s = s.substr(arroba + 1);
    if (!s.empty() && s[0] == '[') {
        const size_t fim = s.find(']');
        return fim == std::string::npos ? std::string() : s.substr(1, fim - 1);
    }
    return s.substr(0, s.find(':'));
}

bool EnderecoNulo(const sockaddr* endereco) {
    if (endereco->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(endereco)->sin_addr.s_addr == htonl(INADDR_ANY);
    if (endereco->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(endereco)->sin6_addr;
        return std::memcmp(&a, &in6addr_any, sizeof a) == 0;
    }
    return false;
}

}  // namespace

bool TJsonConnection::DnsResolvivel(const std::string& Url) {
    const std::string host = HostDaUrl(Url);
    if (host.empty()) return false;
    addrinfo dicas{};
    dicas.ai_family = AF_UNSPEC;
    dicas.ai_socktype = SOCK_STREAM;
    addrinfo* enderecos = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &dicas, &enderecos) != 0 || !enderecos) return false;
    const bool resolvivel = enderecos->ai_addr && !EnderecoNulo(enderecos->ai_addr);
    freeaddrinfo(enderecos);
    return resolvivel;
}
