// Real numbers converted to integers: at the limits they still convert, one
// step beyond them (and NaN or an infinity) they raise EConvertError instead
// of the undefined conversion the sanitizer build reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgConnection.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// This limit has no exact double: converted, it rounds up to 2^63, which is already out of range.
// It is therefore expected only from a numeric value, never from a double.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// The largest double below 2^63, and the first one below -2^63.
const double kAbaixoDoLimite = std::nextafter(0x1p63, 0.0);
// Just under 2^63 doubles lie 1024 apart, which makes the constant above 9223372036854774784. Past
// -2^63 they lie 2048 apart, so this one is -9223372036854777856.
const double kAlemDoMinimo = std::nextafter(-0x1p63, -kInf);

}  // namespace

TEST(TruncToInt64, ConvertsUpToTheLimitsAndRefusesBeyond) {
    struct Caso {
        double valor;
        std::optional<int64_t> esperado;  // none: EConvertError
    };
    // The range is lopsided: -2^63 fits in an int64_t, 2^63 does not. Subtracting 0.5 from -2^63
    // changes nothing, as the result rounds back to the same double, so that row still expects
    // kMin. Fractions are cut toward zero on both sides: 7.9 gives 7 and -7.9 gives -7.
    const Caso casos[] = {
        {0.0, 0},
        {-0.9, 0},
        {7.9, 7},
        {-7.9, -7},
        {kAbaixoDoLimite, static_cast<int64_t>(9223372036854774784LL)},
        {-0x1p63, kMin},
        {-0x1p63 - 0.5, kMin},
        {0x1p63, std::nullopt},
        {kAlemDoMinimo, std::nullopt},
        {1.5e19, std::nullopt},
        {1e20, std::nullopt},
        {-1e300, std::nullopt},
        {kNaN, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        if (c.esperado)
            EXPECT_EQ(plat::TruncToInt64(c.valor), *c.esperado);
        else
            EXPECT_THROW(plat::TruncToInt64(c.valor), plat::EConvertError);
    }
}

TEST(DecodeDateTime, HoldsThePlatformDateRangeAndRefusesBeyond) {
    struct Caso {
        double valor;
        const char* texto;  // nullptr: EConvertError
    };
    // Values are days counted from 1899-12-30. The fraction is the time of day and runs forward
    // even when the day is negative: -693593.75 is day -693593 plus 0.75, 18:00 on 0001-01-01, not
    // a moment of the day before. 2958465.5 is noon of the last day accepted, and 2958466.0, the
    // midnight after it, is refused.
    const Caso casos[] = {
        {-693593.0, "0001-01-01 00:00"},
        {-693593.75, "0001-01-01 18:00"},
        {2958465.5, "9999-12-31 12:00"},
        {-693594.0, nullptr},
        {2958466.0, nullptr},
        {1e300, nullptr},
        {-1e19, nullptr},
        {kNaN, nullptr},
        {kInf, nullptr},
        {-kInf, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        if (c.texto)
            EXPECT_EQ(plat::FormatDateTime("yyyy'-'mm'-'dd hh:nn", c.valor), c.texto);
        else
            EXPECT_THROW(plat::FormatDateTime("yyyy", c.valor), plat::EConvertError);
    }
}

TEST(PgFieldAsLargeInt, ReadsNumbersAtTheLimitsAndRefusesBeyond) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    plat::PgQuery qry(*con);
    struct Caso {
        const char* expressao;
        std::optional<int64_t> esperado;  // none: EConvertError
    };
    // The fraction is cut before the range is judged: 9223372036854775807.9 still gives kMax,
    // where rounding would overflow. 9007199254740993 is 2^53 + 1, which a detour through double
    // would turn into 9007199254740992. The timestamp lies 1.5 days after 1899-12-30, so it reads
    // as 1.
    const Caso casos[] = {
        // numeric is read from its text, so no digit is lost above 2^53.
        {"9223372036854775807.9::numeric", kMax},
        {"-9223372036854775808.9::numeric", kMin},
        {"9007199254740993::numeric", 9007199254740993LL},
        {"-0.5::numeric", 0},
        {"4321.750::numeric", 4321},
        {"9223372036854775808::numeric", std::nullopt},
        {"-9223372036854775809::numeric", std::nullopt},
        {"1e20::numeric", std::nullopt},
        {"'NaN'::numeric", std::nullopt},
        {"-7.9::float8", -7},
        {"9223372036854774784::float8", static_cast<int64_t>(9223372036854774784LL)},
        {"'-9223372036854775808'::float8", kMin},
        {"9223372036854775808::float8", std::nullopt},
        {"1e20::float8", std::nullopt},
        {"'NaN'::float8", std::nullopt},
        {"'Infinity'::float8", std::nullopt},
        {"'-Infinity'::float4", std::nullopt},
        {"'1899-12-31 12:00'::timestamp", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.expressao);
        qry.Open(std::string("SELECT ") + c.expressao + " AS v");
        const plat::PgField campo = qry.FieldByName("v");
        if (c.esperado)
            EXPECT_EQ(campo.AsLargeInt(), *c.esperado);
        else
            EXPECT_THROW(campo.AsLargeInt(), plat::EConvertError);
    }
    // AsInteger stands on AsLargeInt: the same values fail there the same way.
    qry.Open("SELECT 'NaN'::numeric AS v");
    EXPECT_THROW(qry.FieldByName("v").AsInteger(), plat::EConvertError);
}
