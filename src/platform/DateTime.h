#pragma once
// TDateTime as the stations' programs keep it: days since 1899-12-30 as a
// double, the fraction being the time of day. Zero means "no date".
#include <chrono>
#include <ctime>
#include <string>

namespace plat {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};

TDateTime EncodeDateTime(const DateTimeParts& p);
// Throws EConvertError outside 0001-01-01 to 9999-12-31 and for a value that
// is not finite; so do FormatDateTime and ToTimePoint, which decode.
DateTimeParts DecodeDateTime(TDateTime dt);
// Local time of the process clock.
TDateTime Now();
TDateTime FromTimePoint(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point ToTimePoint(TDateTime dt);
// The parts as a broken-down time for mktime/timegm; whether daylight time
// applies is left to the zone (tm_isdst -1).
std::tm ToTm(const DateTimeParts& p);

// Days of the month (1..12) in the proleptic Gregorian calendar.
int DaysInMonth(int year, int month);
// A date from year 1 on whose month and day exist.
bool IsValidDate(int year, int month, int day);
// The value's decimal digits left-padded with '0' to width.
std::string ZeroPad(int value, int width);

// Formats with the original platform's tokens, letters in any case:
// yyyy yy, m mm (minutes right after an hour token), d dd, h hh, n nn, s ss,
// z zzz; '/' and ':' are the process date and time separators; text between
// quotes is copied.
std::string FormatDateTime(const std::string& format, TDateTime dt);

}  // namespace plat
