#pragma once
// The statusPagamento request body: the one-line envelope indented as the XML
// library's formatting writes it. Written directly when nothing in it needs
// the library's judgement; otherwise parsed and written by the library, which
// also refuses what XML cannot carry.
#include <optional>
#include <string>

#include "service/ucSemParar.h"

// The two namespaces the envelope declares; NamespacesSemParar gives the
// registered description's.
struct TNamespacesSemParar {
    std::string servico;  // NamespaceServicoSemParar, prefix "tem"
    std::string dados;    // NamespaceDadosSemParar, prefix "int"
};
TNamespacesSemParar NamespacesSemParar();

// The formatted envelope, byte for byte what FormatarEnvelopeLibxml gives,
// when every value and both namespaces are printable ASCII without & < > "
// and neither namespace is empty or one of XML's reserved names; nullopt
// otherwise.
// The operation, parameter and element names come from `descricao`.
std::optional<std::string> EscreverEnvelopeDireto(
    const TDadosAbastecimentoSemParar& d, const std::string& validador, const TNamespacesSemParar& ns,
    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar());
// The one-line envelope parsed and written indented by libxml2; throws
// EXmlError when it is not well-formed XML.
std::string FormatarEnvelopeLibxml(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                   const TNamespacesSemParar& ns,
                                   const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar());
// The request body with the registered description: directly when it can
// be, else through libxml2.
std::string EnvelopeFormatadoSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador);
