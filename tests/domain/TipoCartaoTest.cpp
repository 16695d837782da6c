/*
 * Checks the texts that TConvertEnum derives from the card-type enumeration: CASE branches, a
 * derived table, name lists, menus and conversions in both directions. A flag list supplies the
 * stored letter for each value by position, and the ordinal stands in where no letter is given.
 * Only the derived-table test uses a database, to show that the generated SQL runs and returns the
 * six rows in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/ucTipo.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

using TConverte = TConvertEnum<TTipoCartao>;
const TConverte::TFlags kLetras{"T", "C", "D", "V", "L", "P"};

// Turns a thrown plat::Exception into its class name and message, so both are compared at once.
// The fixed text for no exception makes a missing refusal fail the comparison.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::Exception& e) {
        return e.className() + ": " + e.message();
    }
    return "(nothing thrown)";
}

}  // namespace

// A short list covers only the first values: with T and C given, DEBITO falls back to its ordinal
// 2. A quote inside a flag is doubled, so O'K is written 'O''K'.
TEST(TipoCartao, CaseWhenBranches) {
    struct Case {
        TConverte::TFlags flags;
        std::string esperado;
    } cases[] = {
        {kLetras,
         " when 'T' then 'TODOS'\r\n when 'C' then 'CREDITO'\r\n when 'D' then 'DEBITO'\r\n when 'V' then 'VALE'\r\n"
         " when 'L' then 'CARTEIRA_DIGITAL'\r\n when 'P' then 'PIX'"},
        {{},
         " when '0' then 'TODOS'\r\n when '1' then 'CREDITO'\r\n when '2' then 'DEBITO'\r\n when '3' then 'VALE'\r\n"
         " when '4' then 'CARTEIRA_DIGITAL'\r\n when '5' then 'PIX'"},
        {{"T", "C"},
         " when 'T' then 'TODOS'\r\n when 'C' then 'CREDITO'\r\n when '2' then 'DEBITO'\r\n when '3' then 'VALE'\r\n"
         " when '4' then 'CARTEIRA_DIGITAL'\r\n when '5' then 'PIX'"},
        {{"O'K"}, " when 'O''K' then 'TODOS'"},
    };
    for (const auto& c : cases) {
        const std::string r = TConverte::CaseWhen(c.flags);
        // Only the beginning is compared, which lets the last case state its first branch and
        // leave out the rest.
        EXPECT_EQ(r.substr(0, c.esperado.size()), c.esperado);
    }
}

TEST(TipoCartao, SqlTabelaGivesSixRowsOnTheServer) {
    const std::string sql = TConverte::SqlTabela("TIPO_PRAZO", "TP_ORDEM", "TP_DESCRICAO", kLetras);
    const std::string inicio =
        " SELECT 'T' as TIPO_PRAZO , 0 as TP_ORDEM , 'TODOS' as TP_DESCRICAO UNION ALL  SELECT 'C'";
    EXPECT_EQ(sql.substr(0, inicio.size()), inicio);
    size_t unions = 0;
    for (size_t at = sql.find(" UNION ALL "); at != std::string::npos; at = sql.find(" UNION ALL ", at + 1)) ++unions;
    // Six SELECTs need five joins between them.
    EXPECT_EQ(unions, 5u);

    testsupport::TempRoot root;
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    plat::PgQuery q(*con);
    q.Open("select x.TIPO_PRAZO, x.TP_ORDEM, x.TP_DESCRICAO from (" + sql + ") x order by x.TP_ORDEM");
    std::string linhas;
    for (; !q.Eof(); q.Next()) linhas += q.Fields(0).AsString() + q.Fields(1).AsString() + q.Fields(2).AsString() + ";";
    // Each row reads as letter, ordinal and name run together, so D2DEBITO is letter D, position
    // 2.
    EXPECT_EQ(linhas, "T0TODOS;C1CREDITO;D2DEBITO;V3VALE;L4CARTEIRA_DIGITAL;P5PIX;");

    // One qualifier is allowed in a column name; the list below refuses two, as well as an empty
    // part on either side of the dot.
    EXPECT_NE(TConverte::SqlTabela("t.TIPO", "TP_ORDEM", "TP_DESCRICAO"), "");
    for (const char* ruim : {"x;y", "a.b.c", "", ".a", "a.", "a b", "a'--"})
        EXPECT_EQ(Erro([&] { TConverte::SqlTabela(ruim, "TP_ORDEM", "TP_DESCRICAO", kLetras); }),
                  "EConvertError: O Parâmetro passado não corresponde a um Tipo ENUM")
            << ruim;
}

TEST(TipoCartao, NamesMenuAndConversions) {
    std::vector<std::string> lista{"antes"};
    // The names are added after what the list already holds.
    TConverte::PopulateList(lista);
    EXPECT_EQ(lista,
              (std::vector<std::string>{"antes", "TODOS", "CREDITO", "DEBITO", "VALE", "CARTEIRA_DIGITAL", "PIX"}));

    // The values passed in are the ones left out. The others keep their own ordinals, so without
    // CREDITO the menu goes from 0 to 2.
    EXPECT_EQ(TConverte::ConvertMenuStr({TTipoCartao::PIX}, " - ", "\n"),
              "0 - TODOS\n1 - CREDITO\n2 - DEBITO\n3 - VALE\n4 - CARTEIRA_DIGITAL");
    EXPECT_EQ(TConverte::ConvertMenuStr({TTipoCartao::CREDITO}, ":", ";"),
              "0:TODOS;2:DEBITO;3:VALE;4:CARTEIRA_DIGITAL;5:PIX");

    EXPECT_EQ(TConverte::StrConvert("PIX"), TTipoCartao::PIX);
    EXPECT_EQ(TConverte::StrConvert("carteira_digital"), TTipoCartao::CARTEIRA_DIGITAL);  // case ignored
    EXPECT_EQ(Erro([] { TConverte::StrConvert("BOLETO"); }),
              "EConvertError: O Parâmetro \"BOLETO\" passado não \r\n corresponde a um Tipo Enumerado");
    // Case is ignored but blanks are not trimmed, so a leading blank makes the name unknown.
    EXPECT_EQ(Erro([] { TConverte::StrConvert(" PIX"); }),
              "EConvertError: O Parâmetro \" PIX\" passado não \r\n corresponde a um Tipo Enumerado");

    EXPECT_EQ(TConverte::ConvertStr(TTipoCartao::DEBITO), "DEBITO");
    // The first values outside the valid range of 0 to 5, one at each end.
    for (int fora : {6, -1})
        EXPECT_EQ(Erro([&] { TConverte::ConvertStr(static_cast<TTipoCartao>(fora)); }),
                  "EConvertError: O Parâmetro passado não corresponde a \r\num inteiro Ou a um Tipo Enumerado");
}
