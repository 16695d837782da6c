/*
 * Brings the database in line with a list of SQL statements in which an entry's index is its
 * script number. A run creates the registry tables if needed, takes its first number from the
 * highest registered one, then executes and registers entries up to the first placeholder. A
 * repair pass follows, under one application title and for older versions, and compares stored
 * texts with the list. The steps share one connection, the list behind vLista and the single query
 * object qryConsulta, whose rows last until the next ExecutarConsulta. A statement's database
 * error is logged and registered instead of ending the run.
 */
#include "schema/ucSistemaScriptBusiness.h"

#include <algorithm>
#include <map>
#include <optional>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"
#include "schema/PgEscape.h"
#include "schema/ScriptListManifest.h"
#include "schema/ScriptLists.h"

namespace {

// Only scr_cd_registro is a key, so several rows may carry the same scr_cd_id. The column
// scr_bl_origem_pdv is not created here: AtualizarColunaOrigemPdv adds it before the first script
// is registered, because the insert names it.
const char* const kCriaSistemaScript =
    "CREATE TABLE public.sistema_script (  scr_cd_registro    SERIAL,  scr_cd_id          INTEGER NOT NULL,  "
    "scr_ts_cadastro    TIMESTAMP WITHOUT TIME ZONE DEFAULT now(),  scr_ts_execucao    TIMESTAMP,  "
    "scr_ts_falha       TIMESTAMP,  scr_ds_app         VARCHAR(50),  scr_ds_versao      VARCHAR(50),  "
    "scr_ds_script      TEXT,  scr_ds_falha       TEXT,  scr_ds_md5         VARCHAR(50),  "
    "scr_cd_execucoes   INTEGER,  scr_ts_atualizacao TIMESTAMP WITHOUT TIME zone,  "
    "CONSTRAINT sistema_script_pkey PRIMARY KEY(scr_cd_registro))";

const char* const kCriaSistemaScriptHistorico =
    "CREATE TABLE public.sistema_script_historico (  sch_cd_registro    SERIAL,  sch_cd_id          INTEGER NOT "
    "NULL,  sch_ts_cadastro    TIMESTAMP WITHOUT TIME ZONE DEFAULT now(),  sch_ds_app         VARCHAR(50),  "
    "sch_ds_versao      VARCHAR(50),  sch_ds_script      TEXT,  sch_ds_falha       TEXT,  "
    "CONSTRAINT sistema_script_historico_pkey PRIMARY KEY(sch_cd_registro))";

// The point-of-sale program's title, under which the repair pass runs, and
// the version from which its registry no longer needs repairing.
const char* const kTituloPdv = "MoskariPDV";
const char* const kVersaoSemReparo = "26.04.1.1";

// Without an application object the name and version are empty texts, so scripts are still
// registered.
std::string NomeAplicacao() { return Aplicacao() ? Aplicacao()->AppDef.InternalName : ""; }
std::string VersaoAplicacao() { return Aplicacao() ? Aplicacao()->AppDef.FileVersion : ""; }

}  // namespace

void TSistemaScriptBusiness::AtualizaEstruturaBanco(plat::PgConnection& pconexao, std::vector<std::string>* pvLista) {
    GravarLog("--> AtualizaEstruturaBanco", true);
    try {
        // Declared outside the if because the runner keeps only a pointer to the list, which must
        // live until ExecutarAtualizacao returns.
        std::vector<std::string> listaRecente;
        if (!pvLista) {
            AdicionaScriptsRecentes(listaRecente);
            pvLista = &listaRecente;
        }
        TSistemaScriptBusiness runner(pconexao, pvLista);
        runner.ExecutarAtualizacao();
    } catch (const std::exception& e) {
        // Only what happens before the first script gets here: the loop keeps its own failures.
        GravarLog("AtualizaEstruturaBanco - scripts nao executados: " + plat::ClassAndMessage(e), true);
    } catch (...) {
        GravarLog("AtualizaEstruturaBanco - scripts nao executados: erro desconhecido", true);
    }
}

// vLista may point into this same object, at FListaPropria, so a member-wise copy would refer to
// the list of the object it came from; that is why copying is deleted.
TSistemaScriptBusiness::TSistemaScriptBusiness(plat::PgConnection& pConexao, std::vector<std::string>* pvLista)
    : vLista(pvLista ? pvLista : &FListaPropria), FConexao(pConexao), qryConsulta(pConexao) {}

int64_t TSistemaScriptBusiness::ExecutarComando(const std::string& psSql) {
    // The extended protocol takes exactly one statement, and runs it in
    // auto-commit like the simple one.
    static const std::vector<std::optional<std::string>> kSemParametros;
    return plat::PgExecute(FConexao, psSql, &kSemParametros)->RowsAffected();
}

// Closes the previous result first, so a caller must finish reading qryConsulta before anything
// calls this again.
int TSistemaScriptBusiness::ExecutarConsulta(const std::string& psSql) {
    qryConsulta.Close();
    qryConsulta.Open(psSql);
    return qryConsulta.RecordCount();
}

std::string TSistemaScriptBusiness::Literal(const std::string& psTexto) { return EscaparLiteral(FConexao, psTexto); }

// The order matters: the transaction check comes before any change, the tables before the flag
// column, and the column before any script is registered.
int TSistemaScriptBusiness::PrepararTabelasScript() {
    if (FConexao.InTransaction())
        throw plat::EDatabaseError("a conexao esta em transacao; os scripts rodam fora de transacao");
    if (!ExisteTabela(FConexao, "sistema_script")) ExecutarComando(kCriaSistemaScript);
    if (!ExisteTabela(FConexao, "sistema_script_historico")) ExecutarComando(kCriaSistemaScriptHistorico);
    AtualizarColunaOrigemPdv(FConexao);
    // The descending order puts the highest number on the first row, the one read below. A highest
    // number of 41 starts the run at 42, and a negative one starts it at 0.
    if (ExecutarConsulta("select scr_cd_id, scr_ds_script from sistema_script order by scr_cd_id desc") == 0) return 0;
    const int maior = qryConsulta.FieldByName("scr_cd_id").AsInteger();
    // A registry whose highest number is 0 goes on with 1, not with 0 again.
    return maior < 0 ? 0 : maior + 1;
}

// Execution and registration have separate try blocks. The result tells only whether the statement
// ran; a failure to register it is logged and does not change the result.
bool TSistemaScriptBusiness::ExecutarScript(int piNumero, const std::string& psScript, bool pbAtualizar) {
    const std::string numero = std::to_string(piNumero);
    bool resultado = false;
    std::string falha;
    try {
        ExecutarComando(psScript);
        GravarLog("Script executado: " + numero, true);
        resultado = true;
    } catch (const plat::Exception& e) {
        falha = e.message();
        // The log gets the statement through MascararSql, while the registry keeps the text as it
        // was run, because VerificaInconsistencias compares that text with the list.
        GravarLog("Script NÃO executado: " + numero + " - " + MascararSql(psScript) + " ### VALIDAÇÃO: " + falha, true);
    }

    try {
        // pecaColunas and pecaValores are spliced into the same insert, so they must name the same
        // items in the same order; pecaSet is their counterpart for the update.
        std::string pecaSet, pecaColunas, pecaValores;
        if (resultado) {
            pecaSet = ", scr_ts_execucao = now() ";
            pecaColunas = ", scr_ts_execucao ";
            pecaValores = ", now() ";
        } else {
            pecaSet = ", scr_ts_falha = now(), scr_ds_falha = " + Literal(falha);
            pecaColunas = ", scr_ts_falha, scr_ds_falha ";
            pecaValores = ", now(), " + Literal(falha);
        }
        const std::string script = Literal(psScript);
        const std::string app = Literal(NomeAplicacao());
        const std::string versao = Literal(VersaoAplicacao());
        if (pbAtualizar) {
            // A re-run touches only the timestamp of its own outcome: after a success, an earlier
            // scr_ts_falha and scr_ds_falha stay in the row. scr_cd_execucoes goes from 1 to 2 on
            // the first re-run.
            ExecutarComando("update sistema_script set scr_ds_script = " + script + ", scr_ds_md5 = null " +
                            ", scr_bl_origem_pdv = true " + ", scr_ds_app = " + app + ", scr_ds_versao = " + versao +
                            ", scr_ts_atualizacao = now() " + ", scr_cd_execucoes = scr_cd_execucoes + 1 " + pecaSet +
                            " where scr_cd_id = " + numero);
        } else {
            ExecutarComando(
                "insert into sistema_script (scr_cd_id, scr_ds_script, scr_ds_app, scr_ds_versao, scr_bl_origem_pdv, "
                "scr_ds_md5, scr_cd_execucoes" +
                pecaColunas + ") values (" + numero + ", " + script + ", " + app + ", " + versao + ", " +
                "true, null, 1" + pecaValores + ") ");
        }
        // Has its own try so that a history failure is not reported by the outer catch as a
        // failure to register the script.
        try {
            ExecutarComando(
                "insert into sistema_script_historico (sch_cd_id, sch_ds_script, sch_ds_falha, sch_ds_app, "
                "sch_ds_versao) values (" +
                numero + ", " + script + ", " + Literal(falha) + ", " + app + ", " + versao + ")");
        } catch (...) {
            // The history is a courtesy: a row missing there changes no decision.
        }
    } catch (const plat::Exception& e) {
        GravarLog("Script falha ao registra sistema_script: " + numero + " - " + MascararSql(psScript) +
                      " ### VALIDAÇÃO: " + e.message(),
                  true);
    }
    return resultado;
}

// Placeholders are looked for only within the size given for list 'C'; entries past it count as
// real. With 10 entries, a size of 8 and a placeholder at 5 the result is 5; without a placeholder
// it is 10.
int TSistemaScriptBusiness::PosicaoParada() const {
    const int total = static_cast<int>(vLista->size());
    const int comPendentes = std::min(total, ScriptListSize('C'));
    for (int i = 0; i < comPendentes; ++i)
        if ((*vLista)[static_cast<std::size_t>(i)] == ScriptListPlaceholder('C', i)) return i;
    return total;
}

void TSistemaScriptBusiness::ExecutarAtualizacao() {
    // Must come before PosicaoParada, since it may replace the whole list.
    CarregarScriptTeste();
    const int proximo = PrepararTabelasScript();
    // The registry is shared with the point-of-sale program, and a number
    // once registered is never run again: a placeholder registered as failed
    // would keep the real statement of a later build from ever running, and
    // so would any number registered above it.
    const int parada = PosicaoParada();
    try {
        // The result is ignored on purpose of the sequence: a failed script is registered and the
        // next one runs. With proximo 40, a placeholder at 43 and 45 entries, 40 to 42 run and 43
        // is logged as the stop.
        for (int i = proximo; i < parada; ++i) ExecutarScript(i, (*vLista)[static_cast<std::size_t>(i)], false);
        if (proximo <= parada && parada < static_cast<int>(vLista->size()))
            GravarLog("AtualizaEstruturaBanco - scripts parados na posicao " + std::to_string(parada) +
                          ": texto nao incluido nesta versao",
                      true);
        // Runs after the loop, so the scripts just registered are already stored with the list's
        // text and compare equal.
        VerificaInconsistencias();
    } catch (...) {
        // Each script already logged its own outcome; what stops the loop
        // otherwise leaves the scripts before it applied and registered.
    }
}

void TSistemaScriptBusiness::CarregarScriptTeste() {
    if (!IsDebug()) return;
    const std::string texto = LerArquivoTexto("TESTE_SCRIPT.txt");
    if (texto.empty()) return;
    // Clears the list in place, so a list passed in by the caller changes too. Each kept line is
    // one whole statement, numbered from 0: the lines "--x", "A", "B", "FIM", "C" leave A as 0 and
    // B as 1.
    vLista->clear();
    for (const std::string& linha : DividirLinhas(texto)) {
        if (linha.starts_with("--")) continue;
        if (linha == "FIM") break;
        vLista->push_back(linha);
    }
}

void TSistemaScriptBusiness::VerificaInconsistencias() {
    if (TituloAplicacao() != kTituloPdv) return;
    ExecutarConsulta("select VERSAO_MOSKARIPDV from EMPRESA ");
    const std::string versao = qryConsulta.FieldByName("VERSAO_MOSKARIPDV").AsString();
    if (versao.empty() || !(versao < kVersaoSemReparo)) return;

    GravarLog("Script - VerificaInconsistencias - INICIO", true);
    // Unflagged rows are left out, so a number that has only such rows counts as not found below.
    ExecutarConsulta("select scr_cd_id, scr_ds_script from sistema_script where scr_bl_origem_pdv order by scr_cd_id ");
    // The first stored row of each number, read once: the re-runs below do not refresh it.
    std::map<int, std::string> registrados;
    for (; !qryConsulta.Eof(); qryConsulta.Next())
        registrados.try_emplace(qryConsulta.FieldByName("scr_cd_id").AsInteger(),
                                qryConsulta.FieldByName("scr_ds_script").AsString());
    // Repairs stop where the run stops, for the same reason.
    const int parada = PosicaoParada();
    // Starts at 0, not at the run's first number, so gaps below the highest number are filled.
    // With A and B stored and the list A, X, C, entry 0 is left alone, 1 is rewritten and 2 is
    // inserted.
    for (int i = 0; i < parada; ++i) {
        const std::string s = (*vLista)[static_cast<std::size_t>(i)];
        const auto achado = registrados.find(i);
        if (achado == registrados.end()) {
            GravarLog("Script inconsistente (não encontrado): " + std::to_string(i) + " - " + MascararSql(s), true);
            ExecutarScript(i, s, false);
        } else if (achado->second != s) {
            GravarLog("Script inconsistente: " + std::to_string(i) + " - " + MascararSql(s), true);
            ExecutarScript(i, s, true);
        }
    }
    GravarLog("Script - VerificaInconsistencias - FIM", true);
}

// The count yields one row even when nothing matches, so Fields(0) can be read. It may exceed 1
// when several schemas have the table, hence the test for more than 0.
bool ColunaExiste(plat::PgConnection& pConexao, const std::string& psTabela, const std::string& psColuna) {
    try {
        plat::PgQuery qry(pConexao);
        qry.Open("SELECT count(*) as Registros FROM information_schema.columns WHERE lower(table_name) = " +
                 QuotedStr(plat::LowerCase(psTabela)) +
                 " and lower(column_name) = " + QuotedStr(plat::LowerCase(psColuna)));
        return qry.Fields(0).AsInteger() > 0;
    } catch (...) {
        return false;
    }
}

void AtualizarColunaOrigemPdv(plat::PgConnection& pConexao) {
    try {
        // Returning here makes the marking below a one-time step, done only by the call that adds
        // the column.
        if (ColunaExiste(pConexao, "sistema_script", "scr_bl_origem_pdv")) return;
        pConexao.ExecSQL("ALTER TABLE public.sistema_script ADD scr_bl_origem_pdv boolean");
        // For a null scr_ds_app the condition is null, not true, so the row stays unmarked.
        pConexao.ExecSQL(
            "update public.sistema_script set scr_bl_origem_pdv = true where not(scr_ds_app ilike '%VorantelPay%') ");
    } catch (...) {
        // Without the column the registry still works; the counter-tracked runner reads it as absent.
    }
}
