#pragma once
// One point of sale of the station (table PDV): a cashier's desk, a
// forecourt terminal or a mobile device ("M"), its flags, stock and
// cost-centre codes and the credentials of the outside integrations bound to
// the terminal. Keyed by IDQ, found by its reference CODPDV.
#include <string>

#include "framework/ucEntity.h"

class TPdv : public TEntidade<TPdv> {
public:
    int pdv_cd_pdv = 0;
    std::string pdv_ds_pdv;
    std::string pdv_ds_referencia;
    std::string pdv_ds_md5;
    std::string pdv_fl_tipo;
    std::string pdv_fl_pista;
    std::string pdv_fl_ativo;
    std::string pdv_fl_situacao;
    int pdv_cd_estoque = 0;
    int pdv_cd_sat_equipamento = 0;
    int pdv_cd_centro_custo = 0;
    int pdv_cd_componente_ipiranga = 0;
    std::string pdv_ds_client_id;
    std::string pdv_ds_client_secret;
    std::string pdv_ds_token_ipp;
    TDateTime pdv_ts_token_ipp;
    std::string pdv_ds_qrcode_base_64;
    std::string pdv_ds_qrcode;
    std::string pdv_ds_session_code;
    TDate pdv_dt_validade_session_code;
    int pdv_cd_ppi = 0;
    int pdv_cd_conta = 0;
    std::string pdv_ds_token_sanvitron;
    TDateTime pdv_ts_token_sanvitron;
    std::string pdv_cd_br_vibra;

    static TMapaEntidade Mapeamento();
};
