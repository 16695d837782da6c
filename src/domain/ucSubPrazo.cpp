/*
 * Ties the fields of an instalment rule to SUBPRAZO columns that mostly bear other names, such as
 * subpr_cd_id for SEQUEN.
 */
#include "domain/ucSubPrazo.h"

TMapaEntidade TSubPrazo::Mapeamento() {
    using T = TSubPrazo;
    // CODPRA must stay the first key: with the two swapped, a generic read by term would compare
    // the term's code with SEQUEN.
    return TMapa<T>("TSubPrazo", TableName("SUBPRAZO"), KeyField("CODPRA"), KeyField("SEQUEN"))
        .Prop("subpr_cd_id", &T::subpr_cd_id, FieldName("SEQUEN"))
        .Prop("subpr_ds_prazo_referencia", &T::subpr_ds_prazo_referencia, FieldName("CODPRA"))
        .Prop("subpr_ds_vendas_de", &T::subpr_ds_vendas_de, FieldName("VENDASDE"))
        .Prop("subpr_ds_vendas_Ate", &T::subpr_ds_vendas_Ate, FieldName("VENDASATE"))
        .Prop("subpr_ds_vence", &T::subpr_ds_vence, FieldName("VENCE"))
        .Prop("subpr_cd_fator", &T::subpr_cd_fator, FieldName("FATOR"))
        .Prop("prp_cd_venc_estendido_dia", &T::prp_cd_venc_estendido_dia, FieldName("prp_cd_venc_estendido_dia"));
}
