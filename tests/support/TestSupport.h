#pragma once
// Helpers shared by the tests: a throwaway station root, file reading and
// running the real executable.
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// How long a test waits for what a fake, a child or the service will do once
// it gets the processor: a net reached only on a fault, never the line
// between two outcomes (the machine may be busy with other builds and tests).
constexpr int kSafetyNetSeconds = 300;

// A fresh folder used as the station root (MOSKARI_ROOT) while it lives.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// A fresh empty folder removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets (or with nullopt removes) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The process in the time zone tz (a TZ text) for one scope.
class ZonaHoraria {
public:
    explicit ZonaHoraria(const char* tz);
    ~ZonaHoraria();

private:
    std::optional<EnvVar> tz_;
};

// The message of the E that f throws, "<no exception>" when it throws none;
// another kind of exception passes through and fails the test.
template <typename E = std::exception, typename F>
std::string MessageOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// Lines split on CR LF (a lone LF also ends a line).
std::vector<std::string> ReadLines(const std::string& path);

struct ProcessResult {
    int exitCode = -1;  // -signal when killed by a signal
    std::string out;
    std::string err;
};
// In a forked child: adds `env` to the environment and replaces the process
// with the program (exit code 127 when it cannot be started).
[[noreturn]] void ExecInChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

// Runs a program and waits for it; `env` entries are added to ours.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                         int timeoutSeconds = kSafetyNetSeconds);

// Copies the built executable to `folder/name` (0755) and returns the path.
std::string CopyExecutable(const std::string& folder, const std::string& name = "Pumptagio");

const char* PumptagioExe();
std::string BinaryDir();
std::string SourceDir();

}  // namespace testsupport
