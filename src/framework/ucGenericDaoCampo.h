#pragma once
// The part of the row mapper both readers share (query rows and a dataset's
// current record): the field classes a property reads alike from either.
#include <string>

#include "framework/ucEntity.h"
#include "platform/DateTime.h"
#include "platform/FieldType.h"

// Writes the field's value to the property when the field is text, integer,
// boolean, float or date/time, and says whether it did; any other class is the
// caller's. `texto` gives the field's trimmed text, asked for only for text fields.
template <class Campo, class Texto>
bool GravarValorDoCampo(const TPropriedade& prop, TGenericEntity& obj, const Campo& campo, Texto&& texto) {
    using plat::FieldType;
    switch (campo.DataType()) {
        case FieldType::ftString:
        case FieldType::ftWideString:
        case FieldType::ftMemo:
        case FieldType::ftWideMemo:
            prop.Gravar(obj, TValor(std::string(texto())));
            return true;
        case FieldType::ftInteger:
            prop.Gravar(obj, TValor(campo.AsInteger()));
            return true;
        case FieldType::ftBoolean:
            prop.Gravar(obj, TValor(campo.AsBoolean()));
            return true;
        case FieldType::ftFloat:
        case FieldType::ftBCD:
        case FieldType::ftFMTBcd:
            prop.Gravar(obj, TValor(campo.AsFloat()));
            return true;
        case FieldType::ftDate:
        case FieldType::ftTime:
        case FieldType::ftDateTime:
        case FieldType::ftTimeStamp:
            prop.Gravar(obj, TValor(TDateTime(campo.AsDateTime())));
            return true;
        default:
            return false;
    }
}
