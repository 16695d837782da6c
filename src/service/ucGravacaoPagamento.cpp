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

std::string Erro(const std::exception& e) { return plat::ClassNameOf(e) + ": " + e.what(); }

// Rolls the transaction back; false when that failed too (the session's state
// is then unknown).
bool Desfazer(plat::PgConnection& conexao, std::optional<plat::PgTransaction>& transacao) {
    if (!transacao) return conexao.Connected();
    if (!conexao.Connected()) return false;
    try {
        transacao->Rollback();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool ErroDosDadosDoAbastecimento(const std::exception& e) {
    if (dynamic_cast<const plat::EConvertError*>(&e)) return true;
    const auto* db = dynamic_cast<const plat::EDatabaseError*>(&e);
    if (!db || db->ConnectionLost()) return false;
    const std::string classe = db->SqlStateClass();
    return classe == "22" || classe == "23";
}

TResultadoGravacao GravarPagamento(plat::PgConnection& conexao, TAbastecimentoPrePagoDao& dao,
                                   const TDadosAbastecimentoSemParar& d, const std::string& nsu) {
    std::optional<plat::PgTransaction> transacao;
    try {
        transacao.emplace(conexao);
        GravarLog("nsuSemParar=" + nsu, true);
        const int controle = plat::StrToInt(d.controle);
        // Locked and re-read inside the transaction: a fueling paid meanwhile
        // (another worker, or listed twice) is never paid again.
        plat::PgQuery situacao(conexao);
        situacao.Open("select abt_cd_status_sem_parar from abastecimentos where controle = " +
                      std::to_string(controle) + " for update");
        if (situacao.Eof() || situacao.FieldByName("abt_cd_status_sem_parar").AsInteger() != 1) {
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
        UtilsDB::ExecutarSqlDireto("update abastecimentos set abt_cd_status_sem_parar = 0 where controle = " +
                                       std::to_string(pagamento.abp_cd_abastecimento),
                                   conexao, true);
        transacao->Commit();
        GravarLog("Commit OK", true);
        return TResultadoGravacao::Gravado;
    } catch (const std::exception& e) {
        // Logged while the transaction is still open, then undone.
        GravarLog("ERRO DB -> " + Erro(e), true);
        const bool dados = ErroDosDadosDoAbastecimento(e);
        if (!Desfazer(conexao, transacao)) return TResultadoGravacao::Reiniciar;
        return dados ? TResultadoGravacao::ErroDosDados : TResultadoGravacao::Reiniciar;
    }
}
