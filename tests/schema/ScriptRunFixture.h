#pragma once
// What the tests of both schema runners share: a station root with its log,
// and the application record of the service, under whose name the scripts
// are registered (not the test program's).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ucGlobal.h"
#include "framework/ucUtilsDB.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

class ScriptRunFixture : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;

    void SetUp() override {
        SetParametros(std::vector<std::string>{plat::ExecutablePath()});
        SetTituloAplicacao("");
        InicializacaoVariaveis();
        Aplicacao()->AppDef.InternalName = "Pumptagio";
        Aplicacao()->AppDef.FileVersion = "26.04.1.1";
    }
    void TearDown() override {
        SetParametros(std::vector<std::string>{plat::ExecutablePath()});
        SetTituloAplicacao("");
    }

    // Log messages written after the first `jaLidas`.
    std::vector<std::string> MensagensApos(std::size_t jaLidas) const {
        auto m = log.Messages();
        return {m.begin() + static_cast<long>(std::min(jaLidas, m.size())), m.end()};
    }
};
