/*
 * Brings the station database up to date by running the services list and then the PDV list, each
 * from a counter stored in EMPRESA. A failing statement is logged and the run goes on, while
 * errors outside the statements climb to AcertaBanco, which logs them. Both runs depend on the
 * count of sistema_script rows marked as PDV origin. The PDV run then hands the recent entries to
 * TSistemaScriptBusiness, realigns sequences and cancels old open pre-sales. The builders that
 * fill a vector share their names with the functions here that take a connection; the arguments
 * select between them.
 */
#include "schema/ucAcertaBanco.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "schema/PgEscape.h"
#include "schema/ScriptListManifest.h"
#include "schema/ScriptLists.h"
#include "schema/ucSistemaScriptBusiness.h"

namespace {

const char* const kTituloPdv = "MoskariPDV";
const char* const kContaOrigemPdv = "select count(*) from sistema_script where scr_bl_origem_pdv ";

// First column of the first row as a whole number; null or no row give 0.
int64_t LerInteiro(plat::PgConnection& con, const std::string& sql) {
    plat::PgQuery qry(con);
    qry.Open(sql);
    if (qry.IsEmpty() || qry.Fields(0).IsNull()) return 0;
    return qry.Fields(0).AsLargeInt();
}

// First column of the first row as a truth value; null or no row give false.
bool LerBooleano(plat::PgConnection& con, const std::string& sql) {
    plat::PgQuery qry(con);
    qry.Open(sql);
    return !qry.IsEmpty() && qry.Fields(0).AsBoolean();
}

// For statements that return rows, such as SELECT setval, where only the effect is wanted and the
// result is dropped.
void Abrir(plat::PgConnection& con, const std::string& sql) { plat::PgQuery(con).Open(sql); }

// A counter or a count read as its absolute value; a failed read gives 0.
int64_t LerContador(plat::PgConnection& con, const std::string& sql) {
    try {
        const int64_t v = LerInteiro(con, sql);
        // The smallest int64 has no positive counterpart, so negating it would overflow.
        if (v == std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::max();
        return v < 0 ? -v : v;
    } catch (const plat::Exception&) {
        // For a list counter, 0 means starting again from the first entry; for the origin count it
        // means that no row is marked.
        return 0;
    }
}

void LogNaoExecutado(const std::string& script, const std::string& mensagem) {
    GravarLog("Script não executado: " + MascararSql(script) + " ### VALIDAÇÃO: " + mensagem, true);
}

// Runs the entries of a list from position `aplicado` on, leaving out the
// positions that only keep their place, and returns the counter's new value:
// the first such position at or after `aplicado`, or the list's count. A
// counter above the count was written by a newer program: nothing runs and
// it stays.
int64_t AplicarLista(char codigo, const std::vector<std::string>& lista, int64_t aplicado,
                     const std::function<void(const std::string&)>& executar) {
    const auto total = static_cast<int64_t>(lista.size());
    // Equality is not caught here: the loop then runs zero times and the count itself is returned.
    if (aplicado > total) return aplicado;
    const int64_t manifesto = ScriptListSize(codigo);
    std::optional<int64_t> primeiraPulada;
    int64_t puladas = 0;
    for (int64_t i = aplicado; i < total; ++i) {
        // The size test comes first because ScriptListKind throws for a position outside the
        // manifest; an entry beyond it is simply executed.
        if (i < manifesto && ScriptListKind(codigo, static_cast<int>(i)) == ScriptKind::Placeholder) {
            // Only the first gap is kept, as the counter may not pass a position whose statement
            // is still to come. Later statements do run, and run again next time: services from 0
            // execute 0 and 1, skip 2, go on with 44, 48 and the rest, and return 2. Entries must
            // therefore bear being repeated.
            if (!primeiraPulada) primeiraPulada = i;
            ++puladas;
            continue;
        }
        executar(lista[static_cast<std::size_t>(i)]);
    }
    if (puladas > 0)
        GravarLog("Scripts sem texto nao enviados (lista " + std::string(1, codigo) + "): " + std::to_string(puladas),
                  true);
    return primeiraPulada.value_or(total);
}

void ExecutarScriptServicos(plat::PgConnection& con, const std::string& script) {
    try {
        con.ExecSQL(script);
    } catch (const plat::Exception& e) {
        // Swallowing the error lets the following entries run, and the failed position still
        // counts as done.
        LogNaoExecutado(script, e.message());
    }
}

void ExecutarScriptPdv(plat::PgConnection& con, const std::string& script) {
    try {
        UtilsDB::ExecutarSqlDireto(script, con, true);
    } catch (const plat::Exception& e) {
        // A statement that returns rows may only work as a query; the
        // entry is reported as not run whatever this second try gives.
        try {
            // Any error from this second try is dropped, so that the log shows the first one.
            Abrir(con, script);
        } catch (...) {
        }
        LogNaoExecutado(script, e.message());
    }
}

void AjustarFusoHorario(plat::PgConnection& con) {
    const std::string banco = GetParametroConexao(con, "Database=");
    // ALTER DATABASE takes no bound parameters, so both values are escaped into the text. The
    // setting applies to sessions opened later, not to this one.
    con.ExecSQL("ALTER DATABASE " + EscaparIdentificador(con, banco) + " SET TIMEZONE TO  " +
                EscaparLiteral(con, GetFusoHorario()));
}

void RepararSequenciaDescontinuidade(plat::PgConnection& con) {
    try {
        // nextval itself uses up a number. With a maximum of 120 and a sequence answering 101,
        // setval stores 120 as used and the next number is 121. An empty table gives null, read as
        // false.
        if (LerBooleano(con,
                        "select max(id_descontinuidade) > "
                        "nextval('public.descontinuidade_encerrante_id_descontinuidade_seq') "
                        "FROM descontinuidade_encerrante"))
            Abrir(con,
                  "SELECT setval('public.descontinuidade_encerrante_id_descontinuidade_seq', "
                  "(select max(id_descontinuidade) from descontinuidade_encerrante),true)");
    } catch (...) {
        // A station without the table or the sequence has nothing to repair.
    }
}

}  // namespace

void AcertaBanco(plat::PgConnection* pconexao) {
    const std::string prefixo = "UtilsDB.AcertaBanco - ERRO - ";
    try {
        if (!pconexao || !pconexao->Connected()) {
            GravarLogErro(prefixo + "sem conexao com o banco de dados");
            return;
        }
        // An exception that escapes the services run also skips the PDV run, as both share one try
        // block.
        AtualizaScriptServicos(*pconexao);
        AtualizaScriptPdv(*pconexao);
    } catch (const std::exception& e) {
        GravarLogErro(prefixo + e.what());
    } catch (...) {
        GravarLogErro(prefixo + "erro desconhecido");
    }
}

void AtualizaScriptServicos(plat::PgConnection& pconexao) {
    const int64_t aplicado = LerContador(pconexao, "select coalesce(IDSCRIPTSERVICOS,0) from empresa ");
    std::vector<std::string> lista;
    AtualizaScriptServicos(lista);
    AtualizarColunaOrigemPdv(pconexao);
    // A failed count also reads as 0, so the list runs in that case too.
    if (LerContador(pconexao, kContaOrigemPdv) == 0) {
        const int64_t novo = AplicarLista('S', lista, aplicado,
                                          [&](const std::string& script) { ExecutarScriptServicos(pconexao, script); });
        // Written once, after the whole list: an exception that breaks off the run leaves the old
        // counter, and the next run starts from there.
        if (novo > aplicado) pconexao.ExecSQL("UPDATE EMPRESA SET IDSCRIPTSERVICOS =" + std::to_string(novo));
        AjustarFusoHorario(pconexao);
    }
    RepararSequenciaDescontinuidade(pconexao);
}

void AtualizaScriptPdv(plat::PgConnection& pconexao) {
    std::vector<std::string> lista;
    AtualizaScriptPdv(lista);
    AdicionaScriptsPdv(pconexao, lista);
}

void AdicionaScriptsPdv(plat::PgConnection& pconexao, std::vector<std::string>& lista) {
    AdicionaScriptsPdv(lista);
    ExecutaScriptsPdv(pconexao, lista);
}

void ExecutaScriptsPdv(plat::PgConnection& pconexao, std::vector<std::string>& lista) {
    const int64_t aplicado = LerContador(pconexao, "select coalesce(IDSCRIPTPDV,0) from empresa ");
    AtualizarColunaOrigemPdv(pconexao);
    const int64_t marcados = LerContador(pconexao, kContaOrigemPdv);
    // Must come before the list is run: `lista` holds 1756 entries here, so recent entry 0 becomes
    // position 1756 as the manifest expects.
    AdicionaScriptsRecentes(lista);
    // Unlike the services list, this one still runs with marked rows present when the
    // application's title is kTituloPdv.
    if (marcados == 0 || TituloAplicacao() == kTituloPdv) {
        const int64_t novo =
            AplicarLista('P', lista, aplicado, [&](const std::string& script) { ExecutarScriptPdv(pconexao, script); });
        if (novo > aplicado)
            UtilsDB::ExecutarSqlDireto("UPDATE EMPRESA SET IDSCRIPTPDV = " + std::to_string(novo), pconexao, true);
    }
    // The recent entries are passed on alone, numbered from 0, whether or not the PDV list ran.
    // The caller's vector ends up holding just these 242.
    lista.clear();
    AdicionaScriptsRecentes(lista);
    TSistemaScriptBusiness::AtualizaEstruturaBanco(pconexao, &lista);
    AjustaSequencias(pconexao);
}

void AjustaSequencias(plat::PgConnection& pconexao) {
    // Repairs only a sequence that is behind. When it is not, the number taken by the check stays
    // used.
    if (LerBooleano(pconexao, "SELECT MAX(cast(CODI as integer)) > nextval('pedido_codi_seq') FROM PEDIDO"))
        Abrir(pconexao,
              "SELECT setval('public.pedido_codi_seq', (SELECT MAX(cast(CODI as integer)) FROM PEDIDO),true)");
    // With <> a sequence that is ahead is pulled back as well: a maximum of 50 against 51 sets it
    // to 50, so the 51 taken by the check is handed out again.
    if (LerBooleano(pconexao,
                    "SELECT MAX(vmo_cd_venda_motorista) <> nextval('venda_motorista_vmo_cd_venda_motorista_seq') "
                    "FROM venda_motorista"))
        Abrir(pconexao,
              "SELECT setval('public.venda_motorista_vmo_cd_venda_motorista_seq', "
              "(SELECT MAX(vmo_cd_venda_motorista) FROM venda_motorista),true)");
    if (LerBooleano(pconexao,
                    "SELECT MAX(sae_cd_sat_equipamento) <> nextval('sat_equipamento_sae_cd_sat_equipamento_seq') "
                    "FROM sat_equipamento"))
        Abrir(pconexao,
              "SELECT setval('public.sat_equipamento_sae_cd_sat_equipamento_seq', "
              "(SELECT MAX(sae_cd_sat_equipamento) FROM sat_equipamento),true)");

    const int64_t dias = LerInteiro(pconexao, "SELECT unn_cd_pre_venda_dias_aberta FROM public.empresa");
    // Null, no row, zero or a negative number of days leaves every pre-sale open.
    if (dias <= 0) return;
    // Made from an integer, so it can be joined into the SQL as plain digits: 30 gives INTERVAL
    // '30DAYS', and a pre-sale dated exactly 30 days ago is included.
    const std::string n = std::to_string(dias);
    plat::PgQuery abertas(pconexao);
    abertas.Open("SELECT * FROM movimento.prevenda where pve_dt_venda <=  (CURRENT_DATE - INTERVAL '" + n +
                 "DAYS') and pve_fl_situacao <> 'C'");
    if (abertas.IsEmpty() || abertas.Fields(0).AsLargeInt() <= 0) return;
    // Items first: their sub-select still finds the pre-sales not yet cancelled.
    UtilsDB::ExecutarSqlDireto(
        " UPDATE movimento.prevenda_item set pvi_fl_situacao = 'C' where pvi_cd_venda in (           SELECT "
        "pve_cd_venda           FROM movimento.prevenda           where pve_dt_venda <=  (CURRENT_DATE - INTERVAL '" +
            n + "DAYS') " + "          and pve_fl_situacao <> 'C' " + ");",
        pconexao, true);
    // Uses the same date and status conditions as the items' sub-select; keep them alike, or items
    // and their pre-sales would end up with different statuses.
    UtilsDB::ExecutarSqlDireto(
        "UPDATE movimento.prevenda set pve_fl_situacao = 'C' where pve_dt_venda <= "
        "(CURRENT_DATE - INTERVAL '" +
            n + "DAYS') and pve_fl_situacao <> 'C'",
        pconexao, true);
}
