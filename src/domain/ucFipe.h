#pragma once
// A vehicle looked up by its plate, with the data the vehicle-price table gave
// for it as JSON text. The key comes from the sequence fipe_fip_cd_fipe_seq.
#include <string>

#include "framework/ucEntity.h"

class TFipe : public TEntidade<TFipe> {
public:
    int fip_cd_fipe = 0;
    std::string fip_ds_placa;
    std::string fip_js_dados;
    std::string fip_ds_combustivel;
    std::string fip_ds_modelo;

    static TMapaEntidade Mapeamento();
};
