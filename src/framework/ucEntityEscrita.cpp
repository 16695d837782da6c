// Writing entities as JSON objects.
#include "framework/ucEntity.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

// Turns an entity into a JSON object by walking its property map, with upper-case keys and dates
// as formatted text. AddPropertyToJson decides for each property whether a key is written at all,
// so an absent key can mean an empty value. ToString gives this object as text, while StringJson
// starts from ToJson and falls back on the marshal form.
plat::Json TGenericEntity::AsJsonObject() const {
    plat::Json objeto = plat::Json::object();
    for (const auto& p : Mapa().Propriedades) AddPropertyToJson(p, objeto);
    return objeto;
}

std::string TGenericEntity::ToString() const { return plat::WriteJson(AsJsonObject()); }

void TGenericEntity::AddPropertyToJson(const TPropriedade& p, plat::Json& objeto) const {
    const std::string chave = plat::UpperCase(p.Nome);
    const TValor v = p.Ler(*this);
    switch (p.Tipo) {
        case TTipoPropriedade::DateTime:
            objeto[chave] = plat::FormatDateTime("dd/mm/yyyy hh:nn:ss", v.AsFloat());
            return;
        case TTipoPropriedade::Time:
            objeto[chave] = plat::FormatDateTime("hh:nn:ss", v.AsFloat());
            return;
        case TTipoPropriedade::Date: {
            const std::string texto = plat::FormatDateTime("dd/mm/yyyy", v.AsFloat());
            // The zero date gets no key. The formatted texts are compared, not the numbers, so a
            // time part on that day makes no difference.
            if (texto != plat::FormatDateTime("dd/mm/yyyy", 0)) objeto[chave] = texto;
            return;
        }
        case TTipoPropriedade::Boolean:
            objeto[chave] = v.AsBoolean();
            return;
        case TTipoPropriedade::Integer:
        case TTipoPropriedade::Int64:
            // Zero gets no key, whereas a Float of 0 and a false Boolean are still written.
            if (v.AsInt64() > 0) objeto[chave] = v.AsInt64();
            return;
        case TTipoPropriedade::String:
            if (!v.AsString().empty()) objeto[chave] = v.AsString();
            return;
        case TTipoPropriedade::Float:
            objeto[chave] = v.AsFloat();
            return;
        case TTipoPropriedade::Bytes:
            return;  // an object reference: left out
    }
}

std::string TGenericEntity::StringJson(bool pbRetornoPadrao) const {
    std::string texto;
    try {
        texto = ToJson();
    } catch (const std::exception&) {
        // If ToJson throws, the result is the marshal text, whose keys keep their declared case.
        texto = plat::WriteJson(ParaJsonMarshal());
    }
    // The wrapper is joined on as text: {"ID":7} becomes {"OBJ":{"ID":7}}.
    return pbRetornoPadrao ? "{\"OBJ\":" + texto + "}" : texto;
}
