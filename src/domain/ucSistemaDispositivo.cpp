/*
 * Binds the device record to the columns of sistema_dispositivo, so that generic code can read and
 * write a row with no SQL here beyond the query for the next key. The two properties without a
 * FieldName have a name but no column.
 */
#include "domain/ucSistemaDispositivo.h"

TMapaEntidade TSistemaDispositivo::Mapeamento() {
    using T = TSistemaDispositivo;
    // On an empty table max is null and coalesce turns it into 0, so the first code is 1; with 41
    // as the largest, the next is 42. The key column is named in KeyField, in the query and in the
    // property, and the three must change together.
    return TMapa<T>("TSistemaDispositivo", TableName("sistema_dispositivo"), KeyField("sid_cd_codigo"),
                    GeneratedQry("select coalesce(max(sid_cd_codigo),0)+1 from sistema_dispositivo"))
        .Prop("sid_cd_codigo", &T::sid_cd_codigo, FieldName("sid_cd_codigo"))
        .Prop("sid_cd_sistema_dispositivo", &T::sid_cd_sistema_dispositivo, FieldName("sid_cd_sistema_dispositivo"))
        .Prop("sid_cd_rede", &T::sid_cd_rede)
        .Prop("sid_cd_unidade_negocio", &T::sid_cd_unidade_negocio)
        .Prop("sid_ds_sistema", &T::sid_ds_sistema, FieldName("sid_ds_sistema"))
        .Prop("sid_ds_dispositivo_mac", &T::sid_ds_dispositivo_mac, FieldName("sid_ds_dispositivo_mac"))
        .Prop("sid_ds_dispositivo_nome", &T::sid_ds_dispositivo_nome, FieldName("sid_ds_dispositivo_nome"))
        .Prop("sid_ds_versao", &T::sid_ds_versao, FieldName("sid_ds_versao"))
        .Prop("sid_ts_cadastro", &T::sid_ts_cadastro, FieldName("sid_ts_cadastro"))
        .Prop("sid_ts_interacao", &T::sid_ts_interacao, FieldName("sid_ts_interacao"))
        .Prop("sid_ds_bd", &T::sid_ds_bd, FieldName("sid_ds_bd"))
        .Prop("sid_ds_ip_dispositivo", &T::sid_ds_ip_dispositivo, FieldName("sid_ds_ip_dispositivo"))
        .Prop("sid_ds_ip_bd", &T::sid_ds_ip_bd, FieldName("sid_ds_ip_bd"))
        .Prop("sid_ds_ip_real", &T::sid_ds_ip_real, FieldName("sid_ds_ip_real"))
        .Prop("sid_bl_integracao", &T::sid_bl_integracao, FieldName("sid_bl_integracao"));
}
