#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "jsonrest/JsonConnection.h"

namespace {

// The host text of the address: the schemes removed, then everything from
// the last ':' on (the port and what follows it), then one final '/'. A path
// with no port before it stays, so such an address never resolves and the
// connection turns to the contingency address.
std::string HostDaUrl(const std::string& url) {
    std::string s = url;
    for (const std::string esquema : {"https://", "http://"})
        for (size_t at = s.find(esquema); at != std::string::npos; at = s.find(esquema, at))
            s.erase(at, esquema.size());
    if (const size_t doisPontos = s.rfind(':'); doisPontos != std::string::npos) s.erase(doisPontos);
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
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
