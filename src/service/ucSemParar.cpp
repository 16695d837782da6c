/*
 * Turns one fueling into the text of a statusPagamento request and takes two fields back out of
 * the answer. A single description, built on first use, supplies the names, order and namespaces
 * for the request and the names for the answer. The validator and the envelope start from the same
 * fueling data but write numbers differently: the first drops the comma, the second turns it into
 * a point. The Conferir functions refuse bad input by exception; the URL and envelope builders
 * check nothing, so the checks have to come before them.
 */
#include "service/ucSemParar.h"

#include <algorithm>

#include "framework/ucConfiguracao.h"
#include "framework/ucMd5.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PlainXml.h"
#include "platform/XmlDocument.h"

namespace {

// The first decimal comma removed, as the validator takes numbers.
std::string SemVirgula(std::string s) {
    // Zeros are kept: "12,50" gives "1250" and "12,5" gives "125", so the same amount written in
    // another form yields another validator.
    if (size_t p = s.find(','); p != std::string::npos) s.erase(p, 1);
    return s;
}

// Only the value is escaped; the name goes in as given and must already be a valid XML name.
void Elemento(std::string& out, std::string_view nome, const std::string& valor) {
    out += "<int:";
    out += nome;
    out += '>';
    out += plat::EscapeXmlText(valor);
    out += "</int:";
    out += nome;
    out += '>';
}

// ASCII ranges do not depend on the locale and also work for negative char values, which the
// isdigit family does not accept.
bool Digito(char c) { return c >= '0' && c <= '9'; }
bool Letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Four decimal parts of 0-255 without leading zeros (a leading zero would be
// read as octal by the resolver).
bool Ipv4(const std::string& s) {
    int partes = 0;
    size_t i = 0;
    while (true) {
        // At most three digits are read for a part, so valor cannot pass 999. A fourth digit then
        // stands where a dot is expected and refuses the text, as in "1921.1.1.1".
        size_t inicio = i;
        int valor = 0;
        while (i < s.size() && Digito(s[i]) && i - inicio < 3) valor = valor * 10 + (s[i++] - '0');
        const size_t tamanho = i - inicio;
        if (tamanho == 0 || valor > 255 || (tamanho > 1 && s[inicio] == '0')) return false;
        ++partes;
        // The text may end only right after a part: "1.2.3" fails on the count, "1.2.3.4." on the
        // dot after the fourth part.
        if (i == s.size()) return partes == 4;
        if (s[i] != '.' || partes == 4) return false;
        ++i;
    }
}

// Labels of 1-63 letters, digits and '-', not beginning or ending with '-'.
bool NomeHost(const std::string& s) {
    if (s.empty() || s.size() > 253) return false;
    size_t inicio = 0;
    while (true) {
        size_t fim = s.find('.', inicio);
        if (fim == std::string::npos) fim = s.size();
        const size_t tamanho = fim - inicio;
        // The zero-length test must come first: for an empty label s[fim - 1] would be the dot
        // before it, or an index before the start of the string.
        if (tamanho == 0 || tamanho > 63 || s[inicio] == '-' || s[fim - 1] == '-') return false;
        for (size_t i = inicio; i < fim; ++i)
            if (!Letra(s[i]) && !Digito(s[i]) && s[i] != '-') return false;
        if (fim == s.size()) return true;
        // After a final dot inicio equals the size, so the next round finds an empty label and
        // refuses "host.".
        inicio = fim + 1;
    }
}

// An optional minus, digits, and optionally the decimal separator and more
// digits: no NaN, no infinity, no exponent.
bool NumeroDecimal(const std::string& s) {
    // Read at each call from the process-wide settings, which the worker sets to ',' before each
    // pass. With ',' the text "-12,5" passes, while "12.5", "12," and ",5" fail.
    const char separador = plat::FormatSettings().DecimalSeparator.load();
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    // Moves the shared index over a run of digits and tells whether there was at least one.
    auto digitos = [&] {
        const size_t inicio = i;
        while (i < s.size() && Digito(s[i])) ++i;
        return i > inicio;
    };
    if (!digitos()) return false;
    if (i < s.size() && s[i] == separador) {
        ++i;
        if (!digitos()) return false;
    }
    return i == s.size();
}

std::string Texto(const std::optional<plat::XmlElementInfo>& e) { return e ? e->text : std::string(); }

TDescricaoServicoSemParar MontarDescricao() {
    using Req = statusPagamentoRequest2;
    using Resp = statusPagamentoResponse2;
    TDescricaoServicoSemParar d;
    d.interfaceSoap = "IServicoIntegracaoSTP";
    d.namespaceServico = NamespaceServicoSemParar();
    d.codificacao = "utf-8";
    // Joined directly, so any slash between the namespace and the interface name must come from
    // the setting.
    d.soapActionPadrao = d.namespaceServico + "IServicoIntegracaoSTP/statusPagamento";
    d.estilo = TEstiloSoap::Documento;
    d.operacao = "statusPagamento";
    d.parametro = "request";
    d.retorno = "result";
    d.namespaceDados = NamespaceDadosSemParar();
    // The two classes of each pair share one XML name; the "2" exists only in the C++ name.
    d.classes = {{"statusPagamentoRequest2", "statusPagamentoRequest", d.namespaceDados},
                 {"statusPagamentoRequest", "statusPagamentoRequest", d.namespaceDados},
                 {"statusPagamentoResponse2", "statusPagamentoResponse", d.namespaceDados},
                 {"statusPagamentoResponse", "statusPagamentoResponse", d.namespaceDados}};
    // Elements are sent in the order of this list. The member pointer ties each name to its field,
    // and ElementosPedidoSemParar finds the value by that pointer, not by the text.
    d.pedido = {{"codigoEstabelecimento", &Req::codigoEstabelecimento},
                {"dataFimAbastecimento", &Req::dataFimAbastecimento},
                {"encerranteVolume", &Req::encerranteVolume},
                {"identificacaoBico", &Req::identificacaoBico},
                {"identificacaoBomba", &Req::identificacaoBomba},
                {"identificacaoTerminal", &Req::identificacaoTerminal},
                {"nsuTerminal", &Req::nsuTerminal},
                {"tipoCombustivel", &Req::tipoCombustivel},
                {"validador", &Req::validador},
                {"valorAbastecimento", &Req::valorAbastecimento},
                {"valorLitro", &Req::valorLitro},
                {"volume", &Req::volume}};
    // The answer's fields are looked up here by member, so the order of this list does not affect
    // reading.
    d.resposta = {{"codigoEstabelecimento", &Resp::codigoEstabelecimento},
                  {"codigoResposta", &Resp::codigoResposta},
                  {"dataFimAbastecimento", &Resp::dataFimAbastecimento},
                  {"identificacaoBico", &Resp::identificacaoBico},
                  {"identificacaoBomba", &Resp::identificacaoBomba},
                  {"identificacaoTerminal", &Resp::identificacaoTerminal},
                  {"nsuSemParar", &Resp::nsuSemParar},
                  {"nsuTerminal", &Resp::nsuTerminal},
                  {"numCPFCNPJ", &Resp::numCPFCNPJ},
                  {"tipoCombustivel", &Resp::tipoCombustivel},
                  {"validador", &Resp::validador},
                  {"valorAbastecimento", &Resp::valorAbastecimento},
                  {"volume", &Resp::volume}};
    return d;
}

// The answer's two fields: the response type's properties under the prefix
// the terminal binds to the data namespace (names are compared as written).
struct TNomesResposta {
    std::string codigo;
    std::string nsu;
};

const TNomesResposta& NomesResposta() {
    // Built once, on first use. If the response list lacked either member, NomePropriedade would
    // throw and the next call would try again.
    static const TNomesResposta nomes = [] {
        const auto& resposta = DescricaoServicoSemParar().resposta;
        return TNomesResposta{"a:" + NomePropriedade(resposta, &statusPagamentoResponse2::codigoResposta),
                              "a:" + NomePropriedade(resposta, &statusPagamentoResponse2::nsuSemParar)};
    }();
    return nomes;
}

}  // namespace

// The result is dropped: the call is made for its first-use effect, so the settings are read at
// start and not in the middle of an exchange.
void RegistrarServicoSemParar() { DescricaoServicoSemParar(); }

const TDescricaoServicoSemParar& DescricaoServicoSemParar() {
    // The first thread to arrive fills it while others wait. It is never rebuilt, so a namespace
    // setting changed later takes effect only after a restart.
    static const TDescricaoServicoSemParar descricao = MontarDescricao();
    return descricao;
}

// The address is pasted in as it stands, so it must have passed ConferirEnderecoTerminal.
std::string UrlSemParar(const std::string& ip) { return "http://" + ip + ":1217/?WSDL"; }

std::string EnderecoParaLog(const std::string& ip) {
    std::string out;
    out.reserve(ip.size());
    for (size_t i = 0; i < ip.size(); ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would compare below 0x20,
        // turning accented letters into '?'.
        const auto c = static_cast<unsigned char>(ip[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < ip.size() && static_cast<unsigned char>(ip[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(ip[i + 1]) <= 0x9F) {
            out += '?';  // a C1 control character, U+0080-U+009F
            // Skips the second byte, so the pair C2 85 gives a single '?'; a pair outside the
            // range, such as C2 A0, is copied unchanged.
            ++i;
        } else {
            out += ip[i];
        }
    }
    return out;
}

bool EnderecoTerminalValido(const std::string& ip) {
    const bool numerico = !ip.empty() && ip.find_first_not_of("0123456789.") == std::string::npos;
    return numerico ? Ipv4(ip) : NomeHost(ip);
}

void ConferirEnderecoTerminal(const std::string& ip) {
    if (!EnderecoTerminalValido(ip))
        throw plat::EConvertError("endereco do terminal invalido: '" + EnderecoParaLog(ip) + "'");
}

void ConferirNumerosSemParar(const TDadosAbastecimentoSemParar& d) {
    // Only total is compulsory. The other three may be empty: they are then sent as empty elements
    // and add nothing to the validator.
    if (d.total.empty()) throw plat::EConvertError("total nulo");
    // Checked in this order, and the first bad text gives the exception its name.
    const std::pair<const char*, const std::string*> campos[] = {
        {"total", &d.total}, {"pu", &d.pu}, {"litros", &d.litros}, {"encerrante", &d.encerrante}};
    for (const auto& [nome, valor] : campos)
        if (!valor->empty() && !NumeroDecimal(*valor))
            throw plat::EConvertError(std::string(nome) + " nao e um numero decimal: '" + *valor + "'");
}

std::string TextoValidador(const TDadosAbastecimentoSemParar& d) {
    // Fields follow each other with no separator, so order and number format both affect the hash.
    // With encerrante "1500,25", bomba 3, bomDsReferencia 2, codigoAnp 7, total "50,00", pu "5,00"
    // and litros "10,000", the part after datahora is "1500253217500050010000". The fixed "1" is
    // the value the envelope sends as identificacaoTerminal.
    return d.codigosemparar + d.datahora + SemVirgula(d.encerrante) + std::to_string(d.bomba) +
           std::to_string(d.bomDsReferencia) + "1" + std::to_string(d.codigoAnp) + SemVirgula(d.total) +
           SemVirgula(d.pu) + SemVirgula(d.litros);
}

std::string Validador(const TDadosAbastecimentoSemParar& d) { return Md5Texto(TextoValidador(d)); }

std::string NumeroEnvelope(std::string numero) {
    // Edits its own copy: "12,50" becomes "12.50", and a text without a comma, or an empty one,
    // comes back unchanged.
    if (size_t p = numero.find(','); p != std::string::npos) numero[p] = '.';
    return numero;
}

std::vector<TElementoPedido> ElementosPedidoSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                                     const TDescricaoServicoSemParar& descricao) {
    using Req = statusPagamentoRequest2;
    // Which value each property carries; the description gives names and order.
    std::pair<TMembroXml<Req>, std::string> valores[] = {
        {&Req::codigoEstabelecimento, d.codigosemparar},
        {&Req::dataFimAbastecimento, d.datahora},
        {&Req::encerranteVolume, NumeroEnvelope(d.encerrante)},
        {&Req::identificacaoBico, std::to_string(d.bomba)},
        {&Req::identificacaoBomba, std::to_string(d.bomDsReferencia)},
        {&Req::identificacaoTerminal, "1"},
        {&Req::tipoCombustivel, std::to_string(d.codigoAnp)},
        {&Req::validador, validador},
        {&Req::valorAbastecimento, NumeroEnvelope(d.total)},
        {&Req::valorLitro, NumeroEnvelope(d.pu)},
        {&Req::volume, NumeroEnvelope(d.litros)},
    };
    std::vector<TElementoPedido> elementos;
    elementos.reserve(std::size(valores));
    // A property with no entry in valores is skipped without an error, so a new one has to be
    // added both there and in the description.
    for (const auto& p : descricao.pedido)
        for (auto& [membro, valor] : valores)
            if (membro == p.membro) {
                // Moving is possible because each member stands once in both lists; a repeated
                // property would receive a moved-from text. The name is a view into the
                // description, which must outlive the returned elements.
                elementos.push_back({p.nome, std::move(valor)});
                break;
            }
    return elementos;
}

std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador) {
    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar();
    return MontarEnvelopeSemParar(d, validador, descricao.namespaceServico, descricao.namespaceDados, descricao);
}

std::string MontarEnvelopeSemParar(const TDadosAbastecimentoSemParar& d, const std::string& validador,
                                   const std::string& namespaceServico, const std::string& namespaceDados,
                                   const TDescricaoServicoSemParar& descricao) {
    // The envelope namespace is that of SOAP 1.1. Operation and parameter names are not escaped,
    // so the description must hold valid XML names.
    std::string out = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tem=\"" +
                      plat::EscapeXmlText(namespaceServico) + "\" xmlns:int=\"" + plat::EscapeXmlText(namespaceDados) +
                      "\"><soapenv:Header/><soapenv:Body><tem:" + descricao.operacao + "><tem:" + descricao.parametro +
                      ">";
    for (const auto& e : ElementosPedidoSemParar(d, validador, descricao)) Elemento(out, e.nome, e.valor);
    return out + "</tem:" + descricao.parametro + "></tem:" + descricao.operacao +
           "></soapenv:Body></soapenv:Envelope>";
}

namespace {
// The answer's two fields, from `texto(nome)`: the text of the first element so named.
template <class Texto>
TRespostaSemParar Campos(Texto texto) {
    // Both parsers come through here with their own lookup, which keeps the field names and the
    // temNsu rule in one place.
    TRespostaSemParar r;
    r.codigoResposta = texto(NomesResposta().codigo);
    r.nsuSemParar = texto(NomesResposta().nsu);
    r.temNsu = !r.nsuSemParar.empty();
    return r;
}
}  // namespace

TRespostaSemParar LerRespostaSemParar(const plat::XmlDocument& doc) {
    return Campos([&](const std::string& nome) { return Texto(doc.FirstElement(nome)); });
}

TRespostaSemParar LerRespostaSemParar(const plat::PlainXml& doc) {
    return Campos([&](const std::string& nome) { return doc.FirstText(nome); });
}

TRespostaSemParar LerRespostaSemParar(const std::string& xml) {
    // The parsed document is a temporary that lasts until the call returns; the result holds its
    // own strings and does not point into it.
    return LerRespostaSemParar(plat::XmlDocument::Parse(xml));
}

std::string TextoEntreTags(const std::string& xml, const std::string& abre, const std::string& fecha) {
    size_t inicio = xml.find(abre);
    if (inicio == std::string::npos) return "";
    // The search for the closing tag starts after the opening one, so a closing tag standing
    // earlier is passed over and the length below cannot go negative.
    inicio += abre.size();
    size_t fim = xml.find(fecha, inicio);
    if (fim == std::string::npos) return "";
    return xml.substr(inicio, fim - inicio);
}

bool TerminalNaoAlcancado(int curlCode, bool statusLineReceived) {
    constexpr int kNomeNaoResolvido = 6, kSemConexao = 7, kTempoEsgotado = 28;
    // Codes 6 and 7 decide alone, while for 28 the flag decides: without a status line the result
    // is true, with one it is false. Any other code gives false.
    return curlCode == kNomeNaoResolvido || curlCode == kSemConexao ||
           (curlCode == kTempoEsgotado && !statusLineReceived);
}

// The whole answer is held here, so its own size is also the full size.
std::string LinhaRetorno(const std::string& conteudo) { return LinhaRetorno(conteudo, conteudo.size()); }

std::string LinhaRetorno(const std::string& inicio, size_t tamanhoConteudo) {
    return LinhaLogLimitada("Retorno =", inicio, tamanhoConteudo);
}
