#pragma once
// One employee of the station (table FUNCIONARIOS): attendant, cashier or
// waiter, with the registration number (MATR) the point-of-sale programs log
// in with, password, document, identification card, allowed routines,
// discount limits, shift times and password expiry. Keyed by IDQ, found by
// its reference MATR.
//
// The photo is bytes the row mapper does not load; an empty photo is left
// out of every insert and update, so an employee read and written back keeps
// the photo stored in the database.
#include <string>

#include "framework/ucEntity.h"

class TFuncionario : public TEntidade<TFuncionario> {
public:
    // Mapped, in declaration order: the order of every generated select list.
    int fun_cd_funcionario = 0;
    std::string fun_ds_funcionario;
    std::string fup_ds_identfid;
    std::string fup_ds_registro_cartao_identifid;
    std::string fun_fl_inativo;
    std::string fun_ds_referencia;
    std::string fun_ds_senha;
    std::string fun_ds_cpf;
    std::string fun_ds_rotinaspdv;
    std::string fun_ds_ref_cofre;
    std::string fun_fl_expira_senha;
    TDate fun_dt_expira_senha;
    int fun_cd_dias_expira_senha = 0;
    double fun_vl_desconto_maximo = 0;
    std::string fun_ds_md5_cartao_idf;
    std::string fun_ds_md5;
    TTime fun_tm_inicio_turno;
    TTime fun_tm_final_turno;
    double fun_vl_desconto_cargo = 0;
    std::string fun_fl_limite_vale;
    TBytes fun_ds_foto;
    double fun_vl_limite_reais_disponivel = 0;
    std::string fun_fl_integracaoweb;

    static TMapaEntidade Mapeamento();
};
