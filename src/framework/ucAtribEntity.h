#pragma once
// The attributes by which an entity class declares its table, key and the
// column of each persisted property (see ucEntity.h for how a class lists
// them). Every name is stored lower-cased, the generated-key SQL text
// included: a sequence whose name has capitals cannot be named here.
#include <string>
#include <variant>

// ---- On the class ---------------------------------------------------------
struct TableName {
    explicit TableName(const std::string& aName);
    std::string Name;
};
// A key column; several make a composite key, the first declared is the key.
struct KeyField {
    explicit KeyField(const std::string& aName);
    std::string Name;
};
// SQL whose first column of the first row is the next key value.
struct GeneratedQry {
    explicit GeneratedQry(const std::string& aName);
    std::string Name;
};
// A second identifying column, used by reads by reference.
struct ReferenceField {
    explicit ReferenceField(const std::string& aName);
    std::string Name;
};

// ---- On a property --------------------------------------------------------
// The column of the property; a property without it is not persisted.
struct FieldName {
    explicit FieldName(const std::string& aName);
    std::string Name;
};
// A column name that no operation reads.
struct IdqField {
    explicit IdqField(const std::string& aName);
    std::string Name;
};
// The three flags below act only on a FieldName declared after them.
// An integer zero is written as SQL null.
struct ForeingKey {};
// Left out of the SET list of the typed update.
struct ReadOnly {};
// A float is truncated to Casas decimal places by the typed insert.
struct Truncar {
    explicit Truncar(int aCasas) : Casas(aCasas) {}
    int Casas;
};

using TAtributoClasse = std::variant<TableName, KeyField, GeneratedQry, ReferenceField>;
// KeyField and ReferenceField may also sit on a property (only the entity's
// reference value looks for them there).
using TAtributoPropriedade = std::variant<FieldName, IdqField, ForeingKey, ReadOnly, Truncar, KeyField, ReferenceField>;
