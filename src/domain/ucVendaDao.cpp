/*
 * Turns each request into one SQL statement and hands the answer back in one of three shapes: a
 * sale filled by ReadObject, a single value taken from the first field, or an open query that
 * passes to the caller. Nothing is cached between calls, so each answer reflects the database at
 * that moment. The statements only read, except that getProximoReferencia advances a sequence.
 * Several share conditions that have to change together, above all the promissory-note pair and
 * the two km look-ups.
 */
#include "domain/ucVendaDao.h"

#include "framework/ucUtilsSQL.h"
#include "platform/DateTime.h"

namespace {

// Kept on one line, blank runs included, exactly as the station's other
// programs run it. The company table is joined without a condition: it holds
// the station's single row.
const char* kSqlPendenteSemParar =
    " select a.controle,         u.unn_cd_codigo_sem_parar as codigosemparar,         a.data||'T'||a.hora as "
    "datahora,         a.encerrante_automacao as encerrante,         a.bomba as bomba,         "
    "coalesce(b.bic_ds_sensor_idf,b.bom_ds_referencia) as bom_ds_referencia,         p.codigo_anp,         "
    "a.total,         a.pu,         trunc(a.litros,2) as litros,         bic_ds_ip_sem_parar  from     "
    "abastecimentos a     inner join bombas b on b.codbom = a.bomba     inner join produtos p on p.codpro = "
    "a.codpro,     empresa u where a.abt_cd_status_sem_parar = 1   and a.imprimiu is null   and "
    "b.bic_bl_sem_parar   and a.abt_ts_abastecimento >= (current_timestamp - interval '15 minutes')   and "
    "bic_ds_ip_sem_parar is not null";

}  // namespace

// The litres are cut, not rounded, to two places: 10.239 becomes 10.23. The nozzle's sensor code
// takes precedence over bom_ds_referencia, which is used only when the sensor code is null. Since
// || yields null when either side is null, datahora needs both date and time.
std::unique_ptr<plat::PgQuery> TVendaDao::getAbastecimentoPendenteSemParar() {
    return executaNativa(kSqlPendenteSemParar);
}

// ---- Look-ups ------------------------------------------------------------------

std::unique_ptr<TVenda> TVendaDao::getVendaPorReferencia(const std::string& psReferencia) {
    // The statement uses class and member names, whereas readVenCdVenda names the table itself. A
    // reference that is not found shows as a sale with an empty ven_ds_referencia, so test that
    // and not the pointer.
    return ReadObject("select * from TVenda where TVenda.ven_ds_referencia =" + QuotedStr(psReferencia), true);
}

// There is no ordering, so if several sales carry the same number the database decides which one
// comes back.
std::unique_ptr<TVenda> TVendaDao::readNotaSaida(int pNotaSaida) {
    return ReadObject(" select * from TVenda where TVenda.ven_cd_nota_saida = " + std::to_string(pNotaSaida), true);
}

// Matches the delivery number, not the sale's key; as above, duplicates come in no set order.
std::unique_ptr<TVenda> TVendaDao::readPedidoDelivery(int pPedidoDelivery) {
    return ReadObject(" select * from TVenda where TVenda.ven_cd_delivery_venda = " + std::to_string(pPedidoDelivery),
                      true);
}

// Searches by the numeric ven_cd_venda, a different column from the text key codi.
std::unique_ptr<TVenda> TVendaDao::readVenCdVenda(int pVenCdVenda) {
    return ReadObject("select *   from pedido  where ven_cd_venda = " + std::to_string(pVenCdVenda), true);
}

// The joins repeat the header: 3 items and 2 matching payments give 6 equal rows, of which the
// first is used. A sale without items gives none. The key is not among the selected columns, so
// ven_ds_referencia cannot tell whether a sale was found. The trimming lets a padded TPPRAZO still
// match.
std::unique_ptr<TVenda> TVendaDao::getDadosNotaPromissoria(const std::string& psPedido) {
    return ReadObject(
        "SELECT PEDIDO.CLIE,        PEDIDO.PLACA,        PEDIDO.ven_tx_observacao,        PEDIDO.dtem,         "
        "PEDIDO.turno,        PEDIDO.cupom,        PEDIDO.valortotal,        PEDIDO.desconto,        "
        "PEDIDO.ordemabastecimento,        PEDIDO.KM  from PEDIDO       inner join FORMASPAGRECEBIDA on "
        "(FORMASPAGRECEBIDA.PEDIDO = PEDIDO.CODI)       inner join itemped on (itemped.pedido = pedido.codi)       "
        "inner join PRAZOS on (PRAZOS.codpra =  FORMASPAGRECEBIDA.codpra)  where (PEDIDO.CODI = " +
            QuotedStr(psPedido) + ")  " + "   and (FORMASPAGRECEBIDA.VALOR > 0) " +
            "   and (FORMASPAGRECEBIDA.NOMEFORMA <> 'TROCO')  " +
            "   and (ltrim(rtrim(PRAZOS.TPPRAZO)) in ( 'NOTAS' ) ) ",
        true);
}

// ---- Single values -------------------------------------------------------------
// Field 0 of the first row by the field's own conversion; past the end it
// reads as null, so no row gives 0, "" or false.

std::string TVendaDao::getProximoReferencia() {
    // Each call uses up a number, even if the sale is never stored or its transaction is rolled
    // back. Call it once per sale and put the result in ven_ds_referencia before the insert.
    return executaSql("select nextval('pedido_codi_seq') ")->Fields(0).AsString();
}

// With sales at 10:00 (km 1000) and 12:00 (km 1200), referring to the second gives 1000, and an
// empty reference gives 1200. Rows with a SITU value are passed over.
int TVendaDao::GetKmAnteriorVeiculo(const std::string& placa, const std::string& pVenDsReferencia) {
    if (placa.empty()) return 0;
    // COALESCE covers a sale stored without km; a plate without sales is covered by the null-to-0
    // conversion.
    std::string sql = "SELECT COALESCE(PEDIDO.KM,0) FROM PEDIDO WHERE PEDIDO.PLACA    =   " + QuotedStr(placa) +
                      "  AND PEDIDO.SITU IS NULL ";
    // The strict comparison keeps the referenced sale itself out. An unknown reference makes the
    // subquery null, so no row matches and the result is 0.
    if (!pVenDsReferencia.empty())
        sql += "AND ven_ts_venda < (SELECT P.ven_ts_venda  " + std::string("FROM PEDIDO P  ") +
               "WHERE P.codi=  " + QuotedStr(pVenDsReferencia) + "  ) ";
    sql += "order by ven_ts_venda desc " + std::string(" limit 1 ");
    return executaSql(sql)->Fields(0).AsInteger();
}

// The time bound applies in every case here: a reference that matches no sale gives 0, where
// GetKmAnteriorVeiculo drops the bound for an empty one.
int TVendaDao::GetKmAnterior(const std::string& placa, const std::string& pVenDsReferencia) {
    if (placa.empty()) return 0;
    return executaSql("SELECT COALESCE(PEDIDO.KM,0) FROM PEDIDO WHERE PEDIDO.PLACA    =   " + QuotedStr(placa) +
                      "AND SITU IS NULL " + "AND ven_ts_venda < (SELECT P.ven_ts_venda  " + "FROM PEDIDO P  " +
                      "WHERE P.codi=  " + QuotedStr(pVenDsReferencia) + "  ) " + "order by ven_ts_venda desc " +
                      " limit 1 ")
        ->Fields(0)
        .AsInteger();
}

// The count yields a row even when nothing matches, so an unknown sale gives false. One matching
// item is enough.
bool TVendaDao::temItemComCST(const std::string& pVenda, const std::string& psCst) {
    return executaSql(
               "SELECT count(*) > 0  from PEDIDO       inner join itemped on (itemped.pedido = pedido.codi)  where "
               "PEDIDO.CODI = " +
               QuotedStr(pVenda) + "   and cstsai = " + QuotedStr(psCst) + " ")
        ->Fields(0)
        .AsBoolean();
}

// Uses the same joins and conditions as getDadosNotaPromissoria, so true means that look-up finds
// a row; change both together.
bool TVendaDao::temPromissoria(const std::string& pVenDsReferencia) {
    return executaSql(
               "SELECT count(*) > 0  from PEDIDO       inner join FORMASPAGRECEBIDA on (FORMASPAGRECEBIDA.PEDIDO = "
               "PEDIDO.CODI)       inner join itemped on (itemped.pedido = pedido.codi)       inner join PRAZOS on "
               "(PRAZOS.codpra =  FORMASPAGRECEBIDA.codpra)  where (PEDIDO.CODI = " +
               QuotedStr(pVenDsReferencia) + ")  " + "   and (FORMASPAGRECEBIDA.VALOR > 0) " +
               "   and (FORMASPAGRECEBIDA.NOMEFORMA <> 'TROCO')  " +
               "   and (ltrim(rtrim(PRAZOS.TPPRAZO)) in ( 'NOTAS' ) ) ")
        ->Fields(0)
        .AsBoolean();
}

// Returns one key per call, in no set order, and the same sale may come back until it gets a row
// in sat or stops meeting the other conditions. "" means none is waiting.
std::string TVendaDao::getConsultarVendaPendenteSat() {
    // Kept on one line with its blank runs, as the point of sale writes it.
    return executaSql(
               "select                                                                             ped.codi        "
               "                                                           from                                    "
               "                                           pedido ped                                              "
               "                   where                                                                           "
               "   ped.ven_ds_modelo = '59'                                                     and ped.situ is "
               "null                                                           and ped.integracaoweb = 'N'         "
               "                                         and ped.ven_ts_venda <= (current_timestamp - interval '30 "
               "minutes')          and not exists( select  1 from  sat s where  s.sat_ds_pedido = ped.codi  )  "
               "limit 1 ")
        ->Fields(0)
        .AsString();
}

// The cast makes the maximum numeric; as text, "9" would beat "10". A highest coupon of 41 gives
// "42". A coupon that is not a whole number makes the cast fail with a database error. The result
// moves on only once a sale with a higher number is stored.
std::string TVendaDao::NumeroCupomPorModelo(const std::string& pModelo) {
    return executaSql(
               "SELECT \tCOALESCE(max(cast(pedido.cupom as integer)),1) + 1 AS CUPOM FROM PEDIDO where ven_ds_modelo "
               "= " +
               QuotedStr(pModelo))
        ->Fields(0)
        .AsString();
}

double TVendaDao::getSomaLitrosPlacaUltimosDiasParametrizados(const std::string& pPlaca, int pQuantidadeDeDias) {
    // Subtracting a number from the date-time goes back that many days, and the format drops the
    // time, so the first day counts in full: on the 15th, 7 gives the 8th. The database must read
    // dates day first.
    const std::string data = plat::FormatDateTime("dd/mm/yyyy", plat::Now() - pQuantidadeDeDias);
    plat::PgQuery qry(*conexao);
    // The join to abastecimentos leaves out items that are not fuelings. The null test on situ is
    // needed because null <> 'X' is not true in SQL, and sales with no status would otherwise drop
    // out.
    qry.Open(
        " select sum(iped.quant) as quantidade from pedido ped  inner join itemped iped on iped.pedido  = ped.codi  "
        "inner join abastecimentos abt on abt.controle = iped.idabast  where ped.placa = :PLACA and ped.dtfiscal >=" +
            QuotedStr(data) + " and (ped.situ <>'X' or ped.situ is null) ",
        plat::PgParams{{"PLACA", pPlaca}});
    // A sum over no rows still returns one row holding null, which reads as 0. The value is copied
    // before the query is closed.
    const double litros = qry.FieldByName("quantidade").AsFloat();
    qry.Close();
    return litros;
}
