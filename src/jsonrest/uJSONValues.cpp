// Root and value classes, the model's exceptions and its small routines.
#include <cmath>
#include <cstdio>
#include <functional>

#include "framework/ucJsonLexico.h"
#include "jsonrest/uJSON.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace ujson {

namespace {

// Raises nothing beyond Latin-1: capitals up to 0xDE fold by adding 32, so 0xC9 becomes 0xE9, and
// a later code point is compared exactly as it stands. 0xD7 is the multiplication sign, which sits
// among the capitals but has no small form.
char32_t FoldLatin1(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

}  // namespace

char32_t DecodeUtf8At(std::string_view s, size_t& i) { return jsonlexico::LerCaractere(s, i); }

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    // The byte count is an upper bound on the characters, since a code point takes at least one
    // byte.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) out += DecodeUtf8At(s, i);
    return out;
}

// Walks both strings with separate indices, because a character may take a different number of
// bytes in each. Nothing is allocated, unlike comparing two folded copies.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        // Two ASCII bytes are compared without decoding. If either byte starts a longer sequence,
        // both sides are decoded so that whole characters are compared.
        if (ca < 0x80 && cb < 0x80) {
            if (FoldLatin1(ca) != FoldLatin1(cb)) return false;
            ++i;
            ++j;
            continue;
        }
        if (FoldLatin1(DecodeUtf8At(a, i)) != FoldLatin1(DecodeUtf8At(b, j))) return false;
    }
    // Both strings must be used up, otherwise "ab" would match "abc".
    return i == a.size() && j == b.size();
}

ParseException::ParseException(const std::string& message, int) : plat::Exception(message) {}

TJSONFormatSettings getFormatSettings() { return {'.', ','}; }

// Takes capitals only, so hexToInt raises the letters before calling it. Any other character
// throws, quoted in the message.
int hexDigitValue(char32_t c) {
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    std::string text;
    plat::AppendUtf8(text, c);
    throw plat::EConvertError("'" + text + "' is not a valid integer value");
}

// Reads "$1F" and "0x1f" alike as 31. Text without digits gives 0.
int32_t hexToInt(const std::string& s) {
    std::u32string t = DecodeUtf8(s);
    for (auto& c : t)
        if (c >= 'a' && c <= 'z') c -= 32;
    if (!t.empty() && t[0] == '$') t.erase(0, 1);
    if (t.size() >= 2 && t[1] == 'X') t.erase(0, 2);
    // Unsigned arithmetic makes overflow wrap instead of being undefined, so only the low 32 bits
    // stay: "FFFFFFFF" gives -1.
    uint32_t result = 0;
    for (char32_t c : t) result = result * 16u + static_cast<uint32_t>(hexDigitValue(c));
    return static_cast<int32_t>(result);
}

void notImplemented() { throw NotImplmentedFeature("Rotina Não Implementada"); }

// Identity is the base rule; value types such as _String override it to compare contents.
bool TZAbstractObject::equals(const TZAbstractObject* value) const { return value == this; }

// Needs no return value because notImplemented throws; a class that can be copied has to override
// this.
TZObject TZAbstractObject::Clone() const { notImplemented(); }

std::string TZAbstractObject::toString() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, " <%p>", static_cast<const void*>(this));
    return className() + buf;
}

std::size_t TZAbstractObject::hash() const { return std::hash<const void*>()(this); }

std::shared_ptr<_Integer> _Integer::create(const std::string& s) {
    return std::make_shared<_Integer>(plat::StrToInt32(s));
}

int32_t _Integer::parseInt(const std::string& s, int radix) {
    if (radix == 8 || radix == 10) return plat::StrToInt32(s);
    if (radix == 16) return hexToInt(s);
    return 0;
}

int32_t _Integer::parseInt(const _String& s) { return parseInt(s.value(), 10); }

// Peels off four bits at a time from the low end and puts each digit in front. The loop runs at
// least once and the result is padded to two digits, so 0 gives "00", 10 gives "0A" and 0x1F600
// gives "1F600".
std::string _Integer::toHexString(char32_t c) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    uint32_t v = c;
    do {
        out.insert(out.begin(), kHex[v & 15]);
        v >>= 4;
    } while (v != 0);
    if (out.size() < 2) out.insert(out.begin(), '0');
    return out;
}

TZObject _Integer::Clone() const { return std::make_shared<_Integer>(fvalue_); }

std::string _Integer::toString() const { return std::to_string(fvalue_); }

// The separator is passed explicitly, so the process's own decimal separator has no effect on JSON
// numbers.
std::shared_ptr<_Double> _Double::create(const std::string& s) {
    double v = 0;
    // Infinities and not-a-numbers are no numbers of a JSON text.
    if (!plat::TryStrToFloat(s, v, getFormatSettings().DecimalSeparator) || !std::isfinite(v))
        throw plat::EConvertError("'" + s + "' is not a valid floating point value");
    return std::make_shared<_Double>(v);
}

std::shared_ptr<_Double> _Double::create(const _String& s) { return create(s.value()); }

TZObject _Double::Clone() const { return std::make_shared<_Double>(fvalue_); }

std::string _Double::toString() const { return TJSONObject::numberToString(this); }

// Truncated toward zero; a whole part past 32 bits raises rather than keep
// its low bits, which would name another business unit or user in a token.
int32_t _Double::intValue() const {
    // Truncation goes to 64 bits first, so the range can be tested before narrowing: 2147483647.9
    // passes as 2147483647, while 2147483648 raises.
    const int64_t whole = plat::TruncToInt64(fvalue_);
    if (whole < INT32_MIN || whole > INT32_MAX)
        throw plat::EConvertError("'" + toString() + "' is not a valid integer value");
    return static_cast<int32_t>(whole);
}

const TZObject& _Boolean::_FALSE() {
    // Never freed: containers may still hold it while statics are destroyed.
    static const TZObject* value = new TZObject(std::make_shared<_Boolean>(false));
    return *value;
}

// Built on the first call and shared by all callers, and like _FALSE never freed.
const TZObject& _Boolean::_TRUE() {
    static const TZObject* value = new TZObject(std::make_shared<_Boolean>(true));
    return *value;
}

// Makes a new object, so a clone is never one of the two shared instances.
TZObject _Boolean::Clone() const { return std::make_shared<_Boolean>(fvalue_); }

// Matches another _String with the same bytes, case included. A null pointer fails the cast and
// gives false.
bool _String::equals(const TZAbstractObject* value) const {
    auto* s = dynamic_cast<const _String*>(value);
    return s != nullptr && s->fvalue_ == fvalue_;
}

bool _String::equalsIgnoreCase(const std::string& s) const { return SameNameIgnoringCase(fvalue_, s); }

TZObject _String::Clone() const { return std::make_shared<_String>(fvalue_); }

// A null pointer counts as equal to a JSON null, and so does any other _Null instance.
bool _Null::equals(const TZAbstractObject* value) const {
    return value == nullptr || dynamic_cast<const _Null*>(value) != nullptr;
}

// One shared instance, never freed, for the same reason as the shared booleans.
const TZObject& TJSONObject::Null() {
    static const TZObject* value = new TZObject(std::make_shared<_Null>());
    return *value;
}

}  // namespace ujson
