#pragma once
// TDateTime as the stations' programs keep it: days since 1899-12-30 as a
// double, the fraction being the time of day. Zero means "no date".
#include <chrono>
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

// Formats with the original platform's tokens, letters in any case:
// yyyy yy, m mm (minutes right after an hour token), d dd, h hh, n nn, s ss,
// z zzz; '/' and ':' are the process date and time separators; text between
// quotes is copied.
std::string FormatDateTime(const std::string& format, TDateTime dt);

}  // namespace plat
