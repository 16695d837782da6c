// The request envelope written directly against libxml2's formatting of the
// same envelope: whenever the direct writer takes the values, its text is
// byte for byte the library's, and the library accepts them; read back, the
// request holds the request type's properties in the description's order,
// each with the value the exchange sends.
//
// Input: fields separated by 0x1F: establishment, date-time, totaliser,
// total, price, volume, validator, service namespace, data namespace,
// nozzle, pump reference, fuel code.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/XmlDocument.h"
#include "service/ucEnvelopeSemParar.h"

namespace {

std::vector<std::string> Campos(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\x1F')
            out.emplace_back();
        else
            out.back() += c;
    }
    out.resize(12);
    return out;
}

// Decimal digits with an optional minus, kept within int.
int Inteiro(const std::string& s) {
    long long v = 0;
    for (char c : s)
        if (c >= '0' && c <= '9' && v < 100000000000LL) v = v * 10 + (c - '0');
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<int>(!s.empty() && s[0] == '-' ? -v : v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto c = Campos(std::string(reinterpret_cast<const char*>(data), size));
    TDadosAbastecimentoSemParar d;
    d.codigosemparar = c[0];
    d.datahora = c[1];
    d.encerrante = c[2];
    d.total = c[3];
    d.pu = c[4];
    d.litros = c[5];
    d.bomba = Inteiro(c[9]);
    d.bomDsReferencia = Inteiro(c[10]);
    d.codigoAnp = Inteiro(c[11]);
    const TNamespacesSemParar ns{c[7], c[8]};

    const auto direto = EscreverEnvelopeDireto(d, c[6], ns);
    if (!direto) return 0;
    std::string biblioteca;
    bool aceito = true;  // the direct writer never takes what libxml2 refuses
    try {
        biblioteca = FormatarEnvelopeLibxml(d, c[6], ns);
    } catch (const plat::EXmlError&) {
        aceito = false;
    }
    FUZZ_CHECK(aceito);
    FUZZ_CHECK(*direto == biblioteca);

    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar();
    const auto lidos = plat::XmlDocument::Parse(*direto).ChildrenOf(descricao.parametro);
    const auto enviados = ElementosPedidoSemParar(d, c[6]);
    FUZZ_CHECK(lidos.size() == enviados.size());
    size_t proxima = 0;
    for (size_t i = 0; i < lidos.size() && i < enviados.size(); ++i) {
        FUZZ_CHECK(lidos[i].localName == enviados[i].nome && lidos[i].text == enviados[i].valor);
        FUZZ_CHECK(lidos[i].namespaceUri == ns.dados);
        while (proxima < descricao.pedido.size() && descricao.pedido[proxima].nome != lidos[i].localName) ++proxima;
        FUZZ_CHECK(proxima < descricao.pedido.size());
        ++proxima;
    }
    return 0;
}
