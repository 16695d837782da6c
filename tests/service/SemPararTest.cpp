/*
 * Checks the text side of the exchange with the payment terminal: the validator, the request
 * envelope, the fields read from the answer, and the address and number checks. The sample sale of
 * ExemploAbastecimento feeds the request tests, which change a field or two and compare exact
 * text, so one different byte fails them. The sale keeps its numbers as text with a decimal comma;
 * the envelope turns that comma into a point, while the validator drops it. The last tests cover
 * the size limit of the logged answer, the choice of which failed sends count as never having
 * reached the terminal, and a plain search between two tags.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/XmlDocument.h"
#include "service/ucSemParar.h"
#include "support/ExemploSemParar.h"

using testsupport::ExemploAbastecimento;

// The validator text is the sale's values joined with no separator, in the envelope's element
// order: 77, the date, 432175 (from 4321,75), 3, 12, 1, 320102001, 505 (from 50,5), 505 (from
// 5,05) and 10. A change to the order of the fields or to how a comma is dropped changes both this
// text and the 32 hexadecimal digits derived from it.
TEST(SemPararExchange, ValidatorOfTheStationsExample) {
    EXPECT_EQ(TextoValidador(ExemploAbastecimento()), "772024-05-01T13:45:10432175312132010200150550510");
    EXPECT_EQ(Validador(ExemploAbastecimento()), "3FEAB921DF8A3A5EDC9CAF6A8CA89D01");
    EXPECT_EQ(UrlSemParar("127.0.0.2"), "http://127.0.0.2:1217/?WSDL");
}

TEST(SemPararExchange, EnvelopeCarriesTheElevenElementsInOrder) {
    std::string env = MontarEnvelopeSemParar(ExemploAbastecimento(), "ABC");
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
    // pos is the end of what has matched so far. Each part must be found exactly there, so a gap,
    // an extra element or a swapped pair fails at the first part it displaces.
    size_t pos = 0;
    for (const char* parte : ordem) {
        size_t found = env.find(parte, pos);
        ASSERT_EQ(found, pos) << parte << "\n" << env;
        pos = found + std::string(parte).size();
    }
    // Nothing may follow the closing tags. With the contiguous matches above, this makes the parts
    // the whole envelope, byte for byte.
    EXPECT_EQ(pos, env.size());
    EXPECT_EQ(env.find("nsuTerminal"), std::string::npos);
}

// The validator is computed before any escaping, over the characters as they are stored. If it
// were taken from the escaped form, the text would begin with 7&lt; instead of 7<&>.
TEST(SemPararExchange, EnvelopeEscapesValuesButTheValidatorUsesThemRaw) {
    TDadosAbastecimentoSemParar d = ExemploAbastecimento();
    d.codigosemparar = "7<&>";
    std::string env = MontarEnvelopeSemParar(d, Validador(d));
    EXPECT_NE(env.find("<int:codigoEstabelecimento>7&lt;&amp;&gt;</int:codigoEstabelecimento>"), std::string::npos);
    EXPECT_EQ(TextoValidador(d).substr(0, 4), "7<&>");
}

// A number without a comma passes through unchanged: total "50" gives 50 in both texts. In the
// validator it shortens the joined digits by one, from 50550510 to 5050510 at the end, because no
// zero is added to fill the decimals.
TEST(SemPararExchange, NumbersLoseOrChangeOnlyTheirComma) {
    TDadosAbastecimentoSemParar d = ExemploAbastecimento();
    d.total = "50";
    EXPECT_EQ(TextoValidador(d), "772024-05-01T13:45:1043217531213201020015050510");
    EXPECT_NE(MontarEnvelopeSemParar(d, "").find("<int:valorAbastecimento>50</int:valorAbastecimento>"),
              std::string::npos);
}

// The reader finds an element by its prefixed name as written, takes the first in document order
// and returns its text without trimming or converting it. So " 0" and "00" stay different from
// "0", and a missing element reads the same as an empty one.
TEST(SemPararExchange, AnswerFieldsAreTheTextOfTheFirstElementsOfThoseNames) {
    const std::string ns =
        "xmlns:a=\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\" "
        "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"";
    struct Case {
        std::string xml;
        const char* codigo;
        const char* nsu;
    } cases[] = {
        // The terminal's normal answer, as the simulated terminal writes it.
        {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><statusPagamentoResponse "
         "xmlns=\"http://tempuri.org/\"><a:result " +
             ns +
             "><a:codigoEstabelecimento>77</a:codigoEstabelecimento><a:codigoResposta>0</a:codigoResposta>"
             "<a:nsuSemParar>000987</a:nsuSemParar><a:nsuTerminal i:nil=\"true\"/></a:result>"
             "</statusPagamentoResponse></s:Body></s:Envelope>",
         "0", "000987"},
        // Undeclared prefixes: the name is compared as written.
        {"<r><a:codigoResposta>0</a:codigoResposta><a:nsuSemParar>000987</a:nsuSemParar></r>", "0", "000987"},
        {"<r><a:codigoResposta> 0</a:codigoResposta></r>", " 0", ""},
        {"<r><a:codigoResposta>00</a:codigoResposta></r>", "00", ""},
        {"<r><a:codigoResposta/></r>", "", ""},
        {"<r></r>", "", ""},
        {"<r><a:codigoResposta>1</a:codigoResposta><a:codigoResposta>0</a:codigoResposta></r>", "1", ""},
        // A comment or processing instruction is not an element.
        {"<r><!--<a:codigoResposta>0</a:codigoResposta>--><a:codigoResposta>1</a:codigoResposta></r>", "1", ""},
        {"<r><a:codigoResposta>1<!--0--></a:codigoResposta><?x 0?></r>", "1", ""},
        // Text values: entities decoded, CDATA unwrapped.
        {"<r " + ns + "><a:codigoResposta>0</a:codigoResposta><a:nsuSemParar>&lt;a&gt;</a:nsuSemParar></r>", "0",
         "<a>"},
        {"<r " + ns + "><a:nsuSemParar><![CDATA[12<3]]></a:nsuSemParar></r>", "", "12<3"},
        {"<r><a:nsuSemParar>&#49;2</a:nsuSemParar></r>", "", "12"},
        // Only that exact name: another prefix or none does not count.
        {"<r xmlns:b=\"urn:b\"><b:codigoResposta>0</b:codigoResposta><codigoResposta>0</codigoResposta></r>", "", ""},
        // Attributes change nothing; every form of no NSU.
        {"<r " + ns + "><a:codigoResposta i:type=\"x\">0</a:codigoResposta><a:nsuSemParar></a:nsuSemParar></r>", "0",
         ""},
        {"<r " + ns + "><a:nsuSemParar/></r>", "", ""},
        {"<r " + ns + "><a:nsuSemParar i:nil=\"true\"/></r>", "", ""},
        // Depth first, document order.
        {"<r><x><a:nsuSemParar>1</a:nsuSemParar></x><a:nsuSemParar>2</a:nsuSemParar></r>", "", "1"},
    };
    for (const auto& c : cases) {
        const TRespostaSemParar r = LerRespostaSemParar(c.xml);
        EXPECT_EQ(r.codigoResposta, c.codigo) << c.xml;
        EXPECT_EQ(r.nsuSemParar, c.nsu) << c.xml;
        // temNsu follows from the text alone: absent, empty, self-closed and nil elements all give
        // false.
        EXPECT_EQ(r.temNsu, std::string(c.nsu) != "") << c.xml;
        // The service reads what the formatting leaves: the same values.
        const TRespostaSemParar f = LerRespostaSemParar(plat::XmlDocument::Format(c.xml));
        EXPECT_EQ(f.codigoResposta, c.codigo) << c.xml;
        EXPECT_EQ(f.nsuSemParar, c.nsu) << c.xml;
    }
    // Text that does not parse as XML raises EXmlError instead of giving empty fields, so a broken
    // answer cannot be mistaken for a well-formed one that lacks the code.
    for (const char* bad : {"", "Servico indisponivel <", "<r><a:codigoResposta>0</r>"})
        EXPECT_THROW(LerRespostaSemParar(bad), plat::EXmlError) << bad;
}

TEST(SemPararExchange, OnlyAnAddressGoesIntoTheUrl) {
    for (const char* good :
         {"127.0.0.2", "0.0.0.0", "255.255.255.255", "10.1.20.3", "terminal-3", "bomba3.posto.local", "A1.example"})
        EXPECT_TRUE(EnderecoTerminalValido(good)) << good;
    for (const char* bad :
         {"",           "127.0.1.50:80/x", "u:p@127.0.0.2", "a b",    "127.0.0.2\r\nX", "127.0.0.256",
          "127.0.0",    "127.0.0.2.5",     "127.00.0.1",    "1..2.3", "host.",          ".host",
          "-host",      "host-",           "host_1",        "[::1]",  "h\xc3\xa1st",    "http://127.0.0.2",
          "127.0.0.2/", "127.0.0.2?x"})
        EXPECT_FALSE(EnderecoTerminalValido(bad)) << bad;
    // A single label may have 63 characters but not 64.
    EXPECT_FALSE(EnderecoTerminalValido(std::string(64, 'a')));
    EXPECT_TRUE(EnderecoTerminalValido(std::string(63, 'a')));

    try {
        // The literal is split because a hexadecimal escape takes every hexadecimal digit after
        // it: written together, \x85d would be one escape and the d would be lost.
        ConferirEnderecoTerminal(
            "a\r\nb\tc\x7f\xc2\x85"
            "d");
        FAIL() << "accepted";
    } catch (const plat::EConvertError& e) {
        // Each control character becomes one question mark, so the message stays on one line. The
        // two bytes \xc2\x85 are a single character and give one mark, which is why only two marks
        // stand between c and d.
        EXPECT_EQ(std::string(e.what()), "endereco do terminal invalido: 'a??b?c??d'");
    }
    EXPECT_EQ(EnderecoParaLog("127.0.0.2"), "127.0.0.2");
    // Characters outside ASCII that are not controls are kept for the log, although such a name is
    // refused as an address.
    EXPECT_EQ(EnderecoParaLog("h\xc3\xa1"), "h\xc3\xa1");
}

// Each number must be digits with an optional minus sign and an optional comma that has digits on
// both sides. The total is required; price, volume and totaliser may be empty. The error names the
// field and quotes its text, which tells apart the four fields that share one rule.
TEST(SemPararExchange, NumbersMustBeFiniteDecimals) {
    struct Case {
        const char* total;
        const char* pu;
        const char* litros;
        const char* encerrante;
        const char* erro;  // nullptr: accepted
    } cases[] = {
        {"50,5", "5,05", "10", "4321,75", nullptr},
        {"-1", "", "", "", nullptr},  // a null price, volume or totaliser is sent empty
        {"", "5,05", "10", "1", "total nulo"},
        {"NaN", "5,05", "10", "1", "total nao e um numero decimal: 'NaN'"},
        {"Infinity", "5,05", "10", "1", "total nao e um numero decimal: 'Infinity'"},
        {"-Infinity", "5,05", "10", "1", "total nao e um numero decimal: '-Infinity'"},
        {"1E20", "5,05", "10", "1", "total nao e um numero decimal: '1E20'"},
        {"50.5", "5,05", "10", "1", "total nao e um numero decimal: '50.5'"},
        {"50,", "5,05", "10", "1", "total nao e um numero decimal: '50,'"},
        {",5", "5,05", "10", "1", "total nao e um numero decimal: ',5'"},
        {"50,5", "NaN", "10", "1", "pu nao e um numero decimal: 'NaN'"},
        {"50,5", "5,05", "Infinity", "1", "litros nao e um numero decimal: 'Infinity'"},
        {"50,5", "5,05", "10", "NaN", "encerrante nao e um numero decimal: 'NaN'"},
        {"50,5", "5,05", "10", "1,2,3", "encerrante nao e um numero decimal: '1,2,3'"},
    };
    // Set before the loop because the cases are written with a decimal comma. The setting is
    // reached through a reference and is not local to this test.
    plat::FormatSettings().DecimalSeparator = ',';
    for (const auto& c : cases) {
        TDadosAbastecimentoSemParar d = ExemploAbastecimento();
        d.total = c.total;
        d.pu = c.pu;
        d.litros = c.litros;
        d.encerrante = c.encerrante;
        if (!c.erro) {
            EXPECT_NO_THROW(ConferirNumerosSemParar(d)) << c.total;
            continue;
        }
        try {
            ConferirNumerosSemParar(d);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.erro;
        } catch (const plat::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.erro);
        }
    }
}

// The limit counts the whole line, including the nine bytes of "Retorno =", and the size in the
// suffix is that of the uncut line. The suffix itself comes on top of the limit.
TEST(SemPararExchange, LoggedAnswerIsCutOnAWholeCharacter) {
    EXPECT_EQ(LinhaRetorno("<r/>"), "Retorno =<r/>");
    // Nine bytes of prefix plus this text make exactly the limit, the longest line that is left
    // uncut.
    const std::string exato(kMaxLinhaRetorno - 9, 'x');
    EXPECT_EQ(LinhaRetorno(exato), "Retorno =" + exato);
    // One byte more: cut at the limit; "\xc3\xa1" (two bytes) straddling it
    // is left out whole.
    EXPECT_EQ(LinhaRetorno(exato + "y"), "Retorno =" + exato + " ... (65537 bytes)");
    // Prefix and text end one byte short of the limit, so the two-byte character would cross it.
    // The cut moves back to 65535 bytes, and the reported size is 65535 + 2 + 1000, which is the
    // limit plus 1001.
    const std::string antes(kMaxLinhaRetorno - 10, 'x');
    EXPECT_EQ(LinhaRetorno(antes + "\xc3\xa1" + std::string(1000, 'z')),
              "Retorno =" + antes + " ... (" + std::to_string(kMaxLinhaRetorno + 1001) + " bytes)");
    const std::string grande(1048000, 'x');
    // With one-byte characters the cut falls exactly on the limit: 65536 bytes are kept of the
    // 1048009 in the full line.
    EXPECT_EQ(LinhaRetorno(grande).size(), kMaxLinhaRetorno + std::string(" ... (1048009 bytes)").size());
    // Only the beginning held: the same line.
    EXPECT_EQ(LinhaRetorno(grande.substr(0, kMaxLinhaRetorno), grande.size()), LinhaRetorno(grande));
    // The second argument is the full size of the answer. When it equals the length of the text
    // held, nothing was dropped and no suffix is added.
    EXPECT_EQ(LinhaRetorno("<r/>", 4), "Retorno =<r/>");
}

// A received status line proves that the terminal answered, so it rules out "not reached" whatever
// the error number. Number 28 shows this: true without a status line, false with one. Without a
// status line, 52, 55 and 56 are still false, since the request may already have gone out.
TEST(SemPararExchange, OnlyAConnectionNeverMadeSkipsTheTerminal) {
    struct Case {
        int curl;
        bool statusLine;
        bool naoAlcancado;
    } cases[] = {{6, false, true},   {7, false, true},   {28, false, true}, {28, true, false}, {52, false, false},
                 {55, false, false}, {56, false, false}, {56, true, false}, {23, true, false}, {18, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TerminalNaoAlcancado(c.curl, c.statusLine), c.naoAlcancado) << c.curl << " " << c.statusLine;
}

// TextoEntreTags looks for the opening and closing tags as literal text. A self-closed element
// does not contain the opening tag, so it gives an empty result, just like a missing one.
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
    // The same answer searched with the other pair of tags: the leading zeros of the number
    // survive because the result is text.
    EXPECT_EQ(TextoEntreTags(cases[0].xml, "<a:nsuSemParar>", "</a:nsuSemParar>"), "000987");
}
