#include <gtest/gtest.h>

#include "service/ucSemParar.h"

namespace {
TDadosAbastecimentoSemParar Exemplo() {
    TDadosAbastecimentoSemParar d;
    d.controle = "1001";
    d.codigosemparar = "77";
    d.datahora = "2024-05-01T13:45:10";
    d.encerrante = "4321,75";
    d.bomba = 3;
    d.bomDsReferencia = 12;
    d.codigoAnp = 320102001;
    d.total = "50,5";
    d.pu = "5,05";
    d.litros = "10";
    d.ip = "127.0.0.2";
    return d;
}
}  // namespace

TEST(SemPararExchange, ValidatorOfTheStationsExample) {
    EXPECT_EQ(TextoValidador(Exemplo()), "772024-05-01T13:45:10432175312132010200150550510");
    EXPECT_EQ(Validador(Exemplo()), "3FEAB921DF8A3A5EDC9CAF6A8CA89D01");
    EXPECT_EQ(UrlSemParar("127.0.0.2"), "http://127.0.0.2:1217/?WSDL");
}

TEST(SemPararExchange, EnvelopeCarriesTheElevenElementsInOrder) {
    std::string env = MontarEnvelopeSemParar(Exemplo(), "ABC");
    const char* ordem[] = {
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:tem=\"http://tempuri.org/\" "
        "xmlns:int=\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\">",
        "<soapenv:Header/><soapenv:Body><tem:statusPagamento><tem:request>",
        "<int:codigoEstabelecimento>77</int:codigoEstabelecimento>",
        "<int:dataFimAbastecimento>2024-05-01T13:45:10</int:dataFimAbastecimento>",
        "<int:encerranteVolume>4321.75</int:encerranteVolume>",
        "<int:identificacaoBico>3</int:identificacaoBico>",
        "<int:identificacaoBomba>12</int:identificacaoBomba>",
        "<int:identificacaoTerminal>1</int:identificacaoTerminal>",
        "<int:tipoCombustivel>320102001</int:tipoCombustivel>",
        "<int:validador>ABC</int:validador>",
        "<int:valorAbastecimento>50.5</int:valorAbastecimento>",
        "<int:valorLitro>5.05</int:valorLitro>",
        "<int:volume>10</int:volume>",
        "</tem:request></tem:statusPagamento></soapenv:Body></soapenv:Envelope>",
    };
    size_t pos = 0;
    for (const char* parte : ordem) {
        size_t found = env.find(parte, pos);
        ASSERT_EQ(found, pos) << parte << "\n" << env;
        pos = found + std::string(parte).size();
    }
    EXPECT_EQ(pos, env.size());
    EXPECT_EQ(env.find("nsuTerminal"), std::string::npos);
}

TEST(SemPararExchange, EnvelopeEscapesValuesButTheValidatorUsesThemRaw) {
    TDadosAbastecimentoSemParar d = Exemplo();
    d.codigosemparar = "7<&>";
    std::string env = MontarEnvelopeSemParar(d, Validador(d));
    EXPECT_NE(env.find("<int:codigoEstabelecimento>7&lt;&amp;&gt;</int:codigoEstabelecimento>"), std::string::npos);
    EXPECT_EQ(TextoValidador(d).substr(0, 4), "7<&>");
}

TEST(SemPararExchange, NumbersLoseOrChangeOnlyTheirComma) {
    TDadosAbastecimentoSemParar d = Exemplo();
    d.total = "50";
    EXPECT_EQ(TextoValidador(d), "772024-05-01T13:45:1043217531213201020015050510");
    EXPECT_NE(MontarEnvelopeSemParar(d, "").find("<int:valorAbastecimento>50</int:valorAbastecimento>"),
              std::string::npos);
}

TEST(SemPararExchange, AnswerFieldsBetweenTheirTags) {
    struct Case {
        const char* xml;
        const char* codigo;
    } cases[] = {
        {"<r><a:codigoResposta>0</a:codigoResposta><a:nsuSemParar>000987</a:nsuSemParar></r>", "0"},
        {"<r><a:codigoResposta> 0</a:codigoResposta></r>", " 0"},
        {"<r><a:codigoResposta>00</a:codigoResposta></r>", "00"},
        {"<r><a:codigoResposta/></r>", ""},
        {"<r></r>", ""},
        {"<r><a:codigoResposta>1</a:codigoResposta><a:codigoResposta>0</a:codigoResposta></r>", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextoEntreTags(c.xml, "<a:codigoResposta>", "</a:codigoResposta>"), c.codigo) << c.xml;
    EXPECT_EQ(TextoEntreTags(cases[0].xml, "<a:nsuSemParar>", "</a:nsuSemParar>"), "000987");
}
