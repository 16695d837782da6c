/*
 * Checks how the configuration rows of a PDV become a TConfigPistaPDV object, using a PostgreSQL
 * test database. One query packs keys and values into JSON, which is then loaded into an object
 * that already carries defaults; a PDV without usable rows gives a plain object instead. The tests
 * insert a PDV with chosen rows, read it by idq or by codpdv, and compare values or the exact load
 * error. Others fix the SQL text, the number of exchanges with the server and what may reach the
 * log.
 */
#include <gtest/gtest.h>

#include "domain/ucConfigPistaPDVDao.h"
#include "platform/Exceptions.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/PgTrace.h"
#include "support/StatementLog.h"

namespace {

// Common start of the load errors. A case appends the quoted property name, a carriage return and
// the refused value, so the message is compared in full.
const char* kErroCarga =
    "Erro ao carregar JSON Não foi possivel carregar o objeto TConfigPistaPDV Erro ao preencher atributo ";

// The connection is declared after the database and before the object that uses it, so
// construction and the reverse destruction both keep it valid while in use.
class ConfigPistaPDVDaoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TConfigPistaPDVDao dao{*con, false};

    // A new PDV with the given configuration rows; its idq.
    int NovoPdv(const std::string& codpdv, const std::string& linhas = "") {
        plat::PgQuery q(*con);
        // The returning clause makes the insert yield a row, which is why it is opened as a query
        // instead of being executed.
        q.Open("insert into pdv (pdv, codpdv) values ('TESTE', '" + codpdv + "') returning idq");
        const int idq = q.Fields(0).AsInteger();
        // Without rows the statement would end after "values" and be a syntax error, so a PDV with
        // no configuration skips it.
        if (!linhas.empty())
            db.Exec(
                "insert into configpista (codpdv, grupo, chave_configuracao, valor_configuracao, valor_padrao) "
                "values " +
                linhas);
        return idq;
    }
    // valor and padrao are pasted in as SQL literals, so the caller brings the quotes. That lets a
    // case tell NULL from '' and from blanks.
    std::string Linha(const std::string& codpdv, const std::string& grupo, const std::string& chave,
                      const std::string& valor, const std::string& padrao) {
        return "('" + codpdv + "', '" + grupo + "', '" + chave + "', " + valor + ", " + padrao + ")";
    }
};

}  // namespace

TEST_F(ConfigPistaPDVDaoTest, SeedPdvGetsTheDefaultsAndItsRows) {
    // idq 1 and codpdv 01 are the same seeded PDV, so both ways of reading must agree.
    for (const auto& cfg : {dao.Read(1), dao.readReferencia("01")}) {
        EXPECT_EQ(cfg->Texto("PAY_PERMITE_PAGAMENTO_PARCIAL"), "SIM");
        EXPECT_EQ(cfg->Texto("TEMPO_ABASTECIMENTO_AUTOMATICO"), "0");
        EXPECT_TRUE(cfg->Logico("PermiteVenderCartao"));
        EXPECT_TRUE(cfg->Logico("DestacaDescontoPrecoEspecial"));
    }
}

TEST_F(ConfigPistaPDVDaoTest, PdvWithoutRowsGivesThePlainObject) {
    // This PDV does have a row, but its group isn't in the query's group list, so it must count as
    // having none.
    const int fora = NovoPdv("F1", Linha("F1", "OUTRO", "PDV_TOUCH", "'SIM'", "'SIM'"));
    const int vazio = NovoPdv("F2");
    for (const auto& cfg : {dao.Read(fora), dao.Read(vazio), dao.Read(987654), dao.readReferencia("ZZ")}) {
        // These two values tell a plain object from a loaded one: loading starts with card sales
        // allowed and partial payment at "SIM", whereas here both are unset.
        EXPECT_FALSE(cfg->Logico("PermiteVenderCartao"));
        EXPECT_EQ(cfg->Texto("PAY_PERMITE_PAGAMENTO_PARCIAL"), "");
        EXPECT_EQ(cfg->Texto("PDV_TOUCH"), "");
    }
}

// One PDV per case, with the rows given; the values read or the load error.
TEST_F(ConfigPistaPDVDaoTest, ValuesDefaultsAndNulls) {
    struct Caso {
        std::vector<std::array<std::string, 4>> linhas;             // grupo, chave, valor, padrao (SQL literals)
        std::string erro;                                           // "" when the read succeeds
        std::vector<std::pair<std::string, std::string>> esperado;  // property, value as text
    };
    // A null or blank value gives way to the default, but ' x ' keeps its blanks. If both are
    // empty, a text property isn't written: partial payment keeps "SIM", and the opening effect
    // stays False although writing a blank directly would turn it on. A whole-number property
    // can't take an empty value and fails. In '1.234,5' the point separates thousands, giving
    // 1234,5. Unknown keys are passed over, and a lower-case key still finds its property.
    const std::vector<Caso> casos = {
        {{{"PAY", "PAY_CHAVE_STONE", "NULL", "'SIM'"}}, "", {{"PAY_CHAVE_STONE", "SIM"}}},
        {{{"PAY", "PAY_CHAVE_STONE", "''", "'SIM'"}}, "", {{"PAY_CHAVE_STONE", "SIM"}}},
        {{{"PAY", "PAY_CHAVE_STONE", "'   '", "'SIM'"}}, "", {{"PAY_CHAVE_STONE", "SIM"}}},
        {{{"PAY", "PAY_CHAVE_STONE", "' x '", "'SIM'"}}, "", {{"PAY_CHAVE_STONE", " x "}}},
        {{{"PAY", "PAY_PERMITE_PAGAMENTO_PARCIAL", "''", "''"}, {"CONFIG", "CFG_TELA_EFEITO_ABERTURA", "''", "''"}},
         "",
         {{"PAY_PERMITE_PAGAMENTO_PARCIAL", "SIM"},
          {"CFG_TELA_EFEITO_ABERTURA", ""},
          {"EfeitoAberturaDeTela", "False"}}},
        {{{"PREMMIA", "CODIGO_PARCEIRO_PREMMIA", "'ABC'", "''"}},
         std::string(kErroCarga) + "\"CODIGO_PARCEIRO_PREMMIA\".\rValor: ABC",
         {}},
        {{{"PDV", "CHAVE_DESCONHECIDA", "'x'", "''"}, {"PDV", "loga_apos_venda", "'SIM'", "''"}},
         "",
         {{"LOGA_APOS_VENDA", "SIM"}, {"LogarAposVenda", "True"}}},
        {{{"PDV", "TIPOPDV", "'M'", "''"}}, "", {{"TipoPdv", "M"}}},
        {{{"NFCE", "NFCE_VALOR_MAX_CLIENTE_NAO_IDENT", "'1.234,5'", "''"}},
         "",
         {{"NFCE_VALOR_MAX_CLIENTE_NAO_IDENT", "1234,5"}}},
        // JSON null (value and default NULL) reads as the empty text.
        {{{"PDV", "PDV_TIPO_FORMAS_PGTO_PERMITIDAS", "NULL", "NULL"},
          {"PDV", "PERMITE_FIDELIDADES_PRECO_ESPECIAL", "NULL", "NULL"},
          {"PREMMIA", "CODIGO_PARCEIRO_PREMMIA", "NULL", "NULL"},
          {"PDV", "PDV_CLIENTE_PADRAO", "NULL", "NULL"}},
         "",
         {{"PermiteVenderCartao", "True"},
          {"PermiteVenderDinheiro", "True"},
          {"BloquearFidelidadesQuandoTiverPrecoEspecial", "False"},
          {"CODIGO_PARCEIRO_PREMMIA", ""},
          {"PremmiaAtiva", "False"},
          {"PDV_CLIENTE_PADRAO", ""},
          {"ClientePadraoDaVenda", ""}}},
        {{{"PDV", "PDV_QTDE_ABAST_CUPOM", "NULL", "NULL"}},
         std::string(kErroCarga) + "\"PDV_QTDE_ABAST_CUPOM\".\rValor: null",
         {}},
        {{{"PDV", "PDV_QTDE_ABAST_CUPOM", "' '", "''"}},
         std::string(kErroCarga) + "\"PDV_QTDE_ABAST_CUPOM\".\rValor: ",
         {}},
        {{{"PDV", "TEMPO_ENVIO_AUTOMATICO_NFCE", "'35792'", "''"}},
         std::string(kErroCarga) + "\"TEMPO_ENVIO_AUTOMATICO_NFCE\".\rValor: 35792",
         {}},
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        // A separate codpdv per case keeps the rows of earlier cases out of the read.
        const std::string codpdv = "C" + std::to_string(i);
        std::string linhas;
        for (const auto& [grupo, chave, valor, padrao] : c.linhas)
            linhas += (linhas.empty() ? "" : ", ") + Linha(codpdv, grupo, chave, valor, padrao);
        const int idq = NovoPdv(codpdv, linhas);
        // Uses the key of the first row as a label, so a case must have at least one row.
        const std::string nome = "case " + std::to_string(i) + " (" + c.linhas.front()[1] + ")";
        try {
            auto cfg = dao.Read(idq);
            // Reached when the read succeeds, so a case that expected an error fails here. In the
            // handler below, an unexpected error fails in the same way because its message is
            // compared with "".
            EXPECT_EQ(c.erro, "") << nome;
            // Values are compared as text, so booleans read True or False and the decimal number
            // shows a comma.
            for (const auto& [prop, valor] : c.esperado) EXPECT_EQ(cfg->GetPropValue(prop).ToString(), valor) << nome;
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.what(), c.erro) << nome;
        }
    }
}

TEST_F(ConfigPistaPDVDaoTest, BuscaCodigoPdvBaixaAutomatica) {
    // The value is compared as text with '0'. So '0.0' and '' count as different from it, while
    // NULL gives neither true nor false and drops out. With 5 and 6 both matching, the first
    // codpdv in order wins. No match gives "".
    struct Caso {
        std::string linhas;  // (codpdv, valor) of the key, any group
        std::string esperado;
    } casos[] = {{"('2', '0'), ('10', '30')", "10"},
                 {"('2', '0'), ('3', NULL)", ""},
                 {"('5', ''), ('6', '1')", "5"},
                 {"('7', '0.0')", "7"},
                 {"", ""}};
    for (const auto& c : casos) {
        // The search spans the PDVs and groups, so the seeded rows for this key must go as well or
        // they could supply the answer.
        db.Exec("delete from configpista where chave_configuracao = 'TEMPO_ABASTECIMENTO_AUTOMATICO'");
        if (!c.linhas.empty())
            db.Exec(
                "insert into configpista (codpdv, valor_configuracao, grupo, chave_configuracao) "
                "select v.codpdv, v.valor, 'OUTRO', 'TEMPO_ABASTECIMENTO_AUTOMATICO' from (values " +
                c.linhas + ") v (codpdv, valor)");
        EXPECT_EQ(dao.BuscaCodigoPdvBaixaAutomatica(), c.esperado) << c.linhas;
    }
}

TEST_F(ConfigPistaPDVDaoTest, StatementsAsSent) {
    testsupport::StatementLog enviados(*con);
    dao.Read(1);
    ASSERT_EQ(enviados.sent.size(), 1u);
    const std::string sql = enviados.sent[0].sql;
    // Keys and values are gathered from the same rows into two arrays, so position n of CAM
    // belongs to position n of DAD. The fragments also fix the fallback to the default and the
    // list of groups.
    for (const char* trecho :
         {"row_to_json(r)::text", "array_agg(UPPER(p.chave_configuracao)) as \"CAM\"",
          "array_agg(case when p.valor_configuracao is null or trim(p.valor_configuracao) = '' then p.valor_padrao "
          "else p.valor_configuracao end) as \"DAD\"",
          "from configpista p, pdv pd",
          "p.grupo in ('PDV', 'TEF', 'ECF', 'PAY', 'MARKA', 'DUCHA', 'CONFIG', 'SAT', 'NFCE', 'RESTAURANTE', 'PIX', "
          "'XULIZ', 'SHELLBOX', 'INFORLUB', 'PICPAY', 'MERCADOPAGO', 'AME', 'COFRE', 'BALANCA', 'PRO_FROTAS', "
          "'PONTUAX', 'CLUB_PETRO', 'CUPOM_SORTEIO', 'MEUPOSTOAPP', 'PONTOCASH', 'CANCELA', 'NOVENOVEPOP', "
          "'DELIVERY', 'PREMMIA', 'SUPER_TROCO', 'POSHCASH', 'CHARRUA')",
          "p.codpdv = pd.codpdv", "pd.idq = 1)"})
        EXPECT_NE(sql.find(trecho), std::string::npos) << trecho << "\n" << sql;
    // With no ordering asked for, the rows may arrive in any order, so loading mustn't depend on
    // which key comes first.
    EXPECT_EQ(sql.find("order by"), std::string::npos);
    EXPECT_TRUE(enviados.sent[0].params.empty());

    // Emptying the record lets the next size check count the statements of one call.
    enviados.Clear();
    dao.readReferencia("01");
    // Reading by codpdv takes two steps: find the PDV, then run the configuration query with its
    // idq. Since 01 has idq 1, the second statement equals the one kept above.
    ASSERT_EQ(enviados.sent.size(), 2u);
    EXPECT_EQ(enviados.sent[0].sql,
              "SELECT idq,pdv,codpdv,pdv_ds_md5,tipo,pista,operando,situ,pdv_cd_estoque,pdv_cd_sat_equipamento,"
              "pdv_cd_centro_custo,pdv_cd_componente_ipiranga,pdv_ds_client_id,pdv_ds_client_secret,pdv_ds_token_ipp,"
              "pdv_ts_token_ipp,pdv_ds_qrcode_base_64,pdv_ds_qrcode,pdv_ds_session_code,pdv_dt_validade_session_code,"
              "pdv_cd_ppi,pdv_cd_conta,pdv_ds_token_sanvitron,pdv_ts_token_sanvitron,pdv_ds_br_vibra FROM pdv WHERE "
              "codpdv = '01'");
    EXPECT_EQ(enviados.sent[1].sql, sql);

    enviados.Clear();
    dao.BuscaCodigoPdvBaixaAutomatica();
    ASSERT_EQ(enviados.sent.size(), 1u);
    EXPECT_EQ(enviados.sent[0].sql,
              "select codpdv from configpista where chave_configuracao = 'TEMPO_ABASTECIMENTO_AUTOMATICO' and "
              "valor_configuracao <> '0' order by codpdv limit 1  ");
}

// The whole configuration in one exchange with the server, and no secret of
// it in the log.
TEST_F(ConfigPistaPDVDaoTest, OneRoundTripAndNothingLogged) {
    // Inserted before the trace starts, so this statement can't be counted among the exchanges.
    db.Exec(
        "insert into configpista (codpdv, grupo, chave_configuracao, valor_configuracao, valor_padrao) values "
        "('01', 'PDV', 'PDV_EPAY_SENHA', 'epay-segredo-4711', '')");
    testsupport::PgTrace trace(con->Handle());
    auto cfg = dao.Read(1);
    EXPECT_EQ(trace.Stop().roundTrips, 1);
    // Proves that the value was really loaded; otherwise its absence from the log would mean
    // nothing.
    EXPECT_EQ(cfg->Texto("PDV_EPAY_SENHA"), "epay-segredo-4711");
    EXPECT_EQ(log.Text().find("epay-segredo-4711"), std::string::npos);
}
