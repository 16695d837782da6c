/*
 * Describes to the framework how an employee is stored in FUNCIONARIOS. The property names given
 * here are the ones TFuncionarioDao writes in its statements against TFuncionario, so renaming one
 * breaks those texts at run time and not at compile time.
 */
#include "domain/ucFuncionario.h"

// Legacy columns keep their upper-case names; the mapping stores them lower-cased.
TMapaEntidade TFuncionario::Mapeamento() {
    using T = TFuncionario;
    // IDQ is both the key and the column of fun_cd_funcionario; MATR is both the reference and the
    // column of fun_ds_referencia. Several names do not match their column and are easy to confuse
    // in hand-written SQL: fup_ds_registro_cartao_identifid is CODIGO_EXTERNO, fun_ds_foto is
    // foto, and fun_fl_integracaoweb is fun_ds_integracaoweb. No query for generating keys is
    // given, unlike in TFipe.
    return TMapa<T>("TFuncionario", TableName("FUNCIONARIOS"), KeyField("IDQ"), ReferenceField("MATR"))
        .Prop("fun_cd_funcionario", &T::fun_cd_funcionario, FieldName("IDQ"))
        .Prop("fun_ds_funcionario", &T::fun_ds_funcionario, FieldName("NOME"))
        .Prop("fup_ds_identfid", &T::fup_ds_identfid, FieldName("CARTAOIDENTFID"))
        .Prop("fup_ds_registro_cartao_identifid", &T::fup_ds_registro_cartao_identifid, FieldName("CODIGO_EXTERNO"))
        .Prop("fun_fl_inativo", &T::fun_fl_inativo, FieldName("INATIVO"))
        .Prop("fun_ds_referencia", &T::fun_ds_referencia, FieldName("MATR"))
        .Prop("fun_ds_senha", &T::fun_ds_senha, FieldName("SENHA"))
        .Prop("fun_ds_cpf", &T::fun_ds_cpf, FieldName("CPF"))
        .Prop("fun_ds_rotinaspdv", &T::fun_ds_rotinaspdv, FieldName("ROTINASPDV"))
        .Prop("fun_ds_ref_cofre", &T::fun_ds_ref_cofre, FieldName("fun_ds_ref_cofre"))
        .Prop("fun_fl_expira_senha", &T::fun_fl_expira_senha, FieldName("FUN_FL_EXPIRA_SENHA"))
        .Prop("fun_dt_expira_senha", &T::fun_dt_expira_senha, FieldName("FUN_DT_EXPIRA_SENHA"))
        .Prop("fun_cd_dias_expira_senha", &T::fun_cd_dias_expira_senha, FieldName("FUN_CD_DIAS_EXPIRA_SENHA"))
        .Prop("fun_vl_desconto_maximo", &T::fun_vl_desconto_maximo, FieldName("FUN_VL_DESCONTO_MAXIMO"))
        .Prop("fun_ds_md5_cartao_idf", &T::fun_ds_md5_cartao_idf, FieldName("fun_ds_md5_cartao_idf"))
        .Prop("fun_ds_md5", &T::fun_ds_md5, FieldName("fun_ds_md5"))
        .Prop("fun_tm_inicio_turno", &T::fun_tm_inicio_turno, FieldName("fun_tm_inicio_turno"))
        .Prop("fun_tm_final_turno", &T::fun_tm_final_turno, FieldName("fun_tm_final_turno"))
        .Prop("fun_vl_desconto_cargo", &T::fun_vl_desconto_cargo, FieldName("FUN_VL_DESCONTO_CARGO"))
        .Prop("fun_fl_limite_vale", &T::fun_fl_limite_vale, FieldName("fun_fl_limite_vale"))
        .Prop("fun_ds_foto", &T::fun_ds_foto, FieldName("foto"))
        .Prop("fun_vl_limite_reais_disponivel", &T::fun_vl_limite_reais_disponivel,
              FieldName("fun_vl_limite_reais_disponivel"))
        .Prop("fun_fl_integracaoweb", &T::fun_fl_integracaoweb, FieldName("fun_ds_integracaoweb"));
}
