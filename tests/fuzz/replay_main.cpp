// Runs a fuzz target without libFuzzer, for the ordinary test build: every
// file of its corpus folder, then a fixed-seed series of mutated corpus
// entries, so each test run repeats exactly the same inputs.
//
//   fuzz_replay_<target> <corpus folder | one input file> [count (10000)] [seed]
//
// A fault (sanitizer report, abort, escaping exception) names the input and
// leaves it in fuzz-replay-crash-<target> in the working folder, to be run
// again alone: fuzz_replay_<target> fuzz-replay-crash-<target> 0.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present only in sanitizer builds.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));
// GCC's UndefinedBehaviorSanitizer is a runtime of its own that ignores the
// death callback above: it aborts instead of exiting, and the SIGABRT handler
// below names the input. UBSAN_OPTIONS can still say otherwise.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }

#ifndef FUZZ_TARGET_NAME
#define FUZZ_TARGET_NAME "target"
#endif

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultSeed = 0x5EED2024F022ULL;
constexpr size_t kDefaultCount = 10000;
constexpr size_t kMaxLength = 64 * 1024;

// The input being run and its name, for the crash report. The report is
// written from a signal handler or a dying sanitizer, so plain buffers only.
const std::string* gCurrent = nullptr;
char gLabel[512] = "";
char gCrashFile[] = "fuzz-replay-crash-" FUZZ_TARGET_NAME;

void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void ReportCurrent() {
    if (!gCurrent) return;
    const std::string* input = gCurrent;
    gCurrent = nullptr;
    int fd = open(gCrashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        WriteAll(fd, input->data(), input->size());
        close(fd);
    }
    const char* head = "fuzz replay " FUZZ_TARGET_NAME ": fault on ";
    WriteAll(2, head, strlen(head));
    WriteAll(2, gLabel, strlen(gLabel));
    const char* tail = "; input saved as ";
    WriteAll(2, tail, strlen(tail));
    WriteAll(2, gCrashFile, strlen(gCrashFile));
    WriteAll(2, "\n", 1);
}

void OnSignal(int sig) {
    ReportCurrent();
    signal(sig, SIG_DFL);
    raise(sig);
}

// SplitMix64: small, and the same series on every platform and compiler.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

private:
    uint64_t state_;
};

// Bytes that mean something to the readers under test.
const char* const kTokens[] = {
    "\0",         "\xFF",
    "\n",         "\r\n",
    " ",          "=",
    "[",          "]",
    ";",          ",",
    ".",          "-",
    "+",          ":",
    "T",          "E",
    "e",          "<",
    ">",          "/>",
    "</",         "&",
    "&amp;",      "&#0;",
    "&#x10FFFF;", "<![CDATA[",
    "]]>",        "<!--",
    "-->",        "<?xml",
    "?>",         "<!DOCTYPE",
    "xmlns:",     "\"",
    "'",          "0",
    "9",          "99999999999999999999",
    "1e308",      "NAN",
    "INF",        "\xC3\xA7",
    "\xE7",       "\xEF\xBB\xBF",
};

std::string Mutate(const std::string& base, const std::vector<std::string>& corpus, Random& rnd) {
    std::string s = base;
    const size_t steps = 1 + rnd.Below(4);
    for (size_t k = 0; k < steps; ++k) {
        const size_t pos = rnd.Below(s.size() + 1);
        switch (rnd.Below(8)) {
            case 0:  // flip one bit
                if (!s.empty()) s[rnd.Below(s.size())] ^= static_cast<char>(1u << rnd.Below(8));
                break;
            case 1:  // any byte
                if (!s.empty()) s[rnd.Below(s.size())] = static_cast<char>(rnd.Below(256));
                break;
            case 2:  // insert random bytes
                s.insert(pos, std::string(1 + rnd.Below(4), static_cast<char>(rnd.Below(256))));
                break;
            case 3:  // remove a stretch
                if (!s.empty()) s.erase(rnd.Below(s.size()), 1 + rnd.Below(16));
                break;
            case 4: {  // a token of the formats
                const size_t t = rnd.Below(sizeof kTokens / sizeof kTokens[0]);
                s.insert(pos, t == 0 ? std::string(1, '\0') : std::string(kTokens[t]));
                break;
            }
            case 5:  // repeat a stretch
                if (!s.empty()) {
                    const size_t from = rnd.Below(s.size());
                    const std::string part = s.substr(from, 1 + rnd.Below(64));
                    s.insert(pos, part);
                }
                break;
            case 6: {  // splice in a stretch of another entry
                const std::string& other = corpus[rnd.Below(corpus.size())];
                if (!other.empty()) {
                    const size_t from = rnd.Below(other.size());
                    s.insert(pos, other.substr(from, 1 + rnd.Below(128)));
                }
                break;
            }
            default:  // cut short
                s.resize(rnd.Below(s.size() + 1));
                break;
        }
        if (s.size() > kMaxLength) s.resize(kMaxLength);
    }
    return s;
}

bool Run(const std::string& input, const std::string& label) {
    std::snprintf(gLabel, sizeof gLabel, "%s", label.c_str());
    gCurrent = &input;
    try {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception escaped the target: %s\n", e.what());
        ReportCurrent();
        return false;
    } catch (...) {
        std::fprintf(stderr, "exception escaped the target\n");
        ReportCurrent();
        return false;
    }
    gCurrent = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [count] [seed]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const size_t count = argc > 2 ? std::stoul(argv[2]) : kDefaultCount;
    const uint64_t seed = argc > 3 ? std::stoull(argv[3], nullptr, 0) : kDefaultSeed;

    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    signal(SIGABRT, OnSignal);
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(ReportCurrent);
    } else {  // without sanitizers nobody else reports these
        signal(SIGSEGV, OnSignal);
        signal(SIGBUS, OnSignal);
        signal(SIGFPE, OnSignal);
    }

    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_regular_file(folder, ec))
        files.push_back(folder);
    else
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());

    std::vector<std::string> corpus;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        corpus.push_back(ss.str());
        if (!Run(corpus.back(), f.string())) return 1;
    }
    if (corpus.empty()) corpus.emplace_back();

    Random rnd(seed);
    for (size_t i = 0; i < count; ++i) {
        const std::string input = Mutate(corpus[rnd.Below(corpus.size())], corpus, rnd);
        if (!Run(input, "generated input " + std::to_string(i) + " of seed " + std::to_string(seed))) return 1;
    }
    std::printf("%s: %zu corpus inputs and %zu generated inputs passed\n", FUZZ_TARGET_NAME, files.size(), count);
    return 0;
}
