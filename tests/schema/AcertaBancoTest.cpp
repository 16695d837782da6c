/*
 * Runs AcertaBanco against throw-away databases and judges it by what it leaves behind: the two
 * counters in empresa, the rows of sistema_script, the database's time zone, some sequences and
 * the log. A test brings the database into a state, notes how many messages the log holds, makes
 * the call and then reads only the messages added since. The calls work through two script lists,
 * services and PDV, where a failing entry is logged and passed over. An error at the time zone, in
 * contrast, ends the call before the later steps.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "schema/AcertaBancoSupport.h"
#include "schema/ScriptLists.h"
#include "schema/ucAcertaBanco.h"
#include "schema/ucSistemaScriptBusiness.h"

using acerta_teste::Contar;
using acerta_teste::Ler;
using acerta_teste::Linhas;
using acerta_teste::Tem;
using acerta_teste::Valor;

namespace {

// These constants are beginnings of log lines. Contar counts lines by such a beginning; Tem wants
// the whole line, so the tests append the number or text first.
const char* const kNaoExecutado = "Script nao executado: ";
const char* const kPuladasS = "Scripts sem texto nao enviados (lista S): ";
const char* const kPuladasP = "Scripts sem texto nao enviados (lista P): ";
const char* const kAtualizaPdv = "UPDATE EMPRESA SET IDSCRIPTPDV";
const char* const kParadaRecentes =
    "AtualizaEstruturaBanco - scripts parados na posicao 2: texto nao incluido nesta versao";

}  // namespace

class AcertaBancoTest : public acerta_teste::AcertaBancoTeste {};

// The first call starts with a null services counter and no registry, so both lists are open. The
// second one finds the registry rows the first one left and must change nothing more.
TEST_F(AcertaBancoTest, UnpreparedStationIsPreparedAtTheFirstCallAndLeftAloneAtTheNext) {
    testsupport::PgTestDatabase db(true, {"unprepared.sql"});
    auto con = db.Connect();
    // Without this precondition the column checks after the call would also pass on a database
    // that already had them.
    ASSERT_FALSE(ColunaExiste(*con, "bombas", "bic_bl_sem_parar"));
    ASSERT_EQ(Valor(*con, "select coalesce(idscriptservicos::text, '<null>') || '/' || idscriptpdv from empresa"),
              "<null>/0");

    AcertaBanco(con.get());

    for (const auto& [tabela, coluna] :
         std::vector<std::pair<const char*, const char*>>{{"bombas", "bic_bl_sem_parar"},
                                                          {"bombas", "bic_ds_ip_sem_parar"},
                                                          {"abastecimentos", "abt_cd_status_sem_parar"},
                                                          {"abastecimento_pre_pago", "abp_cd_integracao"},
                                                          {"empresa", "unn_cd_codigo_sem_parar"}})
        EXPECT_TRUE(ColunaExiste(*con, tabela, coluna)) << tabela << "." << coluna;
    // The foreign key and the index come from services entries of their own, which need the table
    // and column handled by the entries before them; a count of 1 shows that each took effect.
    EXPECT_EQ(Valor(*con, "select count(*) from pg_constraint where conname = 'abastecimento_pre_pago_fk'"), "1");
    EXPECT_EQ(Valor(*con,
                    "select count(*) from pg_indexes where indexname = "
                    "'abastecimento_pre_pago_abp_cd_abastecimento_idx'"),
              "1");
    // The services counter stops at its first placeholder; the PDV list's position 0 is one.
    EXPECT_EQ(Valor(*con, "select idscriptservicos || '/' || idscriptpdv from empresa"), "2/0");
    EXPECT_EQ(acerta_teste::ConfiguracaoDoBanco(*con), "TimeZone=GMT 3");
    // These two rows, both flagged as PDV origin, are what closes the lists for the second call.
    EXPECT_EQ(Ler(*con, "select scr_cd_id, scr_bl_origem_pdv from sistema_script order by scr_cd_id"),
              (Linhas{{"0", "t"}, {"1", "t"}}));

    const auto mensagens = log.Messages();
    // The services list has 297 positions and 18 of them carry a text, which leaves 279 skipped.
    EXPECT_TRUE(Tem(mensagens, std::string(kPuladasS) + "279"));
    // The PDV list has 1998 positions and 57 of them carry a text, which leaves 1941 skipped.
    EXPECT_TRUE(Tem(mensagens, std::string(kPuladasP) + "1941"));
    EXPECT_TRUE(Tem(mensagens,
                    "Script nao executado: ALTER TABLE public.nfce   ALTER COLUMN nfc_tx_motivo DROP NOT NUeLL;  ### "
                    "VALIDACAO: syntax error at or near \"NUeLL\""));
    EXPECT_EQ(Contar(mensagens, "ERRO->"), 0);

    // The registry now holds flagged rows: no list entry is sent any more.
    const std::size_t antes = log.Messages().size();
    AcertaBanco(con.get());
    EXPECT_EQ(MensagensApos(antes), (std::vector<std::string>{"--> AtualizaEstruturaBanco", kParadaRecentes}));
    EXPECT_EQ(Valor(*con, "select idscriptservicos || '/' || idscriptpdv from empresa"), "2/0");
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "2");
}

// A counter is the position at which its list starts. Entries with a text are sent even beyond a
// placeholder, but the stored counter stops at the first placeholder, so that position is met
// again by a later call. Each case changes one counter of the prepared station and checks the new
// counters, the number of failures and the skipped totals against each other.
TEST_F(AcertaBancoTest, CountersMoveOnlyUpToTheFirstPlaceholderAndNeverDown) {
    struct Caso {
        const char* nome;
        const char* preparo;   // on the prepared station: services 297, PDV 1998
        const char* contador;  // "idscriptservicos/idscriptpdv" afterwards
        long falhas;           // "Script nao executado" lines: the entries sent that failed
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;  // beginnings of lines that must not be there
        bool reescrita;                     // whether a counter UPDATE rewrote the company row
        const char* consulta = nullptr;     // one more check
        const char* esperado = nullptr;
    };
    // Entries the build carries: S 0 1 44 48 57 60 129 142 202 203 210-216 252; on this station every
    // one fails but S48 (the sequence repair's text) and, without the column, S0.
    // PDV from 1050: P1050-P1068, 1098, 1295, 1403, 1404, 1406, 1414, 1415, 1701, 1702, 1718, 1720 and
    // C0 C1 C94 C152, all failing; from 0 also P26 ... P984, all failing but P572 and P629.
    const std::vector<Caso> casos = {
        {"servicos nulo",
         "UPDATE empresa SET idscriptservicos = NULL",
         "2/1998",
         17,
         {std::string(kPuladasS) + "279"},
         {kPuladasP, kAtualizaPdv},
         true},
        {"servicos sem coluna",
         "ALTER TABLE empresa DROP COLUMN idscriptservicos",
         "2/1998",
         16,
         {std::string(kPuladasS) + "279"},
         {kPuladasP},
         true},
        {"servicos 210",
         "UPDATE empresa SET idscriptservicos = 210",
         "217/1998",
         8,
         {std::string(kPuladasS) + "79",
          "Script nao executado: ALTER TABLE public.abastecimento_pre_pago ADD abp_cd_integracao integer ### "
          "VALIDACAO: column \"abp_cd_integracao\" of relation \"abastecimento_pre_pago\" already exists"},
         {kPuladasP},
         true},
        {"servicos no fim", "", "297/1998", 0, {}, {kPuladasS, kPuladasP, kAtualizaPdv}, false},
        {"servicos acima da lista",
         "UPDATE empresa SET idscriptservicos = 300; INSERT INTO descontinuidade_encerrante VALUES (50)",
         "300/1998",
         0,
         {},
         {kPuladasS},
         false,
         "select last_value from descontinuidade_encerrante_id_descontinuidade_seq",
         "50"},
        {"servicos negativo",
         "UPDATE empresa SET idscriptservicos = -5",
         "-5/1998",
         15,
         {std::string(kPuladasS) + "276"},
         {},
         false},
        {"pdv zero",
         "UPDATE empresa SET idscriptpdv = 0",
         "297/0",
         52,  // the station has fechacaixa, itemped and funcionarios.inativo
         {std::string(kPuladasP) + "1941"},
         {kPuladasS, kAtualizaPdv},
         false},
        {"pdv 1050",
         "UPDATE empresa SET idscriptpdv = 1050",
         "297/1069",
         33,  // the station has itemped
         {std::string(kPuladasP) + "914", "UPDATE EMPRESA SET IDSCRIPTPDV = 1069",
          "Script nao executado: 1 ### VALIDACAO: syntax error at or near \"1\"",
          "Script nao executado: 19 ### VALIDACAO: syntax error at or near \"19\""},
         {},
         true},
        {"pdv acima da lista",
         "UPDATE empresa SET idscriptpdv = 2000",
         "297/2000",
         0,
         {},
         {kPuladasP, kAtualizaPdv},
         false},
        {"pdv negativo",
         "UPDATE empresa SET idscriptpdv = -5",
         "297/-5",
         52,  // the station has fechacaixa, itemped and funcionarios.inativo
         {std::string(kPuladasP) + "1936"},
         {kAtualizaPdv},
         false},
        {"pdv sem coluna",
         "ALTER TABLE empresa DROP COLUMN idscriptpdv",
         "<sem coluna>",
         52,  // the station has fechacaixa, itemped and funcionarios.inativo
         {std::string(kPuladasP) + "1941"},
         {kAtualizaPdv, "ERRO->"},
         false,
         "select count(*) filter (where scr_bl_origem_pdv) || '/' || count(*) from sistema_script",
         "2/2"},
    };
    // Each case gets its own database, because a call leaves flagged registry rows that would keep
    // the lists closed for the next case. From services 210, for example, 87 positions remain: 8
    // carry a text and all fail, 79 are skipped, and the counter stops at 217, the first
    // placeholder after 210-216. From -5 the totals fit a start at position 5: 276 skipped and 15
    // failed leave out S0, S1 and three placeholders, besides S48, which succeeds.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        testsupport::PgTestDatabase db;
        auto con = db.Connect();
        // An empty preparo leaves the station as it is, with both counters at the ends of their
        // lists.
        if (*caso.preparo) con->ExecSQL(caso.preparo);
        // PostgreSQL gives a row a new xmin with each UPDATE, even one that writes the same
        // values, so comparing it shows a needless rewrite that the counters alone would hide. It
        // is read after the preparation, whose own UPDATE must not count.
        const std::string versaoLinha = Valor(*con, "select xmin from empresa");
        const std::size_t antes = log.Messages().size();

        AcertaBanco(con.get());

        const auto mensagens = MensagensApos(antes);
        // Selecting a dropped column would make the test's own query fail, so a marker stands in
        // for the counters in that case.
        const bool semColuna = !ColunaExiste(*con, "empresa", "idscriptpdv");
        EXPECT_EQ(semColuna ? "<sem coluna>"
                            : Valor(*con,
                                    "select coalesce(idscriptservicos::text, '<null>') || '/' || "
                                    "coalesce(idscriptpdv::text, '<null>') from empresa"),
                  caso.contador);
        // From PDV position 0 the figure is 52: 57 entries carry a text, P572 and P629 succeed,
        // and so do the three whose table or column this station has. From 1050 it is 34 entries
        // less the one index on itemped, hence 33.
        EXPECT_EQ(Contar(mensagens, kNaoExecutado), caso.falhas);
        // Lines that must be there are compared whole, while those that must be absent are given
        // by their beginning, so that no number or text after it can slip through.
        for (const std::string& linha : caso.presentes) EXPECT_TRUE(Tem(mensagens, linha)) << linha;
        for (const std::string& inicio : caso.ausentes) EXPECT_EQ(Contar(mensagens, inicio), 0) << inicio;
        EXPECT_EQ(Contar(mensagens, "ERRO->"), 0);
        // The gate was open: the time zone is set at every call, also when no entry was due.
        EXPECT_EQ(acerta_teste::ConfiguracaoDoBanco(*con), "TimeZone=GMT 3");
        // The row may change only when a counter really moves; with PDV at 0 the very first
        // position is a placeholder and no UPDATE is due.
        EXPECT_EQ(Valor(*con, "select xmin from empresa") != versaoLinha, caso.reescrita);
        if (caso.consulta) {
            EXPECT_EQ(Valor(*con, caso.consulta), caso.esperado);
        }
    }
}

// One flagged row in the registry is enough to close both lists. Under the PDV program's title the
// PDV list still runs, while the services list stays closed in both cases.
TEST_F(AcertaBancoTest, AFlaggedRegistryRowKeepsBothListsClosedOutsideThePointOfSaleProgram) {
    struct Caso {
        const char* titulo;
        bool pdvRoda;
    };
    // The title is set before the call because it decides whether the PDV list passes the gate.
    for (const Caso& caso : {Caso{"", false}, Caso{"MoskariPDV", true}}) {
        SCOPED_TRACE(caso.titulo);
        SetTituloAplicacao(caso.titulo);
        testsupport::PgTestDatabase db;
        auto con = db.Connect();
        // Both counters are set so that entries would be due; a silent list is then the work of
        // the gate and not of a counter at its end. The rows with 50 and 120 give the later
        // repairs something to move.
        con->ExecSQL(
            "UPDATE empresa SET idscriptservicos = NULL, idscriptpdv = 0;"
            "CREATE TABLE sistema_script (scr_cd_registro serial PRIMARY KEY, scr_cd_id integer NOT NULL, "
            "scr_ts_cadastro timestamp DEFAULT now(), scr_ts_execucao timestamp, scr_ts_falha timestamp, "
            "scr_ds_app varchar(50), scr_ds_versao varchar(50), scr_ds_script text, scr_ds_falha text, "
            "scr_ds_md5 varchar(50), scr_cd_execucoes integer, scr_ts_atualizacao timestamp, "
            "scr_bl_origem_pdv boolean);"
            "INSERT INTO sistema_script (scr_cd_id, scr_ds_app, scr_bl_origem_pdv) VALUES (0, 'MoskariPDV', true);"
            "INSERT INTO descontinuidade_encerrante VALUES (50);"
            "INSERT INTO pedido (codi) VALUES ('120')");
        const std::size_t antes = log.Messages().size();

        AcertaBanco(con.get());

        const auto mensagens = MensagensApos(antes);
        EXPECT_EQ(Contar(mensagens, kPuladasS), 0);
        EXPECT_EQ(Contar(mensagens, kPuladasP), caso.pdvRoda ? 1 : 0);
        // The 52 failures are those of the PDV list from position 0. The services list would add
        // its own 17 if its gate were open, so the exact figure also shows that it stayed closed.
        EXPECT_EQ(Contar(mensagens, kNaoExecutado), caso.pdvRoda ? 52 : 0);
        EXPECT_EQ(Contar(mensagens, "ERRO->"), 0);
        EXPECT_EQ(Valor(*con, "select coalesce(idscriptservicos::text, '<null>') || '/' || idscriptpdv from empresa"),
                  "<null>/0");
        // Only the services side sets the time zone, and only through its own gate.
        EXPECT_EQ(acerta_teste::ConfiguracaoDoBanco(*con), "");
        // The sequence repair, the numbered runner (from number 1) and the repairs still run.
        EXPECT_EQ(Valor(*con, "select last_value from descontinuidade_encerrante_id_descontinuidade_seq"), "50");
        // Row 0 is the one inserted above; row 1 was added by the call.
        EXPECT_EQ(Ler(*con, "select scr_cd_id from sistema_script order by scr_cd_id"), (Linhas{{"0"}, {"1"}}));
        EXPECT_EQ(Valor(*con, "select nextval('pedido_codi_seq')"), "121");
    }
}

// An entry that fails as a command is tried again as a query. Both attempts must reach the server,
// but the log gets a single failure line, with the message of the first.
TEST_F(AcertaBancoTest, AFailingPdvEntryIsTriedAsCommandThenAsQueryAndLoggedOnceWithTheFirstMessage) {
    testsupport::PgTestDatabase db;
    auto con = db.Connect();
    // Each attempt draws from a sequence (kept across the failure) and fails with its number.
    con->ExecSQL(
        "UPDATE empresa SET idscriptpdv = 26;"
        "CREATE SEQUENCE tentativas;"
        "INSERT INTO funcionarios (inativo) VALUES (NULL);"
        "CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'tentativa %', nextval('tentativas'); END $$;"
        "CREATE TRIGGER recusa BEFORE UPDATE ON funcionarios FOR EACH ROW EXECUTE FUNCTION recusa()");
    const std::size_t antes = log.Messages().size();

    AcertaBanco(con.get());

    // This is the text at PDV position 26, where the counter was set to start. The row with a null
    // inativo makes it match something; without a matching row the trigger would not fire and the
    // entry would succeed.
    const std::string entrada = "UPDATE FUNCIONARIOS SET INATIVO = 'N' WHERE INATIVO IS NULL";
    const auto mensagens = MensagensApos(antes);
    // A value drawn with nextval is not given back when the statement fails, so 2 means exactly
    // two attempts.
    EXPECT_EQ(Valor(*con, "select last_value from tentativas"), "2");
    EXPECT_EQ(Contar(mensagens, entrada), 1) << "written to the log once, before it runs";
    EXPECT_EQ(Contar(mensagens, kNaoExecutado + entrada), 1);
    // "tentativa 2" here would mean that the second attempt's message had replaced the first.
    EXPECT_TRUE(Tem(mensagens, kNaoExecutado + entrada + " ### VALIDACAO: tentativa 1"));
    // The counter still moves on, to the next placeholder.
    EXPECT_EQ(Valor(*con, "select idscriptpdv from empresa"), "27");
    // The trigger's exception undid the update in both attempts, so the row keeps its null.
    EXPECT_EQ(Valor(*con, "select inativo is null from funcionarios"), "t");
}

// PostgreSQL lets only the owner or a superuser change a database's settings. The role gets every
// other right the later steps could need, so the missing ownership is the sole reason for the call
// to end.
TEST_F(AcertaBancoTest, ARoleThatDoesNotOwnTheDatabaseEndsTheCallAtTheTimeZone) {
    // Dropped after the database that holds its grants is gone.
    struct PapelTemporario {
        // Roles belong to the whole server and not to one database, so the process id keeps test
        // runs side by side from meeting under one name.
        std::string nome = "pt_acerta_r_" + std::to_string(::getpid());
        ~PapelTemporario() {
            // An exception that left a destructor would end the process, so a failed clean-up is
            // swallowed here.
            try {
                plat::PgConnection servidor;
                servidor.Open(testsupport::PgTestDatabase::Settings("postgres"));
                servidor.ExecSQL("DROP ROLE IF EXISTS " + nome);
            } catch (...) {
                // The server goes away with the test run anyway.
            }
        }
    } papel;
    // Declared after papel and therefore destroyed before it: the server refuses to drop a role
    // while grants in a database still refer to it.
    testsupport::PgTestDatabase db;
    auto admin = db.Connect();
    admin->ExecSQL("CREATE ROLE " + papel.nome + " LOGIN PASSWORD 'senha_teste'");
    // Everything the later steps would need, so that only the ownership is missing.
    admin->ExecSQL("GRANT USAGE, CREATE ON SCHEMA public, movimento TO " + papel.nome +
                   "; GRANT ALL ON ALL TABLES IN SCHEMA public, movimento TO " + papel.nome +
                   "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public, movimento TO " + papel.nome +
                   "; UPDATE empresa SET idscriptpdv = 1050;"
                   "INSERT INTO descontinuidade_encerrante VALUES (50); INSERT INTO pedido (codi) VALUES ('120')");
    {
        // A second connection under the role's name makes the call, while admin stays connected to
        // look at the result with full rights.
        auto settings = testsupport::PgTestDatabase::Settings(db.Name());
        settings.user = papel.nome;
        settings.password = "senha_teste";
        plat::PgConnection con;
        con.Open(settings);
        const std::size_t antes = log.Messages().size();

        AcertaBanco(&con);

        // The list of new messages is compared whole. The services counter is at its end, so no
        // skipped or failed entry adds a line before the error.
        EXPECT_EQ(
            MensagensApos(antes),
            (std::vector<std::string>{"ERRO->UtilsDB.AcertaBanco - ERRO - must be owner of database " + db.Name()}));
    }
    // Neither the sequence repair, the PDV list, the numbered runner nor the repairs ran.
    EXPECT_EQ(Valor(*admin, "select last_value from descontinuidade_encerrante_id_descontinuidade_seq"), "1");
    // PDV 1050 would have moved to 1069 had the list run.
    EXPECT_EQ(Valor(*admin, "select idscriptpdv from empresa"), "1050");
    EXPECT_EQ(Valor(*admin, "select count(*) from information_schema.tables where table_name = 'sistema_script'"), "0");
    // 1/false is a sequence from which nothing was ever drawn. The order with key 120 was inserted
    // with an explicit key and did not touch it.
    EXPECT_EQ(Valor(*admin, "select last_value || '/' || is_called from pedido_codi_seq"), "1/false");
    EXPECT_EQ(acerta_teste::ConfiguracaoDoBanco(*admin), "");
}

// The name of the connected database becomes part of an ALTER DATABASE statement, which takes no
// parameters. A name that contains quotes, a semicolon and a comment mark shows whether it is
// quoted as an identifier.
TEST_F(AcertaBancoTest, TheDatabaseNameGoesIntoTheTimeZoneStatementOnlyAsAName) {
    // A name with blanks, quotes and a statement separator; dropped at the end.
    struct BancoDeNomeEstranho {
        // The raw name is for the connection settings, which take it as it is.
        std::string nome = "pt_acerta_" + std::to_string(::getpid()) + " \"x\" 'y'; --";
        // The form for SQL text: the whole name stands in double quotes and each double quote
        // inside is doubled, so \"x\" becomes \"\"x\"\". Single quotes, the semicolon and the
        // dashes need no change there.
        std::string citado = "\"pt_acerta_" + std::to_string(::getpid()) + " \"\"x\"\" 'y'; --\"";
        ~BancoDeNomeEstranho() {
            try {
                plat::PgConnection servidor;
                servidor.Open(testsupport::PgTestDatabase::Settings("postgres"));
                // FORCE ends sessions still open on the database, which would otherwise block the
                // drop.
                servidor.ExecSQL("DROP DATABASE IF EXISTS " + citado + " WITH (FORCE)");
            } catch (...) {
                // The server goes away with the test run anyway.
            }
        }
    } banco;
    {
        // CREATE DATABASE has to be sent from another database, hence the short connection to
        // postgres.
        plat::PgConnection servidor;
        servidor.Open(testsupport::PgTestDatabase::Settings("postgres"));
        servidor.ExecSQL("CREATE DATABASE " + banco.citado);
    }
    plat::PgConnection con;
    con.Open(testsupport::PgTestDatabase::Settings(banco.nome));
    // The counters equal the list sizes, so no entry is due. The tables of the later repairs do
    // not exist here, which is why only the time zone is checked.
    con.ExecSQL(
        "CREATE TABLE empresa (idscriptservicos integer, idscriptpdv integer); INSERT INTO empresa VALUES (297, 1998)");

    AcertaBanco(&con);

    EXPECT_EQ(acerta_teste::ConfiguracaoDoBanco(con), "TimeZone=GMT 3");
}

// A null pointer and a connection that was never opened must end the same way, with one log line
// and no exception.
TEST_F(AcertaBancoTest, WithoutAConnectionOnlyOneLineIsWritten) {
    plat::PgConnection fechada;
    // The cast gives both elements of the braced list the same type; a bare nullptr beside a
    // pointer would not compile.
    for (plat::PgConnection* con : {static_cast<plat::PgConnection*>(nullptr), &fechada}) {
        const std::size_t antes = log.Messages().size();
        AcertaBanco(con);
        EXPECT_EQ(MensagensApos(antes),
                  (std::vector<std::string>{"ERRO->UtilsDB.AcertaBanco - ERRO - sem conexao com o banco de dados"}));
    }
}
