/*
 * Converts between local-time TDateTime values and ISO 8601 text. Reading goes through Ler, which
 * checks the text to its last character and fills a Lido; TryISO8601ToDate then shifts a value
 * with a zone to local time, and ISO8601ToDate turns its refusal into an exception. Writing
 * decodes the value, and DateToISO8601 adds the local offset for that moment. Both directions
 * depend on the time zone of the process.
 */
#include "platform/Iso8601.h"

#include <cmath>
#include <ctime>

#include "platform/Exceptions.h"

namespace plat {

namespace {

// Reads exactly n digits and leaves i after them. On failure i and v may be half changed, so
// callers give up at once.
bool Digitos(const std::string& s, size_t& i, size_t n, int& v) {
    if (i + n > s.size()) return false;
    v = 0;
    for (size_t k = 0; k < n; ++k, ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

struct Lido {
    DateTimeParts p;
    bool temHora = false;
    // Tells a text without a zone, taken as local time, from one ending in Z, whose zonaMinutos is
    // 0 as well.
    bool temZona = false;
    int zonaMinutos = 0;
};

bool Ler(const std::string& s, Lido& r) {
    size_t i = 0;
    DateTimeParts& p = r.p;
    // The conditions run from left to right and each i++ steps over a separator, so their order is
    // the format itself.
    if (!Digitos(s, i, 4, p.year) || i >= s.size() || s[i++] != '-' || !Digitos(s, i, 2, p.month) || i >= s.size() ||
        s[i++] != '-' || !Digitos(s, i, 2, p.day))
        return false;
    if (!IsValidDate(p.year, p.month, p.day)) return false;
    if (i == s.size()) return true;
    if (s[i] != 'T' && s[i] != ' ') return false;
    ++i;
    if (!Digitos(s, i, 2, p.hour) || i >= s.size() || s[i++] != ':' || !Digitos(s, i, 2, p.minute)) return false;
    r.temHora = true;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!Digitos(s, i, 2, p.second)) return false;
        r.temHora = true;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            ++i;
            int ms = 0, n = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                // Digits after the third are dropped, not rounded: ".123456" gives 123. Fewer than
                // three are filled up below, so ".5" gives 500.
                if (n < 3) ms = ms * 10 + (s[i] - '0');
                ++n;
                ++i;
            }
            if (n == 0) return false;
            for (; n < 3; ++n) ms *= 10;
            p.millisecond = ms;
        }
    }
    // Hour 24 and the leap second 60 are refused.
    if (p.hour > 23 || p.minute > 59 || p.second > 59) return false;
    if (i == s.size()) return true;
    r.temZona = true;
    if (s[i] == 'Z' || s[i] == 'z') return ++i == s.size();
    if (s[i] != '+' && s[i] != '-') return false;
    const int sinal = s[i++] == '-' ? -1 : 1;
    int hh = 0, mm = 0;
    if (!Digitos(s, i, 2, hh)) return false;
    if (i < s.size() && s[i] == ':') ++i;
    // "-03", "-0300" and "-03:00" all give -180.
    if (i < s.size() && !Digitos(s, i, 2, mm)) return false;
    if (hh > 23 || mm > 59 || i != s.size()) return false;
    r.zonaMinutos = sinal * (hh * 60 + mm);
    return true;
}

std::string DataIso(const DateTimeParts& p) {
    return ZeroPad(p.year, 4) + "-" + ZeroPad(p.month, 2) + "-" + ZeroPad(p.day, 2);
}

std::string HoraIso(const DateTimeParts& p) {
    return ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2) + ":" + ZeroPad(p.second, 2);
}

}  // namespace

int LocalOffsetMinutes(TDateTime localValue) {
    const DateTimeParts p = DecodeDateTime(localValue);
    std::tm local = ToTm(p);
    std::tm utc = ToTm(p);
    // The same clock reading is taken once as local time and once as UTC, and the difference is
    // the offset. In a zone three hours behind, 12:00 local is 15:00 UTC, which gives -10800 s, or
    // -180. mktime may rewrite its argument, hence two copies.
    const time_t comoLocal = std::mktime(&local);
    const time_t comoUtc = timegm(&utc);
    return static_cast<int>((comoUtc - comoLocal) / 60);
}

std::string DateToISO8601(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    const int offset = LocalOffsetMinutes(value);
    // The sign is written apart from the digits, since -30 minutes has an hour part of 0 that
    // would lose it: the text is "-00:30".
    return DataIso(p) + "T" + HoraIso(p) + "." + ZeroPad(p.millisecond, 3) + (offset < 0 ? "-" : "+") +
           ZeroPad(std::abs(offset) / 60, 2) + ":" + ZeroPad(std::abs(offset) % 60, 2);
}

std::string DateToISODate(TDateTime value) { return DataIso(DecodeDateTime(value)); }

std::string TimeToISOTime(TDateTime value) { return HoraIso(DecodeDateTime(value)); }

bool TryISO8601ToDate(const std::string& text, TDateTime& value) {
    Lido r;
    if (!Ler(text, r)) return false;
    if (!r.temZona) {
        value = EncodeDateTime(r.p);
        return true;
    }
    std::tm utc = ToTm(r.p);
    // The offset is subtracted to reach UTC: 12:00 at -03:00 becomes 15:00.
    const time_t instante = timegm(&utc) - static_cast<time_t>(r.zonaMinutos) * 60;
    // Through time_t, not a chrono time point: nanosecond clocks end in 2262.
    std::tm local{};
    if (!localtime_r(&instante, &local)) return false;
    const DateTimeParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,  local.tm_hour,
                          local.tm_min,         local.tm_sec,     r.p.millisecond};
    // The shift can leave the range of years: 9999-12-31T23:00Z is already in year 10000 at
    // +02:00.
    if (p.year < 1 || p.year > 9999) return false;
    value = EncodeDateTime(p);
    return true;
}

TDateTime ISO8601ToDate(const std::string& text) {
    TDateTime v = 0;
    if (!TryISO8601ToDate(text, v)) throw EConvertError("'" + text + "' is not a valid ISO 8601 date");
    return v;
}

bool IsISO8601DateTime(const std::string& text) {
    // Stricter than Ler: position 10 must be a T, not a space, and position 16 the colon before
    // the seconds. "2024-05-01T10:20:30", at 19 characters, is the shortest text accepted.
    if (text.size() < 19 || text[10] != 'T' || text[16] != ':') return false;
    Lido r;
    return Ler(text, r) && r.temHora;
}

}  // namespace plat
