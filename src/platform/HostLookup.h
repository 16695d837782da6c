#pragma once
// Host-name lookups a caller can give up. The system's lookup (getaddrinfo)
// cannot be interrupted and waits as long as the resolver's settings say
// (a resolver that never answers: 10 s by default, minutes with longer
// options), so it runs on a thread of its own and the caller stops waiting:
// at the lookup's limit, at the calling thread's HttpDeadline, and within a
// fraction of a second of StopWebTransfers. A lookup given up finishes on its
// own thread and drops its answer; it touches nothing the caller owns.
#include <chrono>
#include <string>
#include <vector>

namespace plat {

// The resolver's usual whole wait (5 s, two attempts).
inline constexpr std::chrono::milliseconds kHostLookupLimit{10000};

// Addresses of `host` as text (dotted IPv4, IPv6), in the resolver's order;
// empty when the name does not resolve or `limit` passed first. `family`:
// AF_INET, AF_INET6 or AF_UNSPEC. When the web transfers are stopped or the
// calling thread's deadline passes first (or already has), throws the error
// of a transfer given up (EHttpTransportError, Abandoned()).
std::vector<std::string> LookupHost(const std::string& host, int family,
                                    std::chrono::milliseconds limit = kHostLookupLimit);

}  // namespace plat
