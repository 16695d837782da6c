#pragma once
// The packet helpers of UtilsJson that take a JSON client dataset: they live
// beside the dataset, above the framework.
#include <optional>

#include "platform/Json.h"

class TJsonClientDataSet;

class UtilsJsonCds {
public:
    UtilsJsonCds() = delete;

    // Every row of JCDS, from the first, as the dataset's own row object
    // (upper-case names) appended to jarray, or to a new array when none is
    // given. The dataset's position is kept. Any error gives none.
    static std::optional<plat::Json> JCDSparaJArray(TJsonClientDataSet& JCDS,
                                                    std::optional<plat::Json> jarray = std::nullopt);
};
