// The log under the real executable: a log folder that cannot be created, and
// a log file removed while the service runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/StationRun.h"

namespace fs = std::filesystem;
using testsupport::CountLines;
using testsupport::FindLine;
using testsupport::ReadFile;
using testsupport::ReadLines;
using testsupport::StationRun;

namespace {

// Serves as a path and as expected text: stderr and the first line of a new log are compared with
// it, so its spelling must match the service's own.
std::string LogPath(const StationRun& s) { return s.Root() + "/LOG/Pumptagio/Pumptagio.log"; }

// Polls until `done` holds; the time-out is a safety net, not a measurement.
bool WaitUntil(const std::function<bool()>& done, int timeoutSeconds = testsupport::kSafetyNetSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The steady clock keeps the time-out right even if the system time is changed during a run.
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // One last look, so a condition that came true during the final 200 ms sleep still counts.
    return done();
}

}  // namespace

TEST(LogEndToEnd, AnUnwritableLogFolderStopsNoMode) {
    StationRun s;
    // A regular file where the log folder goes: unlike a read-only mode, it
    // stops root too.
    const std::string pasta = s.Root() + "/LOG/Pumptagio";
    // Only the parent is created; the last path component has to stay free for the regular file
    // written next.
    fs::create_directories(s.Root() + "/LOG");
    testsupport::WriteFile(pasta, "");

    auto v = testsupport::RunProcess({s.Exe(), "--version"}, {{"MOSKARI_ROOT", s.Root()}});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    EXPECT_EQ(ReadFile(s.ExeDir() + "/version.txt"), "26.04.5.1");
    // One line break in stderr means the failure is reported once, on a single line.
    EXPECT_EQ(std::count(v.err.begin(), v.err.end(), '\n'), 1) << v.err;
    EXPECT_NE(v.err.find("log indisponivel"), std::string::npos) << v.err;
    EXPECT_NE(v.err.find(LogPath(s)), std::string::npos) << v.err;

    // The service pays without its log.
    s.MoveSeedTerminals();
    // Leaves 1001 as the one fueling still to pay; 0 is the status the wait below takes as paid.
    s.Db().Exec("update abastecimentos set abt_cd_status_sem_parar = 0 where controle <> 1001");
    s.StartTerminal(2, "answer=approve nsu=000987\n");
    s.StartService();
    // The database is polled because there is no log yet for WaitForLog to read.
    ASSERT_TRUE(WaitUntil([&] {
        return s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 1001") == "0";
    })) << s.Events();
    EXPECT_EQ(s.Query("select abp_ds_nsu from abastecimento_pre_pago where abp_cd_abastecimento = 1001"), "000987");
    EXPECT_NE(s.Events().find("READY"), std::string::npos) << s.Events();
    EXPECT_FALSE(fs::exists(LogPath(s)));

    // Once the folder can be made, a later cycle opens the log.
    fs::remove(pasta);
    // Has to come before the stop: it shows the log being opened by the service while it is still
    // running.
    ASSERT_TRUE(s.WaitForLog("SistemaGerenciamento - Servico aguardar 30 segundos")) << s.Diagnostics();
    EXPECT_EQ(s.StopService(), 0);
    const std::string events = s.Events();
    EXPECT_EQ(events.find("RESTART"), std::string::npos) << events;
    EXPECT_NE(events.find("code=0"), std::string::npos) << events;
    auto lines = ReadLines(LogPath(s));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], LogPath(s)) << "a new file begins with its path";
    EXPECT_GE(FindLine(s.LogMessages(), "SistemaGerenciamento - ServicoFinalizar"), 0) << s.Diagnostics();
}

TEST(LogEndToEnd, ALogRemovedDuringThePauseIsStartedAnewForTheStopLines) {
    StationRun s;
    s.MoveSeedTerminals();
    // With no where clause nothing is left pending, so this test needs no terminal.
    s.Db().Exec("update abastecimentos set abt_cd_status_sem_parar = 0");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("SistemaGerenciamento - Servico aguardar 30 segundos")) << s.Diagnostics();
    // On POSIX an open handle outlives the removal, so a writer that kept it would go on writing
    // to a file without a name and ReadLines would find nothing here.
    fs::remove(LogPath(s));
    EXPECT_EQ(s.StopService(), 0);

    auto lines = ReadLines(LogPath(s));
    ASSERT_FALSE(lines.empty()) << "the stop lines made a new file";
    EXPECT_EQ(lines[0], LogPath(s));
    auto log = s.LogMessages();
    EXPECT_EQ(FindLine(log, "Servico aguardar 30 segundos"), -1) << "only what came after the removal";
    int i = 0;
    for (const char* step : {"0 abastecimentos pendentes", "Pausa 30 s", "SistemaGerenciamento - ServicoFinalizar",
                             "SistemaGerenciamento - sistema_registro - encerrar lancamento - ok"}) {
        int next = FindLine(log, step, i);
        ASSERT_GE(next, 0) << "missing after line " << i << ": " << step;
        // Searching on from the line after the match enforces the order: a match at 3 starts the
        // next search at 4. The assertion above stops a -1 from resetting i to 0.
        i = next + 1;
    }
}
