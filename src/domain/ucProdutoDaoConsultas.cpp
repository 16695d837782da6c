// The open queries of the products' data-access object: the sale screen's
// search and best sellers, the plain product list, the price-check list and
// the fleet partner's changed prices.
#include "domain/ucProdutoDao.h"
#include "framework/ucUtilsSQL.h"
#include "platform/TextCodec.h"

namespace {

// The sources and conditions the search and the best sellers share. The
// stock code, the search text and the bar code are bound; the centre of cost
// comes from the PDV's configuration as a quoted pattern.
struct FiltroBusca {
    // Starts with a blank and goes straight after the FROM source, which has to expose TProduto.
    std::string juncoes;
    // Opens with WHERE, so callers may add further conditions with AND.
    std::string condicoes;
    // Has to travel with the two texts: each placeholder in them gets its value here.
    plat::PgParams params;
};

// Builds joins, conditions and parameters together, so a placeholder and its value are added under
// the same test. The last argument decides whether the centre of cost must be linked to the
// product itself.
FiltroBusca MontarFiltro(const std::string& pBuscaTexto, const std::string& pBarCode, const std::string& cdEstoque,
                         const TConfigPistaPDV& vConfPistaPDV, bool pbVinculoCentroCustoProduto) {
    FiltroBusca f;
    // The stock code belongs in the ON clause: a product without a balance in that stock stays in
    // the result with a null quantity, whereas a WHERE condition would drop it.
    f.juncoes =
        " LEFT JOIN saldo_estoque s ON s.sle_cd_produto = TProduto.pro_cd_produto  AND s.sle_cd_estoque = "
        ":CD_ESTOQUE ";
    f.params.Add("CD_ESTOQUE", cdEstoque);
    // Joined just when a bar code is searched, since the join repeats a product for each of its
    // codes. The pcb condition further down depends on the same test.
    if (!pBarCode.empty()) f.juncoes += " LEFT JOIN produto_cbarra pcb ON pcb.codproduto = TProduto.pro_ds_referencia ";
    // The configured text may stand anywhere in the code: '01' matches both '01' and '1012'.
    f.juncoes += " INNER JOIN centrocusto cc ON cc.codcc LIKE " +
                 QuotedStr("%" + vConfPistaPDV.Texto("CENTRO_CUSTO") + "%") +
                 "  INNER JOIN centro_custo_produto ccp ON ccp.codcc = cc.codcc ";
    if (pbVinculoCentroCustoProduto) f.juncoes += " AND ccp.pro_ds_referencia = TProduto.pro_ds_referencia ";
    f.condicoes =
        " WHERE TProduto.pro_fl_tipo = 'PRODUTO'  AND TProduto.pun_vl_preco_venda > 0  AND TProduto.pun_fl_ativo = "
        "'S'  AND TProduto.pro_ds_resumido LIKE :BUSCA_TEXTO ";
    // LIKE is case-sensitive, so the upper-cased text finds descriptions stored in capitals. An
    // empty text becomes '%%', which accepts any description that is not null.
    f.params.Add("BUSCA_TEXTO", "%" + plat::UpperCase(pBuscaTexto) + "%");
    if (!pBarCode.empty()) {
        f.condicoes += " AND pcb.cbarra LIKE :BAR_CODE ";
        // A part of the code is enough: '789' finds '7891234567895'. Being a LIKE pattern, % and _
        // in the input act as wildcards.
        f.params.Add("BAR_CODE", "%" + pBarCode + "%");
    }
    return f;
}

}  // namespace

// Completes the shared filter with the columns of the sale screen and returns the query for the
// caller to walk through.
std::unique_ptr<plat::PgQuery> TProdutoDao::ConsultarProdutos(const std::string& pBuscaTexto,
                                                              const std::string& pBarCode, const std::string& cdEstoque,
                                                              const TConfigPistaPDV& vConfPistaPDV) {
    // The centre-of-cost joins are not tied to the product: they only ask
    // that the configured centre exists and has a product linked.
    FiltroBusca f = MontarFiltro(pBuscaTexto, pBarCode, cdEstoque, vConfPistaPDV, false);
    // DISTINCT folds the repeats that the centre-of-cost and bar-code joins produce. PostgreSQL
    // then demands that the ORDER BY column be in the select list, so pro_ds_referencia must stay
    // there. A discount of null or 0 shows as 'N', one of 5 as 'S'.
    std::string sql =
        " SELECT DISTINCT TProduto.pro_cd_produto ,  TProduto.pro_ds_resumido as pro_ds_produto ,  "
        "TProduto.pun_vl_preco_venda ,  s.sle_vl_estoque as pun_vl_quantidade ,  "
        "TProduto.pun_fl_vende_estoque_negativo ,  TProduto.pro_ds_referencia ,  TProduto.pro_vl_preco_minimo ,  "
        "case when coalesce( TProduto.pds_vl_pr_desconto ,0) = 0 then 'N' else 'S' end as desconto ,  "
        "TProduto.pds_vl_pr_desconto as perdesconto  FROM TProduto " +
        f.juncoes + f.condicoes;
    // Applies when both inputs are empty; any text or bar code searches beyond the touch screen as
    // well.
    if (pBuscaTexto.empty() && pBarCode.empty()) sql += " AND TProduto.pro_cd_posicao_touch > 0 ";
    sql += " ORDER BY TProduto.pro_ds_referencia ";
    return executaSql(sql, f.params);
}

std::unique_ptr<plat::PgQuery> TProdutoDao::ConsultarProdutosVendidos(const std::string& pBuscaTexto,
                                                                      const std::string& pBarCode,
                                                                      const std::string& cdEstoque,
                                                                      const TConfigPistaPDV& vConfPistaPDV) {
    FiltroBusca f = MontarFiltro(pBuscaTexto, pBarCode, cdEstoque, vConfPistaPDV, true);
    // GROUP BY goes by position: the nine columns before the sum. A column added or removed there
    // means renumbering the list.
    const std::string sql =
        " SELECT TProduto.pro_cd_produto ,  TProduto.pro_ds_resumido as pro_ds_produto ,  "
        "TProduto.pun_vl_preco_venda ,  s.sle_vl_estoque as pun_vl_quantidade ,  "
        "TProduto.pun_fl_vende_estoque_negativo ,  TProduto.pro_ds_referencia ,  TProduto.pro_vl_preco_minimo ,  "
        "TProduto.pro_fl_desconto ,  TProduto.pds_vl_pr_desconto as perdesconto ,  "
        "sum( TVendaItem.vei_vl_quantidade ) as Quantidade  FROM TVendaItem  "
        "INNER JOIN TVenda ON TVenda.ven_ds_referencia = TVendaItem.ven_ds_referencia  "
        "INNER JOIN TProduto ON TProduto.pro_ds_referencia = TVendaItem.pro_ds_referencia " +
        f.juncoes + f.condicoes + " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9  ORDER BY Quantidade desc  limit 20";
    return executaSql(sql, f.params);
}

// Inactive products are listed too, with their state in ativo; products without a matching group
// are left out.
std::unique_ptr<plat::PgQuery> TProdutoDao::ConsultarProdutos() {
    return executaSql(
        " SELECT TProduto.pro_cd_produto as codigo ,  TProduto.pro_ds_produto as nome ,  TProduto.pun_fl_ativo as "
        "ativo ,  TProduto.pun_vl_preco_venda as preco ,  TProduto.pun_vl_quantidade as estoque ,  g.grupo as grupo "
        ",  TProduto.pun_fl_vende_estoque_negativo as vende_estoque_negativo  FROM TProduto  INNER JOIN grupos g ON "
        "g.codi = TProduto.pro_ds_grupo  WHERE TProduto.pro_fl_tipo = 'PRODUTO' ");
}

// The price comes twice, as text for display and as a number: 1234.5 gives "1234,50" in PRECO, and
// 0.5 gives "0,50" because the mask forces a digit before the point. Products without a bar code
// do not appear, and the rows are sorted by bar code.
std::unique_ptr<plat::PgQuery> TProdutoDao::ConsultarProdutosBuscaPreco() {
    return executaSql(
        " SELECT pcb.cbarra as CODBAR ,  upper( substring( TProduto.pro_ds_produto from 1 for 50 ) ) as NOME ,  "
        "replace( to_char( TProduto.pun_vl_preco_venda , 'FM999999999990.00') , '.', ',') as PRECO ,  "
        "TProduto.pun_vl_preco_venda as PRECO_BUSCA_PRECO ,  TProduto.pro_cd_produto as cd_produto  FROM TProduto  "
        "INNER JOIN produto_cbarra pcb ON pcb.codproduto = TProduto.pro_ds_referencia  INNER JOIN grupos g ON "
        "g.codi = TProduto.pro_ds_grupo  WHERE TProduto.pun_fl_ativo = 'S'  AND TProduto.pun_vl_preco_venda > 0  "
        "ORDER BY 1");
}

// The WHERE repeats the case because PostgreSQL does not accept the output name valor there. With
// 'B', a table price of 5.79 and a partner price of 5.69 give a row with valor 5.79. A null on
// either side makes <> unknown, so that product is left out, as are all products when the letter
// is none of the three.
std::unique_ptr<plat::PgQuery> TProdutoDao::consultarProdutosProFrotasPrecosModificados() {
    // The company's single row says which of the three prices the partner
    // should have: 'A' the sale price, 'B' the table price, 'C' the price C.
    return executaSql(
        " SELECT p.idq ,  ( case u.unn_fl_preco_pro_frotas when 'A' then p.valvenda when 'B' then "
        "p.pun_vl_tabela_preco when 'C' then p.pun_vl_preco_venda_c end ) as valor ,  p.codigo_anp ,  "
        "ppf.ppf_cd_produto  FROM produtos p  INNER JOIN preco_pro_frotas ppf ON ppf.ppf_cd_produto = p.idq  "
        "CROSS JOIN empresa u  WHERE p.tpprod = 'COMBUSTIVEL'  AND ppf.ppf_vl_preco <> ( case "
        "u.unn_fl_preco_pro_frotas when 'A' then p.valvenda when 'B' then p.pun_vl_tabela_preco when 'C' then "
        "p.pun_vl_preco_venda_c end ) ");
}
