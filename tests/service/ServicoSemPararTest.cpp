/*
 * Checks two edges of the program's life without a terminal or a database: a service stopped
 * before it is started, and the preparation that runs before any mode is chosen.
 */
#include <gtest/gtest.h>

#include "domain/ucSistemaDispositivo.h"
#include "framework/ucGlobal.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "service/ucInicioPrograma.h"
#include "service/ucServicoSemParar.h"

// A stop that came before the start creates no worker: nothing connects.
TEST(ServicoSemParar, StartAfterAStopCreatesNoWorker) {
    TServicoSemParar servico;
    EXPECT_TRUE(servico.ServiceStop());
    EXPECT_TRUE(servico.ParadaSolicitada());
    EXPECT_FALSE(servico.ServiceStart());
    EXPECT_FALSE(servico.TemThreadServico());
    EXPECT_TRUE(servico.PararThreadServico());
    EXPECT_TRUE(plat::WebTransfersStopped());
    plat::ResumeWebTransfers();  // process-wide: the later tests send again
}

TEST(InicioPrograma, KeepsTheFullPathAndRegistersTheEntitiesInEveryMode) {
    // The bare program name is replaced during preparation: parameter 0 becomes the absolute path
    // of the executable, while later arguments stay as given.
    const char* argv[] = {"Pumptagio", "--version"};
    PrepararPrograma(2, argv);
    EXPECT_EQ(ParamStr(0), plat::ExecutablePath());
    EXPECT_EQ(ParamStr(0).front(), '/');
    EXPECT_TRUE(ExisteParametro(plat::ExecutablePath()));
    EXPECT_EQ(ParamStr(1), "--version");
    EXPECT_NE(TRegistroClasses::Localizar("ucSistemaDispositivo.TSistemaDispositivo"), nullptr);
}
