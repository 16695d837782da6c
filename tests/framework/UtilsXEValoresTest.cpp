/*
 * Checks the helpers that read typed values from JSON, build envelopes and message packets, and
 * judge a server answer. The fixture replaces the dialogs with a recorder and captures the log, so
 * a test can compare the returned value, the boxes shown and the lines written. Values of variant
 * type are first turned into tagged text, which lets one table hold results of different kinds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestEntities.h"
#include "framework/ucUtilsXE.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "support/LogCapture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace {

// Prefixes the value with the kind it holds, so that the string 7 ("s:7") and the integer 7
// ("i:7") cannot pass for each other. What is left at the end must be a double, as std::get throws
// otherwise; the fixed '.' keeps the text free of the regional decimal mark.
std::string Texto(const plat::FieldValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "null";
    if (auto* s = std::get_if<std::string>(&v)) return "s:" + *s;
    if (auto* i = std::get_if<int64_t>(&v)) return "i:" + std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "b:true" : "b:false";
    return "d:" + plat::FloatToStr(std::get<double>(v), '.');
}

// Keeps the lines that begin with the prefix, in their order, so unrelated log lines do not
// disturb a comparison. With position 0, rfind tests the start of the line and nothing further on.
std::vector<std::string> ComPrefixo(const std::vector<std::string>& linhas, const std::string& prefixo) {
    std::vector<std::string> out;
    for (const auto& l : linhas)
        if (l.rfind(prefixo, 0) == 0) out.push_back(l);
    return out;
}

// googletest builds a new fixture for each test, so the list of boxes starts empty. TearDown takes
// the recorder out before the members are destroyed.
class UtilsXEValoresTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetDialogs(caixas); }
    void TearDown() override { plat::SetDialogs(nullptr); }
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    std::shared_ptr<testsupport::RecordingDialogs> caixas = std::make_shared<testsupport::RecordingDialogs>();
};

}  // namespace

TEST_F(UtilsXEValoresTest, GetCampoJsonByTokenKind) {
    // The delimiter j is needed because "(empty)" contains the sequence that would end a plain raw
    // string. The two literals join into one object.
    const std::string json =
        R"j({"A":{"CODIGO":"interno"},"CODIGO":7,"V":2.5,"S":"x","B":true,"N":null,"E":"(empty)",)j"
        R"("D":"2024-05-01T13:45:10","O":{"k":1},"codigo":9})";
    struct Case {
        const char* campo;
        // A std::string, because the expected text for D is computed at run time: an ISO date
        // comes back as a double, not as text.
        std::string esperado;
    } cases[] = {
        {"CODIGO", "s:interno"},  // the first member of that name, at any depth
        {"codigo", "i:9"},        // names compared exactly
        {"V", "d:2.5"},
        {"S", "s:x"},
        {"B", "b:true"},
        {"N", "s:"},  // null gives empty, not "(empty)"
        {"E", "s:(empty)"},
        {"D", "d:" + plat::FloatToStr(plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}), '.')},
        {"O", "s:"},
        {"FALTA", "s:"},
    };
    for (const auto& c : cases) EXPECT_EQ(Texto(UtilsXE::getCampoJson(json, c.campo)), c.esperado) << c.campo;
    EXPECT_EQ(Texto(UtilsXE::getCampoJson(R"({"A":1,"B":)", "A")), "i:1");  // cut text: as far as it went
    EXPECT_EQ(Texto(UtilsXE::getCampoJson("não é json", "A")), "s:");
}

// The sub-path continues the path, so "a.l" with "[0].c" reads the same value as "a.l[0].c". A
// missing member quietly gives empty text, while text that does not parse or a malformed path also
// gives empty text but writes an error line.
TEST_F(UtilsXEValoresTest, TryGetCampoJsonPathsAndTheMaskedErrorLine) {
    const std::string json = R"({"a":{"b":5,"l":[{"c":"x"}]},"s":"t"})";
    struct Case {
        const char* campo;
        const char* sub;
        const char* esperado;
    } cases[] = {
        {"a.b", "", "5"}, {"a.l[0].c", "", "x"}, {"a", "b", "5"}, {"a.l", "[0].c", "x"},
        {"s", "", "t"},   {"a.z", "", ""},       {"z", "b", ""},  {"a", "", R"({"b":5,"l":[{"c":"x"}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(UtilsXE::TryGetCampoJson(json, c.campo, c.sub), c.esperado) << c.campo;
    // Must come before the two failing calls below, which do write such lines.
    EXPECT_TRUE(ComPrefixo(log.Messages(), "ERRO->").empty());

    EXPECT_EQ(UtilsXE::TryGetCampoJson(R"({"usr_ds_senha":"abc","x":)", "x"), "");
    EXPECT_EQ(UtilsXE::TryGetCampoJson(R"({"token":"t1","x":1})", "x..y"), "");
    // Comparing the whole list proves one line per failure, in call order, with the secrets masked
    // even in JSON that was cut. The two blanks after "SubCampo:" surround the empty sub-path.
    EXPECT_EQ(
        ComPrefixo(log.Messages(), "ERRO->"),
        (std::vector<std::string>{
            R"(ERRO->Falha TryGetCampoJson json: {"usr_ds_senha":"***","x": Campo: x SubCampo:  - falha: JSON invalido)",
            R"(ERRO->Falha TryGetCampoJson json: {"token":"***","x":1} Campo: x..y SubCampo:  - falha: Caminho JSON invalido: 'x..y')"}));
}

TEST_F(UtilsXEValoresTest, EnvelopeForms) {
    // The array is stored as a string, with its quotes escaped but the slash left alone, unlike
    // EscaparStringJson, which writes it as \/.
    EXPECT_EQ(UtilsXE::RetornaObjeto(R"([{"A":"b/c"}])", "OBJ"), R"({"RET":0,"OBJ":"[{\"A\":\"b/c\"}]"})");
    // With the flag on, text is wrapped in OBJ unless it already has OBJ, even inside a quoted
    // string, or is the CAM and DAD pair.
    struct Case {
        const char* entrada;
        const char* esperado;
    } padrao[] = {
        {"[1]", R"({"OBJ":[1]})"},
        {R"({"CAM":[],"DAD":[]})", R"({"CAM":[],"DAD":[]})"},
        {R"({"OBJ":{}})", R"({"OBJ":{}})"},
        {R"("{\"OBJ\":1}")", R"("{\"OBJ\":1}")"},
        {R"({"A":1})", R"({"OBJ":{"A":1}})"},
    };
    for (const auto& c : padrao) EXPECT_EQ(UtilsXE::JsonToJsonPadraoOBJ(c.entrada, true), c.esperado) << c.entrada;
    EXPECT_EQ(UtilsXE::JsonToJsonPadraoOBJ("[1]", false), "[1]");

    // Gives the object under OBJ, dropping its neighbour B, or the whole object when OBJ is
    // absent. A top-level array is refused with an exception.
    EXPECT_EQ(plat::WriteJson(UtilsXE::JsonToJSONObject(R"({"OBJ":{"A":1},"B":2})", "OBJ")), R"({"A":1})");
    EXPECT_EQ(plat::WriteJson(UtilsXE::JsonToJSONObject(R"({"B":2})", "OBJ")), R"({"B":2})");
    EXPECT_THROW(UtilsXE::JsonToJSONObject("[1]", "OBJ"), plat::EConvertError);

    // Rows count from 0 and -1 reads the first one. A row past the end, or text that is not an
    // array, gives an empty string.
    EXPECT_EQ(UtilsXE::getCampoJsonArrayString(R"([{"A":1},{"A":2}])", "A", -1, "OBJ"), "1");
    EXPECT_EQ(UtilsXE::getCampoJsonArrayString(R"([{"A":1},{"A":2}])", "a", 1, "OBJ"), "2");
    EXPECT_EQ(UtilsXE::getCampoJsonArrayString(R"([{"A":1}])", "A", 5, "OBJ"), "");
    EXPECT_EQ(UtilsXE::getCampoJsonArrayString(R"({"A":1})", "A", 0, "OBJ"), "");
}

TEST_F(UtilsXEValoresTest, MessagePacketsEscapeTheirTexts) {
    struct Case {
        std::string obtido, esperado;
    } cases[] = {
        {UtilsXE::MensagemRetorno("Falha \"grave\"\r\nlinha 2"),
         R"({"SERVIDOR_MENSAGEM":"Falha \"grave\"\r\nlinha 2"})"},
        {UtilsXE::MensagemRetorno("", "padrão"), "padrão"},
        {UtilsXE::MensagemRetorno("m", "", R"({"A":1})"), R"({"SERVIDOR_MENSAGEM":"m","SERVIDOR_DADOS":"{\"A\":1}"})"},
        {UtilsXE::AvisoRetorno("a\\b"), R"({"SERVIDOR_AVISO":"a\\b"})"},
        {UtilsXE::AvisoRetorno("a", "", "d"), R"({"SERVIDOR_AVISO":"a","SERVIDOR_DADOS":"d"})"},
        {UtilsXE::AvisoRetorno("", "p", "d"), "d"},
        {UtilsXE::AvisoRetorno("", "p", ""), "p"},
        {UtilsXE::MontaConteudoJsonParametros("", "x", "B", "2", "C", "\"3\""), R"({"B":"2","C":"\"3\""})"},
        {UtilsXE::MontaConteudoJson("N", std::string("12"), nullptr, plat::FieldType::ftInteger), R"({"N":12})"},
        {UtilsXE::MontaConteudoJson("N", 2.5, nullptr, plat::FieldType::ftFloat), R"({"N":2.5})"},
        {UtilsXE::MontaConteudoJson("N", int64_t{7}, nullptr, plat::FieldType::ftBoolean), R"({"N":"7"})"},
        {UtilsXE::MontaConteudoJson("D", plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}), nullptr,
                                    plat::FieldType::ftDateTime),
         R"({"D":"01/05/2024 13:45:10"})"},
        {UtilsXE::EscaparStringJson("a\"b/c\\d\te\r\nf\b\f", false), "a\"b\\/c\\\\d\\te\\r\\nf\\b\\f"},
        {UtilsXE::EscaparStringJson("é", false), "é"},
        {UtilsXE::EscaparStringJson("é\x01~", true), "\\u00E9\\u0001~"},
        {UtilsXE::EscaparStringJson("\xF0\x9F\x98\x80", true), "\\uD83D\\uDE00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.obtido, c.esperado);
    plat::Json estoque = plat::Json::object();
    estoque["A"] = 1;
    // The member is added to the caller's object through the pointer, and the returned text is
    // that whole object.
    EXPECT_EQ(UtilsXE::MontaConteudoJson("B", std::string("x"), &estoque, plat::FieldType::ftString),
              R"({"A":1,"B":"x"})");
    EXPECT_EQ(plat::WriteJson(estoque), R"({"A":1,"B":"x"})");
}

// TRUE passes and false fails, both without a box. Other message text fails and is shown, except
// CONTINGENCIA, which fails without a box; a notice is shown but still passes.
TEST_F(UtilsXEValoresTest, RetornoOkJudgesAndLoads) {
    struct Case {
        const char* resposta;
        bool ok;
        std::vector<std::string> caixas;
    } cases[] = {
        {R"({"RET":0,"OBJ":{"SERVIDOR_MENSAGEM":"CONTINGENCIA"}})", false, {}},
        {R"({"RET":0,"OBJ":{"SERVIDOR_MENSAGEM":"TRUE"}})", true, {}},
        {R"({"RET":0,"OBJ":{"SERVIDOR_MENSAGEM":"false"}})", false, {}},
        {R"({"RET":0,"OBJ":{"SERVIDOR_MENSAGEM":"Sem saldo"}})", false, {"Sem saldo"}},
        {R"({"RET":0,"OBJ":{"SERVIDOR_AVISO":"Atenção"}})", true, {"Atenção"}},
        {R"({"RET":0,"OBJ":{"A":1}})", true, {}},
    };
    for (const auto& c : cases) {
        // The recorder gathers boxes over the whole test, so each row starts from an empty list.
        caixas->boxes.clear();
        EXPECT_EQ(UtilsXE::RetornoOk(c.resposta), c.ok) << c.resposta;
        EXPECT_EQ(caixas->Texts(), c.caixas) << c.resposta;
    }
    // CONTINGENCIA is logged although no box appears, while false leaves no line. The line carries
    // the content of OBJ, not the envelope.
    EXPECT_EQ(ComPrefixo(log.Messages(), "Mensagem-Retorno"),
              (std::vector<std::string>{R"(Mensagem-Retorno: CONTINGENCIA - {"SERVIDOR_MENSAGEM":"CONTINGENCIA"})",
                                        R"(Mensagem-Retorno: Sem saldo - {"SERVIDOR_MENSAGEM":"Sem saldo"})"}));

    // The logged answer passes through the secret mask.
    UtilsXE::RetornoOk(R"({"RET":0,"OBJ":{"SERVIDOR_MENSAGEM":"Negado","usr_ds_senha":"s3"}})");
    // The longer prefix leaves out the two lines already logged by the table.
    EXPECT_EQ(
        ComPrefixo(log.Messages(), "Mensagem-Retorno: Negado"),
        std::vector<std::string>{R"(Mensagem-Retorno: Negado - {"SERVIDOR_MENSAGEM":"Negado","usr_ds_senha":"***"})"});

    TTesteFipe f;
    // A value set beforehand shows that loading overwrites it.
    f.fip_ds_placa = "antes";
    EXPECT_TRUE(UtilsXE::RetornoOk(R"({"RET":0,"OBJ":{"fip_cd_fipe":3,"fip_ds_placa":"ABC"}})", &f));
    EXPECT_EQ(f.fip_cd_fipe, 3);
    EXPECT_EQ(f.fip_ds_placa, "ABC");
    // Beside a notice, the entity is filled from SERVIDOR_DADOS: the string is parsed and both
    // nested OBJ levels are opened to reach the fields.
    EXPECT_TRUE(UtilsXE::RetornoOk(
        R"({"RET":0,"OBJ":{"SERVIDOR_AVISO":"v","SERVIDOR_DADOS":"{\"OBJ\":{\"OBJ\":{\"fip_ds_placa\":\"XYZ\"}}}"}})",
        &f));
    EXPECT_EQ(f.fip_ds_placa, "XYZ");
    // Asked to load an entity, an answer with an empty OBJ counts as failed.
    EXPECT_FALSE(UtilsXE::RetornoOk(R"({"RET":0,"OBJ":""})", &f));
    EXPECT_EQ(f.fip_cd_fipe, 0);  // cleared
}
