/*
 * Finds vehicles by plate through the mapped entity.
 */
#include "domain/ucFipeDao.h"

#include "framework/ucUtilsSQL.h"

std::unique_ptr<TFipe> TFipeDao::consultarPorPlaca(const std::string& Placa) {
    // The plate is compared exactly as given, mask and letter case included.
    return ReadObject(" SELECT * FROM TFipe WHERE fip_ds_placa = " + QuotedStr(Placa), true);
}
