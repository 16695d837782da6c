#pragma once
// The field classes of the datasets: query columns (PgQuery) and the
// in-memory dataset (MemDataset) share them.
namespace plat {

enum class FieldType {
    ftString,     // varchar and every type without an entry below
    ftMemo,       // text
    ftInteger,    // int4
    ftSmallint,   // int2
    ftLargeint,   // int8
    ftBCD,        // numeric
    ftFloat,      // float4, float8
    ftCurrency,   // money
    ftBoolean,    // bool
    ftDate,       // date
    ftTime,       // time
    ftDateTime,   // timestamptz
    ftTimeStamp,  // timestamp
    ftFixedChar,  // bpchar, char(n)
    ftBlob,       // bytea
    ftGuid,       // uuid
    // Only datasets use the ones below; no query column maps to them.
    ftWideString,
    ftWideMemo,
    ftWord,  // 0..65535
    ftAutoInc,
    ftFMTBcd,
    ftExtended,
    ftSingle,
    ftBytes,
    ftVarBytes,
    ftGraphic,
    // Values only: a dataset refuses a field of these types.
    ftVariant,
    ftArray,
    ftUnknown,
};

// "ftString", "ftInteger", ...
const char* FieldTypeName(FieldType type);

// Kinds of value a field of the type holds.
bool IsIntegerFieldType(FieldType type);   // ftSmallint ftInteger ftWord ftAutoInc ftLargeint
bool IsFloatFieldType(FieldType type);     // ftFloat ftCurrency ftBCD ftFMTBcd ftExtended ftSingle
bool IsDateTimeFieldType(FieldType type);  // ftDate ftTime ftDateTime ftTimeStamp
bool IsTextFieldType(FieldType type);      // ftString ftWideString ftFixedChar ftMemo ftWideMemo ftGuid
bool IsBytesFieldType(FieldType type);     // ftBlob ftBytes ftVarBytes ftGraphic

}  // namespace plat
