/*
 * Checks the company entity against a real database and, for its derived values, on plain objects.
 * The database tests change the single company row with SQL, read it back through the DAO and
 * compare properties, so the column mapping, the type conversion and the setters are exercised
 * together. The derived-value tests need no database: they set fields by hand and call the method.
 * The version check also depends on the program parameters, which are shared state that its test
 * sets and puts back.
 */
#include <gtest/gtest.h>

#include "domain/ucEmpresaDao.h"
#include "framework/ucGlobal.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

// Gives each test a fresh database and connection, so a test may rewrite or delete the company row
// without affecting the next one.
class EmpresaTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // Declared after db because its initializer calls db. Members are destroyed in reverse order,
    // so the connection closes before the database object goes away.
    std::unique_ptr<plat::PgConnection> con = db.Connect();

    // The DAO is a temporary that is gone once this returns, so the entity must stand on its own;
    // the caller owns it. The key passed is arbitrary, as the value does not affect this read.
    std::unique_ptr<TEmpresa> Ler() { return TEmpresaDao(*con, false).Read(0); }
};

TEST_F(EmpresaTest, ReadLoadsTheSingleRowWhateverTheValue) {
    // Integers that match no key, and even a text, must give the same row: the argument takes no
    // part in choosing it.
    for (const TValor& v : {TValor(0), TValor(1), TValor(987), TValor("x")}) {
        auto e = TEmpresaDao(*con, false).Read(v);
        EXPECT_EQ(e->unn_cd_unidade_negocio, 1);
        EXPECT_EQ(e->unn_ds_fantasia, "Posto Teste");
        EXPECT_EQ(e->unn_ds_razao_social, "Posto Teste Ltda");
        EXPECT_EQ(e->cid_cd_cidade, 4106902);
        EXPECT_EQ(e->unn_ds_versao_pdv, "26.04.5.1");
        EXPECT_DOUBLE_EQ(e->pfi_vl_por_litro_rod, 0.045);
        EXPECT_EQ(e->act_fl_ativo(), "S");
        EXPECT_TRUE(e->AcordoTefAtivo);
    }
    const TMapaEntidade& m = MapaDe<TEmpresa>();
    // Six of the 92 properties have no column behind them. The map also has no key column, which
    // fits a read that ignores the value it is given.
    EXPECT_EQ(m.Propriedades.size(), 92u);
    EXPECT_EQ(m.Colunas.size(), 86u);
    EXPECT_EQ(m.NomeChave(), "");
}

// Every mapped column gets a value of its own; the read must bring each one
// into its property.
TEST_F(EmpresaTest, ReadFillsEveryMappedProperty) {
    const TMapaEntidade& m = MapaDe<TEmpresa>();
    // The column types come from the server's catalogue, so the literals built below follow the
    // real schema and not a list kept in the test.
    plat::PgQuery tipos(*con);
    tipos.Open(
        "select column_name, data_type, coalesce(character_maximum_length, 0) from information_schema.columns "
        "where table_name = 'empresa'");
    std::map<std::string, std::pair<std::string, int>> tipo;
    for (; !tipos.Eof(); tipos.Next())
        tipo[tipos.Fields(0).AsString()] = {tipos.Fields(1).AsString(), tipos.Fields(2).AsInteger()};

    std::string sets;
    std::map<std::string, std::string> esperado;  // property -> expected value as text
    int i = 0;
    for (const TColuna& c : m.Colunas) {
        ++i;
        // A column mapped in the entity but absent from the table stops the test here, before the
        // lookup below could add an empty entry to the map.
        ASSERT_EQ(tipo.count(c.Nome), 1u) << c.Nome;
        const auto [t, tamanho] = tipo[c.Nome];
        const std::string prop = m.PropriedadeDe(c).Nome;
        std::string literal;
        if (t == "integer") {
            // The column's position makes the number: the first column gets 1001 if it is an
            // integer, the tenth 1010.
            literal = std::to_string(1000 + i);
            esperado[prop] = literal;
        } else if (t == "character varying" || t == "text") {
            // One-character columns take a letter by position: position 1 gives B, and position 26
            // wraps round to A. Other texts get v and the position, such as v12.
            std::string v = tamanho == 1 ? std::string(1, char('A' + i % 26)) : "v" + std::to_string(i);
            // Cuts from the front, because the end holds the digits that tell columns apart: v12
            // in a two-character column becomes 12.
            if (tamanho > 0 && static_cast<int>(v.size()) > tamanho) v = v.substr(v.size() - tamanho);
            literal = "'" + v + "'";
            esperado[prop] = v;
        } else if (t == "boolean") {
            literal = "true";
            esperado[prop] = "True";
        } else if (t == "timestamp without time zone") {
            literal = "'2024-05-01 13:45:10'";
            // The expected text is the one TValor's ToString gives, day first, and not the
            // server's format.
            esperado[prop] = "01/05/2024 13:45:10";
        } else if (t == "time without time zone") {
            literal = "'13:45:10'";
            // A time alone is held as a fraction of a day, so its date part is day zero of the
            // TDateTime scale, 30/12/1899.
            esperado[prop] = "30/12/1899 13:45:10";
        } else if (t == "numeric") {
            literal = "12.5";
            esperado[prop] = "12.5";
        } else {
            // FAIL leaves the test at once, so a column of a new type cannot slip through without
            // an expected value.
            FAIL() << c.Nome << " has type " << t << ", which the row mapper does not load";
        }
        sets += (sets.empty() ? "" : ", ") + c.Nome + " = " + literal;
    }
    // No where clause is needed, as the table holds one row.
    db.Exec("UPDATE empresa SET " + sets);

    auto e = Ler();
    for (const auto& [prop, valor] : esperado) {
        const TValor v = e->GetPropValue(prop);
        // Floats are compared as numbers, which keeps the check independent of how a double is
        // written as text.
        if (v.Tipo() == TTipoPropriedade::Float)
            EXPECT_DOUBLE_EQ(v.AsFloat(), 12.5) << prop;
        else
            EXPECT_EQ(v.ToString(), valor) << prop;
    }
    // The 86 columns must lead to 86 different properties; two columns sharing one would overwrite
    // an entry and lower the count.
    EXPECT_EQ(esperado.size(), 86u);
}

// Reading must go through the setters, as the two flags checked here have no value in the update:
// they follow from the columns. Only 'N' in upper case turns the agreement off, so null and blank
// leave it on. Only profile 3 asks for the immediate update; -3, 33 and null do not.
TEST_F(EmpresaTest, SettersWithSideEffectsRunOnRead) {
    struct Caso {
        const char* ativo;  // SQL literal
        bool acordo;
        const char* perfil;
        bool imediata;
    } casos[] = {
        {"'N'", false, "3", true},   {"'S'", true, "1", false},   {"'n'", true, "0", false},
        {"''", true, "NULL", false}, {"NULL", true, "-3", false}, {"'X'", true, "33", false},
    };
    for (const auto& c : casos) {
        db.Exec(std::string("UPDATE empresa SET act_fl_ativo = ") + c.ativo + ", red_cd_servidor_perfil = " + c.perfil);
        auto e = Ler();
        EXPECT_EQ(e->AcordoTefAtivo, c.acordo) << c.ativo;
        EXPECT_EQ(e->ReceberAtualizacaoImediata, c.imediata) << c.perfil;
    }
    TEmpresa novo;  // the plain constructor runs no setter
    EXPECT_FALSE(novo.AcordoTefAtivo);
    // Setting by property name runs the setter too, so the flag changes without a database.
    novo.SetPropValue("act_fl_ativo", TValor(std::string("S")));
    EXPECT_TRUE(novo.AcordoTefAtivo);
    novo.SetPropValue("red_cd_servidor_perfil", TValor(3));
    EXPECT_TRUE(novo.ReceberAtualizacaoImediata);
}

// The comparison is exact: one upper-case S, with no trimming and no folding of case.
TEST(EmpresaDerivados, SimplesNacional) {
    struct Caso {
        const char* imposto;
        bool simples;
    } casos[] = {{"S", true}, {"s", false}, {"SIM", false}, {"N", false}, {"", false}, {" S", false}};
    for (const auto& c : casos) {
        TEmpresa e;
        e.unn_fl_imposto = c.imposto;
        EXPECT_EQ(e.SimplesNacional(), c.simples) << c.imposto;
    }
}

// The mobile number is used only for contact type 1, and only if digits remain once the mask is
// removed. Otherwise the argument is used, or the entity's own telephone when the argument is
// blank. With type 1 and a mobile of " () - ", nothing remains, so (11) 2222-3333 is taken and
// returned as 1122223333.
TEST(EmpresaDerivados, TelefoneFiscal) {
    struct Caso {
        int tipoContato;
        const char* celular;
        const char* argumento;
        const char* resultado;
    } casos[] = {
        {0, "(41) 99999-8888", "", "4133334444"},
        {0, "(41) 99999-8888", "(11) 2222-3333", "1122223333"},
        {1, "(41) 99999-8888", "", "41999998888"},
        {1, "(41) 99999-8888", "(11) 2222-3333", "41999998888"},
        {1, "", "", "4133334444"},
        {1, " () - ", "(11) 2222-3333", "1122223333"},
        {2, "(41) 99999-8888", "", "4133334444"},
    };
    for (const auto& c : casos) {
        TEmpresa e;
        e.unn_ds_telefone = "(41) 3333-4444";
        e.unn_ds_celular = c.celular;
        e.pfi_cd_tipo_contato_filial = c.tipoContato;
        EXPECT_EQ(e.telefone_fiscal(c.argumento), c.resultado) << c.tipoContato << " " << c.argumento;
    }
    TEmpresa e;
    e.unn_ds_cnpj = "12.345.678/0001-95";
    EXPECT_EQ(e.unn_ds_cnpj_sem_mascara(), "12345678000195");
}

// The dots are dropped and the versions compared as whole numbers, so the width of each part
// matters. A control version equal to or above the stored one is accepted and becomes the stored
// one; a lower one is refused and leaves it alone. A blank stored version accepts the control
// version.
TEST(EmpresaDerivados, VerificaVersao) {
    // The first entry stands for the program's name, so the words that count start at the second.
    SetParametros({"Pumptagio"});
    struct Caso {
        const char* gravada;
        const char* controle;
        bool resultado;
        const char* depois;
    } casos[] = {
        {"26.04.5.1", "26.04.6.1", true, "26.04.6.1"},
        {"26.04.6.1", "26.04.5.1", false, "26.04.6.1"},
        {"26.04.5.1", "26.04.5.1", true, "26.04.5.1"},
        {"26.04.9.1", "26.04.10.1", true, "26.04.10.1"},  // 260491 < 2604101
        {"26.04.5.1", "26.4.5.1", false, "26.04.5.1"},    // 26451 < 260451
        {"", "26.04.5.1", true, "26.04.5.1"},
    };
    for (const auto& c : casos) {
        TEmpresa e;
        e.unn_ds_versao_pdv = c.gravada;
        EXPECT_EQ(e.VerificaVersao(c.controle), c.resultado) << c.gravada << " x " << c.controle;
        EXPECT_EQ(e.unn_ds_versao_pdv, c.depois) << c.gravada << " x " << c.controle;
    }
    TEmpresa e;
    e.unn_ds_versao_pdv = "26.04.5.1-beta";
    // Taking out the dots leaves letters and a hyphen, which cannot become a number, so the check
    // raises and does not answer false.
    EXPECT_THROW(e.VerificaVersao("26.04.5.1"), plat::EConvertError);

    SetParametros({"Pumptagio", "DEBUG"});
    e.unn_ds_versao_pdv = "26.04.6.1";
    EXPECT_TRUE(e.VerificaVersao("26.04.7.1"));
    EXPECT_EQ(e.unn_ds_versao_pdv, "26.04.6.1");  // untouched
    SetParametros({"Pumptagio", "x", "DEBUG"});
    EXPECT_FALSE(e.VerificaVersao("26.04.5.1"));  // only as the first word
    // The parameters outlive this test, so DEBUG must not be left in them for later ones.
    SetParametros({"Pumptagio"});
}

TEST_F(EmpresaTest, Queries) {
    TEmpresaDao dao(*con, false);
    auto q = dao.ConsultarDadosEmpresa();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("unn_cd_unidade_negocio").AsInteger(), 1);
    EXPECT_EQ(dao.getCnpjEmpresa(), "12.345.678/0001-95");

    EXPECT_EQ(dao.getCampoEmpresa("unn_cd_codigo_sem_parar").AsInteger(), 77);
    // The value keeps the column's own type; it is not turned into text on the way.
    EXPECT_EQ(dao.getCampoEmpresa("unn_cd_codigo_sem_parar").Tipo(), TTipoPropriedade::Integer);
    EXPECT_EQ(dao.getCampoEmpresa("NOME").AsString(), "Posto Teste");
    EXPECT_EQ(dao.getCampoEmpresa("unn_ds_nfe_pin").AsString(), "");  // null
    EXPECT_FALSE(dao.getCampoEmpresa("unn_bl_desc_icms_base_piscofins").AsBoolean());
    // A field name goes into the query as SQL, where quoting a value would not help, so anything
    // but a plain name is refused with a conversion error. That covers a list, a star, a qualified
    // name and the empty text.
    const char* recusados[] = {"",      "nome from empresa; drop table empresa --", "nome,cnpj", "a b", "nome\"", "*",
                               "e.nome"};
    for (const char* c : recusados) EXPECT_THROW(dao.getCampoEmpresa(c), plat::EConvertError) << c;
    // This name is well formed, so it passes the name check and it is the server that refuses it.
    EXPECT_THROW(dao.getCampoEmpresa("no_such_column"), plat::EDatabaseError);

    // The brand comes from the imagemPosto key. One exact spelling gives T, and any other value
    // under that key, even an empty one, gives I. A null column, an empty array or an object
    // without the key gives an empty text.
    struct Caso {
        const char* componente;  // SQL literal
        const char* bandeira;
    } casos[] = {
        {"'[{\"imagemPosto\":\"Texaco\"}]'", "T"},
        {"'[{\"imagemPosto\":\"Shell\"}]'", "I"},
        {"'[{\"imagemPosto\":\"\"}]'", "I"},
        {"NULL", ""},
        {"'[]'", ""},
        {"'[{\"outra\":1}]'", ""},
        {"'[{\"imagemPosto\":\"texaco\"}]'", "I"},
    };
    for (const auto& c : casos) {
        db.Exec(std::string("UPDATE empresa SET ipp_js_component = ") + c.componente);
        EXPECT_EQ(dao.BandeiraConecta(), c.bandeira) << c.componente;
    }
}

TEST_F(EmpresaTest, EmptyTableGivesEmptyValues) {
    db.Exec("DELETE FROM empresa");
    TEmpresaDao dao(*con, false);
    // With no row, the read still returns an entity, holding its default values, so callers tell
    // the case by the zero code and not by a null pointer.
    auto e = dao.Read(0);
    EXPECT_EQ(e->unn_cd_unidade_negocio, 0);
    EXPECT_EQ(e->unn_ds_cnpj, "");
    EXPECT_EQ(dao.getCnpjEmpresa(), "");
    EXPECT_EQ(dao.BandeiraConecta(), "");
}

// The read names its columns one by one, so a table lacking one of them raises an error instead of
// leaving the property at its default.
TEST_F(EmpresaTest, AMissingColumnFailsTheRead) {
    db.Exec("ALTER TABLE empresa DROP COLUMN unn_bl_integra_por_pdv");
    EXPECT_THROW(Ler(), plat::EDatabaseError);
}

// The company read lists the columns in the entity's declaration order.
TEST_F(EmpresaTest, SelectListFollowsTheDeclarationOrder) {
    TEmpresaDao dao(*con, false);
    const std::string texto = dao.ListarFieldsTabela(false, false);
    // rfind with position 0 can match only at the start, so this is a prefix check. Each column is
    // given its property's name as alias.
    EXPECT_EQ(texto.rfind("SELECT empresa.idq as unn_cd_unidade_negocio, empresa.cnpj as unn_ds_cnpj, "
                          "empresa.inscricao_estadual as unn_ds_inscricao_estadual,",
                          0),
              0u)
        << texto.substr(0, 200);
    EXPECT_NE(texto.find("empresa.proprietario as unn_ds_proprietario, empresa.cod_cidade as cid_cd_cidade, "
                         "empresa.numero as unn_cd_numero,"),
              std::string::npos);
    // The two blanks before FROM are part of the generated text, and the match is exact.
    EXPECT_TRUE(texto.ends_with(", empresa.pfi_vl_por_litro_rod as pfi_vl_por_litro_rod  FROM empresa"))
        << texto.substr(texto.size() - 120);
}
