// Device registration: this computer's row of sistema_dispositivo, refreshed
// at most every 1800 s and reported to the maker's web service, which answers
// a central code for it. Nothing here may stop the service: failures are only
// logged.
#include <chrono>
#include <optional>
#include <string_view>

#include "domain/ucSistemaDispositivoDao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "framework/ucUtilsXE.h"
#include "jsonrest/uJSON.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/PgQuery.h"
#include "platform/RestClient.h"
#include "platform/TextCodec.h"
#include "service/ucSistemaGerenciamento.h"
#include "service/ujsonUtils.h"

namespace {
const char* kCreateSistemaDispositivo =
    "CREATE TABLE public.sistema_dispositivo ("
    " sid_cd_codigo SERIAL,"
    " sid_cd_sistema_dispositivo INTEGER,"
    " sid_ds_sistema VARCHAR(50),"
    " sid_ds_dispositivo_mac VARCHAR(250),"
    " sid_ds_dispositivo_nome VARCHAR(250),"
    " sid_ds_versao VARCHAR(20),"
    " sid_ts_cadastro TIMESTAMP WITHOUT TIME ZONE DEFAULT now(),"
    " sid_ts_interacao TIMESTAMP WITHOUT TIME ZONE DEFAULT now(),"
    " sid_ds_bd VARCHAR(50),"
    " sid_ds_ip_dispositivo VARCHAR(20),"
    " sid_ds_ip_bd VARCHAR(20),"
    " sid_ds_ip_real VARCHAR(20),"
    " sid_bl_integracao boolean,"
    " CONSTRAINT sistema_dispositivo_pkey PRIMARY KEY (sid_ds_sistema, sid_ds_dispositivo_mac))";

// The line of a failed report. The pipeline's errors may carry an answer's
// text: masked, a long one cut. The JSON model's errors are made safe where
// they are raised (a syntax error shows its text masked, a missing member
// names only the member asked for): cut, not masked again, since a second
// masking would take a message naming a secret member for a text holding a
// secret name and keep nothing of it.
std::string LinhaFalhaRelato(const std::exception& e) {
    const std::string prefixo = "SistemaGerenciamento - RegistrarSistemaDispositivo - falha - ";
    const std::string_view mensagem = e.what();
    if (dynamic_cast<const ujson::ParseException*>(&e) || dynamic_cast<const ujson::NoSuchElementException*>(&e))
        return LinhaLogLimitada(prefixo, mensagem, mensagem.size());
    return LinhaLogMascarada(prefixo, mensagem);
}
}  // namespace

void TSistemaGerenciamento::ValidaEstrutura() {
    try {
        if (!FConexao) return;
        if (!ExisteTabela(*FConexao, "sistema_dispositivo")) ExecutaSql(kCreateSistemaDispositivo, false);
    } catch (...) {
        GravarLog("SistemaGerenciamento - ValidaEstrutura - falha ", true);
    }
}

void TSistemaGerenciamento::RegistrarSistemaDispositivo() {
    const plat::TDateTime agora = plat::Now();
    if (HoraProcessamentoDispositivo > 0 && agora < HoraProcessamentoDispositivo + 1800.0 / 86400.0) return;
    // Set before the work, so that a failed pass also waits its 1800 s.
    HoraProcessamentoDispositivo = agora;
    GravarLog("SistemaGerenciamento - RegistrarSistemaDispositivo - gerar lançamento", true);
    // The whole pass counts against the budget: the public address and the
    // host lookups of the refresh as well as the report's requests. Past it
    // the request or lookup in progress is abandoned, and the report waits
    // for its next turn.
    std::optional<plat::HttpDeadline> prazo;
    if (PrazoRelatoDispositivoMs > 0) prazo.emplace(std::chrono::milliseconds(PrazoRelatoDispositivoMs));

    const TAplicacao& app = *Aplicacao();
    std::string sql;
    std::string consulta;
    int codigo = 0;
    try {
        const std::string mac = GetMacAddress(0);
        consulta = "select sid_cd_codigo from sistema_dispositivo where sid_ds_sistema = " +
                   QuotedStr(app.AppDef.InternalName) + "  and sid_ds_dispositivo_mac = " + QuotedStr(mac);
        GravarLog("SistemaGerenciamento - RegistrarSistemaDispositivo - consultaDispositivo - " + consulta, true);
        codigo = UtilsDB::ExecutarSqlConteudoCampo(consulta, *FConexao, false);
        const std::string base = GetParametroConexao(*FConexao, "DataBase");
        const std::string servidor = GetParametroConexao(*FConexao, "Server");
        if (codigo != 0) {
            sql =
                "update sistema_dispositivo set sid_bl_integracao = false , sid_ts_interacao = now() , "
                "sid_ds_ip_real = " +
                QuotedStr(GetIpExterno()) + ", sid_ds_dispositivo_nome = " + QuotedStr(GetNomeComputador()) +
                ", sid_ds_versao = " + QuotedStr(app.AppDef.FileVersion) + ", sid_ds_bd = " + QuotedStr(base) +
                ", sid_ds_ip_dispositivo = " + QuotedStr(GetIpLocal()) + ", sid_ds_ip_bd = " + QuotedStr(servidor) +
                " where sid_cd_codigo = " + std::to_string(codigo);
        } else {
            GravarLog("SistemaGerenciamento - RegistrarSistemaDispositivo - Incluir novo Dispositivo", true);
            sql =
                "insert into sistema_dispositivo (sid_ds_sistema, sid_ds_dispositivo_mac, sid_ds_dispositivo_nome, "
                "sid_ds_versao, sid_ts_interacao, sid_ds_bd, sid_ds_ip_dispositivo, sid_ds_ip_bd, sid_ds_ip_real) "
                "values (" +
                QuotedStr(app.AppDef.InternalName) + ", " + QuotedStr(mac) + ", " + QuotedStr(GetNomeComputador()) +
                ", " + QuotedStr(app.AppDef.FileVersion) + ", " + "now(), " + QuotedStr(base) + ", " +
                QuotedStr(GetIpLocal()) + ", " + QuotedStr(servidor) + ", " + QuotedStr(GetIpExterno()) + ")";
        }
        GravarLog("SistemaGerenciamento - RegistrarSistemaDispositivo - executa - " + sql, true);
        // Written as text, not through TSistemaDispositivoDao: its statements
        // (every column, no now(), an "SQL-UPDATE: " line) are not these.
        ExecutaSql(sql, false);
    } catch (const std::exception& e) {
        GravarLog(std::string("SistemaGerenciamento - RegistrarSistemaDispositivo - falha vanteo - ") + e.what(), true);
        GravarLog("SistemaGerenciamento - RegistrarSistemaDispositivo - falha sql - " + sql, true);
    }
    try {
        TSistemaDispositivoDao dao(*FConexao, false);
        if (codigo == 0) codigo = UtilsDB::ExecutarSqlConteudoCampo(consulta, *FConexao, false);
        const std::unique_ptr<TSistemaDispositivo> dispositivo = dao.Read(codigo);
        RegistrarSistemaDispositivoWEB(*dispositivo);
    } catch (const std::exception& e) {
        GravarLog(LinhaFalhaRelato(e), true);
    }
}

namespace {
// Message keys and their columns, in the order the web service reads them.
const std::pair<const char*, const char*> kCamposMensagem[] = {
    {"sidDsSistema", "sid_ds_sistema"},
    {"sidDsDispositivoMac", "sid_ds_dispositivo_mac"},
    {"sidDsDispositivoNome", "sid_ds_dispositivo_nome"},
    {"sidDsVersao", "sid_ds_versao"},
    {"sidDsBd", "sid_ds_bd"},
    {"sidDsIpDispositivo", "sid_ds_ip_dispositivo"},
    {"sidDsIpBd", "sid_ds_ip_bd"},
    {"sidDsIpReal", "sid_ds_ip_real"},
};

std::string MensagemDispositivo(const plat::PgQuery& q) {
    plat::Json dispositivo = plat::Json::object();
    const plat::PgField central = q.FieldByName("sid_cd_sistema_dispositivo");
    if (!central.IsNull()) dispositivo["sidCdSistemaDispositivo"] = central.AsString();
    for (const auto& [chave, coluna] : kCamposMensagem) dispositivo[chave] = q.FieldByName(coluna).AsString();
    plat::Json mensagem = plat::Json::object();
    mensagem["dispositivoSistema"] = std::move(dispositivo);
    return plat::WriteJson(mensagem);
}

const char* kCampoCentral = "SID_CD_SISTEMA_DISPOSITIVO";

// The central code of the registration's answer as UtilsXE::getCampoJsonString
// reads it (member of "OBJ", else of the answer), taken from the answer the
// response parsed instead of parsing its text again. Answers of other shapes
// (not an object, an "OBJ" that is not an object) go by the text, as before.
std::string CodigoCentralDaResposta(const std::optional<plat::Json>& json, const std::string& texto) {
    if (json && json->is_object()) {
        if (texto.find("\"OBJ\"") == std::string::npos) {
            // Read from the text as it came, whose name must be found there.
            if (plat::UpperCase(texto).find(kCampoCentral) == std::string::npos) return "";
            return UtilsXE::getCampoJsonValor(*json, kCampoCentral);
        }
        const auto obj = json->find("OBJ");
        if (obj == json->end()) return UtilsXE::getCampoJsonValor(*json, kCampoCentral);
        if (obj->is_object()) return UtilsXE::getCampoJsonValor(*obj, kCampoCentral);
    }
    return UtilsXE::getCampoJsonString(texto, kCampoCentral, "OBJ");
}

}  // namespace

void TSistemaGerenciamento::RegistrarSistemaDispositivoWEB(const TSistemaDispositivo& pDispositivo) {
    plat::PgQuery q(*FConexao);
    q.Open(" select * from sistema_dispositivo where sid_cd_codigo = " + std::to_string(pDispositivo.sid_cd_codigo));
    if (q.Eof()) return;

    const std::string mensagem = MensagemDispositivo(q);
    GravarLog("SistemaGerenciamento - JsonSistemaDispostivo: " + mensagem, true);

    // A row that has its central code counts as reported once sent, whatever
    // the answer, also when the request fails (transport, session, access
    // token), whose failure is then reported as any other; a new one only
    // when the answer carries its code.
    const std::string codigo = std::to_string(q.FieldByName("sid_cd_codigo").AsInteger());
    const bool temCentral = q.FieldByName("sid_cd_sistema_dispositivo").AsInteger() != 0;
    auto marcarReportado = [&] {
        ExecutaSql("update sistema_dispositivo set sid_bl_integracao = true  where sid_cd_codigo = " + codigo, false);
    };
    std::string resposta;
    std::optional<plat::Json> respostaJson;
    try {
        RequisitarRest(
            [&](plat::RestRequest& request) {
                request.SetResource("MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO");
                request.AddBody(mensagem, "application/json");
                request.SetMethod(plat::RestRequestMethod::rmPOST);
                request.SetTimeout(5000);
            },
            [&](plat::RestResponse& response) {
                const int status = response.StatusCode();
                if (status >= 200 && status <= 299) {
                    respostaJson = response.TakeJSONValue();
                    resposta = response.TakeContent();
                } else {  // a redirect or a refusal is a failure like any other
                    GravarLog(
                        "SistemaGerenciamento - RegistrarSistemaDispositivo - falha - HTTP " + std::to_string(status),
                        true);
                }
            });
    } catch (...) {
        if (temCentral) marcarReportado();
        throw;
    }
    if (temCentral) {
        marcarReportado();
        return;
    }
    int32_t central = 0;
    if (!plat::TryStrToInt32(CodigoCentralDaResposta(respostaJson, resposta), central)) central = 0;
    if (central > 0)
        ExecutaSql("update sistema_dispositivo set sid_cd_sistema_dispositivo = " + std::to_string(central) +
                       " , sid_bl_integracao = true " + " where sid_cd_codigo = " + codigo,
                   false);
}
