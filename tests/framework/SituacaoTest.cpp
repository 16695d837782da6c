/*
 * Checks the one-letter situation codes of TSituacao, the SQL text built from them, and the
 * exception for a refused document. The lookups are plain functions of the code. The SQL builder
 * places the caller's column and alias in the text, so its tests cover both the exact output and
 * the names it must refuse.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/ucGlobal.h"
#include "platform/Exceptions.h"

namespace {

TEST(TSituacao, NamesColoursAndEditingByExactCode) {
    struct Caso {
        const char* codigo;
        const char* nome;
        TColor cor;
        bool editavel;
    };
    // Codes match exactly, with no trimming or change of case, and an unknown one gives an empty
    // name, colour 0 and not editable. "X" also has colour 0, so only the name tells a blocked
    // record from an unknown code.
    const Caso casos[] = {
        {"A", "Aberta", 0xFF00000D, true},
        {"C", "Cancelada", 0x000000FF, false},
        {"B", "Baixada", 0x00008000, false},
        {"X", "Bloqueada", 0, false},
        {"a", "", 0, false},
        {"", "", 0, false},
        {"AA", "", 0, false},
        {" A", "", 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(TSituacao::NomeSituacao(c.codigo), c.nome);
        EXPECT_EQ(TSituacao::CorSituacao(c.codigo), c.cor);
        EXPECT_EQ(TSituacao::isEditavel(c.codigo), c.editavel);
    }
}

TEST(TSituacao, MontaSqlSituacaoBuildsBothColumnsWithLoneCarriageReturns) {
    const std::string sql = TSituacao::MontaSqlSituacao("ven.situ", "Situacao");
    // These labels ("Aberto") are separate from the NomeSituacao ones ("Aberta"); changing one set
    // does not change the other.
    EXPECT_EQ(sql,
              "case \r  when ven.situ = 'A' then 'Aberto' \r  when ven.situ = 'C' then 'Cancelado' \r"
              "  when ven.situ = 'B' then 'Baixado' \r  when ven.situ = 'X' then 'Bloqueado' \r  else '' \r"
              "end as Situacao, \rcase \r  when pve_bl_orcamento then 'Orçamento' \r  else '' \rend as TipoVenda \r");
    EXPECT_EQ(sql.size(), 268u);  // 267 characters; "ç" is two bytes
    EXPECT_EQ(sql.find('\n'), std::string::npos);
    // The 23 characters are "case ", the carriage return, two spaces, "when " and the ten of
    // situacao_1. It shows that digits and underscores are allowed.
    EXPECT_EQ(TSituacao::MontaSqlSituacao("situacao_1", "Nome_2").substr(0, 23), "case \r  when situacao_1");
}

TEST(TSituacao, MontaSqlSituacaoRefusesNamesThatAreNotPlainColumns) {
    // The names go into the SQL unquoted, so the check is strict: at most one dot with text on
    // both sides, and no spaces, quotes, symbols or accented letters. Each name is tried in both
    // arguments, since either one alone could carry it in.
    for (const char* nome :
         {"ven.situ; drop", "a.b.c", "", ".situ", "ven.", "situ--", "sit'u", "ven situ", "situação", "ven.\"situ\""}) {
        EXPECT_THROW(TSituacao::MontaSqlSituacao(nome, "Situacao"), plat::EConvertError) << nome;
        EXPECT_THROW(TSituacao::MontaSqlSituacao("ven.situ", nome), plat::EConvertError) << nome;
    }
}

TEST(TRejeicaoSefazException, CarriesMessageAndFieldsAndNamesItsClass) {
    try {
        throw TRejeicaoSefazException("Rejeicao 999", "<xml/>", "Corrigir", "Gasolina");
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), "Rejeicao 999");
        EXPECT_EQ(e.className(), "TRejeicaoSefazException");
        EXPECT_EQ(plat::ClassNameOf(e), "TRejeicaoSefazException");
        // Caught by reference to the base class, so the object is still whole; this cast would
        // throw std::bad_cast if it were not of the derived type.
        const auto& r = dynamic_cast<const TRejeicaoSefazException&>(e);
        EXPECT_EQ(r.Xml, "<xml/>");
        EXPECT_EQ(r.AcaoRecomendada, "Corrigir");
        EXPECT_EQ(r.Produto, "Gasolina");
    }
}

}  // namespace
