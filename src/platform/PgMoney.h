#pragma once
// Money columns read as numbers. The server writes a money value in the
// session's monetary locale (lc_monetary): "$1,234.56", "R$ 1.234,56",
// "1.234,56 €", "￥-1,235". The text alone cannot tell a decimal point from a
// thousands separator ("1.234" is 1.234 in one locale and 1234 in another),
// so the session is asked how it writes money, once per result that holds
// money: how many decimal places it keeps, its separators, and the texts
// before and after the digits of a positive and of a negative amount.
// Promises:
// - The texts around the digits are the same for every amount of one sign;
//   the digits between them, separators left out, are the amount in the
//   smallest unit. A text that does not follow the format read gives none
//   (never another number).
// - Reading the format sends one statement that depends on no data.
#include <optional>
#include <string>

namespace plat {

class PgConnection;

struct PgMoneyFormat {
    int decimals = 2;
    std::string thousands;  // between groups of the whole part
    std::string decimal;    // before the decimals (unused without decimals)
    std::string positivePrefix, positiveSuffix;
    std::string negativePrefix, negativeSuffix;
};

// The format the session writes money in now. EDatabaseError as PgExecute;
// EConvertError when its texts do not follow the rule above.
PgMoneyFormat ReadMoneyFormat(PgConnection& connection);

// The format seen in the texts of -1234567 and 1234567 written with the given
// number of decimals (what ReadMoneyFormat asks the session for).
// EConvertError when they do not follow the rule above.
PgMoneyFormat MoneyFormatOf(int decimals, const std::string& negative, const std::string& positive);

// The amount of a money text as decimal text (DecimalText.h form); none when
// the text does not follow the format.
std::optional<std::string> MoneyDecimalText(const std::string& text, const PgMoneyFormat& format);

}  // namespace plat
