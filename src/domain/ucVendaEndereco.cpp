/*
 * Describes how a sale's address is stored, by tying the members of TVendaEndereco to columns of
 * the pedido_endereco table. The key is the sale's own code, pee_ds_pedido, so an address is found
 * through its sale and has no separate id. The map is built anew on each call and returned by
 * value.
 */
#include "domain/ucVendaEndereco.h"

TMapaEntidade TVendaEndereco::Mapeamento() {
    using T = TVendaEndereco;
    // Each entry pairs a text name with a member pointer. The compiler catches a renamed member
    // but not a misspelled name or column, so change the strings together with the table. Two
    // entries, pee_ds_razaosocial and pee_ds_tipologradouro, give no FieldName.
    return TMapa<T>("TVendaEndereco", TableName("pedido_endereco"), KeyField("pee_ds_pedido"))
        .Prop("pee_ds_pedido", &T::pee_ds_pedido, FieldName("pee_ds_pedido"))
        .Prop("pee_ds_cep", &T::pee_ds_cep, FieldName("pee_ds_cep"))
        .Prop("pee_ds_bairro", &T::pee_ds_bairro, FieldName("pee_ds_bairro"))
        .Prop("pee_cd_cidade", &T::pee_cd_cidade, FieldName("pee_cd_cidade"))
        .Prop("pee_ds_cidade", &T::pee_ds_cidade, FieldName("pee_ds_cidade"))
        .Prop("pee_ds_uf", &T::pee_ds_uf, FieldName("pee_ds_uf"))
        .Prop("pee_ds_endereco", &T::pee_ds_endereco, FieldName("pee_ds_endereco"))
        .Prop("pee_ds_numero", &T::pee_ds_numero, FieldName("pee_ds_numero"))
        .Prop("pee_ds_complemento", &T::pee_ds_complemento, FieldName("pee_ds_complemento"))
        .Prop("pee_ds_cnpj_cpf", &T::pee_ds_cnpj_cpf, FieldName("pee_ds_cnpj_cpf"))
        .Prop("pee_ds_cliente_nome", &T::pee_ds_cliente_nome, FieldName("pee_ds_cliente_nome"))
        .Prop("pee_ds_inscricao_estadual", &T::pee_ds_inscricao_estadual, FieldName("pee_ds_inscricao_estadual"))
        .Prop("pee_ds_tipo_logradouro", &T::pee_ds_tipo_logradouro, FieldName("pee_ds_tipo_logradouro"))
        .Prop("pee_fl_cadastrar_cliente", &T::pee_fl_cadastrar_cliente, FieldName("pee_fl_cadastrar_cliente"))
        .Prop("pee_ds_telefone", &T::pee_ds_telefone, FieldName("pee_ds_telefone"))
        .Prop("pee_ds_celular", &T::pee_ds_celular, FieldName("pee_ds_celular"))
        .Prop("pee_ds_email", &T::pee_ds_email, FieldName("pee_ds_email"))
        .Prop("pee_ds_contato", &T::pee_ds_contato, FieldName("pee_ds_contato"))
        .Prop("pee_ds_razaosocial", &T::pee_ds_razaosocial)
        .Prop("pee_ds_tipologradouro", &T::pee_ds_tipologradouro)
        .Prop("pee_cd_grupo_cliente", &T::pee_cd_grupo_cliente, FieldName("pee_cd_grupo_cliente"));
}
