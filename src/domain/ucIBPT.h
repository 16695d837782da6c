#pragma once
// The tax-burden rates (percent) of one product classification code (NCM):
// national, imported, state and municipal. No key generator: the NCM is
// written from its property.
#include <string>

#include "framework/ucEntity.h"

class TIBPT : public TEntidade<TIBPT> {
public:
    std::string ibpt_ds_ncm;
    double ibpt_vl_pr_nacional = 0;
    double ibpt_vl_pr_importacao = 0;
    double ibpt_vl_pr_estadual = 0;
    double ibpt_vl_pr_municipal = 0;

    static TMapaEntidade Mapeamento();
};
