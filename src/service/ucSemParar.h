#pragma once
// The terminal's SOAP service as its service description defines it, and the
// text forms of one statusPagamento exchange: the validator, the envelope and
// the two answer fields the service reads.
#include <optional>
#include <string>

#include "framework/ucLog.h"

namespace plat {
class PlainXml;
class XmlDocument;
}

// ---- Service types: the reference of the message's names and namespaces ----
struct statusPagamentoRequest2 {
    std::optional<int> codigoEstabelecimento;
    std::optional<std::string> dataFimAbastecimento;  // XML date-time
    std::optional<std::string> encerranteVolume;      // XML decimal
    std::optional<int> identificacaoBico;
    std::optional<int> identificacaoBomba;
    std::optional<int> identificacaoTerminal;
    std::optional<int> nsuTerminal;
    std::optional<int> tipoCombustivel;
    std::optional<std::string> validador;
    std::optional<std::string> valorAbastecimento;
    std::optional<std::string> valorLitro;
    std::optional<std::string> volume;
};
struct statusPagamentoRequest : statusPagamentoRequest2 {};

struct statusPagamentoResponse2 {
    std::optional<int> codigoEstabelecimento;
    std::optional<int> codigoResposta;
    std::optional<std::string> dataFimAbastecimento;
    std::optional<int> identificacaoBico;
    std::optional<int> identificacaoBomba;
    std::optional<int> identificacaoTerminal;
    std::optional<std::string> nsuSemParar;
    std::optional<int> nsuTerminal;
    std::optional<std::string> numCPFCNPJ;
    std::optional<int> tipoCombustivel;
    std::optional<std::string> validador;
    std::optional<std::string> valorAbastecimento;
    std::optional<std::string> volume;
};
struct statusPagamentoResponse : statusPagamentoResponse2 {};

// IServicoIntegracaoSTP: one document-style operation, statusPagamento.
struct IServicoIntegracaoSTP {
    static std::string Namespace();      // NamespaceServicoSemParar
    static std::string SoapAction();     // namespace + "IServicoIntegracaoSTP/statusPagamento"
    static std::string DataNamespace();  // NamespaceDadosSemParar: request, result and the four types
};

// ---- One exchange ----------------------------------------------------------
// The values of one pending fueling, in the text forms the exchange sends.
struct TDadosAbastecimentoSemParar {
    std::string controle;
    std::string codigosemparar;  // text
    std::string datahora;        // text
    std::string encerrante;      // number text, ',' decimal separator
    int bomba = 0;
    int bomDsReferencia = 0;
    int codigoAnp = 0;
    std::string total;   // number text
    std::string pu;      // number text
    std::string litros;  // number text
    std::string ip;      // terminal address
};

// "http://" + address + ":1217/?WSDL".
std::string UrlSemParar(const std::string& ip);
// The address as a log shows it: every control character becomes '?', so an
// address cannot forge a line.
std::string EnderecoParaLog(const std::string& ip);
// A dotted IPv4 address or a host name (letters, digits, '-' and '.'): nothing
// that could carry a port, a path or credentials into the URL.
bool EnderecoTerminalValido(const std::string& ip);
// Throws EConvertError "endereco do terminal invalido: '<address for the log>'"
// unless EnderecoTerminalValido.
void ConferirEnderecoTerminal(const std::string& ip);
// Throws EConvertError unless `total` is a finite decimal number text and
// `pu`, `litros` and `encerrante` are one or empty (a null column).
void ConferirNumerosSemParar(const TDadosAbastecimentoSemParar& d);
// The ten values concatenated (numbers without their comma), before hashing.
std::string TextoValidador(const TDadosAbastecimentoSemParar& d);
// Md5Texto of TextoValidador.
std::string Validador(const TDadosAbastecimentoSemParar& d);
// The statusPagamento envelope on one line (numbers with '.'); values are
// XML-escaped, the validator is computed over the raw values.
std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador);
// The same with the namespaces given (service "tem", data "int").
std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                   const std::string& namespaceServico, const std::string& namespaceDados);
// A number text as the envelope writes it: its first ',' becomes '.'.
std::string NumeroEnvelope(std::string numero);

// The two answer fields the service reads: the text (entities decoded, CDATA
// unwrapped, comments and processing instructions left out) of the first
// element named exactly "a:codigoResposta" / "a:nsuSemParar" in document
// order; empty when absent. An empty, self-closed or nil NSU is no NSU.
struct TRespostaSemParar {
    std::string codigoResposta;
    std::string nsuSemParar;
    bool temNsu = false;
};
// Throws EXmlError when `xml` is not a well-formed document.
TRespostaSemParar LerRespostaSemParar(const std::string& xml);
TRespostaSemParar LerRespostaSemParar(const plat::XmlDocument& doc);
TRespostaSemParar LerRespostaSemParar(const plat::PlainXml& doc);

// Whether a transport failure means the terminal was not reached at all
// (libcurl 6 or 7: name not resolved, refused or unreachable; 28: time-out
// before the status line), so that its other fuelings wait for the next pass.
// An answer that broke off, was too long or was reset is not.
bool TerminalNaoAlcancado(int curlCode, bool statusLineReceived);

// Text between the first opening tag and the first closing tag after it;
// empty when either is missing. A plain text search, for the benchmark's
// floor only: the service reads the answer with LerRespostaSemParar.
std::string TextoEntreTags(const std::string& xml, const std::string& abre, const std::string& fecha);

// Longest log line of an answer; a longer one is cut on a whole UTF-8
// character and followed by " ... (<n> bytes)", n being its full size.
constexpr size_t kMaxLinhaRetorno = kMaxLinhaLog;
std::string LinhaRetorno(const std::string& conteudo);
// The same for an answer of `tamanhoConteudo` bytes of which only the
// beginning `inicio` (at least kMaxLinhaRetorno bytes when it is longer) is held.
std::string LinhaRetorno(const std::string& inicio, size_t tamanhoConteudo);
