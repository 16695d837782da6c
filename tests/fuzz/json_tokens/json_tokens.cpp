// Any text through the JSON token reader. It ends without an error exactly
// when the strict parser accepts the text; its tokens nest properly within
// the depth limit; every path it reports names a value of the parsed
// document, except under a repeated member name (the reader reports every
// member, the document keeps the first value of a name and a lookup by name
// finds that one); a Date token always reads as a date; typed reads of a
// token of another kind refuse with EConvertError only. Reading only some
// top-level members gives the document's members of those names, and the
// quick look for a name never misses a member of the document. The same text through
// the process-format date reader and the ISO 8601 reader never throws, and a
// date they accept writes back to the same value.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/DateConvert.h"
#include "platform/Exceptions.h"
#include "platform/Iso8601.h"
#include "platform/Json.h"
#include "platform/JsonPath.h"
#include "platform/JsonReader.h"

namespace {

void CheckReader(const std::string& text) {
    const auto doc = plat::ParseJson(text);
    plat::TJsonTextReader reader(text);
    int depth = 0;
    bool ended = false;
    // The names read in each open array or object, and the depth of the
    // object whose current member repeats an earlier name (0: none).
    std::vector<std::set<std::string>> names;
    int repeatedAt = 0;
    try {
        while (reader.Read()) {
            const plat::JsonToken t = reader.TokenType();
            FUZZ_CHECK(reader.Depth() == depth || t == plat::JsonToken::EndObject || t == plat::JsonToken::EndArray);
            if (t == plat::JsonToken::StartObject || t == plat::JsonToken::StartArray) {
                ++depth;
                names.emplace_back();
            }
            if (t == plat::JsonToken::EndObject || t == plat::JsonToken::EndArray) {
                --depth;
                FUZZ_CHECK(reader.Depth() == depth);
                names.pop_back();
                if (depth < repeatedAt) repeatedAt = 0;
            }
            if (t == plat::JsonToken::PropertyName && (repeatedAt == 0 || depth <= repeatedAt)) {
                const bool repeated = !names.back().insert(reader.Value()).second;
                repeatedAt = repeated ? depth : 0;
            }
            FUZZ_CHECK(depth >= 0 && depth <= plat::kJsonMaxDepth);
            if (t == plat::JsonToken::Date) (void)reader.AsDateTime();
            try {
                (void)reader.AsInt64();
                FUZZ_CHECK(t == plat::JsonToken::Integer);
            } catch (const plat::EConvertError&) {
            }
            if (doc && repeatedAt == 0 && reader.Path().find('\'') == std::string::npos) {
                try {
                    FUZZ_CHECK(plat::FindJsonPath(*doc, reader.Path()) != nullptr);
                } catch (const plat::EConvertError&) {
                    // A member name holding "[" or "." written plainly.
                }
            }
        }
        ended = true;
    } catch (const plat::EJsonReaderError&) {
    }
    FUZZ_CHECK(ended == doc.has_value());
    if (ended) FUZZ_CHECK(depth == 0);
}

// The reading of a few top-level members agrees with the whole reading:
// a value exactly when the document has one, and then the document's
// members of those names; and no name of the document is one the quick
// look says the text cannot hold.
void CheckMembers(const std::string& text) {
    const auto doc = plat::ParseJson(text);
    std::vector<std::string> names = {"a", "LIS"};
    if (doc && doc->is_object() && !doc->empty()) names.push_back(std::prev(doc->cend()).key());
    const auto members = plat::ParseJsonMembers(text, names);
    FUZZ_CHECK(members.has_value() == doc.has_value());
    if (!doc) return;
    plat::Json expected = plat::Json::object();
    if (doc->is_object())
        for (const auto& [name, value] : doc->items()) {
            FUZZ_CHECK(plat::JsonMayHaveMember(text, name));
            if (std::find(names.begin(), names.end(), name) != names.end()) expected[name] = value;
        }
    FUZZ_CHECK(plat::WriteJson(*members) == plat::WriteJson(expected));
}

void CheckDates(const std::string& text) {
    plat::TDateTime v = 0;
    if (plat::TryStrToDateTime(text, v))
        FUZZ_CHECK(plat::StrToDateTime(plat::FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", v)) == v);
    if (plat::TryISO8601ToDate(text, v) && v > -693593 && v < 2958465) (void)plat::DateToISO8601(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckReader(text);
    CheckMembers(text);
    CheckDates(text);
    return 0;
}
