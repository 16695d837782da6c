#pragma once
// Data-access object of the vehicles looked up by plate.
#include <memory>
#include <string>

#include "domain/ucFipe.h"
#include "framework/ucGenericDao.h"

class TFipeDao : public TGenericDAO<TFipe> {
public:
    using TGenericDAO<TFipe>::TGenericDAO;

    // The first vehicle with that plate, or one with empty values; never null.
    std::unique_ptr<TFipe> consultarPorPlaca(const std::string& Placa);
};
