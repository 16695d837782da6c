// TJSONObject and TJSONArray: reading from a tokenizer, typed access, puts.
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "jsonrest/uJSON.h"
#include "platform/FormatSettings.h"

namespace ujson {

namespace {

// Whether target is reachable from value (value itself included): storing
// value in target would then make a container hold itself.
bool Reaches(const TZAbstractObject* value, const TZAbstractObject* target) {
    if (value == nullptr) return false;
    if (value == target) return true;
    // Depth-first walk through both container kinds. With a held by b, storing b in a asks
    // Reaches(b, a), which finds a inside b and answers true. The cost grows with the size of the
    // value being stored, not of the container receiving it.
    if (auto* o = dynamic_cast<const TJSONObject*>(value)) {
        for (const auto& pair : o->pairs())
            if (Reaches(pair.second.get(), target)) return true;
    } else if (auto* a = dynamic_cast<const TJSONArray*>(value)) {
        for (const auto& element : a->elements())
            if (Reaches(element.get(), target)) return true;
    }
    return false;
}

// Called before a container is changed, so a refused value leaves it as it was. A nil value
// passes, since Reaches answers false for it.
void CheckNotHoldingItself(const TZAbstractObject* value, const TZAbstractObject* container) {
    if (Reaches(value, container)) throw ClassCastException("A container cannot hold itself.");
}

// "." decimal separator, any machine settings aside; infinities are no numbers.
bool TryTextToDouble(const std::string& text, double& value) {
    // The finite test comes after the conversion, so value may have been overwritten even when the
    // result is false; callers use it only on true.
    return plat::TryStrToFloat(text, value, getFormatSettings().DecimalSeparator) && std::isfinite(value);
}

double TextToDouble(const std::string& text) {
    double v = 0;
    if (!TryTextToDouble(text, v)) throw plat::EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

int32_t WholeToInt32(double whole) {
    // Written as a negated range test so that NaN, for which both comparisons are false, raises
    // too. The test must precede the cast: converting a double outside the 32-bit range is
    // undefined behaviour. 2147483647.0 passes, 2147483648.0 raises.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        throw plat::EConvertError("'" + plat::FloatToStr(whole, '.') + "' is not a valid integer value");
    return static_cast<int32_t>(whole);
}

bool IsTextOf(const TZAbstractObject* v, const char* word) {
    // The cast also yields null for a nil v, so callers need no check of their own.
    auto* s = dynamic_cast<const _String*>(v);
    return s != nullptr && s->equalsIgnoreCase(word);
}

// Boolean reading: 0 false, 1 true, -1 neither. The shared constants are
// compared by identity: a cloned _Boolean is neither.
int BooleanOf(const TZAbstractObject* v) {
    if (v == _Boolean::_FALSE().get() || IsTextOf(v, "false")) return 0;
    if (v == _Boolean::_TRUE().get() || IsTextOf(v, "true")) return 1;
    return -1;
}

int32_t OptIntOf(const TZAbstractObject* v, int32_t defaultValue) {
    // The shared null constant counts as absent here, compared by identity.
    if (v == nullptr || v == TJSONObject::Null().get()) return defaultValue;
    if (auto* n = dynamic_cast<const _Number*>(v)) {
        try {
            return n->intValue();
        } catch (const plat::EConvertError&) {
            // A number too large for 32 bits gives the default instead of raising, as the opt...
            // accessors promise.
            return defaultValue;
        }
    }
    // Other kinds are read through their text: the string "12" gives 12, while a boolean's "true"
    // is no number and gives the default.
    int32_t result = 0;
    return plat::TryStrToInt32(v->toString(), result) ? result : defaultValue;
}

// The null constant needs no test of its own: its text "null" is no number, so it ends in the
// default as well.
double OptDoubleOf(const TZAbstractObject* v, double defaultValue) {
    if (v == nullptr) return defaultValue;
    if (auto* n = dynamic_cast<const _Number*>(v)) return n->doubleValue();
    double result = 0;
    return TryTextToDouble(v->toString(), result) ? result : defaultValue;
}

std::string IndexText(int index) { return std::to_string(index); }

// One level of nesting for the length of a container's reading, also when
// the reading raises (the tokenizer may be read on after a caught error).
class NestingLevel {
public:
    explicit NestingLevel(JSONTokener& x) : x_(x) { x_.enterNesting(); }
    ~NestingLevel() { x_.leaveNesting(); }
    // A copy would leave the same level twice and upset the tokenizer's depth count.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    JSONTokener& x_;
};

// Reads an object's text from x; lerValor(name) reads the value that
// follows each name from x, keeping it or not.
template <typename LerValor>
void LerObjeto(JSONTokener& x, LerValor&& lerValor) {
    // The tokenizer must stand at or before the opening brace; on return it stands just past the
    // closing one, and what follows is left unread. lerValor has to consume exactly one value,
    // because the separator is expected right after it.
    if (x.nextClean() != '{') throw x.syntaxError("A TJSONObject must begin with \"{\"");
    NestingLevel level(x);
    for (;;) {
        char32_t c = x.nextClean();
        if (c == 0) throw x.syntaxError("A TJSONObject must end with \"}\"");
        if (c == '}') break;
        // The character read was the first of the name, so it is given back for nextValue to read
        // whole.
        x.back();
        // The name is read as any value and turned into text, so it need not be a quoted string.
        std::string key = x.nextValue()->toString();
        c = x.nextClean();
        if (c == '=') {
            // Both "=" and "=>" are taken in place of ":". Anything but ">" after the "=" already
            // belongs to the value and is given back.
            if (x.next() != '>') x.back();
        } else if (c != ':') {
            throw x.syntaxError("Expected a \":\" after a key");
        }
        lerValor(std::move(key));
        c = x.nextClean();
        if (c == ',' || c == ';') {
            // A separator right before the closing brace is accepted, so {"a":1,} has one member.
            if (x.nextClean() == '}') break;
            x.back();
        } else if (c == '}') {
            break;
        } else {
            throw x.syntaxError("Expected a \",\" or \"}\"");
        }
    }
}

// Reads an array's text from x; lerElemento(vazio) reads each element from
// x (none when it is empty, as in "[1,,2]"), keeping it or not.
template <typename LerElemento>
void LerArray(JSONTokener& x, LerElemento&& lerElemento) {
    if (x.nextClean() != '[') throw x.syntaxError("A TJSONArray must start with \"[\"");
    NestingLevel level(x);
    // Only "[]" gives no elements; this has to be settled before the loop, which hands at least
    // one element to lerElemento.
    if (x.nextClean() == ']') return;
    x.back();
    for (;;) {
        // A look ahead: a comma where a value should start means an empty element. In "[1,,2]" the
        // second comma is seen here, given back, and then read below as the separator that ends
        // the empty element, so the calls are value, empty, value.
        const bool vazio = x.nextClean() == ',';
        x.back();
        lerElemento(vazio);
        const char32_t c = x.nextClean();
        if (c == ',' || c == ';') {
            // A trailing separator adds no element: "[1,]" has one and "[,]" has one empty one.
            if (x.nextClean() == ']') break;
            x.back();
        } else if (c == ']') {
            break;
        } else {
            throw x.syntaxError("Expected a \",\" or \"]\"");
        }
    }
}

// Reads the next value as nextValue does, raising what it raises, but keeps
// nothing of an object or an array.
void DescartarValor(JSONTokener& x) {
    // Looks at the first character only to choose the reader, then gives it back, since LerObjeto
    // and LerArray expect to read the opening bracket themselves. Nested containers recurse
    // through them, so the tokenizer's depth limit holds for discarded text too.
    const char32_t c = x.nextClean();
    x.back();
    if (c == '{')
        LerObjeto(x, [&x](std::string&&) { DescartarValor(x); });
    else if (c == '[')
        LerArray(x, [&x](bool vazio) {
            // An empty element has no text to read; reading here would take the comma LerArray is
            // waiting for.
            if (!vazio) DescartarValor(x);
        });
    else
        x.nextValue();
}

}  // namespace

// ---- TJSONObject ----

TJSONObject::TJSONObject(const std::string& s) {
    // The tokenizer works on s itself, without a copy, which is fine because it ends with this
    // constructor. Text after the closing brace is not looked at.
    JSONTokener x(s, JSONTokener::SemCopia{});
    TJSONObject parsed(x);
    myHashMap_.swap(parsed.myHashMap_);
}

TJSONObject::TJSONObject(JSONTokener& x) {
    // Pairs are appended without a lookup, so {"a":1,"A":2} has length 2. Lookups find the first
    // one, and removing "a" uncovers the second.
    LerObjeto(x, [this, &x](std::string&& key) { appendPair(std::move(key), x.nextValue()); });
}

TJSONObject::TJSONObject(const std::string& s, const std::vector<std::string>& sa) {
    JSONTokener x(s, JSONTokener::SemCopia{});
    LerObjeto(x, [this, &x, &sa](std::string&& key) {
        // The value has to be read in either case, or the tokenizer would not reach the next name.
        // With sa holding "id", the text {"ID":1,"x":[2],"id":3} keeps both ID and id, in the
        // order and spelling of the text.
        if (std::any_of(sa.begin(), sa.end(), [&key](const std::string& n) { return SameNameIgnoringCase(key, n); }))
            appendPair(std::move(key), x.nextValue());
        else
            DescartarValor(x);
    });
}

// Takes the list as it is, without the checks of put: repeated names and nil values stay in it.
TJSONObject::TJSONObject(TJSONPairList map) : myHashMap_(std::move(map)) {}

// The values are cloned, so the two objects do not share them. Names missing from jo are skipped,
// an empty name raises from opt, and the new members take the spelling and order of sa.
TJSONObject::TJSONObject(const TJSONObject& jo, const std::vector<std::string>& sa) {
    for (const auto& name : sa)
        if (TZObject v = jo.opt(name)) put(name, v->Clone());
}

TJSONObject::~TJSONObject() { clean(); }

// A linear search in which the first match wins, ignoring case. An empty key is simply looked for;
// refusing it is left to opt and put.
TJSONPairList::const_iterator TJSONObject::find(const std::string& key) const {
    for (auto it = myHashMap_.begin(); it != myHashMap_.end(); ++it)
        if (SameNameIgnoringCase(it->first, key)) return it;
    return myHashMap_.end();
}

// The same search for put and remove, which change or erase the pair found.
TJSONPairList::iterator TJSONObject::find(const std::string& key) {
    for (auto it = myHashMap_.begin(); it != myHashMap_.end(); ++it)
        if (SameNameIgnoringCase(it->first, key)) return it;
    return myHashMap_.end();
}

std::string TJSONObject::quotedKey(const std::string& key) const { return "TJSONObject[" + quote(key) + "]"; }

// Nil means either no such name or a pair stored with a nil value. The JSON null is an object of
// its own and is returned like any other value.
TZObject TJSONObject::opt(const std::string& key) const {
    if (key.empty()) throw NullPointerException("Null key");
    auto it = find(key);
    return it == myHashMap_.end() ? nullptr : it->second;
}

TZObject TJSONObject::get(const std::string& key) const {
    TZObject v = opt(key);
    if (!v) throw NoSuchElementException(quotedKey(key) + " not found.");
    return v;
}

bool TJSONObject::has(const std::string& key) const { return find(key) != myHashMap_.end(); }

// True for a missing name, a nil value and the shared null constant. It uses find instead of opt,
// so an empty key does not raise.
bool TJSONObject::isNull(const std::string& key) const {
    auto it = find(key);
    return it == myHashMap_.end() || it->second == nullptr || it->second == Null();
}

std::vector<std::string> TJSONObject::keys() const {
    std::vector<std::string> out;
    out.reserve(myHashMap_.size());
    for (const auto& pair : myHashMap_) out.push_back(pair.first);
    return out;
}

// An empty object gives nil, not an empty array; both toJSONArray and toJSONObject accept nil
// names.
TJSONArrayPtr TJSONObject::names() const {
    if (myHashMap_.empty()) return nullptr;
    auto out = TJSONArray::create();
    for (const auto& pair : myHashMap_) out->appendElement(std::make_shared<_String>(pair.first));
    return out;
}

// Works for each kind of value, since it takes the text form: the integer 5 gives "5" and the null
// constant gives "null".
std::string TJSONObject::getString(const std::string& key) const { return get(key)->toString(); }

bool TJSONObject::getBoolean(const std::string& key) const {
    const int b = BooleanOf(get(key).get());
    if (b < 0) throw ClassCastException(quotedKey(key) + " is not a Boolean.");
    return b == 1;
}

// Two kinds of failure: a string that is no number raises EConvertError from TextToDouble, while a
// value that is neither number nor string raises NumberFormatException.
double TJSONObject::getDouble(const std::string& key) const {
    TZObject v = get(key);
    if (auto* n = dynamic_cast<const _Number*>(v.get())) return n->doubleValue();
    if (auto* s = dynamic_cast<const _String*>(v.get())) return TextToDouble(s->value());
    throw NumberFormatException(quotedKey(key) + " is not a number.");
}

int32_t TJSONObject::getInt(const std::string& key) const {
    TZObject v = get(key);
    // A number uses its own conversion; only strings go on to the rounding below, where "2.5"
    // gives 2 and "3.5" gives 4.
    if (auto* n = dynamic_cast<const _Number*>(v.get())) return n->intValue();
    // Rounded to the nearest, ties to even (the default rounding mode).
    return WholeToInt32(std::nearbyint(getDouble(key)));
}

TJSONObjectPtr TJSONObject::getJSONObject(const std::string& key) const {
    auto o = std::dynamic_pointer_cast<TJSONObject>(get(key));
    if (!o) throw NoSuchElementException(quotedKey(key) + " is not a TJSONObject.");
    return o;
}

TJSONArrayPtr TJSONObject::getJSONArray(const std::string& key) const {
    // Uses opt, so a missing name gets the "is not a TJSONArray" message, whereas getJSONObject
    // reports it as not found.
    auto a = std::dynamic_pointer_cast<TJSONArray>(opt(key));
    if (!a) throw NoSuchElementException(quotedKey(key) + " is not a TJSONArray.");
    return a;
}

bool TJSONObject::optBoolean(const std::string& key, bool defaultValue) const {
    TZObject v = opt(key);
    if (!v) return defaultValue;
    const int b = BooleanOf(v.get());
    return b < 0 ? defaultValue : b == 1;
}

double TJSONObject::optDouble(const std::string& key, double defaultValue) const {
    return OptDoubleOf(opt(key).get(), defaultValue);
}

int32_t TJSONObject::optInt(const std::string& key, int32_t defaultValue) const {
    return OptIntOf(opt(key).get(), defaultValue);
}

// The default is for absent names only: a member holding the null constant gives "null".
std::string TJSONObject::optString(const std::string& key, const std::string& defaultValue) const {
    TZObject v = opt(key);
    return v ? v->toString() : defaultValue;
}

// Nil for a missing name and for a value of another kind alike.
TJSONObjectPtr TJSONObject::optJSONObject(const std::string& key) const {
    return std::dynamic_pointer_cast<TJSONObject>(opt(key));
}

TJSONArrayPtr TJSONObject::optJSONArray(const std::string& key) const {
    return std::dynamic_pointer_cast<TJSONArray>(opt(key));
}

// Stores one of the shared constants, which BooleanOf recognizes by identity; a newly made
// _Boolean would not read back as a boolean.
TJSONObject& TJSONObject::put(const std::string& key, bool value) { return put(key, _Boolean::valueOf(value)); }

TJSONObject& TJSONObject::put(const std::string& key, double value) {
    return put(key, std::make_shared<_Double>(value));
}

TJSONObject& TJSONObject::put(const std::string& key, int32_t value) {
    return put(key, std::make_shared<_Integer>(value));
}

TJSONObject& TJSONObject::put(const std::string& key, const std::string& value) {
    return put(key, std::make_shared<_String>(value));
}

TJSONObject& TJSONObject::put(const std::string& key, TZObject value) {
    if (key.empty()) throw NullPointerException("Null key.");
    auto it = find(key);
    // A nil value removes the pair, or does nothing when there is none.
    if (!value) {
        if (it != myHashMap_.end()) myHashMap_.erase(it);
        return *this;
    }
    CheckNotHoldingItself(value.get(), this);
    // A replaced value keeps the pair's place and the spelling of its name: after put("ID", 2) on
    // {"Id":1} the member is still called Id.
    if (it != myHashMap_.end())
        it->second = std::move(value);
    else
        myHashMap_.emplace_back(key, std::move(value));
    return *this;
}

// Differs from put in the nil case: the present member stays instead of being removed.
TJSONObject& TJSONObject::putOpt(const std::string& key, TZObject value) {
    if (value) put(key, std::move(value));
    return *this;
}

// Collects values under one name: accumulating 1, 2 and 3 gives first 1, then [1,2], then [1,2,3].
// A first value that is itself an array is stored as it is, and later values are appended to that
// same array.
TJSONObject& TJSONObject::accumulate(const std::string& key, TZObject value) {
    TZObject present = opt(key);
    if (!present) return put(key, std::move(value));
    if (auto a = std::dynamic_pointer_cast<TJSONArray>(present)) {
        a->put(std::move(value));
        return *this;
    }
    // Checked here because appendElement below does not check.
    CheckNotHoldingItself(value.get(), this);
    auto a = TJSONArray::create();
    a->appendElement(present->Clone());
    a->appendElement(std::move(value));
    return put(key, TZObject(a));
}

TZObject TJSONObject::remove(const std::string& key) {
    auto it = find(key);
    if (it == myHashMap_.end()) return nullptr;
    // Moved out before the erase, so the caller receives the value the pair held.
    TZObject v = std::move(it->second);
    myHashMap_.erase(it);
    return v;
}

// Members of the same name in json are replaced by clones, and a nil value removes the member
// there. With a repeated name the last pair wins, because each put overwrites the one before.
void TJSONObject::assignTo(TJSONObject& json) const {
    for (const auto& [name, value] : myHashMap_) json.put(name, value ? value->Clone() : nullptr);
}

TJSONArrayPtr TJSONObject::toJSONArray(const TJSONArray* names) const {
    if (names == nullptr || names->length() == 0) return nullptr;
    auto out = TJSONArray::create();
    // A name without a value adds a nil element, so element i always belongs to name i. The values
    // are shared with this object, not cloned.
    for (int i = 0; i < names->length(); ++i) out->appendElement(opt(names->getString(i)));
    return out;
}

void TJSONObject::clean() {
    // Taken out first: destroying a value must not see a half-cleared list.
    TJSONPairList old;
    // The members are destroyed when old goes out of scope, at which point this object is already
    // empty.
    old.swap(myHashMap_);
}

// A deep copy made by printing the object and reading the text back, so it costs a full print and
// parse.
TZObject TJSONObject::Clone() const { return std::make_shared<TJSONObject>(toString()); }

// ---- TJSONArray ----

TJSONArray::TJSONArray(const std::string& s) {
    JSONTokener x(s, JSONTokener::SemCopia{});
    TJSONArray parsed(x);
    myArrayList_.swap(parsed.myArrayList_);
}

TJSONArray::TJSONArray(JSONTokener& x) {
    // An empty element is kept as nil to hold its position: "[1,,2]" has length 3 and opt(1) gives
    // nil.
    LerArray(x, [this, &x](bool vazio) { appendElement(vazio ? nullptr : x.nextValue()); });
}

// Nil stands for an index out of range and for an empty element; get raises the same "not found"
// for both.
TZObject TJSONArray::opt(int index) const {
    if (index < 0 || index >= length()) return nullptr;
    return myArrayList_[static_cast<size_t>(index)];
}

TZObject TJSONArray::get(int index) const {
    TZObject v = opt(index);
    if (!v) throw NoSuchElementException("TJSONArray[" + IndexText(index) + "] not found.");
    return v;
}

// An index out of range counts as null too.
bool TJSONArray::isNull(int index) const {
    TZObject v = opt(index);
    return !v || v == TJSONObject::Null();
}

std::string TJSONArray::getString(int index) const { return get(index)->toString(); }

bool TJSONArray::getBoolean(int index) const {
    const int b = BooleanOf(get(index).get());
    if (b < 0) throw ClassCastException("TJSONArray[" + IndexText(index) + "] not a Boolean.");
    return b == 1;
}

double TJSONArray::getDouble(int index) const {
    TZObject v = get(index);
    if (auto* n = dynamic_cast<const _Number*>(v.get())) return n->doubleValue();
    if (auto* s = dynamic_cast<const _String*>(v.get())) return TextToDouble(s->value());
    throw NumberFormatException("TJSONArray[" + IndexText(index) + "] is not a number.");
}

int32_t TJSONArray::getInt(int index) const {
    TZObject v = get(index);
    if (auto* n = dynamic_cast<const _Number*>(v.get())) return n->intValue();
    // Strings are cut toward zero here, not rounded as in TJSONObject::getInt: "2.7" gives 2 and
    // "-2.7" gives -2.
    return WholeToInt32(std::trunc(getDouble(index)));
}

TJSONObjectPtr TJSONArray::getJSONObject(int index) const {
    TZObject v = get(index);
    auto o = std::dynamic_pointer_cast<TJSONObject>(v);
    if (!o)
        throw NoSuchElementException("TJSONArray[" + IndexText(index) + "] is not a TJSONObject is " + v->className());
    return o;
}

TJSONArrayPtr TJSONArray::getJSONArray(int index) const {
    // As with the object's form, opt makes an index out of range report "is not a TJSONArray".
    auto a = std::dynamic_pointer_cast<TJSONArray>(opt(index));
    if (!a) throw NoSuchElementException("TJSONArray[" + IndexText(index) + "] is not a TJSONArray.");
    return a;
}

bool TJSONArray::optBoolean(int index, bool defaultValue) const {
    TZObject v = opt(index);
    if (!v) return defaultValue;
    const int b = BooleanOf(v.get());
    return b < 0 ? defaultValue : b == 1;
}

double TJSONArray::optDouble(int index, double defaultValue) const {
    return OptDoubleOf(opt(index).get(), defaultValue);
}

int32_t TJSONArray::optInt(int index, int32_t defaultValue) const { return OptIntOf(opt(index).get(), defaultValue); }

std::string TJSONArray::optString(int index, const std::string& defaultValue) const {
    TZObject v = opt(index);
    return v ? v->toString() : defaultValue;
}

TJSONObjectPtr TJSONArray::optJSONObject(int index) const { return std::dynamic_pointer_cast<TJSONObject>(opt(index)); }

TJSONArrayPtr TJSONArray::optJSONArray(int index) const { return std::dynamic_pointer_cast<TJSONArray>(opt(index)); }

TJSONArray& TJSONArray::put(bool value) { return put(_Boolean::valueOf(value)); }
TJSONArray& TJSONArray::put(double value) { return put(TZObject(std::make_shared<_Double>(value))); }
TJSONArray& TJSONArray::put(int32_t value) { return put(TZObject(std::make_shared<_Integer>(value))); }
TJSONArray& TJSONArray::put(const std::string& value) { return put(TZObject(std::make_shared<_String>(value))); }

// A nil value is appended as an empty element, unlike the indexed put, which refuses nil.
TJSONArray& TJSONArray::put(TZObject value) {
    CheckNotHoldingItself(value.get(), this);
    myArrayList_.push_back(std::move(value));
    return *this;
}

TJSONArray& TJSONArray::put(int index, bool value) { return put(index, _Boolean::valueOf(value)); }
TJSONArray& TJSONArray::put(int index, double value) { return put(index, TZObject(std::make_shared<_Double>(value))); }
TJSONArray& TJSONArray::put(int index, int32_t value) {
    return put(index, TZObject(std::make_shared<_Integer>(value)));
}
TJSONArray& TJSONArray::put(int index, const std::string& value) {
    return put(index, TZObject(std::make_shared<_String>(value)));
}

TJSONArray& TJSONArray::put(int index, TZObject value) {
    if (index < 0) throw NoSuchElementException("TJSONArray[" + IndexText(index) + "] not found.");
    if (!value) throw NullPointerException("");
    CheckNotHoldingItself(value.get(), this);
    if (index < length()) {
        myArrayList_[static_cast<size_t>(index)] = std::move(value);
    } else {
        // Fills the gap with nil elements so that value lands exactly at index: with length 2,
        // put(5, v) leaves 2 to 4 empty and gives length 6. When index equals the length this is a
        // plain append.
        myArrayList_.resize(static_cast<size_t>(index));
        myArrayList_.push_back(std::move(value));
    }
    return *this;
}

TJSONObjectPtr TJSONArray::toJSONObject(const TJSONArray* names) const {
    if (names == nullptr || names->length() == 0 || length() == 0) return nullptr;
    auto out = TJSONObject::create();
    // Pairs names and elements by position: names a, b, c over [1,2] give {a:1, b:2}, since opt(2)
    // is nil and put adds nothing for nil. Elements beyond the last name are left out, and the
    // values are shared, not cloned.
    for (int i = 0; i < names->length(); ++i) out->put(names->getString(i), opt(i));
    return out;
}

}  // namespace ujson
