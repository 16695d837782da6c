/*
 * Checks how an entity's mapped properties are written as JSON and turned into dataset columns.
 * Names come out in upper case and in mapping order, and whether a property appears at all depends
 * on its type and value. The format settings are shared by the whole process, so a changed
 * separator reaches whatever is written after it.
 */
#include <gtest/gtest.h>

#include "TestEntities.h"
#include "framework/ucEntity.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/MemDataset.h"

namespace {

// Only the integers, the text and the dates of the first example.
class TTesteZeros : public TEntidade<TTesteZeros> {
public:
    int Zero = 0;
    int MenosCinco = -5;
    std::string Vazio;
    // A default date-time is day zero, written as 30/12/1899 00:00:00, whereas a date-only
    // property at zero is left out.
    TDateTime Momento;
    TDate Dia;

    static TMapaEntidade Mapeamento() {
        // The order of these calls is the column order that the dataset test expects.
        return TMapa<TTesteZeros>("TTesteZeros")
            .Prop("Zero", &TTesteZeros::Zero)
            .Prop("MenosCinco", &TTesteZeros::MenosCinco)
            .Prop("Vazio", &TTesteZeros::Vazio)
            .Prop("Momento", &TTesteZeros::Momento)
            .Prop("Dia", &TTesteZeros::Dia);
    }
};

plat::TDateTime Data(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
    plat::DateTimeParts p;
    p.year = a, p.month = m, p.day = d, p.hour = h, p.minute = n, p.second = s;
    return plat::EncodeDateTime(p);
}

}  // namespace

TEST(EntityEscrita, ZerosNegativesAndEmptiesWriteOnlyTheDateTime) {
    TTesteZeros e;
    EXPECT_EQ(e.ToString(), R"({"MOMENTO":"30/12/1899 00:00:00"})");
    EXPECT_EQ(e.ToJson(), e.ToString());
}

// Integers are written only above zero, text only when not empty and a date only when set; bytes
// are left out even when filled. The float case computes 0.29 * 100, which as a double falls just
// under 29, and expects the rounded 29.
TEST(EntityEscrita, EachKindByItsRule) {
    struct Caso {
        const char* nome;
        std::function<void(TTesteJson&)> preparar;
        std::string esperado;
    };
    // The four kinds written even at their default value; cases that change one of them spell out
    // the whole object instead.
    const std::string base = R"("REAL":0,"ATIVO":false,"MOMENTO":"30/12/1899 00:00:00","HORA":"00:00:00")";
    const std::vector<Caso> casos = {
        {"empty object", [](TTesteJson&) {}, "{" + base + "}"},
        {"integer 1 and 64-bit above 0",
         [](TTesteJson& e) {
             e.Inteiro = 1;
             // Too large for 32 bits, so a narrowing writer would show here.
             e.Grande = 9000000000;
         },
         R"({"INTEIRO":1,"GRANDE":9000000000,)" + base + "}"},
        {"negative integers left out",
         [](TTesteJson& e) {
             e.Inteiro = -1;
             e.Grande = -3;
         },
         "{" + base + "}"},
        {"text with quote and accent", [](TTesteJson& e) { e.Texto = "a\"é"; }, R"({"TEXTO":"a\"é",)" + base + "}"},
        {"float in the general form with a point", [](TTesteJson& e) { e.Real = 0.29 * 100; },
         R"({"REAL":29,"ATIVO":false,"MOMENTO":"30/12/1899 00:00:00","HORA":"00:00:00"})"},
        {"dates, time and Boolean",
         [](TTesteJson& e) {
             e.Ativo = true;
             e.Momento = Data(2026, 12, 14, 20, 30, 5);
             e.Dia = Data(2026, 12, 14);
             // 30/12/1899 is day zero, so the value holds nothing but the fraction for 07:08:09.
             e.Hora = Data(1899, 12, 30, 7, 8, 9);
         },
         R"({"REAL":0,"ATIVO":true,"MOMENTO":"14/12/2026 20:30:05","DIA":"14/12/2026","HORA":"07:08:09"})"},
        {"bytes left out",
         [](TTesteJson& e) {
             e.Bytes = {1, 2};
         },
         "{" + base + "}"},
    };
    plat::FormatSettings().DecimalSeparator = ',';
    for (const auto& c : casos) {
        TTesteJson e;
        c.preparar(e);
        EXPECT_EQ(e.ToString(), c.esperado) << c.nome;
    }
}

TEST(EntityEscrita, SeparatorsComeFromTheProcessFormat) {
    TTesteJson e;
    e.Momento = Data(2026, 1, 2, 3, 4, 5);
    plat::FormatSettings().DateSeparator = '-';
    const std::string texto = e.ToString();
    // Restored before the check, so a failure cannot leave the dash in place for other tests.
    plat::FormatSettings().DateSeparator = '/';
    EXPECT_NE(texto.find(R"("MOMENTO":"02-01-2026 03:04:05")"), std::string::npos) << texto;
}

TEST(EntityEscrita, StringJsonAndTheDatasetStructure) {
    TTesteZeros e;
    e.Vazio = "v";
    EXPECT_EQ(e.StringJson(false), e.ToJson());
    EXPECT_EQ(e.StringJson(true), "{\"OBJ\":" + e.ToJson() + "}");

    plat::MemDataset cds;
    // The call itself opens the dataset, with columns and no rows, and returns that dataset's XML.
    const std::string xml = TTesteZeros::EstruturaCdsXml(cds);
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 0);
    std::vector<std::string> nomes;
    for (int i = 0; i < cds.FieldCount(); ++i) nomes.push_back(cds.Fields(i).FieldName());
    // Columns exist for properties that the JSON would leave out, such as ZERO.
    EXPECT_EQ(nomes, (std::vector<std::string>{"ZERO", "MENOSCINCO", "VAZIO", "MOMENTO", "DIA"}));
    EXPECT_EQ(xml, cds.XMLData());
}
