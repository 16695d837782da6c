/*
 * Tests the employee DAO at two levels: the exact SQL it sends, and the rows or values it gives
 * back from a small fixed set of employees. Both are needed, because the statement texts show
 * quoting and the results show what a match means. Later tests follow one employee through insert,
 * read, JSON, window and update, watching that the password stays out of the log and that the
 * photo, which is never loaded, is not lost. SetUp fills the tables before each test, and the
 * expected keys and references depend on those rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "domain/ucFuncionarioDao.h"
#include "domain/ucRegistroEntidades.h"
#include "platform/MemDataset.h"
#include "platform/PgQuery.h"
#include "support/FakeForm.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

// Employees: 0007 active with a formatted CPF, a safe reference " Abc ", a
// card not yet registered and a payment term linked (T30); 0008 active with
// a CPF of digits only, a registered card and a digest not yet sent; 0009
// inactive with an empty CPF; 0010 active without card or CPF. Restaurant
// table 5 is served by 0007, table 6 by an unknown waiter.
class FuncionarioTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    // Holds the connection by reference at construction, so it is declared after con and destroyed
    // before it.
    TFuncionarioDao dao{*con};

    // Written in one batch through the test database and not through the DAO, so the rows do not
    // depend on the code under test. Names, keys and digests here are repeated as expected values
    // throughout the tests.
    void SetUp() override {
        db.Exec(
            "INSERT INTO funcionarios (idq, matr, nome, senha, cpf, inativo, fun_ds_ref_cofre, cartaoidentfid, "
            "codigo_externo, fun_ds_md5, fun_ds_md5_cartao_idf, fun_ds_cod_sou_tag) VALUES "
            "(1, '0007', 'ANA', 'x''y', '123.456.789-01', 'N', ' Abc ', 'CARD-77', NULL, 'm1', 'm1', 'TAG1'), "
            "(2, '0008', 'BETO', 's2', '98765432100', 'N', NULL, 'CARD-88', 'REG-88', 'm2', NULL, NULL), "
            "(3, '0009', 'CARLA', 's3', '', 'S', NULL, 'CARD-99', NULL, 'm3', 'm3', NULL), "
            "(4, '0010', 'DUDA', 's4', NULL, 'N', NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO prazos (idq, codpra, nompra) VALUES (901, 'T30', '30 DIAS'), (902, 'T60', '60 DIAS');"
            "INSERT INTO funcionario_prazo (fpa_cd_funcionario, fpa_cd_prazo) VALUES (1, 901);"
            "INSERT INTO restaurante (mesa, codigo_garcom, referencia_mesa) VALUES (5, '0007', 'MESA 5'), "
            "(6, '9999', 'MESA 6');");
    }

    // The first column of the first row as text. Used with queries that give exactly one row, such
    // as a count or a search by key.
    std::string Valor(const std::string& sql) {
        plat::PgQuery q(*con);
        q.Open(sql);
        return q.Fields(0).AsString();
    }
};

// Two statements where the value is changed before it is sent. The password x'y goes out as
// 'x''y'. The safe reference " abc " is trimmed and put in upper case by the DAO, to match the
// same treatment of the column in the query.
TEST_F(FuncionarioTest, StatementsAsSent) {
    struct Case {
        std::function<void()> chamada;
        std::vector<std::string> sql;
    } cases[] = {
        {[&] { dao.efetuaLogin("0007", "x'y", false); },
         {" SELECT funcionarios.idq   FROM funcionarios   WHERE funcionarios.matr  =  '0007'   AND funcionarios.senha  "
          "= 'x''y' "}},
        {[&] { dao.ReadReferenciaCofre(" abc "); },
         {" SELECT *  FROM funcionarios   WHERE UPPER( TRIM( funcionarios.fun_ds_ref_cofre  ) ) =  'ABC' "}},
    };
    for (const auto& c : cases) {
        // A new log for each case, so the comparison sees the statements of that call and no
        // earlier ones.
        testsupport::StatementLog sent(*con);
        c.chamada();
        EXPECT_EQ(sent.Texts(), c.sql);
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});  // the login's statement is never logged
}

// Every other statement as sent (the translation adds its blanks); one
// statement each, and only VerificaPrazo asks twice when terms are linked.
TEST_F(FuncionarioTest, EveryQueryAsSent) {
    // The part shared by the two statements of VerificaPrazo. The first asks whether the employee
    // has no linked term at all; 0007 has one, so the second asks for the term given.
    const std::string liberado =
        " from     funcionario_prazo fpa inner join funcionarios fun on fun.idq = fpa.fpa_cd_funcionario    inner "
        "join prazos pra on pra.idq = fpa.fpa_cd_prazo  where fun.matr  = '0007'";
    // The texts are compared blank for blank. In ReadIdentifid the percent sign, the underscore
    // and the backslash are escaped with a backslash and the quote is doubled, so they are
    // searched for as ordinary characters. ReadPorCPF sends both the formatted and the bare
    // number, because either may be stored. With the last argument true, efetuaLogin leaves the
    // password out of the statement.
    struct Case {
        std::function<void()> chamada;
        std::vector<std::string> sql;
    } cases[] = {
        {[&] { dao.efetuaLogin("0007", "ignorada", true); },
         {" SELECT funcionarios.idq   FROM funcionarios   WHERE funcionarios.matr  =  '0007' "}},
        {[&] { dao.ReadReferencia("0007"); }, {" SELECT *  FROM funcionarios   WHERE funcionarios.matr  =  '0007' "}},
        {[&] { dao.ReadIdentifid("a%b_c\\d'e"); },
         {" SELECT *  FROM funcionarios   WHERE funcionarios.cartaoidentfid  LIKE '%a\\%b\\_c\\\\d''e%'  AND "
          "funcionarios.inativo  = 'N'  "}},
        {[&] { dao.ReadPorCPF("12345678901"); },
         {" SELECT *  FROM funcionarios   WHERE funcionarios.cpf  in ( '123.456.789-01' , '12345678901' )  "}},
        {[&] { dao.ReadPorNome("D'ANA"); }, {" SELECT *  FROM funcionarios  WHERE funcionarios.nome ='D''ANA'"}},
        {[&] { dao.ConsultarSouTag("TAG1"); },
         {"select     *  from     funcionarios f  where f.fun_ds_cod_sou_tag = 'TAG1'"}},
        {[&] { dao.getFuncionariosCadastroIdentifid(); },
         {"select * from funcionarios   where coalesce( funcionarios.cartaoidentfid  ,'') <> ''    and "
          "funcionarios.codigo_externo  is null   and funcionarios.inativo  = 'N'  "}},
        {[&] { dao.getFuncionariosParaSincronizarIDF(); },
         {"select * from funcionarios   where coalesce( funcionarios.cartaoidentfid  ,'') <> ''   "}},
        {[&] { dao.temMudancaNosCartoesIdentificao(); },
         {"select count(*) > 0 as tem_mudanca from funcionarios   where coalesce( funcionarios.cartaoidentfid  ,'') "
          "<> ''    and funcionarios.fun_ds_md5  <> coalesce( funcionarios.fun_ds_md5_cartao_idf  ,'')  "}},
        {[&] { dao.VerificaPrazo("0007", "T60"); },
         {"select   count(*) = 0 as liberado" + liberado,
          "select   count(*) > 0 as liberado" + liberado + "  and pra.codpra = 'T60'"}},
        {[&] { dao.getNomeFuncioanrioMesa(5); },
         {" select f.nome  from restaurante r inner join funcionarios f on f.matr = r.codigo_garcom WHERE r.mesa =  "
          "5 "}},
        {[&] { dao.getNomeMesa(-5); }, {" select r.referencia_mesa  from restaurante r WHERE r.mesa =  -5 "}},
        {[&] { dao.Consultar(); },
         {" SELECT funcionarios.idq  as fun_cd_funcionario,  funcionarios.matr  as fun_ds_referencia,  "
          "funcionarios.nome  as fun_ds_funcionario  FROM funcionarios   WHERE funcionarios.inativo  = 'N'  ORDER BY "
          "2  "}},
    };
    for (const auto& c : cases) {
        testsupport::StatementLog sent(*con);
        c.chamada();
        EXPECT_EQ(sent.Texts(), c.sql);
    }
    // None of these readings writes its statement, or anything else, to the log.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// The four edge cases of the employees' queries.
TEST_F(FuncionarioTest, LoginCpfSafeReferenceAndPaymentTerms) {
    // The result is the employee's key, or 0 when nobody matches. semSenha drops the password
    // check but not the registration number, so 9999 still gives 0. The last case holds quotes
    // that must stay part of the number searched for.
    struct Login {
        std::string matricula, senha;
        bool semSenha;
        int idq;
    } logins[] = {
        {"0007", "x'y", false, 1}, {"0007", "errada", false, 0}, {"0007", "errada", true, 1},
        {"0007", "", true, 1},     {"9999", "x'y", true, 0},     {"0007' or '1'='1", "x", true, 0},
    };
    for (const auto& c : logins)
        EXPECT_EQ(dao.efetuaLogin(c.matricula, c.senha, c.semSenha), c.idq) << c.matricula << "/" << c.senha;

    // A reading that finds nobody gives an entity with a blank reference, written here as an empty
    // matr. The CPF is found whichever way it is typed and stored, and the safe reference whatever
    // its case and outer blanks.
    struct Leitura {
        std::function<std::unique_ptr<TFuncionario>()> ler;
        std::string matr;
    } leituras[] = {
        {[&] { return dao.ReadPorCPF("12345678901"); }, "0007"},     // stored formatted
        {[&] { return dao.ReadPorCPF("123.456.789-01"); }, "0007"},  //
        {[&] { return dao.ReadPorCPF("987.654.321-00"); }, "0008"},  // stored as digits
        {[&] { return dao.ReadPorCPF("98765432100"); }, "0008"},     //
        {[&] { return dao.ReadPorCPF("11111111111"); }, ""},
        {[&] { return dao.ReadReferenciaCofre("abc"); }, "0007"},  // stored " Abc "
        {[&] { return dao.ReadReferenciaCofre("  ABC\t"); }, "0007"},
        {[&] { return dao.ReadReferenciaCofre("ab"); }, ""},
        {[&] { return dao.ReadReferencia("0008"); }, "0008"},
        {[&] { return dao.ReadPorNome("CARLA"); }, "0009"},
        {[&] { return dao.ConsultarSouTag("TAG1"); }, "0007"},
        {[&] { return dao.ConsultarSouTag("TAG2"); }, ""},
    };
    // The position in the list names the failing case, as a lambda has no text to show.
    for (std::size_t i = 0; i < std::size(leituras); ++i)
        EXPECT_EQ(leituras[i].ler()->fun_ds_referencia, leituras[i].matr) << i;

    // Linking one term limits the employee to the linked ones, while an employee with no link may
    // use any. ZZ is allowed for 0008 although no such term exists, because the answer comes from
    // the absence of links.
    struct Prazo {
        std::string funcionario, prazo;
        bool liberado;
    } prazos[] = {
        {"0007", "T30", true},   // linked
        {"0007", "T60", false},  // not linked while another is
        {"0008", "T60", true},   // none linked: every term
        {"0008", "ZZ", true},
    };
    for (const auto& c : prazos)
        EXPECT_EQ(dao.VerificaPrazo(c.funcionario, c.prazo), c.liberado) << c.funcionario << c.prazo;
}

TEST_F(FuncionarioTest, BlankValuesAndWildcardsFindNobody) {
    auto ana = dao.ReadReferencia("0007");
    EXPECT_EQ(ana->fun_cd_funcionario, 1);
    EXPECT_EQ(ana->fun_ds_funcionario, "ANA");
    EXPECT_EQ(ana->fun_ds_ref_cofre, "Abc");  // texts load trimmed

    // The search matches any part of the card: RD-8 lies within CARD-88 and in no other card.
    EXPECT_EQ(dao.ReadIdentifid("RD-8")->fun_ds_referencia, "0008");
    EXPECT_EQ(dao.ReadIdentifid("CARD-99")->fun_ds_referencia, "");  // inactive
    // Taken as wildcards, % and _ would match any card, and CARD_77 would match CARD-77. As
    // ordinary characters they occur in no stored card.
    for (const char* curinga : {"%", "_", "\\", "CARD_77", "%77"}) {
        testsupport::StatementLog sent(*con);
        EXPECT_EQ(dao.ReadIdentifid(curinga)->fun_cd_funcionario, 0) << curinga;
        // A wildcard is a valid value to search for, so the query is sent and finds nothing,
        // unlike the blank values below.
        EXPECT_EQ(sent.Texts().size(), 1u);
    }

    // An empty CPF is stored for 0009; a blank value never reaches it.
    struct Caso {
        // Each reading is wrapped in a call without arguments, so one loop can check them all.
        std::function<std::unique_ptr<TFuncionario>()> ler;
        const char* nome;
    } casos[] = {
        {[&] { return dao.ReadIdentifid(""); }, "ReadIdentifid('')"},
        {[&] { return dao.ReadIdentifid(" \t"); }, "ReadIdentifid(blanks)"},
        {[&] { return dao.ReadPorCPF(""); }, "ReadPorCPF('')"},
        {[&] { return dao.ReadPorCPF("  "); }, "ReadPorCPF(blanks)"},
        {[&] { return dao.ReadPorCPF("...-"); }, "ReadPorCPF(mask only)"},
        {[&] { return dao.ReadReferenciaCofre(""); }, "ReadReferenciaCofre('')"},
        {[&] { return dao.ReadReferenciaCofre("   "); }, "ReadReferenciaCofre(blanks)"},
    };
    for (const auto& c : casos) {
        testsupport::StatementLog sent(*con);
        auto f = c.ler();
        EXPECT_EQ(f->fun_cd_funcionario, 0) << c.nome;
        EXPECT_EQ(f->fun_ds_referencia, "") << c.nome;
        // No statement at all may be sent. The empty entity alone would not show whether the DAO
        // refused the value or the server found no row.
        EXPECT_EQ(sent.Texts(), std::vector<std::string>{}) << c.nome;
    }
    // Confirms that a row with an empty CPF was there to be found, without which the CPF cases
    // above would prove nothing.
    EXPECT_EQ(Valor("select count(*) from funcionarios where cpf = ''"), "1");
}

TEST_F(FuncionarioTest, CardListsTablesAndActiveEmployees) {
    // These lists are queried without an order, so the references are sorted before they are
    // compared.
    auto matriculas = [](const std::vector<std::unique_ptr<TFuncionario>>& lista) {
        std::vector<std::string> out;
        for (const auto& f : lista) out.push_back(f->fun_ds_referencia);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The others drop out for different reasons: 0008 already has an external code, 0009 is
    // inactive and 0010 has no card.
    EXPECT_EQ(matriculas(dao.getFuncionariosCadastroIdentifid()), std::vector<std::string>{"0007"});
    // Synchronising takes each employee with a card, including the inactive 0009 and the already
    // registered 0008.
    EXPECT_EQ(matriculas(dao.getFuncionariosParaSincronizarIDF()), (std::vector<std::string>{"0007", "0008", "0009"}));

    // The steps build on one another, so their order matters. At first 0008 has digest m2 and
    // nothing sent. Setting the sent digest to m2 makes all cards agree. The change to 0010 does
    // not count, as it has no card. Finally 0009 goes from m3 to m3b and differs again, although
    // it is inactive.
    struct Mudanca {
        const char* preparo;
        bool tem;
    } mudancas[] = {
        {"", true},  // 0008's digest was never sent
        {"UPDATE funcionarios SET fun_ds_md5_cartao_idf = 'm2' WHERE idq = 2", false},
        {"UPDATE funcionarios SET fun_ds_md5 = 'm4', fun_ds_md5_cartao_idf = 'old' WHERE idq = 4", false},  // no card
        {"UPDATE funcionarios SET fun_ds_md5 = 'm3b' WHERE idq = 3", true},
    };
    for (const auto& m : mudancas) {
        // The first case runs on the rows as SetUp left them.
        if (*m.preparo) db.Exec(m.preparo);
        EXPECT_EQ(dao.temMudancaNosCartoesIdentificao(), m.tem) << m.preparo;
    }

    EXPECT_EQ(dao.getNomeFuncioanrioMesa(5), "ANA");
    // The table exists but the join finds no employee 9999, which gives the same empty text as a
    // table that does not exist.
    EXPECT_EQ(dao.getNomeFuncioanrioMesa(6), "");  // waiter unknown
    EXPECT_EQ(dao.getNomeFuncioanrioMesa(7), "");
    EXPECT_EQ(dao.getNomeMesa(6), "MESA 6");
    EXPECT_EQ(dao.getNomeMesa(7), "");

    // This query orders by its second column, the registration number, so the rows can be compared
    // as they come. The inactive 0009 is missing.
    auto ativos = dao.Consultar();
    std::vector<std::string> linhas;
    for (; !ativos->Eof(); ativos->Next())
        linhas.push_back(ativos->FieldByName("fun_cd_funcionario").AsString() + " " +
                         ativos->FieldByName("fun_ds_referencia").AsString() + " " +
                         ativos->FieldByName("fun_ds_funcionario").AsString());
    EXPECT_EQ(linhas, (std::vector<std::string>{"1 0007 ANA", "2 0008 BETO", "4 0010 DUDA"}));
}

TEST_F(FuncionarioTest, InsertLogsThePasswordMaskedAndAnUpdateKeepsThePhoto) {
    TFuncionario f;
    f.fun_cd_funcionario = 50;
    f.fun_ds_funcionario = "EVA";
    f.fun_ds_referencia = "0050";
    f.fun_ds_senha = "segredo-da-eva";
    f.fun_fl_inativo = "N";
    f.fun_dt_expira_senha = 46387;  // 2026-12-31
    f.fun_tm_inicio_turno = 0.25;   // 06:00
    f.fun_vl_desconto_maximo = 7.5;
    // Holds a zero byte and bytes above 127, which would be damaged if the photo were handled as
    // text. In base64 they are AAH+/w==, and in hexadecimal 0001feff.
    f.fun_ds_foto = {0x00, 0x01, 0xfe, 0xff};
    ASSERT_TRUE(dao.incluir(f));

    std::string linha;
    // Keeps the last insert line of the log, which is the one for this employee.
    for (const auto& m : log.Messages())
        if (m.rfind("SQL-INSERT:", 0) == 0) linha = m;
    // Masking covers four columns: the password and the three others with senha in their names.
    // The unset number fields go out as 0, while unset texts and times go out as null.
    EXPECT_EQ(linha,
              "SQL-INSERT: INSERT INTO funcionarios ( idq,nome,cartaoidentfid,codigo_externo,inativo,matr,senha,cpf,"
              "rotinaspdv,fun_ds_ref_cofre,fun_fl_expira_senha,fun_dt_expira_senha,fun_cd_dias_expira_senha,"
              "fun_vl_desconto_maximo,fun_ds_md5_cartao_idf,fun_ds_md5,fun_tm_inicio_turno,fun_tm_final_turno,"
              "fun_vl_desconto_cargo,fun_fl_limite_vale,foto,fun_vl_limite_reais_disponivel,fun_ds_integracaoweb ) "
              "VALUES ( 50,'EVA',null,null,'N','0050',***,null,null,null,***,***,***,7.5,null,null,'06:00:00',null,0,"
              "null,decode('AAH+/w==', 'base64') ,0,null ) ");
    EXPECT_EQ(log.Text().find("segredo-da-eva"), std::string::npos);
    // The mask belongs to the log alone: the row holds the real password, with the date and time
    // converted from their numeric form.
    EXPECT_EQ(Valor("select senha || ' ' || fun_dt_expira_senha || ' ' || fun_tm_inicio_turno from funcionarios "
                    "where idq = 50"),
              "segredo-da-eva 2026-12-31 06:00:00");

    auto lida = dao.ReadReferencia("0050");
    EXPECT_EQ(lida->fun_ds_senha, "segredo-da-eva");
    EXPECT_TRUE(lida->fun_ds_foto.empty());  // bytea is not loaded
    lida->fun_ds_funcionario = "EVA MARIA";
    {
        // The block ends this statement log before the checks that follow.
        testsupport::StatementLog sent(*con);
        ASSERT_TRUE(dao.alterar(*lida));
        // Must hold before the first statement is looked at, as the list could otherwise be empty.
        ASSERT_EQ(sent.Texts().size(), 1u);
        // The entity was read without its photo, so an update that named the column would
        // overwrite the stored one with nothing.
        EXPECT_EQ(sent.Texts()[0].find("foto"), std::string::npos) << sent.Texts()[0];
    }
    EXPECT_EQ(Valor("select nome || ' ' || encode(foto, 'hex') from funcionarios where idq = 50"),
              "EVA MARIA 0001feff");
    for (const auto& m : log.Messages())
        if (m.rfind("SQL-UPDATE:", 0) == 0) {
            // The update writes all the entity's values, the password included, so the mask is
            // needed here as much as on insert.
            EXPECT_NE(m.find("senha = ***"), std::string::npos) << m;
        }
    EXPECT_EQ(log.Text().find("segredo-da-eva"), std::string::npos);
}

// The photo is an object reference to the JSON and window routines: a packet
// or a window that names it loads everything else, and the employee written
// back keeps the photo stored.
TEST_F(FuncionarioTest, APacketOrAWindowNamingThePhotoLoadsTheRestAndKeepsIt) {
    // A null photo in the packet must not keep the name beside it from loading.
    TFuncionario nova;
    nova.loadJSONString(R"({"OBJ":{"fun_ds_funcionario":"Ana","fun_ds_foto":null}})");
    EXPECT_EQ(nova.fun_ds_funcionario, "Ana");
    EXPECT_TRUE(nova.fun_ds_foto.empty());

    // Gives the stored row a photo that the entity, read next, does not know about.
    db.Exec("UPDATE funcionarios SET foto = '\\x0001feff' WHERE idq = 1");
    auto ana = dao.Read(1);
    // Three packet shapes: one object, a list of objects, and field names in CAM with their values
    // in DAD. The photo comes as a text, an array and a null, and names in upper case must match
    // as well.
    for (const char* pacote : {R"({"OBJ":{"fun_ds_funcionario":"ANA B","fun_ds_foto":"AQI="}})",
                               R"({"OBJ":[{"FUN_DS_FOTO":[1,2],"fun_ds_funcionario":"ANA B"}]})",
                               R"({"CAM":["FUN_DS_FOTO","FUN_DS_FUNCIONARIO"],"DAD":[null,"ANA B"]})"}) {
        // Puts the old name back, so that each packet has to load the new one by itself.
        ana->fun_ds_funcionario = "ANA";
        ana->loadJSONString(pacote);
        EXPECT_EQ(ana->fun_ds_funcionario, "ANA B") << pacote;
        EXPECT_TRUE(ana->fun_ds_foto.empty()) << pacote;
    }
    // What the entity writes (the photo left out) loads back.
    TFuncionario copia;
    // The reference was never in a packet; it reaches the copy from the row read earlier, by way
    // of the entity's own JSON.
    copia.loadJSONString(ana->ToJson());
    EXPECT_EQ(copia.fun_ds_funcionario, "ANA B");
    EXPECT_EQ(copia.fun_ds_referencia, "0007");

    testsupport::FakeForm tela;
    // Controls are tied to properties by name: edt_ followed by the property in upper case.
    tela.Add("edt_FUN_DS_FUNCIONARIO", plat::ControlClass::TEdit).text = "ANA C";
    tela.Add("edt_FUN_DS_FOTO", plat::ControlClass::TEdit).text = "AQI=";
    ana->CarregarConteudoDaTela(tela);
    EXPECT_EQ(ana->fun_ds_funcionario, "ANA C");
    EXPECT_TRUE(ana->fun_ds_foto.empty());

    ASSERT_TRUE(dao.alterar(*ana));
    // After the packets and the window, the name has changed in the row and the photo still has
    // its four bytes.
    EXPECT_EQ(Valor("select nome || ' ' || encode(foto, 'hex') from funcionarios where idq = 1"), "ANA C 0001feff");
}

TEST_F(FuncionarioTest, EntityMappingAndRegistration) {
    // The map is what the generated SQL is built from, so its key, its order and its names are
    // fixed here.
    const TMapaEntidade& m = MapaDe<TFuncionario>();
    EXPECT_EQ(m.NomeTabela(), "funcionarios");
    EXPECT_EQ(m.NomeChave(), "idq");
    EXPECT_EQ(m.NomeReferencia(), "matr");
    EXPECT_EQ(m.GeneratedQuery(), "");
    // An assertion that stops the test, because position 20 is read directly below.
    ASSERT_EQ(m.Propriedades.size(), 23u);
    EXPECT_EQ(m.Colunas.size(), 23u);
    EXPECT_EQ(m.Propriedades.front().Nome, "fun_cd_funcionario");
    EXPECT_EQ(m.Propriedades[20].Nome, "fun_ds_foto");
    EXPECT_EQ(m.Propriedades[20].Tipo, TTipoPropriedade::Bytes);
    // Here property and column differ by more than a prefix: fun_fl_integracaoweb is stored in
    // fun_ds_integracaoweb.
    EXPECT_EQ(m.Propriedades.back().Nome, "fun_fl_integracaoweb");
    EXPECT_EQ(m.Colunas.back().Nome, "fun_ds_integracaoweb");
    // The class can be looked up by its qualified name once the registration has run.
    RegistrarEntidades();
    EXPECT_NE(TRegistroClasses::Localizar("ucFuncionario.TFuncionario"), nullptr);

    // Every mapped column exists: the generated read names them all.
    db.Exec(
        "UPDATE funcionarios SET fun_tm_inicio_turno = '06:30', fun_tm_final_turno = '14:30', "
        "fun_dt_expira_senha = '2026-12-31', fun_cd_dias_expira_senha = 30, fun_vl_desconto_cargo = 2.5, "
        "fun_vl_limite_reais_disponivel = 100.25, fun_ds_integracaoweb = 'S', rotinaspdv = 'A;B' WHERE idq = 1");
    auto f = dao.Read(1);
    EXPECT_EQ(f->fun_ds_referencia, "0007");
    EXPECT_EQ(f->fun_ds_rotinaspdv, "A;B");
    // In this format nn stands for minutes, as mm is taken by the month.
    EXPECT_EQ(plat::FormatDateTime("hh:nn", f->fun_tm_inicio_turno), "06:30");
    EXPECT_EQ(plat::FormatDateTime("hh:nn", f->fun_tm_final_turno), "14:30");
    EXPECT_EQ(plat::FormatDateTime("yyyy-mm-dd", f->fun_dt_expira_senha), "2026-12-31");
    EXPECT_EQ(f->fun_cd_dias_expira_senha, 30);
    EXPECT_DOUBLE_EQ(f->fun_vl_desconto_cargo, 2.5);
    EXPECT_DOUBLE_EQ(f->fun_vl_limite_reais_disponivel, 100.25);
    EXPECT_EQ(f->fun_fl_integracaoweb, "S");
}

// The list of the point of sale's employee pickers: the text translated (the
// translation leaves its blank), active employees only, by name.
TEST_F(FuncionarioTest, ListaFuncionarioListsActiveEmployeesByName) {
    // AARON has a later key but comes first by name, which tells the two orders apart. ZE has a
    // null INATIVO, and null = 'N' is not true in SQL, so that row stays out of the list.
    db.Exec(
        "INSERT INTO funcionarios (idq, matr, nome, inativo) VALUES (5, '0011', 'AARON', 'N'), (6, '0012', 'ZE', "
        "NULL)");
    testsupport::StatementLog sent(*con);
    plat::MemDataset cds;
    // The list arrives as XML text, and loading it into a dataset checks that it can be read back
    // and not just that it was produced.
    cds.SetXMLData(dao.ListaFuncionario());
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].sql,
              " select FUNCIONARIOS.NOME, FUNCIONARIOS.MATR, IDQ as fun_cd_funcionario from FUNCIONARIOS where "
              "INATIVO = 'N' ORDER BY FUNCIONARIOS.NOME  ");
    // The statement carries its values in the text and sends no parameters beside it.
    EXPECT_TRUE(sent.sent[0].params.empty());
    std::vector<std::string> linhas;
    for (cds.First(); !cds.Eof(); cds.Next())
        linhas.push_back(cds.FieldByName("nome").AsString() + " " + cds.FieldByName("matr").AsString() + " " +
                         cds.FieldByName("fun_cd_funcionario").AsString());
    // The order comes from the query and is kept through the XML, so nothing is sorted here.
    EXPECT_EQ(linhas, (std::vector<std::string>{"AARON 0011 5", "ANA 0007 1", "BETO 0008 2", "DUDA 0010 4"}));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}
