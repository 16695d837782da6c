#pragma once
// Data-access object of the products: search lists of the sale screen,
// bar-code look-ups, stock balances and withdrawals, fleet-partner prices and
// kit composition. Values enter the statements as quoted literals or decimal
// integers; search texts and codes scanned at a terminal are bound. What is
// returned (entities, lists, open queries) belongs to the caller; a database
// error reaches the caller, an empty result is no error (empty values, empty
// text, false, 0).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "domain/ucConfigPistaPDV.h"
#include "domain/ucProduto.h"
#include "framework/ucGenericDao.h"
#include "platform/PgQuery.h"

// One component of a kit.
struct TVinculoInsumo {
    std::string TipoInsumo;  // "fixo" or "variavel"
    std::string NomeInsumo;
    std::string VinculoInsumoFixo;      // the fixed component's brp_ds_ean_br
    std::string VinculoInsumoVariavel;  // the variable component's brp_ds_ean_br
    std::string PosicaoLivre;           // the kit's brp_ds_posicao_livre
    std::string CodigoInsumo;
};

// Whether the last refusal of ProdutosLiberadoParaOCliente came from the
// vehicle's list (true) or the customer's (false); kept for the process.
extern std::atomic<bool> ProdutoBloqueadoPorVeiculo;

class TProdutoDao : public TGenericDAO<TProduto> {
public:
    using TGenericDAO<TProduto>::TGenericDAO;

    // ---- Entities ------------------------------------------------------
    std::unique_ptr<TProduto> ReadIDQ(int piIDQ);
    std::unique_ptr<TProduto> ReadReferencia(const std::string& pProDsReferencia);
    std::unique_ptr<TProduto> readPorCodigoExterno(const std::string& pCodigoExterno);
    // By loyalty code, or by a bar code (or the EAN) containing Barras, also
    // when padded with zeros to 14 digits; either given value suffices.
    // Neither given: empty values, nothing sent.
    std::unique_ptr<TProduto> readPorCodigoPremmiaBarras(const std::string& pCodigoPremmia, const std::string& Barras);
    // Active products of a type ("PRODUTO", "KIT", "COMBUSTIVEL", ...).
    std::vector<std::unique_ptr<TProduto>> ReadListaPorTipo(const std::string& pTipo);
    // Active products of the Inforlub groups, one per bar code, by name.
    std::vector<std::unique_ptr<TProduto>> ConsultarProdutosInforlub();

    // ---- Open queries --------------------------------------------------
    // The sale screen's search: products of type PRODUTO, priced and active,
    // whose short description holds the text, with their balance in stock
    // cdEstoque; with a bar code, those with a bar code holding it; with
    // neither, those placed on the touch screen.
    std::unique_ptr<plat::PgQuery> ConsultarProdutos(const std::string& pBuscaTexto, const std::string& pBarCode,
                                                     const std::string& cdEstoque,
                                                     const TConfigPistaPDV& vConfPistaPDV);
    // Products of type PRODUTO with their group.
    std::unique_ptr<plat::PgQuery> ConsultarProdutos();
    // For the price-check terminal: one row per bar code.
    std::unique_ptr<plat::PgQuery> ConsultarProdutosBuscaPreco();
    // The 20 best sellers among the search's products. Written over the
    // family's sale-item entity TVendaItem, which this program does not map:
    // here the database refuses it.
    std::unique_ptr<plat::PgQuery> ConsultarProdutosVendidos(const std::string& pBuscaTexto,
                                                             const std::string& pBarCode, const std::string& cdEstoque,
                                                             const TConfigPistaPDV& vConfPistaPDV);
    // Fuels whose fleet-partner price differs from the price the company uses
    // for it: idq, valor, codigo_anp, ppf_cd_produto.
    std::unique_ptr<plat::PgQuery> consultarProdutosProFrotasPrecosModificados();

    // ---- Single values -------------------------------------------------
    int RetornaQuantidadeComplementosGratuitos(const std::string& pReferenciaProduto);
    bool VerificaDisponibilidadeCashBackGrupo(const std::string& pReferencia);
    bool VerificaDisponibilidadeDescontoCashBackGrupo(const std::string& pReferencia);
    std::string CodigoBarraReferencia(const std::string& pProDsReferencia);
    std::string CodigoBarraReferenciaPrincipal(const std::string& pProDsReferencia, bool pbSomentePrincipal);
    std::string DescricaoANP(const std::string& psAnp);
    bool existeCodigoBarras(const std::string& psCodigoProduto, const std::string& psCodigoBarras);
    std::string GetCodigoBarraToCodigoProduto(const std::string& CodigoBarra);
    // Every bar code of the product joined with " / ".
    std::string CodigoDeBarras(const std::string& psCodigoProduto);
    std::string LerProdutoPeloCodigoDeBarras(const std::string& psCodigoBarra);
    // The main bar code first, else "SEM GTIN".
    std::string readCodigoBarrasNfce(const std::string& psCodigoProduto);
    bool LiberadoResgateKVM(const std::string& psProduto);
    double consultarPrecoProFrotas(int pProCdProduto);
    int ConsultarCodigoGrupo(int Produto);
    bool VinculoFuncionarioCodigoGrupo(const std::string& Funcionario, int CodigoGrupo);
    // A customer (or a vehicle of his) with a list of allowed products may
    // buy only those; without a list, everything.
    bool ProdutosLiberadoParaOCliente(const std::string& psCliente, const std::string& psProduto,
                                      int pClvCdClienteVeiculo);
    // 9999999 for a kit, or when neither the PDV nor the product blocks sales
    // without stock; else the product's balance in the stocks sold at the
    // PDV whose code compares with piCdEstoque by psComparador (=, <>, !=,
    // <, <=, >, >=), or in all of them when piCdEstoque is 0. Any other
    // comparator: EConvertError before anything is sent.
    double QuantidadeDisponivelEmEstoque(int piIdqProduto, int piCdEstoque, bool ConfigPDVBloqueiaEstoqueNegativo,
                                         const std::string& psComparador);

    // ---- Client-dataset packets (XML data packets) ----------------------
    // Every product, narrowed by psFiltro: an SQL clause the calling program
    // writes (class notation allowed), appended as given.
    std::string ConsultaDadosProduto(const std::string& psFiltro);
    // The price table: active products priced above 0 with their bar codes
    // and stock sums. psParametro is JSON: "FiltroSQL" (an SQL condition the
    // calling program writes, appended with " and ") and "CdEstoque" (the
    // PDV's stock, bound; empty: none).
    std::string ConsultarTabela(const std::string& psParametro);
    // The sale screen's list. psParametro is JSON: "CdEstoque" and
    // "CodigoSubGrupo" (bound), "CodigoGrupo" and "CodigoProduto" (quoted),
    // "CodigoAbastecimento" (a number, else 0: the fueling whose unit price
    // prices its product).
    std::string ConsultarListaProdutos(const std::string& psParametro);
    // The groups that hold a product shown on the touch screen.
    std::string ConsultarListaGrupos(const std::string& psParametro);
    // The sub-groups that hold a product shown on the touch screen: the top
    // ones of group N for "gN", the children of sub-group N for "N". A text
    // without digits raises EConvertError before anything is sent.
    std::string ConsultarListaSubGrupos(const std::string& psParametro);
    // The fuel price table (group 001) loaded into pCds.
    void consultarPrecosTabelaPreco(plat::MemDataset& pCds);

    // ---- Writes --------------------------------------------------------
    void atualizarPrecoProduto(double prValor, const std::string& CodigoProduto);
    // Withdraws pdQuantidade from the product's stock and from its balance in
    // piCdEstoque; a kit withdraws its components instead (nothing for a kit
    // of variable stock). A kit whose composition leads back to a kit on the
    // way raises EConvertError naming it before anything is written; so does
    // a quantity that is not a finite number, before anything is sent.
    void atualizaEstoque(const std::string& psReferenciaProduto, int piCdProduto, int piCdEstoque, double pdQuantidade,
                         bool pbEstoqueVariavel);

    // ---- Files ---------------------------------------------------------
    // <root>/IMAGENS/ and <root>/IMAGENS/Reduzida/; EInOutError when one
    // cannot be made.
    void CriarPastaImagens();
    // The folders, when the computer is on line; never raises.
    void ConsultaImagem();

    // ---- Composition ---------------------------------------------------
    // The kit's components, fixed ones first.
    std::vector<TVinculoInsumo> ConsultarVinculoInsumo(const std::string& ReferenciaProduto);

private:
    // The withdrawal proper, the product already read.
    void BaixarEstoque(const std::string& referencia, int piCdProduto, int piCdEstoque, double pdQuantidade,
                       bool pbEstoqueVariavel, const TProduto& produto);
    // Walks the kit's composition (SELECTs only); throws EConvertError at a
    // kit already on the path.
    void VerificarComposicao(const std::string& psKit, std::vector<std::string>& caminho);
};
