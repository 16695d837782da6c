/*
 * Ties the members of TPdv to the columns of table PDV, which lets the generic data-access code
 * work on a point of sale by property name. The older upper-case columns mostly have short names
 * of their own, such as SITU for pdv_fl_situacao, while the lower-case ones repeat the property
 * name, with one exception at the end of the list.
 */
#include "domain/ucPdv.h"

TMapaEntidade TPdv::Mapeamento() {
    using T = TPdv;
    // KeyField and ReferenceField take column names, and both columns appear again as properties:
    // IDQ as pdv_cd_pdv and CODPDV as pdv_ds_referencia. The texts given to Prop are the names
    // that TPdvDao writes in its TPdv statements, so renaming one means changing those too. In the
    // last entry the property says pdv_cd_br_vibra but the column is pdv_ds_br_vibra.
    return TMapa<T>("TPdv", TableName("PDV"), KeyField("IDQ"), ReferenceField("CODPDV"))
        .Prop("pdv_cd_pdv", &T::pdv_cd_pdv, FieldName("IDQ"))
        .Prop("pdv_ds_pdv", &T::pdv_ds_pdv, FieldName("PDV"))
        .Prop("pdv_ds_referencia", &T::pdv_ds_referencia, FieldName("CODPDV"))
        .Prop("pdv_ds_md5", &T::pdv_ds_md5, FieldName("PDV_DS_MD5"))
        .Prop("pdv_fl_tipo", &T::pdv_fl_tipo, FieldName("TIPO"))
        .Prop("pdv_fl_pista", &T::pdv_fl_pista, FieldName("PISTA"))
        .Prop("pdv_fl_ativo", &T::pdv_fl_ativo, FieldName("OPERANDO"))
        .Prop("pdv_fl_situacao", &T::pdv_fl_situacao, FieldName("SITU"))
        .Prop("pdv_cd_estoque", &T::pdv_cd_estoque, FieldName("pdv_cd_estoque"))
        .Prop("pdv_cd_sat_equipamento", &T::pdv_cd_sat_equipamento, FieldName("pdv_cd_sat_equipamento"))
        .Prop("pdv_cd_centro_custo", &T::pdv_cd_centro_custo, FieldName("pdv_cd_centro_custo"))
        .Prop("pdv_cd_componente_ipiranga", &T::pdv_cd_componente_ipiranga, FieldName("pdv_cd_componente_ipiranga"))
        .Prop("pdv_ds_client_id", &T::pdv_ds_client_id, FieldName("pdv_ds_client_id"))
        .Prop("pdv_ds_client_secret", &T::pdv_ds_client_secret, FieldName("pdv_ds_client_secret"))
        .Prop("pdv_ds_token_ipp", &T::pdv_ds_token_ipp, FieldName("pdv_ds_token_ipp"))
        .Prop("pdv_ts_token_ipp", &T::pdv_ts_token_ipp, FieldName("pdv_ts_token_ipp"))
        .Prop("pdv_ds_qrcode_base_64", &T::pdv_ds_qrcode_base_64, FieldName("pdv_ds_qrcode_base_64"))
        .Prop("pdv_ds_qrcode", &T::pdv_ds_qrcode, FieldName("pdv_ds_qrcode"))
        .Prop("pdv_ds_session_code", &T::pdv_ds_session_code, FieldName("pdv_ds_session_code"))
        .Prop("pdv_dt_validade_session_code", &T::pdv_dt_validade_session_code,
              FieldName("pdv_dt_validade_session_code"))
        .Prop("pdv_cd_ppi", &T::pdv_cd_ppi, FieldName("pdv_cd_ppi"))
        .Prop("pdv_cd_conta", &T::pdv_cd_conta, FieldName("pdv_cd_conta"))
        .Prop("pdv_ds_token_sanvitron", &T::pdv_ds_token_sanvitron, FieldName("pdv_ds_token_sanvitron"))
        .Prop("pdv_ts_token_sanvitron", &T::pdv_ts_token_sanvitron, FieldName("pdv_ts_token_sanvitron"))
        .Prop("pdv_cd_br_vibra", &T::pdv_cd_br_vibra, FieldName("pdv_ds_br_vibra"));
}
