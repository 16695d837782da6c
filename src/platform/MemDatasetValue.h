#pragma once
// The value of one cell of an in-memory dataset (and of a dataset
// parameter).
#include <cstdint>
#include <string>
#include <variant>

#include "platform/FieldType.h"

namespace plat {

// By the field's type: int64_t for the integer types, double for the float
// and decimal types and for dates and times (TDateTime), bool for
// ftBoolean, std::string for text and bytes; std::monostate is null.
using FieldValue = std::variant<std::monostate, int64_t, double, bool, std::string>;

// The value converted to the kind a field of type t holds (text parsed by
// the type, integers checked against the type's range); EConvertError, with
// name in the message, when it does not convert.
FieldValue ConvertFieldValue(const std::string& name, FieldType t, const FieldValue& value);

}  // namespace plat
