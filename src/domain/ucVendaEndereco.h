#pragma once
// The delivery address and customer data of a sale, keyed by the sale's
// reference. pee_ds_razaosocial and pee_ds_tipologradouro are working values
// of the point of sale, without a column.
#include <string>

#include "framework/ucEntity.h"

class TVendaEndereco : public TEntidade<TVendaEndereco> {
public:
    std::string pee_ds_pedido;
    std::string pee_ds_cep;
    std::string pee_ds_bairro;
    int pee_cd_cidade = 0;
    std::string pee_ds_cidade;
    std::string pee_ds_uf;
    std::string pee_ds_endereco;
    std::string pee_ds_numero;
    std::string pee_ds_complemento;
    std::string pee_ds_cnpj_cpf;
    std::string pee_ds_cliente_nome;
    std::string pee_ds_inscricao_estadual;
    std::string pee_ds_tipo_logradouro;
    std::string pee_fl_cadastrar_cliente;
    std::string pee_ds_telefone;
    std::string pee_ds_celular;
    std::string pee_ds_email;
    std::string pee_ds_contato;
    std::string pee_ds_razaosocial;
    std::string pee_ds_tipologradouro;
    int pee_cd_grupo_cliente = 0;

    static TMapaEntidade Mapeamento();
};
