#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReadLines;

namespace {

const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (.*))");

std::string Message(const std::string& line) {
    std::smatch m;
    return std::regex_match(line, m, kLine) ? m[1].str() : "<malformed: " + line + ">";
}

std::string Archive(int n) { return GetPastaLog() + GetNomeExecutavel() + "." + std::to_string(n) + ".log.zip"; }

void MakeFileOfSize(const std::string& path, std::uintmax_t size) {
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteFile(path, "");
    fs::resize_file(path, size);
}

// Contents of the single entry of a zip archive, through unzip.
std::string UnzipEntry(const std::string& archive, std::string* entryName = nullptr) {
    auto list = testsupport::RunProcess({"/usr/bin/unzip", "-Z1", archive});
    if (entryName) *entryName = list.out.substr(0, list.out.find('\n'));
    return testsupport::RunProcess({"/usr/bin/unzip", "-p", archive}).out;
}

class NoSleep : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds) override {}
};

class LogTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        LogRapido = GetParam();
        ResetLogSizeCounterForTesting();
        if (LogRapido) InitFastLogger();
    }
    void TearDown() override {
        FreeFastLogger();
        plat::SetSleeper(nullptr);
    }
    void Drain() {
        if (auto l = FastLogger()) l->Flush();
    }
    std::vector<std::string> Messages() {
        Drain();
        std::vector<std::string> out;
        for (const auto& l : ReadLines(GetArquivoLog())) out.push_back(Message(l));
        if (LogRapido && !out.empty()) out.erase(out.begin());  // the file's own path line
        return out;
    }
    testsupport::TempRoot root_;
};

}  // namespace

TEST(LogPaths, BaseNameStopsAtTheFirstDot) {
    testsupport::TempRoot root;
    EXPECT_EQ(GetNomeExecutavel(), plat::ExecutableFileName().substr(0, plat::ExecutableFileName().find('.')));
    EXPECT_EQ(GetArquivoLog(), root.path() + "/LOG/" + GetNomeExecutavel() + "/" + GetNomeExecutavel() + ".log");
}

TEST(RemoverAcentos, ReplacesOnlyTheListedLetters) {
    EXPECT_EQ(RemoverAcentos("ação à vista ÇÃO ñ ý Ü"), "acao a vista CAO n y U");
    EXPECT_EQ(RemoverAcentos("è ì ò ä ë ï ö"), "è ì ò ä ë ï ö");
    EXPECT_EQ(RemoverAcentos(""), "");
}

TEST_P(LogTest, WritesStampedLinesWithAccentsRemovedAndSkipsBlankMessages) {
    GravarLog("ação è", true);
    GravarLog("   \t ", true);
    GravarLog("", true);
    GravarLog("não mexe", false);
    GravarLogErro("falhou");
    RegistrarLog("registro");
    std::vector<std::string> expected = {"acao è", "não mexe", "ERRO->falhou", "registro"};
    EXPECT_EQ(Messages(), expected);
    std::string raw = ReadFile(GetArquivoLog());
    EXPECT_NE(raw.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    EXPECT_NE(raw.find("acao \xC3\xA8\r\n"), std::string::npos) << "UTF-8 with CR LF";
}

TEST_P(LogTest, RotatesIntoNumberedZipArchives) {
    // The log must reach the threshold exactly; one byte less is not enough.
    const std::string log = GetArquivoLog();
    Drain();
    FreeFastLogger();
    LogRapido = false;
    MakeFileOfSize(log, kLogRotateBytes - 1);
    for (int i = 0; i < 101; ++i) VerificarTamanhoLog(log);
    EXPECT_FALSE(fs::exists(Archive(0)));
    MakeFileOfSize(log, kLogRotateBytes);
    testsupport::WriteFile(Archive(0), "old zero");
    for (int i = 0; i < 101; ++i) VerificarTamanhoLog(log);
    ASSERT_TRUE(fs::exists(Archive(0)));
    EXPECT_EQ(ReadFile(Archive(1)), "old zero");
    EXPECT_EQ(testsupport::RunProcess({"/usr/bin/unzip", "-tq", Archive(0)}).exitCode, 0);
    std::string entry;
    EXPECT_EQ(UnzipEntry(Archive(0), &entry).size(), kLogRotateBytes);
    EXPECT_EQ(entry, GetNomeExecutavel() + ".0.log");
    EXPECT_FALSE(fs::exists(GetPastaLog() + GetNomeExecutavel() + ".0.log")) << "working copy removed";
}

TEST_P(LogTest, ThousandArchivesShiftUpAndTheOldestIsDropped) {
    const std::string log = GetArquivoLog();
    Drain();
    for (int n = 0; n <= 999; ++n) testsupport::WriteFile(Archive(n), "archive " + std::to_string(n));
    testsupport::WriteFile(log, "current\r\n");
    ASSERT_TRUE(RotacionarLog(log));
    for (int n = 1; n <= 999; ++n) ASSERT_EQ(ReadFile(Archive(n)), "archive " + std::to_string(n - 1));
    EXPECT_FALSE(fs::exists(Archive(1000)));
    EXPECT_EQ(UnzipEntry(Archive(0)), "current\r\n");
    // The synchronous writer moves the file away; the queued one copies it.
    EXPECT_EQ(fs::exists(log), GetParam());
}

TEST_P(LogTest, FailedRotationKeepsTheLogAndReportsWithoutBlocking) {
    const std::string log = GetArquivoLog();
    Drain();
    std::vector<std::string> reports;
    SetRotationFailureReporter([&](const std::string& t) { reports.push_back(t); });
    testsupport::WriteFile(log, "keep me\r\n");
    // A non-empty folder where the working copy goes cannot be removed.
    fs::create_directories(GetPastaLog() + GetNomeExecutavel() + ".0.log/blocker");
    EXPECT_FALSE(RotacionarLog(log));
    SetRotationFailureReporter(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind(" Erro: ", 0), 0u) << reports[0];
    EXPECT_EQ(ReadFile(log), "keep me\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothWriters, LogTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Queued" : "Direct"; });

TEST(DirectLog, OnlyEveryHundredAndFirstLineChecksTheSize) {
    testsupport::TempRoot root;
    LogRapido = false;
    ResetLogSizeCounterForTesting();
    MakeFileOfSize(GetArquivoLog(), kLogRotateBytes + 10);
    for (int i = 1; i <= 100; ++i) GravarLog("linha " + std::to_string(i), true);
    EXPECT_FALSE(fs::exists(Archive(0))) << "lines 1 to 100 never check";
    GravarLog("linha 101", true);
    ASSERT_TRUE(fs::exists(Archive(0))) << "the 101st checks and rotates";
    auto lines = ReadLines(GetArquivoLog());
    ASSERT_EQ(lines.size(), 1u) << "a new file holds the 101st line";
    EXPECT_EQ(Message(lines[0]), "linha 101");
}

TEST(QueuedLog, NewFileBeginsWithItsPathAndExistingFileIsAppended) {
    testsupport::TempRoot root;
    LogRapido = true;
    InitFastLogger();
    InitFastLogger();  // once
    auto first = FastLogger();
    GravarLog("um", true);
    FreeFastLogger();
    first.reset();
    auto lines = ReadLines(GetArquivoLog());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], GetArquivoLog());
    EXPECT_EQ(Message(lines[1]), "um");

    GravarLog("perdida", true);  // after the logger was freed: dropped
    InitFastLogger();            // a new one after the end
    GravarLog("dois", true, true);
    lines = ReadLines(GetArquivoLog());
    ASSERT_EQ(lines.size(), 3u) << "written before returning (pbGravarAgora)";
    EXPECT_EQ(Message(lines[2]), "dois");
    FreeFastLogger();
}

namespace {

// Every line written by `threads` threads is found exactly once in the log
// plus its archives; returns the number of archives made.
int WriteConcurrentlyAndCheck(int threads, int perThread) {
    const std::string pad(360, 'x');
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                GravarLog("T" + std::to_string(t) + "-" + std::to_string(i) + " " + pad, true);
        });
    for (auto& th : pool) th.join();
    FreeFastLogger();

    std::multiset<std::string> seen;
    auto collect = [&](const std::string& text) {
        std::string line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::string m = Message(line.substr(0, line.size() - 1));
            if (m.rfind("T", 0) == 0) seen.insert(m.substr(0, m.find(' ')));
            line.clear();
        }
    };
    int archives = 0;
    for (; fs::exists(Archive(archives)); ++archives) collect(UnzipEntry(Archive(archives)));
    collect(ReadFile(GetArquivoLog()));
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
    std::set<std::string> unique(seen.begin(), seen.end());
    EXPECT_EQ(unique.size(), seen.size()) << "no line twice";
    return archives;
}

}  // namespace

TEST(QueuedLog, EightThreadsAcrossRotationsLoseAndDuplicateNothing) {
    testsupport::TempRoot root;
    LogRapido = true;
    plat::SetSleeper(std::make_shared<NoSleep>());
    InitFastLogger();
    EXPECT_GE(WriteConcurrentlyAndCheck(8, 12500), 3) << "several rotations";
    plat::SetSleeper(nullptr);
}

TEST(DirectLog, ConcurrentThreadsAcrossARotationLoseAndDuplicateNothing) {
    testsupport::TempRoot root;
    LogRapido = false;
    ResetLogSizeCounterForTesting();
    EXPECT_GE(WriteConcurrentlyAndCheck(8, 4000), 1);
}
