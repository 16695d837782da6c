/*
 * Checks the sales data-access object against a PostgreSQL test database: the exact SQL text each
 * call sends, the values it binds, the lines it logs and the rows or numbers it gives back. The
 * fixture owns one connection that the object under test and the statement recorders share, while
 * results of writes are read back over a second connection. Two large tables drive the bulk of the
 * checks, one for statement text and one for results, and smaller tests cover quoting, refused
 * input, flag defaults and standalone queries. A recorder has to be created after any setup run on
 * the shared connection and before the call being checked, because its whole content is compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/ucProdutoDao.h"
#include "domain/ucVendaDao.h"
#include "framework/ucUtilsSQL.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

namespace {

using Values = std::vector<std::optional<std::string>>;

// Builds the sale that the status updates take as argument. Those updates put the reference in the
// WHERE clause and one of the flags in the SET clause, so a case fills the flag it tests and
// passes "" or false for the others. For example Venda("00000042", "", "E", false) serves the
// MercaFacil update, whose expected text holds 'E' and no trace of the empty Marka flag.
TVenda Venda(const std::string& referencia, const std::string& marka, const std::string& mercafacil, bool sinapse) {
    TVenda v;
    v.ven_ds_referencia = referencia;
    v.ven_fl_integracao_marka = marka;
    v.ven_fl_integracao_mercafacil = mercafacil;
    v.ven_bl_sinapseapis = sinapse;
    return v;
}

}  // namespace

// GoogleTest builds a new fixture object for each test, and the tests lean on that: several insert
// a sale with the same code "00000042" and some count whole tables, so rows left by another test
// would collide with the inserts or change the counts. Keep any new shared state inside these
// members instead of in statics.
class VendaDaoIntegracoesTest : public ::testing::Test {
protected:
    // The members are constructed in the order written and destroyed in reverse, so the order
    // matters: the connection comes from the database and the data-access object works on the
    // connection. Moving one above what it depends on would use it before it exists.
    testsupport::TempRoot root;
    // Collects log output for the life of the test. It is not cleared between the cases of a
    // table, so a test that cares about new lines first notes how many there are and compares from
    // that point on.
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // The single connection under test. Recorders attach to this one, so statements that go
    // through Ler's separate connection do not turn up in the recorded text.
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TVendaDao dao{*con, false};

    // The first field of the first row, read on a connection of its own ("" without a row).
    std::string Ler(const std::string& sql) const {
        // A separate connection sees only what has been committed. A matching value therefore
        // proves that the write took effect for other sessions too, not just for the session that
        // made it. For the same reason this helper cannot see rows inserted inside an open
        // transaction on con, as the edge cases do.
        auto outra = db.Connect();
        plat::PgQuery q(*outra);
        q.Open(sql);
        // A result without rows gives "" instead of an error, so a comparison with a non-empty
        // text also fails when the row is missing. Only one field is looked at: a check that a
        // single row matches needs count(*) or string_agg in the SQL.
        return q.Eof() ? "" : q.Fields(0).RawText();
    }
};

// Every operation's statement as it reaches the server: the class-notation
// ones after translation, the others as written. Runs on the station schema,
// so every table and column they name is there.
TEST_F(VendaDaoIntegracoesTest, StatementsAsSent) {
    // One row of the table: a call on the data-access object, the statement expected from it and
    // the values expected beside it. The call returns nothing here, since this test is about what
    // is sent; a few lambdas check a return value themselves.
    struct Caso {
        const char* nome;
        std::function<void(TVendaDao&)> chamar;
        // Compared character by character, runs of blanks included, so a change in the spacing of
        // a statement fails its case even when the SQL means the same.
        std::string escrito;  // "" when nothing is sent
        // True when the text must pass through UtilsSQL::ConverteClasseToSQL before it is
        // compared. The cases that send nothing set it to false, which keeps their "" exactly
        // empty for the test that decides whether a statement is expected.
        bool traduzido;
        // Empty by default, which asserts that the statement carries no bound values and has them
        // written into its text. The cases with $1 in the text list their values here in
        // placeholder order, as text: a bool false is expected as "false".
        Values valores = {};  // bound
    };
    // The litres' date: now less the days, as the operation writes it.
    const std::string data = plat::FormatDateTime("dd/mm/yyyy", plat::Now() - 30);
    // Methods whose text depends on an argument appear once per branch. GetKmAnteriorVeiculo, for
    // instance, drops the "ven_ts_venda <" condition when the reference is "", and
    // getVendaPendenteClubPetroFidelidade(false) adds an EXISTS on items without a fueling. Some
    // arguments contain a quote on purpose: O'Brien must arrive as 'O''Brien' when it is part of
    // the text, but AB'C1D23 stays as it is when it is bound. A new method or branch needs its own
    // row here, since nothing else detects that one is absent.
    const std::vector<Caso> casos = {
        {"getVendaPorReferencia", [](TVendaDao& d) { d.getVendaPorReferencia("O'Brien"); },
         "select * from TVenda where TVenda.ven_ds_referencia ='O''Brien'", true},
        {"readNotaSaida", [](TVendaDao& d) { d.readNotaSaida(123); },
         " select * from TVenda where TVenda.ven_cd_nota_saida = 123", true},
        {"readPedidoDelivery", [](TVendaDao& d) { d.readPedidoDelivery(77); },
         " select * from TVenda where TVenda.ven_cd_delivery_venda = 77", true},
        {"readVenCdVenda", [](TVendaDao& d) { d.readVenCdVenda(55); },
         "select *   from pedido  where ven_cd_venda = 55", true},
        {"getDadosNotaPromissoria", [](TVendaDao& d) { d.getDadosNotaPromissoria("00000042"); },
         "SELECT PEDIDO.CLIE,        PEDIDO.PLACA,        PEDIDO.ven_tx_observacao,        PEDIDO.dtem,         "
         "PEDIDO.turno,        PEDIDO.cupom,        PEDIDO.valortotal,        PEDIDO.desconto,        "
         "PEDIDO.ordemabastecimento,        PEDIDO.KM  from PEDIDO       inner join FORMASPAGRECEBIDA on "
         "(FORMASPAGRECEBIDA.PEDIDO = PEDIDO.CODI)       inner join itemped on (itemped.pedido = pedido.codi)       "
         "inner join PRAZOS on (PRAZOS.codpra =  FORMASPAGRECEBIDA.codpra)  where (PEDIDO.CODI = '00000042')     and "
         "(FORMASPAGRECEBIDA.VALOR > 0)    and (FORMASPAGRECEBIDA.NOMEFORMA <> 'TROCO')     and "
         "(ltrim(rtrim(PRAZOS.TPPRAZO)) in ( 'NOTAS' ) ) ",
         true},
        {"getProximoReferencia", [](TVendaDao& d) { d.getProximoReferencia(); }, "select nextval('pedido_codi_seq') ",
         true},
        {"GetKmAnterior", [](TVendaDao& d) { d.GetKmAnterior("ABC1D23", "00000042"); },
         "SELECT COALESCE(PEDIDO.KM,0) FROM PEDIDO WHERE PEDIDO.PLACA    =   'ABC1D23'AND SITU IS NULL AND "
         "ven_ts_venda < (SELECT P.ven_ts_venda  FROM PEDIDO P  WHERE P.codi=  '00000042'  ) order by ven_ts_venda "
         "desc  limit 1 ",
         true},
        {"temItemComCST", [](TVendaDao& d) { d.temItemComCST("00000042", "060"); },
         "SELECT count(*) > 0  from PEDIDO       inner join itemped on (itemped.pedido = pedido.codi)  where "
         "PEDIDO.CODI = '00000042'   and cstsai = '060' ",
         true},
        {"temPromissoria", [](TVendaDao& d) { d.temPromissoria("00000042"); },
         "SELECT count(*) > 0  from PEDIDO       inner join FORMASPAGRECEBIDA on (FORMASPAGRECEBIDA.PEDIDO = "
         "PEDIDO.CODI)       inner join itemped on (itemped.pedido = pedido.codi)       inner join PRAZOS on "
         "(PRAZOS.codpra =  FORMASPAGRECEBIDA.codpra)  where (PEDIDO.CODI = '00000042')     and "
         "(FORMASPAGRECEBIDA.VALOR > 0)    and (FORMASPAGRECEBIDA.NOMEFORMA <> 'TROCO')     and "
         "(ltrim(rtrim(PRAZOS.TPPRAZO)) in ( 'NOTAS' ) ) ",
         true},
        {"getConsultarVendaPendenteSat", [](TVendaDao& d) { d.getConsultarVendaPendenteSat(); },
         "select                                                                             ped.codi                  "
         "                                                 from                                                        "
         "                       pedido ped                                                                 where      "
         "                                                                        ped.ven_ds_modelo = '59'             "
         "                                        and ped.situ is null                                                 "
         "          and ped.integracaoweb = 'N'                                                  and ped.ven_ts_venda "
         "<= (current_timestamp - interval '30 minutes')          and not exists( select  1 from  sat s where  "
         "s.sat_ds_pedido = ped.codi  )  limit 1 ",
         true},
        {"NumeroCupomPorModelo", [](TVendaDao& d) { d.NumeroCupomPorModelo("65"); },
         "SELECT \tCOALESCE(max(cast(pedido.cupom as integer)),1) + 1 AS CUPOM FROM PEDIDO where ven_ds_modelo = '65'",
         true},
        {"GetKmAnteriorVeiculo sem referencia", [](TVendaDao& d) { d.GetKmAnteriorVeiculo("ABC1D23", ""); },
         "SELECT COALESCE(PEDIDO.KM,0) FROM PEDIDO WHERE PEDIDO.PLACA    =   'ABC1D23'  AND PEDIDO.SITU IS NULL order "
         "by ven_ts_venda desc  limit 1 ",
         true},
        {"GetKmAnteriorVeiculo", [](TVendaDao& d) { d.GetKmAnteriorVeiculo("ABC1D23", "00000042"); },
         "SELECT COALESCE(PEDIDO.KM,0) FROM PEDIDO WHERE PEDIDO.PLACA    =   'ABC1D23'  AND PEDIDO.SITU IS NULL AND "
         "ven_ts_venda < (SELECT P.ven_ts_venda  FROM PEDIDO P  WHERE P.codi=  '00000042'  ) order by ven_ts_venda "
         "desc  limit 1 ",
         true},
        {"getVendaPendentePremmia", [](TVendaDao& d) { d.getVendaPendentePremmia(); },
         "select * from pedido where ven_bl_integracao_premmia = false   and "
         "(coalesce(ven_ds_identificacao_fidelidade,'') <> ''   and (ven_ts_venda <= (current_timestamp - interval '30 "
         "minutes') or (ven_ds_referencia_premmia = '-1'))) order by ven_ts_venda desc limit 1",
         true},
        {"getVendaPendenteOnFacil", [](TVendaDao& d) { d.getVendaPendenteOnFacil(); },
         "select * from pedido where ven_bl_integracao_onfacil = false   and "
         "(coalesce(ven_ds_identificacao_fidelidade,'') <> '' or ven_ts_venda <= (current_timestamp - interval '30 "
         "minutes')) limit 1",
         true},
        {"getVendaPendenteAutorizadaCibus", [](TVendaDao& d) { d.getVendaPendenteAutorizadaCibus(); },
         "select *   from TVenda  where TVenda.ven_fl_cancelada is null    and TVenda.ven_fl_pedido_finalizado ='S'   "
         "and TVenda.ven_bl_acumulo_enviado_cibus = false    and TVenda.ven_bl_acumulo_cashback_cibus = true ",
         true},
        {"getVendaPendenteCanceladaCibus", [](TVendaDao& d) { d.getVendaPendenteCanceladaCibus(); },
         "select *   from TVenda  where TVenda.ven_fl_cancelada = 'X'   and TVenda.ven_fl_pedido_finalizado ='S'   and "
         "TVenda.ven_bl_enviado_cancelamento_cibus = false    and pedido.ven_ds_voucher_cibus <> ''",
         true},
        {"consultaVendaPendenteKMV", [](TVendaDao& d) { d.consultaVendaPendenteKMV(); },
         "select *   from TVenda  where trim ( TVenda.ven_ds_cpf_kmv ) <> ''    and TVenda.ven_ds_statuscode_kmv "
         "between '500' and '599'    and TVenda.ven_ds_nsu_origem_kmv is null    and TVenda.ven_dt_fiscal  >= "
         "current_date  -3 ",
         true},
        {"getVendaPendenteAutorizadaMarka", [](TVendaDao& d) { d.getVendaPendenteAutorizadaMarka("01"); },
         "select *   from TVenda  where TVenda.ven_fl_integracao_marka in ('N','E')   and TVenda.ven_fl_cancelada is "
         "null    and TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'  and ( TVenda.ven_ds_modelo "
         "<> '65' or   EXISTS ( select 1 from nfce n where n.nfc_cd_pedido = TVenda.ven_ds_referencia and "
         "nfc_fl_status = 'A' ) ) order by TVenda.ven_fl_integracao_marka, ven_ts_venda desc ",
         true},
        {"getVendaPendenteCanceladaMarka", [](TVendaDao& d) { d.getVendaPendenteCanceladaMarka("01"); },
         "select *   from TVenda  where TVenda.ven_fl_integracao_marka = 'N'   and TVenda.ven_fl_cancelada = 'X'   and "
         "TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'",
         true},
        {"getVendaPendenteAutorizadaMercaFacil", [](TVendaDao& d) { d.getVendaPendenteAutorizadaMercaFacil("01"); },
         "select *   from TVenda  where TVenda.ven_fl_integracao_mercafacil in ('N','E')   and TVenda.ven_fl_cancelada "
         "is null    and TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'  and ( "
         "TVenda.ven_ds_modelo <> '65' or   EXISTS ( select 1 from nfce n where n.nfc_cd_pedido = "
         "TVenda.ven_ds_referencia and nfc_fl_status = 'A' ) ) order by TVenda.ven_fl_integracao_mercafacil, "
         "ven_ts_venda desc ",
         true},
        {"getVendaPendenteCanceladaMercaFacil", [](TVendaDao& d) { d.getVendaPendenteCanceladaMercaFacil("01"); },
         "select *   from TVenda  where TVenda.ven_fl_integracao_mercafacil = 'S'   and TVenda.ven_fl_cancelada = 'X'  "
         " and TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'",
         true},
        {"getVendaPendenteAutorizadaNoveNove", [](TVendaDao& d) { d.getVendaPendenteAutorizadaNoveNove("01"); },
         "select *   from TVenda  where TVenda.ven_fl_integracao_novenove in ('N','E')   and TVenda.ven_fl_cancelada "
         "is null    and TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'  and ( "
         "TVenda.ven_ds_modelo <> '65' or   EXISTS ( select 1 from nfce n where n.nfc_cd_pedido = "
         "TVenda.ven_ds_referencia and nfc_fl_status = 'A' ) ) order by TVenda.ven_fl_integracao_novenove, "
         "ven_ts_venda desc ",
         true},
        {"getVendaPendenteCanceladaNoveNove", [](TVendaDao& d) { d.getVendaPendenteCanceladaNoveNove("01"); },
         "select *   from TVenda  where TVenda.ven_fl_integracao_novenove = 'S'   and TVenda.ven_fl_cancelada = 'X'   "
         "and TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'",
         true},
        {"getVendaPendenteAutorizadaPontoCash", [](TVendaDao& d) { d.getVendaPendenteAutorizadaPontoCash("01"); },
         "select *   from pedido ped  where ped.ven_cd_id_pontocash is not null   and ped.situ is null   and "
         "ped.ven_fl_pedido_finalizado = 'S'   and ped.ven_bl_enviado_pontocash = false   and ped.pdv = '01'   and "
         "(ped.ven_ds_modelo <> '65'    or exists( select 1 from nfce nfc where nfc.nfc_cd_pedido = ped.codi  and "
         "nfc.nfc_fl_status = 'A'))  and ped.ven_ds_modelo <> '2D'  order by ped.ven_ts_venda desc ",
         false},
        {"getVendaPendenteCanceladaPontoCash", [](TVendaDao& d) { d.getVendaPendenteCanceladaPontoCash("01"); },
         "select *   from TVenda  where TVenda.ven_cd_id_PontoCash is not null   and TVenda.ven_fl_cancelada = 'X'   "
         "and TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'   and "
         "TVenda.ven_bl_enviado_cancelado_pontocash = false",
         true},
        {"getVendaPendenteAutorizadaSinapseapis", [](TVendaDao& d) { d.getVendaPendenteAutorizadaSinapseapis("01"); },
         "select *   from TVenda  where TVenda.ven_bl_sinapseapis = false   and TVenda.ven_fl_cancelada is null    and "
         "TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'  and ( TVenda.ven_ds_modelo <> '65' or   "
         "EXISTS ( select 1 from nfce n where n.nfc_cd_pedido = TVenda.ven_ds_referencia and nfc_fl_status = 'A' ) or  "
         " EXISTS ( select 1 from sat s where s.sat_ds_pedido = TVenda.ven_ds_referencia and sat_fl_status = 'A' ) ) "
         "order by TVenda.ven_bl_sinapseapis, ven_ts_venda desc ",
         true},
        {"getVendaPendenteCanceladaSinapseapis", [](TVendaDao& d) { d.getVendaPendenteCanceladaSinapseapis("01"); },
         "select *   from TVenda  where TVenda.ven_bl_sinapseapis = false   and TVenda.ven_fl_cancelada = 'X'   and "
         "TVenda.ven_fl_pedido_finalizado ='S'   and TVenda.ven_ds_pdv = '01'",
         true},
        {"getVendaPendenteClubPetroGestaoMeta", [](TVendaDao& d) { d.getVendaPendenteClubPetroGestaoMeta(); },
         " select     regexp_replace(unn.cnpj,'\\D','','g') as store_number,     'Vorantel'||'26.04.5.1' as "
         "provider_info,     pdv_venda.codpdv as pdv,     ven.ven_ds_uuid as tax_code,     ven.ven_ts_venda as "
         "sale_date,      ven_ds_identificacao_fidelidade as customer_number,     pdv_caixa.tipo as tipo_pdv from     "
         "pedido ven,     empresa unn,     pdv pdv_venda,        pdv pdv_caixa where ven.ven_bl_integracao_clubpetro = "
         "false   and ven.ven_cd_pdv_gerou_venda = pdv_venda.idq   and ven.pdv = pdv_caixa.codpdv   and ven.situ is "
         "null   order by ven.ven_ts_venda desc limit 100 ",
         false},
        {"getVendaCanceladasClubPetroGestaoMeta", [](TVendaDao& d) { d.getVendaCanceladasClubPetroGestaoMeta(); },
         " select     ven.ven_ds_uuid as tax_code from     pedido ven where ven.ven_bl_integracao_clubpetro = true   "
         "and ven.ven_bl_cancelada_clubpetro = false   and ven.situ is not null   order by ven.ven_ts_venda desc limit "
         "100 ",
         false},
        {"getVendaPendenteAgrisal", [](TVendaDao& d) { d.getVendaPendenteAgrisal(); },
         " select     ven.codi as idVenda,     sat.sat_tx_xml as file,     sat.sat_cd_numero_serie as nserieSat,     "
         "sat.sat_cd_numero as nCfe,     sat.sat_dt_recibo as dEmi,     ven.valortotal as total,     "
         "ven.ven_ds_identificacao_fidelidade  as customer,     ped.pee_ds_cnpj_cpf as custumer_fiscal from     pedido "
         "ven     inner join sat sat on sat.sat_ds_pedido = ven.codi     left join pedido_endereco ped on "
         "ped.pee_ds_pedido = ven.codi where ven.ven_bl_integracao_agrisal = false   order by ven.ven_ts_venda desc "
         "limit 100 ",
         false},
        {"getVendaPendenteFarol", [](TVendaDao& d) { d.getVendaPendenteFarol(); },
         " select     ven.codi as idVenda,     ven.ven_ds_identificacao_fidelidade as clientCpf,     "
         "SUBSTRING(regexp_replace(unn.cnpj,'\\D','','g'),1,5)||'_'||p.codpdv||'_'||ven.cupom as cupom,      "
         "cast(ven.vendedor as integer) as sellerCod from     pedido ven,     empresa unn,     pdv p    where "
         "ven.ven_bl_integracao_farol = false   and ven.ven_cd_pdv_gerou_venda = p.idq   and "
         "regexp_replace(coalesce(ven.ven_ds_identificacao_fidelidade,''),'\\D','','g') <> ''    and ven.situ is null  "
         " order by ven.ven_ts_venda desc limit 100 ",
         false},
        {"getAbastecimentoPendenteXodo", [](TVendaDao& d) { d.getAbastecimentoPendenteXodo(); },
         " select     regexp_replace(unn.cnpj, '\\D', '', 'g') as cnpj,     abt.controle as controle,     abt.regcbc "
         "as id_erp,     abt.total as total,     abt.litros as volume,     abt.pu as preco_unitario,     "
         "abt.abt_ds_tempo as temp_abast,     to_char(cast(abt.data + abt.hora as timestamp) "
         ",'YYYY-MM-DD\"T\"HH24:MI:SS-03:00') as data_hora,     abt.ei as encerrante_inicial,     abt.encerrante as "
         "encerrante_final,     abt.codcb as cod_bico,     abt.codpro as cod_produto,     abt.abt_ds_cartao_1 as "
         "identfid_frentista,     abt.abt_ds_cartao_preco as identfid_preco from     abastecimentos abt,     empresa "
         "unn where abt.abt_bl_integracao_xodoapp = false ",
         false},
        {"getVendaPendenteClubPetroFidelidade(true)", [](TVendaDao& d) { d.getVendaPendenteClubPetroFidelidade(true); },
         " select     'venda' as operacao,     regexp_replace(pdv_caixa.pdv_ds_loja_club_petro,'\\D','','g') as "
         "cod_loja,     cast(ven.ven_ts_venda as date) as data,     cast(ven.ven_ts_venda as time) as hora,     "
         "pdv_venda.codpdv as pdv,     ven.ven_ds_uuid as id_venda,     ven_ds_identificacao_fidelidade as cartao,     "
         "coalesce(fun.cartaoidentfid,fun.matr) as vendedor from     pedido ven,     empresa unn,     pdv pdv_venda,   "
         "     pdv pdv_caixa,     funcionarios fun where ven.ven_bl_integracao_fidelidade_clubpetro = false   and "
         "ven.ven_cd_pdv_gerou_venda = pdv_venda.idq   and ven.pdv = pdv_caixa.codpdv   and fun.matr = ven.vendedor    "
         "and ven.situ is null   order by ven.ven_ts_venda desc limit 100 ",
         false},
        {"getVendaPendenteClubPetroFidelidade(false)",
         [](TVendaDao& d) { d.getVendaPendenteClubPetroFidelidade(false); },
         " select     'venda' as operacao,     regexp_replace(pdv_caixa.pdv_ds_loja_club_petro,'\\D','','g') as "
         "cod_loja,     cast(ven.ven_ts_venda as date) as data,     cast(ven.ven_ts_venda as time) as hora,     "
         "pdv_venda.codpdv as pdv,     ven.ven_ds_uuid as id_venda,     ven_ds_identificacao_fidelidade as cartao,     "
         "coalesce(fun.cartaoidentfid,fun.matr) as vendedor from     pedido ven,     empresa unn,     pdv pdv_venda,   "
         "     pdv pdv_caixa,     funcionarios fun where ven.ven_bl_integracao_fidelidade_clubpetro = false   and "
         "ven.ven_cd_pdv_gerou_venda = pdv_venda.idq   and ven.pdv = pdv_caixa.codpdv   and fun.matr = ven.vendedor    "
         "and ven.situ is null   and exists ( select 1 from itemped i where i.pedido = ven.codi and i.idabast is null) "
         "  order by ven.ven_ts_venda desc limit 100 ",
         false},
        {"getItensVendaGestaoClubPetroFidelidade(true)",
         [](TVendaDao& d) { d.getItensVendaGestaoClubPetroFidelidade("uuid-1", true); },
         "select      pro.pro_ds_referencia as codigoproduto,      pro.nompro as produto,      gru.grupo as "
         "grupoproduto,     vei.valitem as valor,      vei.quant as quantidade,      vei.idabast as idAbastecimento "
         "from      pedido ped      inner join itemped vei on vei.pedido = ped.codi      inner join produtos pro on "
         "pro.codpro = vei.codpec      inner join grupos gru on gru.codi = pro.codgru where      ped.ven_ds_uuid = "
         "'uuid-1'",
         false},
        {"getItensVendaGestaoClubPetroFidelidade(false)",
         [](TVendaDao& d) { d.getItensVendaGestaoClubPetroFidelidade("uuid-1", false); },
         "select      pro.pro_ds_referencia as codigoproduto,      pro.nompro as produto,      gru.grupo as "
         "grupoproduto,     vei.valitem as valor,      vei.quant as quantidade,      vei.idabast as idAbastecimento "
         "from      pedido ped      inner join itemped vei on vei.pedido = ped.codi      inner join produtos pro on "
         "pro.codpro = vei.codpec      inner join grupos gru on gru.codi = pro.codgru where      ped.ven_ds_uuid = "
         "'uuid-1'   and  vei.idabast is  null",
         false},
        {"getItensVendaGestaoMetaClubPetro", [](TVendaDao& d) { d.getItensVendaGestaoMetaClubPetro("uuid-1"); },
         "select      fun.cartaoidentfid as attendant_rfid,      fun.matr as attendant_code,      "
         "pro.pro_ds_referencia as cod,      pro.nompro as name_product,      vei.valitem as total_price,      "
         "vei.valunit as unit_price,      vei.quant as quant,      vei.idabast is not null as isAbastecimento  from    "
         "  pedido ped      inner join itemped vei on vei.pedido = ped.codi      inner join produtos pro on pro.codpro "
         "= vei.codpec      left outer join funcionarios fun on fun.matr = vei.vei_ds_funcionario  where      "
         "ped.ven_ds_uuid = 'uuid-1'",
         false},
        {"getItensVendaFarol", [](TVendaDao& d) { d.getItensVendaFarol("uuid-1"); },
         " select     cast(cast(vei.codpec as integer) as varchar) as prodCode,     vei.valitem as price,     "
         "vei.quant as quantity from     itemped vei where vei.ven_ds_uuid = 'uuid-1'",
         false},
        {"atualizaStatusIntegracaoAgrisal", [](TVendaDao& d) { d.atualizaStatusIntegracaoAgrisal("00000042"); },
         " UPDATE TVenda SET ven_bl_integracao_agrisal = true  WHERE TVenda.ven_ds_referencia = '00000042'", true},
        {"atualizaStatusIntegracaoClubPetro", [](TVendaDao& d) { d.atualizaStatusIntegracaoClubPetro("uuid-1"); },
         " UPDATE TVenda SET ven_bl_integracao_clubpetro = true  WHERE ven_ds_uuid = 'uuid-1'", true},
        {"atualizaStatusIntegracaoClubPetro global",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoClubPetro("uuid-1", "G'1"); },
         " UPDATE TVenda SET ven_bl_integracao_clubpetro = true,                    ven_ds_global_id_club_petro = "
         "'G''1' WHERE ven_ds_uuid = 'uuid-1'",
         true},
        {"atualizaStatusIntegracaoCanceladaClubPetro",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoCanceladaClubPetro("uuid-1"); },
         " UPDATE TVenda SET ven_bl_cancelada_clubpetro = true  WHERE ven_ds_uuid = 'uuid-1'", true},
        {"atualizaStatusIntegracaoClubPetroFidelidade",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoClubPetroFidelidade("uuid-1", "ok"); },
         " UPDATE TVenda SET  ven_bl_integracao_fidelidade_clubpetro = true,  ven_tx_integracao_fidelidade_clubpetro = "
         "'ok' WHERE ven_ds_uuid = 'uuid-1'",
         true},
        {"atualizaStatusIntegracaoFarol", [](TVendaDao& d) { d.atualizaStatusIntegracaoFarol("00000042"); },
         " UPDATE TVenda SET ven_bl_integracao_farol = true  WHERE TVenda.ven_ds_referencia = '00000042'", true},
        {"atualizaStatusIntegracaoMarka",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoMarka(Venda("00000042", "S", "", false)); },
         " UPDATE TVenda SET TVenda.ven_fl_integracao_marka = 'S' WHERE TVenda.ven_ds_referencia = '00000042'", true},
        {"atualizaStatusIntegracaoMercaFacil",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoMercaFacil(Venda("00000042", "", "E", false)); },
         " UPDATE TVenda SET TVenda.ven_fl_integracao_mercafacil = 'E' WHERE TVenda.ven_ds_referencia = '00000042'",
         true},
        {"atualizaStatusIntegracaoSinapseapis",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoSinapseapis(Venda("00000042", "", "", true)); },
         " UPDATE TVenda SET TVenda.ven_bl_sinapseapis = true WHERE TVenda.ven_ds_referencia = '00000042'", true},
        {"atualizaStatusIntegracaoSinapseapis false",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoSinapseapis(Venda("00000042", "", "", false)); },
         " UPDATE TVenda SET TVenda.ven_bl_sinapseapis = false WHERE TVenda.ven_ds_referencia = '00000042'", true},
        {"atualizaStatusIntegracaoXodoApp", [](TVendaDao& d) { d.atualizaStatusIntegracaoXodoApp(1001); },
         " UPDATE abastecimentos SET abt_bl_integracao_xodoapp = true  WHERE controle = 1001", true},
        {"setCpfCnpjVendaFidelidade",
         [](TVendaDao& d) { EXPECT_EQ(d.setCpfCnpjVendaFidelidade("123.456.789-09", "5"), ""); },
         " UPDATE pedido SET ven_ds_identificacao_fidelidade = '123.456.789-09' WHERE CODI = (SELECT "
         "vmo_cd_venda_referencia::varchar FROM venda_mobile  WHERE vmo_cd_venda_mobile = '5' )",
         true},
        {"atualizaStatusIntegracaoPremmia",
         [](TVendaDao& d) { d.atualizaStatusIntegracaoPremmia(Venda("00000042", "", "", false)); }, "", false},
        {"ConsultaNFENaoProcessadas", [](TVendaDao& d) { EXPECT_EQ(d.ConsultaNFENaoProcessadas(), nullptr); }, "",
         false},
        {"getSomaLitrosPlacaUltimosDiasParametrizados",
         [](TVendaDao& d) { d.getSomaLitrosPlacaUltimosDiasParametrizados("AB'C1D23", 30); },
         " select sum(iped.quant) as quantidade from pedido ped  inner join itemped iped on iped.pedido  = ped.codi  "
         "inner join abastecimentos abt on abt.controle = iped.idabast  where ped.placa = $1 and ped.dtfiscal >='" +
             data + "' and (ped.situ <>'X' or ped.situ is null) ",
         false, Values{"AB'C1D23"}},
        {"AlteraCampoEnviadoIntegracaoFidelidade",
         [](TVendaDao& d) { d.AlteraCampoEnviadoIntegracaoFidelidade("ven_bl_integracao_farol", false, "O'B"); },
         "update pedido set ven_bl_integracao_farol = $1 where codi = $2", false, Values{"false", "O'B"}},
    };
    // All cases share one connection and one database, and the updates among them really run. That
    // is harmless here because the checks concern the text and not the rows, but it means no case
    // may expect particular data.
    for (const Caso& c : casos) {
        // Adds the case name to any failure message below, which would otherwise point at the same
        // line for the whole table.
        SCOPED_TRACE(c.nome);
        // The log still holds the lines of earlier cases, so their number marks where this case's
        // own lines begin.
        const std::size_t linhas = log.Messages().size();
        // Created inside the loop so that each case starts with an empty record. Declared before
        // the call, or the statement would be missed.
        testsupport::StatementLog sent(*con);
        c.chamar(dao);
        // The expected text goes through the converter itself, so this comparison shows that the
        // method converts its statement but not that the conversion is right. The next test covers
        // that with literal results.
        const std::string esperado = c.traduzido ? UtilsSQL::ConverteClasseToSQL(c.escrito) : c.escrito;
        // Comparing whole lists checks the number of statements as well: a method that sent a
        // second query would fail, and so would one expected to send nothing. It is an ASSERT, so
        // the first mismatch ends the test and the cases after it do not run.
        ASSERT_EQ(sent.Texts(), esperado.empty() ? std::vector<std::string>{} : std::vector<std::string>{esperado});
        // Runs zero times for the cases that send nothing, so their empty value list is not
        // compared with anything.
        for (const auto& s : sent.sent) EXPECT_EQ(s.params, c.valores);
        // Only the updates log, each its statement as sent.
        const auto mensagens = log.Messages();
        // The match must be at position 0 and in this exact form, blank and capitals included. The
        // text " UPDATE TVenda SET ..." counts as a logged update, while "update pedido set
        // ven_bl_integracao_farol = $1 where codi = $2" does not, and the latter is indeed
        // expected to log nothing.
        const bool update = esperado.find(" UPDATE ") == 0;
        // Takes the lines from the remembered count to the end. A logged update must add exactly
        // one line and everything else none, so an extra log line in a query method fails here
        // too.
        EXPECT_EQ(std::vector<std::string>(mensagens.begin() + linhas, mensagens.end()),
                  update ? std::vector<std::string>{"SQL-UPDATE-INSERT: " + esperado} : std::vector<std::string>{});
    }
}

// Holds the translated text as literals, so that a mistake in the converter shows up instead of
// appearing on both sides of the comparison. In the expected texts TVenda becomes pedido and
// ven_ds_referencia becomes codi, each followed by an extra blank. The column after SET loses its
// table prefix, because PostgreSQL does not accept a qualified column name there.
TEST_F(VendaDaoIntegracoesTest, QuotesDoubledAndClassNotationTranslatedInTheTextSent) {
    // Both sales start with 'N', so the update of one of them can be told apart from an update
    // without a working WHERE clause.
    db.Exec(
        "INSERT INTO pedido (codi, ven_fl_integracao_marka) VALUES ('00000042', 'N'), ('00000043', 'N');"
        "INSERT INTO fipe (fip_ds_placa, fip_ds_modelo) VALUES ('AB''C1D23', 'GOL 1.0')");
    // The three calls below are recorded together and compared as one list, so their order in the
    // list is part of the check.
    testsupport::StatementLog sent(*con);

    dao.getVendaPorReferencia("O'Brien");
    dao.atualizaStatusIntegracaoMarka(Venda("00000042", "S", "", false));
    dao.atualizaStatusIntegracaoXodoApp(1001);
    // The fueling statement has no class notation to replace and still gains a trailing blank,
    // which shows that it takes the same path through the converter as the others.
    EXPECT_EQ(sent.Texts(),
              (std::vector<std::string>{
                  "select * from pedido  where pedido.codi  ='O''Brien' ",
                  " UPDATE pedido  SET ven_fl_integracao_marka  = 'S' WHERE pedido.codi  = '00000042' ",
                  " UPDATE abastecimentos SET abt_bl_integracao_xodoapp = true  WHERE controle = 1001 "}));
    // Index 0 is the Marka update although a query ran before it, so this also shows that
    // getVendaPorReferencia left no line in the log. The two blanks after the colon are the one
    // that ends the prefix and the one that begins the statement.
    EXPECT_EQ(log.Messages().at(0),
              "SQL-UPDATE-INSERT:  UPDATE pedido  SET ven_fl_integracao_marka  = 'S' WHERE pedido.codi  = '00000042' ");
    // string_agg joins the codes of all matching rows, so a second updated sale would give a
    // longer text and fail. A plain select of codi would let it pass, since the helper reads one
    // row.
    EXPECT_EQ(Ler("select string_agg(codi, ',') from pedido where ven_fl_integracao_marka = 'S'"), "00000042");
    // The fueling 1001 comes from the seed data, not from this test. The same aggregate shows that
    // no other fueling was marked.
    EXPECT_EQ(Ler("select string_agg(controle::text, ',') from abastecimentos where abt_bl_integracao_xodoapp"),
              "1001");
}

// A column name cannot be a bound parameter in SQL, so this method has to place it in the text.
// That is why the name is limited to a plain identifier while the flag and the sale code travel as
// $1 and $2.
TEST_F(VendaDaoIntegracoesTest, FlagColumnTakesAPlainNameAndItsValuesAreBound) {
    db.Exec("INSERT INTO pedido (codi) VALUES ('00000042'), ('00000043')");
    testsupport::StatementLog sent(*con);

    dao.AlteraCampoEnviadoIntegracaoFidelidade("ven_bl_integracao_farol", true, "00000042");
    // An ASSERT because the next lines read element 0, which would be out of range if nothing had
    // been sent.
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].sql, "update pedido set ven_bl_integracao_farol = $1 where codi = $2");
    EXPECT_EQ(sent.sent[0].params, (Values{"true", "00000042"}));
    EXPECT_EQ(Ler("select codi from pedido where ven_bl_integracao_farol"), "00000042");

    // Empties the record so that the check after the loop concerns the refused names alone and not
    // the successful call above.
    sent.Clear();
    // Each name breaks the plain form in a different way: a semicolon would end the statement,
    // "--" would turn the rest of it into a comment, WHERE clause included, the empty name would
    // leave "set  =", and a blank would make two words of it.
    for (const char* coluna : {"x;drop table pedido", "ven_bl_integracao_farol = true --", "", "a b"}) {
        SCOPED_TRACE(coluna);
        // The exception type matters: EConvertError comes from the check of the name, whereas a
        // statement that the server rejected would be expected as a database error. The next check
        // confirms that nothing went out.
        EXPECT_THROW(dao.AlteraCampoEnviadoIntegracaoFidelidade(coluna, true, "00000043"), plat::EConvertError);
    }
    EXPECT_TRUE(sent.sent.empty());
    // The count stays at 1, which covers both halves of the test. The refused calls did not mark
    // "00000043", and the accepted call marked no sale besides "00000042".
    EXPECT_EQ(Ler("select count(*) from pedido where ven_bl_integracao_farol"), "1");
}

// libpq takes query text and text parameters as C strings, which end at the first NUL byte. A
// value that went on unchecked would be cut there and could match another row, so the whole call
// has to be refused with an exception.
TEST_F(VendaDaoIntegracoesTest, ANulByteIsRefusedBeforeAnythingIsSentOrLogged) {
    // A sale whose code equals the part in front of the NUL byte. If the value were cut instead of
    // refused, the updates below would find this row and the count at the end would be 1.
    db.Exec("INSERT INTO pedido (codi) VALUES ('PX2')");
    // The explicit length 7 keeps the NUL and the three letters after it. Built from the literal
    // alone, the string would stop at "PX2" with length 3 and the test would check nothing.
    const std::string cortado("PX2\0zzz", 7);  // libpq would read "PX2"
    // Works on the same connection as dao, so the one recorder below sees the statements of both
    // objects.
    TProdutoDao produto(*con);
    testsupport::StatementLog sent(*con);
    // Remembered so that the later comparison shows no line was added, whatever the log held
    // before.
    const size_t linhas = log.Messages().size();
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"bound value", [&] { dao.AlteraCampoEnviadoIntegracaoFidelidade("ven_bl_integracao_farol", true, cortado); }},
        {"logged update", [&] { dao.atualizaStatusIntegracaoFarol(cortado); }},
        {"logged query", [&] { dao.RetornaPagamentoPrazosCliente(cortado); }},
        {"query", [&] { dao.getVendaPorReferencia(cortado); }},
        {"JSON value bound",
         [&] { produto.ConsultarTabela("{\"FiltroSQL\":\"\",\"CdEstoque\":\"1\\u0000 or true\"}"); }},
    };
    // The name is streamed into the failure message because all cases share this line. An EXPECT
    // lets the remaining cases run after one has failed.
    for (const auto& [nome, chamar] : casos) EXPECT_THROW(chamar(), plat::EDatabaseError) << nome;
    EXPECT_TRUE(sent.sent.empty());
    // No new line even from the calls that normally log, so the refusal has to come before the
    // logging and not just before the sending.
    EXPECT_EQ(log.Messages().size(), linhas);
    EXPECT_EQ(log.Text().find('\0'), std::string::npos);
    // The value read back over the other connection is the last proof: "PX2" kept its default of
    // false.
    EXPECT_EQ(Ler("select count(*) from pedido where ven_bl_integracao_farol"), "0");
}

// Each row inserted here tests one condition of the query. Sale B is 40 days old, C has another
// plate, D is cancelled with 'X', and the AGUA item of A has no fueling and drops out of the inner
// join. A and E are left, E with situ 'N', which the condition accepts just like null.
TEST_F(VendaDaoIntegracoesTest, LitresOfAPlateBindThePlateAndCountOnlyItsFuelingsOfThoseDays) {
    // The items refer to fuelings by number, and the query joins them, so 1001 and 1005 have to
    // exist in the seed data. Without them the sums below would come out smaller.
    db.Exec(
        "INSERT INTO pedido (codi, placa, dtfiscal, situ) VALUES "
        "('A', 'ABC1D23', current_date, NULL), ('B', 'ABC1D23', current_date - 40, NULL), "
        "('C', 'XYZ9K87', current_date, NULL), ('D', 'ABC1D23', current_date, 'X'), "
        "('E', 'ABC1D23', current_date - 2, 'N');"
        "INSERT INTO itemped (pedido, codpec, quant, idabast) VALUES "
        "('A', 'GC', 10.5, 1001), ('A', 'AGUA', 5, NULL), ('B', 'GC', 7, 1002), ('C', 'GC', 3, 1003), "
        "('D', 'GC', 2, 1004), ('E', 'GC', 1.25, 1005)");
    testsupport::StatementLog sent(*con);

    // A and E together: 10.5 + 1.25 = 11.75. The 7 litres of B would be added if the date limit
    // were ignored, and the 2 litres of D if cancelled sales counted.
    EXPECT_DOUBLE_EQ(dao.getSomaLitrosPlacaUltimosDiasParametrizados("ABC1D23", 30), 11.75);
    // With one day the limit is yesterday. E is two days old and falls out, which leaves the 10.5
    // of A.
    EXPECT_DOUBLE_EQ(dao.getSomaLitrosPlacaUltimosDiasParametrizados("ABC1D23", 1), 10.5);
    // A sum over no rows is one row holding null, not an empty result, and the method has to turn
    // that null into 0. The quote in the plate also shows that the statement stays valid with such
    // a value.
    EXPECT_DOUBLE_EQ(dao.getSomaLitrosPlacaUltimosDiasParametrizados("AB'C", 30), 0);

    // Stops here when the number is wrong, since the elements 0 and 2 are read below.
    ASSERT_EQ(sent.sent.size(), 3u);
    const std::string data = plat::FormatDateTime("dd/mm/yyyy", plat::Now() - 30);
    // Only the plate is a parameter. The limit date is calculated in the program and written into
    // the text as day/month/year, so the expected text has to be built with the same format and
    // the same 30 days.
    EXPECT_EQ(sent.sent[0].sql,
              " select sum(iped.quant) as quantidade from pedido ped  inner join itemped iped on iped.pedido  = "
              "ped.codi  inner join abastecimentos abt on abt.controle = iped.idabast  where ped.placa = $1 and "
              "ped.dtfiscal >='" +
                  data + "' and (ped.situ <>'X' or ped.situ is null) ");
    // A bound value is passed as it is, so AB'C keeps its single quote. A doubled quote here would
    // mean that the value had been escaped for use in the text and would then match no plate.
    EXPECT_EQ(sent.sent[0].params, Values{"ABC1D23"});
    EXPECT_EQ(sent.sent[2].params, Values{"AB'C"});
}

namespace {

// The rows of an open query: the named column of each, joined by ",".
std::string Coluna(plat::PgQuery& q, const std::string& coluna) {
    std::string out;
    // Starts with First, so the result does not depend on where the query stood, and leaves the
    // query at its end. The comma is placed only when something has been collected already, so ""
    // means either no rows or rows with nothing but empty values.
    for (q.First(); !q.Eof(); q.Next()) out += (out.empty() ? "" : ",") + q.FieldByName(coluna).AsString();
    return out;
}

// The same joining for a list of sale objects, in list order. An empty list gives "", and a single
// sale gives its code without a comma, which is how the checks below tell one match from several.
std::string Referencias(const TVendaDao::ListaVendas& lista) {
    std::string out;
    for (const auto& v : lista) out += (out.empty() ? "" : ",") + v->ven_ds_referencia;
    return out;
}

// 101 of everything an integration could be waiting for: sales on PDV "01"
// (idq 1) with a loyalty identification, an hour old, each with a SAT coupon;
// 101 items of product "00010" on sale "00000001" (uuid-1); 101 fuelings,
// the seed's marked as sent.
const char* kCentoEUm =
    "INSERT INTO produtos (codpro, nompro, codgru) VALUES ('00010', 'LUBRIFICANTE', 'LUB');"
    "INSERT INTO grupos (codi, grupo) VALUES ('LUB', 'LUBRIFICANTES');"
    "INSERT INTO pedido (codi, pdv, ven_cd_pdv_gerou_venda, ven_ds_identificacao_fidelidade, ven_ts_venda, "
    "ven_ds_uuid, cupom) SELECT lpad(i::text, 8, '0'), '01', 1, '123.456.789-09', localtimestamp - interval '1 "
    "hour', 'uuid-' || i, i::text FROM generate_series(1, 101) i;"
    "INSERT INTO sat (sat_ds_pedido, sat_fl_status) SELECT lpad(i::text, 8, '0'), 'A' FROM generate_series(1, 101) "
    "i;"
    "INSERT INTO itemped (pedido, codpec, quant, valunit, valitem, ven_ds_uuid) SELECT '00000001', '00010', 1, 2, 2, "
    "'uuid-1' FROM generate_series(1, 101);"
    "UPDATE abastecimentos SET abt_bl_integracao_xodoapp = true;"
    "INSERT INTO abastecimentos (bomba, codpro, data, hora) SELECT 3, 'GC', current_date, '10:00' FROM "
    "generate_series(1, 101)";

}  // namespace

// Each case on the seed database, in a transaction rolled back after it.
TEST_F(VendaDaoIntegracoesTest, EdgeCases) {
    // Each case packs everything it observes into one text, so a single comparison covers several
    // calls. The parts are separated by "/" or brackets so that an empty part remains visible, as
    // in "[][1]". The recorder is handed over as well for cases that have to show that nothing was
    // sent.
    struct Caso {
        const char* nome;
        std::string preparo;
        std::function<std::string(TVendaDao&, testsupport::StatementLog&)> obter;
        std::string esperado;
    };
    // Turns the number of recorded statements into text that a case can append to its result, such
    // as " sent 0".
    auto enviados = [](testsupport::StatementLog& s) { return " sent " + std::to_string(s.sent.size()); };
    // The first case follows from COALESCE(max(cupom), 1) + 1: a model without sales gives 1 + 1 =
    // 2 and not 1, while the highest coupon 41 of model 65 gives 42. The other cases carry their
    // reasoning at the calls below.
    const std::vector<Caso> casos = {
        {"NumeroCupomPorModelo of a model without sales",
         "INSERT INTO pedido (codi, ven_ds_modelo, cupom) VALUES "
         "('1', '65', '41')",
         [](TVendaDao& d, auto&) { return d.NumeroCupomPorModelo("59") + "/" + d.NumeroCupomPorModelo("65"); }, "2/42"},
        {"km with an empty plate", "INSERT INTO pedido (codi, placa, km) VALUES ('1', '', 10)",
         [&](TVendaDao& d, auto& s) {
             // The prepared sale has an empty plate and 10 km, so a query would find it and return
             // 10. The expected 0 with no statement sent shows that an empty plate is answered
             // before the database is asked.
             return std::to_string(d.GetKmAnteriorVeiculo("", "")) + "/" + std::to_string(d.GetKmAnterior("", "1")) +
                    enviados(s);
         },
         "0/0 sent 0"},
        {"km truncated; GetKmAnterior with an empty reference finds no earlier sale",
         "INSERT INTO pedido (codi, placa, km, ven_ts_venda) VALUES ('1', 'ABC1D23', 1234.56, localtimestamp)",
         [](TVendaDao& d, auto&) {
             // The stored 1234.56 comes back as 1234, cut and not rounded to 1235.
             // GetKmAnteriorVeiculo leaves out the time condition for an empty reference, so it
             // finds the latest sale of the plate. GetKmAnterior keeps the condition and compares
             // with the time of a sale that does not exist; that comparison is null, no row
             // qualifies and the result is 0.
             return std::to_string(d.GetKmAnteriorVeiculo("ABC1D23", "")) + "/" +
                    std::to_string(d.GetKmAnterior("ABC1D23", ""));
         },
         "1234/0"},
        {"km of the sale before the referenced one",
         "INSERT INTO pedido (codi, placa, km, ven_ts_venda, situ) VALUES ('1', 'ABC1D23', 100, localtimestamp - "
         "interval '2 days', NULL), ('2', 'ABC1D23', 150, localtimestamp - interval '1 day', 'X'), ('3', 'ABC1D23', "
         "200, localtimestamp, NULL)",
         [](TVendaDao& d, auto&) {
             // Sale 2 is nearer in time, but its situ 'X' excludes it, and sale 3 is excluded
             // because the time comparison is strict. That leaves the 100 km of sale 1 for both
             // methods; 150 or 200 would point at the condition that failed.
             return std::to_string(d.GetKmAnteriorVeiculo("ABC1D23", "3")) + "/" +
                    std::to_string(d.GetKmAnterior("ABC1D23", "3"));
         },
         "100/100"},
        {"readNotaSaida of an unknown number", "INSERT INTO pedido (codi, ven_cd_nota_saida) VALUES ('1', 5)",
         [](TVendaDao& d, auto&) {
             // An unknown number gives an object with an empty reference, not a null pointer,
             // since the result is used here without a test. Callers have to look at the reference
             // to know whether a sale was found.
             return "[" + d.readNotaSaida(6)->ven_ds_referencia + "][" + d.readNotaSaida(5)->ven_ds_referencia + "]";
         },
         "[][1]"},
        {"a sale paid in part with a promissory note",
         "INSERT INTO pedido (codi, placa, km, clie, valortotal) VALUES ('1', 'ABC1D23', 1500.7, '000002', 80), "
         "('2', 'ABC1D23', 10, '000002', 5);"
         "INSERT INTO itemped (pedido, codpec, cstsai) VALUES ('1', 'GC', '060'), ('2', 'GC', '000');"
         "INSERT INTO prazos (codpra, nompra, tpprazo, ativo) VALUES ('011', 'NOTA', ' NOTAS ', 'S'), "
         "('001', 'DINHEIRO', 'DINHEIRO', 'S');"
         "INSERT INTO formaspagrecebida (pedido, codpra, nomeforma, valor) VALUES ('1', '011', 'NOTA', 50), "
         "('1', '001', 'DINHEIRO', 30), ('2', '011', 'TROCO', 5)",
         [](TVendaDao& d, auto&) {
             // The payment kind is stored as ' NOTAS ' with blanks around it, so finding the sale
             // depends on the trimming in the query. The cash part of 30 does not get in the way,
             // as one qualifying payment is enough.
             auto v = d.getDadosNotaPromissoria("1");
             // The four digits are promissory note for sale 1 and sale 2, then tax code 060 for
             // both: 1, 0, 1, 0. Sale 2 fails the first because its payment is named TROCO, which
             // the query leaves out, so its object comes back empty. The reference of sale 1 is
             // empty as well although the sale was found, because the query does not select CODI.
             // The 1500.7 km keep their decimal here, unlike in the two km methods.
             return std::to_string(d.temPromissoria("1")) + std::to_string(d.temPromissoria("2")) +
                    std::to_string(d.temItemComCST("1", "060")) + std::to_string(d.temItemComCST("2", "060")) + " " +
                    v->ven_ds_placa + " " + plat::FloatToStr(v->ven_cd_km, '.') + " " + v->cli_ds_referencia + " [" +
                    v->ven_ds_referencia + "] [" + d.getDadosNotaPromissoria("2")->ven_ds_placa + "]";
         },
         "1010 ABC1D23 1500.7 000002 [] []"},
        {"single values without a row", "",
         [](TVendaDao& d, auto&) {
             // With no sales at all the text result is empty and the two tests are false. Those
             // two use count(*) > 0, so the server does return a row for them, holding false.
             return d.getConsultarVendaPendenteSat() + "/" + std::to_string(d.temItemComCST("1", "060")) + "/" +
                    std::to_string(d.temPromissoria("1"));
         },
         "/0/0"},
        {"a sale whose only item is a fueling",
         "INSERT INTO funcionarios (matr, cartaoidentfid) VALUES ('7', NULL);"
         "INSERT INTO pedido (codi, pdv, ven_cd_pdv_gerou_venda, vendedor) VALUES ('F1', '01', 1, '7');"
         "INSERT INTO itemped (pedido, codpec, idabast) VALUES ('F1', 'GC', 1001)",
         [](TVendaDao& d, auto&) {
             // The only item of the sale belongs to a fueling, and the variant called with false
             // asks for at least one item without one, so the sale is missing from the first list
             // and present in the second. The seller's card is null, which makes coalesce fall
             // back to the registration '7'.
             auto sem = d.getVendaPendenteClubPetroFidelidade(false);
             auto com = d.getVendaPendenteClubPetroFidelidade(true);
             return "[" + Coluna(*sem, "vendedor") + "][" + Coluna(*com, "vendedor") + "]";
         },
         "[][7]"},
        {"101 pending rows", kCentoEUm,
         [](TVendaDao& d, auto&) {
             // 101 rows is one more than the largest limit, so a limit of 100 shows as 100 and an
             // absent one as 101. The first two methods stop at a single sale, the next three at
             // 100, and the fuelings and item lists are not limited. The fueling query joins
             // empresa without a condition, so its 101 also depends on the seed having exactly one
             // such row.
             std::vector<std::size_t> n = {
                 d.getVendaPendentePremmia().size(),
                 d.getVendaPendenteOnFacil().size(),
                 static_cast<std::size_t>(d.getVendaPendenteClubPetroGestaoMeta()->RecordCount()),
                 static_cast<std::size_t>(d.getVendaPendenteAgrisal()->RecordCount()),
                 static_cast<std::size_t>(d.getVendaPendenteFarol()->RecordCount()),
                 static_cast<std::size_t>(d.getAbastecimentoPendenteXodo()->RecordCount()),
                 static_cast<std::size_t>(d.getItensVendaGestaoClubPetroFidelidade("uuid-1", true)->RecordCount()),
                 static_cast<std::size_t>(d.getItensVendaGestaoMetaClubPetro("uuid-1")->RecordCount()),
                 static_cast<std::size_t>(d.getItensVendaFarol("uuid-1")->RecordCount())};
             std::string out;
             // Puts a blank after each number, the last one included, which is why the expected
             // text ends in a blank.
             for (auto v : n) out += std::to_string(v) + " ";
             return out;
         },
         "1 1 100 100 100 101 101 101 101 "},
        {"cancellation lists: Marka takes 'N', MercaFacil and NoveNove 'S'",
         "INSERT INTO pedido (codi, situ, ven_fl_pedido_finalizado, pdv, ven_fl_integracao_marka, "
         "ven_fl_integracao_mercafacil, ven_fl_integracao_novenove) VALUES ('C1', 'X', 'S', '01', 'N', 'N', 'N'), "
         "('C2', 'X', 'S', '01', 'S', 'S', 'S'), ('C3', 'X', 'S', '02', 'N', 'S', 'S')",
         [](TVendaDao& d, auto&) {
             // C1 carries 'N' in all three flags and C2 'S', so the results C1, C2 and C2 show
             // which value each list asks for. C3 would qualify for every one of the lists but
             // belongs to PDV "02", so it appears only if the PDV condition is lost.
             return Referencias(d.getVendaPendenteCanceladaMarka("01")) + "/" +
                    Referencias(d.getVendaPendenteCanceladaMercaFacil("01")) + "/" +
                    Referencias(d.getVendaPendenteCanceladaNoveNove("01"));
         },
         "C1/C2/C2"},
        {"provider_info and Farol's cupom and prodCode",
         std::string(kCentoEUm) +
             ";UPDATE pedido SET cupom = '123', ven_ts_venda = localtimestamp WHERE codi = '00000042'",
         [](TVendaDao& d, auto&) {
             // Fields are read straight from the first row, without moving through the result.
             // That is enough for provider_info, which is put together from constants and is the
             // same in each row.
             auto meta = d.getVendaPendenteClubPetroGestaoMeta();
             // The setup gives sale "00000042" the current time while the others are an hour old,
             // so it comes first. Its cupom is made of the first five digits of the company's
             // CNPJ, the PDV code and the coupon number: 12345, 01 and 123 joined by "_".
             auto farol = d.getVendaPendenteFarol();  // the newest first
             // The product code "00010" is cast to integer and back to text, so its leading zeros
             // are gone and the result is 10.
             auto itens = d.getItensVendaFarol("uuid-1");
             return meta->FieldByName("provider_info").AsString() + " " + farol->FieldByName("idVenda").AsString() +
                    " " + farol->FieldByName("cupom").AsString() + " " + itens->FieldByName("prodCode").AsString();
         },
         "Vorantel26.04.5.1 00000042 12345_01_123 10"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The setup, the calls and the rollback have to share one session, so everything in this
        // loop goes through con. Declared inside the loop, the transaction ends with each case,
        // and the next one starts from the seed data again and may reuse the same codes.
        plat::PgTransaction t(*con);
        // One text may hold several statements separated by semicolons. A case that needs no rows
        // leaves it empty, and then nothing is executed.
        if (!c.preparo.empty()) con->ExecSQL(c.preparo);
        // Created after the setup, so that the setup's own statements do not count in the cases
        // that expect "sent 0".
        testsupport::StatementLog sent(*con);
        EXPECT_EQ(c.obter(dao, sent), c.esperado);
    }
}

// A null flag would keep its sale out of the "= false" lists for good: the
// schema gives none.
TEST_F(VendaDaoIntegracoesTest, FlagsTestedWithFalseAreNotNullAndDefaultFalse) {
    // Each flag is one that a pending or cancelled list compares with false. In SQL null = false
    // is null and not true, so such a row would be left out without an error. A new flag tested
    // this way belongs in this list and needs the same column definition.
    const std::vector<std::pair<std::string, std::string>> flags = {
        {"pedido", "ven_bl_integracao_premmia"},
        {"pedido", "ven_bl_integracao_onfacil"},
        {"pedido", "ven_bl_integracao_clubpetro"},
        {"pedido", "ven_bl_cancelada_clubpetro"},
        {"pedido", "ven_bl_integracao_fidelidade_clubpetro"},
        {"pedido", "ven_bl_integracao_agrisal"},
        {"pedido", "ven_bl_integracao_farol"},
        {"pedido", "ven_bl_sinapseapis"},
        {"pedido", "ven_bl_enviado_pontocash"},
        {"pedido", "ven_bl_enviado_cancelado_pontocash"},
        {"pedido", "ven_bl_acumulo_enviado_cibus"},
        {"pedido", "ven_bl_enviado_cancelamento_cibus"},
        {"abastecimentos", "abt_bl_integracao_xodoapp"},
    };
    for (const auto& [tabela, coluna] : flags) {
        SCOPED_TRACE(coluna);
        // Joins type, nullability and default into one text. If the column had no default the
        // whole expression would be null, because || with a null gives null, so a missing default
        // fails just like a wrong one.
        EXPECT_EQ(Ler("select data_type || ' ' || is_nullable || ' ' || column_default from information_schema.columns "
                      "where table_name = '" +
                      tabela + "' and column_name = '" + coluna + "'"),
                  "boolean NO false");
        // An UPDATE on a table without rows breaks no constraint and succeeds. For pedido, where
        // this test has no sale yet, an INSERT with an explicit NULL therefore follows. The
        // fuelings are seeded, so for them the UPDATE alone already meets the constraint. No
        // transaction is open, so a failed statement does not block the next round.
        try {
            con->ExecSQL("UPDATE " + tabela + " SET " + coluna + " = NULL");
            if (tabela == "pedido") db.Exec("INSERT INTO pedido (codi, " + coluna + ") VALUES ('N1', NULL)");
            // Reached only if none of the statements threw, which means the column took the null.
            ADD_FAILURE() << "null accepted";
        } catch (const plat::EDatabaseError& e) {
            // SQLSTATE 23502 is PostgreSQL's not-null violation. Checking the code keeps other
            // failures, such as a misspelled column, from passing as the expected refusal.
            EXPECT_EQ(e.SqlState(), "23502");
        }
    }
    // A sale written without them is pending everywhere.
    db.Exec(
        "INSERT INTO pedido (codi, ven_ds_identificacao_fidelidade, ven_ts_venda, situ, ven_fl_pedido_finalizado, pdv, "
        "ven_cd_id_pontocash) VALUES ('00000042', '123', localtimestamp - interval '1 hour', 'X', 'S', '01', 5)");
    // The insert names none of the flags, so each list finds the sale through the defaults. This
    // one also needs the loyalty identification and an age over 30 minutes, which the hour
    // supplies; it has no condition on situ, so the cancelled sale still counts.
    EXPECT_EQ(Referencias(dao.getVendaPendentePremmia()), "00000042");
    // Here the sale qualifies by its 'X', the finished mark 'S', PDV "01" and a PontoCash id that
    // is not null, together with the default of the flag for sent cancellations.
    EXPECT_EQ(Referencias(dao.getVendaPendenteCanceladaPontoCash("01")), "00000042");
    // This list uses the same flag as the authorised one and differs by asking for 'X', so the
    // default false is again what lets the sale in.
    EXPECT_EQ(Referencias(dao.getVendaPendenteCanceladaSinapseapis("01")), "00000042");
}

// The client-dataset queries of the sales (built with the JSON client
// dataset) find every table and column they name in the station schema.
TEST_F(VendaDaoIntegracoesTest, ClientDatasetQueriesFindTheirTablesAndColumns) {
    // Sale 1 of model SE and sale 2 of model 59 are meant for one query each, and the SAT row with
    // number 5 is needed because the second query asks for a number above 0. The payment term is
    // of type CARTÃO so that it matches the join with the card kinds. Customer "000002" is not
    // inserted here, so the inner joins rely on the seed for it.
    db.Exec(
        "INSERT INTO pedido (codi, clie, ven_ds_modelo, pdv, vendedor, dtfiscal, cupom, dtem, turno) VALUES "
        "('1', '000002', 'SE', '01', '7', '10/05/2026', '12', '10/05/2026', '1'), "
        "('2', '000002', '59', '01', '7', '10/05/2026', '12', '10/05/2026', '1');"
        "INSERT INTO sat (sat_ds_pedido, sat_cd_numero) VALUES ('2', 5);"
        "INSERT INTO fechacaixa VALUES ('10/05/2026', '01', '1', 'S');"
        "INSERT INTO prazos (codpra, nompra, tpprazo, ativo) VALUES ('011', 'CARTAO', 'CARTÃO', 'S');"
        "INSERT INTO clientes_prazo VALUES ('000002', '011', 'S')");
    // The filters shared by the two sales queries. The text begins with AND, so it can only follow
    // an existing WHERE, and it ends with ORDER BY, so nothing may be added after it. The date
    // '31/05/2026' is valid only when the server reads the day first, and the customer's name in
    // the seed has to contain TESTE in some mix of capitals.
    const std::string filtros =
        " AND PEDIDO.PDV = '01' AND PEDIDO.VENDEDOR = '7' AND PEDIDO.DTFISCAL >= '01/05/2026'  AND PEDIDO.DTFISCAL <= "
        "'31/05/2026'  AND PEDIDO.CUPOM like '%12%' AND CLIENTES.CLI_NOME_A ILIKE '%TESTE%' ORDER BY VEN_TS_VENDA ";
    // Each: the statement, then the third and the first field of its first row.
    const std::vector<std::pair<std::string, std::string>> consultas = {
        {"SELECT PEDIDO.DTFISCAL,        PEDIDO.SITU,        PEDIDO.CODI,        PEDIDO.CUPOM,        "
         "CLIENTES.CLI_NOME_A,        PEDIDO.VALORTOTAL,        PEDIDO.placa,        FECHACAIXA.fechado as "
         "CAIXA_FECHADO,        PEDIDO.ven_cd_venda FROM PEDIDO INNER JOIN CLIENTES ON CLIENTES.CLI_COD_A = "
         "PEDIDO.CLIE LEFT  JOIN FECHACAIXA ON PEDIDO.dtem = FECHACAIXA.dtmov AND PEDIDO.pdv = FECHACAIXA.codpdv AND "
         "PEDIDO.TURNO = FECHACAIXA.TURNO WHERE PEDIDO.VEN_DS_MODELO = 'SE'  AND PEDIDO.SITU IS NULL " +
             filtros,
         "110/05/2026"},
        {"SELECT PEDIDO.DTFISCAL,        PEDIDO.SITU,        PEDIDO.CODI,        PEDIDO.CUPOM,        "
         "CLIENTES.CLI_NOME_A,        PEDIDO.VALORTOTAL,        PEDIDO.placa,        FECHACAIXA.fechado as "
         "CAIXA_FECHADO,        sat_cd_numero,        sat_fl_status,        CLIENTES.IDQ as CLI_CD_CLIENTE,        "
         "PEDIDO.ven_cd_pdv_gerou_venda,        PEDIDO.ven_ts_venda,        PEDIDO.ven_cd_venda,        "
         "CLIENTES.cli_fl_cliente_identificado,        SAT.sat_fl_brenquil,        SAT.SAT_CD_SAT,        "
         "SAT.sat_cd_sat_equipamento FROM PEDIDO INNER JOIN CLIENTES    ON CLIENTES.CLI_COD_A = PEDIDO.CLIE LEFT JOIN "
         "SAT          ON SAT.sat_ds_pedido = PEDIDO.CODI LEFT JOIN FUNCIONARIOS ON PEDIDO.VENDEDOR = "
         "FUNCIONARIOS.MATR LEFT JOIN FECHACAIXA   ON PEDIDO.dtem = FECHACAIXA.dtmov AND PEDIDO.pdv = "
         "FECHACAIXA.codpdv AND PEDIDO.TURNO = FECHACAIXA.TURNO WHERE PEDIDO.VEN_DS_MODELO = '59'  AND PEDIDO.SITU IS "
         "NULL  AND COALESCE(sat_cd_numero, 0) > 0  " +
             filtros,
         "210/05/2026"},
        // The card-type pieces shortened to two kinds.
        {"SELECT CLIENTES_PRAZO.CODPRA as pra_ds_referencia, PRAZOS.NOMPRA as pra_ds_prazo, PRAZOS.TPPRAZO as "
         "pra_fl_tipo, \rcast(coalesce(TIPOS.TIPO_PRAZO, 'T') as varchar(1)) as pra_ds_tipo_cartao,\rcast(case "
         "TIPOS.TIPO_PRAZO  when 'T' then 'TODOS' when 'C' then 'CREDITO' else '' end as varchar(30)) as "
         "pra_ds_descricao_tipo_cartao, \rcast(0.00 as NUMERIC(18,9)) as FatorDesconto, cast('N' as varchar(1)) as "
         "PossuiPrecoDiferenciado FROM CLIENTES_PRAZO INNER JOIN PRAZOS ON (CLIENTES_PRAZO.CODPRA = PRAZOS.CODPRA) "
         "\rLEFT JOIN (select 'T' as TIPO_PRAZO, 0 as TP_ORDEM, 'TODOS' as TP_DESCRICAO union all select 'C', 1, "
         "'CREDITO') as TIPOS \r     ON ((RTRIM(LTRIM(PRAZOS.TPPRAZO)) = 'CARTÃO') or (RTRIM(LTRIM(PRAZOS.TPPRAZO)) = "
         "'TEF')) \rWHERE CLIENTES_PRAZO.CLIENTE = '000002'  AND PRAZOS.ATIVO = 'S'   AND PRAZOS.CODPRA <> '004' ORDER "
         "BY CLIENTES_PRAZO.PADRAO DESC,CLIENTES_PRAZO.CODPRA, TP_ORDEM",
         "CARTÃO011"},
    };
    // The statements are run as written, without the data-access object, so a table or column
    // missing from the schema makes Open fail and ends the test with the server's message.
    for (const auto& [sql, chave] : consultas) {
        SCOPED_TRACE(sql.substr(0, 60));
        plat::PgQuery q(*con);
        q.Open(sql);
        // An ASSERT because the fields are read next. It also shows that the joins and filters
        // match the prepared rows, which a check of the column names alone would not.
        ASSERT_FALSE(q.Eof());
        // The third field comes first: sale code "1" and date "10/05/2026" make "110/05/2026", and
        // the term query gives "CARTÃO" and "011". The card term joins to both kinds and yields
        // two rows, but they agree in these two fields, so the key does not depend on which of
        // them is first.
        EXPECT_EQ(q.Fields(2).AsString() + q.Fields(0).AsString(), chave);
    }
}
