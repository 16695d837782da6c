// Loading entities from the maker's JSON packets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/ucEntity.h"
#include "framework/ucGlobal.h"
#include "platform/DateConvert.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace {

// Loads an entity from JSON text that holds parallel CAM and DAD lists, an OBJ record or a bare
// object. CarregarPacote sends XML to the dataset loader and other non-empty text to
// loadJSONString, which parses it, settles the shape, collects name and value pairs and only then
// starts writing. Each name is looked up in the property map, and SetValueFromJson converts the
// value by the property's type. The pairs point into the parsed document, so it must stay
// unchanged until the last write.
[[noreturn]] void PacoteInvalido(const TGenericEntity& e) {
    throw plat::Exception("O pacote JSON é inválido.  Classe: " + e.ClassName());
}

// The result points into objeto and is valid only as long as that object. A member holding JSON
// null still gives a pointer; nullptr means the name is absent.
const plat::Json* Membro(const plat::Json& objeto, const char* nome) {
    auto it = objeto.find(nome);
    return it == objeto.end() ? nullptr : &*it;
}

bool IsSingleValue(const plat::Json& v) { return !v.is_array() && !v.is_object(); }

// Expects a JSON number; the caller tests that first. Each stored form is range-checked before the
// cast.
int InteiroDeNumero(const plat::Json& v) {
    auto invalido = [&] {
        return plat::EConvertError("'" + plat::JsonValueText(v) + "' is not a valid integer value");
    };
    // Unsigned comes first because is_number_integer is also true for unsigned values, and a very
    // large one would not fit the signed read below.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) throw invalido();
        return static_cast<int>(v.get<std::uint64_t>());
    }
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) throw invalido();
        return static_cast<int>(n);
    }
    const double d = v.get<double>();
    // A whole value such as 3.0 passes as 3, while 3.5 and 1e10 throw. The range test must precede
    // the cast, since converting an out-of-range double to int is undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX) throw invalido();
    return static_cast<int>(d);
}

}  // namespace

void TGenericEntity::CarregarPacote(const std::string& pJson) {
    if (pJson.empty()) return;
    if (IsXml(pJson))
        loadXMLData(pJson);
    else
        loadJSONString(pJson);
}

void TGenericEntity::loadJSONString(const std::string& pjson) {
    std::optional<plat::Json> doc = plat::ParseJson(pjson);
    if (!doc) PacoteInvalido(*this);
    if (!doc->is_object()) throw plat::EInvalidCast("Invalid class typecast");
    // Either name at the top level marks a packet; without both, the text is a bare object or goes
    // to the marshal reader.
    if (!Membro(*doc, "CAM") && !Membro(*doc, "OBJ")) {
        if (TemAberturaPacotePadrao(pjson)) {
            // The standard form's opening only deeper in: the object is read by
            // the marshal rules, through the writer first when its text names
            // "OBJ", as the packets' "OBJ" part is taken out.
            if (pjson.find("\"OBJ\"") != std::string::npos) doc = plat::ParseJson(plat::WriteJson(*doc));
            if (!doc) PacoteInvalido(*this);
            CarregarJsonMarshal(*doc);
            return;
        }
        // A bare object: loaded in the standard form, {"OBJ": text}.
        std::optional<plat::Json> padrao = plat::ParseJson("{\"OBJ\":" + pjson + "}");
        if (!padrao) throw plat::EConvertError("O texto não é um objeto JSON");  // too deep to wrap
        // The document is replaced here, before any pointer into it is taken.
        doc = std::move(padrao);
    }

    // Every name and value is checked before the first write, so a malformed
    // packet leaves the object as it was.
    std::vector<std::pair<std::string, const plat::Json*>> pares;
    // CAM wins when both names are present, and OBJ is then not read.
    if (const plat::Json* cam = Membro(*doc, "CAM")) {
        if (!cam->is_array()) PacoteInvalido(*this);
        for (const auto& nome : *cam)
            if (!nome.is_string()) PacoteInvalido(*this);
        const plat::Json* dad = Membro(*doc, "DAD");
        if (dad && dad->is_array()) {
            // The shorter list sets the count: three names with two values give two pairs, and the
            // third name is ignored.
            const std::size_t n = std::min(cam->size(), dad->size());
            for (std::size_t i = 0; i < n; ++i) pares.emplace_back((*cam)[i].get<std::string>(), &(*dad)[i]);
        } else if (dad && cam->size() == 1 && IsSingleValue(*dad)) {
            // A single name may come with a bare value: {"CAM":["ID"],"DAD":7} gives the pair ID
            // and 7.
            pares.emplace_back((*cam)[0].get<std::string>(), dad);
        } else {
            PacoteInvalido(*this);
        }
    } else {
        const plat::Json* obj = Membro(*doc, "OBJ");
        const plat::Json* registro = obj;
        // An OBJ list is accepted with one record, which is loaded; an empty list changes nothing,
        // and more than one record throws.
        if (obj->is_array()) {
            if (obj->size() > 1)
                throw plat::Exception("Esse pacote Json precisa ser desmontado em uma lista de " + ClassName());
            if (obj->empty()) return;
            registro = &(*obj)[0];
        }
        if (!registro->is_object()) PacoteInvalido(*this);
        for (const auto& [nome, valor] : registro->items()) pares.emplace_back(nome, &valor);
    }

    for (const auto& [nome, valor] : pares) {
        const TPropriedade* p = Mapa().Propriedade(nome);
        // Names unknown to the class are skipped, so a packet may carry extra members.
        if (!p) continue;
        try {
            // Conversion happens along with the write, so a value that fails in the third pair
            // throws after the first two were stored.
            SetValueFromJson(*p, *valor);
        } catch (const std::exception&) {
            throw plat::Exception("Erro ao carregar JSON Não foi possivel carregar o objeto " + ClassName() +
                                  " Erro ao preencher atributo \"" + p->Nome + "\".\r" +
                                  "Valor: " + plat::JsonValueText(*valor));
        }
    }
}

void TGenericEntity::SetValueFromJson(const TPropriedade& p, const plat::Json& v) {
    // JSON null is treated as empty text, which zeroes a date but leaves a String property
    // unchanged.
    const std::string texto = v.is_null() ? std::string() : plat::JsonValueText(v);
    switch (p.Tipo) {
        case TTipoPropriedade::DateTime:
        case TTipoPropriedade::Date:
        case TTipoPropriedade::Time:
            if (texto.empty() || texto == "0") return p.Gravar(*this, TValor(0.0));
            if (p.Tipo == TTipoPropriedade::Date) return p.Gravar(*this, TValor(plat::StrToDate(texto)));
            if (p.Tipo == TTipoPropriedade::Time) return p.Gravar(*this, TValor(plat::StrToTime(texto)));
            return p.Gravar(*this, TValor(plat::StrToDateTime(texto)));
        case TTipoPropriedade::Boolean:
            // Only a JSON true gives true; the text "true" or the number 1 gives false.
            return p.Gravar(*this, TValor(v.is_boolean() && v.get<bool>()));
        case TTipoPropriedade::Integer:
            return p.Gravar(*this, TValor(v.is_number() ? InteiroDeNumero(v) : plat::StrToInt32(texto)));
        case TTipoPropriedade::Int64:
            return p.Gravar(*this, TValor(plat::StrToInt64(texto)));
        case TTipoPropriedade::String:
            // Empty text never overwrites the current value.
            if (!texto.empty()) p.Gravar(*this, TValor(texto));
            return;
        case TTipoPropriedade::Float: {
            if (v.is_number()) return p.Gravar(*this, TValor(v.get<double>()));
            std::string semPontos = texto;
            // Dots are dropped as thousands marks. With a comma as the decimal separator,
            // "1.234,56" becomes "1234,56" and reads as 1234.56.
            std::erase(semPontos, '.');
            double d = 0;
            // Text that cannot be read as a finite number is stored as 0 instead of raising an
            // error.
            if (!plat::TryStrToFloat(semPontos, d, plat::FormatSettings().DecimalSeparator) || !std::isfinite(d)) d = 0;
            return p.Gravar(*this, TValor(d));
        }
        case TTipoPropriedade::Bytes:
            // An object reference, as the writer leaves it out: nothing is loaded.
            return;
    }
    throw plat::Exception("Tipo não suportado");
}
