/*
 * Maps the vehicle entity to the table FIPE, one property per column of the same name.
 */
#include "domain/ucFipe.h"

TMapaEntidade TFipe::Mapeamento() {
    using T = TFipe;
    // New keys come from nextval, which PostgreSQL does not roll back, so gaps in the numbering
    // are normal.
    return TMapa<T>("TFipe", TableName("FIPE"), KeyField("fip_cd_fipe"),
                    GeneratedQry("select nextval('fipe_fip_cd_fipe_seq' ) "))
        .Prop("fip_cd_fipe", &T::fip_cd_fipe, FieldName("fip_cd_fipe"))
        .Prop("fip_ds_placa", &T::fip_ds_placa, FieldName("fip_ds_placa"))
        .Prop("fip_js_dados", &T::fip_js_dados, FieldName("fip_js_dados"))
        .Prop("fip_ds_combustivel", &T::fip_ds_combustivel, FieldName("fip_ds_combustivel"))
        .Prop("fip_ds_modelo", &T::fip_ds_modelo, FieldName("fip_ds_modelo"));
}
