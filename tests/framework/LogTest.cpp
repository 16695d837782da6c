/*
 * Runs the log against real files: line format, rotation into numbered zip archives, concurrent
 * threads and processes, and failures to rotate or open. LogRapido chooses between the direct
 * writer, which works inside GravarLog, and the queued one, which needs InitFastLogger before the
 * first line and a flush or FreeFastLogger before its file is read. The tests then read the live
 * file and unzip the archives, strip the stamps and compare the messages. The writer choice, size
 * counter, clock, sleeper and failure reporter are shared by the whole process, so tests set what
 * they depend on and must release what refers to their local variables.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <regex>
#include <set>
#include <thread>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReadLines;

namespace {

// The stamp alone: std::regex recurses per character, and lines run to megabytes.
const std::regex kStamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");

// The stamp with its trailing blank takes 24 characters: 10 for the date, a blank, 12 for the time
// and a blank. The length is tested first so that a shorter line is simply not stamped.
bool Stamped(const std::string& line) { return line.size() >= 24 && std::regex_match(line.substr(0, 24), kStamp); }

// A line without a stamp comes back as a visible marker, so it fails a comparison instead of
// passing for a message. It is cut at 200 characters because lines can be huge.
std::string Message(const std::string& line) {
    return Stamped(line) ? line.substr(24) : "<malformed: " + line.substr(0, 200) + ">";
}

// Number 0 is the newest archive; higher numbers are older.
std::string Archive(int n) { return GetPastaLog() + GetNomeExecutavel() + "." + std::to_string(n) + ".log.zip"; }

// Growing the empty file fills it with zero bytes, without a line break. The first line appended
// later therefore follows those zeros directly, which readers of the file must allow for.
void MakeFileOfSize(const std::string& path, std::uintmax_t size) {
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteFile(path, "");
    fs::resize_file(path, size);
}

// Contents of the single entry of a zip archive, through unzip.
std::string UnzipEntry(const std::string& archive, std::string* entryName = nullptr) {
    // -Z1 lists bare entry names, one to a line, so the text up to the first break is the first
    // entry's name.
    auto list = testsupport::RunProcess({"/usr/bin/unzip", "-Z1", archive});
    if (entryName) *entryName = list.out.substr(0, list.out.find('\n'));
    // -p sends just the entry's bytes to standard output, with no headings mixed in.
    return testsupport::RunProcess({"/usr/bin/unzip", "-p", archive}).out;
}

// Makes waits that go through plat::Sleeper return at once, so rotations under load do not slow a
// test down.
class NoSleep : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds) override {}
};

class LogTest : public ::testing::TestWithParam<bool> {
protected:
    // root_ is a member and so exists before this runs; the logger therefore starts inside the
    // temporary root.
    void SetUp() override {
        LogRapido = GetParam();
        ResetLogSizeCounterForTesting();
        if (LogRapido) InitFastLogger();
    }
    // Runs before root_ is destroyed, so the logger has let go of its file when the folder is
    // removed.
    void TearDown() override {
        FreeFastLogger();
        plat::SetSleeper(nullptr);
    }
    // Does nothing for the direct writer, whose lines are on disk when GravarLog returns.
    void Drain() {
        if (auto l = FastLogger()) l->Flush();
    }
    std::vector<std::string> Messages() {
        Drain();
        std::vector<std::string> out;
        for (const auto& l : ReadLines(GetArquivoLog())) out.push_back(Message(l));
        // The path line has no stamp and would show up as malformed. The test for an empty list
        // guards the erase when nothing was written.
        if (LogRapido && !out.empty()) out.erase(out.begin());  // the file's own path line
        return out;
    }
    testsupport::TempRoot root_;
};

}  // namespace

// A name with several dots is cut at the first one: "a.b.exe" would give "a". The same base name
// is used for the folder and for the file in it.
TEST(LogPaths, BaseNameStopsAtTheFirstDot) {
    testsupport::TempRoot root;
    EXPECT_EQ(GetNomeExecutavel(), plat::ExecutableFileName().substr(0, plat::ExecutableFileName().find('.')));
    EXPECT_EQ(GetArquivoLog(), root.path() + "/LOG/" + GetNomeExecutavel() + "/" + GetNomeExecutavel() + ".log");
}

TEST(RemoverAcentos, ReplacesOnlyTheListedLetters) {
    EXPECT_EQ(RemoverAcentos("ação à vista ÇÃO ñ ý Ü"), "acao a vista CAO n y U");
    // Among the grave accents only à is in the list, so è, ì and ò stay as they are.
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
    // The two blank messages leave no line at all, not even a stamp, and GravarLogErro puts
    // "ERRO->" in front of its text.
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
    // The file is about to be replaced by hand and checked by direct calls, so a queued logger
    // must not have it open. From here on both parameters take the same path.
    FreeFastLogger();
    LogRapido = false;
    MakeFileOfSize(log, kLogRotateBytes - 1);
    // The size is looked at once in 101 calls, so this many are needed to be sure of one check.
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
    // The entry keeps the name of the working copy that was compressed, not that of the live log.
    EXPECT_EQ(entry, GetNomeExecutavel() + ".0.log");
    EXPECT_FALSE(fs::exists(GetPastaLog() + GetNomeExecutavel() + ".0.log")) << "working copy removed";
}

TEST_P(LogTest, ThousandArchivesShiftUpAndTheOldestIsDropped) {
    const std::string log = GetArquivoLog();
    Drain();
    // Fills numbers 0 to 999, the full range. The text of each tells where it ended up: after the
    // shift, archive 5 must hold "archive 4", and the former 999 is gone.
    for (int n = 0; n <= 999; ++n) testsupport::WriteFile(Archive(n), "archive " + std::to_string(n));
    testsupport::WriteFile(log, "current\r\n");
    // Called directly, so the rotation happens although the log is far below the threshold.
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
    // The reporter holds a reference to the local list, so it has to be taken out again before the
    // test ends, and before an ASSERT can leave early.
    SetRotationFailureReporter([&](const std::string& t) { reports.push_back(t); });
    testsupport::WriteFile(log, "keep me\r\n");
    // A non-empty folder where the working copy goes cannot be removed.
    fs::create_directories(GetPastaLog() + GetNomeExecutavel() + ".0.log/blocker");
    EXPECT_FALSE(RotacionarLog(log));
    SetRotationFailureReporter(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    // rfind with position 0 can match at the very start only, which makes it a test for the
    // prefix.
    EXPECT_EQ(reports[0].rfind(" Erro: ", 0), 0u) << reports[0];
    // A rotation that cannot finish must leave the log's bytes where they were.
    EXPECT_EQ(ReadFile(log), "keep me\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothWriters, LogTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Queued" : "Direct"; });

TEST(DirectLog, OnlyEveryHundredAndFirstLineChecksTheSize) {
    testsupport::TempRoot root;
    LogRapido = false;
    ResetLogSizeCounterForTesting();
    // Already past the threshold before the first line, so the moment of rotation depends on the
    // line counter alone.
    MakeFileOfSize(GetArquivoLog(), kLogRotateBytes + 10);
    for (int i = 1; i <= 100; ++i) GravarLog("linha " + std::to_string(i), true);
    EXPECT_FALSE(fs::exists(Archive(0))) << "lines 1 to 100 never check";
    // The check comes before the write: the old file is moved away first and this line opens the
    // new one.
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
    // Keeps a second reference to the logger across FreeFastLogger, so ending it must not depend
    // on being the last holder.
    auto first = FastLogger();
    GravarLog("um", true);
    FreeFastLogger();
    first.reset();
    auto lines = ReadLines(GetArquivoLog());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], GetArquivoLog());
    EXPECT_EQ(Message(lines[1]), "um");

    // With LogRapido still true and no logger, the line is not handed to the direct writer
    // instead.
    GravarLog("perdida", true);  // after the logger was freed: dropped
    InitFastLogger();            // a new one after the end
    GravarLog("dois", true, true);
    // The file already has content, so the new logger appends without a second path line: path,
    // "um" and "dois" make three.
    lines = ReadLines(GetArquivoLog());
    ASSERT_EQ(lines.size(), 3u) << "written before returning (pbGravarAgora)";
    EXPECT_EQ(Message(lines[2]), "dois");
    FreeFastLogger();
}

namespace {

// Every line written by `threads` threads is found exactly once in the log
// plus its archives; returns the number of archives made.
int WriteConcurrentlyAndCheck(int threads, int perThread) {
    // Makes a line about 395 bytes long, so that 100,000 lines come to some 39 MB and cross the
    // threshold several times.
    const std::string pad(360, 'x');
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                GravarLog("T" + std::to_string(t) + "-" + std::to_string(i) + " " + pad, true);
        });
    for (auto& th : pool) th.join();
    // Comes after the threads are joined, so no line can arrive at a logger that has ended, and
    // before reading, so the queue is on disk.
    FreeFastLogger();

    // A multiset keeps repeated keys, so a line written twice is counted twice.
    std::multiset<std::string> seen;
    auto collect = [&](const std::string& text) {
        std::string line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            // Drops the CR that precedes the LF before the stamp is taken off.
            std::string m = Message(line.substr(0, line.size() - 1));
            // Keeps the key, such as "T3-17", and leaves out the logger's path line, which Message
            // turns into text beginning with "<".
            if (m.rfind("T", 0) == 0) seen.insert(m.substr(0, m.find(' ')));
            line.clear();
        }
    };
    int archives = 0;
    // Stops at the first missing number, so a gap in the numbering would leave lines uncounted and
    // fail the test.
    for (; fs::exists(Archive(archives)); ++archives) collect(UnzipEntry(Archive(archives)));
    collect(ReadFile(GetArquivoLog()));
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
    std::set<std::string> unique(seen.begin(), seen.end());
    // Needed beside the total: one lost line and one doubled line would cancel out there.
    EXPECT_EQ(unique.size(), seen.size()) << "no line twice";
    return archives;
}

}  // namespace

TEST(QueuedLog, EightThreadsAcrossRotationsLoseAndDuplicateNothing) {
    testsupport::TempRoot root;
    LogRapido = true;
    // Installed before the logger starts and taken out after WriteConcurrentlyAndCheck has freed
    // it.
    plat::SetSleeper(std::make_shared<NoSleep>());
    InitFastLogger();
    EXPECT_GE(WriteConcurrentlyAndCheck(8, 12500), 3) << "several rotations";
    plat::SetSleeper(nullptr);
}

TEST(DirectLog, ConcurrentThreadsAcrossARotationLoseAndDuplicateNothing) {
    testsupport::TempRoot root;
    LogRapido = false;
    ResetLogSizeCounterForTesting();
    // 32,000 lines of about 395 bytes make over 12 MB, enough for at least one rotation.
    EXPECT_GE(WriteConcurrentlyAndCheck(8, 4000), 1);
}

namespace {

// Monotonic time that moves only when the test says so.
class FakeClock : public plat::Clock {
public:
    // Replaces monotonic time alone, so stamps still come from the usual wall clock. Second 0 of a
    // test reads as 1000 s.
    std::chrono::steady_clock::time_point Monotonic() const override {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(1000 + seconds_.load()));
    }
    void SetSeconds(int s) { seconds_ = s; }

private:
    std::atomic<int> seconds_{0};
};

// Returns at once but counts the calls, so a test can show that no wait was asked for. The count
// is atomic as the call may come from another thread.
class CountingSleeper : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds) override { ++calls; }
    std::atomic<int> calls{0};
};

// The file's bytes before its last line (a file of one line: 0).
size_t BytesBeforeLastLine(const std::string& text) {
    // Under three bytes there is no room for a line break before the last line, and the
    // subtraction below would wrap around.
    if (text.size() < 3) return 0;
    // Starting at size - 3 skips the break that ends the last line. For "ab\r\ncd\r\n", 8 bytes,
    // the search starts at 5, finds the break at 2 and gives 4.
    size_t p = text.rfind("\r\n", text.size() - 3);
    return p == std::string::npos ? 0 : p + 2;
}

std::vector<std::string> MessagesIn(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Takes complete lines only; text after the last CR LF is left out.
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(Message(text.substr(start, p - start)));
    return out;
}

// Stamped lines as their message, the log's own path as "<path>", others as they stand.
std::vector<std::string> Shown(const std::vector<std::string>& lines, const std::string& log) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l == log ? "<path>" : Stamped(l) ? Message(l) : l);
    return out;
}

}  // namespace

TEST(QueuedLog, RotatesWithinABatchAsSoonAsTheFileReachesTheThreshold) {
    testsupport::TempRoot root;
    LogRapido = true;
    const std::string log = GetArquivoLog();
    fs::create_directories(GetPastaLog());
    // 50 bytes short of the threshold, in one line.
    testsupport::WriteFile(log, std::string(kLogRotateBytes - 52, 'z') + "\r\n");
    InitFastLogger();
    const std::string pad(1024 * 1024, 'x');
    const int lines = 14;
    for (int i = 0; i < lines; ++i) GravarLog("B" + std::to_string(i) + " " + pad, false);
    // The lines were queued without waiting, so several can share a batch; the size must be
    // watched between lines, not just between batches.
    FastLogger()->Flush();
    FreeFastLogger();

    std::vector<std::string> files;
    int archives = 0;
    while (fs::exists(Archive(archives))) ++archives;
    // The highest number is the oldest, so counting down and adding the live file last gives the
    // order of writing.
    for (int n = archives - 1; n >= 0; --n) files.push_back(UnzipEntry(Archive(n)));
    files.push_back(ReadFile(log));
    EXPECT_EQ(archives, 2) << "14 MiB after the first line: two rotations";
    std::vector<std::string> seen;
    for (size_t f = 0; f < files.size(); ++f) {
        // Before its last line a file must still be under the threshold. This holds for the first
        // archive as well, whose filler ends 50 bytes short of it.
        EXPECT_LT(BytesBeforeLastLine(files[f]), kLogRotateBytes)
            << "file " << f << " passed the threshold by more than one line";
        for (const auto& m : MessagesIn(files[f]))
            if (m.rfind("B", 0) == 0) seen.push_back(m.substr(0, m.find(' ')));
    }
    std::vector<std::string> expected;
    for (int i = 0; i < lines; ++i) expected.push_back("B" + std::to_string(i));
    EXPECT_EQ(seen, expected) << "every line once, in order";
}

TEST(QueuedLog, ARotationFallsAfterTheLineThatReachedTheThresholdWhateverTheBatches) {
    // Lines of 3,000 bytes, 60 of them: about 21 to a queue block, so the
    // threshold falls in the second or third block or at a batch's edge.
    const size_t kLinha = 3000;
    const int kLinhas = 60;
    auto mensagem = [&](int i) {
        std::string m = "L" + std::to_string(100 + i) + " ";
        // Takes off the 24 bytes of stamp and 2 of CR LF, so that a line fills exactly 3,000 bytes
        // on disk. Numbers from 100 up keep the prefix the same width.
        return m + std::string(kLinha - 24 - 2 - m.size(), 'x');
    };
    struct Case {
        std::uintmax_t falta;  // bytes the file lacks to the threshold at the start
        int cada;              // lines per batch (flushed after every `cada` lines)
        int ultimaArquivada;   // the line that reached the threshold
    } cases[] = {
        {29 * kLinha + 1500, kLinhas, 29},
        {29 * kLinha + 1500, 1, 29},
        {29 * kLinha + 1500, 7, 29},
        {29 * kLinha + 1500, 29, 29},
        {29 * kLinha + 1500, 30, 29},
        {45 * kLinha, kLinhas, 44},
        {45 * kLinha, 1, 44},
        {45 * kLinha, 22, 44},
        {45 * kLinha, 45, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("falta " + std::to_string(c.falta) + ", lotes de " + std::to_string(c.cada));
        testsupport::TempRoot root;
        LogRapido = true;
        const std::string log = GetArquivoLog();
        fs::create_directories(GetPastaLog());
        testsupport::WriteFile(log, std::string(kLogRotateBytes - c.falta - 2, 'z') + "\r\n");
        InitFastLogger();
        // The last argument makes GravarLog wait until the line is written, which ends a batch
        // after every `cada` lines.
        for (int i = 0; i < kLinhas; ++i) GravarLog(mensagem(i), false, (i + 1) % c.cada == 0);
        FreeFastLogger();

        ASSERT_TRUE(fs::exists(Archive(0)));
        EXPECT_FALSE(fs::exists(Archive(1)));
        std::vector<std::string> arquivadas, atuais, esperadasArquivadas, esperadasAtuais;
        for (const auto& m : MessagesIn(UnzipEntry(Archive(0))))
            if (m.rfind("L", 0) == 0) arquivadas.push_back(m);
        // Not filtered, unlike the archive: the file emptied by a rotation must hold the remaining
        // messages and no path line.
        atuais = MessagesIn(ReadFile(log));
        for (int i = 0; i < kLinhas; ++i)
            (i <= c.ultimaArquivada ? esperadasArquivadas : esperadasAtuais).push_back(mensagem(i));
        EXPECT_EQ(arquivadas, esperadasArquivadas);
        EXPECT_EQ(atuais, esperadasAtuais);
    }
}

TEST(QueuedLog, ALogFileTakenAwayIsStartedAnewAtItsPath) {
    struct Case {
        const char* what;
        std::function<void(const std::string& log)> takeAway;
        std::vector<std::string> expected;  // the file at the path afterwards
    };
    // A path line is expected only where the writer has to create the file. In the last case a
    // file with content is already there, so the line is simply added to it.
    const std::vector<Case> cases = {
        {"moved away", [](const std::string& log) { fs::rename(log, log + ".antigo"); }, {"<path>", "depois"}},
        {"removed with its folder", [](const std::string&) { fs::remove_all(GetPastaLog()); }, {"<path>", "depois"}},
        {"replaced by another file",
         [](const std::string& log) {
             fs::rename(log, log + ".antigo");
             testsupport::WriteFile(log, "outro\r\n");
         },
         {"outro", "depois"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempRoot root;
        LogRapido = true;
        InitFastLogger();
        const std::string log = GetArquivoLog();
        // Written before returning, so the file is on disk and open in the writer when it is taken
        // away.
        GravarLog("antes", true, true);
        c.takeAway(log);
        // On POSIX an open file can still be written to after it is renamed or removed, so the
        // writer has to notice that the path no longer leads to its file.
        GravarLog("depois", true, true);
        FreeFastLogger();
        EXPECT_EQ(Shown(ReadLines(log), log), c.expected);
        if (fs::exists(log + ".antigo")) {
            EXPECT_EQ(ReadFile(log + ".antigo").find("depois"), std::string::npos) << "nothing more into the old file";
        }
    }
}

TEST(QueuedLog, AFailedRotationIsRetriedOnceAMinuteWhileLinesGoOn) {
    testsupport::TempRoot root;
    LogRapido = true;
    auto clock = std::make_shared<FakeClock>();
    auto sleeper = std::make_shared<CountingSleeper>();
    plat::SetClock(clock);
    plat::SetSleeper(sleeper);
    std::vector<std::string> reports;
    // The reporter may be called from the writer's thread while the test reads the list.
    std::mutex reportsLock;
    SetRotationFailureReporter([&](const std::string& t) {
        std::lock_guard<std::mutex> lock(reportsLock);
        reports.push_back(t);
    });
    const std::string log = GetArquivoLog();
    // The log starts at the threshold, so a rotation is due with the first line.
    MakeFileOfSize(log, kLogRotateBytes);
    // A non-empty folder where the working copy goes makes every rotation fail.
    const std::string copia = GetPastaLog() + GetNomeExecutavel() + ".0.log";
    fs::create_directories(copia + "/blocker");
    InitFastLogger();

    // An attempt at 0 closes the way until 60, the one at 60 until 120. Second 300 adds a single
    // report although three minutes have passed: attempts come with lines, and missed minutes are
    // not made up for.
    struct Step {
        int second;
        size_t reports;  // failed attempts so far
    } steps[] = {{0, 1}, {1, 1}, {30, 1}, {59, 1}, {60, 2}, {61, 2}, {119, 2}, {120, 3}, {300, 4}};
    for (const auto& s : steps) {
        clock->SetSeconds(s.second);
        GravarLog("t" + std::to_string(s.second), true, true);
        std::lock_guard<std::mutex> lock(reportsLock);
        EXPECT_EQ(reports.size(), s.reports) << "at second " << s.second;
    }
    for (const auto& r : reports) EXPECT_EQ(r.rfind(" Erro: ", 0), 0u) << r;
    // Meanwhile every line went on into the file.
    auto kept = MessagesIn(ReadFile(log).substr(kLogRotateBytes));
    // The text was cut after the leading zero bytes, so the count covers just the lines logged
    // during the failures.
    ASSERT_EQ(kept.size(), std::size(steps));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], "t" + std::to_string(steps[i].second));

    // Once the cause is gone, the next attempt a minute later archives it.
    fs::remove_all(copia);
    // The last attempt was at 300, so 359 is one second early even though the obstacle is gone.
    clock->SetSeconds(359);
    GravarLog("ainda", true, true);
    EXPECT_FALSE(fs::exists(Archive(0)));
    clock->SetSeconds(360);
    // The line is written first and the rotation follows, which makes it the last line of the
    // archive; "novo" then goes into the emptied file.
    GravarLog("arquiva", true, true);
    ASSERT_TRUE(fs::exists(Archive(0)));
    GravarLog("novo", true, true);
    // Ends the writer before the reporter, clock and sleeper are withdrawn; after this the list
    // can be read without the lock.
    FreeFastLogger();
    SetRotationFailureReporter(nullptr);
    plat::SetClock(nullptr);
    plat::SetSleeper(nullptr);
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(MessagesIn(ReadFile(log)), std::vector<std::string>{"novo"});
    EXPECT_EQ(MessagesIn(UnzipEntry(Archive(0))).back(), "arquiva");
    EXPECT_EQ(sleeper->calls, 0) << "the writer never waits with its lock held";
}

class UnwritableLog : public ::testing::TestWithParam<bool> {};

TEST_P(UnwritableLog, LinesAreDroppedStandardErrorIsToldOnceAndTheLogOpensAgain) {
    const bool queued = GetParam();
    testsupport::TempRoot root;
    LogRapido = queued;
    ReportarLogDisponivel();
    const std::string pasta = GetPastaLog();
    const std::string log = GetArquivoLog();
    // The folder's path ends in a slash, so the first parent_path only removes that and the second
    // gives the LOG folder. The last level must stay free for the file created below.
    fs::create_directories(fs::path(pasta).parent_path().parent_path());
    // A regular file where the log folder goes.
    const std::string blocker = pasta.substr(0, pasta.size() - 1);
    testsupport::WriteFile(blocker, "");

    ::testing::internal::CaptureStderr();
    InitFastLogger();  // only the queued writer has one
    GravarLog("perdida 1", true, true);
    // Tries to open the log while the obstacle is still there; failing again must not produce a
    // second message.
    ReabrirLog();
    GravarLog("perdida 2", true, true);
    ReabrirLog();
    fs::remove(blocker);
    GravarLog("antes do ciclo", true, true);  // the direct writer tries at every line
    // Until this call the queued writer goes on dropping lines, so "antes do ciclo" is lost there
    // but kept by the direct writer.
    ReabrirLog();                             // the queued one at the next cycle
    GravarLog("escrita", true, true);
    // Done before the capture ends, so that a message given while closing would be counted too.
    FreeFastLogger();
    const std::string err = ::testing::internal::GetCapturedStderr();

    // One line break means one message for the whole outage, despite several lost lines and
    // attempts to reopen.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("log indisponivel"), std::string::npos) << err;
    EXPECT_NE(err.find(log), std::string::npos) << err;
    const std::vector<std::string> expected =
        queued ? std::vector<std::string>{"<path>", "escrita"} : std::vector<std::string>{"antes do ciclo", "escrita"};
    EXPECT_EQ(Shown(ReadLines(log), log), expected);
}

INSTANTIATE_TEST_SUITE_P(BothWriters, UnwritableLog, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Queued" : "Direct"; });

// The service and the configuration window on one log: one process with the
// queued writer, another with the direct one, both rotating the log while
// the other appends.
TEST(SharedLog, TwoProcessesRotatingOneLogKeepEveryLineOnceInArchivesWithoutGaps) {
    testsupport::TempRoot root;
    const std::string programa = "log_writer_helper";
    // Built by hand because log paths follow the name of the running program: GetPastaLog here
    // would give this test's own folder, not the helper's.
    const std::string pasta = root.path() + "/LOG/" + programa + "/";
    const std::string log = pasta + programa + ".log";
    const std::string helper = testsupport::BinaryDir() + "/tests/" + programa;
    const size_t kBytes = 1000;
    // 60 MB in all: five rotations or so. The queued writer, much the faster,
    // writes at once every 100 lines and pauses, so that its lines spread
    // over the direct writer's run and each finds the log at the threshold
    // now and then (the queued writer copies and empties it, the direct one
    // moves it away).
    const std::map<std::string, int> linhas = {{"Q", 30000}, {"D", 30000}};
    testsupport::ChildProcess fila(
        {helper, "queued", "Q", std::to_string(linhas.at("Q")), std::to_string(kBytes), "100", "10"});
    testsupport::ChildProcess direto({helper, "direct", "D", std::to_string(linhas.at("D")), std::to_string(kBytes)});
    // Both helpers must be ready before either is signalled. That makes their runs overlap, and
    // SIGUSR1 ends a process that has not yet prepared for it.
    ASSERT_NE(fila.WaitForLine("ready"), "") << fila.output();
    ASSERT_NE(direto.WaitForLine("ready"), "") << direto.output();
    fila.Signal(SIGUSR1);
    direto.Signal(SIGUSR1);
    // After both have exited, the folder no longer changes and can be checked as a whole.
    EXPECT_EQ(fila.Wait(), 0);
    EXPECT_EQ(direto.Wait(), 0);

    // Nothing in the folder but the log and archives 0 to n-1.
    std::set<int> numeros;
    const std::regex arquivo(programa + R"(\.(\d+)\.log\.zip)");
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        std::smatch m;
        if (std::regex_match(nome, m, arquivo))
            numeros.insert(std::stoi(m[1]));
        else
            EXPECT_EQ(e.path().string(), log) << "only the log and its archives";
    }
    const int archives = static_cast<int>(numeros.size());
    EXPECT_GE(archives, 3);
    ASSERT_FALSE(numeros.empty());
    // The numbers are distinct, so the highest equals the count less one only without a gap: 0, 1,
    // 3 would give 3 against an expected 2.
    EXPECT_EQ(*numeros.rbegin(), archives - 1) << "archives numbered without gaps";

    // Oldest first, then the live file: each writer's lines once, in order.
    std::vector<std::string> textos;
    for (int n = archives - 1; n >= 0; --n) {
        std::string entry;
        textos.push_back(UnzipEntry(pasta + programa + "." + std::to_string(n) + ".log.zip", &entry));
        // An archive is made under number 0 and renamed as later ones push it up, so the name
        // inside stays the same.
        EXPECT_EQ(entry, programa + ".0.log");
        // A process that waited while the other rotated must look at the size again, or it would
        // archive a log that has just been started.
        EXPECT_GE(textos.back().size(), kLogRotateBytes) << "archive " << n << " rotated before the threshold";
    }
    textos.push_back(ReadFile(log));
    std::map<std::string, std::vector<int>> vistas;
    std::vector<std::string> estranhas;
    // A path line has no stamp, so it is compared in the marker form that Message gives it.
    const std::string linhaDoCaminho = Message(log);  // a file begun by the queued writer
    for (const auto& texto : textos)
        for (const auto& m : MessagesIn(texto)) {
            if (m == linhaDoCaminho) continue;
            // "<tag>-<i> xxx...", whole.
            const size_t branco = m.find(' ');
            // For "Q-17 xxx..." the blank is at 4: the characters from 2 up to it must be digits,
            // the rest padding, and the length exact. Two lines run together or one cut short fail
            // this.
            const bool inteira = m.size() == kBytes && branco != std::string::npos && branco > 2 && m[1] == '-' &&
                                 m.find_first_not_of("0123456789", 2) == branco &&
                                 m.find_first_not_of('x', branco + 1) == std::string::npos;
            if (inteira && linhas.count(m.substr(0, 1)))
                vistas[m.substr(0, 1)].push_back(std::stoi(m.substr(2, branco - 2)));
            else
                estranhas.push_back(m.substr(0, 80));
        }
    // The first element is read only when the check fails, so an empty list is not indexed.
    EXPECT_TRUE(estranhas.empty()) << estranhas.size() << " torn or foreign lines, the first: " << estranhas[0];
    for (const auto& [marca, n] : linhas) {
        std::vector<int> esperadas(static_cast<size_t>(n));
        std::iota(esperadas.begin(), esperadas.end(), 0);
        // A writer without a single line gets an empty list here, which then fails the counts.
        const auto& v = vistas[marca];
        std::set<int> unicas(v.begin(), v.end());
        EXPECT_EQ(v.size(), esperadas.size()) << marca << ": lines kept";
        EXPECT_EQ(unicas.size(), v.size()) << marca << ": lines kept twice";
        // The equality covers loss, repeats and order together; the two checks above tell which of
        // them went wrong.
        EXPECT_TRUE(v == esperadas) << marca << ": every line once, in order";
    }
}
