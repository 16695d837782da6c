#include <sys/socket.h>

#include <vector>

#include "jsonrest/JsonConnection.h"
#include "platform/HostLookup.h"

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

}  // namespace

bool TJsonConnection::DnsResolvivel(const std::string& Url) {
    const std::string host = HostDaUrl(Url);
    if (host.empty()) return false;
    // Bounded: a resolver that never answers gives "not found" at the
    // lookup's limit; a stop or the caller's deadline abandons the lookup
    // (the error propagates and nothing is concluded from it).
    const std::vector<std::string> enderecos = plat::LookupHost(host, AF_UNSPEC);
    return !enderecos.empty() && enderecos.front() != "0.0.0.0" && enderecos.front() != "::";
}
