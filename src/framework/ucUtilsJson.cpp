/*
 * Builds the JSON envelopes that carry a result code, a payload or a message, reads single values
 * back out of them, and turns query rows and dataset columns into JSON. Packet text is read
 * through newJsonObject, which shares one parsing step with newJsonArray. getMen and isRetObjOK
 * are getValueTag with a fixed key, so they take over its empty result on failure. Nothing is kept
 * between calls, but qryToJsonArray moves the cursor of the query it receives.
 */
#include "framework/ucUtilsJson.h"

#include "framework/ucJsonMarshal.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"
#include "platform/PgQuery.h"
#include "platform/TextCodec.h"

namespace {

const char* const kInvalidCast = "Invalid class typecast";

// Keeps two failures apart: unparseable text gives no value, while valid JSON of another kind
// raises, as when "[1]" is asked for as an object.
std::optional<plat::Json> ParseOfKind(const std::string& text, plat::Json::value_t kind) {
    auto v = plat::ParseJson(text);
    if (!v) return std::nullopt;
    if (v->type() != kind) throw plat::EInvalidCast(kInvalidCast);
    return v;
}

}  // namespace

std::string UtilsJson::retOk() { return "{\"RET\":0}"; }

std::string UtilsJson::retObj(const plat::Json& pPacote) {
    plat::Json envelope = plat::Json::object();
    envelope["RET"] = 0;
    envelope["OBJ"] = pPacote;
    return plat::WriteJson(envelope);
}

// Joins the text without parsing it, so the result is valid JSON only if pPacote is itself a
// complete JSON value.
std::string UtilsJson::retObj(const std::string& pPacote) { return "{\"RET\": 0, \"OBJ\": " + pPacote + "}"; }

std::string UtilsJson::retMen(const std::string& pMenssagem) {
    plat::Json envelope = plat::Json::object();
    envelope["RET"] = 1;
    envelope["MEN"] = pMenssagem;
    return plat::WriteJson(envelope);
}

std::string UtilsJson::montaOBJ(const std::string& pPacote) {
    auto object = newJsonObject(pPacote);
    if (!object) throw plat::EConvertError("The text is not valid JSON");
    plat::Json envelope = plat::Json::object();
    envelope["OBJ"] = std::move(*object);
    return plat::WriteJson(envelope);
}

std::string UtilsJson::getValueTag(const std::string& pJson, const std::string& pTag) {
    // Saves a parse when the tag occurs nowhere in the text. A hit proves nothing, since the tag
    // may sit inside a value or a nested object, so the parsed lookup still decides.
    if (pJson.find(pTag) == std::string::npos) return "";
    try {
        auto object = newJsonObject(pJson);
        return object ? getValueTag(*object, pTag) : "";
    } catch (const std::exception&) {
        return "";
    }
}

std::string UtilsJson::getValueTag(const plat::Json& pJson, const std::string& pTag) {
    // Unlike the text overload, which catches this exception and returns an empty string, a direct
    // caller sees it.
    if (!pJson.is_object()) throw plat::EInvalidCast(kInvalidCast);
    auto it = pJson.find(pTag);
    return it == pJson.end() ? "" : plat::JsonValueText(*it);
}

std::string UtilsJson::getMen(const std::string& pPacote) { return getValueTag(pPacote, "MEN"); }

// A packet that cannot be read, or has no "RET", yields an empty text here and so counts as a
// failure.
bool UtilsJson::isRetObjOK(const std::string& pPacote) { return getValueTag(pPacote, "RET") == "0"; }

std::optional<plat::Json> UtilsJson::getJsonObjetctByTag(const std::string& Tag, const std::string& Pacote) {
    if (Pacote.empty()) throw plat::Exception("O pacote JSON vazio.");
    if (Tag.empty()) throw plat::Exception("Tag a ser lida no pacote JSON não foi informada.");
    auto object = newJsonObject(Pacote);
    if (!object) return std::nullopt;
    auto it = object->find(Tag);
    if (it == object->end()) return std::nullopt;
    // A member that exists but is not an object raises; only a missing one gives none.
    if (!it->is_object()) throw plat::EInvalidCast(kInvalidCast);
    return *it;
}

std::optional<plat::Json> UtilsJson::newJsonObject(const std::string& json) {
    return ParseOfKind(json, plat::Json::value_t::object);
}

std::optional<plat::Json> UtilsJson::newJsonArray(const std::string& json) {
    return ParseOfKind(json, plat::Json::value_t::array);
}

plat::Json UtilsJson::qryToJson(const plat::PgQuery& qry) {
    plat::Json row = plat::Json::object();
    for (int i = 0; i < qry.FieldCount(); ++i) {
        const plat::PgField field = qry.Fields(i);
        // Columns whose names are equal once upper-cased share one key, so the value of the later
        // column replaces the earlier one.
        const std::string name = plat::UpperCase(field.FieldName());
        switch (field.DataType()) {
            case plat::FieldType::ftInteger:
                if (!field.IsNull() && field.AsInteger() != 0)
                    row[name] = field.AsInteger();
                else
                    row[name] = plat::Trim(field.AsString());
                break;
            case plat::FieldType::ftFloat:
            case plat::FieldType::ftBCD:
                row[name] = field.AsFloat();
                break;
            case plat::FieldType::ftBoolean:
                row[name] = field.AsBoolean();
                break;
            default:
                row[name] = plat::Trim(field.AsString());
        }
    }
    return row;
}

plat::Json UtilsJson::qryToJsonArray(plat::PgQuery& qry) {
    plat::Json rows = plat::Json::array();
    if (qry.IsEmpty()) return rows;
    for (qry.First(); !qry.Eof(); qry.Next()) rows.push_back(qryToJson(qry));
    return rows;
}

plat::Json UtilsJson::ObjectToJSON(const TGenericEntity& AData) { return TJson::ObjectToJsonObject(AData); }

plat::Json UtilsJson::GetJSONArray(const plat::MemDataset& JCDS, const std::string& campo, const std::string& filtro) {
    plat::Json result = plat::Json::array();
    if (JCDS.IsEmpty()) return result;
    // A copy, so the caller's cursor and filter stay as they are.
    plat::MemDataset copia;
    copia.SetData(JCDS.Data());
    if (!filtro.empty()) {
        copia.SetFilter(filtro);
        copia.SetFiltered(true);
        if (copia.IsEmpty()) return result;
    }
    // One reference serves all rows: it reads the current row of the copy, so its value changes
    // with each Next. The lookup comes after both empty checks, so an unknown campo raises only
    // when there are rows to read.
    const plat::MemField& field = copia.FieldByName(campo);
    for (copia.First(); !copia.Eof(); copia.Next()) {
        if (plat::IsIntegerFieldType(field.DataType()))
            result.push_back(field.AsLargeInt());
        else if (plat::IsFloatFieldType(field.DataType()))
            result.push_back(field.AsFloat());
        else
            result.push_back(field.AsString());
    }
    return result;
}
