// Device registration: this computer's row of sistema_dispositivo, refreshed
// at most every 1800 s and reported to the maker's web service, which answers
// a central code for it. Nothing here may stop the service: failures are only
// logged.
#include "domain/ucSistemaDispositivoDao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "framework/ucUtilsXE.h"
#include "jsonrest/ujsonUtils.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Json.h"
#include "platform/PgQuery.h"
#include "platform/RestClient.h"
#include "service/ucSistemaGerenciamento.h"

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
        // The pipeline's errors may carry an answer's text: secret members
        // masked, a long one cut.
        GravarLog(LinhaLogMascarada("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - ", e.what()), true);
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

// An answer that carries "RET" reports the service's own verdict: anything
// but "0" is a refusal, whatever the HTTP status said.
bool RetornoAceito(const std::string& resposta) {
    const auto json = plat::ParseJson(resposta);
    if (!json || !json->is_object()) return true;
    const auto ret = json->find("RET");
    return ret == json->end() || plat::JsonValueText(*ret) == "0";
}
}  // namespace

void TSistemaGerenciamento::RegistrarSistemaDispositivoWEB(const TSistemaDispositivo& pDispositivo) {
    plat::PgQuery q(*FConexao);
    q.Open(" select * from sistema_dispositivo where sid_cd_codigo = " + std::to_string(pDispositivo.sid_cd_codigo));
    if (q.Eof()) return;

    const std::string mensagem = MensagemDispositivo(q);
    GravarLog("SistemaGerenciamento - JsonSistemaDispostivo: " + mensagem, true);

    std::string resposta;
    const bool enviado = RequisitarRest(
        [&](plat::RestRequest& request) {
            request.SetResource("MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO");
            request.AddBody(mensagem, "application/json");
            request.SetMethod(plat::RestRequestMethod::rmPOST);
            request.SetTimeout(5000);
        },
        [&](plat::RestResponse& response) {
            if (response.StatusCode() >= 200 && response.StatusCode() <= 299) resposta = response.Content();
        });
    // The row counts as reported only once the service took it.
    if (!enviado || !RetornoAceito(resposta)) return;

    const std::string codigo = std::to_string(q.FieldByName("sid_cd_codigo").AsInteger());
    if (q.FieldByName("sid_cd_sistema_dispositivo").AsInteger() != 0) {
        ExecutaSql("update sistema_dispositivo set sid_bl_integracao = true  where sid_cd_codigo = " + codigo, false);
        return;
    }
    int32_t central = 0;
    if (!plat::TryStrToInt32(UtilsXE::getCampoJsonString(resposta, "SID_CD_SISTEMA_DISPOSITIVO", "OBJ"), central))
        central = 0;
    if (central > 0)
        ExecutaSql("update sistema_dispositivo set sid_cd_sistema_dispositivo = " + std::to_string(central) +
                       " , sid_bl_integracao = true " + " where sid_cd_codigo = " + codigo,
                   false);
}
