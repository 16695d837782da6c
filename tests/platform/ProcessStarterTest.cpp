/*
 * Runs real scripts through StartProcess and checks what reached them and what was logged when
 * they ended. The call reports only whether the start worked; the exit code arrives later as a
 * line given to the callback, so the first test polls for that line before it reads the script's
 * output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/ProcessStarter.h"
#include "support/TestSupport.h"

namespace {

TEST(ProcessStarterTest, StartsWithoutShellPassesArgvAndEnvironmentAndLogsTheEnd) {
    testsupport::TempDir dir;
    const std::string script = dir.path() + "/s.sh";
    const std::string out = dir.path() + "/out";
    // Arguments with blanks and a semicolon stay single arguments: no shell reads them.
    testsupport::WriteFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" \"$SEGREDO\" > " + out + ".tmp\nread x\nmv " + out +
                                       ".tmp " + out + "\nexit 3\n");
    ::chmod(script.c_str(), 0755);
    // The callback may run on another thread while the test polls, so both sides take this lock
    // before touching linhas.
    std::mutex lock;
    std::vector<std::string> linhas;
    ASSERT_TRUE(plat::StartProcess({script, "a b", "c;rm -rf x"}, {{"SEGREDO", "s3nh@"}}, [&](const std::string& l) {
        std::lock_guard<std::mutex> g(lock);
        linhas.push_back(l);
    }));
    // Standard input is the null device: `read` ends at once.
    for (;;) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (!linhas.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The end was logged, so the script's mv is done and the file is complete. Two arguments and
    // the environment value each end in a bar.
    EXPECT_EQ(testsupport::ReadFile(out), "a b|c;rm -rf x|s3nh@|");
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(linhas, std::vector<std::string>{script + " terminou com codigo 3"});
}

TEST(ProcessStarterTest, AMissingOrNonExecutableFileIsNotStarted) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.path() + "/plain", "#!/bin/sh\n");
    // The second file exists and has a script header, but was never given execute permission.
    for (const std::string& caminho : {dir.path() + "/missing", dir.path() + "/plain"})
        EXPECT_FALSE(plat::StartProcess({caminho}, {})) << caminho;
}

}  // namespace
