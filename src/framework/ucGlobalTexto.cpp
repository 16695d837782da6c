/*
 * Text helpers that mask CPF and CNPJ numbers, filter digits, replace and scramble text, split
 * lines, read whole files and recognise XML or JSON packets. They keep no state between calls.
 * Reading a file chains several of them: DecodificarTexto turns its bytes into UTF-8,
 * DividirLinhas cuts the result, and the lines are joined again with one kind of line end.
 * XmlParaJson leans on IsXml to decide whether there is anything to convert.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucUtilsXE.h"
#include "platform/MemDataset.h"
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
        // A pair is joined only when a whole low surrogate follows; the extra i += 2 then adds to
        // the loop's own step. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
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
        // A surrogate left without its partner becomes U+FFFD, since UTF-8 has no valid form for
        // it.
        pontos.push_back(unidade >= 0xD800 && unidade < 0xE000 ? U'\uFFFD' : unidade);
    }
    return plat::CodePointsToUtf8(pontos);
}

// A byte order mark settles the encoding. Without one, UTF-8 has to be tried before Windows-1252,
// because accented UTF-8 text would also pass as Windows-1252: C3 A9 stays one "é" instead of
// becoming two characters.
std::string DecodificarTexto(const std::string& bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE")) return Utf16ParaUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16ParaUtf8(bytes.substr(2), true);
    return plat::IsValidUtf8(bytes) ? bytes : plat::Cp1252ToUtf8(bytes);
}

// The text as the platform's characters: UTF-16 code units.
std::u16string Utf16(const std::string& utf8) {
    std::u16string unidades;
    for (const char32_t c : plat::Utf8ToCodePoints(utf8)) {
        if (c < 0x10000) {
            unidades.push_back(static_cast<char16_t>(c));
        } else {
            const char32_t v = c - 0x10000;
            unidades.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            unidades.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return unidades;
}

}  // namespace

// Up to 11 characters take the CPF layout and longer texts the CNPJ one. Pieces count characters,
// not bytes, and those past the end are empty while their separators stay: "12345" gives
// "123.45.-".
std::string FormatarCpfCnpj(const std::string& psTexto) {
    const std::u32string t = plat::Utf8ToCodePoints(plat::Trim(RemoverMascara(psTexto)));
    // Piece at 1-based position `de`, `n` characters long; empty past the end.
    auto peca = [&](size_t de, size_t n) {
        return de - 1 < t.size() ? plat::CodePointsToUtf8(t.substr(de - 1, n)) : std::string();
    };
    if (t.size() <= 11) return peca(1, 3) + "." + peca(4, 3) + "." + peca(7, 3) + "-" + peca(10, 2);
    return peca(1, 2) + "." + peca(3, 3) + "." + peca(6, 3) + "/" + peca(9, 4) + "-" + peca(13, 2);
}

std::string SomenteNumeros(const std::string& psTexto) {
    std::string numeros;
    for (const char c : psTexto)
        if (c >= '0' && c <= '9') numeros += c;
    return numeros;
}

std::string SubstituirTexto(const std::string& psTexto, const std::string& psAntigo, const std::string& psNovo) {
    // An empty search text would match at inicio forever without moving it.
    if (psAntigo.empty()) return psTexto;
    std::string resultado;
    size_t inicio = 0;
    // The search resumes after each match in the source, so inserted text is never searched again:
    // "a" replaced by "aa" in "aba" gives "aabaa".
    for (size_t p; (p = psTexto.find(psAntigo, inicio)) != std::string::npos; inicio = p + psAntigo.size())
        resultado.append(psTexto, inicio, p - inicio).append(psNovo);
    return resultado.append(psTexto, inicio, std::string::npos);
}

std::string EmbaralharTexto(const std::string& psTexto) {
    static const char kHex[] = "0123456789abcdef";
    const std::u16string texto = Utf16(psTexto);
    const std::u16string chave = Utf16(ChaveEmbaralhamento());
    std::string resultado;
    resultado.reserve(texto.size() * 2);
    for (size_t i = 0; i < texto.size(); ++i) {
        // Only the low byte of each UTF-16 unit takes part, which fixes the result at two hex
        // digits per unit. Byte 0x41 against a key unit 0x03 gives 0x42, written "42". The key
        // repeats when the text is longer.
        unsigned byte = texto[i] & 0xFFu;
        if (!chave.empty()) byte ^= chave[i % chave.size()] & 0xFFu;
        resultado += kHex[byte >> 4];
        resultado += kHex[byte & 0xF];
    }
    return resultado;
}

// CR LF, a lone CR and a lone LF each end one line. A line end at the very end adds no empty line:
// "a\r\n\r\nb\n" gives "a", "" and "b".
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

// A bare name is looked for beside the executable, while one with a slash or backslash goes
// through MapPath. Failures give "", which the caller cannot tell from an empty file.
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
        // The last line gets its CR LF too, even when the file had none: "a\nb" comes back as
        // "a\r\nb\r\n".
        for (const auto& linha : DividirLinhas(DecodificarTexto(bytes))) texto += linha + "\r\n";
        return texto;
    } catch (...) {
        return "";
    }
}

bool IsXml(const std::string& pValor) { return pValor.compare(0, 5, "<?xml") == 0; }

bool TemAberturaPacotePadrao(const std::string& pJson) {
    // The second pair finds the same openings with their quotes escaped, as in a packet carried
    // inside a JSON string. A blank between the tokens prevents the match.
    for (const char* abertura : {"{\"OBJ\":", "{\"CAM\":", "{\\\"OBJ\\\":", "{\\\"CAM\\\":"})
        if (pJson.find(abertura) != std::string::npos) return true;
    return false;
}

std::string XmlParaJson(const std::string& pValor, const std::string& psProperty) {
    if (!IsXml(pValor)) return pValor;
    plat::MemDataset ds;
    ds.SetXMLData(pValor);
    return UtilsXE::CdsToJson(ds, psProperty, false);
}
