// The request body written directly beside libxml2's formatting of the same
// envelope, over a table of fuelings: equal where the direct writer takes
// the values, and libxml2's own result (or refusal) everywhere else.
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/XmlDocument.h"
#include "service/ucEnvelopeSemParar.h"
#include "service/ucSemParar.h"
#include "support/ExemploSemParar.h"

using testsupport::ExemploAbastecimento;

namespace {

// The starting point for each case, which copies it before changing anything.
const TNamespacesSemParar kPadrao{"http://tempuri.org/",
                                  "http://schemas.datacontract.org/2004/07/IntegracaoSTPService"};

}  // namespace

// Compares three results for the same data: the direct writer's text, if it gives one, the
// library's formatting of the built envelope, and FormatarEnvelopeLibxml. The direct writer may
// decline a value, but what it does write must match the library byte for byte.
TEST(EnvelopeSemParar, DirectWriterGivesLibxml2sBytesOrLeavesItToIt) {
    struct Case {
        const char* nome;
        void (*mudar)(TDadosAbastecimentoSemParar&, TNamespacesSemParar&);
        // Whether the direct writer must take the case. Declining a plain value fails the test
        // just as accepting a hard one does, so the fast path cannot quietly stop being used.
        bool direto;
    } cases[] = {
        {"typical", [](TDadosAbastecimentoSemParar&, TNamespacesSemParar&) {}, true},
        {"null numbers",
         [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.pu = d.litros = d.encerrante = ""; }, true},
        {"empty texts",
         [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.codigosemparar = d.datahora = ""; }, true},
        {"blanks and apostrophe",
         [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar& ns) {
             // Blanks must come through untrimmed, and an apostrophe needs no escaping in text or
             // inside a double-quoted attribute, so the direct writer can take all three values.
             d.codigosemparar = "  ";
             d.datahora = " o'dia ";
             ns.dados = "urn:a b'c";
         },
         true},
        {"negative integers",
         [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.bomba = d.bomDsReferencia = d.codigoAnp = -7; },
         true},
        {"ampersand and angle brackets",
         [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.codigosemparar = "A&B <c> ]]>"; }, false},
        {"double quote in a value", [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.datahora = "\"x\""; },
         false},
        {"CR LF and TAB", [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.datahora = "a\r\nb\tc\rd"; },
         false},
        {"control character", [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.codigosemparar = "7\x01"; },
         false},
        {"UTF-8", [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.codigosemparar = "Jo\xC3\xA3o"; },
         false},
        {"invalid UTF-8", [](TDadosAbastecimentoSemParar& d, TNamespacesSemParar&) { d.codigosemparar = "\xC3("; },
         false},
        {"ampersand in a namespace",
         [](TDadosAbastecimentoSemParar&, TNamespacesSemParar& ns) { ns.servico = "http://t/?a=1&b=2"; }, false},
        {"double quote in a namespace",
         [](TDadosAbastecimentoSemParar&, TNamespacesSemParar& ns) { ns.dados = "urn:\"q\""; }, false},
        {"empty namespace", [](TDadosAbastecimentoSemParar&, TNamespacesSemParar& ns) { ns.servico = ""; }, false},
        {"reserved namespace",
         [](TDadosAbastecimentoSemParar&, TNamespacesSemParar& ns) {
             // XML reserves this name for the xml prefix, so it cannot be bound like an ordinary
             // namespace and the decision is left to the library.
             ns.dados = "http://www.w3.org/XML/1998/namespace";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        TDadosAbastecimentoSemParar d = ExemploAbastecimento();
        TNamespacesSemParar ns = kPadrao;
        c.mudar(d, ns);
        // Computed after the change, so it belongs to the altered data, and all the writers
        // receive the same one.
        const std::string validador = Validador(d);
        const auto direto = EscreverEnvelopeDireto(d, validador, ns);
        EXPECT_EQ(direto.has_value(), c.direto);
        std::string biblioteca, erro;
        // A refusal by the library is a valid outcome here. Its text is kept, and an empty `erro`
        // later means that formatting succeeded.
        try {
            biblioteca = plat::XmlDocument::Format(MontarEnvelopeSemParar(d, validador, ns.servico, ns.dados));
        } catch (const plat::EXmlError& e) {
            erro = e.what();
        }
        if (direto) {
            // If the library refused, `biblioteca` is still empty, so a direct text for an
            // envelope that the library rejects fails here as well.
            EXPECT_EQ(*direto, biblioteca);
        }
        // The body of the request: libxml2's bytes, or its refusal.
        if (erro.empty()) {
            EXPECT_EQ(FormatarEnvelopeLibxml(d, validador, ns), biblioteca);
        } else {
            // The refusal must reach the caller as the same exception type, not as an empty or
            // partial body.
            EXPECT_THROW(FormatarEnvelopeLibxml(d, validador, ns), plat::EXmlError);
        }
    }
    // With the settings' namespaces the service's body is the direct text.
    const TDadosAbastecimentoSemParar d = ExemploAbastecimento();
    // Neither call names the namespaces, so this also checks that both sides fall back to the same
    // ones.
    EXPECT_EQ(EnvelopeFormatadoSemParar(d, Validador(d)),
              plat::XmlDocument::Format(MontarEnvelopeSemParar(d, Validador(d))));
}
