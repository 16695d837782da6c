#pragma once
// A payment recorded for one fueling ahead of the sale that settles it (Sem
// Parar tag payments among them): one row of abastecimento_pre_pago. The
// database stamps abp_ts_pagamento itself, so no property maps it.
#include <string>

#include "framework/ucEntity.h"

class TAbastecimentoPrePago : public TEntidade<TAbastecimentoPrePago> {
public:
    int abp_cd_abastecimento_pre_pago = 0;
    int abp_cd_abastecimento = 0;
    std::string abp_ds_tipo_pagamento;
    std::string abp_ds_autorizacao;
    std::string abp_ds_nsu;
    double abp_vl_pagamento = 0;
    std::string abp_ds_prazo;
    bool abp_bl_desconto = false;
    int abp_cd_integracao = 0;
    std::string abp_ds_placa;
    int abp_cd_km = 0;
    std::string abp_ds_cpf_cnpj;

    static TMapaEntidade Mapeamento();
};
