#pragma once
// The packet envelope: one JSON object whose upper-case keys say what it
// carries ("RET" result code, "OBJ" payload, "MEN" message, ...). UtilsJson
// builds envelopes and reads single values out of them, over the platform's
// JSON (platform/Json.h).
#include <optional>
#include <string>

#include "platform/Json.h"

class TGenericEntity;

namespace plat {
class PgQuery;
class MemDataset;
}  // namespace plat

class UtilsJson {
public:
    UtilsJson() = delete;

    // {"RET":0}
    static std::string retOk();
    // {"RET":0,"OBJ":<pPacote>}
    static std::string retObj(const plat::Json& pPacote);
    // The text {"RET": 0, "OBJ": <pPacote>}, pPacote inserted unchanged.
    static std::string retObj(const std::string& pPacote);
    static std::string retObj(const char* pPacote) { return retObj(std::string(pPacote)); }
    // {"RET":1,"MEN":<pMenssagem>}
    static std::string retMen(const std::string& pMenssagem);
    // {"OBJ":<pPacote>}. Text that is not JSON raises EConvertError, JSON
    // that is not an object EInvalidCast.
    static std::string montaOBJ(const std::string& pPacote);

    // The value text of the top-level member named exactly pTag; empty when
    // absent, for an object or array, and for text that is not a JSON
    // object. Never throws.
    static std::string getValueTag(const std::string& pJson, const std::string& pTag);
    static std::string getValueTag(const char* pJson, const std::string& pTag) {
        return getValueTag(std::string(pJson), pTag);
    }
    static std::string getValueTag(const plat::Json& pJson, const std::string& pTag);
    static std::string getMen(const std::string& pPacote);
    // True only when the text of "RET" is exactly "0".
    static bool isRetObjOK(const std::string& pPacote);
    // The object under Tag of the packet, as a copy the caller owns; none when
    // the packet has no such member. An empty packet or tag raises.
    static std::optional<plat::Json> getJsonObjetctByTag(const std::string& Tag, const std::string& Pacote);

    static plat::Json jsonBoolean(bool pBoolean) { return plat::Json(pBoolean); }
    // None for text that is not JSON; JSON of the other kind raises EInvalidCast.
    static std::optional<plat::Json> newJsonObject(const std::string& json);
    static std::optional<plat::Json> newJsonArray(const std::string& json);

    // The current row: field names in upper case; int4 a number unless 0 or
    // null (then the text "0" or ""), numeric and floats numbers, bool
    // true/false, every other field its trimmed text.
    static plat::Json qryToJson(const plat::PgQuery& qry);
    // Every row from the first; the query is left after its last row.
    static plat::Json qryToJsonArray(plat::PgQuery& qry);

    // The entity as a JSON object by its property table (TJson, ucJsonMarshal.h).
    static plat::Json ObjectToJSON(const TGenericEntity& AData);
    // The values of one column, one element per row: integer fields as
    // numbers, float fields as numbers, every other field its text. Works on
    // a copy, so the dataset's position and filter stay; a non-empty filtro
    // is applied to the copy (filter grammar of MemDataset). A field the
    // dataset does not have throws EDatabaseError; an empty dataset gives [].
    static plat::Json GetJSONArray(const plat::MemDataset& JCDS, const std::string& campo, const std::string& filtro);
};
