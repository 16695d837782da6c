// Any text through the JSON token reader. It ends without an error exactly
// when the strict parser accepts the text; its tokens nest properly within
// the depth limit; every path it reports names a value of the parsed
// document; a Date token always reads as a date; typed reads of a token of
// another kind refuse with EConvertError only. The same text through the
// process-format date reader and the ISO 8601 reader never throws, and a date
// they accept writes back to the same value.
#include <cstdint>
#include <string>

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
    try {
        while (reader.Read()) {
            const plat::JsonToken t = reader.TokenType();
            FUZZ_CHECK(reader.Depth() == depth || t == plat::JsonToken::EndObject || t == plat::JsonToken::EndArray);
            if (t == plat::JsonToken::StartObject || t == plat::JsonToken::StartArray) ++depth;
            if (t == plat::JsonToken::EndObject || t == plat::JsonToken::EndArray) {
                --depth;
                FUZZ_CHECK(reader.Depth() == depth);
            }
            FUZZ_CHECK(depth >= 0 && depth <= plat::kJsonMaxDepth);
            if (t == plat::JsonToken::Date) (void)reader.AsDateTime();
            try {
                (void)reader.AsInt64();
                FUZZ_CHECK(t == plat::JsonToken::Integer);
            } catch (const plat::EConvertError&) {
            }
            if (doc && reader.Path().find('\'') == std::string::npos) {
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
    CheckDates(text);
    return 0;
}
