// The number readers on any text: StrToFloat/StrToInt64/StrToInt/StrToInt32
// agree with their Try forms and refuse only with EConvertError (a whole
// number StrToInt32 reads also reads back from its decimal text); a number
// read is written back by FloatToStr in a form that reads again to the same
// 15 significant digits; and a query field of each number type reads the
// text as the data layer does, refusing with EConvertError only.
//
// Input: first byte picks the decimal separator and the field type, the rest
// is the text. The first eight bytes of the text are also read as a double
// for FloatToStr.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FieldOfText.h"
#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace {

// int4, int2, int8, numeric, float4, float8, money, bool, varchar
const unsigned kTypes[] = {23, 21, 20, 1700, 700, 701, 790, 16, 1043};

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// FloatToStr keeps 15 significant digits: reading its text gives the value
// back within that precision.
void CheckWrittenForm(double v, char sep) {
    const std::string s = plat::FloatToStr(v, sep);
    double back = 0;
    const bool read = plat::TryStrToFloat(s, back, sep);
    if (std::isnan(v) || std::isinf(v)) return;     // "NAN"/"INF" are no decimal text
    if (std::fabs(v) > 1.797693134862e308) return;  // rounds up past the largest double
    FUZZ_CHECK(read);
    if (std::fabs(v) >= DBL_MIN)
        FUZZ_CHECK(std::fabs(back - v) <= std::fabs(v) * 1e-14);
    else
        FUZZ_CHECK(std::fabs(back - v) <= 1e-300);
}

void CheckReaders(const std::string& text, char sep) {
    double v = 0;
    const bool ok = plat::TryStrToFloat(text, v, sep);
    try {
        const double w = plat::StrToFloat(text, sep);
        FUZZ_CHECK(ok && SameNumber(v, w));
    } catch (const plat::EConvertError&) {
        FUZZ_CHECK(!ok);
    }
    if (ok) CheckWrittenForm(v, sep);

    int64_t i = 0;
    const bool iok = plat::TryStrToInt64(text, i);
    try {
        const int64_t j = plat::StrToInt64(text);
        FUZZ_CHECK(iok && j == i);
    } catch (const plat::EConvertError&) {
        FUZZ_CHECK(!iok);
    }
    try {
        const int n = plat::StrToInt(text);
        FUZZ_CHECK(iok && n == i);
    } catch (const plat::EConvertError&) {
        FUZZ_CHECK(!iok || i < INT_MIN || i > INT_MAX);
    }

    int32_t k = 0;
    const bool kok = plat::TryStrToInt32(text, k);
    try {
        const int32_t m = plat::StrToInt32(text);
        FUZZ_CHECK(kok && m == k);
    } catch (const plat::EConvertError&) {
        FUZZ_CHECK(!kok);
    }
    if (kok) {
        int32_t back = 0;
        FUZZ_CHECK(plat::TryStrToInt32(std::to_string(k), back) && back == k);
    }
}

void ReadField(unsigned type, const std::string& text) {
    const plat::PgField field = FieldOfText(type, text);
    try {
        (void)field.AsString();
    } catch (const plat::EConvertError&) {
    }
    try {
        (void)field.AsFloat();
    } catch (const plat::EConvertError&) {
    }
    try {
        (void)field.AsLargeInt();
    } catch (const plat::EConvertError&) {
    }
    try {
        (void)field.AsInteger();
    } catch (const plat::EConvertError&) {
    }
    try {
        (void)field.AsBoolean();
    } catch (const plat::EConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char sep = data[0] & 1 ? '.' : ',';
    const unsigned type = kTypes[(data[0] >> 1) % (sizeof kTypes / sizeof kTypes[0])];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    CheckReaders(text, sep);
    if (text.size() >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, text.data(), sizeof raw);
        CheckWrittenForm(raw, sep);
    }
    plat::FormatSettings().DecimalSeparator = sep;
    ReadField(type, text);
    plat::FormatSettings().DecimalSeparator = ',';
    return 0;
}
