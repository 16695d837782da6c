#pragma once
// Deployment settings that a station may change without a rebuild. Each is
// read from its environment variable, else its compiled-in default; the
// README lists them all. Keep every one of them here.
#include <string>

// Public what-is-my-address service (HTTP GET answers the caller's IPv4).
std::string UrlIpExterno();  // PUMPTAGIO_URL_IP_EXTERNO

// Database password used when the connection settings file has no SENHA key
// (the stations' built-in default).
std::string SenhaPadraoBanco();  // PUMPTAGIO_SENHA_BANCO_PADRAO

// Seconds libpq waits for each address of the database server to answer.
int TempoLimiteConexaoBanco();  // PUMPTAGIO_DB_CONNECT_TIMEOUT
