#pragma once
// One instalment rule of a payment term (table SUBPRAZO): which sales it
// covers and when it falls due. A term's rows share CODPRA and are told
// apart by SEQUEN, declared as a second key column so that a generic update
// or delete touches one instalment, not the whole term; a generic read by
// term (the first key) is unchanged.
#include <string>

#include "framework/ucEntity.h"

class TSubPrazo : public TEntidade<TSubPrazo> {
public:
    int subpr_cd_id = 0;
    std::string subpr_ds_prazo_referencia;
    std::string subpr_ds_vendas_de;
    std::string subpr_ds_vendas_Ate;
    std::string subpr_ds_vence;
    int subpr_cd_fator = 0;
    int prp_cd_venc_estendido_dia = 0;

    static TMapaEntidade Mapeamento();
};
