// The cleanup runs once when its scope ends, by a return or by an exception,
// guards of one scope in the reverse order of their declaration.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/ScopeGuard.h"

namespace {

std::string Rodar(bool lancar, std::string& passos) {
    const plat::ScopeGuard primeiro([&passos] { passos += "1"; });
    const plat::ScopeGuard segundo([&passos] { passos += "2"; });
    passos += "corpo;";
    if (lancar) throw std::runtime_error("falhou");
    return passos;
}

}  // namespace

TEST(ScopeGuardTest, CleanupRunsOnceInReverseOrderOnReturnAndOnException) {
    for (bool lancar : {false, true}) {
        SCOPED_TRACE(lancar);
        std::string passos;
        std::string devolvido;
        if (lancar) {
            EXPECT_THROW(Rodar(lancar, passos), std::runtime_error);
        } else {
            devolvido = Rodar(lancar, passos);
        }
        EXPECT_EQ(passos, "corpo;21");
        EXPECT_EQ(devolvido, lancar ? "" : "corpo;");
    }
}
