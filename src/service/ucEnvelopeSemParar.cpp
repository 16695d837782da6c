#include "service/ucEnvelopeSemParar.h"

#include <initializer_list>

#include "framework/ucConfiguracao.h"
#include "platform/XmlDocument.h"

namespace {

// Text the library would write back unchanged: no character it escapes,
// normalises or refuses.
bool Simples(const std::string& s) {
    for (const char c : s)
        if (c < 0x20 || c > 0x7E || c == '&' || c == '<' || c == '>' || c == '"') return false;
    return true;
}

// A namespace the library keeps as declared: an empty one, or the names
// reserved for the xml and xmlns prefixes, are refused and dropped.
bool NamespaceSimples(const std::string& ns) {
    return !ns.empty() && Simples(ns) && ns != "http://www.w3.org/XML/1998/namespace" &&
           ns != "http://www.w3.org/2000/xmlns/";
}

// One element of the request, at its depth; an empty one is self-closed.
void Elemento(std::string& out, const char* nome, const std::string& valor) {
    out += "\n        <int:";
    out += nome;
    if (valor.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    out += valor;
    out += "</int:";
    out += nome;
    out += '>';
}

}  // namespace

TNamespacesSemParar NamespacesSemParar() { return {NamespaceServicoSemParar(), NamespaceDadosSemParar()}; }

std::optional<std::string> EscreverEnvelopeDireto(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                                  const TNamespacesSemParar& ns) {
    const std::string encerrante = NumeroEnvelope(d.encerrante), total = NumeroEnvelope(d.total),
                      pu = NumeroEnvelope(d.pu), litros = NumeroEnvelope(d.litros);
    for (const std::string* v : {&d.codigosemparar, &d.datahora, &encerrante, &validador, &total, &pu, &litros})
        if (!Simples(*v)) return std::nullopt;
    if (!NamespaceSimples(ns.servico) || !NamespaceSimples(ns.dados)) return std::nullopt;

    std::string out;
    out.reserve(1024 + ns.servico.size() + ns.dados.size());
    out += "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tem=\"";
    out += ns.servico;
    out += "\" xmlns:int=\"";
    out += ns.dados;
    out +=
        "\">\n  <soapenv:Header/>\n  <soapenv:Body>\n    <tem:statusPagamento>\n"
        "      <tem:request>";
    Elemento(out, "codigoEstabelecimento", d.codigosemparar);
    Elemento(out, "dataFimAbastecimento", d.datahora);
    Elemento(out, "encerranteVolume", encerrante);
    Elemento(out, "identificacaoBico", std::to_string(d.bomba));
    Elemento(out, "identificacaoBomba", std::to_string(d.bomDsReferencia));
    Elemento(out, "identificacaoTerminal", "1");
    Elemento(out, "tipoCombustivel", std::to_string(d.codigoAnp));
    Elemento(out, "validador", validador);
    Elemento(out, "valorAbastecimento", total);
    Elemento(out, "valorLitro", pu);
    Elemento(out, "volume", litros);
    out +=
        "\n      </tem:request>\n    </tem:statusPagamento>\n  </soapenv:Body>\n"
        "</soapenv:Envelope>";
    return out;
}

std::string FormatarEnvelopeLibxml(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                   const TNamespacesSemParar& ns) {
    return plat::XmlDocument::Format(MontarEnvelopeSemParar(d, validador, ns.servico, ns.dados));
}

std::string EnvelopeFormatadoSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador) {
    const TNamespacesSemParar ns = NamespacesSemParar();
    if (auto direto = EscreverEnvelopeDireto(d, validador, ns)) return std::move(*direto);
    return FormatarEnvelopeLibxml(d, validador, ns);
}
