#include "platform/PlainXml.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/XmlDocument.h"

namespace plat {

namespace {

// Classes of the characters, looked up once per byte.
enum : unsigned char { kInicioNome = 1, kNome = 2, kBranco = 4, kTexto = 8, kValor = 16 };

constexpr std::array<unsigned char, 256> MontarClasses() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool nome = letra || (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Printable ASCII that the writer copies as it stands and the parser reads as text.
        const bool texto = c >= 0x20 && c <= 0x7E && c != '<' && c != '>' && c != '&';
        t[static_cast<size_t>(c)] =
            static_cast<unsigned char>((letra ? kInicioNome : 0) | (nome ? kNome : 0) |
                                       (c == ' ' || c == '\t' || c == '\n' || c == '\r' ? kBranco : 0) |
                                       (texto ? kTexto : 0) | (texto && c != '"' && c != '\'' ? kValor : 0));
    }
    return t;
}
constexpr std::array<unsigned char, 256> kClasses = MontarClasses();

bool De(char c, unsigned char classe) { return (kClasses[static_cast<unsigned char>(c)] & classe) != 0; }

// The library indents at most this many levels.
constexpr int kMaxLevels = 30;

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// A namespace declaration has `declaration` set, its prefix ("" for the
// default one) in `local` and its namespace name in `value`.
struct Attribute {
    std::string_view prefix, local, value;
    bool declaration = false;
};

// Names beginning with "xml", in any case, are reserved.
bool Reserved(std::string_view name) {
    return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

// One pass over the text, writing the indented form as it goes; any step
// outside the subset answers false.
class Reader {
public:
    Reader(std::string_view text, std::string& out, std::vector<PlainXml::Element>& elements)
        : s_(text), out_(out), elements_(elements) {}

    bool Document() {
        if (!Element(0)) return false;
        SkipBlanks();
        return i_ == s_.size();
    }

private:
    bool At(char c) const { return i_ < s_.size() && s_[i_] == c; }
    // Past the characters of `classe` from the current one on.
    void Skip(unsigned char classe) {
        const char* p = s_.data() + i_;
        const char* const fim = s_.data() + s_.size();
        while (p != fim && De(*p, classe)) ++p;
        i_ = static_cast<size_t>(p - s_.data());
    }
    void SkipBlanks() { Skip(kBranco); }

    std::string_view NcName() {
        const size_t inicio = i_;
        if (i_ >= s_.size() || !De(s_[i_], kInicioNome)) return {};
        Skip(kNome);
        return s_.substr(inicio, i_ - inicio);
    }

    // A name and, after a colon, a second one; false when not a QName.
    bool RawQName(std::string_view& first, std::string_view& second) {
        second = {};
        first = NcName();
        if (first.empty()) return false;
        if (!At(':')) return true;
        ++i_;
        second = NcName();
        return !second.empty() && !At(':');
    }

    bool Declared(std::string_view prefix) const {
        return std::any_of(scope_.rbegin(), scope_.rend(), [&](const auto& ns) { return ns.first == prefix; });
    }

    void Indent(int level) { out_.append(static_cast<size_t>(2 * level), ' '); }

    bool ReadAttribute(Attribute& a) {
        std::string_view first, second;
        if (!RawQName(first, second)) return false;
        if (first == "xmlns") {
            a.declaration = true;
            a.local = second;
        } else if (second.empty()) {
            a.local = first;
        } else {
            a.prefix = first;
            a.local = second;
        }
        if (Reserved(a.prefix) || Reserved(a.local)) return false;
        SkipBlanks();
        if (!At('=')) return false;
        ++i_;
        SkipBlanks();
        if (!At('"') && !At('\'')) return false;
        const char aspa = s_[i_++];
        const size_t inicio = i_;
        Skip(kValor);
        if (!At(aspa)) return false;
        a.value = s_.substr(inicio, i_ - inicio);
        ++i_;
        return !a.declaration || (!a.value.empty() && a.value != kXmlNamespace && a.value != kXmlnsNamespace);
    }

    bool Element(int level) {
        if (level >= kMaxLevels || !At('<')) return false;
        ++i_;
        const size_t nomeInicio = i_;
        std::string_view prefix, local;
        if (!RawQName(prefix, local)) return false;
        if (local.empty()) std::swap(prefix, local);
        if (Reserved(prefix) || Reserved(local)) return false;
        const std::string_view nome = s_.substr(nomeInicio, i_ - nomeInicio);

        const size_t escopo = scope_.size();
        attributes_.clear();
        while (true) {
            const size_t antes = i_;
            SkipBlanks();
            if (At('>') || At('/')) break;
            if (i_ == antes) return false;  // attributes are separated by blanks
            Attribute a;
            if (!ReadAttribute(a)) return false;
            for (const Attribute& outro : attributes_)
                if (outro.local == a.local) return false;
            attributes_.push_back(a);
            if (a.declaration) scope_.emplace_back(a.local, a.value);
        }
        if (!prefix.empty() && !Declared(prefix)) return false;

        // The library writes the namespace declarations first, then the
        // other attributes, each in document order.
        Indent(level);
        out_ += '<';
        out_ += nome;
        for (const Attribute& a : attributes_) {
            if (!a.declaration) continue;
            out_ += a.local.empty() ? " xmlns" : " xmlns:";
            out_ += a.local;
            out_ += "=\"";
            out_ += a.value;
            out_ += '"';
        }
        for (const Attribute& a : attributes_) {
            if (a.declaration) continue;
            if (!a.prefix.empty() && !Declared(a.prefix)) return false;
            out_ += ' ';
            if (!a.prefix.empty()) {
                out_ += a.prefix;
                out_ += ':';
            }
            out_ += a.local;
            out_ += "=\"";
            out_ += a.value;
            out_ += '"';
        }
        const size_t indice = elements_.size();
        elements_.push_back({nome, level, {}});

        bool ok = false;
        if (At('/')) {
            ++i_;
            ok = At('>');
            ++i_;
            out_ += "/>";
        } else {
            ++i_;  // '>'
            ok = Content(level, nome, indice);
        }
        scope_.resize(escopo);
        return ok;
    }

    // What follows a start tag, up to and with the end tag.
    bool Content(int level, std::string_view nome, size_t indice) {
        auto filho = [&] { return At('<') && i_ + 1 < s_.size() && s_[i_ + 1] != '/'; };
        if (filho()) {
            out_ += ">\n";
            while (filho()) {
                if (!Element(level + 1)) return false;
                out_ += '\n';
            }
            Indent(level);
            out_ += "</";
            out_ += nome;
            out_ += '>';
            return EndTag(nome);  // text after the elements is refused here
        }
        const size_t inicio = i_;
        Skip(kTexto);
        const std::string_view texto = s_.substr(inicio, i_ - inicio);
        if (texto.empty()) {
            out_ += "/>";
        } else {
            if (texto.find_first_not_of(' ') == std::string_view::npos || texto.find("]]>") != std::string_view::npos)
                return false;
            elements_[indice].text = texto;
            out_ += '>';
            out_ += texto;
            out_ += "</";
            out_ += nome;
            out_ += '>';
        }
        return EndTag(nome);
    }

    bool EndTag(std::string_view nome) {
        if (s_.compare(i_, 2, "</") != 0) return false;
        i_ += 2;
        if (s_.compare(i_, nome.size(), nome) != 0) return false;
        i_ += nome.size();
        SkipBlanks();
        if (!At('>')) return false;
        ++i_;
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
    std::string& out_;
    std::vector<PlainXml::Element>& elements_;
    std::vector<std::pair<std::string_view, std::string_view>> scope_;  // prefix, namespace name
    std::vector<Attribute> attributes_;                                 // of the start tag being read
};

}  // namespace

std::optional<PlainXml> PlainXml::Read(std::string_view text) {
    // Past the library's size limit the answer is refused there; so it must be here.
    if (text.size() > XmlDocument::kMaxBytes) return std::nullopt;
    PlainXml doc;
    doc.formatted_.reserve(text.size() + text.size() / 2);
    doc.elements_.reserve(32);
    if (!Reader(text, doc.formatted_, doc.elements_).Document()) return std::nullopt;
    return doc;
}

std::string PlainXml::FirstText(std::string_view qualifiedName) const {
    for (size_t k = 0; k < elements_.size(); ++k) {
        if (elements_[k].name != qualifiedName) continue;
        std::string out(elements_[k].text);
        for (size_t j = k + 1; j < elements_.size() && elements_[j].level > elements_[k].level; ++j)
            out += elements_[j].text;
        return out;
    }
    return "";
}

}  // namespace plat
