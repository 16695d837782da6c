#include "framework/ucGlobal.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

double TruncarCasas(int casas, double valor) {
    // 10^casas from the leading characters of "100000000000000", as the
    // 32-bit conversion the stations rely on: more than 9 places cannot fit.
    if (casas < 0) throw plat::EConvertError("'' is not a valid integer value");
    const std::string digits = std::string("100000000000000").substr(0, static_cast<size_t>(casas) + 1);
    if (casas > 9) throw plat::EConvertError("'" + digits + "' is not a valid integer value");
    // A value that is not a number has no places to cut, and must not go on
    // into SQL as a bare NAN or INF.
    if (!std::isfinite(valor))
        throw plat::EConvertError("'" + plat::FloatToStr(valor) + "' is not a valid floating point value");
    const double fator = static_cast<double>(std::stoll(digits));
    double escalado = valor * fator;
    // Truncated only when its text shows a decimal separator "," (the
    // process format of the stations); with "." nothing is cut. The 64-bit
    // conversion refuses what it cannot hold instead of wrapping around.
    if (!std::isfinite(escalado))
        throw plat::EConvertError("'" + plat::FloatToStr(escalado) + "' is not a valid integer value");
    if (plat::FloatToStr(escalado).find(',') != std::string::npos)
        escalado = static_cast<double>(plat::TruncToInt64(escalado));
    return escalado / fator;
}

std::string GetFusoHorario() {
    time_t now = time(nullptr);
    struct tm lt {};
    localtime_r(&now, &lt);
    // The Windows bias counts minutes from local time to UTC (west positive);
    // tm_gmtoff already includes daylight time.
    long minutos = -lt.tm_gmtoff / 60;
    return "GMT " + std::to_string(minutos / 60);
}

std::string RemoverMascara(const std::string& texto) {
    static const std::string mascara = " ()-./\\{}";
    std::string out;
    for (char c : texto) {
        if (c == '\0') break;
        if (mascara.find(c) == std::string::npos) out += c;
    }
    return plat::Trim(out);
}

std::string PreencherZerosEsquerda(const std::string& texto, int tamanho) {
    std::string t = plat::Trim(texto);
    const size_t width = tamanho < 0 ? 0 : static_cast<size_t>(tamanho);
    // Widths count characters: a cut never splits a UTF-8 sequence.
    const size_t caracteres = plat::Utf8Length(t);
    if (caracteres < width) t.insert(0, width - caracteres, '0');
    if (caracteres > width) t = plat::Utf8Rest(t, caracteres - width);
    return t;
}

std::string LerIniServidor(const std::string& chave, const std::string& padrao, bool forcar) {
    try {
        std::string resultado = padrao;
        const std::string arquivo = plat::MapPath("C:\\Moskari\\Conf\\Ip.ini");
        if ((forcar || IsDebug(false)) && std::filesystem::exists(arquivo))
            resultado = plat::IniFile(arquivo).ReadString("SERVIDOR", chave, padrao);
        return resultado;
    } catch (...) {
        return "";
    }
}
