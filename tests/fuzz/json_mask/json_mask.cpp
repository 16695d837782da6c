// Any text through the log masking and the framework's lenient reader: no
// value the reader reads under a secret name (nor any value inside it)
// shows in the masked text or in the reader's error message.
//
// What the reader reads, also before it fails, is found by a walk of the
// text with the reader's own tokenizer that makes the calls TJSONObject and
// TJSONArray make, in their order; the walk must end as they end (the same
// printed value, or the same error), so it reads what they read. When the
// reader reads the text and the masking keeps its layout, the masked text
// reads as the text with the value of every secret member replaced by
// "***".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "FuzzCheck.h"
#include "framework/ucSegredos.h"
#include "jsonrest/uJSON.h"
#include "platform/Exceptions.h"
#include "platform/ScopeGuard.h"

namespace {

using ujson::JSONTokener;
using ujson::TJSONArray;
using ujson::TJSONKind;
using ujson::TJSONObject;
using ujson::TZAbstractObject;
using ujson::TZObject;

// Parts of secret values this short show in any text.
constexpr size_t kMenor = 4;

class Passeio {
public:
    explicit Passeio(const std::string& texto) : texto_(texto), x_(texto, JSONTokener::SemCopia{}) {
        // The byte where each character starts (positions count characters).
        for (size_t i = 0; i < texto.size();) {
            inicios_.push_back(i);
            ujson::DecodeUtf8At(texto, i);
        }
        inicios_.push_back(texto.size());
    }

    TZObject Objeto() { return LerObjeto(false); }
    TZObject Lista() { return LerLista(false); }

    // Values read under secret names, also inside arrays and objects: as
    // written and as they read.
    std::vector<std::string> segredos;

private:
    size_t Byte(int posicao) const {
        const size_t k = static_cast<size_t>(posicao - 1);
        return k < inicios_.size() ? inicios_[k] : texto_.size();
    }

    void Guardar(std::string parte) {
        if (parte.size() >= kMenor) segredos.push_back(std::move(parte));
    }

    // nextValue, with arrays and objects read by this walk. A name read is
    // not a value.
    TZObject LerValor(bool secreto, bool nome = false) {
        const char32_t c = x_.nextClean();
        x_.back();
        if (c == '{') return LerObjeto(secreto);
        if (c == '[') return LerLista(secreto);
        const size_t inicio = Byte(x_.index());
        TZObject v = x_.nextValue();
        if (secreto && !nome) {
            std::string escrito = texto_.substr(inicio, Byte(x_.index()) - inicio);
            if (c == '"' || c == '\'') {
                escrito = escrito.substr(1, escrito.size() - 2);
                Guardar(v->toString());
            } else {
                escrito.erase(escrito.find_last_not_of(' ') + 1);
            }
            Guardar(escrito);
        }
        return v;
    }

    TZObject LerObjeto(bool secreto) {
        if (x_.nextClean() != '{') throw x_.syntaxError("A TJSONObject must begin with \"{\"");
        x_.enterNesting();
        const plat::ScopeGuard sair([this] { x_.leaveNesting(); });
        auto objeto = TJSONObject::create();
        for (;;) {
            char32_t c = x_.nextClean();
            if (c == 0) throw x_.syntaxError("A TJSONObject must end with \"}\"");
            if (c == '}') break;
            x_.back();
            std::string nome = LerValor(secreto, true)->toString();
            c = x_.nextClean();
            if (c == '=') {
                if (x_.next() != '>') x_.back();
            } else if (c != ':') {
                throw x_.syntaxError("Expected a \":\" after a key");
            }
            const bool membroSecreto = secreto || IsNomeSecreto(nome);
            objeto->appendPair(std::move(nome), LerValor(membroSecreto));
            c = x_.nextClean();
            if (c == ',' || c == ';') {
                if (x_.nextClean() == '}') break;
                x_.back();
            } else if (c == '}') {
                break;
            } else {
                throw x_.syntaxError("Expected a \",\" or \"}\"");
            }
        }
        return objeto;
    }

    TZObject LerLista(bool secreto) {
        if (x_.nextClean() != '[') throw x_.syntaxError("A TJSONArray must start with \"[\"");
        x_.enterNesting();
        const plat::ScopeGuard sair([this] { x_.leaveNesting(); });
        auto lista = TJSONArray::create();
        if (x_.nextClean() == ']') return lista;
        x_.back();
        for (;;) {
            if (x_.nextClean() == ',') {
                x_.back();
                lista->appendElement(nullptr);
            } else {
                x_.back();
                lista->appendElement(LerValor(secreto));
            }
            const char32_t c = x_.nextClean();
            if (c == ',' || c == ';') {
                if (x_.nextClean() == ']') break;
                x_.back();
            } else if (c == ']') {
                break;
            } else {
                throw x_.syntaxError("Expected a \",\" or \"]\"");
            }
        }
        return lista;
    }

    const std::string& texto_;
    JSONTokener x_;
    std::vector<size_t> inicios_;
};

// How a reading ended: the compact print, or the error's class and message.
struct Fim {
    TZObject valor;
    std::string erro;
};

template <typename Ler>
Fim Terminar(Ler&& ler) {
    Fim fim;
    try {
        fim.valor = ler();
    } catch (const std::exception& e) {
        fim.erro = std::string(typeid(e).name()) + ": " + e.what();
    }
    return fim;
}

std::string Impresso(const Fim& f) { return f.valor ? f.valor->toString() : f.erro; }

// The compact print with the value of every secret member as "***".
std::string ImpressoMascarado(const TZAbstractObject* v) {
    if (v && v->kind() == TJSONKind::Object) {
        std::string out = "{";
        for (const auto& [nome, valor] : static_cast<const TJSONObject*>(v)->pairs()) {
            if (out.size() > 1) out += ',';
            out += TJSONObject::quote(nome) + ":" +
                   (IsNomeSecreto(nome) ? TJSONObject::quote(kValorMascarado) : ImpressoMascarado(valor.get()));
        }
        return out + "}";
    }
    if (v && v->kind() == TJSONKind::Array) {
        std::string out = "[";
        for (const auto& e : static_cast<const TJSONArray*>(v)->elements()) {
            if (out.size() > 1) out += ',';
            out += ImpressoMascarado(e.get());
        }
        return out + "]";
    }
    return TJSONObject::valueToString(v);
}

// The parts of a reader's error message that come from the text: the text
// shown (masked) and the characters near the fault, or the four characters
// of a bad "\u" escape. A message read through what() ends at a NUL byte
// of its text.
std::vector<std::string_view> PartesDoTexto(std::string_view erro) {
    const std::string_view perto = " próximo a : ";
    const std::string_view fimPerto = "\n\r erro no caracter : ";
    const size_t em = erro.find(" at character ");
    const size_t de = em == std::string_view::npos ? em : erro.find(" of ", em);
    if (de != std::string_view::npos) {
        const size_t p = erro.rfind(perto);
        if (p == std::string_view::npos || p < de) return {erro.substr(de + 4)};
        const size_t fim = erro.find(fimPerto, p + perto.size());
        return {erro.substr(de + 4, p - de - 4), erro.substr(p + perto.size(), fim - p - perto.size())};
    }
    const size_t aspas = erro.find('\'');
    const size_t fecha = erro.rfind("' is not a valid integer value");
    if (aspas != std::string_view::npos && fecha != std::string_view::npos && fecha > aspas)
        return {erro.substr(aspas + 1, fecha - aspas - 1)};
    return {};
}

template <typename Container>
void Verificar(const std::string& texto, const std::string& mascarado, bool objeto) {
    Passeio passeio(texto);
    const Fim lido = Terminar([&] { return objeto ? passeio.Objeto() : passeio.Lista(); });
    const Fim leitor = Terminar([&]() -> TZObject { return std::make_shared<Container>(texto); });
    // The walk reads what the reader reads.
    FUZZ_CHECK(Impresso(lido) == Impresso(leitor));

    const std::vector<std::string_view> partes = PartesDoTexto(leitor.erro);
    if (partes.size() == 2 && texto.size() <= JSONTokener::kMaxTextoMensagem && texto.find('\0') == std::string::npos)
        FUZZ_CHECK(partes[0] == mascarado);
    for (const std::string& segredo : passeio.segredos) {
        FUZZ_CHECK(mascarado.find(segredo) == std::string::npos);
        for (std::string_view parte : partes) FUZZ_CHECK(parte.find(segredo) == std::string_view::npos);
    }

    if (leitor.valor && mascarado != kValorMascarado) {
        const Fim relido = Terminar([&]() -> TZObject { return std::make_shared<Container>(mascarado); });
        FUZZ_CHECK(relido.valor != nullptr);
        FUZZ_CHECK(relido.valor->toString() == ImpressoMascarado(leitor.valor.get()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texto(reinterpret_cast<const char*>(data), size);
    const std::string mascarado = MascararJson(texto);
    Verificar<TJSONObject>(texto, mascarado, true);
    Verificar<TJSONArray>(texto, mascarado, false);
    // The same masking cut for a line, and its verdict for the messages.
    FUZZ_CHECK(LinhaLogMascarada("", texto, std::string::npos) == mascarado);
    if (mascarado != texto) FUZZ_CHECK(ContemNomeSecreto(texto));
    return 0;
}
