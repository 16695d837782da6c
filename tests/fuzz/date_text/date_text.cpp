// The date readers on any text: a query field of each date type (and a
// text field read as a date) refuses with EConvertError only, and a valid
// ISO date, time or time stamp as the server writes it reads back to the same
// calendar fields and the platform's text form.
//
// Input: first byte picks the field type, the rest is the text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FieldOfText.h"
#include "FuzzCheck.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

namespace {

constexpr unsigned kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184;
// date, time, timestamp, timestamptz, varchar, text
const unsigned kTypes[] = {kDate, kTime, kTimestamp, kTimestampTz, 1043, 25};

bool Digits(const std::string& s, size_t at, size_t count, int& value) {
    if (at + count > s.size()) return false;
    value = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        value = value * 10 + (s[k] - '0');
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The fields of "YYYY-MM-DD", "hh:mm:ss[.f...]" or both joined by a blank,
// each in its range (years 0001 to 9999); false for anything else.
bool ValidIso(const std::string& s, bool withDate, bool withTime, plat::DateTimeParts& p, bool& hasTime) {
    size_t i = 0;
    hasTime = false;
    if (withDate) {
        if (!Digits(s, 0, 4, p.year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, p.month) || s[7] != '-' ||
            !Digits(s, 8, 2, p.day))
            return false;
        // The server writes no year 0000 (1 BC is "0001-01-01 BC").
        if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month))
            return false;
        i = 10;
        if (i == s.size()) return true;
        if (!withTime || s[i] != ' ') return false;
        ++i;
    }
    if (!withTime || !Digits(s, i, 2, p.hour) || i + 8 > s.size() || s[i + 2] != ':' ||
        !Digits(s, i + 3, 2, p.minute) || s[i + 5] != ':' || !Digits(s, i + 6, 2, p.second))
        return false;
    if (p.hour > 23 || p.minute > 59 || p.second > 59) return false;
    hasTime = true;
    i += 8;
    if (i == s.size()) return true;
    if (s[i] != '.' || i + 1 == s.size()) return false;
    int ms = 0, digits = 0;
    for (++i; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        if (digits < 3) ms = ms * 10 + (s[i] - '0'), ++digits;
    }
    while (digits < 3) ms *= 10, ++digits;
    p.millisecond = ms;
    return true;
}

std::string Two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

void CheckRoundTrip(unsigned type, const std::string& text, const plat::PgField& field) {
    plat::DateTimeParts want;
    bool hasTime = false;
    if (!ValidIso(text, type != kTime, type != kDate, want, hasTime)) return;
    const plat::DateTimeParts got = plat::DecodeDateTime(field.AsDateTime());
    FUZZ_CHECK(got.year == want.year && got.month == want.month && got.day == want.day);
    FUZZ_CHECK(got.hour == want.hour && got.minute == want.minute && got.second == want.second);
    FUZZ_CHECK(got.millisecond == want.millisecond);

    char year[16];
    std::snprintf(year, sizeof year, "%04d", want.year);
    const std::string date = Two(want.day) + "/" + Two(want.month) + "/" + year;
    const std::string time = Two(want.hour) + ":" + Two(want.minute) + ":" + Two(want.second);
    const bool midnight = want.hour == 0 && want.minute == 0 && want.second == 0 && want.millisecond == 0;
    const std::string expected = type == kDate ? date : type == kTime ? time : midnight ? date : date + " " + time;
    FUZZ_CHECK(field.AsString() == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const plat::PgField field = FieldOfText(type, text);
    try {
        const plat::TDateTime value = field.AsDateTime();
        (void)plat::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
        (void)plat::FormatDateTime("d/m/yy h:n:s z 'h' \"m\"", value);
        (void)field.AsString();
        (void)field.AsFloat();
        (void)field.AsLargeInt();
    } catch (const plat::EConvertError&) {
    }
    // Outside the try: a valid text that does not read is a fault.
    if (type == kDate || type == kTime || type == kTimestamp || type == kTimestampTz) CheckRoundTrip(type, text, field);
    return 0;
}
