// The terminal service's description as the program registers it, and the
// request the exchange writes read back against it: every element a
// property of the request type, in the declared order, named by the
// description.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "framework/ucConfiguracao.h"
#include "platform/XmlDocument.h"
#include "platform/XmlValues.h"
#include "service/ucEnvelopeSemParar.h"
#include "service/ucSemParar.h"
#include "support/ExemploSemParar.h"

using testsupport::ExemploAbastecimento;

namespace {

// Reduces a property list to names and kinds, leaving out the member each entry points to, so that
// the request and response lists can be compared with literal tables. The order is kept, so the
// comparison checks it too.
template <class T>
std::vector<std::pair<std::string, TTipoXml>> Propriedades(const std::vector<TPropriedadeXml<T>>& lista) {
    std::vector<std::pair<std::string, TTipoXml>> out;
    for (const auto& p : lista) out.emplace_back(p.nome, p.Tipo());
    return out;
}

// The three texts the exchange may send: the one-line envelope, the direct
// writer's and libxml2's indented forms.
std::vector<std::pair<const char*, std::string>> Envelopes(const TDadosAbastecimentoSemParar& d,
                                                           const TDescricaoServicoSemParar& descricao) {
    // Computed once and passed to the three writers, so a difference between their texts can only
    // come from the writing.
    const std::string v = Validador(d);
    const TNamespacesSemParar ns{descricao.namespaceServico, descricao.namespaceDados};
    // When the direct writer declines and returns no value, an empty text takes its place and
    // fails the checks that follow instead of being skipped. The callers index this list, so the
    // direct form must stay second and the libxml2 form third.
    return {{"one line", MontarEnvelopeSemParar(d, v, ns.servico, ns.dados, descricao)},
            {"direct", EscreverEnvelopeDireto(d, v, ns, descricao).value_or("")},
            {"libxml2", FormatarEnvelopeLibxml(d, v, ns, descricao)}};
}

// The elements inside the request, after checking the wrapper elements.
std::vector<plat::XmlElementInfo> ElementosDoPedido(const std::string& envelope,
                                                    const TDescricaoServicoSemParar& descricao) {
    const plat::XmlDocument doc = plat::XmlDocument::Parse(envelope);
    // Elements are looked up by local name, so the envelope's prefixes do not matter here; the
    // namespaces are compared separately below.
    const auto corpo = doc.ChildrenOf("Body");
    EXPECT_EQ(corpo.size(), 1u);
    // A fatal assertion cannot be used in a function that returns a value, so the count is checked
    // again before the first element is read. The empty list returned then makes the caller's
    // comparison of names fail as well.
    if (corpo.size() != 1) return {};
    EXPECT_EQ(corpo[0].localName, descricao.operacao);
    EXPECT_EQ(corpo[0].namespaceUri, descricao.namespaceServico);
    const auto operacao = doc.ChildrenOf(descricao.operacao);
    EXPECT_EQ(operacao.size(), 1u);
    if (operacao.size() != 1) return {};
    // Names come from the description passed in, not from fixed texts, so the same check serves
    // the test that renames the operation and the parameter.
    EXPECT_EQ(operacao[0].localName, descricao.parametro);
    return doc.ChildrenOf(descricao.parametro);
}

// Tells whether a text can be read as the given kind. The callers decide about empty values
// beforehand, because an empty text is not an integer here.
bool TextoDoTipo(const std::string& texto, TTipoXml tipo) {
    switch (tipo) {
        case TTipoXml::Inteiro: {
            // Skips one leading minus sign. For "-12" the digits start at 1; for "-" alone the
            // size is not greater than 1, so a sign without digits is refused, and so is a leading
            // plus.
            const size_t inicio = texto.starts_with('-') ? 1 : 0;
            return texto.size() > inicio && texto.find_first_not_of("0123456789", inicio) == std::string::npos;
        }
        case TTipoXml::DataHora:
            return plat::XmlDateTime::Parse(texto).has_value();
        case TTipoXml::Decimal:
            return plat::XmlDecimal::Parse(texto).has_value();
        case TTipoXml::Texto:
            return true;
    }
    // Reached only by a value outside the four kinds, since each case above returns.
    return false;
}

}  // namespace

// Registration comes first, then the description is read. The expected tables are written out in
// full because the envelope writers take their names and order from this description: a property
// moved or renamed there changes what is sent.
TEST(ServicoSemPararDescricao, RegistersTheInterfaceItsOperationAndTheFourTypes) {
    RegistrarServicoSemParar();
    const TDescricaoServicoSemParar& d = DescricaoServicoSemParar();
    // Comparing addresses shows that both calls return the same object, not equal copies.
    EXPECT_EQ(&d, &DescricaoServicoSemParar()) << "filled once";
    EXPECT_EQ(d.interfaceSoap, "IServicoIntegracaoSTP");
    EXPECT_EQ(d.namespaceServico, NamespaceServicoSemParar());
    EXPECT_EQ(d.namespaceServico, "http://tempuri.org/");
    EXPECT_EQ(d.codificacao, "utf-8");
    EXPECT_EQ(d.soapActionPadrao, "http://tempuri.org/IServicoIntegracaoSTP/statusPagamento");
    EXPECT_EQ(d.estilo, TEstiloSoap::Documento);
    EXPECT_EQ(d.operacao, "statusPagamento");
    EXPECT_EQ(d.parametro, "request");
    EXPECT_EQ(d.retorno, "result");
    EXPECT_EQ(d.namespaceDados, NamespaceDadosSemParar());
    EXPECT_EQ(d.namespaceDados, "http://schemas.datacontract.org/2004/07/IntegracaoSTPService");

    // Two class names share each XML name: statusPagamentoRequest2 and statusPagamentoRequest are
    // both written as statusPagamentoRequest, and the response pair follows the same pattern.
    std::vector<std::tuple<std::string, std::string, std::string>> classes;
    for (const auto& c : d.classes) classes.emplace_back(c.classe, c.nomeXml, c.namespaceXml);
    const std::string ns = d.namespaceDados;
    EXPECT_EQ(classes, (std::vector<std::tuple<std::string, std::string, std::string>>{
                           {"statusPagamentoRequest2", "statusPagamentoRequest", ns},
                           {"statusPagamentoRequest", "statusPagamentoRequest", ns},
                           {"statusPagamentoResponse2", "statusPagamentoResponse", ns},
                           {"statusPagamentoResponse", "statusPagamentoResponse", ns}}));

    using K = TTipoXml;
    // Twelve properties, in the order in which the elements are written. nsuTerminal is declared
    // here although the exchange does not send it.
    EXPECT_EQ(Propriedades(d.pedido),
              (std::vector<std::pair<std::string, TTipoXml>>{{"codigoEstabelecimento", K::Inteiro},
                                                             {"dataFimAbastecimento", K::DataHora},
                                                             {"encerranteVolume", K::Decimal},
                                                             {"identificacaoBico", K::Inteiro},
                                                             {"identificacaoBomba", K::Inteiro},
                                                             {"identificacaoTerminal", K::Inteiro},
                                                             {"nsuTerminal", K::Inteiro},
                                                             {"tipoCombustivel", K::Inteiro},
                                                             {"validador", K::Texto},
                                                             {"valorAbastecimento", K::Decimal},
                                                             {"valorLitro", K::Decimal},
                                                             {"volume", K::Decimal}}));
    // The response has its own list, not the request's with additions: it gains codigoResposta,
    // nsuSemParar and numCPFCNPJ and lacks encerranteVolume and valorLitro. nsuSemParar is text
    // while nsuTerminal is an integer.
    EXPECT_EQ(Propriedades(d.resposta),
              (std::vector<std::pair<std::string, TTipoXml>>{{"codigoEstabelecimento", K::Inteiro},
                                                             {"codigoResposta", K::Inteiro},
                                                             {"dataFimAbastecimento", K::DataHora},
                                                             {"identificacaoBico", K::Inteiro},
                                                             {"identificacaoBomba", K::Inteiro},
                                                             {"identificacaoTerminal", K::Inteiro},
                                                             {"nsuSemParar", K::Texto},
                                                             {"nsuTerminal", K::Inteiro},
                                                             {"numCPFCNPJ", K::Texto},
                                                             {"tipoCombustivel", K::Inteiro},
                                                             {"validador", K::Texto},
                                                             {"valorAbastecimento", K::Decimal},
                                                             {"volume", K::Decimal}}));
    // Each property names its own member of the type.
    EXPECT_EQ(NomePropriedade(d.pedido, &statusPagamentoRequest2::valorLitro), "valorLitro");
    // The name is found through the pointer to the member, so an entry bound to the wrong member
    // shows up here even when the table of names above matches.
    EXPECT_EQ(NomePropriedade(d.resposta, &statusPagamentoResponse2::nsuSemParar), "nsuSemParar");

    // A property is unassigned until it is given a value.
    statusPagamentoRequest pedido;
    EXPECT_FALSE(pedido.volume.has_value());
    pedido.volume = plat::XmlDecimal::Parse("10.5");
    // Fatal on purpose: the next line dereferences the optional.
    ASSERT_TRUE(pedido.volume.has_value());
    EXPECT_EQ(pedido.volume->Text(), "10.5");
}

// Walks the elements and the declared properties side by side, for each sample and each of the
// three written forms. The walk alone would allow gaps, so the list of names gathered on the way
// is then compared with the full list.
TEST(ServicoSemPararDescricao, EachRequestElementIsAPropertyOfTheRequestTypeInTheDeclaredOrder) {
    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar();
    struct Case {
        const char* nome;
        // Changes a fresh copy of the sample sale, so one case does not affect the next.
        std::function<void(TDadosAbastecimentoSemParar&)> mudar;
    } cases[] = {
        {"the station's example", [](TDadosAbastecimentoSemParar&) {}},
        {"null numbers", [](TDadosAbastecimentoSemParar& d) { d.pu = d.litros = d.encerrante = ""; }},
        {"whole total", [](TDadosAbastecimentoSemParar& d) { d.total = "50"; }},
    };
    for (const auto& c : cases) {
        TDadosAbastecimentoSemParar d = ExemploAbastecimento();
        c.mudar(d);
        for (const auto& [forma, envelope] : Envelopes(d, descricao)) {
            SCOPED_TRACE(std::string(c.nome) + ", " + forma);
            size_t proxima = 0;  // the next property an element may be
            std::vector<std::string> nomes;
            for (const auto& e : ElementosDoPedido(envelope, descricao)) {
                EXPECT_EQ(e.namespaceUri, descricao.namespaceDados) << e.qualifiedName;
                // The search starts after the last match and skips properties that were not sent.
                // After identificacaoTerminal at index 5 it starts at 6, passes nsuTerminal there
                // and finds tipoCombustivel at 7. A repeated or misplaced element finds no match
                // and runs to the end.
                size_t i = proxima;
                while (i < descricao.pedido.size() && descricao.pedido[i].nome != e.localName) ++i;
                // Besides reporting the misplaced element, this stops the test before the index is
                // used on the list below.
                ASSERT_LT(i, descricao.pedido.size()) << e.localName << " is not a later property of the request type";
                // Every value the exchange sends reads as its property's kind.
                if (!e.text.empty()) {
                    // Empty elements are left out of this check because the null numbers case
                    // sends price, volume and totaliser empty, and an empty text does not count as
                    // a value of a numeric kind.
                    EXPECT_TRUE(TextoDoTipo(e.text, descricao.pedido[i].Tipo())) << e.localName;
                }
                nomes.push_back(e.localName);
                proxima = i + 1;
            }
            std::vector<std::string> todas;
            for (const auto& p : descricao.pedido)
                if (p.nome != "nsuTerminal") todas.push_back(p.nome);
            // The comparison includes the order and leaves nsuTerminal as the one gap allowed: any
            // other property missing from the envelope shows up here.
            EXPECT_EQ(nomes, todas) << "every property but nsuTerminal is sent";
        }
    }
}

// Changes every name, two positions and both namespaces in a description, then expects the three
// writers to follow. A name or an order fixed inside one of them would differ from the table
// below.
TEST(ServicoSemPararDescricao, TheWritersTakeTheirNamesFromTheDescription) {
    // A copy, because the description is one shared object that the other tests also read.
    TDescricaoServicoSemParar outra = DescricaoServicoSemParar();
    outra.operacao = "consultaPagamento";
    outra.parametro = "pedido";
    // The prefix also renames nsuTerminal, and it is still expected to be left out, so a writer
    // cannot decide what to skip by comparing names.
    for (auto& p : outra.pedido) p.nome = "x" + p.nome;
    std::swap(outra.pedido[0], outra.pedido[11]);  // volume first, codigoEstabelecimento last
    outra.namespaceServico = "urn:servico";
    outra.namespaceDados = "urn:dados";

    const TDadosAbastecimentoSemParar d = ExemploAbastecimento();
    for (const auto& [forma, envelope] : Envelopes(d, outra)) {
        SCOPED_TRACE(forma);
        std::vector<std::pair<std::string, std::string>> enviados;
        for (const auto& e : ElementosDoPedido(envelope, outra)) {
            EXPECT_EQ(e.namespaceUri, "urn:dados");
            enviados.emplace_back(e.localName, e.text);
        }
        // Each value follows its property to the new position: volume's 10 now comes first and the
        // establishment's 77 last. The validator is the one computed from the unchanged sale, so
        // renaming and reordering the elements does not affect it.
        EXPECT_EQ(enviados,
                  (std::vector<std::pair<std::string, std::string>>{{"xvolume", "10"},
                                                                    {"xdataFimAbastecimento", "2024-05-01T13:45:10"},
                                                                    {"xencerranteVolume", "4321.75"},
                                                                    {"xidentificacaoBico", "3"},
                                                                    {"xidentificacaoBomba", "12"},
                                                                    {"xidentificacaoTerminal", "1"},
                                                                    {"xtipoCombustivel", "320102001"},
                                                                    {"xvalidador", Validador(d)},
                                                                    {"xvalorAbastecimento", "50.5"},
                                                                    {"xvalorLitro", "5.05"},
                                                                    {"xcodigoEstabelecimento", "77"}}));
    }
    // The direct writer still gives libxml2's bytes.
    const auto formas = Envelopes(d, outra);
    // The elements were compared one by one above; this compares the raw text, including
    // indentation and line breaks, which parsing ignores.
    EXPECT_EQ(formas[1].second, formas[2].second);
}
