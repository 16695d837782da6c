#pragma once
// The framework's own JSON object model: a lenient reader, a printer and
// typed accessors that either raise (get...) or fall back to a default
// (opt...). It is not the platform's JSON (platform/Json.h); nothing converts
// between the two.
//
// Values are shared, reference-counted objects (TZObject); "nil" is an empty
// pointer. The three shared constants (false, true, null) live for the whole
// process. Text is UTF-8; positions in messages count characters.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ucJsonLexico.h"
#include "platform/Exceptions.h"

namespace ujson {

class TZAbstractObject;
class TJSONObject;
class TJSONArray;
class JSONTokener;
using TZObject = std::shared_ptr<TZAbstractObject>;
using TJSONObjectPtr = std::shared_ptr<TJSONObject>;
using TJSONArrayPtr = std::shared_ptr<TJSONArray>;
// The string list of an object: names and their values, in order.
using TJSONPairList = std::vector<std::pair<std::string, TZObject>>;

#define UJSON_EXCEPTION_CLASS(Name)                              \
    class Name : public plat::Exception {                        \
    public:                                                      \
        using plat::Exception::Exception;                        \
        std::string className() const override { return #Name; } \
    };
UJSON_EXCEPTION_CLASS(ClassCastException)
UJSON_EXCEPTION_CLASS(NoSuchElementException)
UJSON_EXCEPTION_CLASS(NumberFormatException)
UJSON_EXCEPTION_CLASS(NullPointerException)
UJSON_EXCEPTION_CLASS(NotImplmentedFeature)
#undef UJSON_EXCEPTION_CLASS

class ParseException : public plat::Exception {
public:
    ParseException(const std::string& message, int index);
    std::string className() const override { return "ParseException"; }
};

// The number format of the model: "." decimal, "," thousands separator.
struct TJSONFormatSettings {
    char DecimalSeparator;
    char ThousandSeparator;
};
TJSONFormatSettings getFormatSettings();
// "A".."F" give 10..15, digits their value; anything else raises EConvertError.
int hexDigitValue(char32_t c);
// Hexadecimal text after an optional "$" or "0x", in 32-bit arithmetic (wraps).
int32_t hexToInt(const std::string& s);
[[noreturn]] void notImplemented();

// What a value is, for the printer's dispatch (cheaper than casts).
enum class TJSONKind { Other, String, Integer, Double, Boolean, Null, Object, Array };

class TZAbstractObject {
public:
    virtual ~TZAbstractObject() = default;
    virtual TJSONKind kind() const { return TJSONKind::Other; }
    // Identity unless a class says otherwise.
    virtual bool equals(const TZAbstractObject* value) const;
    virtual TZObject Clone() const;
    virtual std::string toString() const;
    virtual std::string className() const { return "TZAbstractObject"; }
    // By identity: never depends on the content.
    std::size_t hash() const;
    bool instanceOf(const TZAbstractObject* value) const { return value != nullptr; }
};

class _Number : public TZAbstractObject {
public:
    virtual double doubleValue() const = 0;
    // Raises EConvertError when the value does not fit 32 bits.
    virtual int32_t intValue() const = 0;
    std::string className() const override { return "_Number"; }
};

class _String;

class _Integer : public _Number {
public:
    explicit _Integer(int32_t value) : fvalue_(value) {}
    // The platform's integer reading (sign and digits, "$" or "0x" hex).
    static std::shared_ptr<_Integer> create(const std::string& s);
    static int32_t parseInt(const std::string& s, int radix);
    static int32_t parseInt(const _String& s);
    // The character's code as at least two upper-case hexadecimal digits.
    static std::string toHexString(char32_t c);
    TZObject Clone() const override;
    std::string toString() const override;
    double doubleValue() const override { return fvalue_; }
    int32_t intValue() const override { return fvalue_; }
    std::string className() const override { return "_Integer"; }
    TJSONKind kind() const override { return TJSONKind::Integer; }

private:
    int32_t fvalue_;
};

class _Double : public _Number {
public:
    explicit _Double(double value) : fvalue_(value) {}
    static std::shared_ptr<_Double> create(const std::string& s);
    static std::shared_ptr<_Double> create(const _String& s);
    static double NaN() { return 0.0; }
    TZObject Clone() const override;
    std::string toString() const override;
    double doubleValue() const override { return fvalue_; }
    int32_t intValue() const override;
    std::string className() const override { return "_Double"; }
    TJSONKind kind() const override { return TJSONKind::Double; }

private:
    double fvalue_;
};

class _Boolean : public TZAbstractObject {
public:
    explicit _Boolean(bool value) : fvalue_(value) {}
    static const TZObject& _FALSE();
    static const TZObject& _TRUE();
    static const TZObject& valueOf(bool b) { return b ? _TRUE() : _FALSE(); }
    bool boolValue() const { return fvalue_; }
    TZObject Clone() const override;
    std::string toString() const override { return fvalue_ ? "true" : "false"; }
    std::string className() const override { return "_Boolean"; }
    TJSONKind kind() const override { return TJSONKind::Boolean; }

private:
    bool fvalue_;
};

class _String : public TZAbstractObject {
public:
    explicit _String(std::string value) : fvalue_(std::move(value)) {}
    bool equals(const TZAbstractObject* value) const override;
    bool equalsIgnoreCase(const std::string& s) const;
    TZObject Clone() const override;
    std::string toString() const override { return fvalue_; }
    const std::string& value() const { return fvalue_; }
    std::string className() const override { return "_String"; }
    TJSONKind kind() const override { return TJSONKind::String; }

private:
    std::string fvalue_;
};

// The null value. Named _Null here because NULL is the C null-pointer macro;
// it prints and names itself NULL.
class _Null : public TZAbstractObject {
public:
    bool equals(const TZAbstractObject* value) const override;
    std::string toString() const override { return "null"; }
    std::string className() const override { return "NULL"; }
    TJSONKind kind() const override { return TJSONKind::Null; }
};

class TJSONObject : public TZAbstractObject {
public:
    TJSONObject() = default;
    explicit TJSONObject(const std::string& s);
    explicit TJSONObject(const char* s) : TJSONObject(std::string(s)) {}
    explicit TJSONObject(JSONTokener& x);
    explicit TJSONObject(TJSONPairList map);
    TJSONObject(const TJSONObject& jo, const std::vector<std::string>& sa);
    // The object text `s` read whole, raising as the reading above does, but
    // keeping only the members named in `sa` (names compared as lookups
    // compare them): a large text of which a few members are used costs
    // those members only.
    TJSONObject(const std::string& s, const std::vector<std::string>& sa);
    ~TJSONObject() override;
    TJSONObject(const TJSONObject&) = delete;
    TJSONObject& operator=(const TJSONObject&) = delete;

    static TJSONObjectPtr create() { return std::make_shared<TJSONObject>(); }
    static TJSONObjectPtr create(const std::string& s) { return std::make_shared<TJSONObject>(s); }
    static TJSONObjectPtr create(JSONTokener& x) { return std::make_shared<TJSONObject>(x); }
    static TJSONObjectPtr create(TJSONPairList map) { return std::make_shared<TJSONObject>(std::move(map)); }
    static TJSONObjectPtr create(const TJSONObject& jo, const std::vector<std::string>& sa) {
        return std::make_shared<TJSONObject>(jo, sa);
    }

    TZObject opt(const std::string& key) const;
    TZObject get(const std::string& key) const;
    bool has(const std::string& key) const;
    bool isNull(const std::string& key) const;
    int length() const { return static_cast<int>(myHashMap_.size()); }
    std::vector<std::string> keys() const;
    TJSONArrayPtr names() const;

    std::string getString(const std::string& key) const;
    bool getBoolean(const std::string& key) const;
    double getDouble(const std::string& key) const;
    int32_t getInt(const std::string& key) const;
    TJSONObjectPtr getJSONObject(const std::string& key) const;
    TJSONArrayPtr getJSONArray(const std::string& key) const;
    bool optBoolean(const std::string& key, bool defaultValue = false) const;
    double optDouble(const std::string& key, double defaultValue = 0.0) const;
    int32_t optInt(const std::string& key, int32_t defaultValue = 0) const;
    std::string optString(const std::string& key, const std::string& defaultValue = "") const;
    TJSONObjectPtr optJSONObject(const std::string& key) const;
    TJSONArrayPtr optJSONArray(const std::string& key) const;

    TJSONObject& put(const std::string& key, bool value);
    TJSONObject& put(const std::string& key, double value);
    TJSONObject& put(const std::string& key, int32_t value);
    TJSONObject& put(const std::string& key, const std::string& value);
    TJSONObject& put(const std::string& key, const char* value) { return put(key, std::string(value)); }
    TJSONObject& put(const std::string& key, TZObject value);
    TJSONObject& putOpt(const std::string& key, TZObject value);
    TJSONObject& accumulate(const std::string& key, TZObject value);
    TZObject remove(const std::string& key);
    void assignTo(TJSONObject& json) const;
    TJSONArrayPtr toJSONArray(const TJSONArray* names) const;
    void clean();

    TZObject Clone() const override;
    std::string toString() const override;
    std::string toString(int indentFactor) const { return toString(indentFactor, 0); }
    std::string toString(int indentFactor, int indent) const;
    std::string className() const override { return "TJSONObject"; }
    TJSONKind kind() const override { return TJSONKind::Object; }

    static std::string quote(const std::string& s);
    static std::string numberToString(const _Number* n);
    static std::string valueToString(const TZAbstractObject* value);
    static std::string valueToString(const TZAbstractObject* value, int indentFactor, int indent);
    static const TZObject& Null();

    // Read access for the printer and the checks against self-holding.
    const TJSONPairList& pairs() const { return myHashMap_; }
    // Appends without looking the name up (the reader keeps repeated names).
    void appendPair(std::string key, TZObject value) { myHashMap_.emplace_back(std::move(key), std::move(value)); }

private:
    TJSONPairList::const_iterator find(const std::string& key) const;
    TJSONPairList::iterator find(const std::string& key);
    std::string quotedKey(const std::string& key) const;

    TJSONPairList myHashMap_;
};

class TJSONArray : public TZAbstractObject {
public:
    TJSONArray() = default;
    explicit TJSONArray(const std::string& s);
    explicit TJSONArray(const char* s) : TJSONArray(std::string(s)) {}
    explicit TJSONArray(JSONTokener& x);
    explicit TJSONArray(std::vector<TZObject> collection) : myArrayList_(std::move(collection)) {}
    TJSONArray(const TJSONArray&) = delete;
    TJSONArray& operator=(const TJSONArray&) = delete;

    static TJSONArrayPtr create() { return std::make_shared<TJSONArray>(); }
    static TJSONArrayPtr create(const std::string& s) { return std::make_shared<TJSONArray>(s); }
    static TJSONArrayPtr create(JSONTokener& x) { return std::make_shared<TJSONArray>(x); }
    static TJSONArrayPtr create(std::vector<TZObject> collection) {
        return std::make_shared<TJSONArray>(std::move(collection));
    }

    TZObject opt(int index) const;
    TZObject get(int index) const;
    int length() const { return static_cast<int>(myArrayList_.size()); }
    bool isNull(int index) const;

    std::string getString(int index) const;
    bool getBoolean(int index) const;
    double getDouble(int index) const;
    int32_t getInt(int index) const;
    TJSONObjectPtr getJSONObject(int index) const;
    TJSONArrayPtr getJSONArray(int index) const;
    bool optBoolean(int index, bool defaultValue = false) const;
    double optDouble(int index, double defaultValue = 0.0) const;
    int32_t optInt(int index, int32_t defaultValue = 0) const;
    std::string optString(int index, const std::string& defaultValue = "") const;
    TJSONObjectPtr optJSONObject(int index) const;
    TJSONArrayPtr optJSONArray(int index) const;

    TJSONArray& put(bool value);
    TJSONArray& put(double value);
    TJSONArray& put(int32_t value);
    TJSONArray& put(const std::string& value);
    TJSONArray& put(const char* value) { return put(std::string(value)); }
    TJSONArray& put(TZObject value);
    TJSONArray& put(int index, bool value);
    TJSONArray& put(int index, double value);
    TJSONArray& put(int index, int32_t value);
    TJSONArray& put(int index, const std::string& value);
    TJSONArray& put(int index, const char* value) { return put(index, std::string(value)); }
    TJSONArray& put(int index, TZObject value);

    std::string join(const std::string& separator) const;
    TJSONObjectPtr toJSONObject(const TJSONArray* names) const;
    std::vector<TZObject> toList() const { return myArrayList_; }

    std::string toString() const override;
    std::string toString(int indentFactor) const { return toString(indentFactor, 0); }
    std::string toString(int indentFactor, int indent) const;
    std::string className() const override { return "TJSONArray"; }
    TJSONKind kind() const override { return TJSONKind::Array; }

    const std::vector<TZObject>& elements() const { return myArrayList_; }
    // Appends without the self-holding check (the reader's fresh values).
    void appendElement(TZObject value) { myArrayList_.push_back(std::move(value)); }

private:
    std::vector<TZObject> myArrayList_;
};

// The character at s[i] (U+FFFD for a bad byte); i moves past it.
char32_t DecodeUtf8At(std::string_view s, size_t& i);

class JSONTokener : public TZAbstractObject {
public:
    // Nesting of arrays and objects past this raises "Nesting too deep.".
    static constexpr int kMaxDepth = jsonlexico::kMaxAninhamento;
    // Most bytes of the text a syntax error's message shows (masked as the
    // log masks it); a longer text is cut, with its size noted.
    static constexpr size_t kMaxTextoMensagem = 32768;

    explicit JSONTokener(std::string s);
    // Reads `s` in place, without a copy: `s` must outlive the reader.
    struct SemCopia {};
    JSONTokener(const std::string& s, SemCopia) : mySource_(s) {}
    JSONTokener(const JSONTokener&) = delete;
    JSONTokener& operator=(const JSONTokener&) = delete;

    bool more() const { return !overrun_; }
    // Inline: the reader's innermost step. The text is read as UTF-8 in
    // place; a bad byte reads as U+FFFD.
    char32_t next() {
        if (pos_ < mySource_.size()) {
            ++myIndex_;
            const auto b = static_cast<unsigned char>(mySource_[pos_]);
            if (b < 0x80) {
                ++pos_;
                return b;
            }
            return DecodeUtf8At(mySource_, pos_);
        }
        if (!overrun_) {
            overrun_ = true;
            ++myIndex_;
        }
        return 0;
    }
    char32_t next(char32_t c);
    std::string next(int n);
    void back();
    char32_t nextClean();
    std::string nextString(char32_t quote);
    TZObject nextValue();
    std::string nextTo(char32_t d);
    char32_t nextTo(const std::string& delimiters);
    char32_t skipTo(char32_t to);
    void skipPast(const std::string& to);
    static int dehexchar(char32_t c);
    static std::string unescape(const std::string& s);
    ParseException syntaxError(const std::string& message) const;
    std::string toString() const override;
    std::string className() const override { return "JSONTokener"; }

    int index() const { return myIndex_; }
    // Entering and leaving an array or object; raises past kMaxDepth.
    void enterNesting();
    void leaveNesting() { --depth_; }

private:
    // Where the reader stands: the next character's byte and its number
    // (from 1); past the end once a read there gave 0.
    struct Posicao {
        size_t pos;
        int index;
        bool overrun;
    };
    Posicao posicao() const { return {pos_, myIndex_, overrun_}; }
    void voltarA(const Posicao& p) {
        pos_ = p.pos;
        myIndex_ = p.index;
        overrun_ = p.overrun;
    }
    // The ten characters the message shows from its " at character N of
    // <text>" part, decoded from the text around the position alone.
    std::string proximoA(const std::string& where) const;
    // Reads up to byte `fim`, a character boundary the lexer found.
    void avancarAte(size_t fim) {
        while (pos_ < fim) {
            if (static_cast<unsigned char>(mySource_[pos_]) < 0x80)
                ++pos_;
            else
                DecodeUtf8At(mySource_, pos_);
            ++myIndex_;
        }
    }

    std::string owned_;          // the text, when the reader holds its own copy
    std::string_view mySource_;  // the text read
    size_t pos_ = 0;
    int myIndex_ = 1;
    bool overrun_ = false;
    int depth_ = 0;
};

// Case-insensitive comparison of names: ASCII and Latin-1 letters.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// The UTF-8 text decoded, every bad byte as U+FFFD.
std::u32string DecodeUtf8(const std::string& s);

}  // namespace ujson
