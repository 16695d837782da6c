// Rows of a JSON client dataset written as JSON: the row object and the
// array of all rows sent to the services, and the CAM/DAD answers.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/DateTime.h"
#include "platform/Iso8601.h"
#include "platform/Json.h"
#include "platform/TextCodec.h"

using plat::FieldType;

namespace {

// ftLargeint is left out on purpose of the callers' zero handling: getDataJSON and ValorCamDad
// drop or null a zero only for the types listed here, and write a large integer 0 as 0.
bool TipoInteiro(FieldType t) {
    return t == FieldType::ftInteger || t == FieldType::ftSmallint || t == FieldType::ftWord ||
           t == FieldType::ftAutoInc;
}

bool TipoDataHora(FieldType t) { return t == FieldType::ftDateTime || t == FieldType::ftTimeStamp; }

// A memo's text embedded as JSON; text that is not JSON travels as a string
// (nothing is lost), an empty one as nothing.
std::optional<plat::Json> JsonEmbutido(const std::string& texto) {
    if (texto.empty()) return std::nullopt;
    if (auto v = plat::ParseJson(texto)) return std::move(*v);
    return plat::Json(texto);
}

// The value of one field in a CAM/DAD row. zeroNulo: an integer 0 is
// written as null.
plat::Json ValorCamDad(const plat::MemField& f, bool zeroNulo) {
    const FieldType t = f.DataType();
    if (TipoInteiro(t) || t == FieldType::ftLargeint) {
        const int64_t v = f.AsLargeInt();
        // With zeroNulo an ftInteger 0 becomes null while an ftLargeint 0 stays 0.
        if (zeroNulo && v == 0 && t != FieldType::ftLargeint) return nullptr;
        return v;
    }
    if (plat::IsFloatFieldType(t)) return f.AsFloat();
    if (t == FieldType::ftBoolean) return f.AsBoolean();
    if (t == FieldType::ftWideMemo) {
        auto v = JsonEmbutido(f.AsString());
        return v ? std::move(*v) : plat::Json(nullptr);
    }
    // Types without a case above, dates among them, travel as the field's text.
    return f.AsString();
}

}  // namespace

// Builds the object for the current row, or an empty object when the dataset is closed. Converter
// selects converted member names and ISO dates and times; without it names are upper case and
// dates use the display text. Which fields are left out depends on their type and on EnviarNull.
plat::Json TJsonClientDataSet::getDataJSON(bool Converter) {
    plat::Json linha = plat::Json::object();
    if (!Active()) return linha;
    for (int i = 0; i < FieldCount(); ++i) {
        const plat::MemField& f = Fields(i);
        if (f.Calculated()) continue;
        const std::string nome = Converter ? NomeParametroJson(f.FieldName()) : plat::UpperCase(f.FieldName());
        // Without EnviarNull a null field goes on to the branch for its type, where some types
        // leave the member out and others, such as booleans and floats, still write a value.
        if (f.IsNull() && EnviarNull()) {
            linha[nome] = nullptr;
            continue;
        }
        const FieldType t = f.DataType();
        if (TipoInteiro(t)) {
            const int64_t v = f.AsLargeInt();
            // A zero is left out of the object unless EnviarNull is on, so the receiver sees no
            // member at all instead of 0.
            if (v != 0 || EnviarNull()) linha[nome] = v;
        } else if (t == FieldType::ftLargeint) {
            linha[nome] = f.AsLargeInt();
        } else if (t == FieldType::ftBoolean) {
            linha[nome] = f.AsBoolean();
        } else if (plat::IsFloatFieldType(t)) {
            linha[nome] = f.AsFloat();
        } else if (t == FieldType::ftDate) {
            const plat::TDateTime d = f.AsDateTime();
            // Date 0 counts as no date and the member is left out, even when EnviarNull is on.
            if (d != 0) linha[nome] = Converter ? plat::DateToISODate(d) : f.DisplayText();
        } else if (t == FieldType::ftTime) {
            // There is no zero test as there is for dates, because a time of 0 is midnight.
            linha[nome] = Converter ? plat::TimeToISOTime(f.AsDateTime()) : f.DisplayText();
        } else if (TipoDataHora(t)) {
            const plat::TDateTime d = f.AsDateTime();
            if (d != 0) linha[nome] = Converter ? plat::DateToISO8601(d) : f.DisplayText();
        } else if (t == FieldType::ftWideMemo || (t == FieldType::ftBlob && f.Tag() == 1)) {
            if (auto v = JsonEmbutido(f.AsString()))
                linha[nome] = std::move(*v);
            else if (EnviarNull())
                linha[nome] = nullptr;
        } else {
            std::string texto = f.AsString();
            if (!texto.empty())
                linha[nome] = std::move(texto);
            else if (EnviarNull())
                linha[nome] = nullptr;
        }
    }
    return linha;
}

void TJsonClientDataSet::getDataJSON(std::string& Texto, bool Converter) {
    Texto = plat::WriteJson(getDataJSON(Converter));
}

// Gives one object per row and restores the cursor afterwards. If there is a detail dataset, its
// own array follows as the last element, so two rows with a detail give [{..},{..},[{..}]].
plat::Json TJsonClientDataSet::getJSON(bool Converter) {
    plat::Json linhas = plat::Json::array();
    if (Active() && !IsEmpty()) {
        plat::ControlsDisabledScope suspensos(*this);
        plat::RecNoKeeper posicao(*this);
        for (First(); !Eof(); Next()) linhas.push_back(getDataJSON(Converter));
    }
    // Stands outside the test for rows, so the detail array is added even when this dataset is
    // empty or closed. The detail is written without conversion whatever Converter says.
    if (TJsonClientDataSet* detalhe = Detalhe()) linhas.push_back(detalhe->getJSON(false));
    return linhas;
}

void TJsonClientDataSet::getJSON(std::string& Texto, bool Converter) { Texto = plat::WriteJson(getJSON(Converter)); }

// Writes all rows in the CAM/DAD form that CarregarPacoteJSON reads. Names and values come from
// the same walk over the fields, which keeps their positions matched. A dataset without rows still
// lists its columns, with an empty DAD.
std::string TJsonClientDataSet::GetRetorno() {
    plat::Json cam = plat::Json::array();
    for (int i = 0; i < FieldCount(); ++i) cam.push_back(plat::UpperCase(Fields(i).FieldName()));
    plat::Json dad = plat::Json::array();
    if (Active() && !IsEmpty()) {
        plat::ControlsDisabledScope suspensos(*this);
        plat::RecNoKeeper posicao(*this);
        for (First(); !Eof(); Next()) {
            plat::Json linha = plat::Json::array();
            // Zeros stay 0 here, whereas getCAMDAD writes integer zeros as null.
            for (int i = 0; i < FieldCount(); ++i) linha.push_back(ValorCamDad(Fields(i), false));
            dad.push_back(std::move(linha));
        }
    }
    plat::Json o = plat::Json::object();
    o["RET"] = 0;
    o["CAM"] = std::move(cam);
    o["DAD"] = std::move(dad);
    return plat::WriteJson(o);
}

// Works on a clone with its data, so the filter and the cursor moves do not touch this dataset.
// getData true returns only the clone's current row, false returns all rows it shows. An empty
// Campos means every field, in dataset order.
plat::Json TJsonClientDataSet::getCAMDAD(const std::vector<std::string>& Campos, bool getData,
                                         const std::string& Filtro) {
    const int atual = RecNo();
    std::unique_ptr<TJsonClientDataSet> copia = Clone(true);
    if (!Filtro.empty()) {
        copia->SetFilter(Filtro);
        // With a filter the original position is not carried over, as that row may not pass the
        // filter.
        copia->SetFiltered(true);
    } else if (atual > 0) {
        copia->SetRecNo(atual);  // the copy's current row is this one's
    }
    // These pointers belong to the clone's fields and always show its current row, so linhaDe
    // gives a new row each time the clone moves.
    std::vector<plat::MemField*> campos;
    plat::Json cam = plat::Json::array();
    if (Campos.empty()) {
        for (int i = 0; i < copia->FieldCount(); ++i) {
            campos.push_back(&copia->Fields(i));
            cam.push_back(copia->Fields(i).FieldName());
        }
    } else {
        for (const std::string& nome : Campos) {
            campos.push_back(&copia->FieldByName(nome));
            cam.push_back(nome);
        }
    }
    auto linhaDe = [&campos] {
        plat::Json linha = plat::Json::array();
        // Passing true turns integer zeros into null: a row with 0 and "x" becomes [null,"x"].
        for (const plat::MemField* f : campos) linha.push_back(ValorCamDad(*f, true));
        return linha;
    };
    plat::Json dad = plat::Json::array();
    if (!copia->IsEmpty()) {
        if (getData) {
            dad.push_back(linhaDe());
        } else {
            for (copia->First(); !copia->Eof(); copia->Next()) dad.push_back(linhaDe());
        }
    }
    plat::Json o = plat::Json::object();
    o["CAM"] = std::move(cam);
    o["DAD"] = std::move(dad);
    return o;
}
