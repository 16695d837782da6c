/*
 * Runs the terminal DAO against a PostgreSQL test database and pins both the SQL it sends and the
 * values it gives back. SetUp adds three terminals to the seed, then a test calls the DAO on the
 * fixture's connection while a statement recorder or log capture watches what goes out. Other
 * tests cover the entity map behind the generic reads and writes, the masking of secrets in the
 * logged INSERT, and updates and deletes on a table keyed by two columns. SQL texts are compared
 * character by character, so spacing counts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/ucPdvDao.h"
#include "domain/ucRegistroEntidades.h"
#include "domain/ucSubPrazo.h"
#include "framework/ucGenericDao.h"
#include "platform/PgQuery.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

// Terminals beside the seed's '01' (cashier, no account): a mobile one with
// an account, an empty BR Vibra code and terminal number 7; a mobile one with
// nulls; a forecourt one holding terminal number ' 7'.
class PdvTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    // Members are built in this order and destroyed in reverse: con is opened from db and dao is
    // bound to *con, so db must stay ahead of con and con ahead of dao.
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TPdvDao dao{*con};

    void SetUp() override {
        // Terminal '02' has idq 20 and number '7', '04' has idq 40 and number ' 7', while '03'
        // gets no configpista row and so cannot be found by number.
        db.Exec(
            "INSERT INTO pdv (idq, pdv, codpdv, tipo, pdv_cd_conta, pdv_ds_br_vibra, pdv_ts_token_ipp, "
            "pdv_dt_validade_session_code) VALUES "
            "(20, 'MOVEL 2', '02', 'M', 55, '', '2026-03-04 05:06:07', '2026-12-31'), "
            "(30, 'MOVEL 3', '03', 'M', NULL, NULL, NULL, NULL), "
            "(40, 'PISTA 4', '04', 'P', 66, 'BR-4', NULL, NULL);"
            "INSERT INTO configpista (codpdv, grupo, chave_configuracao, valor_configuracao) VALUES "
            "('02', 'TEF', 'TEF_NUMERO_TERMINAL', '7'), ('04', 'TEF', 'TEF_NUMERO_TERMINAL', ' 7');");
    }
};

// Each case pairs a call with the one statement it must send. ReadReferencia and ReadReference are
// different methods: the first selects *, the second names all 25 columns. The argument 0'1 has
// its quote doubled to '0''1', which keeps it inside the literal.
TEST_F(PdvTest, StatementsAsSent) {
    struct Case {
        std::function<void()> chamada;
        std::string sql;
    } cases[] = {
        {[&] { dao.ReadReferencia("01"); }, " SELECT *  FROM pdv   WHERE pdv.codpdv  =  '01' "},
        {[&] { dao.Consultar(); }, "select *   from pdv   ORDER BY pdv.codpdv   "},
        {[&] { dao.ConsultaPDVMobile(); },
         "select pdv.idq  as pdv_cd_pdv,        pdv.pdv  as pdv_ds_pdv,        pdv.codpdv  as pdv_ds_referencia FROM "
         "pdv   WHERE pdv.tipo  = 'M' ORDER BY pdv.codpdv   "},
        {[&] { dao.getConta("0'1"); }, " SELECT pdv.pdv_cd_conta  FROM pdv  WHERE pdv.codpdv =  '0''1'"},
        {[&] { dao.getPdvCdPdvPorNumeroTerminal("7"); },
         " select pdv.idq  from pdv,       configpista  where pdv.codpdv = configpista.codpdv and        "
         "configpista.chave_configuracao = 'TEF_NUMERO_TERMINAL' and        configpista.valor_configuracao = '7'"},
        {[&] { dao.BrVibraAtivo("01"); },
         "select pdv_ds_br_vibra is not null as Ativo from pdv where pdv.codpdv  = '01' "},
        {[&] { dao.ReadReference("01"); },
         "SELECT idq,pdv,codpdv,pdv_ds_md5,tipo,pista,operando,situ,pdv_cd_estoque,pdv_cd_sat_equipamento,"
         "pdv_cd_centro_custo,pdv_cd_componente_ipiranga,pdv_ds_client_id,pdv_ds_client_secret,pdv_ds_token_ipp,"
         "pdv_ts_token_ipp,pdv_ds_qrcode_base_64,pdv_ds_qrcode,pdv_ds_session_code,pdv_dt_validade_session_code,"
         "pdv_cd_ppi,pdv_cd_conta,pdv_ds_token_sanvitron,pdv_ts_token_sanvitron,pdv_ds_br_vibra FROM pdv WHERE "
         "codpdv = '01'"},
    };
    for (const auto& c : cases) {
        // A new recorder per case keeps the list to that call's statements, and the one-element
        // vector also fails a call that sends a second one.
        testsupport::StatementLog sent(*con);
        c.chamada();
        EXPECT_EQ(sent.Texts(), std::vector<std::string>{c.sql});
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});  // none of them is logged
}

TEST_F(PdvTest, Queries) {
    auto p = dao.ReadReferencia("02");
    EXPECT_EQ(p->pdv_cd_pdv, 20);
    EXPECT_EQ(p->pdv_ds_pdv, "MOVEL 2");
    EXPECT_EQ(p->pdv_fl_tipo, "M");
    EXPECT_EQ(p->pdv_cd_conta, 55);
    EXPECT_EQ(plat::FormatDateTime("yyyy-mm-dd hh:nn:ss", p->pdv_ts_token_ipp), "2026-03-04 05:06:07");
    EXPECT_EQ(plat::FormatDateTime("yyyy-mm-dd", p->pdv_dt_validade_session_code), "2026-12-31");
    // A null timestamp reads as 0. An unknown code still yields an object, with key 0 and an empty
    // reference, so a miss shows in the values and not as a null pointer.
    EXPECT_EQ(dao.ReadReferencia("03")->pdv_ts_token_ipp, 0);
    EXPECT_EQ(dao.ReadReferencia("99")->pdv_cd_pdv, 0);
    EXPECT_EQ(dao.ReadReferencia("99")->pdv_ds_referencia, "");

    std::vector<std::string> refs;
    for (const auto& t : dao.Consultar()) refs.push_back(t->pdv_ds_referencia);
    EXPECT_EQ(refs, (std::vector<std::string>{"01", "02", "03", "04"}));

    auto moveis = dao.ConsultaPDVMobile();
    std::vector<std::string> linhas;
    for (; !moveis->Eof(); moveis->Next())
        linhas.push_back(moveis->FieldByName("pdv_cd_pdv").AsString() + " " +
                         moveis->FieldByName("pdv_ds_pdv").AsString() + " " +
                         moveis->FieldByName("pdv_ds_referencia").AsString());
    EXPECT_EQ(linhas, (std::vector<std::string>{"20 MOVEL 2 02", "30 MOVEL 3 03"}));

    // Every value goes to all three lookups, though getConta and BrVibraAtivo match the terminal
    // code and getPdvCdPdvPorNumeroTerminal the configured number. So '02' gives account 55 but
    // terminal 0, and '7' gives terminal 20 but account 0. A miss and a null account both come
    // back as 0. The value with quotes is compared as plain text and matches nothing.
    struct Caso {
        std::string valor;
        int conta, pdvDoTerminal;
        bool brVibra;
    } casos[] = {
        {"02", 55, 0, true},                        // BR Vibra '' counts as set
        {"03", 0, 0, false},                        // null account, null BR Vibra
        {"04", 66, 0, true}, {"99", 0, 0, false},   // unknown
        {"7", 0, 20, false}, {" 7", 0, 40, false},  // exact: ' 7' is not '7'
        {"7 ", 0, 0, false}, {"' or '1'='1", 0, 0, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(dao.getConta(c.valor), c.conta) << c.valor;
        EXPECT_EQ(dao.getPdvCdPdvPorNumeroTerminal(c.valor), c.pdvDoTerminal) << c.valor;
        EXPECT_EQ(dao.BrVibraAtivo(c.valor), c.brVibra) << c.valor;
    }
}

TEST_F(PdvTest, EntityMappingAndRegistration) {
    // Property and column names may differ: the first property, pdv_cd_pdv, holds column idq, and
    // the last property is pdv_cd_br_vibra while the last column is pdv_ds_br_vibra.
    const TMapaEntidade& m = MapaDe<TPdv>();
    EXPECT_EQ(m.NomeTabela(), "pdv");
    EXPECT_EQ(m.NomeChave(), "idq");
    EXPECT_EQ(m.NomeReferencia(), "codpdv");
    ASSERT_EQ(m.Propriedades.size(), 25u);
    EXPECT_EQ(m.Colunas.size(), 25u);
    EXPECT_EQ(m.Propriedades.front().Nome, "pdv_cd_pdv");
    EXPECT_EQ(m.Propriedades.back().Nome, "pdv_cd_br_vibra");
    EXPECT_EQ(m.Colunas.back().Nome, "pdv_ds_br_vibra");
    RegistrarEntidades();
    EXPECT_NE(TRegistroClasses::Localizar("ucPdv.TPdv"), nullptr);

    // A null token time from a packet is the zero date, not an error.
    auto p = TPdv::create(R"({"OBJ":{"PDV_DS_PDV":"X","pdv_ts_token_ipp":null,"pdv_cd_conta":3}})");
    EXPECT_EQ(p->pdv_ds_pdv, "X");
    EXPECT_EQ(p->pdv_ts_token_ipp, 0);
    EXPECT_EQ(p->pdv_cd_conta, 3);
}

// Fields left unset are logged as null for text and dates and as 0 for integers. The client
// secret, both tokens and both token times appear as ***, even though the times are never set
// here; the client id stays readable.
TEST_F(PdvTest, InsertLogsSecretsMasked) {
    TPdv p;
    p.pdv_cd_pdv = 50;
    p.pdv_ds_referencia = "05";
    p.pdv_ds_client_id = "cliente-5";
    p.pdv_ds_client_secret = "segredo-do-cliente";
    p.pdv_ds_token_ipp = "tok-ipp-5";
    p.pdv_ds_token_sanvitron = "tok-sanv-5";
    ASSERT_TRUE(dao.incluir(p));

    std::string linha;
    for (const auto& m : log.Messages())
        if (m.rfind("SQL-INSERT:", 0) == 0) linha = m;
    EXPECT_EQ(linha,
              "SQL-INSERT: INSERT INTO pdv ( idq,pdv,codpdv,pdv_ds_md5,tipo,pista,operando,situ,pdv_cd_estoque,"
              "pdv_cd_sat_equipamento,pdv_cd_centro_custo,pdv_cd_componente_ipiranga,pdv_ds_client_id,"
              "pdv_ds_client_secret,pdv_ds_token_ipp,pdv_ts_token_ipp,pdv_ds_qrcode_base_64,pdv_ds_qrcode,"
              "pdv_ds_session_code,pdv_dt_validade_session_code,pdv_cd_ppi,pdv_cd_conta,pdv_ds_token_sanvitron,"
              "pdv_ts_token_sanvitron,pdv_ds_br_vibra ) VALUES ( 50,null,'05',null,null,null,null,null,0,0,0,0,"
              "'cliente-5',***,***,***,null,null,null,null,0,0,***,***,null ) ");
    // Searches the whole captured log, so a secret that slips out through another message fails
    // too.
    for (const char* segredo : {"segredo-do-cliente", "tok-ipp-5", "tok-sanv-5"})
        EXPECT_EQ(log.Text().find(segredo), std::string::npos) << segredo;

    auto lida = dao.ReadReferencia("05");  // stored as given
    EXPECT_EQ(lida->pdv_ds_client_secret, "segredo-do-cliente");
    EXPECT_EQ(lida->pdv_ds_token_ipp, "tok-ipp-5");
    EXPECT_EQ(lida->pdv_ds_token_sanvitron, "tok-sanv-5");
}

// An instalment is identified by codpra and sequen together. Work on P30/2 must leave P30/1 alone,
// which a WHERE on codpra by itself would not do.
TEST_F(PdvTest, SubPrazoUpdateAndDeleteTouchOneInstalment) {
    db.Exec(
        "INSERT INTO subprazo (codpra, sequen, vendasde, vendasate, vence, fator, prp_cd_venc_estendido_dia) VALUES "
        "('P30', 1, '01', '15', '30', 1, 0), ('P30', 2, '16', '31', '45', 2, 5), ('P60', 1, '01', '31', '60', 1, 0)");
    TGenericDAO<TSubPrazo> subDao(*con);
    auto primeira = subDao.Read("P30");  // read by term: unchanged
    EXPECT_EQ(primeira->subpr_ds_prazo_referencia, "P30");

    // The update writes every column outside the key, so vendasde and vendasate are filled with
    // their stored values to keep them unchanged.
    TSubPrazo s;
    s.subpr_ds_prazo_referencia = "P30";
    s.subpr_cd_id = 2;
    s.subpr_ds_vendas_de = "16";
    s.subpr_ds_vendas_Ate = "31";
    s.subpr_ds_vence = "50";
    s.subpr_cd_fator = 3;
    s.prp_cd_venc_estendido_dia = 7;
    {
        testsupport::StatementLog sent(*con);
        ASSERT_TRUE(subDao.alterar(s));
        EXPECT_EQ(sent.Texts(), std::vector<std::string>{
                                    "UPDATE subprazo SET  vendasde = '16',vendasate = '31',vence = '50',fator = 3,"
                                    "prp_cd_venc_estendido_dia = 7 WHERE sequen = 2 AND codpra = 'P30'"});
    }
    // Runs a new query on each call, so the second use shows the table after the delete. The
    // vector comparison relies on the ORDER BY.
    auto linhas = [&] {
        plat::PgQuery q(*con);
        q.Open(
            "select codpra || '/' || sequen || ':' || vence || ',' || fator || ',' || prp_cd_venc_estendido_dia "
            "from subprazo order by codpra, sequen");
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
        return out;
    };
    EXPECT_EQ(linhas(), (std::vector<std::string>{"P30/1:30,1,0", "P30/2:50,3,7", "P60/1:60,1,0"}));

    ASSERT_TRUE(subDao.excluir(s));
    EXPECT_EQ(linhas(), (std::vector<std::string>{"P30/1:30,1,0", "P60/1:60,1,0"}));
}
