// The client-dataset packets of the products' data-access object: the data of
// products, the price table, the sale screen's product, group and sub-group
// lists and the fuel price table. Each statement goes through ConsultarSql
// (translated, without the object's name); the values the calling program
// sends as JSON are bound or quoted, never written as they come.
#include <cmath>
#include <limits>

#include "domain/ucProdutoDao.h"
#include "framework/ucGlobal.h"
#include "framework/ucUtilsSQL.h"
#include "framework/ucUtilsXE.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace {

std::string Campo(const std::string& psJson, const std::string& psCampo) {
    return TGenericDAOBase::getCampoJsonString(psJson, psCampo, "");
}

// A stock code as the statement binds it: none when not given, so the PDV's
// sum is empty instead of the server refusing an empty number.
plat::PgParamValue Estoque(const std::string& cdEstoque) {
    if (plat::Trim(cdEstoque).empty()) return plat::PgParamValue();
    return plat::PgParamValue(cdEstoque);
}

// A JSON number that is whole; anything else (absent, text, fraction) is 0.
int64_t InteiroJson(const std::string& psJson, const std::string& psCampo) {
    const plat::FieldValue v = UtilsXE::getCampoJson(psJson, psCampo);
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // Dates come as days too: only a whole value in range counts.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e15) return static_cast<int64_t>(*d);
    }
    return 0;
}

// The bar codes of the product (the main one first) and its stock sums over
// the balances joined as s; :CD_ESTOQUE is the PDV's stock. Kept in
// sub-selects and conditional sums so neither multiplies the other's rows.
std::string ColunasEstoque(bool pbTotalComZero) {
    const std::string total = pbTotalComZero ? "coalesce( sum( s.sle_vl_estoque ) , 0)" : "sum( s.sle_vl_estoque )";
    return " ( SELECT string_agg( pcb.cbarra , ' / ' order by pcb.pcb_bl_principal desc, pcb.cbarra ) FROM "
           "produto_cbarra pcb WHERE pcb.codproduto = TProduto.pro_ds_referencia ) as lista_codigo_de_barras ,  "
           "cast( " +
           total +
           " as numeric(18,4)) as estoque_total ,  "
           "cast( sum( case when s.sle_cd_estoque = :CD_ESTOQUE then s.sle_vl_estoque end ) as numeric(18,4)) as "
           "estoque_pdv ,  "
           "cast( sum( s.sle_vl_padrao ) as numeric(18,4)) as estoque_padrao ,  "
           "cast( sum( s.sle_vl_padrao - s.sle_vl_estoque ) as numeric(18,4)) as quantidade_repor ";
}

const char* const kJuncaoSaldo = " LEFT JOIN saldo_estoque s ON s.sle_cd_produto = TProduto.pro_cd_produto ";

// A product shown on the touch screen: for sale, priced and placed.
const char* const kProdutoNaTela =
    " TProduto.pro_fl_tipo in ('PRODUTO', 'KIT')  AND TProduto.pun_vl_preco_venda > 0  AND "
    "TProduto.pro_cd_posicao_touch > 0  AND TProduto.pun_fl_ativo = 'S' ";

}  // namespace

std::string TProdutoDao::ConsultaDadosProduto(const std::string& psFiltro) {
    return ConsultarSql(" SELECT * FROM TProduto " + psFiltro, false, false);
}

std::string TProdutoDao::ConsultarTabela(const std::string& psParametro) {
    const std::string filtro = Campo(psParametro, "FiltroSQL");
    std::string sql =
        " SELECT TProduto.pro_ds_referencia ,  TProduto.pro_ds_produto ,  TProduto.pro_cd_produto ,  "
        "TProduto.pro_ds_unidade_medida_venda ,  TProduto.pun_vl_preco_venda ,  TProduto.pro_fl_tipo , " +
        ColunasEstoque(false) + ",  TProduto.pun_ds_fabricante  FROM TProduto " + kJuncaoSaldo +
        " WHERE TProduto.pun_vl_preco_venda > 0  AND TProduto.pun_fl_ativo = 'S' ";
    // Written by the calling program: appended as it comes.
    if (!plat::Trim(filtro).empty()) sql += " and " + filtro + " ";
    sql +=
        " GROUP BY TProduto.pro_ds_referencia ,  TProduto.pro_ds_produto ,  TProduto.pro_cd_produto ,  "
        "TProduto.pro_ds_unidade_medida_venda ,  TProduto.pun_vl_preco_venda ,  TProduto.pro_fl_tipo ,  "
        "TProduto.pun_ds_fabricante  ORDER BY TProduto.pro_ds_referencia ";
    return ConsultarSql(sql, plat::PgParams{{"CD_ESTOQUE", Estoque(Campo(psParametro, "CdEstoque"))}}, false, false);
}

std::string TProdutoDao::ConsultarListaProdutos(const std::string& psParametro) {
    const std::string grupo = Campo(psParametro, "CodigoGrupo");
    const std::string produto = Campo(psParametro, "CodigoProduto");
    const std::string subGrupo = Campo(psParametro, "CodigoSubGrupo");
    const std::string abastecimento = std::to_string(InteiroJson(psParametro, "CodigoAbastecimento"));
    plat::PgParams params{{"CD_ESTOQUE", Estoque(Campo(psParametro, "CdEstoque"))}};

    std::string sql =
        " SELECT TProduto.pro_cd_imagem_touch as pro_cd_imagem_touch ,  g.imagemtouch as gru_cd_imagemtouch ,  "
        "TProduto.pro_cd_posicao_touch ,  " +
        abastecimento +
        " as CodigoAbastecimento ,  "
        "( SELECT cast( coalesce( sum( i.quant ) , 0) as float) FROM itemped i WHERE i.codpec = "
        "TProduto.pro_ds_referencia ) as Quantidade ,  "
        "TProduto.pro_ds_referencia ,  TProduto.pro_ds_produto ,  TProduto.pro_cd_produto ,  "
        "TProduto.pro_ds_unidade_medida_venda ,  TProduto.pro_cd_quant_compl_sem_cobr ,  "
        "case when a.controle is not null then a.pu else round( TProduto.pun_vl_preco_venda , 2) end as "
        "pun_vl_preco_venda , " +
        ColunasEstoque(true) + ",  produtos.pro_cd_imagem  FROM TProduto " + kJuncaoSaldo +
        " LEFT JOIN grupos g ON g.codi = TProduto.pro_ds_grupo "
        " LEFT JOIN abastecimentos a ON a.controle = " +
        abastecimento + "  AND a.codpro = TProduto.pro_ds_referencia ";
    if (!produto.empty())
        sql += " WHERE TProduto.pro_ds_referencia = " + QuotedStr(produto) + " ";
    else
        sql += std::string(" WHERE ") + kProdutoNaTela;
    if (!grupo.empty()) sql += " AND TProduto.pro_ds_grupo = " + QuotedStr(grupo) + " ";
    if (!subGrupo.empty()) {
        sql +=
            " AND ( TProduto.pro_cd_produto_sub_grupo = :SUB_GRUPO  or TProduto.pro_cd_produto_sub_grupo_b = "
            ":SUB_GRUPO  or TProduto.pro_cd_produto_sub_grupo_c = :SUB_GRUPO ) ";
        params.Add("SUB_GRUPO", subGrupo);
    }
    sql +=
        " GROUP BY TProduto.pro_cd_imagem_touch ,  g.imagemtouch ,  TProduto.pro_cd_posicao_touch ,  "
        "TProduto.pro_ds_referencia ,  TProduto.pro_ds_produto ,  TProduto.pro_cd_produto ,  "
        "TProduto.pro_ds_unidade_medida_venda ,  TProduto.pro_cd_quant_compl_sem_cobr ,  "
        "TProduto.pun_vl_preco_venda ,  a.controle ,  a.pu ,  produtos.pro_cd_imagem  "
        "ORDER BY TProduto.pro_cd_posicao_touch ,  TProduto.pro_ds_referencia ";
    return ConsultarSql(sql, params, false, false);
}

std::string TProdutoDao::ConsultarListaGrupos(const std::string&) {
    return ConsultarSql(std::string(" SELECT g.imagemtouch as gru_cd_imagemtouch ,  g.codi as gru_ds_referencia ,  "
                                    "g.grupo as gru_ds_grupo ,  g.idq as gru_cd_grupo ,  g.pgr_cd_imagem ,  "
                                    "0 as psg_cd_produto_sub_grupo_pai  FROM grupos g  WHERE exists ( SELECT 1 "
                                    "FROM TProduto  WHERE TProduto.pro_ds_grupo = g.codi  AND ") +
                            kProdutoNaTela + ")  ORDER BY g.imagemtouch ,  g.grupo ",
                        false, false);
}

std::string TProdutoDao::ConsultarListaSubGrupos(const std::string& psParametro) {
    const std::string codigo = SomenteNumeros(psParametro);
    if (codigo.empty())
        throw plat::EConvertError("'" + psParametro + "' não informa o código do grupo ou do sub-grupo");
    const std::string coluna = psParametro.find('g') != std::string::npos
                                   ? "psg.psg_cd_produto_sub_grupo_pai = 0 and psg.psg_cd_produto_grupo"
                                   : "psg.psg_cd_produto_sub_grupo_pai";
    // Digits only: the code may be written into the text.
    return ConsultarSql(
        std::string(" SELECT cast( '' as char(10)) as gru_ds_referencia ,  psg.psg_ds_produto_sub_grupo as "
                    "gru_ds_grupo ,  psg.psg_cd_produto_sub_grupo as gru_cd_grupo ,  psg.psg_cd_imagem as "
                    "pgr_cd_imagem ,  psg.psg_cd_produto_sub_grupo_pai  FROM produto_sub_grupo psg  WHERE ") +
            coluna + " = " + codigo +
            "  AND exists ( SELECT 1 FROM TProduto  WHERE ( TProduto.pro_cd_produto_sub_grupo = "
            "psg.psg_cd_produto_sub_grupo  or TProduto.pro_cd_produto_sub_grupo_b = psg.psg_cd_produto_sub_grupo  or "
            "TProduto.pro_cd_produto_sub_grupo_c = psg.psg_cd_produto_sub_grupo )  AND " +
            kProdutoNaTela + ")  ORDER BY psg.psg_ds_produto_sub_grupo ",
        false, false);
}

void TProdutoDao::consultarPrecosTabelaPreco(plat::MemDataset& pCds) {
    // ORDER BY 1 is the constant selecao: the reference keeps the list stable.
    pCds.SetXMLData(ConsultarSql(
        " SELECT cast( 'N' as varchar(1)) as selecao ,  CODPRO ,  NOMPRO ,  VALVENDA ,  PRECO ,  "
        "pun_vl_tabela_preco as app_vl_tabela_preco ,  pun_vl_tabela_preco as app_vl_tabela_preco_anterior ,  "
        "pun_vl_preco_venda_c as app_vl_preco_venda_c ,  pun_vl_preco_venda_c as app_vl_preco_venda_anterior_c  "
        "FROM produtos  WHERE codgru = '001'  AND ativo = 'S'  ORDER BY 1 ,  CODPRO ",
        false, false));
}
