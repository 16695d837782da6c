// Stock, sale restrictions, price and stock writes, kit composition and the
// image folders of the products' data-access object.
#include <algorithm>
#include <array>

#include "domain/ucProdutoDao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace {

// Rewinds before searching, so the query may already have been read; after a match it stays on the
// matching row. The comparison is exact, including blanks and case.
bool ContemProduto(plat::PgQuery& qry, const std::string& psProduto) {
    for (qry.First(); !qry.Eof(); qry.Next())
        if (qry.FieldByName("CODPRO").AsString() == psProduto) return true;
    return false;
}

// The comparator is written into the statement: only SQL's own comparison
// operators may stand there.
std::string ComparadorValido(const std::string& psComparador) {
    // These are compared with the trimmed text, which is also what is returned: " >= " passes as
    // ">=", while "=>" matches none and is refused.
    static constexpr std::array<const char*, 7> kComparadores{"=", "<>", "!=", "<", "<=", ">", ">="};
    const std::string c = plat::Trim(psComparador);
    for (const char* k : kComparadores)
        if (c == k) return c;
    // Quotes the text as it was passed, untrimmed, so stray blanks show in the message.
    throw plat::EConvertError("Comparador invalido: '" + psComparador + "'");
}

// A quantity as SQL writes it, whatever the process's decimal separator; one
// that is not a finite number has no such text and is refused.
std::string QuantidadeSql(double valor) { return plat::FloatToStr(ExigirNumeroFinito(valor), '.'); }

}  // namespace

// ---- Sale restrictions ----------------------------------------------------------

bool TProdutoDao::ProdutosLiberadoParaOCliente(const std::string& psCliente, const std::string& psProduto,
                                               int pClvCdClienteVeiculo) {
    // A vehicle with a list of its own is decided by that list alone; the customer's list is not
    // consulted. No vehicle, or a vehicle without a list, falls through to the customer's.
    if (pClvCdClienteVeiculo > 0) {
        auto veiculo = executaNativa(
            "SELECT cvp_ds_produto_referencia as CODPRO FROM cliente_veiculo_produto WHERE "
            "cvp_ds_cliente_referencia = " +
            QuotedStr(psCliente) + " AND cvp_cd_cliente_veiculo = " + std::to_string(pClvCdClienteVeiculo));
        if (!veiculo->IsEmpty()) {
            const bool liberado = ContemProduto(*veiculo, psProduto);
            // The flag is touched on a refusal and left as it was when the sale is allowed, so it
            // means something only after a false result.
            if (!liberado) ProdutoBloqueadoPorVeiculo = true;
            return liberado;
        }
    }
    auto cliente =
        executaNativa("SELECT CLIENTES_PRODUTOS.CODPRO FROM CLIENTES_PRODUTOS WHERE CLIENTES_PRODUTOS.CLIENTE = " +
                      QuotedStr(psCliente));
    // No rows means no restriction, which differs from a list that lacks the product.
    if (cliente->IsEmpty()) return true;
    const bool liberado = ContemProduto(*cliente, psProduto);
    if (!liberado) ProdutoBloqueadoPorVeiculo = false;
    return liberado;
}

// True when the employee is active and the employee's job is linked to the group. An inactive or
// unknown employee gives false, because exists always returns a row.
bool TProdutoDao::VinculoFuncionarioCodigoGrupo(const std::string& Funcionario, int CodigoGrupo) {
    return executaNativa(
               "select exists( select 1 from funcionarios f inner join funcionario_cargo_grupo fcg on "
               "fcg.fcg_cd_cargo = f.fun_cd_cargo where f.inativo = 'N' and f.matr = :FUNCIONARIO and "
               "fcg.fcg_cd_grupo = :GRUPO_PRODUTO ) as vinculado",
               {{"FUNCIONARIO", Funcionario}, {"GRUPO_PRODUTO", CodigoGrupo}})
        ->Fields(0)
        .AsBoolean();
}

// ---- Stock -----------------------------------------------------------------------

double TProdutoDao::QuantidadeDisponivelEmEstoque(int piIdqProduto, int piCdEstoque,
                                                  bool ConfigPDVBloqueiaEstoqueNegativo,
                                                  const std::string& psComparador) {
    // Checked first, so a bad comparator fails even for a product whose stock would not be looked
    // up.
    const std::string comparador = ComparadorValido(psComparador);
    auto produto = Read(piIdqProduto);
    // Both settings must be off to skip the balance; either one alone leads to the query, except
    // for a kit, which is exempt in any case.
    if ((!ConfigPDVBloqueiaEstoqueNegativo && !produto->BloqueiaEstoqueNegativo()) ||
        produto->get_pro_fl_tipo() == "KIT")
        return 9999999;
    // Written twice into the condition. With 3 and "<>" the sum covers every stock sold at the PDV
    // but 3; with 0 the second half becomes "0 = 0" and lets all of them in. No matching row makes
    // the sum null, which reads as 0.
    const std::string estoque = std::to_string(piCdEstoque);
    return executaSql(
               " SELECT sum( coalesce( s.sle_vl_estoque , p.qtdeat ) ) as Estoque  FROM saldo_estoque s  "
               "INNER JOIN produtos p ON p.idq = s.sle_cd_produto  INNER JOIN estoque e ON e.est_cd_estoque = "
               "s.sle_cd_estoque  AND e.est_bl_venda_pdv = true  WHERE s.sle_cd_produto = " +
               std::to_string(piIdqProduto) + "  AND ( s.sle_cd_estoque " + comparador + " " + estoque + "  OR " +
               estoque + " = 0 ) ")
        ->FieldByName("Estoque")
        .AsFloat();
}

void TProdutoDao::atualizaEstoque(const std::string& psReferenciaProduto, int piCdProduto, int piCdEstoque,
                                  double pdQuantidade, bool pbEstoqueVariavel) {
    // Logged ahead of the check and the look-up, so the request is recorded with the arguments as
    // they came in.
    GravarLog("Atualização saldo estoque -> Produto: " + psReferenciaProduto +
              " - piCdProduto: " + std::to_string(piCdProduto) + " - piCdEstoque: " + std::to_string(piCdEstoque) +
              " - pdQuantidade: " + plat::FloatToStr(pdQuantidade));
    // Refused before the first statement, as any value the object writes.
    ExigirNumeroFinito(pdQuantidade);
    // The reference takes precedence over the code; with neither there is nothing to withdraw and
    // the call ends quietly.
    std::unique_ptr<TProduto> produto;
    if (!psReferenciaProduto.empty())
        produto = ReadReferencia(psReferenciaProduto);
    else if (piCdProduto > 0)
        produto = ReadIDQ(piCdProduto);
    else
        return;
    // The steps below find the product and the kit rows by reference, so a product read by its
    // code supplies its own.
    const std::string referencia = psReferenciaProduto.empty() ? produto->get_pro_ds_referencia() : psReferenciaProduto;
    // A composition that leads back to a kit on its way would withdraw
    // forever: refuse it before the first write.
    if (produto->get_pro_fl_tipo() == "KIT" && !pbEstoqueVariavel) {
        // Starts empty; the walk adds the outer kit itself, so that a component leading straight
        // back to it is caught too.
        std::vector<std::string> caminho;
        VerificarComposicao(referencia, caminho);
    }
    BaixarEstoque(referencia, piCdProduto, piCdEstoque, pdQuantidade, pbEstoqueVariavel, *produto);
}

// Follows the composition depth first, with caminho holding the kits from the outermost down to
// the current one. If A contains B and B contains A, the walk stops at A with the path A, B.
void TProdutoDao::VerificarComposicao(const std::string& psKit, std::vector<std::string>& caminho) {
    caminho.push_back(psKit);
    auto componentes = executaNativa(
        "SELECT PRODUTOS_INSUMOS.CODPRO_INSUMO, PRODUTOS.TPPROD FROM PRODUTOS_INSUMOS INNER JOIN PRODUTOS ON "
        "PRODUTOS_INSUMOS.CODPRO_INSUMO = PRODUTOS.CODPRO WHERE PRODUTOS_INSUMOS.CODPRO_COMPOSTO = " +
        QuotedStr(psKit));
    for (componentes->First(); !componentes->Eof(); componentes->Next()) {
        TProduto tipo;
        // The stored type passes through the entity, so the test uses the getter's value, as
        // BaixarEstoque does. The two must agree on what a kit is, or a loop could slip past this
        // check.
        tipo.set_pro_fl_tipo(componentes->FieldByName("TPPROD").AsString());
        if (tipo.get_pro_fl_tipo() != "KIT") continue;
        const std::string componente = componentes->FieldByName("CODPRO_INSUMO").AsString();
        if (std::find(caminho.begin(), caminho.end(), componente) != caminho.end())
            throw plat::EConvertError("A composicao do kit " + caminho.front() + " volta ao kit " + componente);
        VerificarComposicao(componente, caminho);
    }
    // Removing the kit on the way back keeps caminho a path and not a list of all kits seen: a kit
    // used in two separate branches is legitimate and must not be refused.
    caminho.pop_back();
}

// Recurses through kits down to plain products, and those are where stock changes. It relies on
// VerificarComposicao having run, as it has no check against loops of its own.
void TProdutoDao::BaixarEstoque(const std::string& referencia, int piCdProduto, int piCdEstoque, double pdQuantidade,
                                bool pbEstoqueVariavel, const TProduto& produto) {
    if (produto.get_pro_fl_tipo() == "KIT") {
        if (pbEstoqueVariavel) return;
        auto componentes = executaNativa(
            "SELECT PRODUTOS_INSUMOS.CODPRO_INSUMO, PRODUTOS_INSUMOS.QUANTIDADE, PRODUTOS.IDQ FROM PRODUTOS_INSUMOS "
            "INNER JOIN PRODUTOS ON PRODUTOS_INSUMOS.CODPRO_INSUMO = PRODUTOS.CODPRO WHERE "
            "PRODUTOS_INSUMOS.CODPRO_COMPOSTO = " +
            QuotedStr(referencia));
        for (componentes->First(); !componentes->Eof(); componentes->Next()) {
            const std::string insumo = componentes->FieldByName("CODPRO_INSUMO").AsString();
            const int idq = componentes->FieldByName("IDQ").AsInteger();
            // Quantities multiply at each level: 2 kits with 3 of a component withdraw 6, and if
            // that component is a kit holding 0.5 of another, 3 of that one.
            const double quantidade = pdQuantidade * componentes->FieldByName("QUANTIDADE").AsFloat();
            GravarLog("Atualização saldo estoque -> Produto: " + insumo + " - piCdProduto: " + std::to_string(idq) +
                      " - piCdEstoque: " + std::to_string(piCdEstoque) +
                      " - pdQuantidade: " + plat::FloatToStr(quantidade));
            auto componente = ReadReferencia(insumo);
            // The flag goes down as false so that a kit inside this one is broken down as well.
            // The component's own idq goes along because the balance row is keyed by it.
            BaixarEstoque(insumo, idq, piCdEstoque, quantidade, false, *componente);
        }
        return;
    }
    // The subtraction is done by the database on its current value. The blank after the minus sign
    // matters: a quantity of -2 gives "- -2" and adds 2, while "--2" would start an SQL comment.
    executaInsertUpdate("UPDATE TProduto  SET TProduto.pun_vl_quantidade = TProduto.pun_vl_quantidade - " +
                        QuantidadeSql(pdQuantidade) + " WHERE TProduto.pro_ds_referencia = " + QuotedStr(referencia));
    // Shared by the SELECT and the UPDATE so that both address the same balance row.
    const std::string chave = " where sle_cd_produto = " + std::to_string(piCdProduto) +
                              "   and sle_cd_estoque = " + std::to_string(piCdEstoque);
    auto saldo = executaNativa("Select * from saldo_estoque " + chave);
    // Without a balance row for this stock none is created; the product's own total has already
    // been reduced by then.
    if (saldo->IsEmpty()) return;
    // Serves the log alone. The update subtracts from the stored value, so a withdrawal made since
    // this read is not overwritten, though the logged balance may then differ from the stored one.
    const double anterior = saldo->FieldByName("sle_vl_estoque").AsFloat();
    GravarLog("Atualização saldo_estoque -> Produto: " + referencia +
              " - Saldo anterior: " + saldo->FieldByName("sle_vl_estoque").AsString() + " - Quantidade Vendida: " +
              plat::FloatToStr(pdQuantidade) + " - Saldo calculado: " + plat::FloatToStr(anterior - pdQuantidade));
    executaInsertUpdateSqlNativo(" update saldo_estoque  set sle_vl_estoque = sle_vl_estoque - " +
                                 QuantidadeSql(pdQuantidade) + chave);
}

// ---- Writes ------------------------------------------------------------------------

void TProdutoDao::atualizarPrecoProduto(double prValor, const std::string& CodigoProduto) {
    // Changes the sale price alone, the one the fleet partner gets under setting 'A'. The price is
    // bound, so no decimal separator is involved; an unknown code updates no row.
    conexao->ExecSQL("update produtos set valvenda = :VALOR where codpro = :PRODUTO",
                     plat::PgParams{{"VALOR", prValor}, {"PRODUTO", CodigoProduto}});
}

// ---- Composition -------------------------------------------------------------------

std::vector<TVinculoInsumo> TProdutoDao::ConsultarVinculoInsumo(const std::string& ReferenciaProduto) {
    // A composition row names either one fixed component product or, in
    // itens_variavel, the products a variable slot may take.
    auto qry = executaNativa(
        "select k.brp_ds_posicao_livre as posicaolivre,  case when pf.idq is not null then 'fixo'  when v.elem ? "
        "'PRK_CD_PRODUTO_INSUMO' then 'variavel'  else '' end as tipoinsumo,  coalesce( pf.nompro, v.elem ->> "
        "'PRO_DS_PRODUTO') as nomeinsumo,  coalesce( pf.codpro, v.elem ->> 'PRK_DS_PRODUTO_INSUMO_REFERENCIA') as "
        "codigoinsumo,  pf.brp_ds_ean_br as vinculoinsumofixo,  pv.brp_ds_ean_br as vinculoinsumovariavel  "
        "from produtos k  inner join produtos_insumos pi on pi.codpro_composto = k.codpro  left join produtos pf on "
        "pf.codpro = pi.codpro_insumo  left join lateral jsonb_array_elements( coalesce( pi.itens_variavel, "
        "'[]'::jsonb ) ) v(elem) on true  left join produtos pv on pv.idq::text = v.elem ->> "
        "'PRK_CD_PRODUTO_INSUMO'  where k.tpprod = 'KIT'  and k.codpro = " +
        QuotedStr(ReferenciaProduto) + "  order by tipoinsumo");
    // Sorting by the type's text puts 'fixo' before 'variavel'. The lateral join gives one entry
    // per element of itens_variavel, so a slot with three choices becomes three entries; a null
    // list counts as empty and its row is kept.
    std::vector<TVinculoInsumo> lista;
    for (qry->First(); !qry->Eof(); qry->Next()) {
        TVinculoInsumo v;
        v.TipoInsumo = qry->FieldByName("tipoinsumo").AsString();
        // The joined fixed product supplies name and code when there is one, otherwise the JSON
        // element does.
        v.NomeInsumo = qry->FieldByName("nomeinsumo").AsString();
        v.VinculoInsumoFixo = qry->FieldByName("vinculoinsumofixo").AsString();
        // Comes from the product the JSON element points to by idq, so it is empty for a row
        // without such an element.
        v.VinculoInsumoVariavel = qry->FieldByName("vinculoinsumovariavel").AsString();
        v.PosicaoLivre = qry->FieldByName("posicaolivre").AsString();
        v.CodigoInsumo = qry->FieldByName("codigoinsumo").AsString();
        lista.push_back(std::move(v));
    }
    return lista;
}

// ---- Files -------------------------------------------------------------------------

void TProdutoDao::CriarPastaImagens() {
    // MapPath turns these fixed Windows paths into the ones in use on the running system. The
    // parent folder comes first, and the first failure ends the loop.
    for (const char* pasta : {"C:\\MOSKARI\\IMAGENS\\", "C:\\MOSKARI\\IMAGENS\\Reduzida/"}) {
        const std::string caminho = plat::MapPath(pasta);
        if (!plat::ForceDirectories(caminho)) throw plat::EInOutError("Nao foi possivel criar a pasta " + caminho);
    }
}

void TProdutoDao::ConsultaImagem() {
    // The images are a convenience of the screens: nothing here may stop a sale.
    try {
        // Covers a failing connection test as well as the EInOutError of CriarPastaImagens; the
        // caller is not told whether the folders exist.
        if (IsConectadoInternet()) CriarPastaImagens();
    } catch (...) {
    }
}
