#include "framework/ucConfiguracao.h"

#include <cstdlib>

namespace {
std::string Setting(const char* env, const char* def) {
    const char* v = std::getenv(env);
    return v && *v ? std::string(v) : std::string(def);
}
}  // namespace

std::string UrlIpExterno() { return Setting("PUMPTAGIO_URL_IP_EXTERNO", "https://api.ipify.org"); }

std::string UrlBaseAtualizacao() {
    return Setting("PUMPTAGIO_URL_BASE_ATUALIZACAO", "https://atualizacao.pumptagio.com.br/servicos/");
}
