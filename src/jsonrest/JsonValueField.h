#pragma once
// TJSONValueField: a wide-memo field of a dataset that holds JSON text. It
// works on a field of the dataset (ftWideMemo) and refuses text that is not
// JSON, so readers can parse what it holds without checking again.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Json.h"
#include "platform/MemDataset.h"

class TJSONValueField {
public:
    // The field stays owned by its dataset and must outlive this object.
    explicit TJSONValueField(plat::MemField& field) : field_(&field) {}

    plat::MemField& Field() const { return *field_; }

    // Empty text clears the field; text that is not JSON throws
    // plat::Exception "Valor informado não é um JSON válido." and leaves the
    // value; any other text is stored as given.
    void SetAsString(const std::string& text);
    std::string AsString() const { return field_->AsString(); }

    // Stores the value's JSON text (write-only in use).
    void AsJSONValue(const plat::Json& value);
    // The same, and the value is released afterwards.
    void AsJSONValueAndFree(std::unique_ptr<plat::Json> value);

    // Parse the stored text and, when it is JSON, call proc with the parsed
    // value (released afterwards); nothing happens for a null field or text
    // that is not JSON. The object and array forms throw EInvalidCast when
    // the JSON is of another kind. The result says whether proc ran.
    bool UseAsJSONValue(const std::function<void(const plat::Json&)>& proc) const;
    bool UseAsJSONObject(const std::function<void(const plat::Json&)>& proc) const;
    bool UseAsJSONArray(const std::function<void(const plat::Json&)>& proc) const;

    // A new field of the same name, size and required flag, as a definition
    // to add to a dataset.
    plat::FieldDef Clone() const;

private:
    plat::MemField* field_;
};
