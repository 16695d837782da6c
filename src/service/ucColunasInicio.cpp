/*
 * Runs through a fixed list of table and column pairs and applies the paired ALTER TABLE to each
 * one the catalogue does not show. Lookup and ALTER share the caller's connection, and a database
 * error in either becomes a log line and a result value, so one column's failure does not stop the
 * next. The walk ignores those results, which leaves the log as the record of what happened.
 */
#include "service/ucColunasInicio.h"

#include "framework/ucLog.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"

namespace {

constexpr const char* kLockNaoObtido = "55P03";

}  // namespace

const std::vector<TColunaInicio>& ColunasInicio() {
    // The lookup uses the first two texts and the ALTER only the third, so all three must name the
    // same column; otherwise it looks missing at every start.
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
    // to_regclass gives null for an unknown table, so the count is 0 and the ALTER is tried and
    // fails. attnum > 0 leaves out system columns such as ctid.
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
        try {
            // SET LOCAL only lasts inside a transaction block.
            plat::PgTransaction transacao(conexao);
            // Must precede the ALTER, whose wait for the table lock it limits.
            conexao.ExecSQL("SET LOCAL lock_timeout = '5s'");
            conexao.ExecSQL(c.sql);
            transacao.Commit();
            GravarLog("Coluna " + nome + " adicionada", true);
            return TResultadoColuna::Adicionada;
        } catch (const plat::EDatabaseError& e) {
            if (e.SqlState() == kLockNaoObtido) {
                GravarLog("Coluna " + nome + " nao adicionada: tabela ocupada (" + e.SqlState() + ": " + e.what() +
                              "); nova tentativa no proximo inicio",
                          true);
                return TResultadoColuna::TempoEsgotado;
            }
            GravarLog(
                "Coluna " + nome + " nao adicionada: " + (e.SqlState().empty() ? "" : e.SqlState() + ": ") + e.what(),
                true);
        }
    } catch (const std::exception& e) {
        // Reached when the lookup fails or something other than a database error is thrown.
        GravarLog("Coluna " + nome + " nao verificada: " + plat::ClassAndMessage(e), true);
    }
    return TResultadoColuna::Falhou;
}

void GarantirColunasInicio(plat::PgConnection& conexao) {
    for (const TColunaInicio& c : ColunasInicio()) GarantirColuna(conexao, c);
}
