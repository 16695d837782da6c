/*
 * Forwards both directions of the conversion to the entity's own marshal methods, with
 * plat::WriteJson and plat::ParseJson bridging the text forms.
 */
#include "framework/ucJsonMarshal.h"

#include "platform/Exceptions.h"

// The rules live with the entity (ucEntityMarshal.cpp); these are their
// names for callers that marshal entities.

plat::Json TJson::ObjectToJsonObject(const TGenericEntity& objeto) { return objeto.ParaJsonMarshal(); }

std::string TJson::ObjectToJsonString(const TGenericEntity& objeto) {
    return plat::WriteJson(objeto.ParaJsonMarshal());
}

void TJson::JsonToObject(TGenericEntity& objeto, const plat::Json& json) { objeto.CarregarJsonMarshal(json); }

void TJson::JsonToObject(TGenericEntity& objeto, const std::string& json) {
    const auto doc = plat::ParseJson(json);
    // Thrown before objeto is touched, so text that does not parse leaves its values as they were.
    if (!doc) throw plat::EConvertError("JSON inválido para " + objeto.ClassName());
    JsonToObject(objeto, *doc);
}

// The class comes from the map at run time, for callers without a compile-time type.
std::unique_ptr<TGenericEntity> TJSONUnMarshal::CreateObject(const TMapaEntidade& classe, const plat::Json& json) {
    auto objeto = classe.Criar();
    TJson::JsonToObject(*objeto, json);
    return objeto;
}
