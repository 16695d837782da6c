/*
 * Builds the mapping between the members of a pre-paid payment and the columns of
 * abastecimento_pre_pago, from which statements are generated. Each property carries the same name
 * as its column, while the class name stands for the table in the DAO's readList queries. Renaming
 * either side therefore touches those queries as well.
 */
#include "domain/ucAbastecimentoPrePago.h"

// The declaration order is the column order of every generated statement.
TMapaEntidade TAbastecimentoPrePago::Mapeamento() {
    using T = TAbastecimentoPrePago;
    // The key names the column that identifies a row, and the generated query draws its next value
    // from the database sequence, so new codes come from there and not from the program.
    return TMapa<T>("TAbastecimentoPrePago", TableName("abastecimento_pre_pago"),
                    KeyField("abp_cd_abastecimento_pre_pago"),
                    GeneratedQry("select nextval('abastecimento_pre_pago_abp_cd_abastecimento_pre_pago_seq' )"))
        .Prop("abp_cd_abastecimento_pre_pago", &T::abp_cd_abastecimento_pre_pago,
              FieldName("abp_cd_abastecimento_pre_pago"))
        .Prop("abp_cd_abastecimento", &T::abp_cd_abastecimento, FieldName("abp_cd_abastecimento"))
        .Prop("abp_ds_tipo_pagamento", &T::abp_ds_tipo_pagamento, FieldName("abp_ds_tipo_pagamento"))
        .Prop("abp_ds_autorizacao", &T::abp_ds_autorizacao, FieldName("abp_ds_autorizacao"))
        .Prop("abp_ds_nsu", &T::abp_ds_nsu, FieldName("abp_ds_nsu"))
        .Prop("abp_vl_pagamento", &T::abp_vl_pagamento, FieldName("abp_vl_pagamento"))
        .Prop("abp_ds_prazo", &T::abp_ds_prazo, FieldName("abp_ds_prazo"))
        .Prop("abp_bl_desconto", &T::abp_bl_desconto, FieldName("abp_bl_desconto"))
        .Prop("abp_cd_integracao", &T::abp_cd_integracao, FieldName("abp_cd_integracao"))
        .Prop("abp_ds_placa", &T::abp_ds_placa, FieldName("abp_ds_placa"))
        .Prop("abp_cd_km", &T::abp_cd_km, FieldName("abp_cd_km"))
        .Prop("abp_ds_cpf_cnpj", &T::abp_ds_cpf_cnpj, FieldName("abp_ds_cpf_cnpj"));
}
