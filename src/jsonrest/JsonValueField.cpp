/*
 * Checks and stores the JSON text of one dataset field and lends its parsed form to callbacks.
 * Text is parsed on the way in, and reads parse the stored text anew on each call, so nothing
 * parsed is kept between calls.
 */
#include "jsonrest/JsonValueField.h"

#include "platform/Exceptions.h"

namespace {

// The stored text parsed; none for a null field or text that is not JSON.
std::optional<plat::Json> Parsed(const plat::MemField& field) {
    if (field.IsNull()) return std::nullopt;
    return plat::ParseJson(field.AsString());
}

}  // namespace

void TJSONValueField::SetAsString(const std::string& text) {
    if (text.empty()) {
        field_->Clear();
        return;
    }
    // The parse result is dropped: it only decides whether the store below is reached, which is
    // why a refusal keeps the old value.
    if (!plat::ParseJson(text)) throw plat::Exception("Valor informado não é um JSON válido.");
    field_->SetAsString(text);
}

void TJSONValueField::AsJSONValue(const plat::Json& value) { field_->SetAsString(plat::WriteJson(value)); }

void TJSONValueField::AsJSONValueAndFree(std::unique_ptr<plat::Json> value) {
    if (!value) {
        field_->Clear();
        return;
    }
    // The value is released when the parameter goes out of scope, also if the store throws.
    AsJSONValue(*value);
}

bool TJSONValueField::UseAsJSONValue(const std::function<void(const plat::Json&)>& proc) const {
    const auto value = Parsed(*field_);
    if (!value) return false;
    proc(*value);
    return true;
}

bool TJSONValueField::UseAsJSONObject(const std::function<void(const plat::Json&)>& proc) const {
    const auto value = Parsed(*field_);
    if (!value) return false;
    // The text [1] parses, so it gets this far and throws, while a null field has already returned
    // false.
    if (!value->is_object()) throw plat::EInvalidCast("Invalid class typecast");
    proc(*value);
    return true;
}

bool TJSONValueField::UseAsJSONArray(const std::function<void(const plat::Json&)>& proc) const {
    const auto value = Parsed(*field_);
    if (!value) return false;
    if (!value->is_array()) throw plat::EInvalidCast("Invalid class typecast");
    proc(*value);
    return true;
}

plat::FieldDef TJSONValueField::Clone() const {
    plat::FieldDef def;
    def.Name = field_->FieldName();
    def.DataType = plat::FieldType::ftWideMemo;
    def.Size = field_->Size();
    def.Required = field_->Required();
    return def;
}
