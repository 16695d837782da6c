#include "service/ucColunasInicio.h"

#include <libpq-fe.h>

#include "framework/ucLog.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"

namespace {

constexpr const char* kLockNaoObtido = "55P03";

struct TFalhaSql {
    std::string sqlState;  // empty when the client library made the error itself
    std::string mensagem;
};

// Runs one statement and reports the server's SQLSTATE of a failure. Only
// this start-up step needs the code, so it reads it here from the result.
bool Executar(plat::PgConnection& conexao, const std::string& sql, TFalhaSql& falha) {
    plat::CMessagesScope cMessages;
    PGresult* res = PQexec(conexao.Handle(), sql.c_str());
    const bool ok = res && PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) {
        const char* estado = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        const char* primaria = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        falha.sqlState = estado ? estado : "";
        falha.mensagem = plat::OneLine(primaria ? primaria : PQerrorMessage(conexao.Handle()));
    }
    PQclear(res);
    return ok;
}

}  // namespace

const std::vector<TColunaInicio>& ColunasInicio() {
    static const std::vector<TColunaInicio> colunas = {
        {"abastecimentos", "abt_cd_status_sem_parar",
         "ALTER TABLE abastecimentos ADD abt_cd_status_sem_parar integer not null DEFAULT 1 "},
        {"abastecimento_pre_pago", "abp_bl_desconto",
         "ALTER TABLE abastecimento_pre_pago ADD abp_bl_desconto boolean NOT NULL DEFAULT false"},
        {"abastecimento_pre_pago", "abp_cd_integracao",
         "ALTER TABLE abastecimento_pre_pago ADD abp_cd_integracao integer"},
        {"abastecimento_pre_pago", "abp_ds_placa", "ALTER TABLE abastecimento_pre_pago ADD abp_ds_placa varchar"},
        {"abastecimento_pre_pago", "abp_cd_km", "ALTER TABLE abastecimento_pre_pago ADD abp_cd_km integer"},
        {"abastecimento_pre_pago", "abp_ds_cpf_cnpj", "ALTER TABLE abastecimento_pre_pago ADD abp_ds_cpf_cnpj varchar"},
    };
    return colunas;
}

bool ExisteColuna(plat::PgConnection& conexao, const std::string& tabela, const std::string& coluna) {
    plat::PgQuery qry(conexao);
    qry.Open(
        "select count(*) from pg_attribute where attrelid = to_regclass($1) and attname = $2 and attnum > 0 "
        "and not attisdropped",
        {tabela, coluna});
    return qry.Fields(0).AsInteger() > 0;
}

TResultadoColuna GarantirColuna(plat::PgConnection& conexao, const TColunaInicio& c) {
    const std::string nome = c.tabela + "." + c.coluna;
    try {
        if (ExisteColuna(conexao, c.tabela, c.coluna)) return TResultadoColuna::Existia;
        TFalhaSql falha;
        {
            // SET LOCAL only lasts inside a transaction block.
            plat::PgTransaction transacao(conexao);
            conexao.ExecSQL("SET LOCAL lock_timeout = '5s'");
            if (Executar(conexao, c.sql, falha)) {
                transacao.Commit();
                GravarLog("Coluna " + nome + " adicionada", true);
                return TResultadoColuna::Adicionada;
            }
        }
        if (falha.sqlState == kLockNaoObtido) {
            GravarLog("Coluna " + nome + " nao adicionada: tabela ocupada (" + falha.sqlState + ": " + falha.mensagem +
                          "); nova tentativa no proximo inicio",
                      true);
            return TResultadoColuna::TempoEsgotado;
        }
        GravarLog("Coluna " + nome + " nao adicionada: " + (falha.sqlState.empty() ? "" : falha.sqlState + ": ") +
                      falha.mensagem,
                  true);
    } catch (const std::exception& e) {
        GravarLog("Coluna " + nome + " nao verificada: " + plat::ClassNameOf(e) + ": " + e.what(), true);
    }
    return TResultadoColuna::Falhou;
}

void GarantirColunasInicio(plat::PgConnection& conexao) {
    for (const TColunaInicio& c : ColunasInicio()) GarantirColuna(conexao, c);
}
