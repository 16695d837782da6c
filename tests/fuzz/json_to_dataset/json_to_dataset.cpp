// Any text through JsonToCds, the reader of answers into a client dataset,
// with fields created as they come. It never throws (a bad value or text is
// logged and reading goes on), leaves no row half edited, and a text that is
// a JSON array adds at most one row per object element (an object met before
// any field exists adds none), none for anything else.
// Then the rows go back out through CdsToJson, which also never throws.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzCheck.h"
#include "framework/ucUtilsXE.h"
#include "platform/Json.h"
#include "platform/MemDataset.h"

namespace {

char gRaiz[] = "/tmp/fuzz-json-to-dataset-XXXXXX";

// The log lines go under a throwaway root, not the station's, removed at exit.
void RaizTemporaria() {
    static bool pronta = false;
    if (pronta) return;
    pronta = true;
    if (!mkdtemp(gRaiz)) return;
    setenv("MOSKARI_ROOT", gRaiz, 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gRaiz, ec);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RaizTemporaria();
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::MemDataset ds;
    try {
        UtilsXE::JsonToCds(ds, text, "OBJ", true, false);
    } catch (...) {
        FUZZ_CHECK(!"JsonToCds threw");
    }
    FUZZ_CHECK(ds.State() == plat::DataSetState::dsInactive || ds.State() == plat::DataSetState::dsBrowse);

    const auto doc = plat::ParseJson(text);
    if (doc && doc->is_array() && text.find("OBJ") == std::string::npos) {
        size_t objetos = 0;
        for (const auto& e : *doc) objetos += e.is_object() ? 1 : 0;
        FUZZ_CHECK(static_cast<size_t>(ds.Active() ? ds.RecordCount() : 0) <= objetos);
    }
    try {
        (void)UtilsXE::CdsToJson(ds, "OBJ", true);
    } catch (...) {
        FUZZ_CHECK(!"CdsToJson threw");
    }
    return 0;
}
