#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/ucGlobal.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace {

// UTF-16 text (without its mark) to UTF-8; an odd last byte is dropped.
std::string Utf16ParaUtf8(const std::string& bytes, bool bigEndian) {
    std::u32string pontos;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        const char32_t unidade = bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
        if (unidade >= 0xD800 && unidade < 0xDC00 && i + 3 < bytes.size()) {
            const auto c0 = static_cast<unsigned char>(bytes[i + 2]);
            const auto c1 = static_cast<unsigned char>(bytes[i + 3]);
            const char32_t baixa = bigEndian ? (c0 << 8 | c1) : (c1 << 8 | c0);
            if (baixa >= 0xDC00 && baixa < 0xE000) {
                pontos.push_back(0x10000 + ((unidade - 0xD800) << 10) + (baixa - 0xDC00));
                i += 2;
                continue;
            }
        }
        pontos.push_back(unidade >= 0xD800 && unidade < 0xE000 ? U'\uFFFD' : unidade);
    }
    return plat::CodePointsToUtf8(pontos);
}

std::string DecodificarTexto(const std::string& bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE")) return Utf16ParaUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16ParaUtf8(bytes.substr(2), true);
    return plat::IsValidUtf8(bytes) ? bytes : plat::Cp1252ToUtf8(bytes);
}

}  // namespace

std::vector<std::string> DividirLinhas(const std::string& psTexto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    while (inicio < psTexto.size()) {
        const std::size_t fim = psTexto.find_first_of("\r\n", inicio);
        if (fim == std::string::npos) {
            linhas.push_back(psTexto.substr(inicio));
            break;
        }
        linhas.push_back(psTexto.substr(inicio, fim - inicio));
        inicio = fim + (psTexto[fim] == '\r' && fim + 1 < psTexto.size() && psTexto[fim + 1] == '\n' ? 2 : 1);
    }
    return linhas;
}

std::string LerArquivoTexto(const std::string& psArquivo) {
    try {
        const bool semPasta = psArquivo.find_first_of("/\\") == std::string::npos;
        const std::string caminho =
            semPasta ? plat::JoinPath(plat::ExecutableFolder(), psArquivo) : plat::MapPath(psArquivo);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(caminho, ec)) return "";
        std::ifstream arquivo(caminho, std::ios::binary);
        if (!arquivo) return "";
        const std::string bytes{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
        std::string texto;
        for (const auto& linha : DividirLinhas(DecodificarTexto(bytes))) texto += linha + "\r\n";
        return texto;
    } catch (...) {
        return "";
    }
}
