#pragma once
// The object-to-JSON conversion of entities, over their property table,
// under the platform's names. The rules are the entity's marshal form
// (TGenericEntity::ParaJsonMarshal and CarregarJsonMarshal, in ucEntity.h).
#include <memory>
#include <string>

#include "framework/ucEntity.h"
#include "platform/Json.h"

class TJson {
public:
    TJson() = delete;
    static plat::Json ObjectToJsonObject(const TGenericEntity& objeto);
    static std::string ObjectToJsonString(const TGenericEntity& objeto);
    static void JsonToObject(TGenericEntity& objeto, const plat::Json& json);
    // Text that is not a JSON object throws EConvertError.
    static void JsonToObject(TGenericEntity& objeto, const std::string& json);
    static void JsonToObject(TGenericEntity& objeto, const char* json) { JsonToObject(objeto, std::string(json)); }
};

class TJSONUnMarshal {
public:
    TJSONUnMarshal() = delete;
    // A new object of the class, filled by TJson::JsonToObject.
    static std::unique_ptr<TGenericEntity> CreateObject(const TMapaEntidade& classe, const plat::Json& json);
    template <class T>
    static std::unique_ptr<T> CreateObject(const plat::Json& json) {
        auto objeto = std::make_unique<T>();
        TJson::JsonToObject(*objeto, json);
        return objeto;
    }
};
