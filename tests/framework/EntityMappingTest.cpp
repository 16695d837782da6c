/*
 * Checks entity maps, which tie C++ members to table columns, together with TValor, the class
 * registry and property setters. Each test takes a map through MapaDe, or builds an entity or a
 * DAO, and compares it with fixed expectations. The only connection is default-constructed and
 * serves just to build select lists.
 */
#include <gtest/gtest.h>

#include <map>

#include "framework/TestEntities.h"
#include "framework/ucEntity.h"
#include "framework/ucGenericDao.h"
#include "platform/Exceptions.h"

TEST(EntityMapping, NamesAreStoredLowerCased) {
    const TMapaEntidade& m = MapaDe<TTesteFipe>();
    EXPECT_EQ(m.NomeTabela(), "fipe");
    EXPECT_EQ(m.NomeChave(), "fip_cd_fipe");
    EXPECT_EQ(m.GeneratedQuery(), "select nextval('fipe_fip_cd_fipe_seq' ) ");
    EXPECT_EQ(m.NomeReferencia(), "fip_ds_placa");
    EXPECT_EQ(m.Colunas.front().Nome, "fip_cd_fipe");
    EXPECT_EQ(MapaDe<TTesteVenda>().Colunas.front().Nome, "numero");
}

TEST(EntityMapping, FlagsActOnlyOnAFieldNameDeclaredAfterThem) {
    const TMapaEntidade& m = MapaDe<TTesteDupla>();
    std::map<std::string, bool> fk;
    for (const auto& c : m.Colunas) fk[c.Nome] = c.ForeignKey;
    EXPECT_FALSE(fk["depois"]);
    EXPECT_TRUE(fk["antes"]);
    const auto& v = MapaDe<TTesteVenda>().Colunas;
    EXPECT_EQ(v[3].Casas, 2);
    EXPECT_TRUE(v[4].ReadOnly);
    EXPECT_EQ(v.size(), 10u);  // "cargas" has no FieldName: not persisted
}

TEST(EntityMapping, ValueEmptinessAndCasts) {
    // An empty byte array counts as empty, while zero, empty text, false and a zero date all count
    // as values.
    EXPECT_TRUE(TValor(TBytes{}).IsEmpty());
    for (const TValor& v :
         {TValor(0), TValor(std::string()), TValor(0.0), TValor(false), TValor(TDateTime()), TValor(TBytes{1})})
        EXPECT_FALSE(v.IsEmpty());
    // An int widens to double and int64, but text is not parsed and 7.5 is not cut to 7: those
    // casts throw.
    EXPECT_EQ(TValor(7).As<double>(), 7.0);
    EXPECT_EQ(TValor(7).As<std::int64_t>(), 7);
    EXPECT_THROW(TValor("7").As<int>(), plat::EInvalidCast);
    EXPECT_THROW(TValor(7).As<std::string>(), plat::EInvalidCast);
    EXPECT_THROW(TValor(7.5).As<int>(), plat::EInvalidCast);
}

TEST(EntityMapping, RegistryCreatesByQualifiedClassName) {
    TTesteFipe f;  // any construction registers the class
    auto e = TRegistroClasses::Criar("ucTesteFipe.TTesteFipe");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ClassName(), "TTesteFipe");
    EXPECT_EQ(TRegistroClasses::Criar("ucNada.TNada"), nullptr);
    EXPECT_EQ(TRegistroClasses::Localizar("ucTesteVenda.TTesteVenda")->NomeTabela(), "pedido_teste");
}

TEST(EntityMapping, ClearAndSettersRunThroughTheDeclaredPair) {
    TTesteVenda v;
    v.ven_cd_venda = 5;
    v.ven_ds_referencia = "R";
    v.ven_ts_emissao = 46000.5;
    v.ven_bl_pago = true;
    // Only this call goes through the setter that counts in cargas, and it finds the property
    // whatever the letter case; the plain assignments above leave the count alone.
    v.SetPropValue("VEN_VL_TOTAL", TValor(2.5));
    EXPECT_EQ(v.cargas, 1);
    v.Clear();
    EXPECT_EQ(v.ven_cd_venda, 0);
    EXPECT_EQ(v.ven_ds_referencia, "");
    EXPECT_EQ(v.ven_ts_emissao, 0);
    EXPECT_FALSE(v.ven_bl_pago);
    EXPECT_EQ(v.cargas, 0);  // cleared too, after the setter counted
    // The class carries its reference on the class, so the entity's own look-up finds none.
    EXPECT_EQ(v.GetValueReferenceFieldTable(), "");
}

TEST(EntityMapping, ListarFieldsTabela) {
    plat::PgConnection semConexao;
    TGenericDAO<TTesteDupla> dao(semConexao);
    // With both flags false the whole SELECT comes back with aliases; with both true, only the
    // bare column list, ending in a blank.
    EXPECT_EQ(dao.ListarFieldsTabela(false, false),
              "SELECT t.a as a, t.b as b, t.c as c, t.depois as depois, t.antes as antes  FROM t");
    EXPECT_EQ(dao.ListarFieldsTabela(true, true), "t.a, t.b, t.c, t.depois, t.antes ");
}
