// The entity in the marshal form (TJson): ISO 8601 dates, property names as declared.
#include <cmath>
#include <cstdint>

#include "framework/ucEntity.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Iso8601.h"

namespace {

// Converts entities to and from the marshal form, where each property keeps its declared name and
// each type has a fixed JSON shape. ParaJsonMarshal reads every property and passes it to
// ValorJson; CarregarJsonMarshal goes the other way, with ValorDe building a typed value for
// Gravar. A value of the wrong shape is refused with an exception that names the property, not
// replaced by a default.
plat::Json ValorJson(const TPropriedade& p, const TValor& v) {
    switch (p.Tipo) {
        case TTipoPropriedade::Integer:
        case TTipoPropriedade::Int64:
            return v.AsInt64();
        case TTipoPropriedade::String:
            return v.AsString();
        case TTipoPropriedade::Float:
            return v.AsFloat();
        case TTipoPropriedade::Boolean:
            return v.AsBoolean();
        case TTipoPropriedade::DateTime:
        case TTipoPropriedade::Date:
        case TTipoPropriedade::Time:
            return plat::DateToISO8601(v.AsFloat());
        case TTipoPropriedade::Bytes: {
            plat::Json a = plat::Json::array();
            // Each byte becomes one number, so the bytes 1 and 255 give [1,255], the shape ValorDe
            // reads back.
            for (std::uint8_t b : v.AsBytes()) a.push_back(b);
            return a;
        }
    }
    return nullptr;
}

[[noreturn]] void Recusar(const TPropriedade& p, const plat::Json& v) {
    throw plat::EConvertError("Valor JSON inválido para o atributo " + p.Nome + ": " + plat::WriteJson(v));
}

// Takes integers and integer text. A number stored as a float is refused, even a whole one such as
// 3.0.
std::int64_t Inteiro(const TPropriedade& p, const plat::Json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        // Above INT64_MAX the cast below would give a negative number, so the value is refused
        // first.
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) Recusar(p, v);
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    if (v.is_string()) {
        std::int64_t n = 0;
        if (plat::TryStrToInt64(v.get<std::string>(), n)) return n;
    }
    Recusar(p, v);
}

double Real(const TPropriedade& p, const plat::Json& v) {
    if (v.is_number()) return v.get<double>();
    double d = 0;
    // Text is read with '.' as the decimal mark whatever the format settings, and infinities or
    // NaN are refused.
    if (v.is_string() && plat::TryStrToFloat(v.get<std::string>(), d, '.') && std::isfinite(d)) return d;
    Recusar(p, v);
}

TValor ValorDe(const TPropriedade& p, const plat::Json& v) {
    switch (p.Tipo) {
        case TTipoPropriedade::Integer: {
            const std::int64_t n = Inteiro(p, v);
            // The range is tested on the 64-bit value, so 3000000000 is refused rather than
            // narrowed to a different number.
            if (n < INT32_MIN || n > INT32_MAX) Recusar(p, v);
            return TValor(static_cast<int>(n));
        }
        case TTipoPropriedade::Int64:
            return TValor(Inteiro(p, v));
        case TTipoPropriedade::String:
            if (!v.is_string()) Recusar(p, v);
            return TValor(v.get<std::string>());
        case TTipoPropriedade::Float:
            return TValor(Real(p, v));
        case TTipoPropriedade::Boolean:
            if (!v.is_boolean()) Recusar(p, v);
            return TValor(v.get<bool>());
        case TTipoPropriedade::DateTime:
        case TTipoPropriedade::Date:
        case TTipoPropriedade::Time: {
            double d = 0;
            // A number is taken directly as the date value; otherwise only ISO 8601 text is
            // accepted.
            if (v.is_number())
                d = v.get<double>();
            else if (!v.is_string() || !plat::TryISO8601ToDate(v.get<std::string>(), d))
                Recusar(p, v);
            return TValor(d);
        }
        case TTipoPropriedade::Bytes: {
            if (!v.is_array()) Recusar(p, v);
            TBytes bytes;
            for (const auto& b : v) {
                // One element outside 0 to 255, or not an integer, refuses the whole array:
                // [1,256] stores nothing.
                if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) Recusar(p, v);
                bytes.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
            }
            return TValor(std::move(bytes));
        }
    }
    Recusar(p, v);
}

}  // namespace

plat::Json TGenericEntity::ParaJsonMarshal() const {
    plat::Json o = plat::Json::object();
    // Zeros and empty texts are written too, unlike in AsJsonObject, so every property in the map
    // has its key.
    for (const TPropriedade& p : Mapa().Propriedades) o[p.Nome] = ValorJson(p, p.Ler(*this));
    return o;
}

// Members are converted and stored one at a time, so a refused value leaves the earlier ones
// written.
void TGenericEntity::CarregarJsonMarshal(const plat::Json& json) {
    if (!json.is_object()) throw plat::EConvertError("JSON de " + ClassName() + " não é um objeto");
    for (const auto& [nome, valor] : json.items()) {
        const TPropriedade* p = Mapa().Propriedade(nome);
        // A null leaves the property as it was. It has to be skipped here because ValorDe would
        // refuse it.
        if (!p || valor.is_null()) continue;
        // Date values are converted for the property's own type: a date-time
        // into a TDate keeps its time, as the platform does.
        p->Gravar(*this, ValorDe(*p, valor));
    }
}
