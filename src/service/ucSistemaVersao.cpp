// Version check of the service: the published version row of
// sistema_versao, read on the system-management connection, drives the
// self-update.
#include "framework/ucLog.h"
#include "framework/ucUtilsSQL.h"
#include "platform/PgQuery.h"
#include "service/ucAtualizacao.h"
#include "service/ucSistemaGerenciamento.h"

std::string TSistemaGerenciamento::SistemaVersaoBuscaDado(const std::string& psIdentificador, TTipoVersao tipo) {
    // The answer for an unknown reference or a failed read: "false" for srvObrigatoria, so that
    // kind gives "true" or "false" in every case, and an empty text for the others.
    std::string resultado = tipo == TTipoVersao::srvObrigatoria ? "false" : "";
    try {
        plat::PgQuery qry(*FConexao);
        qry.Open("select * from sistema_versao WHERE siv_ds_referencia = " + QuotedStr(psIdentificador));
        if (qry.Eof()) return resultado;
        switch (tipo) {
            case TTipoVersao::Versao:
                resultado = qry.FieldByName("siv_ds_versao").AsString();
                break;
            case TTipoVersao::Link:
                resultado = qry.FieldByName("siv_ds_link").AsString();
                break;
            case TTipoVersao::srvNotificacao:
                resultado = qry.FieldByName("siv_ds_notificacao").AsString();
                break;
            case TTipoVersao::srvObrigatoria:
                resultado = qry.FieldByName("siv_bl_obrigatoria").AsBoolean() ? "true" : "false";
                break;
        }
    } catch (const std::exception& e) {
        // A database error goes no further than the log. The caller gets the same default as for a
        // missing row, because resultado is assigned only after its field was read.
        GravarLog(std::string("Exception SistemaVersaoBuscaDado: ") + e.what(), true);
    }
    return resultado;
}

TAtualizacaoSistema& TSistemaGerenciamento::Atualizacao() {
    // Built on first use and kept, so the check and the download work on the same updater object.
    if (!FAtualizacao) {
        TAtualizacaoOpcoes opcoes;
        // Looks up the Reiniciar member when the restart happens, not now, so a function put there
        // after this object was built is still the one called.
        opcoes.Reiniciar = [this] { Reiniciar(); };
        FAtualizacao = std::make_unique<TAtualizacaoSistema>(
            [this](const std::string& id, TTipoVersao tipo) { return SistemaVersaoBuscaDado(id, tipo); }, opcoes);
    }
    return *FAtualizacao;
}

bool TSistemaGerenciamento::ServicoVerificaAtualizacao() {
    return Atualizacao().ServicoVerificaAtualizacao(HoraAtualizacaoSistema);
}

bool TSistemaGerenciamento::BaixarAtualizacao() { return Atualizacao().BaixarAtualizacao(); }
