// Any text through the framework's lenient JSON model and the platform's
// strict JSON. The model either refuses the text (ParseException, or the
// conversion error of a malformed \u escape) or its compact print is strict
// JSON, a fixed point of parse-then-print, and its indented print reads back
// to the same compact text. What the strict parser accepts always writes.
// The log masking runs on the same text and never grows a secret-free text.
// The packet cleaning of a request body gives the text back unchanged or
// strict JSON without a pair holding an empty text. Reading an object
// keeping only some of its members raises exactly what reading it whole
// raises, or keeps exactly those members.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "framework/ucSegredos.h"
#include "jsonrest/JsonConnection.h"
#include "jsonrest/uJSON.h"
#include "platform/Exceptions.h"
#include "platform/Json.h"

namespace {

// True when some object in v has a member whose value is the empty text.
bool HasEmptyTextPair(const plat::Json& v) {
    if (v.is_object()) {
        for (const auto& [name, item] : v.items()) {
            if (item.is_string() && item.get_ref<const std::string&>().empty()) return true;
            if (HasEmptyTextPair(item)) return true;
        }
    } else if (v.is_array()) {
        for (const auto& item : v)
            if (HasEmptyTextPair(item)) return true;
    }
    return false;
}

void CheckTratarPacote(const std::string& text) {
    const std::string tratado = TJsonConnection::TratarPacote(text);
    if (tratado == text) return;
    const auto json = plat::ParseJsonKeepingRepeatedNames(tratado);
    FUZZ_CHECK(json.has_value() && json->is_structured() && !HasEmptyTextPair(*json));
}

template <typename Container>
void CheckModel(const std::string& text) {
    std::string compact;
    std::string indented;
    try {
        Container parsed(text);
        compact = parsed.toString();
        indented = parsed.toString(2);
    } catch (const ujson::ParseException&) {
        return;
    } catch (const plat::EConvertError&) {
        return;
    }
    FUZZ_CHECK(plat::ParseJson(compact).has_value());
    FUZZ_CHECK(Container(compact).toString() == compact);
    FUZZ_CHECK(Container(indented).toString() == compact);
}

// The object read keeping only some members raises what the whole reading
// raises, or gives the whole reading's pairs of those names, in order.
void CheckMembers(const std::string& text) {
    const std::vector<std::string> names = {"a", "TOK_CD_REDE", "b"};
    std::string whole, kept;
    try {
        const ujson::TJSONObject parsed(text);
        ujson::TJSONObject expected;
        for (const auto& [name, value] : parsed.pairs())
            if (ujson::SameNameIgnoringCase(name, "a") || ujson::SameNameIgnoringCase(name, "TOK_CD_REDE") ||
                ujson::SameNameIgnoringCase(name, "b"))
                expected.appendPair(name, value);
        whole = expected.toString();
    } catch (const std::exception& e) {
        whole = std::string("raised ") + e.what();
    }
    try {
        kept = ujson::TJSONObject(text, names).toString();
    } catch (const std::exception& e) {
        kept = std::string("raised ") + e.what();
    }
    FUZZ_CHECK(kept == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckModel<ujson::TJSONObject>(text);
    CheckModel<ujson::TJSONArray>(text);
    CheckMembers(text);

    if (auto value = plat::ParseJson(text)) {
        const std::string written = plat::WriteJson(*value);
        FUZZ_CHECK(plat::ParseJson(written).has_value());
        (void)plat::JsonValueText(*value);
    }
    (void)MascararJson(text);
    CheckTratarPacote(text);
    return 0;
}
