/*
 * Answers questions about the machine from the C library, the interface list, /proc and systemd.
 * The queries share no state and read the system afresh on each call. A failed query gives an
 * empty or false result, so a caller cannot tell it from a true "none".
 */
#include "platform/HostInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/HostLookup.h"

namespace fs = std::filesystem;

namespace plat {

std::string HostName() {
    // The last byte is kept back and zero, so the text is terminated even if the name is cut.
    char buf[256] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

std::vector<std::string> ResolveIPv4(const std::string& host) {
    std::vector<std::string> out;
    if (host.empty()) return out;
    try {
        // Repeated addresses are dropped, keeping the first, so the resolver's order survives.
        for (auto& ip : LookupHost(host, AF_INET))
            if (std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(std::move(ip));
    } catch (const std::exception&) {
        // Given up (stop, deadline): not resolved.
    }
    return out;
}

std::vector<std::string> InterfaceIPv4() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> guard(list, freeifaddrs);
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before its family is read.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || (p->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {0};
        auto* sin = reinterpret_cast<sockaddr_in*>(p->ifa_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    return out;
}

std::vector<std::vector<unsigned char>> HardwareAddresses() {
    std::vector<std::vector<unsigned char>> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> guard(list, freeifaddrs);
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        // On Linux the AF_PACKET entries are the ones that carry the hardware address.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET || (p->ifa_flags & IFF_LOOPBACK)) continue;
        auto* ll = reinterpret_cast<sockaddr_ll*>(p->ifa_addr);
        if (ll->sll_halen == 0) continue;
        std::vector<unsigned char> mac(ll->sll_addr, ll->sll_addr + ll->sll_halen);
        if (std::all_of(mac.begin(), mac.end(), [](unsigned char b) { return b == 0; })) continue;
        out.push_back(std::move(mac));
    }
    return out;
}

bool HasDefaultRoute() {
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest;
        fields >> iface >> dest;
        if (dest == "00000000" && iface != "lo") return true;
    }
    return false;
}

std::vector<RunningService> RunningServices() {
    std::vector<RunningService> out;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // In /proc the folders with all-digit names are the processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        char* unit = nullptr;
        // A process outside a unit, or one that ended meanwhile, is skipped. On success the string
        // belongs to the caller, hence the free.
        if (sd_pid_get_unit(pid, &unit) < 0 || !unit) continue;
        std::string u = unit;
        std::free(unit);
        // Other kinds of unit, such as scopes, are left out; 8 is the length of ".service".
        if (u.size() < 8 || u.compare(u.size() - 8, 8, ".service") != 0) continue;
        // Kept apart from ec, so that an unreadable link skips one process and does not end the
        // loop. A unit with several processes appears several times.
        std::error_code lec;
        std::string exe = fs::read_symlink(it->path() / "exe", lec).string();
        if (!lec && !exe.empty()) out.push_back({u, exe});
    }
    return out;
}

}  // namespace plat
