/*
 * Converts among day counts, calendar parts, system time points and text. A TDateTime counts days
 * from 1899-12-30, with the time of day as its fraction. EncodeDateTime and DecodeDateTime are the
 * hub: time points pass through them in local time, and formatting decodes first and then prints
 * the parts. The calendar arithmetic is pure, while the current time and the separators come from
 * process-wide settings.
 */
#include "platform/DateTime.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace plat {

namespace {

// Days from 0001-01-01 (proleptic Gregorian) by the civil-from-days method.
long DaysFromCivil(int y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: the 153-over-5 formula gives the lengths of the months before, for April
    // (155 / 5) = 31. Adding -3 to an unsigned month wraps round to the right result.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years always has 146097 days; 719468 is the distance from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + static_cast<long>(doe) - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil, using the same eras and March-based years.
void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days gathered so far, so that dividing by 365 gives the
    // right year even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get back the year that counting from March took away.
    y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2);
}

const long kEpochOffset = 25569;  // 1970-01-01 as days since 1899-12-30
// The platform's date range, 0001-01-01 to 9999-12-31: beyond it a day count
// would not even fit the integer it is converted to.
const double kPrimeiroDia = -693593;
const double kUltimoDia = 2958465;

}  // namespace

std::string ZeroPad(int value, int width) {
    std::string s = std::to_string(value);
    // Longer numbers are never cut, so the width is a minimum.
    if (static_cast<int>(s.size()) >= width) return s;
    return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

int DaysInMonth(int year, int month) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    const bool bissexto = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && bissexto ? 29 : dias[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    // The month is tested before DaysInMonth uses it as a table index.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::tm ToTm(const DateTimeParts& p) {
    std::tm t{};
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    // Lets mktime work out whether daylight saving time applies to that date.
    t.tm_isdst = -1;
    return t;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) + kEpochOffset);
    double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) / 86400000.0;
    // Before the epoch day the fraction still counts forward in time-of-day.
    return days >= 0 ? days + frac : days - frac;
}

DateTimeParts DecodeDateTime(TDateTime dt) {
    DateTimeParts p;
    double whole = std::trunc(dt);
    // Written as a negated test so that a NaN, which fails every comparison, is refused too. It
    // must come before the cast to an integer.
    if (!(whole >= kPrimeiroDia && whole <= kUltimoDia))
        throw EConvertError("'" + FloatToStr(dt) + "' is not a valid date and time");
    // Rounding absorbs the binary error of the fraction. It can also reach a full day, as
    // 0.9999999999 does, which would decode as hour 24 without the carry below.
    long long ms = std::llround(std::fabs(dt - whole) * 86400000.0);
    long days = static_cast<long>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += dt >= 0 ? 1 : -1;
    }
    CivilFromDays(days - kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

TDateTime FromTimePoint(std::chrono::system_clock::time_point tp) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    time_t secs = static_cast<time_t>(ms / 1000);
    // Division cuts toward zero, so times before 1970 need one second less: -1500 ms becomes -2 s
    // plus 500 ms.
    if (ms % 1000 < 0) --secs;
    struct tm lt {};
    localtime_r(&secs, &lt);
    DateTimeParts p{lt.tm_year + 1900,
                    lt.tm_mon + 1,
                    lt.tm_mday,
                    lt.tm_hour,
                    lt.tm_min,
                    lt.tm_sec,
                    static_cast<int>(((ms % 1000) + 1000) % 1000)};
    return EncodeDateTime(p);
}

std::chrono::system_clock::time_point ToTimePoint(TDateTime dt) {
    DateTimeParts p = DecodeDateTime(dt);
    std::tm lt = ToTm(p);
    // Reads the parts as local time, the counterpart of localtime_r above. The milliseconds are
    // added afterwards because std::tm has no field for them.
    time_t secs = mktime(&lt);
    return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(p.millisecond);
}

// Goes through the replaceable clock, so an installed one also sets the current year used for
// two-digit years.
TDateTime Now() { return FromTimePoint(SystemClock().Now()); }

// Cuts the format into runs of the same letter, ignoring case, and the length of a run chooses the
// padding. Characters that are no token are copied through.
std::string FormatDateTime(const std::string& format, TDateTime dt) {
    DateTimeParts p = DecodeDateTime(dt);
    std::string out;
    bool lastWasHour = false;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t run = 1;
        while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == lc) ++run;
        if (c == '"' || c == '\'') {
            size_t end = format.find(c, i + 1);
            // A quote without its partner takes the rest of the format as literal text.
            if (end == std::string::npos) end = format.size();
            out += format.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        switch (lc) {
            case 'y':
                out += run >= 3 ? ZeroPad(p.year, 4) : ZeroPad(p.year % 100, 2);
                break;
            case 'm':
                // After an hour "m" means minutes, and separators do not break that link: "hh:mm"
                // prints minutes, "dd/mm" the month.
                out += ZeroPad(lastWasHour ? p.minute : p.month, run >= 2 ? 2 : 1);
                break;
            case 'd':
                out += ZeroPad(p.day, run >= 2 ? 2 : 1);
                break;
            case 'h':
                out += ZeroPad(p.hour, run >= 2 ? 2 : 1);
                break;
            case 'n':
                out += ZeroPad(p.minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                out += ZeroPad(p.second, run >= 2 ? 2 : 1);
                break;
            case 'z':
                out += run >= 3 ? ZeroPad(p.millisecond, 3) : std::to_string(p.millisecond);
                break;
            case '/':
                out.append(run, FormatSettings().DateSeparator.load());
                break;
            case ':':
                out.append(run, FormatSettings().TimeSeparator.load());
                break;
            default:
                out.append(format, i, run);
                break;
        }
        // Only letter tokens decide whether a following "mm" means minutes.
        if (std::string("ymdhnsz").find(lc) != std::string::npos) lastWasHour = lc == 'h';
        i += run;
    }
    return out;
}

}  // namespace plat
