// The terminal's answer as the service takes it: parsed once, logged in its
// "Retorno =" lines (cut at 64 KiB) and read for its code and NSU. Any text
// is either refused as not XML (EXmlError) or read without fault, and the
// logged lines never pass their bound. An answer the plain reader takes is
// one the library takes too, with the same logged form and the same fields.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/PlainXml.h"
#include "platform/XmlDocument.h"
#include "service/ucSemParar.h"

namespace {

// The cut line: its prefix, at most the bound plus the size note.
void CheckLine(const std::string& line) {
    FUZZ_CHECK(line.rfind("Retorno =", 0) == 0);
    FUZZ_CHECK(line.size() <= kMaxLinhaRetorno + 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    CheckLine(LinhaRetorno(body));
    const std::optional<plat::PlainXml> simples = plat::PlainXml::Read(body);
    TRespostaSemParar resposta;
    try {
        const plat::XmlDocument doc = plat::XmlDocument::Parse(body);
        size_t tamanho = 0;
        const std::string formatado = doc.Write(plat::XmlDocument::HasDeclaration(body), kMaxLinhaRetorno, tamanho);
        FUZZ_CHECK(formatado.size() <= tamanho);
        CheckLine(LinhaRetorno(formatado, tamanho));
        resposta = LerRespostaSemParar(doc);
        if (simples) {
            FUZZ_CHECK(!plat::XmlDocument::HasDeclaration(body));
            FUZZ_CHECK(simples->Formatted() == doc.Write(false));
            FUZZ_CHECK(LinhaRetorno(simples->Formatted()) == LinhaRetorno(formatado, tamanho));
            const TRespostaSemParar plain = LerRespostaSemParar(*simples);
            FUZZ_CHECK(plain.codigoResposta == resposta.codigoResposta);
            FUZZ_CHECK(plain.nsuSemParar == resposta.nsuSemParar);
            for (const char* nome :
                 {"s:Envelope", "s:Body", "statusPagamentoResponse", "a:result", "a:validador", "b", "a:b"}) {
                const auto e = doc.FirstElement(nome);
                FUZZ_CHECK(simples->FirstText(nome) == (e ? e->text : std::string()));
            }
        }
    } catch (const plat::EXmlError&) {
        FUZZ_CHECK(!simples);
        return 0;
    }
    FUZZ_CHECK(resposta.temNsu == !resposta.nsuSemParar.empty());
    // The text form reads the same as the parsed document.
    const TRespostaSemParar again = LerRespostaSemParar(body);
    FUZZ_CHECK(again.codigoResposta == resposta.codigoResposta);
    FUZZ_CHECK(again.nsuSemParar == resposta.nsuSemParar);
    return 0;
}
