/*
 * Lower-cases the name held by each table, key, query, reference and column attribute, which lets
 * the mapping compare stored names exactly, as TMapaEntidade::IsKeyField does.
 */
#include "framework/ucAtribEntity.h"

#include "platform/TextCodec.h"

TableName::TableName(const std::string& aName) : Name(plat::LowerCase(aName)) {}
KeyField::KeyField(const std::string& aName) : Name(plat::LowerCase(aName)) {}
GeneratedQry::GeneratedQry(const std::string& aName) : Name(plat::LowerCase(aName)) {}
ReferenceField::ReferenceField(const std::string& aName) : Name(plat::LowerCase(aName)) {}
FieldName::FieldName(const std::string& aName) : Name(plat::LowerCase(aName)) {}
IdqField::IdqField(const std::string& aName) : Name(plat::LowerCase(aName)) {}
