// Rows copied and moved between JSON client datasets, and the copy of a
// dataset with its settings.
#include <memory>
#include <string>

#include "jsonrest/JsonClientDataSet.h"

// Copies the current row by field name, so the two datasets may differ in field order and number.
// Destination fields with no counterpart keep what Append gave them. The cursor of the source is
// not moved.
void TJsonClientDataSet::CopyRow(TJsonClientDataSet& Destino, bool Verificar) {
    if (Verificar && IsEmpty()) return;
    Destino.Append();
    try {
        for (int i = 0; i < FieldCount(); ++i) {
            const plat::MemField& origem = Fields(i);
            plat::MemField* destino = Destino.FindField(origem.FieldName());
            // A calculated field is the destination's own to compute.
            if (destino && !destino->Calculated()) destino->SetValue(origem.Value());
        }
        Destino.Post();
    } catch (...) {
        Destino.Cancel();  // no half-copied row stays behind
        throw;
    }
}

void TJsonClientDataSet::CopyRows(TJsonClientDataSet& Destino, bool Verificar, bool Limpar) {
    // The destination is emptied before the source is looked at, so copying from a closed or empty
    // source with Limpar still leaves it empty.
    if (Limpar) Destino.EmptyDataSet();
    if (!Active() || IsEmpty()) return;
    plat::ControlsDisabledScope suspensosOrigem(*this);
    plat::ControlsDisabledScope suspensosDestino(Destino);
    // Must be taken before the loop moves the cursor, since it holds the row to return to.
    plat::RecNoKeeper posicao(*this);
    for (First(); !Eof(); Next()) CopyRow(Destino, Verificar);
    posicao.Restore();
}

void TJsonClientDataSet::TransferRow(TJsonClientDataSet& Destino, bool Verificar) {
    CopyRow(Destino, Verificar);
    // Reached only when the copy did not throw, so a row that could not be posted in the
    // destination stays in the source.
    Delete();
}

void TJsonClientDataSet::TransferRows(TJsonClientDataSet& Destino, bool Verificar, bool Limpar) {
    CopyRows(Destino, Verificar, Limpar);
    if (Filtered()) {
        // Only the rows the filter shows were copied: only they go.
        plat::ControlsDisabledScope suspensos(*this);
        // The qualified calls go to the base class directly. The row count shrinks with each
        // Delete, so the loop ends once the filter shows nothing more.
        plat::MemDataset::First();
        while (!IsEmpty()) plat::MemDataset::Delete();
    } else {
        EmptyDataSet();
    }
}

// Takes the structure from the live fields when the dataset is open and from the field definitions
// otherwise. Definitions are added before CreateDataSet builds the fields from them, and the rows
// come last through CopyRows, which leaves this dataset on its current row.
std::unique_ptr<TJsonClientDataSet> TJsonClientDataSet::Clone(bool Dados) {
    auto copia = std::make_unique<TJsonClientDataSet>();
    if (Active()) {
        for (int i = 0; i < FieldCount(); ++i) {
            const plat::MemField& f = Fields(i);
            copia->FieldDefs().Add(f.FieldName(), f.DataType(), f.Size(), f.Required());
        }
    } else {
        for (const plat::FieldDef& d : FieldDefs().Items())
            copia->FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
    }
    copia->SetJsonConnection(JsonConnection());
    copia->SetFuncao(Funcao());
    copia->SetRotina(Rotina());
    copia->SetEnviarArray(EnviarArray());
    copia->SetDetailSource(DetailSource());
    copia->SetPacote(Pacote());
    copia->SetRESTful(RESTful());
    copia->SetInicializarCampos(InicializarCampos());
    copia->CreateDataSet();
    if (TemChavePrimaria()) copia->SetChavePrimaria(NomeChavePrimaria());
    if (Dados) CopyRows(*copia, false, false);
    return copia;
}
