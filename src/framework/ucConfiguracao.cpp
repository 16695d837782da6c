/*
 * Answers each deployment setting from its environment variable, or from the default written
 * beside the variable's name. They all go through Setting, which asks the environment on each call
 * and caches nothing. Only the connection timeout is then parsed and checked against a range.
 */
#include "framework/ucConfiguracao.h"

#include <cstdlib>

namespace {
// A variable that is set but empty counts as unset, so it cannot blank out a default.
std::string Setting(const char* env, const char* def) {
    const char* v = std::getenv(env);
    return v && *v ? std::string(v) : std::string(def);
}
}  // namespace

std::string UrlIpExterno() { return Setting("PUMPTAGIO_URL_IP_EXTERNO", "https://api.ipify.org"); }

std::string NamespaceServicoSemParar() {
    return Setting("PUMPTAGIO_NAMESPACE_SERVICO_SEM_PARAR", "http://tempuri.org/");
}

std::string NamespaceDadosSemParar() {
    return Setting("PUMPTAGIO_NAMESPACE_DADOS_SEM_PARAR",
                   "http://schemas.datacontract.org/2004/07/IntegracaoSTPService");
}
std::string PastaUnidadesSystemd() { return Setting("PUMPTAGIO_SYSTEMD_UNIT_DIR", "/etc/systemd/system"); }
std::string ComandoSystemctl() { return Setting("PUMPTAGIO_SYSTEMCTL", "systemctl"); }
std::string SenhaPadraoBanco() { return Setting("PUMPTAGIO_SENHA_BANCO_PADRAO", "807391"); }
std::string ChaveEmbaralhamento() { return Setting("PUMPTAGIO_CHAVE_EMBARALHAMENTO", ""); }

int TempoLimiteConexaoBanco() {
    const std::string v = Setting("PUMPTAGIO_DB_CONNECT_TIMEOUT", "3");
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // The whole text must be a number from 1 to 3599: "10" gives 10, while "0", "3600" and "5s"
    // all fall back to 3.
    return end && *end == '\0' && n > 0 && n < 3600 ? static_cast<int>(n) : 3;
}

std::string UrlBaseAtualizacao() {
    return Setting("PUMPTAGIO_URL_BASE_ATUALIZACAO", "https://atualizacao.pumptagio.com.br/servicos/");
}

std::string UrlServicoRemoto() { return Setting("PUMPTAGIO_URL_SERVICO_REMOTO", "https://servicos.moskari.invalid/"); }
std::string UrlServicoHomologacao() {
    return Setting("PUMPTAGIO_URL_SERVICO_HOMOLOGACAO", "https://homologacao.moskari.invalid");
}
std::string ServidorContingencia() {
    return Setting("PUMPTAGIO_SERVIDOR_CONTINGENCIA", "https://contingencia.moskari.invalid/");
}
