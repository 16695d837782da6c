#include "service/ucSemParar.h"

#include "framework/ucConfiguracao.h"
#include "framework/ucMd5.h"
#include "platform/XmlDocument.h"

namespace {

// The first decimal comma removed (validator) or turned into a point (envelope).
std::string SemVirgula(std::string s) {
    if (size_t p = s.find(','); p != std::string::npos) s.erase(p, 1);
    return s;
}
std::string ComPonto(std::string s) {
    if (size_t p = s.find(','); p != std::string::npos) s[p] = '.';
    return s;
}

std::string Elemento(const std::string& nome, const std::string& valor) {
    return "<int:" + nome + ">" + plat::EscapeXmlText(valor) + "</int:" + nome + ">";
}

}  // namespace

std::string IServicoIntegracaoSTP::Namespace() { return NamespaceServicoSemParar(); }
std::string IServicoIntegracaoSTP::SoapAction() { return Namespace() + "IServicoIntegracaoSTP/statusPagamento"; }
std::string IServicoIntegracaoSTP::DataNamespace() { return NamespaceDadosSemParar(); }

std::string UrlSemParar(const std::string& ip) { return "http://" + ip + ":1217/?WSDL"; }

std::string TextoValidador(const TDadosAbastecimentoSemParar& d) {
    return d.codigosemparar + d.datahora + SemVirgula(d.encerrante) + std::to_string(d.bomba) +
           std::to_string(d.bomDsReferencia) + "1" + std::to_string(d.codigoAnp) + SemVirgula(d.total) +
           SemVirgula(d.pu) + SemVirgula(d.litros);
}

std::string Validador(const TDadosAbastecimentoSemParar& d) { return Md5Texto(TextoValidador(d)); }

std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador) {
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tem=\"" +
           plat::EscapeXmlText(NamespaceServicoSemParar()) + "\" xmlns:int=\"" +
           plat::EscapeXmlText(NamespaceDadosSemParar()) + "\">" + "<soapenv:Header/>" + "<soapenv:Body>" +
           "<tem:statusPagamento>" + "<tem:request>" + Elemento("codigoEstabelecimento", d.codigosemparar) +
           Elemento("dataFimAbastecimento", d.datahora) + Elemento("encerranteVolume", ComPonto(d.encerrante)) +
           Elemento("identificacaoBico", std::to_string(d.bomba)) +
           Elemento("identificacaoBomba", std::to_string(d.bomDsReferencia)) +
           "<int:identificacaoTerminal>1</int:identificacaoTerminal>" +
           Elemento("tipoCombustivel", std::to_string(d.codigoAnp)) + Elemento("validador", validador) +
           Elemento("valorAbastecimento", ComPonto(d.total)) + Elemento("valorLitro", ComPonto(d.pu)) +
           Elemento("volume", ComPonto(d.litros)) + "</tem:request>" + "</tem:statusPagamento>" + "</soapenv:Body>" +
           "</soapenv:Envelope>";
}

std::string TextoEntreTags(const std::string& xml, const std::string& abre, const std::string& fecha) {
    size_t inicio = xml.find(abre);
    if (inicio == std::string::npos) return "";
    inicio += abre.size();
    size_t fim = xml.find(fecha, inicio);
    if (fim == std::string::npos) return "";
    return xml.substr(inicio, fim - inicio);
}
