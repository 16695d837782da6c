#pragma once
// Data-access object of the sales entity. On the service's main road it lists
// the fuelings still waiting for a Sem Parar answer.
#include <memory>

#include "domain/ucVenda.h"
#include "framework/ucGenericDao.h"
#include "platform/PgQuery.h"

class TVendaDao : public TGenericDAO<TVenda> {
public:
    using TGenericDAO<TVenda>::TGenericDAO;

    // The pending fuelings of the last 15 minutes (database clock), status 1,
    // not printed, on nozzles with a Sem Parar terminal address, one row each
    // with controle, codigosemparar, datahora, encerrante, bomba,
    // bom_ds_referencia, codigo_anp, total, pu, litros, bic_ds_ip_sem_parar.
    // An open query on the first row (at end of data when none); the caller
    // owns it. Database errors reach the caller; nothing is logged.
    std::unique_ptr<plat::PgQuery> getAbastecimentoPendenteSemParar();
};
