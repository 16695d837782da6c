/*
 * Ties the five tax-burden properties to the columns of table ibpt; the NCM text is both the key
 * and an ordinary property, and each rate has its own ALIQ column.
 */
#include "domain/ucIBPT.h"

TMapaEntidade TIBPT::Mapeamento() {
    using T = TIBPT;
    return TMapa<T>("TIBPT", TableName("ibpt"), KeyField("NCM"))
        .Prop("ibpt_ds_ncm", &T::ibpt_ds_ncm, FieldName("NCM"))
        .Prop("ibpt_vl_pr_nacional", &T::ibpt_vl_pr_nacional, FieldName("ALIQNAC"))
        .Prop("ibpt_vl_pr_importacao", &T::ibpt_vl_pr_importacao, FieldName("ALIQIMP"))
        .Prop("ibpt_vl_pr_estadual", &T::ibpt_vl_pr_estadual, FieldName("ALIQESTADUAL"))
        .Prop("ibpt_vl_pr_municipal", &T::ibpt_vl_pr_municipal, FieldName("ALIQMUNICIPAL"));
}
