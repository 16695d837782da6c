/*
 * Checks the text forms of dates and binary data: the process's day-first format, ISO 8601 with
 * zone offsets, and Base64. Accepted texts are compared with values built from their parts, and
 * refused ones through a helper that turns the exception into text. The ISO tests fix the time
 * zone or change the process separators, because the results depend on that shared state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/Base64.h"
#include "platform/DateConvert.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"
#include "support/TestSupport.h"

using namespace plat;

namespace {

// Gives "Class: message" for what f throws, so one comparison covers both the exception's class
// and its wording. Exceptions not derived from Exception pass through.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.className() + ": " + e.message();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(StrToDateTime, ReadsTheProcessFormat) {
    struct Case {
        const char* texto;
        DateTimeParts esperado;
    } cases[] = {
        {"01/05/2024 13:45:10", {2024, 5, 1, 13, 45, 10}},
        {"1/5/2024 9:05", {2024, 5, 1, 9, 5, 0}},
        {"  29/02/2024  ", {2024, 2, 29}},
        {"01/05/2024 13:45:10.250", {2024, 5, 1, 13, 45, 10, 250}},
        {"13:45", {1899, 12, 30, 13, 45, 0}},
        {"30/12/1899 00:00:00", {1899, 12, 30}},
    };
    // Missing parts have fixed meanings: "13:45" has no date and falls on 30/12/1899, the day
    // numbered zero, and "9:05" has zero seconds.
    for (const auto& c : cases) EXPECT_EQ(StrToDateTime(c.texto), EncodeDateTime(c.esperado)) << c.texto;

    // Nothing is rolled over or guessed: 29/02/2023 does not become 1 March, hour 24 is not the
    // next midnight, and ".5" is refused where ".250" is read.
    for (const char* ruim : {"", "29/02/2023", "32/01/2024", "01/13/2024", "2024-05-01", "01/05/2024 24:00",
                             "01/05/2024 10:60", "01/05/2024x", "01/05/202", "01/05/2024 13:45:10.5", "abc"})
        EXPECT_EQ(Erro([&] { StrToDateTime(ruim); }),
                  std::string("EConvertError: '") + ruim + "' is not a valid date and time");
}

TEST(StrToDateTime, DateAndTimeAloneAndTwoDigitYears) {
    EXPECT_EQ(StrToDate("17/12/2026"), EncodeDateTime({2026, 12, 17}));
    EXPECT_EQ(Erro([] { StrToDate("17/12/2026 10:00"); }), "EConvertError: '17/12/2026 10:00' is not a valid date");
    EXPECT_EQ(StrToTime("10:00:01"), EncodeDateTime({1899, 12, 30, 10, 0, 1}));
    EXPECT_EQ(Erro([] { StrToTime("17/12/2026"); }), "EConvertError: '17/12/2026' is not a valid time");

    // A two-digit year lands within 50 years of now: from 50 back to 49 ahead.
    const int ano = DecodeDateTime(Now()).year;
    // The offsets test the window's edges. Years 50 back and 50 ahead share their last two digits,
    // so reading -50 correctly also settles that +50 is out: in 2024, "74" is 1974 and "73" is
    // 2073.
    for (int deslocamento : {-50, -1, 0, 1, 49}) {
        const int esperado = ano + deslocamento;
        char texto[16];
        std::snprintf(texto, sizeof texto, "01/01/%02d", esperado % 100);
        EXPECT_EQ(DecodeDateTime(StrToDate(texto)).year, esperado) << texto;
    }
}

TEST(Iso8601, WritesAndReadsWithTheLocalOffset) {
    testsupport::ZonaHoraria zona("America/Sao_Paulo");
    const TDateTime v = EncodeDateTime({2024, 5, 1, 13, 45, 10, 250});
    EXPECT_EQ(DateToISO8601(v), "2024-05-01T13:45:10.250-03:00");
    EXPECT_EQ(ISO8601ToDate("2024-05-01T13:45:10.250-03:00"), v);
    // 16:45 in UTC and 17:45 at +01:00 are both 13:45 at -03:00. The fraction is decimal, so ".25"
    // is 250 milliseconds.
    EXPECT_EQ(ISO8601ToDate("2024-05-01T16:45:10.25Z"), v);
    EXPECT_EQ(ISO8601ToDate("2024-05-01T17:45:10.250+0100"), v);
    EXPECT_EQ(ISO8601ToDate("2024-05-01T13:45:10.250"), v);  // no zone: local already
    EXPECT_EQ(ISO8601ToDate("2024-05-01"), EncodeDateTime({2024, 5, 1}));
    // Summer time of that zone in 2015 (-02:00): the offset is that moment's.
    EXPECT_EQ(DateToISO8601(EncodeDateTime({2015, 1, 10, 8})), "2015-01-10T08:00:00.000-02:00");
    // The value must come back exactly, in winter and in summer time alike, so the offset written
    // and the offset read have to agree.
    for (const TDateTime d : {45000.5, EncodeDateTime({2015, 1, 10, 8, 1, 2, 3})})
        EXPECT_EQ(ISO8601ToDate(DateToISO8601(d)), d);

    for (const char* ruim : {"2024-05-01T25:00:00", "2024-02-30", "2024-05-01T13:45:10-3", "2024-05-01X", "01/05/2024"})
        EXPECT_EQ(Erro([&] { ISO8601ToDate(ruim); }),
                  std::string("EConvertError: '") + ruim + "' is not a valid ISO 8601 date");
    EXPECT_TRUE(IsISO8601DateTime("2024-05-01T13:45:10"));
    EXPECT_FALSE(IsISO8601DateTime("2024-05-01"));
    EXPECT_FALSE(IsISO8601DateTime("2024-05-01 13:45:10"));
}

// The services read '-' and ':' whatever separators the process uses.
TEST(Iso8601, DateAndTimePartsIgnoreTheProcessSeparators) {
    // The initializers save the separators on construction, so the object must exist before they
    // are changed. Its destructor puts them back for the tests that follow.
    struct Separadores {
        char data = FormatSettings().DateSeparator, hora = FormatSettings().TimeSeparator;
        ~Separadores() {
            FormatSettings().DateSeparator = data;
            FormatSettings().TimeSeparator = hora;
        }
    } guardados;
    FormatSettings().DateSeparator = '.';
    FormatSettings().TimeSeparator = '.';
    const TDateTime v = EncodeDateTime({2024, 2, 29, 7, 5, 9, 250});
    EXPECT_EQ(DateToISODate(v), "2024-02-29");
    EXPECT_EQ(TimeToISOTime(v), "07:05:09");
    // The first 23 characters end at the milliseconds; the offset after them depends on the
    // machine's zone.
    EXPECT_EQ(DateToISO8601(v).substr(0, 23), "2024-02-29T07:05:09.250");
}

TEST(Base64, EncodesAndDecodesWithPadding) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* texto;
    } cases[] = {{{}, ""},
                 {{'f'}, "Zg=="},
                 {{'f', 'o'}, "Zm8="},
                 {{'f', 'o', 'o'}, "Zm9v"},
                 {{0, 0xFF, 0x10, 0x80}, "AP8QgA=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.bytes), c.texto);
        EXPECT_EQ(DecodeBase64(c.texto), c.bytes) << c.texto;
    }
    // Line breaks between groups are skipped, and padding is accepted in the final group.
    EXPECT_EQ(DecodeBase64("Zm9v\r\nZg=="), (std::vector<std::uint8_t>{'f', 'o', 'o', 'f'}));
    // The cases are a group cut short, too much padding, data after the padding, a foreign
    // character, and padding inside a group.
    for (const char* ruim : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "Zg=a"})
        EXPECT_EQ(Erro([&] { DecodeBase64(ruim); }), "EConvertError: Texto Base64 inválido") << ruim;
}
