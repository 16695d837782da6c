#include "jsonrest/UtilsJsonCds.h"

#include <exception>

#include "jsonrest/JsonClientDataSet.h"

namespace {

// Position and screen updates of the dataset, given back also on failure.
class CursorSuspenso {
public:
    explicit CursorSuspenso(plat::MemDataset& ds) : ds_(ds), recNo_(ds.RecNo()) { ds_.DisableControls(); }
    ~CursorSuspenso() {
        try {
            if (recNo_ > 0) ds_.SetRecNo(recNo_);
        } catch (...) {  // a destructor must not throw; the rows are intact
        }
        ds_.EnableControls();
    }
    CursorSuspenso(const CursorSuspenso&) = delete;
    CursorSuspenso& operator=(const CursorSuspenso&) = delete;

private:
    plat::MemDataset& ds_;
    int recNo_;
};

}  // namespace

std::optional<plat::Json> UtilsJsonCds::JCDSparaJArray(TJsonClientDataSet& JCDS, std::optional<plat::Json> jarray) {
    try {
        plat::Json lista = jarray ? std::move(*jarray) : plat::Json::array();
        if (!lista.is_array()) return std::nullopt;
        if (JCDS.Active() && !JCDS.IsEmpty()) {
            CursorSuspenso cursor(JCDS);
            for (JCDS.First(); !JCDS.Eof(); JCDS.Next()) lista.push_back(JCDS.getDataJSON(false));
        }
        return lista;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
