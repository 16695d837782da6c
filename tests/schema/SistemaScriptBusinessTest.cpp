/*
 * Runs the schema script runner against PostgreSQL test databases and checks what it leaves
 * behind. Apart from the column check, the tests prepare a database and a list, call
 * AtualizaEstruturaBanco and compare three records of the same run: the registry sistema_script,
 * the history sistema_script_historico and the log. A script's number is its position in the list,
 * and a normal run starts just above the highest registered number, so the registry's state
 * decides what runs. Application title, parameters and the log are shared state: a test sets the
 * first two before the run and notes the message count just before it, to compare only the new
 * messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ScriptRunFixture.h"
#include "framework/ucGlobal.h"
#include "framework/ucUtilsDB.h"
#include "platform/Paths.h"
#include "platform/PgQuery.h"
#include "schema/ScriptListManifest.h"
#include "schema/ScriptLists.h"
#include "schema/ucSistemaScriptBusiness.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

using Linhas = std::vector<std::vector<std::string>>;

// Every row of a query, each field as the server's text ("<null>" for null).
Linhas Ler(plat::PgConnection& con, const std::string& sql) {
    plat::PgQuery q(con);
    q.Open(sql);
    Linhas linhas;
    for (; !q.Eof(); q.Next()) {
        std::vector<std::string> l;
        // The null test keeps a null field apart from an empty text. The expectations rely on that
        // difference, since the registry holds null as the failure of a successful script.
        for (int c = 0; c < q.FieldCount(); ++c) l.push_back(q.Fields(c).IsNull() ? "<null>" : q.Fields(c).RawText());
        linhas.push_back(l);
    }
    return linhas;
}

// Gives the first field of the first row. "<vazio>" means no row came back, while "<null>" means a
// row with a null: string_agg over an empty table gives the latter.
std::string Valor(plat::PgConnection& con, const std::string& sql) {
    const Linhas l = Ler(con, sql);
    return l.empty() ? "<vazio>" : l[0][0];
}

// Matches by prefix, so a prefix ending in a number also counts longer numbers: "Script executado:
// 1" would match number 10 as well.
long Contar(const std::vector<std::string>& mensagens, const std::string& inicio) {
    return std::ranges::count_if(mensagens, [&](const std::string& m) { return m.starts_with(inicio); });
}

}  // namespace

class SistemaScriptTest : public ScriptRunFixture {};

// Passes no list, so the runner uses its built-in one. The expected texts come from
// AdicionaScriptsRecentes, not from copies of the statements here.
TEST_F(SistemaScriptTest, FirstRunOnTheStationDatabaseStopsBeforeTheFirstPlaceholder) {
    testsupport::PgTestDatabase db;
    auto con = db.Connect();
    // The registry must be absent at this point, otherwise the test would not show that the first
    // run creates it.
    ASSERT_FALSE(ExisteTabela(*con, "sistema_script"));
    // Counted just before the run, so that messages logged while the database and connection were
    // set up stay out of the comparison.
    const std::size_t antes = log.Messages().size();

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con);

    std::vector<std::string> recentes;
    AdicionaScriptsRecentes(recentes);
    // All expectations below assume that position 2 still holds a placeholder. Once it gets a real
    // text the run goes further, and this assertion ends the test here instead of letting the
    // later ones fail confusingly.
    ASSERT_EQ(recentes[2], ScriptListPlaceholder('C', 2));
    const Linhas linhas = Ler(*con,
                              "select scr_cd_id, scr_ds_script, scr_ds_app, scr_ds_versao, scr_bl_origem_pdv, "
                              "scr_cd_execucoes, scr_ds_md5, scr_ts_execucao is not null, scr_ts_falha is not null, "
                              "coalesce(scr_ds_falha, '<null>'), scr_ts_atualizacao is null "
                              "from sistema_script order by scr_cd_id");
    // Number 0 builds the index on the station's itemped; 1 adds a column that is already there.
    const std::string falha1 = "column \"sre_bl_aplicacao\" of relation \"sistema_registro\" already exists";
    // A success fills scr_ts_execucao and a failure fills scr_ts_falha, never both in these rows.
    // Either way the execution count is 1, and scr_ts_atualizacao stays null after a first
    // execution.
    EXPECT_EQ(linhas, (Linhas{{"0", recentes[0], "Pumptagio", "26.04.1.1", "t", "1", "<null>", "t", "f", "<null>", "t"},
                              {"1", recentes[1], "Pumptagio", "26.04.1.1", "t", "1", "<null>", "f", "t", falha1, "t"}}))
        << "nothing registered at or after the placeholder of position 2";
    // The index merely existing would not be enough: when a concurrent build fails, PostgreSQL
    // leaves the index in the catalogue marked as not valid.
    EXPECT_EQ(Valor(*con,
                    "select i.indisvalid from pg_index i join pg_class c on c.oid = i.indexrelid "
                    "where c.relname = 'itemped_vei_cd_mesa_idx'"),
              "t");

    // One history row per execution, with the same text and outcome.
    EXPECT_EQ(Valor(*con,
                    "select count(*) from sistema_script s join sistema_script_historico h on h.sch_cd_id = "
                    "s.scr_cd_id and h.sch_ds_script = s.scr_ds_script and h.sch_ds_falha = coalesce(s.scr_ds_falha, "
                    "'') and h.sch_ds_app = 'Pumptagio' and h.sch_ds_versao = '26.04.1.1'"),
              "2");
    // The join above counts only history rows that match the registry. The plain total shows that
    // there are no others.
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "2");

    const std::string parada = "AtualizaEstruturaBanco - scripts parados na posicao 2: texto nao incluido nesta versao";
    const auto mensagens = MensagensApos(antes);
    EXPECT_EQ(mensagens, (std::vector<std::string>{
                             "--> AtualizaEstruturaBanco", "Script executado: 0",
                             "Script NAO executado: 1 - " + recentes[1] + " ### VALIDACAO: " + falha1, parada}));

    // A second start begins at the placeholder: it registers nothing and says where it stopped.
    const std::size_t depois = log.Messages().size();
    // Number 1 failed in the first run but is not tried again: having a row in the registry is
    // what counts, not having succeeded. The highest number is 1, so this run starts at 2.
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con);
    EXPECT_EQ(MensagensApos(depois), (std::vector<std::string>{"--> AtualizaEstruturaBanco", parada}));
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "2");
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "2");
}

TEST_F(SistemaScriptTest, AGivenListStopsAtItsFirstPlaceholderWhereverItIs) {
    struct Caso {
        const char* nome;
        std::vector<std::string> lista;
        std::string registrados;  // numbers in sistema_script after the run
        const char* linha;        // the stop line, or nullptr
    };
    // In "no meio" the run ends at position 3, so the valid statement at 4 is not reached and the
    // placeholder at 5 is not mentioned. In "texto de outra posicao" the text made for position 2
    // stands at position 1, so it is handled as an ordinary script and registered under 1.
    const std::vector<Caso> casos = {
        {"no meio",
         {"select 0", "select 1", "select 2", ScriptListPlaceholder('C', 3), "select 4", ScriptListPlaceholder('C', 5)},
         "0,1,2",
         "AtualizaEstruturaBanco - scripts parados na posicao 3: texto nao incluido nesta versao"},
        {"no inicio",
         {ScriptListPlaceholder('C', 0), "select 1"},
         "<null>",
         "AtualizaEstruturaBanco - scripts parados na posicao 0: texto nao incluido nesta versao"},
        // The text of another position is not this position's placeholder.
        {"texto de outra posicao", {"select 0", ScriptListPlaceholder('C', 2)}, "0,1", nullptr},
        {"sem placeholder", {"select 0", "select 1", "select 2"}, "0,1,2", nullptr},
    };
    // A new database per case gives an empty registry, so each list is numbered from 0 again.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        testsupport::PgTestDatabase db;
        auto con = db.Connect();
        // The runner takes the list by non-const pointer and can replace its contents, as
        // developer mode does, so it gets a copy and the case table stays intact.
        std::vector<std::string> lista = caso.lista;
        const std::size_t antes = log.Messages().size();

        TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

        EXPECT_EQ(Valor(*con, "select string_agg(scr_cd_id::text, ',' order by scr_cd_id) from sistema_script"),
                  caso.registrados);
        const auto mensagens = MensagensApos(antes);
        EXPECT_EQ(Contar(mensagens, "AtualizaEstruturaBanco - scripts parados"), caso.linha ? 1 : 0);
        if (caso.linha) {
            EXPECT_EQ(mensagens.back(), caso.linha);
        }
        // Adds successes and failures because only the number of attempts matters here. The
        // expected figure comes from the text: "0,1,2" has two commas, so three scripts, while
        // "<null>" stands for none.
        EXPECT_EQ(Contar(mensagens, "Script NAO executado: ") + Contar(mensagens, "Script executado: "),
                  std::ranges::count(caso.registrados, ',') + (caso.registrados == "<null>" ? 0 : 1));
    }
}

// PostgreSQL refuses CREATE INDEX CONCURRENTLY inside a transaction block, so the success of
// number 0 also shows that the runner executes scripts outside one.
TEST_F(SistemaScriptTest, ConcurrentIndexOfNumberZeroIsBuiltWhereTheTableExists) {
    testsupport::PgTestDatabase db(false);
    // The database starts without the station's tables. This one has just what number 0 needs,
    // which leaves number 1 to fail.
    db.Exec("CREATE TABLE public.itemped (vei_cd_controle integer, vei_cd_mesa integer)");
    auto con = db.Connect();

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con);

    EXPECT_EQ(
        Ler(*con,
            "select scr_ds_script, scr_ts_execucao is not null, scr_ds_falha from sistema_script "
            "where scr_cd_id = 0"),
        (Linhas{{"CREATE INDEX CONCURRENTLY itemped_vei_cd_mesa_idx ON public.itemped (vei_cd_mesa)", "t", "<null>"}}));
    EXPECT_EQ(Valor(*con,
                    "select i.indisvalid from pg_index i join pg_class c on c.oid = i.indexrelid "
                    "where c.relname = 'itemped_vei_cd_mesa_idx'"),
              "t");
    // An empty database has no run-record table: number 1 fails there, and the run goes on.
    EXPECT_EQ(Valor(*con, "select scr_ds_falha from sistema_script where scr_cd_id = 1"),
              "relation \"sistema_registro\" does not exist");
    // Two rows, because the built-in list stops at the placeholder of position 2 here as well,
    // whatever the outcome of number 1.
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "2");
}

TEST_F(SistemaScriptTest, StatementsAndMessagesAreStoredIntactAndEachRunsAlone) {
    struct Caso {
        std::string script;
        bool executa;
        std::string falha;
    };
    // Blanks alone or a comment alone count as an empty command and fail. A trailing semicolon is
    // accepted, but a second statement after it is refused, so one list entry can hold only one
    // statement. A failure does not end the run: the entries after it are still executed.
    const std::vector<Caso> casos = {
        {"select 'it''s'", true, ""},
        {"select 'a\\b', $$um \"dois\"$$", true, ""},
        {"select 'x", false, "unterminated quoted string at or near \"'x\""},
        {"", false, "Command text must not be empty"},
        {"   ", false, "Command text must not be empty"},
        {"-- so um comentario", false, "Command text must not be empty"},
        {"select 1; select 2", false, "cannot insert multiple commands into a prepared statement"},
        {"select 3;", true, ""},
    };
    std::vector<std::string> lista;
    // Keeps the order of the cases, so script number i is case i and the rows can be compared by
    // index below.
    for (const auto& c : casos) lista.push_back(c.script);
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    const Linhas linhas = Ler(*con,
                              "select s.scr_ds_script, s.scr_ts_execucao is not null, coalesce(s.scr_ds_falha, "
                              "'<null>'), h.sch_ds_script, h.sch_ds_falha from sistema_script s join "
                              "sistema_script_historico h on h.sch_cd_id = s.scr_cd_id order by s.scr_cd_id");
    // Each script ran once, so the join gives one row per case. The assertion protects the
    // indexing in the loop.
    ASSERT_EQ(linhas.size(), casos.size());
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.script);
        EXPECT_EQ(linhas[i][0], c.script);
        EXPECT_EQ(linhas[i][1], c.executa ? "t" : "f");
        EXPECT_EQ(linhas[i][3], c.script);
        if (c.executa) {
            EXPECT_EQ(linhas[i][2], "<null>");
            EXPECT_EQ(linhas[i][4], "") << "a success stores the empty text, not null";
        } else {
            // Looks for the expected text inside the stored message, since the message may carry
            // more than that. The history must then hold exactly the same message as the registry.
            EXPECT_NE(linhas[i][2].find(c.falha), std::string::npos) << linhas[i][2];
            EXPECT_EQ(linhas[i][4], linhas[i][2]);
        }
    }
    const auto mensagens = log.Messages();
    EXPECT_NE(std::ranges::find(mensagens, "Script executado: 0"), mensagens.end());
    // Takes the failure text from the stored row, so the log and the registry must agree word for
    // word on why number 2 failed.
    EXPECT_NE(std::ranges::find(mensagens, "Script NAO executado: 2 - select 'x ### VALIDACAO: " + linhas[2][2]),
              mensagens.end());
}

// A highest number of 0 must not be mistaken for an empty registry. An empty one starts at 0, but
// this one has to start at 1, or script 0 would be executed again.
TEST_F(SistemaScriptTest, RegistryWhoseHighestNumberIsZeroGoesOnWithOne) {
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    std::vector<std::string> lista{"select 10"};
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);
    ASSERT_EQ(Valor(*con, "select string_agg(scr_cd_id::text, ',') from sistema_script"), "0");

    lista.push_back("select 11");
    // The first turn runs only the new entry, number 1. The second finds nothing above it, so the
    // history stays at two rows.
    for (int vez = 0; vez < 2; ++vez) TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    // Ordered by the registry's serial key rather than by script number, so the order of insertion
    // is checked too.
    EXPECT_EQ(Ler(*con, "select scr_cd_id, scr_ds_script from sistema_script order by scr_cd_registro"),
              (Linhas{{"0", "select 10"}, {"1", "select 11"}}));
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "2");
    EXPECT_EQ(Contar(log.Messages(), "Script executado: 0"), 1);
}

TEST_F(SistemaScriptTest, ExistingRegistryGetsTheOriginFlagByApplicationName) {
    testsupport::PgTestDatabase db(false);
    db.Exec(
        "CREATE TABLE public.sistema_script (scr_cd_registro SERIAL, scr_cd_id INTEGER NOT NULL, scr_ts_cadastro "
        "TIMESTAMP WITHOUT TIME ZONE DEFAULT now(), scr_ts_execucao TIMESTAMP, scr_ts_falha TIMESTAMP, scr_ds_app "
        "VARCHAR(50), scr_ds_versao VARCHAR(50), scr_ds_script TEXT, scr_ds_falha TEXT, scr_ds_md5 VARCHAR(50), "
        "scr_cd_execucoes INTEGER, scr_ts_atualizacao TIMESTAMP WITHOUT TIME zone, CONSTRAINT sistema_script_pkey "
        "PRIMARY KEY(scr_cd_registro))");
    // The first value is a complete SQL literal, quotes included, so that null can be written as
    // well. A name containing "vorantelpay" in any letter case leaves the flag null, and so does a
    // null name, while an empty name gets true.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"'Pumptagio'", "t"},
        {"'MoskariPDV'", "t"},
        {"''", "t"},
        {"'VorantelPay'", "<null>"},
        {"'vorantelpay servidor'", "<null>"},
        {"'xVORANTELPAYx'", "<null>"},
        {"null", "<null>"},
    };
    for (std::size_t i = 0; i < casos.size(); ++i)
        db.Exec("insert into sistema_script (scr_cd_id, scr_ds_app, scr_ds_script, scr_cd_execucoes) values (" +
                std::to_string(i) + ", " + casos[i].first + ", 'select 1', 1)");
    auto con = db.Connect();
    // The table above is created without this column, so finding it after the run shows that the
    // runner added it.
    EXPECT_FALSE(ColunaExiste(*con, "sistema_script", "scr_bl_origem_pdv"));
    // Seven entries against registered numbers 0 to 6: no script is left to run, and what changes
    // comes from bringing the existing table up to date.
    std::vector<std::string> lista(casos.size(), "select 1");

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    EXPECT_TRUE(ColunaExiste(*con, "SISTEMA_SCRIPT", "Scr_Bl_Origem_Pdv"));
    EXPECT_TRUE(ExisteTabela(*con, "sistema_script_historico"));
    const Linhas linhas = Ler(*con, "select scr_bl_origem_pdv from sistema_script order by scr_cd_id");
    ASSERT_EQ(linhas.size(), casos.size()) << "nothing above the registered numbers to run";
    for (std::size_t i = 0; i < casos.size(); ++i) EXPECT_EQ(linhas[i][0], casos[i].second) << casos[i].first;
}

TEST_F(SistemaScriptTest, ColumnCheckAnswersFalseOnMissingObjectsAndErrors) {
    testsupport::PgTestDatabase db(false);
    // PostgreSQL folds unquoted names to lower case, so these are stored as tabela_x and coluna_y.
    // Placing the table in another schema shows that the check is not limited to public.
    db.Exec("create schema outro; create table outro.Tabela_X (Coluna_Y integer)");
    auto con = db.Connect();
    EXPECT_TRUE(ColunaExiste(*con, "tabela_x", "COLUNA_Y"));
    EXPECT_FALSE(ColunaExiste(*con, "tabela_x", "coluna_z"));
    EXPECT_FALSE(ColunaExiste(*con, "tabela_w", "coluna_y"));
    // The quote has to be matched as part of the name. If it ended the SQL literal, the condition
    // behind it would hold for other rows and the answer could be true.
    EXPECT_FALSE(ColunaExiste(*con, "x' or '1'='1", "y"));
    // From here on a query cannot work. The column check reports that as false, so false does not
    // prove that the column is missing, and the column update does not throw either.
    con->Close();
    EXPECT_FALSE(ColunaExiste(*con, "tabela_x", "coluna_y"));
    EXPECT_NO_THROW(AtualizarColunaOrigemPdv(*con));
}

TEST_F(SistemaScriptTest, DeveloperModeRunsTheLinesOfTheTestFile) {
    // The only test that switches developer mode on, so no other test meets this file.
    const std::string arquivo = plat::JoinPath(plat::ExecutableFolder(), "TESTE_SCRIPT.txt");
    // The destructor deletes the file however the test ends, also through an exception, so that it
    // does not stay in the executable's folder.
    struct Remove {
        std::string caminho;
        ~Remove() { std::remove(caminho.c_str()); }
    } remove{arquivo};
    // The text has a byte-order mark and CRLF line ends, and neither may reach a statement. The
    // comment line is dropped, the blank line stays as an empty script, and reading ends at FIM,
    // so "select 2" is not taken.
    testsupport::WriteFile(arquivo,
                           "\xEF\xBB\xBF-- x\r\nselect 'it''s'\r\n\r\nselect 3\r\nselect 4\r\nFIM\r\nselect 2\r\n");
    SetParametros(std::vector<std::string>{plat::ExecutablePath(), "DEBUG"});
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    std::vector<std::string> lista{"select 'da lista'"};

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    // The lines of the file replace the contents of the caller's own vector, so "select 'da
    // lista'" is gone and does not run.
    EXPECT_EQ(lista, (std::vector<std::string>{"select 'it''s'", "", "select 3", "select 4"}));
    // A test list holds no placeholders: it runs past position 2 like any list of statements.
    EXPECT_EQ(Ler(*con,
                  "select scr_cd_id, scr_ds_script, scr_ts_execucao is not null, scr_ts_falha is not null "
                  "from sistema_script order by scr_cd_id"),
              (Linhas{{"0", "select 'it''s'", "t", "f"},
                      {"1", "", "f", "t"},
                      {"2", "select 3", "t", "f"},
                      {"3", "select 4", "t", "f"}}));
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "4");
    const auto mensagens = log.Messages();
    EXPECT_NE(std::ranges::find(mensagens, "Script executado: 0"), mensagens.end());
    // Two blanks follow the dash because the script text between them is empty.
    EXPECT_EQ(Contar(mensagens, "Script NAO executado: 1 -  ### VALIDACAO: "), 1);
    EXPECT_EQ(Contar(mensagens, "AtualizaEstruturaBanco - scripts parados"), 0);
}

TEST_F(SistemaScriptTest, RepairPassOfThePointOfSaleProgram) {
    struct Caso {
        std::string versao;
        bool repara;
    };
    // The version stored in empresa decides whether the repair pass runs. An empty one counts as
    // no permission to repair.
    for (const Caso& caso : {Caso{"26.04.0.9", true}, Caso{"3.0.0.1", false}, Caso{"", false}}) {
        SCOPED_TRACE(caso.versao);
        testsupport::PgTestDatabase db;
        db.Exec("update empresa set VERSAO_MOSKARIPDV = '" + caso.versao + "'");
        auto con = db.Connect();
        std::vector<std::string> lista{"select 1", "select 2", "select 3"};
        // The previous turn of the loop left the point-of-sale title set. It is cleared so that
        // this first run only fills the registry.
        SetTituloAplicacao("");
        TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);
        // Creates both kinds of inconsistency: number 1 has another text and number 0 is missing.
        // Number 2 remains the highest, so a normal run has nothing to do and only the repair pass
        // can bring 0 back.
        db.Exec("update sistema_script set scr_ds_script = 'select 20' where scr_cd_id = 1");
        db.Exec("delete from sistema_script where scr_cd_id = 0");

        SetTituloAplicacao("MoskariPDV");
        const std::size_t antes = log.Messages().size();
        TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

        const auto mensagens = MensagensApos(antes);
        if (caso.repara) {
            EXPECT_EQ(mensagens, (std::vector<std::string>{
                                     "--> AtualizaEstruturaBanco",
                                     "Script - VerificaInconsistencias - INICIO",
                                     "Script inconsistente (nao encontrado): 0 - select 1",
                                     "Script executado: 0",
                                     "Script inconsistente: 1 - select 2",
                                     "Script executado: 1",
                                     "Script - VerificaInconsistencias - FIM",
                                 }));
            // A missing script is inserted as new, with count 1 and no update time. A differing
            // one keeps its row, gets the list's text, count 2 and an update time. Number 2
            // matched and is untouched.
            EXPECT_EQ(Ler(*con,
                          "select scr_cd_id, scr_ds_script, scr_cd_execucoes, scr_ts_atualizacao is not null "
                          "from sistema_script order by scr_cd_id"),
                      (Linhas{{"0", "select 1", "1", "f"}, {"1", "select 2", "2", "t"}, {"2", "select 3", "1", "f"}}));
            // Three executions in the first run plus two repairs. Deleting the registry row of
            // number 0 left its history in place.
            EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "5");
        } else {
            EXPECT_EQ(mensagens, std::vector<std::string>{"--> AtualizaEstruturaBanco"});
            EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "2");
        }
    }
}

TEST_F(SistemaScriptTest, RepairPassStopsAtTheFirstPlaceholderToo) {
    testsupport::PgTestDatabase db;
    db.Exec("update empresa set VERSAO_MOSKARIPDV = '26.04.0.9'");
    auto con = db.Connect();
    std::vector<std::string> lista{"select 0", "select 1", ScriptListPlaceholder('C', 2), "select 3", "select 4"};
    // With the title still empty, this run registers 0 and 1 and stops at the placeholder of
    // position 2.
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);
    // A registry also written by a program that carries every text: 0 differs
    // from ours, 1 is missing, 2 (our placeholder) and 3 are missing, 4 differs.
    db.Exec("delete from sistema_script where scr_cd_id = 1");
    db.Exec("update sistema_script set scr_ds_script = 'select 10' where scr_cd_id = 0");
    // Number 4 becomes the highest, so the normal run would start at 5, past the end of the list.
    // Whatever is executed next therefore comes from the repair pass.
    db.Exec(
        "insert into sistema_script (scr_cd_id, scr_ds_script, scr_bl_origem_pdv, scr_cd_execucoes, "
        "scr_ts_execucao) values (4, 'select 14', true, 1, now())");
    SetTituloAplicacao("MoskariPDV");
    const std::size_t antes = log.Messages().size();

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    // The repair pass ends at the placeholder without a stop line. Numbers 3 and 4 are not
    // reported, although one is missing and the other differs.
    EXPECT_EQ(MensagensApos(antes), (std::vector<std::string>{
                                        "--> AtualizaEstruturaBanco",
                                        "Script - VerificaInconsistencias - INICIO",
                                        "Script inconsistente: 0 - select 0",
                                        "Script executado: 0",
                                        "Script inconsistente (nao encontrado): 1 - select 1",
                                        "Script executado: 1",
                                        "Script - VerificaInconsistencias - FIM",
                                    }));
    EXPECT_EQ(Ler(*con, "select scr_cd_id, scr_ds_script, scr_cd_execucoes from sistema_script order by scr_cd_id"),
              (Linhas{{"0", "select 0", "2"}, {"1", "select 1", "1"}, {"4", "select 14", "1"}}));
    // The first run wrote 0 and 1, and the repair pass added 0 and 1 again, in list order.
    EXPECT_EQ(Valor(*con,
                    "select string_agg(sch_cd_id::text, ',' order by sch_cd_registro) from "
                    "sistema_script_historico"),
              "0,1,0,1");
}

TEST_F(SistemaScriptTest, AFailureBeforeAnyScriptLeavesOneLogLine) {
    struct Caso {
        const char* nome;
        std::string preparo;
        bool emTransacao;
        std::string linha;
    };
    // The second case works because a composite type takes up a relation name in PostgreSQL
    // without being a table, so creating the history table collides with it. In the third the
    // runner refuses an open transaction, where a concurrent index build could not run.
    const std::vector<Caso> casos = {
        {"registro ilegivel", "create table sistema_script (x integer)", false,
         "AtualizaEstruturaBanco - scripts nao executados: EDatabaseError: column \"scr_cd_id\" does not exist"},
        {"tabelas nao criaveis", "create type sistema_script_historico as (x integer)", false,
         "AtualizaEstruturaBanco - scripts nao executados: EDatabaseError: relation \"sistema_script_historico\" "
         "already exists"},
        {"conexao em transacao", "", true,
         "AtualizaEstruturaBanco - scripts nao executados: EDatabaseError: a conexao esta em transacao; os scripts "
         "rodam fora de transacao"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        testsupport::PgTestDatabase db(false);
        if (!caso.preparo.empty()) db.Exec(caso.preparo);
        auto con = db.Connect();
        if (caso.emTransacao) con->StartTransaction();
        // The only script creates a table, so the absence of that table afterwards shows that the
        // script did not take effect.
        std::vector<std::string> lista{"create table nao_deve_existir (x integer)"};
        const std::size_t antes = log.Messages().size();

        TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

        // The call is not guarded, so the test also requires that the error ends up in the log
        // instead of being thrown at the caller.
        EXPECT_EQ(MensagensApos(antes), (std::vector<std::string>{"--> AtualizaEstruturaBanco", caso.linha}));
        if (caso.emTransacao) con->Rollback();
        EXPECT_FALSE(ExisteTabela(*con, "nao_deve_existir"));
    }
}
