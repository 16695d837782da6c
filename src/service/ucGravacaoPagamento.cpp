#include "service/ucGravacaoPagamento.h"

#include <optional>

#include "domain/ucAbastecimentoPrePago.h"
#include "domain/ucAbastecimentoPrePagoDao.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsDB.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgQuery.h"

namespace {


int Situacao(const std::shared_ptr<const plat::PgResult>& linhas) {
    const int coluna = linhas->FieldIndex("abt_cd_status_sem_parar");
    if (coluna < 0) throw plat::EDatabaseError("Field 'abt_cd_status_sem_parar' not found");
    return plat::PgField(linhas, 0, coluna).AsInteger();
}

}  // namespace

bool ErroDosDadosDoAbastecimento(const std::exception& e) {
    if (dynamic_cast<const plat::EConvertError*>(&e)) return true;
    const auto* db = dynamic_cast<const plat::EDatabaseError*>(&e);
    if (!db || db->ConnectionLost()) return false;
    const std::string classe = db->SqlStateClass();
    return classe == "22" || classe == "23";
}

// Four round trips: begin with the locking re-read, the key, the insert, and
// the status update with the commit. Each pipeline's results are looked at in
// statement order, so every line is logged where it was when each statement
// had a round trip of its own.
TResultadoGravacao GravarPagamento(plat::PgConnection& conexao, TAbastecimentoPrePagoDao& dao,
                                   const TDadosAbastecimentoSemParar& d, const std::string& nsu) {
    // Outside the try: an error is logged while the transaction is still
    // open, and only then undone.
    std::optional<plat::PgTransaction> transacao;
    try {
        int controle = 0;
        try {
            controle = plat::StrToInt(d.controle);
        } catch (const plat::EConvertError&) {
            // Nothing to lock: refused inside a transaction of its own, as
            // when the transaction came first.
            transacao.emplace(conexao);
            GravarLog("nsuSemParar=" + nsu, true);
            throw;
        }
        // Locked and re-read inside the transaction: a fueling paid meanwhile
        // (another worker, or listed twice) is never paid again.
        const plat::PgPipeline inicio(conexao, {"BEGIN",
                                                "select abt_cd_status_sem_parar from abastecimentos where "
                                                "controle = " +
                                                    std::to_string(controle) + " for update"});
        inicio.Result(0);
        transacao.emplace(conexao, plat::PgTransaction::Adopt{});
        GravarLog("nsuSemParar=" + nsu, true);
        const auto situacao = inicio.Result(1);
        if (situacao->RowCount() == 0 || Situacao(situacao) != 1) {
            GravarLog("Abastecimento " + d.controle + " ja nao esta pendente; pagamento nao gravado", true);
            transacao->Rollback();
            return TResultadoGravacao::NaoPendente;
        }
        TAbastecimentoPrePago pagamento;
        pagamento.abp_cd_abastecimento = controle;
        pagamento.abp_ds_tipo_pagamento = "SEM_PARAR";
        pagamento.abp_ds_autorizacao = nsu;
        pagamento.abp_ds_nsu = nsu;
        pagamento.abp_vl_pagamento = plat::StrToFloat(d.total);
        pagamento.abp_ds_prazo = "011";
        GravarLog("Persistindo pagamento pré-pago", true);
        // Without an NSU the terminal still approved: both columns get ''.
        if (!dao.incluir(pagamento, false, "", TAbastecimentoPrePagoDao::kCamposNsu)) {
            // A trigger or rule may swallow the row; marking the fueling paid
            // without it would lose the payment.
            GravarLog("Pagamento nao gravado para o abastecimento " + d.controle + "; abastecimento fica pendente",
                      true);
            transacao->Rollback();
            return TResultadoGravacao::NaoGravado;
        }
        const std::string status = "update abastecimentos set abt_cd_status_sem_parar = 0 where controle = " +
                                   std::to_string(pagamento.abp_cd_abastecimento);
        UtilsDB::LogarSqlDireto(status);
        const plat::PgPipeline fim(conexao, {status, "COMMIT"});
        fim.Result(0);
        fim.Result(1);
        transacao->MarkCommitted();
        GravarLog("Commit OK", true);
        return TResultadoGravacao::Gravado;
    } catch (const std::exception& e) {
        // Logged while the transaction is still open, then undone; a rollback
        // that failed leaves the session's state unknown.
        GravarLog("ERRO DB -> " + plat::ClassAndMessage(e), true);
        const bool dados = ErroDosDadosDoAbastecimento(e);
        const bool desfeito = transacao ? transacao->TryRollback() : conexao.Connected();
        if (!desfeito) return TResultadoGravacao::Reiniciar;
        return dados ? TResultadoGravacao::ErroDosDados : TResultadoGravacao::Reiniciar;
    }
}
