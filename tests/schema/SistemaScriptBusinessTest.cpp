#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/ucGlobal.h"
#include "framework/ucUtilsDB.h"
#include "platform/Paths.h"
#include "platform/PgQuery.h"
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
        for (int c = 0; c < q.FieldCount(); ++c) l.push_back(q.Fields(c).IsNull() ? "<null>" : q.Fields(c).RawText());
        linhas.push_back(l);
    }
    return linhas;
}

std::string Valor(plat::PgConnection& con, const std::string& sql) {
    const Linhas l = Ler(con, sql);
    return l.empty() ? "<vazio>" : l[0][0];
}

long Contar(const std::vector<std::string>& mensagens, const std::string& inicio) {
    return std::ranges::count_if(mensagens, [&](const std::string& m) { return m.starts_with(inicio); });
}

}  // namespace

class SistemaScriptTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;

    void SetUp() override {
        SetParametros(std::vector<std::string>{plat::ExecutablePath()});
        SetTituloAplicacao("");
        InicializacaoVariaveis();
        // The scripts are registered under the service's name, not the test program's.
        Aplicacao()->AppDef.InternalName = "Pumptagio";
        Aplicacao()->AppDef.FileVersion = "26.04.1.1";
    }
    void TearDown() override {
        SetParametros(std::vector<std::string>{plat::ExecutablePath()});
        SetTituloAplicacao("");
    }

    // Log messages written from now on.
    std::vector<std::string> MensagensApos(std::size_t jaLidas) const {
        auto m = log.Messages();
        return {m.begin() + static_cast<long>(std::min(jaLidas, m.size())), m.end()};
    }
};

TEST_F(SistemaScriptTest, FirstRunOnTheStationDatabaseRegistersTheWholeRecentList) {
    testsupport::PgTestDatabase db;
    auto con = db.Connect();
    ASSERT_FALSE(ExisteTabela(*con, "sistema_script"));
    const std::size_t antes = log.Messages().size();

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con);

    std::vector<std::string> recentes;
    AdicionaScriptsRecentes(recentes);
    const Linhas linhas = Ler(*con,
                              "select scr_cd_id, scr_ds_script, scr_ds_app, scr_ds_versao, scr_bl_origem_pdv, "
                              "scr_cd_execucoes, scr_ds_md5, scr_ts_execucao is not null, scr_ts_falha is not null, "
                              "coalesce(scr_ds_falha, '<null>'), scr_ts_atualizacao is null "
                              "from sistema_script order by scr_cd_id");
    ASSERT_EQ(linhas.size(), 242u);
    int executados = 0;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        SCOPED_TRACE(l[0]);
        EXPECT_EQ(l[0], std::to_string(i));
        EXPECT_EQ(l[1], recentes[i]);
        EXPECT_EQ(l[2], "Pumptagio");
        EXPECT_EQ(l[3], "26.04.1.1");
        EXPECT_EQ(l[4], "t");
        EXPECT_EQ(l[5], "1");
        EXPECT_EQ(l[6], "<null>");
        EXPECT_EQ(l[10], "t");
        const bool executou = l[7] == "t";
        EXPECT_NE(executou, l[8] == "t") << "exactly one of execution and failure time";
        if (executou) {
            ++executados;
            EXPECT_EQ(l[9], "<null>");
        } else {
            EXPECT_NE(l[9], "<null>");
            EXPECT_NE(l[9], "");
        }
    }
    // Number 0 needs itemped, which this database lacks; 1 adds a column that is already there.
    EXPECT_EQ(linhas[0][9], "relation \"public.itemped\" does not exist");
    EXPECT_EQ(linhas[1][9], "column \"sre_bl_aplicacao\" of relation \"sistema_registro\" already exists");
    EXPECT_EQ(linhas[2][9], "syntax error at or near \"PENDENTE\"");

    // One history row per execution, with the same text and outcome.
    EXPECT_EQ(Valor(*con,
                    "select count(*) from sistema_script s join sistema_script_historico h on h.sch_cd_id = "
                    "s.scr_cd_id and h.sch_ds_script = s.scr_ds_script and h.sch_ds_falha = coalesce(s.scr_ds_falha, "
                    "'') and h.sch_ds_app = 'Pumptagio' and h.sch_ds_versao = '26.04.1.1'"),
              "242");
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "242");

    const auto mensagens = MensagensApos(antes);
    ASSERT_FALSE(mensagens.empty());
    EXPECT_EQ(mensagens.front(), "--> AtualizaEstruturaBanco");
    EXPECT_EQ(Contar(mensagens, "Script executado: "), executados);
    EXPECT_EQ(Contar(mensagens, "Script NAO executado: "), 242 - executados);
    EXPECT_NE(std::ranges::find(mensagens,
                                "Script NAO executado: 2 - PENDENTE lista C posicao 2 ### VALIDACAO: "
                                "syntax error at or near \"PENDENTE\""),
              mensagens.end());
    EXPECT_EQ(Contar(mensagens, "Script falha ao registra"), 0);

    // A second start finds 241 registered and runs nothing.
    const std::size_t depois = log.Messages().size();
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con);
    EXPECT_EQ(MensagensApos(depois), std::vector<std::string>{"--> AtualizaEstruturaBanco"});
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "242");
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "242");
}

TEST_F(SistemaScriptTest, ConcurrentIndexOfNumberZeroIsBuiltWhereTheTableExists) {
    testsupport::PgTestDatabase db(false);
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
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "242");
}

TEST_F(SistemaScriptTest, StatementsAndMessagesAreStoredIntactAndEachRunsAlone) {
    struct Caso {
        std::string script;
        bool executa;
        std::string falha;
    };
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
    for (const auto& c : casos) lista.push_back(c.script);
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    const Linhas linhas = Ler(*con,
                              "select s.scr_ds_script, s.scr_ts_execucao is not null, coalesce(s.scr_ds_falha, "
                              "'<null>'), h.sch_ds_script, h.sch_ds_falha from sistema_script s join "
                              "sistema_script_historico h on h.sch_cd_id = s.scr_cd_id order by s.scr_cd_id");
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
            EXPECT_NE(linhas[i][2].find(c.falha), std::string::npos) << linhas[i][2];
            EXPECT_EQ(linhas[i][4], linhas[i][2]);
        }
    }
    const auto mensagens = log.Messages();
    EXPECT_NE(std::ranges::find(mensagens, "Script executado: 0"), mensagens.end());
    EXPECT_NE(std::ranges::find(mensagens, "Script NAO executado: 2 - select 'x ### VALIDACAO: " + linhas[2][2]),
              mensagens.end());
}

TEST_F(SistemaScriptTest, RegistryWhoseHighestNumberIsZeroGoesOnWithOne) {
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    std::vector<std::string> lista{"select 10"};
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);
    ASSERT_EQ(Valor(*con, "select string_agg(scr_cd_id::text, ',') from sistema_script"), "0");

    lista.push_back("select 11");
    for (int vez = 0; vez < 2; ++vez) TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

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
    EXPECT_FALSE(ColunaExiste(*con, "sistema_script", "scr_bl_origem_pdv"));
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
    db.Exec("create schema outro; create table outro.Tabela_X (Coluna_Y integer)");
    auto con = db.Connect();
    EXPECT_TRUE(ColunaExiste(*con, "tabela_x", "COLUNA_Y"));
    EXPECT_FALSE(ColunaExiste(*con, "tabela_x", "coluna_z"));
    EXPECT_FALSE(ColunaExiste(*con, "tabela_w", "coluna_y"));
    EXPECT_FALSE(ColunaExiste(*con, "x' or '1'='1", "y"));
    con->Close();
    EXPECT_FALSE(ColunaExiste(*con, "tabela_x", "coluna_y"));
    EXPECT_NO_THROW(AtualizarColunaOrigemPdv(*con));
}

TEST_F(SistemaScriptTest, DeveloperModeRunsTheLinesOfTheTestFile) {
    // The only test that switches developer mode on, so no other test meets this file.
    const std::string arquivo = plat::JoinPath(plat::ExecutableFolder(), "TESTE_SCRIPT.txt");
    struct Remove {
        std::string caminho;
        ~Remove() { std::remove(caminho.c_str()); }
    } remove{arquivo};
    testsupport::WriteFile(arquivo, "\xEF\xBB\xBF-- x\r\nselect 'it''s'\r\n\r\nFIM\r\nselect 2\r\n");
    SetParametros(std::vector<std::string>{plat::ExecutablePath(), "DEBUG"});
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    std::vector<std::string> lista{"select 'da lista'"};

    TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

    EXPECT_EQ(lista, (std::vector<std::string>{"select 'it''s'", ""}));
    EXPECT_EQ(Ler(*con,
                  "select scr_cd_id, scr_ds_script, scr_ts_execucao is not null, scr_ts_falha is not null "
                  "from sistema_script order by scr_cd_id"),
              (Linhas{{"0", "select 'it''s'", "t", "f"}, {"1", "", "f", "t"}}));
    EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "2");
    const auto mensagens = log.Messages();
    EXPECT_NE(std::ranges::find(mensagens, "Script executado: 0"), mensagens.end());
    EXPECT_EQ(Contar(mensagens, "Script NAO executado: 1 -  ### VALIDACAO: "), 1);
}

TEST_F(SistemaScriptTest, RepairPassOfThePointOfSaleProgram) {
    struct Caso {
        std::string versao;
        bool repara;
    };
    for (const Caso& caso : {Caso{"26.04.0.9", true}, Caso{"3.0.0.1", false}, Caso{"", false}}) {
        SCOPED_TRACE(caso.versao);
        testsupport::PgTestDatabase db;
        db.Exec("update empresa set VERSAO_MOSKARIPDV = '" + caso.versao + "'");
        auto con = db.Connect();
        std::vector<std::string> lista{"select 1", "select 2", "select 3"};
        SetTituloAplicacao("");
        TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);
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
            EXPECT_EQ(Ler(*con,
                          "select scr_cd_id, scr_ds_script, scr_cd_execucoes, scr_ts_atualizacao is not null "
                          "from sistema_script order by scr_cd_id"),
                      (Linhas{{"0", "select 1", "1", "f"}, {"1", "select 2", "2", "t"}, {"2", "select 3", "1", "f"}}));
            EXPECT_EQ(Valor(*con, "select count(*) from sistema_script_historico"), "5");
        } else {
            EXPECT_EQ(mensagens, std::vector<std::string>{"--> AtualizaEstruturaBanco"});
            EXPECT_EQ(Valor(*con, "select count(*) from sistema_script"), "2");
        }
    }
}

TEST_F(SistemaScriptTest, AFailureBeforeAnyScriptLeavesOneLogLine) {
    struct Caso {
        const char* nome;
        std::string preparo;
        bool emTransacao;
        std::string linha;
    };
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
        std::vector<std::string> lista{"create table nao_deve_existir (x integer)"};
        const std::size_t antes = log.Messages().size();

        TSistemaScriptBusiness::AtualizaEstruturaBanco(*con, &lista);

        EXPECT_EQ(MensagensApos(antes), (std::vector<std::string>{"--> AtualizaEstruturaBanco", caso.linha}));
        if (caso.emTransacao) con->Rollback();
        EXPECT_FALSE(ExisteTabela(*con, "nao_deve_existir"));
    }
}
