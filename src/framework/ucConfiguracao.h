#pragma once
// Deployment settings that a station may change without a rebuild. Each is
// read from its environment variable, else its compiled-in default; the
// README lists them all. Keep every one of them here.
#include <string>

// Public what-is-my-address service (HTTP GET answers the caller's IPv4).
std::string UrlIpExterno();  // PUMPTAGIO_URL_IP_EXTERNO

// Namespace of the terminal's service (the "tem" prefix of the envelope).
std::string NamespaceServicoSemParar();  // PUMPTAGIO_NAMESPACE_SERVICO_SEM_PARAR
// Namespace of the terminal's data contract (the "int" prefix).
std::string NamespaceDadosSemParar();  // PUMPTAGIO_NAMESPACE_DADOS_SEM_PARAR
// Folder of the systemd unit written by /INSTALL (tests use a temporary one).
std::string PastaUnidadesSystemd();  // PUMPTAGIO_SYSTEMD_UNIT_DIR
// The systemctl program the service manager runs.
std::string ComandoSystemctl();  // PUMPTAGIO_SYSTEMCTL
// Database password used when the connection settings file has no SENHA key
// (the stations' built-in default).
std::string SenhaPadraoBanco();  // PUMPTAGIO_SENHA_BANCO_PADRAO

// Key of EmbaralharTexto (empty: each character's low byte unchanged). A
// secret: never logged or shown.
std::string ChaveEmbaralhamento();  // PUMPTAGIO_CHAVE_EMBARALHAMENTO

// Seconds libpq waits for each address of the database server to answer.
int TempoLimiteConexaoBanco();  // PUMPTAGIO_DB_CONNECT_TIMEOUT
// Base address of the file server that holds the published executables
// (ends with "/"); the default update link is this base + internal name.
std::string UrlBaseAtualizacao();  // PUMPTAGIO_URL_BASE_ATUALIZACAO

// The maker's web services. The defaults are placeholders under ".invalid",
// which never resolves: a station that was not configured sends its session
// token to nobody.
// Production service, HTTPS, ending in "/".
std::string UrlServicoRemoto();  // PUMPTAGIO_URL_SERVICO_REMOTO
// Homologation (test) service, HTTPS, without a final "/".
std::string UrlServicoHomologacao();  // PUMPTAGIO_URL_SERVICO_HOMOLOGACAO
// The production service through the content-delivery network, used when the
// remote host name does not resolve.
std::string ServidorContingencia();  // PUMPTAGIO_SERVIDOR_CONTINGENCIA
