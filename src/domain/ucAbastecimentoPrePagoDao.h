#pragma once
// Data-access object of the pre-paid fueling payments. The service inserts
// through the inherited incluir; the queries serve the station's other
// programs. pLista is fueling codes separated by commas and is refused
// (EConvertError) unless it is exactly that.
#include <memory>
#include <string>
#include <vector>

#include "domain/ucAbastecimentoPrePago.h"
#include "framework/ucGenericDao.h"

class TAbastecimentoPrePagoDao : public TGenericDAO<TAbastecimentoPrePago> {
public:
    using TGenericDAO<TAbastecimentoPrePago>::TGenericDAO;

    using TLista = std::vector<std::unique_ptr<TAbastecimentoPrePago>>;

    // Columns a payment recorded without an NSU writes '' into (the
    // authorisation is NOT NULL); pass them to incluir.
    inline static const std::vector<std::string> kCamposNsu{"abp_ds_autorizacao", "abp_ds_nsu"};

    // Payments with this authorisation recorded by this integration.
    TLista BuscaPorAutorizacao(const std::string& pAutorizacao, int pCodigoIntegracao);
    // Payments of the listed fuelings; psDesconto "S" only discounts, "N" only
    // payments, anything else both.
    TLista consultarPorAbastecimentos(const std::string& pLista, const std::string& psDesconto);
    // Whether the table holds any row at all.
    bool usaAbastecimentoPrePago();
    // Sum of the amounts of the listed fuelings (0 when none); only the
    // discounts when pbDesconto.
    double totalAbastecimentoPrePago(const std::string& pLista, bool pbDesconto);
    // The payment of one fueling, filtered on the discount flag; a loyalty
    // voucher of the same fueling takes the place of its NSU, amount, kind and
    // integration. Never null: empty values when none.
    std::unique_ptr<TAbastecimentoPrePago> BuscaAbastecimentoPrePago(int pCdAbastecimento, bool pbDesconto);
};
