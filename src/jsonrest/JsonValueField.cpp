#include "jsonrest/JsonValueField.h"

#include "platform/Exceptions.h"

void TJSONValueField::SetAsString(const std::string&) { throw plat::Exception("not yet"); }
void TJSONValueField::AsJSONValue(const plat::Json&) { throw plat::Exception("not yet"); }
void TJSONValueField::AsJSONValueAndFree(std::unique_ptr<plat::Json>) { throw plat::Exception("not yet"); }
bool TJSONValueField::UseAsJSONValue(const std::function<void(const plat::Json&)>&) const {
    throw plat::Exception("not yet");
}
bool TJSONValueField::UseAsJSONObject(const std::function<void(const plat::Json&)>&) const {
    throw plat::Exception("not yet");
}
bool TJSONValueField::UseAsJSONArray(const std::function<void(const plat::Json&)>&) const {
    throw plat::Exception("not yet");
}
plat::FieldDef TJSONValueField::Clone() const { throw plat::Exception("not yet"); }
