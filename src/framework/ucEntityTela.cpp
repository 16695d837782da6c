// Filling entities from the components of a window.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "framework/ucEntity.h"
#include "platform/DateConvert.h"
#include "platform/Exceptions.h"
#include "platform/FormControls.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace {

using plat::ControlClass;

// The component that shows the property: the prefixes are tried in this
// order, so a window may hold more than one and the first wins.
const plat::Control* ComponenteDe(const TPropriedade& p, const plat::Form& form) {
    const std::string nome = plat::UpperCase(p.Nome);
    for (const char* prefixo : {"cmp_", "edt_", "fra_", "edt"})
        if (const plat::Control* c = form.FindComponent(prefixo + nome)) return c;
    return nullptr;
}

bool CabeEm(const TPropriedade& p, double inteiro) {
    if (p.Tipo == TTipoPropriedade::Integer)
        return inteiro >= std::numeric_limits<std::int32_t>::min() &&
               inteiro <= std::numeric_limits<std::int32_t>::max();
    // 2^63 itself is not representable as int64_t.
    return inteiro >= -9223372036854775808.0 && inteiro < 9223372036854775808.0;
}

// A whole number into an integer property; a fraction or a value beyond the
// property's range is a conversion error naming the property, where a bare
// cast would truncate or overflow.
TValor Inteiro(const TPropriedade& p, double v) {
    if (!std::isfinite(v) || v != std::trunc(v) || !CabeEm(p, v))
        throw plat::EConvertError("'" + plat::FloatToStr(v) + "' is not a valid integer value for property " + p.Nome);
    if (p.Tipo == TTipoPropriedade::Integer) return TValor(static_cast<int>(v));
    return TValor(static_cast<std::int64_t>(v));
}

// Rounded half to even, as the platform rounds.
double Arredondado(double v) { return std::nearbyint(v); }

// A text as an integer of the property's width, 0 when it is not one.
TValor InteiroOuZero(const TPropriedade& p, const std::string& texto) {
    if (p.Tipo == TTipoPropriedade::Integer) {
        std::int32_t n = 0;
        return TValor(static_cast<int>(plat::TryStrToInt32(texto, n) ? n : 0));
    }
    std::int64_t n = 0;
    return TValor(plat::TryStrToInt64(texto, n) ? n : std::int64_t{0});
}

std::optional<TValor> ValorInteiro(const TPropriedade& p, const plat::Control& c) {
    switch (c.Class()) {
        case ControlClass::TcxCurrencyEdit:
            return Inteiro(p, c.Value());
        case ControlClass::TcxSpinEdit:
            return Inteiro(p, Arredondado(c.Value()));
        case ControlClass::TcxRadioGroup:
            return InteiroOuZero(p, c.EditValue().value_or(""));
        case ControlClass::TEdit:
            return InteiroOuZero(p, c.Text());
        default:
            return std::nullopt;
    }
}

std::optional<TValor> ValorTexto(const plat::Control& c) {
    switch (c.Class()) {
        case ControlClass::TEdit:
        case ControlClass::TMaskEdit:
        case ControlClass::TcxMaskEdit:
            return TValor(c.Text());
        case ControlClass::TcxLookupComboBox:
            return TValor(c.EditValue().value_or(""));
        case ControlClass::TcxCurrencyEdit: {
            if (c.DecimalPlaces() != 0) return std::nullopt;
            return TValor(std::to_string(plat::TruncToInt64(Arredondado(c.Value()))));
        }
        default:
            return std::nullopt;
    }
}

std::optional<TValor> ValorReal(const plat::Control& c) {
    switch (c.Class()) {
        case ControlClass::TcxCurrencyEdit:
            return TValor(c.Value());
        case ControlClass::TEdit: {
            double d = 0;
            if (!plat::TryStrToFloat(c.Text(), d, plat::FormatSettings().DecimalSeparator) || !std::isfinite(d)) d = 0;
            return TValor(d);
        }
        default:
            return std::nullopt;
    }
}

std::optional<TValor> ValorData(const plat::Control& c) {
    switch (c.Class()) {
        case ControlClass::TcxDateEdit:
            return TValor(c.Date());
        case ControlClass::TEdit:
            return TValor(plat::StrToDateTime(c.Text()));
        default:
            return std::nullopt;
    }
}

}  // namespace

void TGenericEntity::CarregarConteudoDaTela(const plat::Form& pForm) {
    for (const auto& p : Mapa().Propriedades) getValueDaTela(p, pForm);
}

void TGenericEntity::getValueDaTela(const TPropriedade& pProp, const plat::Form& pForm) {
    const plat::Control* c = ComponenteDe(pProp, pForm);
    if (!c) return;
    std::optional<TValor> valor;
    switch (pProp.Tipo) {
        case TTipoPropriedade::DateTime:
        case TTipoPropriedade::Date:
        case TTipoPropriedade::Time:
            valor = ValorData(*c);
            break;
        case TTipoPropriedade::Boolean:
            return;
        case TTipoPropriedade::Integer:
        case TTipoPropriedade::Int64:
            valor = ValorInteiro(pProp, *c);
            break;
        case TTipoPropriedade::String:
            valor = ValorTexto(*c);
            break;
        case TTipoPropriedade::Float:
            valor = ValorReal(*c);
            break;
        case TTipoPropriedade::Bytes:
            return;  // an object reference: nothing is filled
    }
    if (valor) pProp.Gravar(*this, *valor);
}
