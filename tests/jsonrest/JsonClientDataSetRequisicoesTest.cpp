// The client dataset's requests against the simulated web service: what it
// sends (read from the service's request log) and what it loads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ConexaoSimulada.h"
#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/MainThread.h"
#include "support/FakeForm.h"
#include "support/TestSupport.h"

using plat::ControlClass;
using plat::FieldType;
using plat::RestRequestMethod;
using testsupport::ConexaoSimulada;

namespace {

// The test's thread as the main thread: Servir() serves completions until
// `n` of them ran.
class PrincipalDeTeste : public plat::MainThread {
public:
    // Runs the main thread's loop in the test until n completions ran. The counters are set before
    // the loop starts, so that completions of an earlier call do not count. A test that expects
    // one request passes 1, and a delete followed by a reload passes 2; with a higher number the
    // loop would have no reason to stop.
    void Servir(int n) {
        limite_ = n;
        feitas_ = 0;
        runLoop();
    }
    // Calls made on the main thread itself run at once and are not counted, since no loop is being
    // waited on for them. Calls from other threads are handed over by the base class and counted
    // after their function has run.
    void runSync(const std::function<void()>& fn) override {
        if (isMainThread()) {
            plat::MainThread::runSync(fn);
            return;
        }
        // Counting sits in a destructor so that it happens after runSync has returned, and also
        // when it throws; otherwise the loop could go on waiting.
        struct Contar {
            PrincipalDeTeste& p;
            ~Contar() {
                // Increment and comparison are one step on the atomic, so with a limit of 2 the
                // second completion is the one that stops the loop.
                if (++p.feitas_ >= p.limite_) p.requestStop();
            }
        } contar{*this};
        plat::MainThread::runSync(fn);
    }

private:
    // Atomic because worker threads count while the test's thread sets the values.
    std::atomic<int> limite_{1};
    std::atomic<int> feitas_{0};
};

// The query of a logged request as (name, decoded value) pairs.
std::vector<std::pair<std::string, std::string>> Consulta(const nlohmann::json& req) {
    // Setting bit 0x20 turns an upper-case letter into lower case, so 'C' and 'c' both give 12.
    // The input must be a hex digit.
    auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
    auto decodificar = [&](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // An escape needs two more characters; a '%' too near the end is kept as it is,
            // without reading past the text.
            if (s[i] == '%' && i + 2 < s.size()) {
                // For "%2C" this is 2 * 16 + 12 = 44, the code of ','.
                out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
                i += 2;
            } else {
                // In a query '+' stands for a blank, so "Ana+Maria" reads "Ana Maria"; a real plus
                // sign arrives as an escape.
                out += s[i] == '+' ? ' ' : s[i];
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> pares;
    std::string query = req.at("query").get<std::string>();
    size_t inicio = 0;
    while (inicio < query.size()) {
        size_t fim = query.find('&', inicio);
        // The last pair has no '&' after it and runs to the end of the query.
        if (fim == std::string::npos) fim = query.size();
        const std::string par = query.substr(inicio, fim - inicio);
        const size_t eq = par.find('=');
        // The pair is split before decoding, so an escaped '&' or '=' inside a value, as in a JSON
        // text, cannot break it. A name without '=' gets an empty value.
        pares.emplace_back(decodificar(par.substr(0, eq)),
                           eq == std::string::npos ? "" : decodificar(par.substr(eq + 1)));
        inicio = fim + 1;
    }
    return pares;
}

// The three readers use at(), which throws when the member is missing, so a log entry of another
// shape fails the test instead of passing as empty text.
std::string Metodo(const nlohmann::json& req) { return req.at("method").get<std::string>(); }
std::string Caminho(const nlohmann::json& req) { return req.at("path").get<std::string>(); }
std::string Corpo(const nlohmann::json& req) { return req.at("body").get<std::string>(); }

// In this raw literal the backslashes are kept. They are needed because the text is put between
// the quotes of a rule's body; the answer itself arrives without them.
constexpr const char* kCamDad = R"({\"RET\":0,\"CAM\":[\"CLIENTE_ID\",\"NOME\"],\"DAD\":[[1,\"x\"],[2,\"y\"]]})";

// Joins the simulated service with a dataset ready for the plain packet form: routine, function,
// connection and two snake_case fields are set, but no key and no RESTful flag. Tests switch those
// on to choose another request form. Requests are checked in the log of sim, and asynchronous
// completions run when the test calls Servir on principal.
class JcdsRequisicoes : public ConexaoSimulada {
protected:
    void SetUp() override {
        // The base comes first because the connection given to the dataset below belongs to it.
        ConexaoSimulada::SetUp();
        plat::SetMainThread(principal);
        cds.SetName("JCDS1");
        cds.SetRotina("CLIENTES");
        cds.SetFuncao("LISTAR");
        cds.SetJsonConnection(&conexao);
        cds.FieldDefs().Add("cliente_id", FieldType::ftInteger);
        cds.FieldDefs().Add("nome", FieldType::ftString, 40);
    }
    void TearDown() override {
        // The main thread is withdrawn before the base takes down the service, the reverse of
        // SetUp.
        plat::SetMainThread(nullptr);
        ConexaoSimulada::TearDown();
    }

    // One posted row: cliente_id and nome.
    void Linha(int64_t id, const std::string& nome) {
        // May be called again for a second row: on a dataset that is already open the earlier rows
        // are kept, as the test that sends every row relies on.
        cds.CreateDataSet();
        // The dataset's own Append is used here, not the base one as in the other dataset tests.
        cds.Append();
        cds.FieldByName("cliente_id").SetAsLargeInt(id);
        cds.FieldByName("nome").SetAsString(nome);
        cds.Post();
    }
    // The one request that reached the service.
    nlohmann::json Unica() {
        const auto todas = sim.Requests();
        // A function that returns a value cannot use ASSERT, so the count is only expected and an
        // empty object is returned when nothing arrived, which avoids front() on an empty list.
        EXPECT_EQ(todas.size(), 1u);
        return todas.empty() ? nlohmann::json::object() : todas.front();
    }

    // Kept under its own type so that tests can reach Servir, which the general MainThread does
    // not have.
    std::shared_ptr<PrincipalDeTeste> principal = std::make_shared<PrincipalDeTeste>();
    TJsonClientDataSet cds;
};

// Parameters of every kind the request forms convert.
void ParametrosDeTodosOsTipos(plat::ParamList& params) {
    params.Add("cliente_id", FieldType::ftInteger).SetAsInteger(7);
    // Too large for 32 bits, so a conversion through a plain int would show.
    params.Add("CODIGO_GRANDE", FieldType::ftLargeint).SetAsLargeInt(9000000000);
    params.Add("valor", FieldType::ftFloat).SetAsFloat(1.5);
    params.Add("dia", FieldType::ftDate).SetAsDate(plat::EncodeDateTime({2024, 2, 29}));
    params.Add("hora", FieldType::ftTime).SetAsTime(plat::EncodeDateTime({1899, 12, 30, 13, 45, 10}));
    params.Add("momento", FieldType::ftDateTime).SetAsDateTime(plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}));
    params.Add("NOME_CLIENTE", FieldType::ftString).SetAsString("Ana Maria");
    params.Add("FILTRO_EXTRA", FieldType::ftMemo).SetAsMemo(R"({"a":[1,2]})");
    // Without a value the parameter must be missing from both the query and the body, not sent as
    // null.
    params.Add("vazio", FieldType::ftInteger);  // no value
}

}  // namespace

TEST_F(JcdsRequisicoes, PacketFormPostsUpperCaseMembersAndLoadsTheAnswer) {
    sim.AddRule(std::string("path=/CLIENTES/LISTAR body=\"") + kCamDad + "\"");
    cds.Params().Add("cliente_id", FieldType::ftInteger).SetAsInteger(7);
    cds.Params().Add("CODIGO_GRANDE", FieldType::ftLargeint).SetAsLargeInt(9000000000);
    cds.Params().Add("ativo", FieldType::ftBoolean).SetAsBoolean(true);
    cds.Params().Add("valor", FieldType::ftCurrency).SetAsCurrency(1.5);
    cds.Params().Add("nome", FieldType::ftString).SetAsString("Ana");
    cds.Params().Add("FILTRO_EXTRA", FieldType::ftMemo).SetAsMemo(R"({"a":[1,2]})");
    cds.Params().Add("vazio", FieldType::ftInteger);
    // The method asked for is GET, yet the packet form posts: the method counts only in the
    // RESTful forms.
    cds.Open(false, RestRequestMethod::rmGET);

    const nlohmann::json req = Unica();
    EXPECT_EQ(Metodo(req), "POST");
    EXPECT_EQ(Caminho(req), "/CLIENTES/LISTAR");
    // Names go in upper case and empty parameters are left out. The memo is the exception: its
    // name is turned into camelCase and its text is embedded as a JSON value.
    EXPECT_EQ(Corpo(req), R"({"CLIENTE_ID":7,"CODIGO_GRANDE":9000000000,"ATIVO":true,"VALOR":1.5,"NOME":"Ana",)"
                          R"("filtroExtra":{"a":[1,2]}})");
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.FieldByName("nome").AsString(), "x");
    EXPECT_EQ(cds.Retorno(), R"({"RET":0,"CAM":["CLIENTE_ID","NOME"],"DAD":[[1,"x"],[2,"y"]]})");
}

TEST_F(JcdsRequisicoes, PacketFormSendsThePacoteInsteadOfParams) {
    cds.SetPacote(R"({"FILIAL":3,"TIPO":"A"})");
    cds.Params().Add("cliente_id", FieldType::ftInteger).SetAsInteger(7);
    // The first argument chooses the Pacote, and the parameter with 7 is then not sent.
    cds.Open(true, RestRequestMethod::rmGET);
    EXPECT_EQ(Corpo(Unica()), R"({"FILIAL":3,"TIPO":"A"})");
}

TEST_F(JcdsRequisicoes, RestfulFormsChooseResourceAndMethod) {
    struct Caso {
        const char* nome;
        bool restful;
        // Name of the key field; the empty text means that no key is set.
        const char* chave;
        // The method passed to Open, compared with the one that the service logged.
        RestRequestMethod metodo;
        const char* metodoEnviado;
        const char* caminho;
    } casos[] = {
        {"key parameter gives the id", false, "cliente_id", RestRequestMethod::rmGET, "GET", "/CLIENTES/7"},
        {"no parameter named as the key", false, "nome", RestRequestMethod::rmGET, "GET", "/CLIENTES"},
        {"POST never takes the id", false, "cliente_id", RestRequestMethod::rmPOST, "POST", "/CLIENTES"},
        {"RESTful without key", true, "", RestRequestMethod::rmGET, "GET", "/CLIENTES/LISTAR"},
        {"RESTful without key, PUT", true, "", RestRequestMethod::rmPUT, "PUT", "/CLIENTES/LISTAR"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Unica accepts exactly one logged request, so the log is emptied for each case.
        sim.ClearRequests();
        // A new dataset for each case, because a key or RESTful flag set by one would choose the
        // form for the next.
        TJsonClientDataSet ds;
        ds.SetName("JCDS2");
        ds.SetRotina("CLIENTES");
        ds.SetFuncao("LISTAR");
        ds.SetJsonConnection(&conexao);
        ds.FieldDefs().Add("cliente_id", FieldType::ftInteger);
        ds.FieldDefs().Add("nome", FieldType::ftString, 40);
        ds.SetRESTful(c.restful);
        // Setting a key is enough for the RESTful form, even with the flag off. The id comes from
        // the parameter with the key's name: 7 gives /CLIENTES/7 for GET, while POST goes to
        // /CLIENTES, and a key without a parameter gives no id.
        if (*c.chave) ds.SetChavePrimaria(std::string(c.chave));
        ds.Params().Add("cliente_id", FieldType::ftInteger).SetAsInteger(7);
        ds.Open(false, c.metodo);
        const nlohmann::json req = Unica();
        EXPECT_EQ(Metodo(req), c.metodoEnviado);
        EXPECT_EQ(Caminho(req), c.caminho);
        EXPECT_EQ(testsupport::HeaderOf(req, "Accept"), "application/json");
    }
}

TEST_F(JcdsRequisicoes, GetSendsCamelCaseQueryParametersInInvariantForms) {
    // The expected offset of -03:00 needs a fixed zone.
    testsupport::ZonaHoraria zona("America/Sao_Paulo");
    sim.AddRule(R"(path=/CLIENTES/7 body="{\"OBJ\":{\"clienteId\":7,\"nome\":\"Ana\"}}")");
    cds.SetChavePrimaria(std::string("cliente_id"));
    ParametrosDeTodosOsTipos(cds.Params());
    cds.Open(false, RestRequestMethod::rmGET);

    const nlohmann::json req = Unica();
    EXPECT_EQ(Caminho(req), "/CLIENTES/7");
    // The key goes into the query as well as into the path. Numbers use a point and dates the ISO
    // form, whatever the display format, and vazio is missing.
    EXPECT_EQ(Consulta(req), (std::vector<std::pair<std::string, std::string>>{
                                 {"clienteId", "7"},
                                 {"codigoGrande", "9000000000"},
                                 {"valor", "1.5"},
                                 {"dia", "2024-02-29"},
                                 {"hora", "13:45:10"},
                                 {"momento", "2024-05-01T13:45:10.000-03:00"},
                                 {"nomeCliente", "Ana Maria"},
                                 {"filtroExtra", R"({"a":[1,2]})"},
                             }));
    // The OBJ answer loads through the snake_case field names.
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("cliente_id").AsInteger(), 7);
    EXPECT_EQ(cds.FieldByName("nome").AsString(), "Ana");
}

TEST_F(JcdsRequisicoes, OtherMethodsSendTheParametersAsCamelCaseJsonBody) {
    testsupport::ZonaHoraria zona("America/Sao_Paulo");
    cds.SetRESTful(true);
    ParametrosDeTodosOsTipos(cds.Params());
    cds.Params().Add("ativo", FieldType::ftBoolean).SetAsBoolean(false);
    // With the RESTful flag and no key the method is kept and the path ends in the function. The
    // parameters become a JSON body, in the order they were added.
    cds.Open(false, RestRequestMethod::rmPOST);
    const nlohmann::json req = Unica();
    EXPECT_EQ(Metodo(req), "POST");
    EXPECT_EQ(Caminho(req), "/CLIENTES/LISTAR");
    // Values keep their JSON types here, unlike in the query: numbers and false stay bare, and the
    // memo is an object, not quoted text.
    EXPECT_EQ(Corpo(req), R"({"clienteId":7,"codigoGrande":9000000000,"valor":1.5,"dia":"2024-02-29",)"
                          R"("hora":"13:45:10","momento":"2024-05-01T13:45:10.000-03:00",)"
                          R"("nomeCliente":"Ana Maria","filtroExtra":{"a":[1,2]},"ativo":false})");
}

TEST_F(JcdsRequisicoes, ApplyUpdatesWithKeyPostsNewRowsAndPutsExistingOnes) {
    sim.AddRule("path=/CLIENTES method=POST status=201");
    sim.AddRule(R"(path=/CLIENTES/7 method=PUT body="")");
    cds.SetChavePrimaria(std::string("cliente_id"));
    struct Caso {
        // Zero marks a row the service has not numbered yet. It is posted to the collection, and
        // the zero key is left out of the body; with 7 the row is put to its own address.
        int64_t chave;
        const char* metodo;
        const char* caminho;
        const char* corpo;
    } casos[] = {
        {0, "POST", "/CLIENTES", R"({"nome":"Ana"})"},
        {7, "PUT", "/CLIENTES/7", R"({"clienteId":7,"nome":"Ana"})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        sim.ClearRequests();
        // Linha keeps rows that are there, so the row of the first case has to go before the
        // second is written. On the first pass the dataset is not open yet.
        if (cds.Active()) cds.EmptyDataSet();
        Linha(c.chave, "Ana");
        // A 201 without loading anything and an empty answer to the PUT both count as success.
        EXPECT_TRUE(cds.ApplyUpdates(""));
        const nlohmann::json req = Unica();
        EXPECT_EQ(Metodo(req), c.metodo);
        EXPECT_EQ(Caminho(req), c.caminho);
        EXPECT_EQ(Corpo(req), c.corpo);
    }
}

TEST_F(JcdsRequisicoes, ApplyUpdatesWithoutKeyUsesThePacketForm) {
    TJsonClientDataSet detalhe;
    detalhe.FieldDefs().Add("item", FieldType::ftInteger);
    detalhe.CreateDataSet();
    for (int i : {1, 2}) {
        detalhe.Append();
        detalhe.FieldByName("item").SetAsInteger(i);
        detalhe.Post();
    }
    // Left on row 2 so that the final check shows that sending the detail rows restored the
    // position.
    detalhe.SetRecNo(2);
    TJsonDataSource fonte(&detalhe);

    struct Caso {
        const char* nome;
        bool enviarArray;
        bool comDetalhe;
        const char* corpo;
    } casos[] = {
        {"the row itself", false, false, R"({"CLIENTE_ID":7,"NOME":"Ana"})"},
        {"EnviarArray wraps it", true, false, R"([{"CLIENTE_ID":7,"NOME":"Ana"}])"},
        {"the detail rows follow", false, true, R"([{"CLIENTE_ID":7,"NOME":"Ana"},{"ITEM":1},{"ITEM":2}])"},
    };
    Linha(7, "Ana");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.ClearRequests();
        // Both settings are written in each case, so nothing is left over from the one before.
        cds.SetEnviarArray(c.enviarArray);
        cds.SetDetailSource(c.comDetalhe ? &fonte : nullptr);
        EXPECT_FALSE(cds.ApplyUpdates("GRAVAR"));  // the service has no such function: 404
        const nlohmann::json req = Unica();
        EXPECT_EQ(Metodo(req), "POST");
        EXPECT_EQ(Caminho(req), "/CLIENTES/GRAVAR");
        EXPECT_EQ(Corpo(req), c.corpo);
    }
    EXPECT_EQ(detalhe.RecNo(), 2);
}

TEST_F(JcdsRequisicoes, ApplyUpdatesLoadsTheAnswerWithoutMovingToTheFirstRow) {
    sim.AddRule(R"(path=/CLIENTES/GRAVAR body="{\"RET\":0,\"OBJ\":{\"CLIENTE_ID\":8,\"NOME\":\"Bia\"}}")");
    Linha(7, "Ana");
    EXPECT_TRUE(cds.ApplyUpdates("GRAVAR"));
    // The answer's row is added to the one sent instead of replacing it, so 7 and 8 are both
    // there.
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.Retorno(), R"({"RET":0,"OBJ":{"CLIENTE_ID":8,"NOME":"Bia"}})");
}

TEST_F(JcdsRequisicoes, ApplyUpdatesAllSendsEveryRow) {
    Linha(7, "Ana");
    Linha(8, "Bia");
    // No rule answers this function, hence false; what matters is the request that was logged.
    EXPECT_FALSE(cds.ApplyUpdatesAll("GRAVAR_TODOS"));
    EXPECT_EQ(Caminho(Unica()), "/CLIENTES/GRAVAR_TODOS");
    EXPECT_EQ(Corpo(Unica()), R"([{"CLIENTE_ID":7,"NOME":"Ana"},{"CLIENTE_ID":8,"NOME":"Bia"}])");

    sim.ClearRequests();
    cds.SetChavePrimaria(std::string("cliente_id"));
    // With a key the rows go in one POST to the collection, without ids in the path. Names stay in
    // upper case here, while ApplyUpdates with a key sends camelCase.
    cds.ApplyUpdatesAll("");
    const nlohmann::json req = Unica();
    EXPECT_EQ(Metodo(req), "POST");
    EXPECT_EQ(Caminho(req), "/CLIENTES");
    EXPECT_EQ(testsupport::HeaderOf(req, "Content-Type"), "<none>");
    EXPECT_EQ(Corpo(req), R"([{"CLIENTE_ID":7,"NOME":"Ana"},{"CLIENTE_ID":8,"NOME":"Bia"}])");
}

TEST_F(JcdsRequisicoes, RemoveDeletesByKeyOrSendsExcluir) {
    const std::string camDad = R"({"RET":0,"CAM":["CLIENTE_ID","NOME"],"DAD":[[1,"x"],[2,"y"]]})";
    sim.AddRule(std::string("path=/CLIENTES/LISTAR body=\"") + kCamDad + "\"");
    cds.Open(false, RestRequestMethod::rmGET);
    sim.ClearRequests();
    // Without a key the current row, the first one, is posted to the function EXCLUIR, and false
    // asks for no refresh, so one request is logged.
    cds.Remove(false);
    EXPECT_EQ(Metodo(Unica()), "POST");
    EXPECT_EQ(Caminho(Unica()), "/CLIENTES/EXCLUIR");
    EXPECT_EQ(Corpo(Unica()), R"({"CLIENTE_ID":1,"NOME":"x"})");
    // The text kept is still that of the load, not that of the removal.
    EXPECT_EQ(cds.Retorno(), camDad);

    sim.ClearRequests();
    sim.AddRule("path=/CLIENTES/1 method=DELETE status=204");
    cds.SetChavePrimaria(std::string("cliente_id"));
    // With a key the row's own value, 1, goes into the path of a DELETE, and true adds the refresh
    // as a second request.
    cds.Remove(true);
    const auto todas = sim.Requests();
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_EQ(Metodo(todas[0]), "DELETE");
    EXPECT_EQ(Caminho(todas[0]), "/CLIENTES/1");
    // The refresh: the key form, without an id parameter.
    EXPECT_EQ(Metodo(todas[1]), "GET");
    EXPECT_EQ(Caminho(todas[1]), "/CLIENTES");
    EXPECT_EQ(cds.Retorno(), camDad);
}

TEST_F(JcdsRequisicoes, AnswersLoadMasterAndDetailRows) {
    TJsonClientDataSet detalhe;
    detalhe.FieldDefs().Add("item", FieldType::ftInteger);
    detalhe.CreateDataSet();
    // This row must be gone after the load: a count of 2 shows that the detail was emptied, and 3
    // would mean that rows were added.
    detalhe.Append();
    detalhe.FieldByName("item").SetAsInteger(99);
    detalhe.Post();
    TJsonDataSource fonte(&detalhe);
    cds.SetDetailSource(&fonte);
    sim.AddRule(
        R"(path=/CLIENTES/LISTAR body="{\"RET\":0,\"MES\":{\"CLIENTE_ID\":5,\"NOME\":\"Caio\"},\"DET\":[{\"ITEM\":1},{\"ITEM\":2}]}")");
    cds.Open(false, RestRequestMethod::rmGET);
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("nome").AsString(), "Caio");
    ASSERT_EQ(detalhe.RecordCount(), 2);
    detalhe.First();
    EXPECT_EQ(detalhe.FieldByName("item").AsInteger(), 1);
}

TEST_F(JcdsRequisicoes, OpenAsyncNeedsTheRestfulForm) {
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& edt = form.Add("edt_nome", ControlClass::TEdit);
    painel.Own(edt);
    try {
        // Neither the flag nor a key is set, so the call raises on the calling thread before
        // anything is started.
        cds.OpenAsync(nullptr, &painel, RestRequestMethod::rmGET);
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "Apenas RESTful suportado.");
    }
    // The fake control counts writes to its enabled state; zero shows that the form was checked
    // before the controls were touched.
    EXPECT_EQ(edt.enabledWrites, 0);
    EXPECT_EQ(cds.RequisicoesEmAndamento(), 0);
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JcdsRequisicoes, OpenAsyncKeepsControlsDisabledUntilItsCompletionRanOnTheMainThread) {
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& edt = form.Add("edt_nome", ControlClass::TEdit);
    auto& indicador = form.Add("ind", ControlClass::TdxActivityIndicator);
    auto& layout = form.Add("lc", ControlClass::TdxLayoutControl);
    auto& item = form.Add("li", ControlClass::TdxCustomLayoutItem);
    auto& jaDesligado = form.Add("edt_off", ControlClass::TEdit);
    // Already off before the request, so it must still be off afterwards: the completion gives
    // back what was changed, not everything in the panel.
    jaDesligado.enabled = false;
    // The item sits one level deeper, so the walk over the panel has to go down into the layout.
    layout.Own(item);
    painel.Own(edt).Own(indicador).Own(layout).Own(jaDesligado);

    sim.AddRule(std::string("path=/CLIENTES/LISTAR body=\"") + kCamDad + "\"");
    cds.SetRESTful(true);
    // An earlier row, to see whether the answer replaces it or is added to it.
    Linha(9, "antiga");
    std::thread::id onde;
    int chamadas = 0;
    cds.OpenAsync(
        [&] {
            ++chamadas;
            onde = std::this_thread::get_id();
        },
        &painel, RestRequestMethod::rmGET);
    // The completion cannot run before Servir turns the loop, so the state during the request can
    // be checked here without a race.
    EXPECT_EQ(cds.RequisicoesEmAndamento(), 1);
    EXPECT_FALSE(edt.enabled);
    EXPECT_FALSE(item.enabled);
    // The indicator must go on showing activity, and the layout is a container: its item is
    // disabled instead.
    EXPECT_TRUE(indicador.enabled);
    EXPECT_TRUE(layout.enabled);

    principal->Servir(1);
    EXPECT_EQ(chamadas, 1);
    // The request ran elsewhere, but the callback must run on the test's thread, where controls
    // may be touched.
    EXPECT_EQ(onde, std::this_thread::get_id());
    EXPECT_EQ(cds.RequisicoesEmAndamento(), 0);
    EXPECT_TRUE(edt.enabled);
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(jaDesligado.enabled);
    // On success the indicator is not stopped by the dataset; the failing requests below expect
    // one stop.
    EXPECT_EQ(indicador.stopCount, 0);
    // The old row is replaced by the answer's.
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("nome").AsString(), "x");
    EXPECT_EQ(Metodo(Unica()), "GET");
}

TEST_F(JcdsRequisicoes, FailedOpenAsyncStopsTheIndicator) {
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& edt = form.Add("edt_nome", ControlClass::TEdit);
    auto& indicador = form.Add("ind", ControlClass::TdxActivityIndicator);
    painel.Own(edt).Own(indicador);
    cds.SetChavePrimaria(std::string("cliente_id"));
    cds.Params().Add("cliente_id", FieldType::ftInteger).SetAsInteger(7);
    bool completou = false;
    // The answer is an error, so the callback is skipped, but the completion still runs on the
    // main thread, stops the indicator and frees the controls.
    cds.OpenAsync([&] { completou = true; }, &painel, RestRequestMethod::rmGET);  // 404
    principal->Servir(1);
    EXPECT_FALSE(completou);
    EXPECT_EQ(indicador.stopCount, 1);
    EXPECT_TRUE(edt.enabled);
    EXPECT_EQ(cds.RequisicoesEmAndamento(), 0);
    EXPECT_EQ(Caminho(Unica()), "/CLIENTES/7");
}

TEST_F(JcdsRequisicoes, RemoveAsyncDeletesThenReloads) {
    sim.AddRule("path=/CLIENTES/7 method=DELETE status=204");
    sim.AddRule(std::string("path=/CLIENTES body=\"") + kCamDad + "\"");
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& edt = form.Add("edt_nome", ControlClass::TEdit);
    painel.Own(edt);
    cds.SetChavePrimaria(std::string("cliente_id"));
    Linha(7, "Ana");
    std::vector<std::string> ordem;
    // The first callback follows the delete, the second the reload that true asks for.
    cds.RemoveAsync(
        true, [&] { ordem.push_back("excluiu"); }, [&] { ordem.push_back("consultou"); }, &painel);
    EXPECT_FALSE(edt.enabled);
    // The delete is under way and the controls are off, but it does not show in this count.
    EXPECT_EQ(cds.RequisicoesEmAndamento(), 0);
    // Two completions are served, one for the delete and one for the reload. With 1 the loop would
    // stop before the rows arrive.
    principal->Servir(2);
    EXPECT_EQ(ordem, (std::vector<std::string>{"excluiu", "consultou"}));
    EXPECT_TRUE(edt.enabled);
    const auto todas = sim.Requests();
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_EQ(Metodo(todas[0]), "DELETE");
    EXPECT_EQ(Caminho(todas[0]), "/CLIENTES/7");
    EXPECT_EQ(Metodo(todas[1]), "GET");
    // The deleted row is gone and the two of the answer took its place.
    EXPECT_EQ(cds.RecordCount(), 2);
}

TEST_F(JcdsRequisicoes, RemoveAsyncNeedsAKeyBeforeAnyRequest) {
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& edt = form.Add("edt_nome", ControlClass::TEdit);
    painel.Own(edt);
    Linha(7, "Ana");
    struct Caso {
        bool restful;
        const char* mensagem;
    } casos[] = {
        {false, "Apenas RESTful suportado."},
        {true, "Não existe chave primária configurada para o componente JCDS1"},
    };
    for (const Caso& c : casos) {
        // The two cases follow each other on one dataset: first the RESTful form is missing, then
        // it is there and the key is missing. The RESTful check comes first.
        cds.SetRESTful(c.restful);
        try {
            cds.RemoveAsync(false, nullptr, nullptr, &painel);
            ADD_FAILURE() << "no exception";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
    // Checked after both cases: neither touched a control or sent anything.
    EXPECT_EQ(edt.enabledWrites, 0);
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JcdsRequisicoes, MisconfiguredRequestsRaiseTheirMessages) {
    struct Caso {
        const char* mensagem;
        // Spoils one setting of a dataset that is otherwise complete, so the message can come from
        // that setting alone.
        std::function<void(TJsonClientDataSet&)> estragar;
        // Makes the call that must raise. The same missing routine or connection has one wording
        // in Open and OpenAsync, which names the component, and a shorter one in the calls that
        // write.
        std::function<void(TJsonClientDataSet&)> agir;
    } casos[] = {
        {"Não existe rotina configurada para o componente JCDS1", [](auto& d) { d.SetRotina(""); },
         [](auto& d) { d.Open(false, RestRequestMethod::rmGET); }},
        {"Não existe função configurada para o componente JCDS1", [](auto& d) { d.SetFuncao(""); },
         [](auto& d) { d.Open(false, RestRequestMethod::rmGET); }},
        {"Não existem campos definidos para o componente JCDS1", [](auto& d) { d.FieldDefs().Clear(); },
         [](auto& d) { d.Open(false, RestRequestMethod::rmGET); }},
        {"Não existe JsonConnection configurada para o componente JCDS1", [](auto& d) { d.SetJsonConnection(nullptr); },
         [](auto& d) { d.Open(false, RestRequestMethod::rmGET); }},
        {"Não existe rotina configurada para o componente JCDS1", [](auto& d) { d.SetRotina(""); },
         [](auto& d) { d.OpenAsync(nullptr, nullptr, RestRequestMethod::rmGET); }},
        {"Não há rotina configurada", [](auto& d) { d.SetRotina(""); }, [](auto& d) { d.ApplyUpdates("X"); }},
        {"Não há JSONConnection configurado", [](auto& d) { d.SetJsonConnection(nullptr); },
         [](auto& d) { d.ApplyUpdates("X"); }},
        {"Não há JSONConnection configurado", [](auto& d) { d.SetJsonConnection(nullptr); },
         [](auto& d) { d.Remove(false); }},
        {"Não há rotina configurada", [](auto& d) { d.SetRotina(""); }, [](auto& d) { d.ApplyUpdatesAll("X"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Made anew for each case, so the setting spoiled before does not carry over.
        TJsonClientDataSet ds;
        ds.SetName("JCDS1");
        ds.SetRotina("CLIENTES");
        ds.SetFuncao("LISTAR");
        ds.SetJsonConnection(&conexao);
        ds.FieldDefs().Add("cliente_id", FieldType::ftInteger);
        c.estragar(ds);
        try {
            c.agir(ds);
            ADD_FAILURE() << "no exception";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
    // Checked once at the end: none of the cases may have reached the service.
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JcdsRequisicoes, AMemoParameterThatIsNotJsonIsRefusedBeforeSending) {
    // The unclosed brace makes the text invalid. A memo is embedded as a JSON value, so it has to
    // parse before the body can be built, and the message names the parameter.
    cds.Params().Add("filtro", FieldType::ftMemo).SetAsMemo("{não é json");
    try {
        cds.Open(false, RestRequestMethod::rmGET);
        FAIL() << "no exception";
    } catch (const plat::EConvertError& e) {
        EXPECT_STREQ(e.what(), "O parâmetro filtro não contém um JSON válido.");
    }
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JcdsRequisicoes, RestfulFormsTakeThePacoteInsteadOfParams) {
    cds.SetRESTful(true);
    cds.SetPacote(R"({"CLIENTE_ID":7,"valor":1.5,"nome":"Ana Maria"})");
    cds.Params().Add("ignorado", FieldType::ftInteger).SetAsInteger(1);
    // For GET the members of the packet become query parameters with camelCase names, so
    // CLIENTE_ID goes as clienteId. The parameter ignorado is not sent.
    cds.Open(true, RestRequestMethod::rmGET);
    EXPECT_EQ(Consulta(Unica()), (std::vector<std::pair<std::string, std::string>>{
                                     {"clienteId", "7"}, {"valor", "1.5"}, {"nome", "Ana Maria"}}));
    sim.ClearRequests();
    cds.Open(true, RestRequestMethod::rmPOST);
    // For POST the packet goes as it is, without changing the names.
    EXPECT_EQ(Corpo(Unica()), R"({"CLIENTE_ID":7,"valor":1.5,"nome":"Ana Maria"})");

    sim.ClearRequests();
    // An array parses but has no named members, so it is refused before anything is sent.
    cds.SetPacote("[1,2]");
    try {
        cds.Open(true, RestRequestMethod::rmPOST);
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "O pacote JSON é inválido.");
    }
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JcdsRequisicoes, TheKeyParameterIsFoundIgnoringCaseAndNeedsAValue) {
    cds.SetChavePrimaria(std::string("cliente_id"));
    // The parameter is written in another case than the key on purpose. The reference allows the
    // same parameter to be emptied and changed below.
    plat::Param& chave = cds.Params().Add("CLIENTE_ID", FieldType::ftInteger);
    chave.SetAsInteger(7);
    int64_t id = 0;
    EXPECT_TRUE(cds.ObterIdChavePrimaria(id));
    EXPECT_EQ(id, 7);
    chave.Clear();
    // A parameter without a value gives no id, and the result is false although the name still
    // matches.
    EXPECT_FALSE(cds.ObterIdChavePrimaria(id));
    // A key parameter of another type does not name the row.
    chave.SetAsString("7");
    EXPECT_FALSE(cds.ObterIdChavePrimaria(id));
}

TEST_F(JcdsRequisicoes, AKeyNamingNoFieldIsRefusedBeforeSending) {
    // A name that fits no field is accepted here; the error comes when the row's key is needed.
    cds.SetChavePrimaria(std::string("codigo"));
    Linha(7, "Ana");
    EXPECT_THROW(cds.ApplyUpdates(""), plat::EDatabaseError);
    // Fails as well without the refresh, since the key value is read before the delete.
    EXPECT_THROW(cds.Remove(false), plat::EDatabaseError);
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JcdsRequisicoes, AnAsyncRequestThatCannotStartGivesTheControlsBack) {
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& edt = form.Add("edt_nome", ControlClass::TEdit);
    painel.Own(edt);
    cds.SetRESTful(true);
    cds.SetChavePrimaria(std::string("cliente_id"));
    Linha(7, "Ana");
    // From here on a request cannot be started, so the failure comes as an exception from the call
    // itself and not in a completion. That is why Servir is not used.
    conexao.SetLocal("");
    EXPECT_THROW(cds.OpenAsync(nullptr, &painel, RestRequestMethod::rmGET), plat::Exception);
    EXPECT_THROW(cds.RemoveAsync(false, nullptr, nullptr, &painel), plat::Exception);
    // The controls were handed to a request that did not start, so no completion will enable them;
    // the failing call has to do it.
    EXPECT_TRUE(edt.enabled);
    EXPECT_EQ(cds.RequisicoesEmAndamento(), 0);
}

TEST_F(JcdsRequisicoes, AnAnswerThatDoesNotLoadStopsTheIndicator) {
    testsupport::TempRoot root;  // the connection logs the failed load
    testsupport::FakeForm form;
    auto& painel = form.Add("painel", ControlClass::Other);
    auto& indicador = form.Add("ind", ControlClass::TdxActivityIndicator);
    painel.Own(indicador);
    // The request succeeds but its text cannot be loaded, a failure that appears in the completion
    // and not in the transfer.
    sim.AddRule(R"(path=/CLIENTES/LISTAR type=text/plain body="isto nao e JSON")");
    cds.SetRESTful(true);
    bool completou = false;
    cds.OpenAsync([&] { completou = true; }, &painel, RestRequestMethod::rmGET);
    principal->Servir(1);
    EXPECT_FALSE(completou);
    EXPECT_EQ(indicador.stopCount, 1);
    // The text received is kept even though no row came out of it.
    EXPECT_EQ(cds.Retorno(), "isto nao e JSON");
}

TEST_F(JcdsRequisicoes, ACompletionAfterTheDatasetIsGoneDoesNothing) {
    sim.AddRule(std::string("path=/CLIENTES/LISTAR body=\"") + kCamDad + "\"");
    // Held by pointer so that it can be destroyed while its request is still under way.
    auto ds = std::make_unique<TJsonClientDataSet>();
    ds->SetRotina("CLIENTES");
    ds->SetFuncao("LISTAR");
    ds->SetRESTful(true);
    ds->SetJsonConnection(&conexao);
    ds->FieldDefs().Add("cliente_id", FieldType::ftInteger);
    bool completou = false;
    ds->OpenAsync([&] { completou = true; }, nullptr, RestRequestMethod::rmGET);
    // The completion has not run yet, because it waits for the loop. When Servir runs it, it must
    // notice that the dataset is gone and leave the callback alone.
    ds.reset();
    principal->Servir(1);
    EXPECT_FALSE(completou);
}

// Timeout reaches only the requests without the key form; the others keep
// the connection's default (30,000 ms, which the connection sends as 179,000).
TEST_F(JcdsRequisicoes, OpenAsyncAppliesItsTimeoutOnlyWithoutTheKeyForm) {
    struct Caso {
        const char* nome;
        bool chave;
        int timeout;
        int esperado;
    };
    // The case with the key stands last: the key and its parameter are not removed again, and any
    // case after it would use the key form too.
    const Caso casos[] = {
        {"sem chave, 60000", false, 60000, 60000},
        {"sem chave, 0 mantém o padrão", false, 0, 179000},
        {"com chave, ignorado", true, 60000, 179000},
    };
    // Atomic because the hook may run on the thread of the request. The -1 would remain if no
    // request passed through it.
    std::atomic<int> visto{-1};
    conexao.OnBeforeRequest = [&](plat::RestRequest& r) { visto = r.Timeout(); };
    sim.AddRule(std::string("path=/CLIENTES/LISTAR body=\"") + kCamDad + "\"");
    sim.AddRule(std::string("path=/CLIENTES/7 body=\"") + kCamDad + "\"");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Exactly one form is active in each case: the flag without a key, or the key without the
        // flag.
        cds.SetRESTful(!c.chave);
        if (c.chave) {
            cds.SetChavePrimaria(std::string("cliente_id"));
            cds.Params().Add("cliente_id", FieldType::ftInteger).SetAsInteger(7);
        }
        cds.SetTimeout(c.timeout);
        visto = -1;
        cds.OpenAsync(nullptr, nullptr, RestRequestMethod::rmGET);
        // Waits for the completion, so the hook has run by the time the value is compared.
        principal->Servir(1);
        EXPECT_EQ(visto.load(), c.esperado);
    }
}
