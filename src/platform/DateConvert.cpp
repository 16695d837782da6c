/*
 * Parses dates and times from text by moving a cursor over it once the outer blanks are removed.
 * LerData and LerHora each read one part, and Ler combines them according to the wanted form and
 * insists that the whole text is used. Failure travels up as false; the StrTo functions turn it
 * into an exception. The separators are read from the shared format settings at each call.
 */
#include "platform/DateConvert.h"

#include <cmath>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace plat {

namespace {

// Refers to the text without copying it, so the string must outlive the cursor. A failed read does
// not move back, hence a second attempt needs a new cursor.
struct Cursor {
    const std::string& s;
    size_t i = 0;
    bool Fim() const { return i >= s.size(); }
    // One to `max` digits; false when there is none.
    bool Numero(int max, int& valor, int& digitos) {
        valor = 0;
        digitos = 0;
        // Stops at the digit limit and leaves the rest: "123" read as a day gives 12, and the "3"
        // then fails the separator test.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digitos < max) {
            valor = valor * 10 + (s[i] - '0');
            ++i;
            ++digitos;
        }
        return digitos > 0;
    }
    bool Caractere(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
};

// The year of a one- or two-digit year: within 50 years of the current one.
int AnoCompleto(int ano) {
    const int atual = DecodeDateTime(Now()).year;
    const int base = atual - 50;
    // With 2025 as the current year, base is 1975 and the first guess lies in the 1900s: 80
    // becomes 1980, while 30 becomes 1930, falls before the base and moves to 2030.
    ano += base / 100 * 100;
    if (ano < base) ano += 100;
    return ano;
}

bool LerData(Cursor& c, DateTimeParts& p) {
    const char sep = FormatSettings().DateSeparator;
    int n = 0;
    if (!c.Numero(2, p.day, n) || !c.Caractere(sep)) return false;
    if (!c.Numero(2, p.month, n) || !c.Caractere(sep)) return false;
    // Here n is the number of digits; three are neither a short nor a full year.
    if (!c.Numero(4, p.year, n) || n == 3) return false;
    if (n <= 2) p.year = AnoCompleto(p.year);
    // Checked against the calendar because EncodeDateTime does not do so: 31/02 would otherwise
    // pass as a day in March.
    return IsValidDate(p.year, p.month, p.day);
}

bool LerHora(Cursor& c, DateTimeParts& p) {
    const char sep = FormatSettings().TimeSeparator;
    int n = 0;
    if (!c.Numero(2, p.hour, n) || !c.Caractere(sep) || !c.Numero(2, p.minute, n)) return false;
    if (c.Caractere(sep)) {
        if (!c.Numero(2, p.second, n)) return false;
        // Milliseconds may only follow seconds and need exactly three digits; a lone "5" would
        // otherwise count as 5 ms rather than half a second.
        if (c.Caractere('.') && (!c.Numero(3, p.millisecond, n) || n != 3)) return false;
    }
    return p.hour <= 23 && p.minute <= 59 && p.second <= 59;
}

std::string SemBrancos(const std::string& text) {
    // Only spaces are removed. Blank text becomes "", which then fails at its first number.
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

enum class Forma { Data, Hora, DataHora };

bool Ler(const std::string& text, Forma forma, TDateTime& value) {
    const std::string s = SemBrancos(text);
    Cursor c{s};
    DateTimeParts p;
    if (forma == Forma::Hora) {
        if (!LerHora(c, p) || !c.Fim()) return false;
    } else {
        // A date-time text may also be a time alone.
        Cursor h{s};
        DateTimeParts soHora;
        // The time is tried first on its own cursor and must use up the text; if not, c still
        // stands at the start for the date.
        if (forma == Forma::DataHora && LerHora(h, soHora) && h.Fim()) {
            p = soHora;
        } else {
            if (!LerData(c, p)) return false;
            if (forma == Forma::DataHora && c.Caractere(' ')) {
                // Any number of spaces may separate the parts. Trailing ones are already gone, so
                // a time has to follow.
                while (c.Caractere(' ')) {
                }
                if (!LerHora(c, p)) return false;
            }
            if (!c.Fim()) return false;
        }
    }
    // Assigned only on success, so a failed Try call leaves the caller's value untouched.
    value = EncodeDateTime(p);
    return true;
}

}  // namespace

bool TryStrToDateTime(const std::string& text, TDateTime& value) { return Ler(text, Forma::DataHora, value); }
bool TryStrToDate(const std::string& text, TDateTime& value) { return Ler(text, Forma::Data, value); }
bool TryStrToTime(const std::string& text, TDateTime& value) { return Ler(text, Forma::Hora, value); }

TDateTime StrToDateTime(const std::string& text) {
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v)) throw EConvertError("'" + text + "' is not a valid date and time");
    return v;
}

TDateTime StrToDate(const std::string& text) {
    TDateTime v = 0;
    if (!TryStrToDate(text, v)) throw EConvertError("'" + text + "' is not a valid date");
    return v;
}

TDateTime StrToTime(const std::string& text) {
    TDateTime v = 0;
    if (!TryStrToTime(text, v)) throw EConvertError("'" + text + "' is not a valid time");
    return v;
}

}  // namespace plat
