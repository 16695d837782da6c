#pragma once
// Data-access object of the points of sale. Values enter the statements as
// quoted literals; what is returned belongs to the caller.
#include <memory>
#include <string>
#include <vector>

#include "domain/ucPdv.h"
#include "framework/ucGenericDao.h"
#include "platform/PgQuery.h"

class TPdvDao : public TGenericDAO<TPdv> {
public:
    using TGenericDAO<TPdv>::TGenericDAO;

    // The first terminal of that reference; empty values (pdv_cd_pdv 0) when none.
    std::unique_ptr<TPdv> ReadReferencia(const std::string& pPdvDsReferencia);
    // Every terminal, by reference.
    std::vector<std::unique_ptr<TPdv>> Consultar();
    // An open query of the mobile terminals (type "M"): pdv_cd_pdv,
    // pdv_ds_pdv, pdv_ds_referencia, by reference.
    std::unique_ptr<plat::PgQuery> ConsultaPDVMobile();
    // The terminal's account; 0 for an unknown reference or a null account.
    int getConta(const std::string& pPdvDsReferencia);
    // The IDQ of the terminal whose TEF_NUMERO_TERMINAL key holds exactly
    // that number; 0 when none.
    int getPdvCdPdvPorNumeroTerminal(const std::string& pNumeroTerminal);
    // The terminal's pdv_ds_br_vibra is set (an empty text counts); false
    // for null and for an unknown reference.
    bool BrVibraAtivo(const std::string& CodigoReferencia);
};
