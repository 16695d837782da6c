/*
 * Produces the request text by one of two routes that must agree byte for byte. The direct route
 * first collects the element list and tests each value and both namespaces, then appends fixed
 * text, indentation included, around them. If a test fails it gives nothing back, and the same
 * inputs go through the XML library instead. A change to the layout here therefore has to match
 * what the library writes.
 */
#include "service/ucEnvelopeSemParar.h"

#include <string_view>
#include <vector>

#include "platform/XmlDocument.h"

namespace {

// Text the library would write back unchanged: no character it escapes,
// normalises or refuses.
bool Simples(const std::string& s) {
    // Bytes from 0x80 up are refused whether char is signed (negative, so below 0x20) or unsigned
    // (above 0x7E); an accented letter in UTF-8 thus goes to the library, as do tabs and line
    // breaks. An empty text passes.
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
void Elemento(std::string& out, std::string_view nome, const std::string& valor) {
    out += "\n        <int:";
    out += nome;
    if (valor.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    // Written without escaping, which holds only because the caller has already put every value
    // through Simples.
    out += valor;
    out += "</int:";
    out += nome;
    out += '>';
}

}  // namespace

TNamespacesSemParar NamespacesSemParar() {
    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar();
    return {descricao.namespaceServico, descricao.namespaceDados};
}

std::optional<std::string> EscreverEnvelopeDireto(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                                  const TNamespacesSemParar& ns,
                                                  const TDescricaoServicoSemParar& descricao) {
    const std::vector<TElementoPedido> elementos = ElementosPedidoSemParar(d, validador, descricao);
    for (const TElementoPedido& e : elementos)
        if (!Simples(e.valor)) return std::nullopt;
    if (!NamespaceSimples(ns.servico) || !NamespaceSimples(ns.dados)) return std::nullopt;

    std::string out;
    // Only a starting capacity; a longer envelope still fits, since the string grows.
    out.reserve(1024 + ns.servico.size() + ns.dados.size());
    out += "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tem=\"";
    out += ns.servico;
    out += "\" xmlns:int=\"";
    out += ns.dados;
    out += "\">\n  <soapenv:Header/>\n  <soapenv:Body>\n    <tem:";
    out += descricao.operacao;
    out += ">\n      <tem:";
    out += descricao.parametro;
    out += '>';
    for (const TElementoPedido& e : elementos) Elemento(out, e.nome, e.valor);
    out += "\n      </tem:";
    out += descricao.parametro;
    out += ">\n    </tem:";
    out += descricao.operacao;
    out += ">\n  </soapenv:Body>\n</soapenv:Envelope>";
    return out;
}

std::string FormatarEnvelopeLibxml(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                   const TNamespacesSemParar& ns, const TDescricaoServicoSemParar& descricao) {
    return plat::XmlDocument::Format(MontarEnvelopeSemParar(d, validador, ns.servico, ns.dados, descricao));
}

std::string EnvelopeFormatadoSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador) {
    const TNamespacesSemParar ns = NamespacesSemParar();
    // Both routes get the same namespaces and the default description, so falling back changes who
    // writes the text, not what goes into it.
    if (auto direto = EscreverEnvelopeDireto(d, validador, ns)) return std::move(*direto);
    return FormatarEnvelopeLibxml(d, validador, ns);
}
