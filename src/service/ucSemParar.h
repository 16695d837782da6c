#pragma once
// The terminal's SOAP service as its service description defines it, and the
// text forms of one statusPagamento exchange: the validator, the envelope and
// the two answer fields the service reads.
#include <optional>
#include <string>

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
// The ten values concatenated (numbers without their comma), before hashing.
std::string TextoValidador(const TDadosAbastecimentoSemParar& d);
// Md5Texto of TextoValidador.
std::string Validador(const TDadosAbastecimentoSemParar& d);
// The statusPagamento envelope on one line (numbers with '.'); values are
// XML-escaped, the validator is computed over the raw values.
std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador);
// Text between the first opening tag and the first closing tag after it;
// empty when either is missing.
std::string TextoEntreTags(const std::string& xml, const std::string& abre, const std::string& fecha);
