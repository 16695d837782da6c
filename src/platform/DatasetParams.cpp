/*
 * Stores dataset parameters as a variant plus a declared type, and reads them back in whatever
 * form the caller asks for. Setters fix the type and the stored alternative together, while the
 * getters branch on the alternative actually held and convert from it. The declared type matters
 * on reading only for the text of a double, which may be a number or a date. ParamList owns its
 * parameters one by one on the heap and finds them by name or position.
 */
#include "platform/DatasetParams.h"

#include <cmath>

#include "platform/DateConvert.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace plat {

bool Param::IsNull() const { return std::holds_alternative<std::monostate>(value_); }

void Param::SetValue(const FieldValue& value) {
    // A parameter of no particular type keeps what it is given.
    if (DataType == FieldType::ftUnknown || DataType == FieldType::ftVariant || DataType == FieldType::ftArray) {
        value_ = value;
        return;
    }
    value_ = ConvertFieldValue(Name, DataType, value);
}

std::string Param::AsString() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&value_)) return *b ? "True" : "False";
    // A double holds dates and times as well as plain numbers, so only DataType can tell which
    // text is meant.
    if (auto* d = std::get_if<double>(&value_)) {
        switch (DataType) {
            case FieldType::ftDate:
                return FormatDateTime("dd/mm/yyyy", *d);
            case FieldType::ftTime:
                return FormatDateTime("hh:nn:ss", *d);
            case FieldType::ftDateTime:
            case FieldType::ftTimeStamp:
                // A whole day count means midnight: 45000.0 gives "15/03/2023" and 45000.5 gives
                // "15/03/2023 12:00:00".
                return FormatDateTime(*d == std::trunc(*d) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", *d);
            default:
                return FloatToStr(*d);
        }
    }
    return "";
}

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text is parsed and raises if it
// is no integer.
int64_t Param::AsLargeInt() const {
    if (auto* i = std::get_if<int64_t>(&value_)) return *i;
    if (auto* d = std::get_if<double>(&value_)) return TruncToInt64(*d);
    if (auto* b = std::get_if<bool>(&value_)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&value_)) return StrToInt64(*s);
    return 0;
}

// Shares the conversions of AsLargeInt, then checks the range, so 2147483648 raises instead of
// wrapping to a negative number.
int32_t Param::AsInteger() const {
    const int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX) throw EConvertError(std::to_string(v) + " is not a valid integer value");
    return static_cast<int32_t>(v);
}

double Param::AsFloat() const {
    if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* b = std::get_if<bool>(&value_)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&value_)) return StrToFloat(*s);
    return 0;
}

bool Param::AsBoolean() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    // Absence is answered before converting, because std::get below throws unless the converted
    // value holds a bool.
    if (IsNull()) return false;
    return std::get<bool>(ConvertFieldValue(Name, FieldType::ftBoolean, value_));
}

// A number is taken as a day count as it stands, and text goes through the date-time parser.
// Booleans are refused, although AsFloat accepts them as 0 or 1.
TDateTime Param::AsDateTime() const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(&value_)) return StrToDateTime(*s);
    if (std::holds_alternative<bool>(value_))
        throw EConvertError("Invalid conversion of a Boolean parameter to a date");
    return 0;
}

void Param::SetAsInteger(int32_t value) {
    DataType = FieldType::ftInteger;
    // Widened so that all integer types share one alternative of the variant, which is the one the
    // getters look for.
    value_ = int64_t{value};
}
void Param::SetAsLargeInt(int64_t value) {
    DataType = FieldType::ftLargeint;
    value_ = value;
}
void Param::SetAsBoolean(bool value) {
    DataType = FieldType::ftBoolean;
    value_ = value;
}
void Param::SetAsFloat(double value) {
    DataType = FieldType::ftFloat;
    value_ = value;
}
void Param::SetAsCurrency(double value) {
    DataType = FieldType::ftCurrency;
    value_ = value;
}
void Param::SetAsDate(TDateTime value) {
    DataType = FieldType::ftDate;
    // DataType must already be set here, since the conversion takes it as its target and cuts the
    // value to suit.
    value_ = ConvertFieldValue(Name, DataType, value);
}
void Param::SetAsTime(TDateTime value) {
    DataType = FieldType::ftTime;
    value_ = ConvertFieldValue(Name, DataType, value);
}
void Param::SetAsDateTime(TDateTime value) {
    DataType = FieldType::ftDateTime;
    value_ = ConvertFieldValue(Name, DataType, value);
}
void Param::SetAsMemo(const std::string& value) {
    DataType = FieldType::ftMemo;
    // Text is stored unparsed, so content that is no number shows up only when a numeric getter is
    // called.
    value_ = value;
}
void Param::SetAsString(const std::string& value) {
    DataType = FieldType::ftString;
    value_ = value;
}
void Param::Clear() { value_ = std::monostate{}; }

// ---- ParamList ------------------------------------------------------------------

ParamList::ParamList(const ParamList& other) {
    // Each parameter gets an allocation of its own, so changing one list never alters the other.
    for (const auto& p : other.items_) items_.push_back(std::make_unique<Param>(*p));
}

ParamList& ParamList::operator=(const ParamList& other) {
    if (this != &other) {
        // The copy is complete before the old items go, so an exception while copying leaves this
        // list as it was. References into the old items end here.
        ParamList copy(other);
        items_ = std::move(copy.items_);
    }
    return *this;
}

Param& ParamList::Add(const std::string& name, FieldType type) {
    // The vector holds pointers, so growing it moves those and not the parameters that callers may
    // refer to. Names are not checked for duplicates.
    items_.push_back(std::make_unique<Param>(name, type));
    return *items_.back();
}

// A linear search that returns the first match, so a later duplicate is reachable only by index.
// The result is modifiable even through a const list.
Param* ParamList::FindParam(const std::string& name) const {
    const std::string wanted = LowerCase(name);
    for (const auto& p : items_)
        if (LowerCase(p->Name) == wanted) return p.get();
    return nullptr;
}

Param& ParamList::ParamByName(const std::string& name) const {
    Param* p = FindParam(name);
    if (!p) throw EDatabaseError("Parameter '" + name + "' not found");
    return *p;
}

Param& ParamList::operator[](int i) const {
    // Negative indices must be caught before the cast, which would turn them into huge positions.
    if (i < 0 || i >= Count()) throw EDatabaseError("Parameter index out of range");
    return *items_[static_cast<size_t>(i)];
}

}  // namespace plat
