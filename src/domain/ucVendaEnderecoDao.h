#pragma once
// Data-access object of a sale's delivery address; the generic operations only.
#include "domain/ucVendaEndereco.h"
#include "framework/ucGenericDao.h"

class TVendaEnderecoDao : public TGenericDAO<TVendaEndereco> {
public:
    using TGenericDAO<TVendaEndereco>::TGenericDAO;
};
