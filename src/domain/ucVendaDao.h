#pragma once
// Data-access object of the sales entity. On the service's main road it lists
// the fuelings still waiting for a Sem Parar answer; besides, it carries the
// point of sale's look-ups of sales and what each outside integration
// (ClubPetro, Agrisal, Farol, Premmia, OnFacil, Cibus, Marka, MercaFacil,
// NoveNove, PontoCash, Sinapseapis, XodoApp, KMV) still has to receive, and
// the updates that mark it sent.
//
// Each runs one statement on the object's connection. Caller values enter the
// text as quoted literals or decimal numbers, or are bound as parameters; a
// column name only after it is checked to be a plain name. Database errors
// reach the caller; nothing is caught here.
#include <memory>
#include <string>
#include <vector>

#include "domain/ucVenda.h"
#include "framework/ucGenericDao.h"
#include "platform/DateTime.h"
#include "platform/MemDataset.h"
#include "platform/PgQuery.h"

class TVendaDao : public TGenericDAO<TVenda> {
public:
    using TGenericDAO<TVenda>::TGenericDAO;
    using ListaVendas = std::vector<std::unique_ptr<TVenda>>;

    // The pending fuelings of the last 15 minutes (database clock), status 1,
    // not printed, on nozzles with a Sem Parar terminal address, one row each
    // with controle, codigosemparar, datahora, encerrante, bomba,
    // bom_ds_referencia, codigo_anp, total, pu, litros, bic_ds_ip_sem_parar.
    // An open query on the first row (at end of data when none); the caller
    // owns it. Database errors reach the caller; nothing is logged.
    std::unique_ptr<plat::PgQuery> getAbastecimentoPendenteSemParar();

    // ---- Look-ups: the first row, or a sale with empty values; never null.
    std::unique_ptr<TVenda> getVendaPorReferencia(const std::string& psReferencia);
    std::unique_ptr<TVenda> readNotaSaida(int pNotaSaida);
    std::unique_ptr<TVenda> readPedidoDelivery(int pPedidoDelivery);
    std::unique_ptr<TVenda> readVenCdVenda(int pVenCdVenda);
    // Only the header values of a sale paid with a promissory-note term.
    std::unique_ptr<TVenda> getDadosNotaPromissoria(const std::string& psPedido);

    // ---- Single values: no row gives 0, "" or false.
    std::string getProximoReferencia();
    // The km of the plate's latest sale (before the referenced one, when
    // given), truncated; an empty plate gives 0 without a query.
    int GetKmAnteriorVeiculo(const std::string& placa, const std::string& pVenDsReferencia);
    int GetKmAnterior(const std::string& placa, const std::string& pVenDsReferencia);
    bool temItemComCST(const std::string& pVenda, const std::string& psCst);
    bool temPromissoria(const std::string& pVenDsReferencia);
    std::string getConsultarVendaPendenteSat();
    // The next coupon number of a fiscal model ("2" when it has no sale).
    std::string NumeroCupomPorModelo(const std::string& pModelo);
    // Litres sold to the plate since the date pQuantidadeDeDias days ago (0 when none).
    double getSomaLitrosPlacaUltimosDiasParametrizados(const std::string& pPlaca, int pQuantidadeDeDias);

    // ---- Pending sales of an integration; empty when none.
    ListaVendas getVendaPendentePremmia();
    ListaVendas getVendaPendenteOnFacil();
    ListaVendas getVendaPendenteAutorizadaCibus();
    ListaVendas getVendaPendenteCanceladaCibus();
    ListaVendas getVendaPendenteAutorizadaMarka(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteCanceladaMarka(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteAutorizadaMercaFacil(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteCanceladaMercaFacil(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteAutorizadaNoveNove(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteCanceladaNoveNove(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteAutorizadaPontoCash(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteCanceladaPontoCash(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteAutorizadaSinapseapis(const std::string& pPdvDsReferencia);
    ListaVendas getVendaPendenteCanceladaSinapseapis(const std::string& pPdvDsReferencia);
    ListaVendas consultaVendaPendenteKMV();

    // ---- Pending data of an integration: open queries the caller owns.
    std::unique_ptr<plat::PgQuery> getVendaPendenteClubPetroGestaoMeta();
    std::unique_ptr<plat::PgQuery> getVendaCanceladasClubPetroGestaoMeta();
    // abastecimentos false: only sales with at least one item that is not a fueling.
    std::unique_ptr<plat::PgQuery> getVendaPendenteClubPetroFidelidade(bool abastecimentos);
    std::unique_ptr<plat::PgQuery> getVendaPendenteAgrisal();
    std::unique_ptr<plat::PgQuery> getVendaPendenteFarol();
    std::unique_ptr<plat::PgQuery> getAbastecimentoPendenteXodo();
    std::unique_ptr<plat::PgQuery> getItensVendaGestaoClubPetroFidelidade(const std::string& vVen_ds_uuid,
                                                                          bool abastecimentos);
    std::unique_ptr<plat::PgQuery> getItensVendaGestaoMetaClubPetro(const std::string& vVen_ds_uuid);
    std::unique_ptr<plat::PgQuery> getItensVendaFarol(const std::string& vVenda);

    // ---- Marking as sent ("SQL-UPDATE-INSERT: " logged).
    void atualizaStatusIntegracaoAgrisal(const std::string& pVenda);
    void atualizaStatusIntegracaoClubPetro(const std::string& ven_ds_uuid);
    void atualizaStatusIntegracaoClubPetro(const std::string& ven_ds_uuid,
                                           const std::string& ven_ds_sale_id_club_petro);
    void atualizaStatusIntegracaoCanceladaClubPetro(const std::string& ven_ds_uuid);
    void atualizaStatusIntegracaoClubPetroFidelidade(const std::string& ven_ds_uuid, const std::string& retorno);
    void atualizaStatusIntegracaoFarol(const std::string& pVenda);
    void atualizaStatusIntegracaoMarka(const TVenda& pVenda);
    void atualizaStatusIntegracaoMercaFacil(const TVenda& pVenda);
    void atualizaStatusIntegracaoSinapseapis(const TVenda& pVenda);
    void atualizaStatusIntegracaoXodoApp(int id_abast);
    // Which column it would set is not known: it does nothing.
    void atualizaStatusIntegracaoPremmia(const TVenda& pVenda);
    // Stores the loyalty identification on the sale a mobile sale refers to; always "".
    std::string setCpfCnpjVendaFidelidade(const std::string& pCpfCnpj, const std::string& pCodVenda);
    // Sets one Boolean loyalty column of a sale, status and sale bound as
    // values. A column that is not a plain name throws EConvertError and
    // nothing is sent.
    void AlteraCampoEnviadoIntegracaoFidelidade(const std::string& pColuna, bool pStatus,
                                                const std::string& pCodigoVenda);
    // Which notes it should list is not known: no query (null).
    std::unique_ptr<plat::PgQuery> ConsultaNFENaoProcessadas();

    // ---- Client datasets for the point of sale's screens.
    // The customer's active payment terms (004 left out), the default first:
    // a card or TEF term once per card type, any other with type 'T' and an
    // empty description; as the XML data packet. The statement is logged.
    std::string RetornaPagamentoPrazosCliente(const std::string& codigo);
    // Service-invoice (SE) and SAT (59) sales for a search screen, by
    // status ("A" valid, "C" cancelled; ConsultaSAT also "N" not yet sent
    // and any other: with a SAT number), point of sale, seller, fiscal date
    // range (0: no bound), coupon number (a text that is not a whole number
    // searches for 0) and part of the customer's name; by sale time.
    std::unique_ptr<plat::MemDataset> ConsultaRPS(const std::string& pStatus, const std::string& psNota,
                                                  const std::string& psCliente, const std::string& psSerie,
                                                  const std::string& psOperador, plat::TDateTime pdtDataIni,
                                                  plat::TDateTime pdtDataFim);
    std::unique_ptr<plat::MemDataset> ConsultaSAT(const std::string& pStatus, const std::string& psNota,
                                                  const std::string& psCliente, const std::string& psSerie,
                                                  const std::string& psOperador, plat::TDateTime pdtDataIni,
                                                  plat::TDateTime pdtDataFim);
};
