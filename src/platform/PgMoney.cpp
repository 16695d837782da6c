#include "platform/PgMoney.h"

#include <vector>

#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgQuery.h"

namespace plat {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A money text cut where its digits begin and end: what stands before and
// after them, and between them the runs of digits and of separators.
struct Partes {
    std::string prefix, suffix;
    std::vector<std::string> digits;      // runs of digits, in order
    std::vector<std::string> separators;  // the runs between them (one fewer)
};

std::optional<Partes> Cortar(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && !Digit(text[first])) ++first;
    if (first == text.size()) return std::nullopt;
    size_t last = text.size() - 1;
    while (!Digit(text[last])) --last;
    Partes p{text.substr(0, first), text.substr(last + 1), {}, {}};
    for (size_t i = first; i <= last;) {
        const size_t start = i;
        const bool digits = Digit(text[i]);
        while (i <= last && Digit(text[i]) == digits) ++i;
        (digits ? p.digits : p.separators).push_back(text.substr(start, i - start));
    }
    return p;
}

[[noreturn]] void FormatoDesconhecido(const std::string& text) {
    throw EConvertError("'" + text + "' is not a money text this program can read");
}

}  // namespace

PgMoneyFormat MoneyFormatOf(int decimals, const std::string& negative, const std::string& positive) {
    const auto neg = Cortar(negative);
    const auto pos = Cortar(positive);
    if (decimals < 0 || !neg || !pos) FormatoDesconhecido(neg ? positive : negative);
    PgMoneyFormat f;
    f.decimals = decimals;
    f.negativePrefix = neg->prefix;
    f.negativeSuffix = neg->suffix;
    f.positivePrefix = pos->prefix;
    f.positiveSuffix = pos->suffix;
    // The separators of the positive amount: the last one stands before the
    // decimals (when there are decimals), the others between groups.
    std::vector<std::string> groups = pos->separators;
    if (decimals > 0) {
        if (groups.empty()) FormatoDesconhecido(positive);
        f.decimal = groups.back();
        groups.pop_back();
    }
    if (!groups.empty()) f.thousands = groups.front();
    // Either sign's texts around the digits tell the sign, and a separator
    // stands for one thing only.
    if ((f.negativePrefix == f.positivePrefix && f.negativeSuffix == f.positiveSuffix) ||
        (!f.thousands.empty() && f.thousands == f.decimal))
        FormatoDesconhecido(negative);
    if (MoneyDecimalText(positive, f) != "1234567") FormatoDesconhecido(positive);
    if (MoneyDecimalText(negative, f) != "-1234567") FormatoDesconhecido(negative);
    return f;
}

PgMoneyFormat ReadMoneyFormat(PgConnection& connection) {
    // Amounts given as integers: no rounding to the locale's decimals.
    static const std::vector<std::optional<std::string>> kNone;
    const auto result =
        PgExecute(connection, "SELECT scale(0::money::numeric), (-1234567)::money::text, 1234567::money::text", &kNone);
    if (result->RowCount() != 1 || result->FieldCount() != 3)
        throw EConvertError("The server did not say how it writes money");
    int decimals = 0;
    if (!TryStrToInt32(result->Text(0, 0), decimals)) FormatoDesconhecido(result->Text(0, 0));
    return MoneyFormatOf(decimals, result->Text(0, 1), result->Text(0, 2));
}

std::optional<std::string> MoneyDecimalText(const std::string& text, const PgMoneyFormat& format) {
    const auto p = Cortar(text);
    if (!p) return std::nullopt;
    const bool negative = p->prefix == format.negativePrefix && p->suffix == format.negativeSuffix;
    if (!negative && !(p->prefix == format.positivePrefix && p->suffix == format.positiveSuffix)) return std::nullopt;
    const size_t n = p->separators.size();
    std::string whole, fraction;
    for (size_t i = 0; i < p->digits.size(); ++i) {
        const bool decimals = format.decimals > 0 && i + 1 == p->digits.size();
        if (decimals) {
            if (n == 0 || p->separators[n - 1] != format.decimal ||
                p->digits[i].size() != static_cast<size_t>(format.decimals))
                return std::nullopt;
            fraction = p->digits[i];
        } else {
            if (i > 0 && (format.thousands.empty() || p->separators[i - 1] != format.thousands)) return std::nullopt;
            whole += p->digits[i];
        }
    }
    if (whole.empty()) return std::nullopt;
    return NormalDecimalText((negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction));
}

}  // namespace plat
