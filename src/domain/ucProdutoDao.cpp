/*
 * Reads product entities and single product facts from the database, one SELECT per call at most.
 * The entity readers hand a finished statement to ReadObject or readList. The value readers run
 * theirs through executaSql or executaNativa and take the value in the same expression, so the
 * query object is gone when the method returns. Text goes in through QuotedStr or as a bound
 * parameter, numbers through std::to_string or bound. Nothing here writes to the database, and no
 * result is kept between calls.
 */
#include "domain/ucProdutoDao.h"

#include "framework/ucUtilsSQL.h"

// One flag for all threads and all data-access objects. A later refusal overwrites it, so its
// value belongs to a particular refusal only if it is read right after it.
std::atomic<bool> ProdutoBloqueadoPorVeiculo{false};

// ---- Entities ----------------------------------------------------------------

std::unique_ptr<TProduto> TProdutoDao::ReadIDQ(int piIDQ) {
    return ReadObject(" SELECT *  FROM TProduto  WHERE TProduto.pro_cd_produto =  " + std::to_string(piIDQ), true);
}

std::unique_ptr<TProduto> TProdutoDao::ReadReferencia(const std::string& pProDsReferencia) {
    return ReadObject(" SELECT *  FROM TProduto  WHERE TProduto.pro_ds_referencia =  " + QuotedStr(pProDsReferencia),
                      true);
}

std::unique_ptr<TProduto> TProdutoDao::readPorCodigoExterno(const std::string& pCodigoExterno) {
    return ReadObject(" SELECT *  FROM Produtos  WHERE Produtos.pro_ds_codigo_externo =  " + QuotedStr(pCodigoExterno),
                      true);
}

// Builds one condition for each value given and joins them with OR, so a product matching either
// one qualifies.
std::unique_ptr<TProduto> TProdutoDao::readPorCodigoPremmiaBarras(const std::string& pCodigoPremmia,
                                                                  const std::string& Barras) {
    // Without either value every product would qualify for the empty code.
    if (pCodigoPremmia.empty() && Barras.empty()) return CreateInstance();
    // Holds one or two conditions: the return above rules out none, which is what makes
    // condicoes[0] valid below.
    std::vector<std::string> condicoes;
    plat::PgParams params;
    if (!pCodigoPremmia.empty()) {
        condicoes.push_back(" produtos.codigo_premmia = :CODIGO_PREMMIA ");
        params.Add("CODIGO_PREMMIA", pCodigoPremmia);
    }
    // The padded comparisons let a 14-digit code find a shorter stored one: 7891234567895 is
    // padded to 07891234567895, which contains the scanned 07891234567895. The unpadded comparison
    // comes first because lpad cuts a text longer than 14 characters.
    if (!Barras.empty()) {
        // strpos, not LIKE: a scanned code holding % or _ matches only as itself.
        condicoes.push_back(
            " ( strpos( pcb.cbarra , :BARRAS ) > 0  or strpos( lpad( pcb.cbarra , 14, '0') , :BARRAS ) > 0  "
            "or strpos( lpad( produtos.brp_ds_ean_br , 14, '0') , :BARRAS ) > 0 ) ");
        params.Add("BARRAS", Barras);
    }
    // The LEFT JOIN keeps products without a bar code in play, so they can still be found by
    // loyalty code or EAN.
    std::string sql =
        " SELECT produtos.*  FROM produtos  LEFT JOIN produto_cbarra pcb ON pcb.codproduto = produtos.codpro  WHERE " +
        condicoes[0];
    if (condicoes.size() > 1) sql += " OR " + condicoes[1];
    sql += " limit 1";
    return ReadObject(sql, true, params);
}

std::vector<std::unique_ptr<TProduto>> TProdutoDao::ReadListaPorTipo(const std::string& pTipo) {
    return readList("SELECT * FROM TProduto  WHERE TProduto.pro_fl_tipo =" + QuotedStr(pTipo) +
                        "  AND TProduto.pun_fl_ativo = " + QuotedStr("S"),
                    true);
}

// The inner joins leave out products without a group or a bar code; a product with three bar codes
// comes back three times. PostgreSQL resolves the bare nompro in ORDER BY to the output column, so
// the sort uses the upper-cased, 50-character name.
std::vector<std::unique_ptr<TProduto>> TProdutoDao::ConsultarProdutosInforlub() {
    // Only the columns the Inforlub catalogue needs, under the mapped names.
    return readList(
        " SELECT pcb.cbarra as codbar,  upper( substring( p.nompro from 1 for 50 ) ) as nompro,  p.uni as UNI,  "
        "p.valvenda as VALVENDA  FROM produtos p  INNER JOIN grupos g ON g.codi = p.codgru  "
        "INNER JOIN produto_cbarra pcb ON pcb.codproduto = p.codpro  WHERE g.pgr_fl_inforlub = 'S'  "
        "AND p.ativo = 'S'  ORDER BY nompro",
        true);
}

// ---- Single values -------------------------------------------------------------
// Field 0 of the first row; past the end it reads as null: 0, "" or false.

int TProdutoDao::RetornaQuantidadeComplementosGratuitos(const std::string& pReferenciaProduto) {
    // An unknown reference gives 0, the same answer as a product with no free complements.
    return executaSql(
               " SELECT TProduto.pro_cd_quant_compl_sem_cobr  FROM TProduto  WHERE TProduto.pro_ds_referencia = " +
               QuotedStr(pReferenciaProduto))
        ->Fields(0)
        .AsInteger();
}

// The inner join means that an unknown product and one without a group both answer false.
bool TProdutoDao::VerificaDisponibilidadeCashBackGrupo(const std::string& pReferencia) {
    return executaSql(
               " SELECT grupos.pgr_bl_cash_back  FROM produtos  INNER JOIN grupos ON produtos.codgru = grupos.codi  "
               "WHERE produtos.codpro = " +
               QuotedStr(pReferencia))
        ->Fields(0)
        .AsBoolean();
}

bool TProdutoDao::VerificaDisponibilidadeDescontoCashBackGrupo(const std::string& pReferencia) {
    return executaSql(
               " SELECT grupos.pgr_bl_resgatar_cash_back  FROM produtos  INNER JOIN grupos ON produtos.codgru = "
               "grupos.codi  WHERE produtos.codpro = " +
               QuotedStr(pReferencia))
        ->Fields(0)
        .AsBoolean();
}

std::string TProdutoDao::CodigoBarraReferencia(const std::string& pProDsReferencia) {
    return executaSql("select cbarra from produto_cbarra where codproduto = " + QuotedStr(pProDsReferencia))
        ->Fields(0)
        .AsString();
}

// With pbSomentePrincipal a product that has no main bar code gives an empty text; without it
// another of its codes can be returned. Descending order puts true ahead of false.
std::string TProdutoDao::CodigoBarraReferenciaPrincipal(const std::string& pProDsReferencia, bool pbSomentePrincipal) {
    std::string sql = "select cbarra from produto_cbarra where codproduto = " + QuotedStr(pProDsReferencia);
    if (pbSomentePrincipal) sql += " and pcb_bl_principal ";
    sql += " order by pcb_bl_principal desc ";
    return executaSql(sql)->Fields(0).AsString();
}

std::string TProdutoDao::DescricaoANP(const std::string& psAnp) {
    return executaSql("select anp_ds_produto from anp where anp_ds_codigo_anp = " + QuotedStr(psAnp))
        ->Fields(0)
        .AsString();
}

bool TProdutoDao::existeCodigoBarras(const std::string& psCodigoProduto, const std::string& psCodigoBarras) {
    return executaSql("select exists( select 1 from produto_cbarra where codproduto = " + QuotedStr(psCodigoProduto) +
                      " and cbarra = " + QuotedStr(psCodigoBarras) + " ) as existe")
        ->Fields(0)
        .AsBoolean();
}

std::string TProdutoDao::GetCodigoBarraToCodigoProduto(const std::string& CodigoBarra) {
    return executaNativa("select c.codproduto from produto_cbarra c where c.cbarra = :BARRA", {{"BARRA", CodigoBarra}})
        ->Fields(0)
        .AsString();
}

// The inner array() turns the rows into one value: codes 111 and 222 give "111 / 222", and a
// product without codes gives an empty text.
std::string TProdutoDao::CodigoDeBarras(const std::string& psCodigoProduto) {
    return executaSql("select array_to_string( array( select cbarra from produto_cbarra where codproduto = " +
                      QuotedStr(psCodigoProduto) + " order by cbarra ), ' / ') as lista_codigo_de_barras")
        ->Fields(0)
        .AsString();
}

std::string TProdutoDao::LerProdutoPeloCodigoDeBarras(const std::string& psCodigoBarra) {
    return executaSql("select codproduto from produto_cbarra where cbarra = " + QuotedStr(psCodigoBarra) + " limit 1")
        ->Fields(0)
        .AsString();
}

// The coalesce stands outside the sub-select because a product without bar codes yields no row
// there; inside, the fallback text would not appear. Sorting by cbarra as well makes the choice
// among equal codes repeatable.
std::string TProdutoDao::readCodigoBarrasNfce(const std::string& psCodigoProduto) {
    return executaSql(
               "select coalesce( ( select cbarra from produto_cbarra where codproduto = " + QuotedStr(psCodigoProduto) +
               " order by pcb_bl_principal desc, cbarra limit 1 ), 'SEM GTIN') as codigo_barras")
        ->Fields(0)
        .AsString();
}

// Both end dates count as valid days. A null date or quantity fails the condition, so the answer
// is false.
bool TProdutoDao::LiberadoResgateKVM(const std::string& psProduto) {
    return executaSql("select count(*) > 0 as liberado from produtos where codpro = " + QuotedStr(psProduto) +
                      " and ipp_cd_qtd_km > 0 and current_date between ipp_dt_ini and ipp_dt_fim")
        ->Fields(0)
        .AsBoolean();
}

// The case has no else, so any other letter yields null and reads as 0. The same case stands in
// consultarProdutosProFrotasPrecosModificados; change both together.
double TProdutoDao::consultarPrecoProFrotas(int pProCdProduto) {
    return executaSql(
               "select case u.unn_fl_preco_pro_frotas when 'A' then p.valvenda when 'B' then p.pun_vl_tabela_preco "
               "when 'C' then p.pun_vl_preco_venda_c end as valor from produtos p, empresa u where p.idq = " +
               std::to_string(pProCdProduto))
        ->Fields(0)
        .AsFloat();
}

// Returns the group's numeric idq, not the codi that products refer to it by.
int TProdutoDao::ConsultarCodigoGrupo(int Produto) {
    return executaNativa(
               "select g.idq as codigo_grupo from produtos p inner join grupos g on g.codi = p.codgru "
               "where p.idq = :PRODUTO",
               {{"PRODUTO", Produto}})
        ->Fields(0)
        .AsInteger();
}
