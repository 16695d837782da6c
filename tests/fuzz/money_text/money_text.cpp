// The money reader on any text: in the format of each monetary locale the
// tests use, a text reads as a decimal number or as none, and what it reads
// reads back the same when written again the server's way; any amount the
// server can hold, written in each format, reads back as that amount. The
// format reader refuses with EConvertError only, and a format it accepts
// reads its own positive sample back.
//
// Input: first byte picks the format and what the rest is: a text to read,
// eight bytes of an amount in the smallest unit, or two sample texts (split
// at the first NUL) for the format reader.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "platform/DecimalText.h"
#include "platform/Exceptions.h"
#include "platform/PgMoney.h"

namespace {

const plat::PgMoneyFormat& Formato(unsigned i) {
    // As the server writes -1234567 and 1234567 in C, pt_BR, de_DE and ja_JP.
    static const plat::PgMoneyFormat formatos[] = {
        plat::MoneyFormatOf(2, "-$1,234,567.00", "$1,234,567.00"),
        plat::MoneyFormatOf(2, "-R$ 1.234.567,00", "R$ 1.234.567,00"),
        plat::MoneyFormatOf(2, "-1.234.567,00 \xE2\x82\xAC", "1.234.567,00 \xE2\x82\xAC"),
        plat::MoneyFormatOf(0, "\xEF\xBF\xA5-1,234,567",
                            "\xEF\xBF\xA5"
                            "1,234,567"),
    };
    return formatos[i % 4];
}

// The amount written as the server writes money: groups of three.
std::string Escrever(const std::string& decimal, const plat::PgMoneyFormat& f) {
    const bool negativo = decimal[0] == '-';
    std::string digitos = decimal.substr(negativo ? 1 : 0);
    std::string fracao;
    if (const size_t ponto = digitos.find('.'); ponto != std::string::npos) {
        fracao = digitos.substr(ponto + 1);
        digitos.resize(ponto);
    }
    fracao.resize(static_cast<size_t>(f.decimals), '0');
    std::string corpo;
    for (size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) corpo += f.thousands;
        corpo += digitos[i];
    }
    if (f.decimals > 0) corpo += f.decimal + fracao;
    return negativo ? f.negativePrefix + corpo + f.negativeSuffix : f.positivePrefix + corpo + f.positiveSuffix;
}

void LerTexto(const std::string& texto, const plat::PgMoneyFormat& f) {
    const auto lido = plat::MoneyDecimalText(texto, f);
    if (!lido) return;
    FUZZ_CHECK(plat::IsDecimalText(*lido));
    FUZZ_CHECK(plat::NormalDecimalText(*lido) == *lido);
    FUZZ_CHECK(plat::MoneyDecimalText(Escrever(*lido, f), f) == *lido);
}

void LerQuantia(int64_t unidades, const plat::PgMoneyFormat& f) {
    const bool negativo = unidades < 0;
    std::string digitos =
        std::to_string(negativo ? 0 - static_cast<uint64_t>(unidades) : static_cast<uint64_t>(unidades));
    const auto casas = static_cast<size_t>(f.decimals);
    if (digitos.size() <= casas) digitos.insert(0, casas + 1 - digitos.size(), '0');
    std::string decimal = (negativo ? "-" : "") + digitos.substr(0, digitos.size() - casas);
    if (casas > 0) decimal += "." + digitos.substr(digitos.size() - casas);
    decimal = plat::NormalDecimalText(decimal);
    FUZZ_CHECK(plat::MoneyDecimalText(Escrever(decimal, f), f) == decimal);
}

void LerFormato(const std::string& resto, int casas) {
    const size_t nul = resto.find('\0');
    const std::string negativo = resto.substr(0, nul);
    const std::string positivo = nul == std::string::npos ? std::string() : resto.substr(nul + 1);
    try {
        const plat::PgMoneyFormat f = plat::MoneyFormatOf(casas, negativo, positivo);
        FUZZ_CHECK(plat::MoneyDecimalText(positivo, f) == std::optional<std::string>("1234567"));
    } catch (const plat::EConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const plat::PgMoneyFormat& f = Formato(data[0] & 3);
    const std::string resto(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch ((data[0] >> 2) % 3) {
        case 0:
            LerTexto(resto, f);
            break;
        case 1:
            if (resto.size() >= sizeof(int64_t)) {
                int64_t unidades;
                std::memcpy(&unidades, resto.data(), sizeof unidades);
                LerQuantia(unidades, f);
            }
            break;
        default:
            LerFormato(resto, (data[0] >> 4) % 4);
            break;
    }
    return 0;
}
