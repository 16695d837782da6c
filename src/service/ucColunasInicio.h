#pragma once
// Columns the service writes on tables that the point-of-sale program owns,
// made sure of at every start. The catalogue is asked first; only a missing
// column is added, in a transaction of its own with a 5 s lock time-out, so
// an ALTER never queues an exclusive lock behind a busy point of sale while
// every later reader of the table waits behind it. A column that cannot be
// added now is logged and the start goes on; the next start tries again.
#include <string>
#include <vector>

#include "platform/PgConnection.h"

struct TColunaInicio {
    std::string tabela;
    std::string coluna;
    std::string sql;  // the statement that adds it
};

enum class TResultadoColuna { Existia, Adicionada, TempoEsgotado, Falhou };

// The fuelings' payment status first, then the later payment columns.
const std::vector<TColunaInicio>& ColunasInicio();

// The column is in the catalogue (and not dropped).
bool ExisteColuna(plat::PgConnection& conexao, const std::string& tabela, const std::string& coluna);
TResultadoColuna GarantirColuna(plat::PgConnection& conexao, const TColunaInicio& coluna);
void GarantirColunasInicio(plat::PgConnection& conexao);
