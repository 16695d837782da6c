// Device registration: this computer's row of sistema_dispositivo, refreshed
// at most every 1800 s. Nothing here may stop the service: failures are only
// logged.
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Exceptions.h"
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
    int codigo = 0;
    try {
        const std::string mac = GetMacAddress(0);
        const std::string consulta = "select sid_cd_codigo from sistema_dispositivo where sid_ds_sistema = " +
                                     QuotedStr(app.AppDef.InternalName) +
                                     "  and sid_ds_dispositivo_mac = " + QuotedStr(mac);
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
    // The report of the row to the maker's web service follows here once
    // the web-service client exists.
}
