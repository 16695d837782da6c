#pragma once
// The parameters a dataset carries to its requests: a named, typed value
// that may be absent. Setting a value through a typed setter also sets the
// parameter's type, as the original platform's parameters do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FieldType.h"
#include "platform/MemDatasetValue.h"

namespace plat {

class Param {
public:
    Param() = default;
    Param(std::string name, FieldType type) : Name(std::move(name)), DataType(type) {}

    std::string Name;
    // ftInteger, ftLargeint, ftBoolean, ftFloat, ftCurrency, ftExtended,
    // ftDate, ftTime, ftDateTime, ftMemo or any other type (sent as text).
    FieldType DataType = FieldType::ftUnknown;

    bool IsNull() const;
    // int64_t for the integer types, double for the float types and for
    // dates and times (TDateTime), bool, std::string; monostate when absent.
    const FieldValue& Value() const { return value_; }
    // Converts to the parameter's type (as a field of that type would);
    // monostate clears.
    void SetValue(const FieldValue& value);

    // The value's text: integers in digits, floats with the process's
    // decimal separator, dates "dd/mm/yyyy", times "hh:nn:ss", date-times
    // "dd/mm/yyyy hh:nn:ss" (time left out at midnight), booleans
    // "True"/"False"; "" when absent.
    std::string AsString() const;
    // Absent gives 0, false or the zero date.
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    void SetAsInteger(int32_t value);
    void SetAsLargeInt(int64_t value);
    void SetAsBoolean(bool value);
    void SetAsFloat(double value);
    void SetAsCurrency(double value);
    void SetAsDate(TDateTime value);  // keeps whole days
    void SetAsTime(TDateTime value);  // keeps the time of day
    void SetAsDateTime(TDateTime value);
    void SetAsMemo(const std::string& value);
    void SetAsString(const std::string& value);
    // Drops the value; name and type stay.
    void Clear();

private:
    FieldValue value_;
};

class ParamList {
public:
    ParamList() = default;
    ParamList(const ParamList& other);
    ParamList& operator=(const ParamList& other);
    ParamList(ParamList&&) noexcept = default;
    ParamList& operator=(ParamList&&) noexcept = default;

    // Adds a parameter without a value. References stay valid until Clear.
    Param& Add(const std::string& name, FieldType type);
    // Found ignoring letter case; EDatabaseError "Parameter '<name>' not
    // found" when none.
    Param& ParamByName(const std::string& name) const;
    Param* FindParam(const std::string& name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    // EDatabaseError when out of range.
    Param& operator[](int i) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<Param>> items_;
};

}  // namespace plat
