#pragma once
// The object-to-JSON conversion of entities, over their property table:
// keys are the property names as declared; reading matches them ignoring
// letter case and skips names the class does not have.
//
//   Integer, int64_t  number            Text      string
//   Float             number            Boolean   true / false
//   TDateTime, TDate, TTime   string in ISO 8601 with the local offset
//   Bytes             array of numbers 0..255
//
// Reading takes for a number property a number or a text holding one, for a
// date an ISO 8601 text (or a number of days), for bytes an array of numbers;
// null leaves the property. Anything else throws EConvertError naming the
// property; what was written before stays.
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
