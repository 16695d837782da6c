#include "framework/ucConfiguracao.h"

#include <cstdlib>

namespace {
std::string Setting(const char* env, const char* def) {
    const char* v = std::getenv(env);
    return v && *v ? std::string(v) : std::string(def);
}
}  // namespace

std::string UrlIpExterno() { return Setting("PUMPTAGIO_URL_IP_EXTERNO", "https://api.ipify.org"); }

std::string SenhaPadraoBanco() { return Setting("PUMPTAGIO_SENHA_BANCO_PADRAO", "807391"); }

int TempoLimiteConexaoBanco() {
    const std::string v = Setting("PUMPTAGIO_DB_CONNECT_TIMEOUT", "3");
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    return end && *end == '\0' && n > 0 && n < 3600 ? static_cast<int>(n) : 3;
}
