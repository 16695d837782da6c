/*
 * Checks the translation of statements written with class and attribute names into table and
 * column names, the creation of entities by name, and the masking of secret values in logged SQL.
 * The first two depend on the entity classes being registered, which constructing one of each at
 * start-up takes care of. Statements are compared character by character, including the blanks the
 * translation adds.
 */
#include <gtest/gtest.h>

#include "framework/TestEntities.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsSQL.h"

namespace {
// Constructing once registers the classes with the registry.
const bool kRegistradas = (TTesteVenda(), TTesteFipe(), true);
}  // namespace

TEST(UtilsSQL, ConverteClasseToSQL) {
    ASSERT_TRUE(kRegistradas);
    // TTesteVenda maps to pedido_teste, ven_ds_referencia to codi and ven_ds_obs to obs. Each
    // translated attribute gains a blank, and so does the end of the statement. Between SET and
    // WHERE the column stands without its table, after WHERE with it. An unknown attribute leaves
    // the table name alone, and a word joined to quoted text is not translated.
    struct Case {
        const char* classe;
        const char* sql;
    } cases[] = {
        {"select * from TTesteVenda where TTesteVenda.ven_ds_referencia = 'x'",
         "select * from pedido_teste  where pedido_teste.codi  = 'x' "},
        {"select TTesteVenda.* from x", "select pedido_teste.*  from x "},
        {"select TTesteVenda.ven_ds_referencia, 1", "select pedido_teste.codi, 1 "},
        {"select TRIM( x )", "select TRIM( x ) "},
        {"select TTesteVenda.nada", "select pedido_teste  "},
        {"UPDATE TTesteVenda SET TTesteVenda.ven_ds_obs = 1 WHERE TTesteVenda.ven_ds_obs = 2",
         "UPDATE pedido_teste  SET obs  = 1 WHERE pedido_teste.obs  = 2 "},
        // Quoted text is never translated, and keywords inside it do not count.
        {"select 'TTesteVenda WHERE TTesteVenda.ven_ds_obs' from TTesteVenda",
         "select 'TTesteVenda WHERE TTesteVenda.ven_ds_obs' from pedido_teste  "},
        {"UPDATE TTesteVenda SET TTesteVenda.ven_ds_obs = 'a WHERE b' , TTesteVenda.ven_ds_referencia = 'c'",
         "UPDATE pedido_teste  SET obs  = 'a WHERE b' , codi  = 'c' "},
        {"select TTesteVenda.ven_ds_obs='TTesteVenda'", "select TTesteVenda.ven_ds_obs='TTesteVenda' "},
    };
    for (const auto& c : cases) EXPECT_EQ(UtilsSQL::ConverteClasseToSQL(c.classe), c.sql) << c.classe;
}

TEST(UtilsSQL, ConverteClasseToSQLWithObjectName) {
    ASSERT_TRUE(kRegistradas);
    // The statement does not contain the named class, so it comes back exactly as given, without
    // even the blank at the end.
    EXPECT_EQ(UtilsSQL::ConverteClasseToSQL("select * from TOutra", "TTesteVenda"), "select * from TOutra");
    // Only the class named in the second argument is translated; TTesteFipe stays although it is
    // registered too.
    EXPECT_EQ(
        UtilsSQL::ConverteClasseToSQL("select TTesteVenda.ven_ds_obs from TTesteVenda, TTesteFipe", "TTesteVenda"),
        "select pedido_teste.obs  from pedido_teste, TTesteFipe ");
    // Without FROM every class word is in update mode: a bare class word yields no table.
    EXPECT_EQ(UtilsSQL::ConverteClasseToSQL("update TTesteVenda set TTesteVenda.ven_ds_obs = 1", ""),
              "update   set obs  = 1 ");
}

TEST(UtilsSQL, Instanciar) {
    ASSERT_TRUE(kRegistradas);
    // The class is looked up by the part after the dot. A name that is not registered gives null
    // instead of throwing.
    auto e = UtilsSQL::Instanciar("ucTesteVenda.TTesteVenda");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ClassName(), "TTesteVenda");
    EXPECT_EQ(UtilsSQL::Instanciar("ucVenda.TNaoExiste"), nullptr);
    EXPECT_NE(UtilsSQL::Instanciar(&MapaDe<TTesteFipe>()), nullptr);
}

TEST(Segredos, NamesAndMasking) {
    // Names are judged by their parts and without regard to case: "pin" is secret alone but not
    // inside "spinner" or "opinion", and "access_token" is secret while "tokenizer" is not. A
    // table prefix does not hide the column.
    for (const char* nome : {"usu_ds_senha", "pedido.ven_ds_senha", "ClientSecret", "access_token",
                             "cer_ds_senha_certificado", "pin", "Password"})
        EXPECT_TRUE(IsNomeSecreto(nome)) << nome;
    for (const char* nome : {"ven_ds_obs", "spinner", "opinion", "tokenizer"})
        EXPECT_FALSE(IsNomeSecreto(nome)) << nome;

    // In the INSERT the second column matches the second value, so the comma and the doubled quote
    // inside 'it''s, x' must not shift the count; decode stays readable. In the UPDATE the literal
    // 'b=c' is replaced whole. A secret name that merely appears inside quoted text masks nothing.
    struct Case {
        const char* sql;
        const char* log;
    } cases[] = {
        {"INSERT INTO u ( usu_cd,usu_ds_senha,usu_ds_nome ) VALUES ( 1,'it''s, x',decode('YQ==', 'base64') ) ",
         "INSERT INTO u ( usu_cd,usu_ds_senha,usu_ds_nome ) VALUES ( 1,***,decode('YQ==', 'base64') ) "},
        {"UPDATE u SET  usu_ds_nome = 'a',usu_ds_senha = 'b=c' WHERE usu_cd = 1",
         "UPDATE u SET  usu_ds_nome = 'a',usu_ds_senha = *** WHERE usu_cd = 1"},
        {"select * from u where u.tok_ds_token='abc' and x = 'usu_ds_senha = 1'",
         "select * from u where u.tok_ds_token=*** and x = 'usu_ds_senha = 1'"},
    };
    for (const auto& c : cases) EXPECT_EQ(MascararSql(c.sql), c.log) << c.sql;
}
