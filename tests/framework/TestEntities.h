#pragma once
// Entity classes of the framework's tests (names of their own, so they never
// meet the station's entities in one program).
#include <cstdint>
#include <string>

#include "framework/ucEntity.h"

// Vehicle table: sequence key and texts.
class TTesteFipe : public TEntidade<TTesteFipe> {
public:
    int fip_cd_fipe = 0;
    std::string fip_ds_placa, fip_js_dados, fip_ds_combustivel, fip_ds_modelo;

    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteFipe>("TTesteFipe", TableName("FIPE"), KeyField("FIP_CD_FIPE"),
                                 GeneratedQry("SELECT NEXTVAL('fipe_fip_cd_fipe_seq' ) "),
                                 ReferenceField("FIP_DS_PLACA"))
            .Prop("fip_cd_fipe", &TTesteFipe::fip_cd_fipe, FieldName("FIP_CD_FIPE"))
            .Prop("fip_ds_placa", &TTesteFipe::fip_ds_placa, FieldName("fip_ds_placa"))
            .Prop("fip_js_dados", &TTesteFipe::fip_js_dados, FieldName("fip_js_dados"))
            .Prop("fip_ds_combustivel", &TTesteFipe::fip_ds_combustivel, FieldName("fip_ds_combustivel"))
            .Prop("fip_ds_modelo", &TTesteFipe::fip_ds_modelo, FieldName("fip_ds_modelo"));
    }
};

// Sales-like class with legacy column names, a read-only column, a setter
// with a side effect, and a secret column.
class TTesteVenda : public TEntidade<TTesteVenda> {
public:
    int ven_cd_venda = 0;
    std::string ven_ds_referencia;
    std::string ven_ds_obs;
    double ven_vl_total = 0;
    int ven_cd_criado = 0;
    std::string ven_ds_senha;
    TDateTime ven_ts_emissao;
    TDate ven_dt_entrega;
    TTime ven_tm_hora;
    bool ven_bl_pago = false;
    int cargas = 0;  // counts setter calls

    double getTotal() const { return ven_vl_total; }
    void setTotal(double v) {
        ven_vl_total = v;
        ++cargas;
    }

    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteVenda>("TTesteVenda", TableName("PEDIDO_TESTE"), KeyField("NUMERO"),
                                  GeneratedQry("select coalesce(max(numero),0)+1 from pedido_teste"),
                                  ReferenceField("CODI"))
            .Prop("ven_cd_venda", &TTesteVenda::ven_cd_venda, FieldName("NUMERO"))
            .Prop("ven_ds_referencia", &TTesteVenda::ven_ds_referencia, FieldName("CODI"))
            .Prop("ven_ds_obs", &TTesteVenda::ven_ds_obs, FieldName("obs"))
            .Prop("ven_vl_total", &TTesteVenda::getTotal, &TTesteVenda::setTotal, Truncar(2), FieldName("total"))
            .Prop("ven_cd_criado", &TTesteVenda::ven_cd_criado, ReadOnly(), FieldName("criado"))
            .Prop("ven_ds_senha", &TTesteVenda::ven_ds_senha, FieldName("ven_ds_senha"))
            .Prop("ven_ts_emissao", &TTesteVenda::ven_ts_emissao, FieldName("emissao"))
            .Prop("ven_dt_entrega", &TTesteVenda::ven_dt_entrega, FieldName("entrega"))
            .Prop("ven_tm_hora", &TTesteVenda::ven_tm_hora, FieldName("hora"))
            .Prop("ven_bl_pago", &TTesteVenda::ven_bl_pago, FieldName("pago"))
            .Prop("cargas", &TTesteVenda::cargas);
    }
};

// Composite key of an integer and a text column, and a foreign key declared
// after its column (no effect) and one before it (zero written null).
class TTesteDupla : public TEntidade<TTesteDupla> {
public:
    int a = 0;
    std::string b;
    std::string c;
    int depois = 0;
    int antes = 0;
    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteDupla>("TTesteDupla", TableName("t"), KeyField("a"), KeyField("b"))
            .Prop("a", &TTesteDupla::a, FieldName("a"))
            .Prop("b", &TTesteDupla::b, FieldName("b"))
            .Prop("c", &TTesteDupla::c, FieldName("c"))
            .Prop("depois", &TTesteDupla::depois, FieldName("depois"), ForeingKey())
            .Prop("antes", &TTesteDupla::antes, ForeingKey(), FieldName("antes"));
    }
};

// One property per column type of the row mapper's table; every initial
// value differs from what the database holds.
class TTesteTipos : public TEntidade<TTesteTipos> {
public:
    int c_int4 = -1, c_int8 = -1, c_int2 = -1;
    double c_numeric = -1, c_money = -1;
    bool c_bool = false;
    std::string c_varchar = "inicial", c_bytea = "inicial", c_char = "inicial", c_text = "inicial";
    TDateTime c_timestamp;
    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteTipos>("TTesteTipos", TableName("tipos"))
            .Prop("c_int4", &TTesteTipos::c_int4, FieldName("c_int4"))
            .Prop("c_numeric", &TTesteTipos::c_numeric, FieldName("c_numeric"))
            .Prop("c_bool", &TTesteTipos::c_bool, FieldName("c_bool"))
            .Prop("c_varchar", &TTesteTipos::c_varchar, FieldName("c_varchar"))
            .Prop("c_text", &TTesteTipos::c_text, FieldName("c_text"))
            .Prop("c_timestamp", &TTesteTipos::c_timestamp, FieldName("c_timestamp"))
            .Prop("c_int8", &TTesteTipos::c_int8, FieldName("c_int8"))
            .Prop("c_int2", &TTesteTipos::c_int2, FieldName("c_int2"))
            .Prop("c_money", &TTesteTipos::c_money, FieldName("c_money"))
            .Prop("c_bytea", &TTesteTipos::c_bytea, FieldName("c_bytea"))
            .Prop("c_char", &TTesteTipos::c_char, FieldName("c_char"));
    }
};

// One property of each kind an entity can hold, for the tests of loading,
// writing and marshalling an entity and of reading it from a window; every
// value starts empty, and a test that needs other start values sets them.
// The JSON tests' messages carry its name.
class TTesteJson : public TEntidade<TTesteJson> {
public:
    int Inteiro = 0;
    std::int64_t Grande = 0;
    std::string Texto;
    double Real = 0;
    bool Ativo = false;
    TDateTime Momento;
    TDate Dia;
    TTime Hora;
    TBytes Bytes;

    static TMapaEntidade Mapeamento() {
        return TMapa<TTesteJson>("TTesteJson")
            .Prop("Inteiro", &TTesteJson::Inteiro)
            .Prop("Grande", &TTesteJson::Grande)
            .Prop("Texto", &TTesteJson::Texto)
            .Prop("Real", &TTesteJson::Real)
            .Prop("Ativo", &TTesteJson::Ativo)
            .Prop("Momento", &TTesteJson::Momento)
            .Prop("Dia", &TTesteJson::Dia)
            .Prop("Hora", &TTesteJson::Hora)
            .Prop("Bytes", &TTesteJson::Bytes);
    }
};
