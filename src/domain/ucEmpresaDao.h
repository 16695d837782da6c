#pragma once
// Data-access object of the company row. The row itself is read with the
// inherited Read (any value: the entity has no key and the table one row):
//   auto empresa = TEmpresaDao(conexao, false).Read(0);
#include <memory>
#include <string>

#include "domain/ucEmpresa.h"
#include "framework/ucGenericDao.h"
#include "platform/PgQuery.h"

class TEmpresaDao : public TGenericDAO<TEmpresa> {
public:
    using TGenericDAO<TEmpresa>::TGenericDAO;

    // An open query with the one column unn_cd_unidade_negocio; the caller owns it.
    std::unique_ptr<plat::PgQuery> ConsultarDadosEmpresa();
    // The CNPJ column as text ("" when there is no row).
    std::string getCnpjEmpresa();
    // One column of the company row by its name, typed by its column (null
    // and no row give an empty text). psCampo must be a plain column name
    // (letters, digits, underscores), else EConvertError.
    TValor getCampoEmpresa(const std::string& psCampo);
    // "T" when the first element of ipp_js_component has imagemPosto "Texaco",
    // "I" for any other value, "" when the column, element or key is missing.
    std::string BandeiraConecta();
};
