/*
 * Turns a dataset's rows into a JSON array in one forward pass, while scope objects suspend its
 * controls and keep its position.
 */
#include "jsonrest/UtilsJsonCds.h"

#include <exception>

#include "jsonrest/JsonClientDataSet.h"

std::optional<plat::Json> UtilsJsonCds::JCDSparaJArray(TJsonClientDataSet& JCDS, std::optional<plat::Json> jarray) {
    try {
        plat::Json lista = jarray ? std::move(*jarray) : plat::Json::array();
        // A given value of another kind gives none, even when there are no rows.
        if (!lista.is_array()) return std::nullopt;
        if (JCDS.Active() && !JCDS.IsEmpty()) {
            plat::ControlsDisabledScope suspensos(JCDS);
            plat::RecNoKeeper posicao(JCDS);
            for (JCDS.First(); !JCDS.Eof(); JCDS.Next()) lista.push_back(JCDS.getDataJSON(false));
        }
        return lista;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
