#pragma once
// Deployment settings that a station may change without a rebuild. Each is
// read from its environment variable, else its compiled-in default; the
// README lists them all. Keep every one of them here.
#include <string>

// Public what-is-my-address service (HTTP GET answers the caller's IPv4).
std::string UrlIpExterno();  // PUMPTAGIO_URL_IP_EXTERNO

// Base address of the file server that holds the published executables
// (ends with "/"); the default update link is this base + internal name.
std::string UrlBaseAtualizacao();  // PUMPTAGIO_URL_BASE_ATUALIZACAO
