/*
 * Tests the configuration object by itself, without a database: its table of properties, the rules
 * applied when a property is written, its defaults and the JSON packets it loads. Upper-case names
 * are stored keys and mixed-case names are values derived from them, so writing a key may also
 * change one or more derived values. A plain object starts empty, while create sets defaults
 * before loading a packet. The customer-code width is taken from shared application state, which
 * the fixture sets per case and clears after a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "domain/ucConfigPistaPDV.h"
#include "framework/ucGlobal.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

namespace {

using Valores = std::vector<std::pair<std::string, TValor>>;

// The customer-code width comes from the application record: 0 here means
// no record at all.
class ConfigPistaPDVTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    // The application record outlives the fixture, so without this reset the width chosen in one
    // test would carry over into the next.
    void TearDown() override { ResetAplicacaoForTesting(); }
    // Must be called before a customer code is written. Width 6 turns the new-code switch on and
    // another non-zero width turns it off, which gives five digits.
    void Largura(int largura) {
        if (largura == 0) return ResetAplicacaoForTesting();
        // Creates the record just when it is missing, for instance after a case with width 0 has
        // removed it.
        if (!Aplicacao()) InicializacaoVariaveis();
        Aplicacao()->UsaCodigoClienteNovo = largura == 6;
    }
};

// The type is compared as well as the text, since a boolean true and the text "True" would
// otherwise look the same.
void EsperarIgual(const TConfigPistaPDV& cfg, const Valores& esperado, const std::string& caso) {
    for (const auto& [nome, v] : esperado) {
        const TValor lido = cfg.GetPropValue(nome);
        EXPECT_EQ(lido.Tipo(), v.Tipo()) << caso << ": " << nome;
        EXPECT_EQ(lido.ToString(), v.ToString()) << caso << ": " << nome;
    }
}

}  // namespace

TEST_F(ConfigPistaPDVTest, OneTableOfKeysAndDerivedValues) {
    const auto campos = CamposConfigPista();
    // The count is the sum of the groups checked below: 428 + 13 + 1 keys and 155 + 15 + 2 + 5
    // derived values make 619. Adding a property means changing the total and its group.
    ASSERT_EQ(campos.size(), 619u);
    std::map<TTipoCampoConfig, int> chaves, derivados;
    std::set<std::string> nomes;
    for (const auto& c : campos) {
        std::string n = c.Nome;
        // A name equal to its upper-case form is taken as a key: PDV_TOUCH counts as a key,
        // ModoTouch as a derived value. A derived name written wholly in capitals would land in
        // the wrong group.
        const bool chave = n == plat::UpperCase(n);
        (chave ? chaves : derivados)[c.Tipo]++;
        // Lookups ignore letter case, so names must differ by more than case. Folding them first
        // makes such a clash shrink the set below 619.
        nomes.insert(plat::LowerCase(n));
    }
    EXPECT_EQ(chaves[TTipoCampoConfig::Texto], 428);
    EXPECT_EQ(chaves[TTipoCampoConfig::Inteiro], 13);
    EXPECT_EQ(chaves[TTipoCampoConfig::Real], 1);
    // Indexing a map with a type that never occurred adds it with 0, so this states that no key is
    // stored as a boolean.
    EXPECT_EQ(chaves[TTipoCampoConfig::Logico], 0);
    EXPECT_EQ(derivados[TTipoCampoConfig::Logico], 155);
    EXPECT_EQ(derivados[TTipoCampoConfig::Inteiro], 15);
    EXPECT_EQ(derivados[TTipoCampoConfig::Real], 2);
    EXPECT_EQ(derivados[TTipoCampoConfig::Texto], 5);
    EXPECT_EQ(nomes.size(), 619u);

    // Every property goes through the entity mapping, which maps no table.
    const TMapaEntidade& m = MapaDe<TConfigPistaPDV>();
    EXPECT_EQ(m.Propriedades.size(), 619u);
    EXPECT_EQ(m.NomeQualificado, "ucConfigPistaPDV.TConfigPistaPDV");
    EXPECT_TRUE(m.AtributosClasse.empty());
    EXPECT_TRUE(m.Colunas.empty());
    // Comparing addresses shows that the lookup by name and the index from Campo reach the same
    // entry, so the two tables must keep the same order.
    EXPECT_EQ(m.Propriedade("pdv_cliente_baixa_aut0matica"),
              &m.Propriedades[TConfigPistaPDV::Campo("PDV_CLIENTE_BAIXA_AUT0MATICA")]);
}

// Each case starts from a plain object, writes in order (the last write
// raising when said) and reads the values listed.
TEST_F(ConfigPistaPDVTest, WriteAndFeedingRules) {
    struct Caso {
        // Customer codes are trimmed, filled with zeros on the left and cut to their last digits:
        // at width 6, "123" becomes 000123 and 9876543 becomes 876543. With no application record
        // (0), five digits are used.
        int largura;
        // Needs at least one entry, because the last write is handled apart from the others.
        // Earlier writes prepare a state that the last one must change or leave alone.
        Valores escritas;
        // A refused write must leave everything as it was. After partner code 42, PremmiaAtiva is
        // set to false by hand; the failing "4A" then keeps both 0000000042 and false, which shows
        // that the derived value wasn't fed again.
        bool levanta;
        // May name the written key, the values derived from it, or a neighbour that must stay
        // untouched.
        Valores esperado;
    };
    const TValor F(false), Tr(true);
    // Minutes are multiplied by 60000: 35791 gives 2147460000, which fits in 32 bits, while 35792
    // would give 2147520000, above 2147483647, and is refused. Derived numbers are more lenient
    // than keys: text that can't be read gives a fallback such as 0, or 3 for the coupon decimals,
    // which are otherwise held between 2 and 3. "$1F" is read as hexadecimal 31, and "-2,9" loses
    // its fraction and becomes -2. Some flags trim before comparing with "SIM" and others don't,
    // so " SIM" turns on LogarAposVenda but not ModoTouch.
    const std::vector<Caso> casos = {
        // Customer codes.
        {5, {{"PDV_CLIENTE_PADRAO", "123"}}, false, {{"PDV_CLIENTE_PADRAO", "00123"}}},
        {6, {{"PDV_CLIENTE_PADRAO", "123"}}, false, {{"PDV_CLIENTE_PADRAO", "000123"}}},
        {6, {{"PDV_CLIENTE_PADRAO", "9876543"}}, false, {{"PDV_CLIENTE_PADRAO", "876543"}}},
        {5, {{"PDV_CLIENTE_PADRAO", " 77 "}}, false, {{"PDV_CLIENTE_PADRAO", "00077"}}},
        {5,
         {{"PDV_CLIENTE_PADRAO", "42"}},
         false,
         {{"PDV_CLIENTE_PADRAO", "00042"}, {"ClientePadraoDaVenda", "00042"}}},
        {5, {{"PDV_CLIENTE_PADRAO", ""}}, false, {{"PDV_CLIENTE_PADRAO", "00000"}, {"ClientePadraoDaVenda", "00001"}}},
        {6,
         {{"PDV_CLIENTE_PADRAO", " "}},
         false,
         {{"PDV_CLIENTE_PADRAO", "000000"}, {"ClientePadraoDaVenda", "000001"}}},
        {5, {{"PDV_CLIENTE_ALT_V", ""}}, false, {{"PDV_CLIENTE_ALT_V", "00001"}, {"PDV_CLIENTE_BAIXA_AUT0MATICA", ""}}},
        {6, {{"PDV_CLIENTE_BAIXA_AUT0MATICA", "\t"}}, false, {{"PDV_CLIENTE_BAIXA_AUT0MATICA", "000001"}}},
        {0, {{"PDV_CLIENTE_ALT_V", "7"}}, false, {{"PDV_CLIENTE_ALT_V", "00007"}, {"ClientePadraoDaVenda", ""}}},
        // Premmia partner code: a 32-bit whole number in ten digits.
        {5,
         {{"CODIGO_PARCEIRO_PREMMIA", "42"}},
         false,
         {{"CODIGO_PARCEIRO_PREMMIA", "0000000042"}, {"PremmiaAtiva", Tr}}},
        {5, {{"CODIGO_PARCEIRO_PREMMIA", "-5"}}, false, {{"CODIGO_PARCEIRO_PREMMIA", "-0000000005"}}},
        {5, {{"CODIGO_PARCEIRO_PREMMIA", "0"}}, false, {{"CODIGO_PARCEIRO_PREMMIA", "0000000000"}}},
        {5, {{"CODIGO_PARCEIRO_PREMMIA", "$1F"}}, false, {{"CODIGO_PARCEIRO_PREMMIA", "0000000031"}}},
        {5,
         {{"CODIGO_PARCEIRO_PREMMIA", "42"}, {"PremmiaAtiva", F}, {"CODIGO_PARCEIRO_PREMMIA", "4A"}},
         true,
         {{"CODIGO_PARCEIRO_PREMMIA", "0000000042"}, {"PremmiaAtiva", F}}},
        {5, {{"CODIGO_PARCEIRO_PREMMIA", ""}}, true, {{"CODIGO_PARCEIRO_PREMMIA", ""}, {"PremmiaAtiva", F}}},
        {5, {{"CODIGO_PARCEIRO_PREMMIA", "4 "}}, true, {{"CODIGO_PARCEIRO_PREMMIA", ""}}},
        {5, {{"CODIGO_PARCEIRO_PREMMIA", "2147483648"}}, true, {{"CODIGO_PARCEIRO_PREMMIA", ""}}},
        // Minutes into milliseconds, within 32 bits.
        {5, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 5}}, false, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 300000}}},
        {5, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 35791}}, false, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 2147460000}}},
        {5, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", -35791}}, false, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", -2147460000}}},
        {5,
         {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 5}, {"TEMPO_ENVIO_AUTOMATICO_NFCE", 35792}},
         true,
         {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 300000}}},
        {5, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", -35792}}, true, {{"TEMPO_ENVIO_AUTOMATICO_NFCE", 0}}},
        {5, {{"UTILIZA_FIDELIDADE_99_POP", "não"}}, false, {{"UTILIZA_FIDELIDADE_99_POP", "NãO"}}},
        // "SIM" flags, trimmed or not; names in any letter case.
        {5, {{"LOGA_APOS_VENDA", " SIM"}, {"PDV_TOUCH", " SIM"}}, false, {{"LogarAposVenda", Tr}, {"ModoTouch", F}}},
        {5, {{"LOGA_APOS_VENDA", "sim"}, {"PDV_TOUCH", "SIMM"}}, false, {{"LogarAposVenda", F}, {"ModoTouch", F}}},
        {5, {{"pdv_touch", "SIM"}}, false, {{"MODOTOUCH", Tr}, {"PDV_TOUCH", "SIM"}}},
        {5, {{"UsaTef", Tr}, {"PDV_UTILIZA_TEF", "NAO"}}, false, {{"UsaTef", F}}},
        // Whole numbers.
        {5, {{"PDV_CASAS_DECIMAIS_IMP_CUPOM", "x"}}, false, {{"CasasDecmaisImpressaoCupom", 3}}},
        {5, {{"PDV_CASAS_DECIMAIS_IMP_CUPOM", "1"}}, false, {{"CasasDecmaisImpressaoCupom", 2}}},
        {5, {{"PDV_CASAS_DECIMAIS_IMP_CUPOM", "-4"}}, false, {{"CasasDecmaisImpressaoCupom", 2}}},
        {5, {{"PDV_CASAS_DECIMAIS_IMP_CUPOM", "7"}}, false, {{"CasasDecmaisImpressaoCupom", 3}}},
        {5, {{"PDV_QTDE_ABAST_CUPOM", 0}}, false, {{"PDV_QTDE_ABAST_CUPOM", 0}, {"NumeroAbastCupom", 9999}}},
        {5, {{"PDV_QTDE_ABAST_CUPOM", -1}}, false, {{"NumeroAbastCupom", -1}}},
        {5, {{"PDV_QTDE_ABAST_CUPOM", 12}}, false, {{"NumeroAbastCupom", 12}}},
        {5, {{"PDV_QUANTIDADE_VIA_SANGRIA", "-2"}}, false, {{"QuantidadeViasSangria", 0}}},
        {5, {{"PDV_QUANTIDADE_VIA_SANGRIA", "3"}}, false, {{"QuantidadeViasSangria", 3}}},
        {5, {{"PDV_QUANTIDADE_VIA_SANGRIA", "abc"}}, false, {{"QuantidadeViasSangria", 0}}},
        {5, {{"MAXIMO_TROCO_CARTAO", "50"}}, false, {{"ValorMaximoTrocoCartao", 50}}},
        {5, {{"MAXIMO_TROCO_CARTAO", " 50"}}, false, {{"ValorMaximoTrocoCartao", 50}}},
        {5, {{"MAXIMO_TROCO_CARTAO", "50 "}}, false, {{"ValorMaximoTrocoCartao", 0}, {"MAXIMO_TROCO_CARTAO", "50 "}}},
        {5, {{"MAXIMO_TROCO_CARTAO", "50,5"}}, false, {{"ValorMaximoTrocoCartao", 0}}},
        {5, {{"MAXIMO_TROCO_CARTAO", "$1F"}}, false, {{"ValorMaximoTrocoCartao", 31}}},
        {5, {{"LOGOFF_AUTOMATICO_POR_TEMPO", "-3"}}, false, {{"TempoDuracaoSessao", -3}}},
        // Decimal numbers (process separator ',').
        {5, {{"TEMPO_ABASTECIMENTO_AUTOMATICO", "2,9"}}, false, {{"TempoCupomAutomatico", 2}}},
        {5, {{"TEMPO_ABASTECIMENTO_AUTOMATICO", "-2,9"}}, false, {{"TempoCupomAutomatico", -2}}},
        {5, {{"TEMPO_ABASTECIMENTO_AUTOMATICO", "x"}}, false, {{"TempoCupomAutomatico", 0}}},
        {5, {{"TEMPO_ABASTECIMENTO_AUTOMATICO", "3000000000"}}, false, {{"TempoCupomAutomatico", 0}}},
        {5, {{"PDV_LIMITE_VENDAS_DINHEIRO", "1234,5"}}, false, {{"LimiteVendasDinheiro", 1234.5}}},
        {5, {{"VALOR_MAXIMO_SANGRIA_DINHEIRO", "12.5"}}, false, {{"ValorMaximoSangriaDinheiro", 0.0}}},
        {5, {{"VALOR_MAXIMO_SANGRIA_DINHEIRO", "nan"}}, false, {{"ValorMaximoSangriaDinheiro", 0.0}}},
        // Copies.
        {5, {{"CENTRO_CUSTO", " 7 "}}, false, {{"CentroDeCusto", " 7 "}}},
        {5, {{"PDV_CODIGO_FILIAL", 12}}, false, {{"CodigoFilial", 12}}},
        // Payment types: untrimmed, case-sensitive substrings.
        {5,
         {{"PDV_TIPO_FORMAS_PGTO_PERMITIDAS", "DINHEIRO;TEF"}},
         false,
         {{"PermiteVenderDinheiro", Tr}, {"PermiteVenderCartao", Tr}}},
        {5,
         {{"PermiteVenderDinheiro", Tr}, {"PermiteVenderCartao", Tr}, {"PDV_TIPO_FORMAS_PGTO_PERMITIDAS", "CHEQUE"}},
         false,
         {{"PermiteVenderDinheiro", F}, {"PermiteVenderCartao", F}}},
        {5, {{"PDV_TIPO_FORMAS_PGTO_PERMITIDAS", "cartao"}}, false, {{"PermiteVenderCartao", F}}},
        {5, {{"PDV_TIPO_FORMAS_PGTO_PERMITIDAS", "CARTÃO"}}, false, {{"PermiteVenderCartao", Tr}}},
        // Opening effect: "SIM" or blank.
        {5, {{"CFG_TELA_EFEITO_ABERTURA", "  "}}, false, {{"EfeitoAberturaDeTela", Tr}}},
        {5, {{"CFG_TELA_EFEITO_ABERTURA", " SIM "}}, false, {{"EfeitoAberturaDeTela", Tr}}},
        {5, {{"CFG_TELA_EFEITO_ABERTURA", "NAO"}}, false, {{"EfeitoAberturaDeTela", F}}},
        // Loyalty programs and special prices, in either order.
        {5,
         {{"PERMITE_FIDELIDADES_PRECO_ESPECIAL", "NAO"}, {"PERMITE_FIDELIDADES_DIFERENTES", "SIM"}},
         false,
         {{"BloquearFidelidadesQuandoTiverPrecoEspecial", Tr}, {"PERMITE_FIDELIDADES_DIFERENTES", "SIM"}}},
        {5,
         {{"PERMITE_FIDELIDADES_DIFERENTES", "SIM"}, {"PERMITE_FIDELIDADES_PRECO_ESPECIAL", "NAO"}},
         false,
         {{"BloquearFidelidadesQuandoTiverPrecoEspecial", Tr}}},
        {5,
         {{"PERMITE_FIDELIDADES_PRECO_ESPECIAL", "SIM"}},
         false,
         {{"BloquearFidelidadesQuandoTiverPrecoEspecial", F}}},
        {5,
         {{"PERMITE_FIDELIDADES_PRECO_ESPECIAL", " "}, {"PERMITE_FIDELIDADES_DIFERENTES", "NAO"}},
         false,
         {{"BloquearFidelidadesQuandoTiverPrecoEspecial", F}}},
        // Derived values fed by no key hold what is written.
        {5, {{"TipoPdv", "M"}, {"DuchaQuantidade", 4}}, false, {{"tipopdv", "M"}, {"DuchaQuantidade", 4}}},
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        const std::string nome = "case " + std::to_string(i) + " (" + c.escritas.back().first + ")";
        // Set again for every case, as the padding depends on the width in force when the code is
        // written.
        Largura(c.largura);
        TConfigPistaPDV cfg;
        // Writing the bound as w + 1 < size avoids subtracting from an unsigned size. These writes
        // stand outside an expectation, so an exception here ends the test.
        for (std::size_t w = 0; w + 1 < c.escritas.size(); ++w)
            cfg.SetPropValue(c.escritas[w].first, c.escritas[w].second);
        const auto& [chave, valor] = c.escritas.back();
        if (c.levanta)
            EXPECT_THROW(cfg.SetPropValue(chave, valor), plat::EConvertError) << nome;
        else
            EXPECT_NO_THROW(cfg.SetPropValue(chave, valor)) << nome;
        // Also runs after a refused write, which is how the kept values are checked.
        EsperarIgual(cfg, c.esperado, nome);
    }
}

TEST_F(ConfigPistaPDVTest, PlainObjectIsEmptyAndCreateSetsTheDefaults) {
    const TMapaEntidade& m = MapaDe<TConfigPistaPDV>();
    // The five properties that create fills in. They are left out of the emptiness check and
    // verified one by one after the loop, so a new default has to be added in both places.
    const std::set<std::string> padrao = {"PermiteVenderCartao", "PermiteVenderDinheiro",
                                          "DestacaAcrescimoPrecoEspecial", "DestacaDescontoPrecoEspecial",
                                          "PAY_PERMITE_PAGAMENTO_PARCIAL"};
    TConfigPistaPDV simples;
    // An empty packet loads nothing, so what differs from the plain object comes from the defaults
    // alone.
    auto criado = TConfigPistaPDV::create("");
    for (const auto& p : m.Propriedades) {
        const TValor a = simples.GetPropValue(p.Nome), b = criado->GetPropValue(p.Nome);
        // What "empty" looks like as text depends on the type: nothing for texts, False for
        // booleans and 0 for both kinds of number.
        const std::string vazio = p.Tipo == TTipoPropriedade::String    ? ""
                                  : p.Tipo == TTipoPropriedade::Boolean ? "False"
                                                                        : "0";
        EXPECT_EQ(a.ToString(), vazio) << p.Nome;
        if (!padrao.count(p.Nome)) {
            EXPECT_EQ(b.ToString(), vazio) << p.Nome;
        }
    }
    EXPECT_EQ(criado->Texto("PAY_PERMITE_PAGAMENTO_PARCIAL"), "SIM");
    for (const char* flag : {"PermiteVenderCartao", "PermiteVenderDinheiro", "DestacaAcrescimoPrecoEspecial",
                             "DestacaDescontoPrecoEspecial"})
        EXPECT_TRUE(criado->Logico(flag)) << flag;
    // Reading a text property as a boolean is refused even though its content may be "SIM"; there
    // is no silent conversion. A name that doesn't exist raises an error too, instead of giving an
    // empty text.
    EXPECT_THROW((void)simples.Logico("PAY_PERMITE_PAGAMENTO_PARCIAL"), plat::EInvalidCast);
    EXPECT_THROW((void)simples.Texto("NAO_EXISTE"), plat::Exception);
}

TEST_F(ConfigPistaPDVTest, ChaveHabilitadaAndDestacarDescontoAcrescimo) {
    // Blanks around the word are ignored, but letter case and extra characters count, so "Sim" and
    // "SIM." are both off.
    for (auto [texto, esperado] : std::vector<std::pair<std::string, bool>>{
             {" SIM ", true}, {"SIM", true}, {"Sim", false}, {"SIM.", false}, {"", false}})
        EXPECT_EQ(TConfigPistaPDV::ChaveHabilitada(texto), esperado) << texto;

    // A special price below the product price is a discount and needs the discount flag; one above
    // it is a surcharge and needs the other flag. So 10 against 9 with the discount flag off gives
    // false, and equal prices give false even with both flags on.
    struct Caso {
        bool desconto, acrescimo;
        double produto, especial;
        bool esperado;
    } casos[] = {{true, true, 10, 9, true},   {true, true, 9, 10, true},   {true, true, 10, 10, false},
                 {false, true, 10, 9, false}, {true, false, 9, 10, false}, {false, false, 9, 10, false}};
    for (const auto& c : casos) {
        TConfigPistaPDV cfg;
        // Both flags are written explicitly because a plain object starts with them off, unlike
        // one made by create.
        cfg.SetPropValue("DestacaDescontoPrecoEspecial", c.desconto);
        cfg.SetPropValue("DestacaAcrescimoPrecoEspecial", c.acrescimo);
        EXPECT_EQ(cfg.DestacarDescontoAcrescimo(c.produto, c.especial), c.esperado)
            << c.desconto << c.acrescimo << " " << c.produto << " " << c.especial;
    }
}

// The packet forms the loader reads; each case loads into a fresh object
// made by create, or fails with the error given (class name, then message).
TEST_F(ConfigPistaPDVTest, LoadingPackets) {
    struct Caso {
        // Two shapes load: OBJ, holding an object or a list with a single one, and CAM with DAD,
        // two lists matched by position. OBJ with two objects is refused, because one
        // configuration can't hold both.
        std::string pacote;
        std::string erro;  // "" when it loads
        Valores esperado;
    };
    const TValor F(false), Tr(true);
    // Shared by packets that can't be parsed or that have a key which isn't text.
    const std::string invalido = "Exception: O pacote JSON é inválido.  Classe: TConfigPistaPDV";
    // Texts are converted according to the property: "1.234,5" becomes 1234.5 and "0" becomes a
    // whole number that then feeds 9999 to NumeroAbastCupom. A JSON "true" in quotes doesn't count
    // as a boolean and leaves UsaTef false. When DAD is shorter than CAM, the keys left over
    // aren't written, so PDV_UTILIZA_TEF stays empty. Writing rules still apply during loading,
    // and their errors come back wrapped with the property and the value.
    const std::vector<Caso> casos = {
        {R"({"OBJ":[{"PDV_TOUCH":"SIM"},{"PDV_TOUCH":"NAO"}]})",
         "Exception: Esse pacote Json precisa ser desmontado em uma lista de TConfigPistaPDV",
         {}},
        {R"({"OBJ":[{"pdv_touch":"SIM","UsaTef":true}]})",
         "",
         {{"PDV_TOUCH", "SIM"}, {"ModoTouch", Tr}, {"UsaTef", Tr}}},
        {R"({"OBJ":{"UsaTef":"true"}})", "", {{"UsaTef", F}}},
        {R"({"CAM":["NFCE_VALOR_MAX_CLIENTE_NAO_IDENT"],"DAD":["1.234,5"]})",
         "",
         {{"NFCE_VALOR_MAX_CLIENTE_NAO_IDENT", 1234.5}}},
        {R"({"CAM":["NFCE_VALOR_MAX_CLIENTE_NAO_IDENT"],"DAD":[12.5]})",
         "",
         {{"NFCE_VALOR_MAX_CLIENTE_NAO_IDENT", 12.5}}},
        {R"({"CAM":["PDV_TOUCH","LOGA_APOS_VENDA","PDV_UTILIZA_TEF"],"DAD":["SIM","SIM"]})",
         "",
         {{"ModoTouch", Tr}, {"LogarAposVenda", Tr}, {"PDV_UTILIZA_TEF", ""}, {"UsaTef", F}}},
        {R"({"CAM":["CHAVE_DESCONHECIDA","tipopdv"],"DAD":["x","M"]})", "", {{"TipoPdv", "M"}}},
        {R"({"CAM":["PDV_QTDE_ABAST_CUPOM"],"DAD":["0"]})", "", {{"NumeroAbastCupom", 9999}}},
        {R"({"CAM":["PAY_PERMITE_PAGAMENTO_PARCIAL","PDV_TIPO_FORMAS_PGTO_PERMITIDAS"],"DAD":["NAO","CHEQUE"]})",
         "",
         {{"PAY_PERMITE_PAGAMENTO_PARCIAL", "NAO"}, {"PermiteVenderCartao", F}, {"PermiteVenderDinheiro", F}}},
        {R"({"CAM":["CODIGO_PARCEIRO_PREMMIA"],"DAD":["ABC"]})",
         "Exception: Erro ao carregar JSON Não foi possivel carregar o objeto TConfigPistaPDV Erro ao preencher "
         "atributo \"CODIGO_PARCEIRO_PREMMIA\".\rValor: ABC",
         {}},
        {R"({"CAM":["TEMPO_ENVIO_AUTOMATICO_NFCE"],"DAD":["35792"]})",
         "Exception: Erro ao carregar JSON Não foi possivel carregar o objeto TConfigPistaPDV Erro ao preencher "
         "atributo \"TEMPO_ENVIO_AUTOMATICO_NFCE\".\rValor: 35792",
         {}},
        {"{", invalido, {}},
        {"[1]", "EInvalidCast", {}},
        {R"({"CAM":[1],"DAD":["SIM"]})", invalido, {}},
    };
    for (const Caso& c : casos) {
        try {
            // The defaults are in place before the packet is read, so a loaded "CHEQUE" has to
            // switch card and cash sales off again.
            auto cfg = TConfigPistaPDV::create(c.pacote);
            EXPECT_EQ(c.erro, "") << c.pacote;
            EsperarIgual(*cfg, c.esperado, c.pacote);
        } catch (const std::exception& e) {
            // The message is added to the class name just when the expected text has a colon, so
            // "[1]" is checked by class alone. An unexpected error gives at least a class name,
            // which differs from "" and fails the case.
            const std::string visto =
                plat::ClassNameOf(e) + (c.erro.find(':') == std::string::npos ? "" : ": " + std::string(e.what()));
            EXPECT_EQ(visto, c.erro) << c.pacote;
        }
    }
}

// A malformed packet is refused before anything is written.
TEST_F(ConfigPistaPDVTest, MalformedPacketWritesNothing) {
    // Each packet puts a valid PDV_TOUCH ahead of the faulty part. A loader that wrote while it
    // was still checking would already have stored "SIM" when it met the fault.
    for (const char* pacote :
         {R"({"CAM":["PDV_TOUCH",1],"DAD":["SIM","x"]})",
          R"({"CAM":["PDV_TOUCH","LOGA_APOS_VENDA"],"DAD":{"a":"SIM"}})", R"({"OBJ":[{"PDV_TOUCH":"SIM"},2]})"}) {
        TConfigPistaPDV cfg;
        // Loading into an existing object, not through create, leaves something to inspect after
        // the exception.
        EXPECT_THROW(cfg.loadJSONString(pacote), plat::Exception) << pacote;
        EXPECT_EQ(cfg.Texto("PDV_TOUCH"), "") << pacote;
        // The derived flag is checked too, since it would turn on with the key if the write had
        // happened.
        EXPECT_FALSE(cfg.Logico("ModoTouch")) << pacote;
    }
}
