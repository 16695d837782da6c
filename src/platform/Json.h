#pragma once
// The platform's JSON classes: one ordered document type over nlohmann's
// ordered_json, read strictly and written by our own writer. This is the only
// header that includes nlohmann; everyone else goes through it.
//
// Numbers: integers are kept as 64-bit signed integers; an integer too large
// for that is read as a double. Every non-integer number is written in the
// platform's general form with "." (15 significant digits, so 0.29 x 100
// writes 29), never by nlohmann's shortest round-trip dump.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that ParseJson accepts.
inline constexpr int kJsonMaxDepth = 512;

// Strict JSON over UTF-8. Text that is not JSON, bytes that are not UTF-8 or
// nesting deeper than kJsonMaxDepth give no value; never throws. A repeated
// member name keeps its first value.
std::optional<Json> ParseJson(std::string_view text);

// As ParseJson, but an object keeps every pair it reads, a repeated name
// twice (lookups by name see the first): for a text that is passed on with
// only some pairs taken out, not read.
std::optional<Json> ParseJsonKeepingRepeatedNames(std::string_view text);

// As ParseJson, but of the top-level object only the members named in
// `names` are kept (in their order in the text), and the value is an empty
// object when the text's value is not an object: the rest is read by the
// same rules and dropped as it is read. For a caller that looks a few names
// up in an answer it does not otherwise read. No value exactly when
// ParseJson gives none.
std::optional<Json> ParseJsonMembers(std::string_view text, const std::vector<std::string>& names);

// False only when no member named `name` (at any depth) can be in the
// text: the name does not appear in quotes, and no \u escape could spell
// it. A cheap look before ParseJson or ParseJsonMembers, for a caller that
// needs nothing of a text without the name.
bool JsonMayHaveMember(std::string_view text, std::string_view name);

// The value as text: a string's characters, a number as WriteJson writes it,
// true, false, null; empty for an object or an array.
std::string JsonValueText(const Json& value);

// Compact JSON text. Never throws: a non-finite number writes null and bytes
// that are not UTF-8 inside strings write U+FFFD.
std::string WriteJson(const Json& value);

// Appends the JSON string literal of a UTF-8 text (quotes included).
void AppendJsonString(std::string& out, std::string_view text);

// Appends a number as WriteJson writes it (a non-finite double as null), for
// callers that write JSON text without building a document first.
void AppendJsonNumber(std::string& out, std::int64_t value);
void AppendJsonNumber(std::string& out, double value);

}  // namespace plat
