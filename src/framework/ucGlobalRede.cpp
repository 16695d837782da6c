// Host, network and service probes. None of them throws: a failure gives
// the empty text, "-----" for a hardware address, or false.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Exceptions.h"
#include "platform/HostInfo.h"
#include "platform/HttpClient.h"
#include "platform/ServiceManager.h"
#include "platform/TextCodec.h"

namespace {
bool IsLoopback(const std::string& ip) { return ip.rfind("127.", 0) == 0; }

// An IPv4 or IPv6 address text that the device row can hold: nothing else
// (a page, a line break, a second line) goes into its SQL or the log.
bool EnderecoIpExterno(const std::string& ip) {
    if (ip.empty() || ip.size() > kMaxIpExterno) return false;
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, ip.c_str(), bytes) == 1 || inet_pton(AF_INET6, ip.c_str(), bytes) == 1;
}
}  // namespace

std::string GetIpLocal() {
    try {
        // Debian maps the host name to 127.0.1.1, which is not the station's
        // address: skip loopback answers and fall back to the interfaces.
        for (const auto& ip : plat::ResolveIPv4(plat::HostName()))
            if (!IsLoopback(ip)) return ip;
        auto interfaces = plat::InterfaceIPv4();
        return interfaces.empty() ? "" : interfaces.front();
    } catch (...) {
        return "";
    }
}

std::string GetNomeComputador() {
    try {
        return plat::HostName();
    } catch (...) {
        return "";
    }
}

std::string GetIpExterno(plat::HttpClient* http) {
    try {
        plat::HttpRequest req;
        req.url = UrlIpExterno();
        req.connectTimeoutMs = 2000;
        req.readTimeoutMs = 2000;
        // A connection and one read in all: a service that drips or never
        // ends its answer is given up like one that is silent.
        req.timeoutMs = 4000;
        req.maxBodyBytes = kMaxCorpoIpExterno;
        req.useProxy = true;  // an outside service: the station's proxy applies
        req.endsOnStop = true;
        plat::HttpClient padrao;
        plat::HttpResponse resp = (http ? *http : padrao).Execute(req);
        if (resp.status < 200 || resp.status >= 300) return "";
        std::string ip = plat::Trim(resp.body);
        return EnderecoIpExterno(ip) ? ip : "";
    } catch (...) {
        return "";
    }
}

std::string GetMacAddress(int piIndice) {
    std::string resultado = "-----";
    try {
        auto adapters = plat::HardwareAddresses();
        if (piIndice < 0 || piIndice >= static_cast<int>(adapters.size())) return resultado;
        const auto& mac = adapters[static_cast<size_t>(piIndice)];
        if (mac.empty()) return resultado;
        static const char* hex = "0123456789ABCDEF";
        // Each byte, last to first, goes in at its own position of the dashes:
        // six bytes give XX-XX-XX-XX-XX-XX.
        for (size_t i = mac.size(); i-- > 0;) {
            std::string h{hex[mac[i] >> 4], hex[mac[i] & 0x0F]};
            resultado.insert(std::min(i, resultado.size()), h);
        }
        return resultado;
    } catch (...) {
        return "-----";
    }
}

bool IsConectadoInternet() {
    try {
        return plat::HasDefaultRoute();
    } catch (...) {
        return false;
    }
}

std::string GetServiceNameByExe(const std::string& psExe) {
    plat::SystemdServiceManager gerenciador(PastaUnidadesSystemd(), ComandoSystemctl());
    std::vector<plat::RunningService> servicos;
    try {
        servicos = plat::RunningServices();
    } catch (...) {
        // None found.
    }
    return GetServiceNameByExe(psExe, servicos, gerenciador);
}

std::string GetServiceNameByExe(const std::string& psExe, const std::vector<plat::RunningService>& servicos,
                                plat::ServiceManager& gerenciador) {
    std::string resultado;
    GravarLog("GetServiceNameByExe: INICIO - exe=" + psExe, true);
    try {
        GravarLog("Iterando serviços retornados...", true);
        const std::string procurado = plat::LowerCase(psExe);
        for (const auto& svc : servicos) {
            std::string nome = svc.unit.substr(0, svc.unit.size() - std::string(".service").size());
            if (plat::LowerCase(svc.exePath).find(procurado) == std::string::npos) continue;
            std::string exibicao;
            try {
                exibicao = gerenciador.Description(nome);
            } catch (const std::exception&) {
                // The name still identifies the service; only its display name is unknown.
            }
            GravarLog("Service encontrado: Name=" + nome + " | Display=" + exibicao + " | Path=" + svc.exePath, true);
            resultado = nome;
            GravarLog("MATCH encontrado! Serviço = " + nome, true);
            break;
        }
        if (resultado.empty()) GravarLog("Nenhum serviço usando \"" + psExe + "\" foi encontrado.", true);
    } catch (const std::exception& e) {
        GravarLog("ERRO em GetServiceNameByExe: " + plat::ClassNameOf(e) + " - " + e.what(), true);
        resultado.clear();
    }
    GravarLog("GetServiceNameByExe: FIM - Resultado=" + resultado, true);
    return resultado;
}
