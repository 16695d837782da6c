#pragma once
// Data-access object of the device record; everything it does is the generic
// object's: Read(sid_cd_codigo) gives the row (empty values when none).
#include "domain/ucSistemaDispositivo.h"
#include "framework/ucGenericDao.h"

class TSistemaDispositivoDao : public TGenericDAO<TSistemaDispositivo> {
public:
    using TGenericDAO<TSistemaDispositivo>::TGenericDAO;
};
