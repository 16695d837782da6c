/*
 * Runs copies of the real executable as child processes with --version and checks the exit code,
 * the version.txt written beside the copy and the log under MOSKARI_ROOT. Each test has its own
 * root and program folder, so the files found can only come from its own runs. The cases cover
 * both log writers, near-miss switches, a renamed copy and a failed write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReadLines;

namespace {
// The stamp is 23 characters plus a space, as in "2024-05-01 13:45:10.123 ", which is why the
// tests take the message from substr(24).
const std::regex kStamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
}

// The parameter picks the log writer: true for the direct one, false for the queued one.
class VersionMode : public ::testing::TestWithParam<bool> {};

TEST_P(VersionMode, WritesNineBytesAndLogsTheFolder) {
    const bool direct = GetParam();
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    const std::string exe = testsupport::CopyExecutable(dir.path());
    std::vector<std::string> args = {exe, "--version"};
    // The direct writer needs both the switch and the ini entry; the switch alone leaves LOGRAPIDO
    // at SIM.
    if (direct) {
        args.push_back("LOGANTIGO");
        testsupport::WriteFile(root.path() + "/Conf/Pdv.ini", "[CONFIGURAÇÃO]\r\nLOGANTIGO=SIM\r\n");
    }
    // The second run finds version.txt already there. The file must still hold just the nine
    // bytes, so it is replaced and not appended to.
    for (int run = 0; run < 2; ++run) {
        auto r = testsupport::RunProcess(args, {{"MOSKARI_ROOT", root.path()}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_EQ(ReadFile(dir.path() + "/version.txt"), "26.04.5.1");
    auto lines = ReadLines(root.path() + "/LOG/Pumptagio/Pumptagio.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_search(lines.back(), kStamp));
    EXPECT_EQ(lines.back().substr(24), dir.path());
    const std::string choice = direct ? "LOGRAPIDO = NAO" : "LOGRAPIDO = SIM";
    EXPECT_NE(ReadFile(root.path() + "/LOG/Pumptagio/Pumptagio.log").find(choice), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothWriters, VersionMode, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "Queued"; });

TEST(VersionModeSwitches, OnlyTheExactWordSelectsIt) {
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    const std::string exe = testsupport::CopyExecutable(dir.path());
    for (const char* word : {"--VERSION", "Version"}) {
        auto r = testsupport::RunProcess({exe, word}, {{"MOSKARI_ROOT", root.path()}, {"NOTIFY_SOCKET", ""}});
        EXPECT_NE(r.exitCode, 0) << word;
        EXPECT_FALSE(fs::exists(dir.path() + "/version.txt")) << word;
    }
    // LOGANTIGO alone (without Pdv.ini saying SIM) keeps the queued writer.
    auto r = testsupport::RunProcess({exe, "--version", "LOGANTIGO"}, {{"MOSKARI_ROOT", root.path()}});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(ReadFile(root.path() + "/LOG/Pumptagio/Pumptagio.log").find("LOGRAPIDO = SIM"), std::string::npos);
}

TEST(VersionModeNames, ACopyNamedWithASuffixLogsUnderTheBaseName) {
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    // The log path checked below has no ".novo", while the logged folder is still that of the
    // copy.
    const std::string exe = testsupport::CopyExecutable(dir.path(), "Pumptagio.novo");
    auto r = testsupport::RunProcess({exe, "--version"}, {{"MOSKARI_ROOT", root.path()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = ReadLines(root.path() + "/LOG/Pumptagio/Pumptagio.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(24), dir.path());
}

TEST(VersionModeFailure, UnwritableVersionFileFailsLoudly) {
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    const std::string exe = testsupport::CopyExecutable(dir.path());
    // A folder cannot be opened for writing as a file, whatever rights the test user has, so the
    // write fails even for root.
    fs::create_directories(dir.path() + "/version.txt/x");  // a folder in the file's place
    auto r = testsupport::RunProcess({exe, "--version"}, {{"MOSKARI_ROOT", root.path()}});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("version.txt"), std::string::npos) << r.err;
    auto lines = ReadLines(root.path() + "/LOG/Pumptagio/Pumptagio.log");
    ASSERT_FALSE(lines.empty());
    // The failure must show in the log's last line as well as on standard error.
    EXPECT_NE(lines.back().find(" ERRO->"), std::string::npos) << lines.back();
}
