#pragma once
// What the operating system tells about this machine and its network.
// Every function is a plain query that never throws.
#include <string>
#include <vector>

namespace plat {

std::string HostName();
// IPv4 addresses the name resolves to, in the resolver's order; the lookup
// is bounded like LookupHost's, and one given up gives none.
std::vector<std::string> ResolveIPv4(const std::string& host);
// IPv4 addresses of the interfaces, skipping loopback, in interface order.
std::vector<std::string> InterfaceIPv4();
// Hardware addresses (bytes) of the interfaces that are not loopback and
// have one, in interface order.
std::vector<std::vector<unsigned char>> HardwareAddresses();
// Whether the machine has a default route (the nearest Linux sense of "the
// system reports an internet connection").
bool HasDefaultRoute();

struct RunningService {
    std::string unit;     // e.g. "ServicoSemParar.service"
    std::string exePath;  // executable of a process of that unit
};
// Processes that run inside a systemd service unit, with their executables.
std::vector<RunningService> RunningServices();

}  // namespace plat
