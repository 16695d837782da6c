/*
 * Turns a field type into its printable name and sorts field types into kinds of value. The name
 * is looked up in a table by the enumerator's number; the kind tests are plain comparisons without
 * state, and no type passes two of them. ftBoolean, ftVariant, ftArray and ftUnknown pass none, so
 * a caller that branches on the kinds must handle those on its own.
 */
#include "platform/FieldType.h"

#include <cstddef>

namespace plat {

const char* FieldTypeName(FieldType t) {
    // Must stay in the order of the enumerators: ftBCD has the number 5 and so reads names[5].
    static const char* names[] = {"ftString",    "ftMemo",      "ftInteger", "ftSmallint", "ftLargeint",   "ftBCD",
                                  "ftFloat",     "ftCurrency",  "ftBoolean", "ftDate",     "ftTime",       "ftDateTime",
                                  "ftTimeStamp", "ftFixedChar", "ftBlob",    "ftGuid",     "ftWideString", "ftWideMemo",
                                  "ftWord",      "ftAutoInc",   "ftFMTBcd",  "ftExtended", "ftSingle",     "ftBytes",
                                  "ftVarBytes",  "ftGraphic",   "ftVariant", "ftArray",    "ftUnknown"};
    // Stops the build when an enumerator is added without a name. It compares counts only and
    // relies on ftUnknown being last, so swapped names would still compile.
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(FieldType::ftUnknown) + 1);
    return names[static_cast<int>(t)];
}

bool IsIntegerFieldType(FieldType t) {
    return t == FieldType::ftSmallint || t == FieldType::ftInteger || t == FieldType::ftWord ||
           t == FieldType::ftAutoInc || t == FieldType::ftLargeint;
}

bool IsFloatFieldType(FieldType t) {
    return t == FieldType::ftFloat || t == FieldType::ftCurrency || t == FieldType::ftBCD || t == FieldType::ftFMTBcd ||
           t == FieldType::ftExtended || t == FieldType::ftSingle;
}

bool IsDateTimeFieldType(FieldType t) {
    return t == FieldType::ftDate || t == FieldType::ftTime || t == FieldType::ftDateTime ||
           t == FieldType::ftTimeStamp;
}

bool IsTextFieldType(FieldType t) {
    return t == FieldType::ftString || t == FieldType::ftWideString || t == FieldType::ftFixedChar ||
           t == FieldType::ftMemo || t == FieldType::ftWideMemo || t == FieldType::ftGuid;
}

bool IsBytesFieldType(FieldType t) {
    return t == FieldType::ftBlob || t == FieldType::ftBytes || t == FieldType::ftVarBytes || t == FieldType::ftGraphic;
}

}  // namespace plat
