#pragma once
// Data-access object of the tax-burden rates; the generic operations only.
#include "domain/ucIBPT.h"
#include "framework/ucGenericDao.h"

class TIBPTDao : public TGenericDAO<TIBPT> {
public:
    using TGenericDAO<TIBPT>::TGenericDAO;
};
