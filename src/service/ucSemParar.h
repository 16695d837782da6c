#pragma once
// The terminal's SOAP service as its service description defines it, and the
// text forms of one statusPagamento exchange: the validator, the envelope and
// the two answer fields the service reads.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/ucLog.h"
#include "platform/XmlValues.h"

namespace plat {
class PlainXml;
class XmlDocument;
}  // namespace plat

// ---- Service types: the reference of the message's names and namespaces ----
// Each property is optional and is written only once it has been assigned.
struct statusPagamentoRequest2 {
    std::optional<int> codigoEstabelecimento;
    std::optional<plat::XmlDateTime> dataFimAbastecimento;
    std::optional<plat::XmlDecimal> encerranteVolume;
    std::optional<int> identificacaoBico;
    std::optional<int> identificacaoBomba;
    std::optional<int> identificacaoTerminal;
    std::optional<int> nsuTerminal;
    std::optional<int> tipoCombustivel;
    std::optional<std::string> validador;
    std::optional<plat::XmlDecimal> valorAbastecimento;
    std::optional<plat::XmlDecimal> valorLitro;
    std::optional<plat::XmlDecimal> volume;
};
struct statusPagamentoRequest : statusPagamentoRequest2 {};

struct statusPagamentoResponse2 {
    std::optional<int> codigoEstabelecimento;
    std::optional<int> codigoResposta;
    std::optional<plat::XmlDateTime> dataFimAbastecimento;
    std::optional<int> identificacaoBico;
    std::optional<int> identificacaoBomba;
    std::optional<int> identificacaoTerminal;
    std::optional<std::string> nsuSemParar;
    std::optional<int> nsuTerminal;
    std::optional<std::string> numCPFCNPJ;
    std::optional<int> tipoCombustivel;
    std::optional<std::string> validador;
    std::optional<plat::XmlDecimal> valorAbastecimento;
    std::optional<plat::XmlDecimal> volume;
};
struct statusPagamentoResponse : statusPagamentoResponse2 {};

// The terminal's service. Nothing in this program calls it: the exchange
// writes and reads the XML itself, with the names the description below gives.
class IServicoIntegracaoSTP {
public:
    virtual ~IServicoIntegracaoSTP() = default;
    virtual statusPagamentoResponse2 statusPagamento(const statusPagamentoRequest2& request) = 0;
};

// ---- The service's description, registered once at program start ----------
// The XML kind of a property, in the order of TMembroXml's alternatives.
enum class TTipoXml { Inteiro, DataHora, Decimal, Texto };

template <class T>
using TMembroXml = std::variant<std::optional<int> T::*, std::optional<plat::XmlDateTime> T::*,
                                std::optional<plat::XmlDecimal> T::*, std::optional<std::string> T::*>;

template <class T>
struct TPropriedadeXml {
    std::string nome;
    TMembroXml<T> membro;
    TTipoXml Tipo() const { return static_cast<TTipoXml>(membro.index()); }
};

// A class registered as an XML type.
struct TClasseXml {
    std::string classe;        // "statusPagamentoRequest2"
    std::string nomeXml;       // "statusPagamentoRequest"
    std::string namespaceXml;  // NamespaceDadosSemParar
};

enum class TEstiloSoap { Documento, Rpc };

struct TDescricaoServicoSemParar {
    std::string interfaceSoap;     // "IServicoIntegracaoSTP"
    std::string namespaceServico;  // NamespaceServicoSemParar
    std::string codificacao;       // "utf-8"
    std::string soapActionPadrao;  // the namespace + "IServicoIntegracaoSTP/statusPagamento"
    TEstiloSoap estilo = TEstiloSoap::Documento;
    std::string operacao;             // "statusPagamento"
    std::string parametro;            // "request"
    std::string retorno;              // "result"
    std::string namespaceDados;       // NamespaceDadosSemParar: the parameter, the result and the four classes
    std::vector<TClasseXml> classes;  // in registration order
    std::vector<TPropriedadeXml<statusPagamentoRequest2>> pedido;     // in declaration order
    std::vector<TPropriedadeXml<statusPagamentoResponse2>> resposta;  // in declaration order
};

// Fills the description once, reading the two namespace settings; the
// program calls it at start. DescricaoServicoSemParar fills it first when
// that has not happened (a test).
void RegistrarServicoSemParar();
const TDescricaoServicoSemParar& DescricaoServicoSemParar();

// The name of the property that `membro` holds; throws std::logic_error
// when the list has none (a description that does not match its type).
template <class T, class V>
const std::string& NomePropriedade(const std::vector<TPropriedadeXml<T>>& propriedades, std::optional<V> T::*membro) {
    for (const auto& p : propriedades)
        if (p.membro == TMembroXml<T>(membro)) return p.nome;
    throw std::logic_error("propriedade sem nome na descricao do servico");
}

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
// One element inside the request, as the exchange sends it.
struct TElementoPedido {
    std::string_view nome;  // a property of the request type, as the description names it
    std::string valor;      // not escaped; numbers with '.'
};
// The request's elements: the request type's properties in their declared
// order, each with the fueling's value. nsuTerminal has none and is not sent.
std::vector<TElementoPedido> ElementosPedidoSemParar(
    const TDadosAbastecimentoSemParar& d, const std::string& validador,
    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar());
// The statusPagamento envelope on one line (numbers with '.'); values are
// XML-escaped, the validator is computed over the raw values. The operation,
// parameter and element names come from the description, under the prefixes
// "tem" (the service's namespace) and "int" (the data namespace).
std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador);
// The same with the namespaces given.
std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                   const std::string& namespaceServico, const std::string& namespaceDados,
                                   const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar());
// A number text as the envelope writes it: its first ',' becomes '.'.
std::string NumeroEnvelope(std::string numero);

// The two answer fields the service reads: the text (entities decoded, CDATA
// unwrapped, comments and processing instructions left out) of the first
// element named exactly "a:codigoResposta" / "a:nsuSemParar" in document
// order (the response type's properties under the prefix the terminal
// writes, compared as written); empty when absent. An empty, self-closed or nil NSU is no NSU.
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
