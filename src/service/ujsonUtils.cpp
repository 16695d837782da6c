/*
 * Sends JSON packets and REST requests over one shared connection, opening the session first where
 * the caller needs it. A packet goes from EnviarPacote, which logs it, sees to the session and
 * judges the answer, down to EnviarPacoteBase, which chooses the service and fills the shared
 * packet component. Opening the session is itself a packet on the same path, sent without asking
 * for a session, and this is what ends the recursion. The answer then fills the connection's
 * token, whose business unit tells later calls that the session is open.
 */
#include "service/ujsonUtils.h"

#include <memory>
#include <mutex>
#include <utility>

#include "domain/ucEmpresaDao.h"
#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "jsonrest/uJSON.h"
#include "platform/Dialogs.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/RestClient.h"
#include "platform/ScopeGuard.h"
#include "platform/TextCodec.h"

namespace {

// The mutex guards the three pointers, not the objects behind them: the getters return references
// that are used after the lock is released. The packet component holds a plain pointer to the
// connection, so it is declared after it and destroyed before it.
struct Globais {
    std::mutex mutex;
    std::unique_ptr<TJsonConnection> conexao;
    std::unique_ptr<TPacoteJson> pacote;
    std::unique_ptr<TEmpresa> empresa;
};

Globais& G() {
    static Globais g;
    return g;
}

const char* kIpIni = "C:\\Moskari\\Conf\\Ip.ini";
const char* kLocalPadrao = "http://localhost:8080";
const char* kCaptionPergunta = "Moskari Automação";

// The packet's decimal separator is '.' while it is sent; the stations work
// with ',' otherwise.
class SeparadorPontoDuranteEnvio {
public:
    SeparadorPontoDuranteEnvio() { plat::FormatSettings().DecimalSeparator = '.'; }
    ~SeparadorPontoDuranteEnvio() { plat::FormatSettings().DecimalSeparator = ','; }
    SeparadorPontoDuranteEnvio(const SeparadorPontoDuranteEnvio&) = delete;
    SeparadorPontoDuranteEnvio& operator=(const SeparadorPontoDuranteEnvio&) = delete;
};

// The packet with the user's answer under the member named by "TAG": in its
// first element when it is an array, else in the object itself.
std::string PacoteComResposta(const std::string& pacote, const std::string& tag, const std::string& resposta) {
    // Tried as an array first; a text that is not one lands in the handler and is read as an
    // object. With tag "X" and answer "S", both [{"A":1}] and {"A":1} gain the member "X":"S", the
    // array in its first element.
    try {
        auto lista = ujson::TJSONArray::create(pacote);
        lista->getJSONObject(0)->put(tag, resposta);
        return lista->toString();
    } catch (const ujson::ParseException&) {
        auto objeto = ujson::TJSONObject::create(pacote);
        objeto->put(tag, resposta);
        return objeto->toString();
    }
}

}  // namespace

TEmpresa& GetEmpresa() {
    Globais& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.empresa) return *g.empresa;
    std::unique_ptr<plat::PgConnection> conexao = UtilsDB::getConexao("ujsonUtils");
    // The connection serves this one read. The guard hands it back even when Read throws, and it
    // runs before the pointer it refers to is destroyed.
    const plat::ScopeGuard liberar([&conexao] { UtilsDB::RemoveConexao(*conexao); });
    // A failed read is not kept: the next call reads again, so the session
    // never opens for business unit 0.
    g.empresa = TEmpresaDao(*conexao, false).Read(0);
    return *g.empresa;
}

TJsonConnection& GetJsonConnection() {
    Globais& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.conexao) {
        // Set up in a local and moved into place last, so an exception on the way leaves no
        // half-configured connection for the next call to find.
        auto conexao = std::make_unique<TJsonConnection>();
        conexao->SetServidor(UrlServicoRemoto());
        conexao->SetLocal(std::string(kLocalPadrao) + "/");
        conexao->SetServico(TServidor::servicoLocal);
        g.conexao = std::move(conexao);
    }
    return *g.conexao;
}

TPacoteJson& GetPacoteJson() {
    // Fetched before the lock is taken: GetJsonConnection locks the same mutex, which is not
    // recursive, so calling it with the lock held would hang.
    TJsonConnection& conexao = GetJsonConnection();
    Globais& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.pacote) {
        g.pacote = std::make_unique<TPacoteJson>();
        g.pacote->JsonConnection = &conexao;
    }
    return *g.pacote;
}

int GetPerfilServidor() {
    try {
        int32_t perfil = 104;
        const std::string texto = plat::IniFile(plat::MapPath(kIpIni)).ReadString("SERVIDOR", "PERFIL", "104");
        return plat::TryStrToInt32(texto, perfil) ? perfil : 104;
    } catch (...) {
        // An exception while reading the file also ends in the default, so choosing the service
        // does not fail because of Ip.ini.
        return 104;
    }
}

void ConfigurarConexaoWeb() {
    TJsonConnection& conexao = GetJsonConnection();
    const std::string modo = ParamStr(1);
    // Either source is enough for the local service, and this test comes first: with EXECUTAR set
    // to DEBUG, a HOMOLOGACAO argument has no effect.
    if (modo == "DEBUG" || LerIniServidor("EXECUTAR", "", true) == "DEBUG") {
        conexao.SetServico(TServidor::servicoLocal);
        conexao.SetLocal(LerIniServidor("URL_RETARGUARDA", kLocalPadrao, true));
        RegistrarLog("conexaoWeb - servicoLocal - " + conexao.Local());
        return;
    }
    conexao.SetServico(TServidor::servicoRemoto);
    if (modo == "HOMOLOGACAO") {
        conexao.SetServidor(UrlServicoHomologacao());
        RegistrarLog("conexaoWeb - servicoRemoto - " + conexao.Servidor());
    } else if (conexao.Token()->servidor_perfil() < 100) {
        // Ip.ini supplies the profile only while the token has one below 100. Once it is 100 or
        // more, from here or from a TOKEN_PDV answer, the file is not read again.
        conexao.Token()->Setservidor_perfil(GetPerfilServidor());
    }
}

void EnviarPacoteBase(const std::string& rotina, const std::string& funcao, const std::string& pacote,
                      std::string& retorno) {
    ConfigurarConexaoWeb();
    TPacoteJson& componente = GetPacoteJson();
    componente.Funcao = funcao;
    componente.Rotina = rotina;
    componente.Pacote = pacote;
    // If this throws, retorno still holds what the caller passed in, because it is assigned only
    // afterwards.
    componente.Enviar(false);
    // The shared component only carries the answer here: handed over, not
    // held twice (an answer may be 16 MiB).
    retorno = std::move(componente.retorno);
}

void EnviarPacote(const std::string& rotina, const std::string& funcao, const std::string& pacote, bool comToken,
                  bool semResposta, bool perguntar, std::string& retorno) {
    RegistrarLog("Rotina:" + rotina);
    RegistrarLog("Função:" + funcao);
    RegistrarLog("Pacote:" + MascararJson(pacote));
    std::string enviar = pacote;
    // Counts questions, not sends. With the limit at 10, ten questions are answered and the
    // eleventh, which comes with the eleventh send, throws.
    int perguntas = 0;
    for (;;) {
        if (comToken) ObterTokenPdv(1, 5);
        // Must come after ObterTokenPdv: opening the session runs a nested EnviarPacote, whose own
        // separator object sets ',' as it goes. Created earlier, this one would be undone before
        // the packet is sent.
        SeparadorPontoDuranteEnvio separador;
        EnviarPacoteBase(rotina, funcao, enviar, retorno);
        const std::string& resposta = retorno;
        RegistrarLog(LinhaLogMascarada("Retorno:", resposta));
        // The caller judges the answer itself: neither RET nor a question is looked at.
        if (semResposta) return;

        ujson::TJSONObjectPtr json;
        try {
            json = ujson::TJSONObject::create(resposta);
        } catch (const std::exception&) {
            return;  // not JSON: the text is the answer
        }
        // An answer without RET passes. The text is already in retorno when this throws, so a
        // caller that catches EAbort can still read it.
        if (funcao != "TOKEN_PDV" && json->has("RET") && json->optString("RET") != "0") throw plat::EAbort();
        if (!json->optString("LIS").empty()) {
            retorno.clear();  // an option list cannot be answered here
            return;
        }
        if (!perguntar || json->optString("PER").empty()) return;
        // Nobody may be there to answer; a service that keeps being asked
        // gives up rather than loop.
        if (++perguntas > MaximoPerguntasPacote) throw plat::EAbort();
        const std::shared_ptr<plat::Dialogs> dialogs = plat::CurrentDialogs();
        const plat::DialogResult escolha =
            dialogs->MessageBox(TextoDaPergunta(*dialogs, json->optString("PER")), kCaptionPergunta,
                                plat::MessageBoxFlags::IconQuestion | plat::MessageBoxFlags::YesNo);
        const std::string tag = json->getString("TAG");
        // Built on enviar rather than pacote, so the answers to earlier questions stay in the
        // packet. Closing the box in any way other than Yes counts as "N".
        enviar = PacoteComResposta(enviar, tag, escolha == plat::DialogResult::Yes ? "S" : "N");
    }
}

void EnviarPacoteComTimeout(const std::string& rotina, const std::string& funcao, const std::string& pacote,
                            int tentativas, int timeout, bool comToken, bool semResposta, std::string& retorno) {
    TJsonConnection& conexao = GetJsonConnection();
    // The connection is shared, so these limits may last for this send only. The old values are
    // captured before the setters run and put back even when the send throws.
    const plat::ScopeGuard restaurar(
        [&conexao, tentativasAntes = conexao.TentativaRequisicao(), timeoutAntes = conexao.ReadTimeout()] {
            conexao.SetTentativaRequisicao(tentativasAntes);
            conexao.SetReadTimeout(timeoutAntes);
        });
    conexao.SetTentativaRequisicao(tentativas);
    conexao.SetReadTimeout(timeout);
    EnviarPacote(rotina, funcao, pacote, comToken, semResposta, true, retorno);
}

void ObterTokenPdv(int tentativas, int timeout) {
    TJsonConnection& conexao = GetJsonConnection();
    const std::shared_ptr<TJsonToken> ptoken = conexao.Token();
    if (!ptoken) throw plat::Exception("Token não definido.");
    TJsonToken& token = *ptoken;
    if (token.unidade_negocio() > 0) return;

    const TEmpresa& empresa = GetEmpresa();
    ujson::TJSONObject pacote;
    pacote.put("VERSAO", std::string(VersaoTokenPdv));
    pacote.put("UNIDADE_NEGOCIO", static_cast<int32_t>(empresa.unn_cd_unidade_negocio));
    // From here on the session counts as open, so the handler below must set the unit back to 0;
    // otherwise the next call would return early without a session.
    token.Setunidade_negocio(empresa.unn_cd_unidade_negocio);

    std::string resposta;
    try {
        // Sent without a token, or EnviarPacote would call back into this function, and with
        // semResposta, so the answer comes back unjudged for the parsing below.
        EnviarPacoteComTimeout("MOSKARI_PDV", "TOKEN_PDV", pacote.toString(), tentativas, timeout, false, true,
                               resposta);
    } catch (const std::exception& e) {
        token.Setunidade_negocio(0);
        throw plat::Exception(e.what());
    }
    // An error status with nothing to read: its status is the reason.
    if (const int status = GetPacoteJson().StatusCode;
        status != 0 && (status < 200 || status > 299) && plat::TrimView(resposta).empty())
        throw plat::Exception("HTTP " + std::to_string(status));
    // Each member goes into the token as it is read. An answer that fails
    // half-way keeps what was read before, and the session counts as open
    // while the business unit is above 0. The answer is read whole, keeping
    // only the members taken from it.
    const ujson::TJSONObject json(resposta, {"TOK_CD_REDE", "TOK_CD_UNIDADE_NEGOCIO", "TOK_CD_USUARIO", "TOK_CD_PERFIL",
                                             "TOK_CD_PERFIL_SERVIDOR", "TOK_CD_BANCO_DADOS", "TOK_TX_REFRESH_TOKEN"});
    token.Setrede(json.getInt("TOK_CD_REDE"));
    token.Setunidade_negocio(json.getInt("TOK_CD_UNIDADE_NEGOCIO"));
    token.Setusuario(json.getInt("TOK_CD_USUARIO"));
    token.Setperfil(json.getInt("TOK_CD_PERFIL"));
    token.SetorigemAuditoria("L");
    token.Setservidor_perfil(json.getInt("TOK_CD_PERFIL_SERVIDOR"));
    token.Setdb(json.getInt("TOK_CD_BANCO_DADOS"));
    token.Setrefresh_token(json.getString("TOK_TX_REFRESH_TOKEN"));
}

bool RequisitarRest(const TConfigurarRequisicao& configurar, const TTratarResposta& tratar) {
    // Comes before configurar so that the callback can already use the session's token values.
    ObterTokenPdv(1, 5);
    plat::RestRequest request;
    request.SetAccept("application/json");
    // Runs after the Accept default is set, so the callback can replace it.
    configurar(request);
    if (request.Resource().empty()) GravarLog("Recurso da requisição não definido.", true);
    ConfigurarConexaoWeb();
    const bool resultado = GetJsonConnection().Requisitar(request);
    // Called for error responses too, since resultado is not consulted; a request that got no
    // response skips it.
    if (tratar && request.Response()) tratar(*request.Response());
    return resultado;
}

void ResetJsonUtilsForTesting() {
    Globais& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    // The packet goes before the connection it points to. References taken from the getters
    // earlier are invalid after this.
    g.pacote.reset();
    g.conexao.reset();
    g.empresa.reset();
}
