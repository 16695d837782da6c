// The harness that plays systemd, driving /bin/sh and the tiny service of
// tests/helpers/service_host_child.cpp.
#include <gtest/gtest.h>

#include <regex>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// Both programs are taken from the build folder, so they must be built before these tests run.
std::string Harness() { return testsupport::BinaryDir() + "/tools/service_harness/service_harness"; }
std::string Helper() { return testsupport::BinaryDir() + "/tests/service_host_child"; }

// The events without their pids, and whether each pid= names the run's process.
std::vector<std::string> Events(const std::string& file, bool* pidsConsistent = nullptr) {
    std::vector<std::string> out;
    std::string runPid;
    bool ok = true;
    // The leading space belongs to the match, so removing it turns "START run=1 pid=123" into
    // "START run=1" with no blank left over.
    static const std::regex pidRe(" pid=([0-9]+)");
    for (const auto& line : testsupport::ReadLines(file)) {
        if (line.empty()) continue;
        std::smatch m;
        if (std::regex_search(line, m, pidRe)) {
            // A START line sets the pid for the run, and later lines are compared with it until
            // the next START. A pid before the first START is compared with an empty text and
            // counts as inconsistent. Lines without a pid are not judged.
            if (line.rfind("START", 0) == 0)
                runPid = m[1];
            else
                ok = ok && m[1] == runPid;
        }
        out.push_back(std::regex_replace(line, pidRe, ""));
    }
    if (pidsConsistent) *pidsConsistent = ok;
    return out;
}

TEST(ServiceHarnessTest, RestartsAProgramThatEndsByItselfUntilTheLimit) {
    testsupport::TempDir dir;
    const std::string events = dir.path() + "/events";
    // Two restarts allow three runs in all. $CODE is expanded by the shell, so "EXIT code=3" also
    // proves that --env reached the program. Giving up is a normal end for the harness, which
    // exits with 0.
    auto r = testsupport::RunProcess(
        {Harness(), "--events", events, "--max-restarts", "2", "--env", "CODE=3", "--", "/bin/sh", "-c", "exit $CODE"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Events(events), (std::vector<std::string>{"START run=1", "EXIT code=3", "RESTART n=1", "START run=2",
                                                        "EXIT code=3", "RESTART n=2", "START run=3", "EXIT code=3",
                                                        "GIVEUP restarts=2", "END restarts=2"}));
}

TEST(ServiceHarnessTest, RestartsAfterACrashThenStopsTheServiceWithSigterm) {
    testsupport::TempDir dir;
    const std::string events = dir.path() + "/events", marker = dir.path() + "/ran-once";
    // First run dies at once (as the self-restart does); the second is a
    // real notify service that the harness stops at its first READY=1.
    const std::string script = "if [ -e '" + marker + "' ]; then exec '" + Helper() + "' '" + dir.path() +
                               "/report'; else touch '" + marker + "'; kill -KILL $$; fi";
    auto r = testsupport::RunProcess(
        {Harness(), "--events", events, "--stop-after-ready", "1", "--", "/bin/sh", "-c", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    bool pidsOk = false;
    EXPECT_EQ(Events(events, &pidsOk),
              (std::vector<std::string>{"START run=1", "EXIT signal=9", "RESTART n=1", "START run=2", "READY",
                                        "SIGTERM", "STOPPING", "EXIT code=0", "END restarts=1"}));
    EXPECT_TRUE(pidsOk);
    EXPECT_EQ(testsupport::ReadFile(dir.path() + "/report"), "stopOnMain=0\ncallsServed=1\n");
}

TEST(ServiceHarnessTest, ItsOwnSigtermStopsTheServiceAndWaits) {
    testsupport::TempDir dir;
    const std::string events = dir.path() + "/events";
    testsupport::ChildProcess harness(
        {Harness(), "--events", events, "--env", "PUMPTAGIO_TEST_MARK=1", "--", Helper(), dir.path() + "/report"});
    // The signal must wait for READY, otherwise the stop could overtake the start and the event
    // list would differ.
    ASSERT_NE(harness.WaitForLine("READY"), "");
    harness.Signal(SIGTERM);
    // Waiting for the harness first makes sure that the event file is complete when it is read.
    EXPECT_EQ(harness.Wait(), 0);
    EXPECT_EQ(Events(events), (std::vector<std::string>{"START run=1", "READY", "SIGTERM", "STOPPING", "EXIT code=0",
                                                        "END restarts=0"}));
}

}  // namespace
