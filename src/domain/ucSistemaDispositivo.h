#pragma once
// This computer's registration record for one program of the family (table
// sistema_dispositivo): program, machine, version, database and addresses,
// and whether the row has been reported to the maker's web service. The
// table's own key is (sid_ds_sistema, sid_ds_dispositivo_mac); the entity is
// addressed by sid_cd_codigo, whose next value is the largest plus one.
#include <string>

#include "framework/ucEntity.h"

class TSistemaDispositivo : public TEntidade<TSistemaDispositivo> {
public:
    int sid_cd_codigo = 0;
    int sid_cd_sistema_dispositivo = 0;  // central code given by the web service
    int sid_cd_rede = 0;                 // working value, no column
    int sid_cd_unidade_negocio = 0;      // working value, no column
    std::string sid_ds_sistema;
    std::string sid_ds_dispositivo_mac;
    std::string sid_ds_dispositivo_nome;
    std::string sid_ds_versao;
    TDateTime sid_ts_cadastro;
    TDateTime sid_ts_interacao;
    std::string sid_ds_bd;
    std::string sid_ds_ip_dispositivo;
    std::string sid_ds_ip_bd;
    std::string sid_ds_ip_real;
    bool sid_bl_integracao = false;

    static TMapaEntidade Mapeamento();
};
