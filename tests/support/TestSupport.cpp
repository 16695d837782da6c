/*
 * Gives tests temporary folders, environment settings that are undone at the end of a scope, file
 * helpers and a way to run a program and capture its output. The scoped types save the old state
 * when built and put it back when destroyed, so nested ones must end in reverse order. The
 * environment and the time zone belong to the whole process, so these objects affect all its
 * threads and the children it starts.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// The name is kept as a pointer, so its text must outlive the object. The old value is copied
// before the change, and an empty optional tells "was not set" from "was set to empty".
EnvVar::EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

EnvVar::~EnvVar() {
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

ZonaHoraria::ZonaHoraria(const char* tz) {
    tz_.emplace("TZ", std::string(tz));
    // Changing TZ alone is not enough: tzset makes the C library take over the new zone.
    tzset();
}

// The zone is read again once the variable is back.
ZonaHoraria::~ZonaHoraria() {
    // Reset by hand because the member's own destruction would come after this body, and tzset
    // would then still read the test's zone.
    tz_.reset();
    tzset();
}

namespace {
std::string MakeTemp() {
    std::string tmpl = (fs::temp_directory_path() / "pumptagio-test.XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder, so two calls never get the same
    // one.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}
}  // namespace

TempRoot::TempRoot() : path_(MakeTemp()) {
    if (const char* prev = std::getenv("MOSKARI_ROOT")) {
        hadPrevious_ = true;
        previous_ = prev;
    }
    setenv("MOSKARI_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
    if (hadPrevious_)
        setenv("MOSKARI_ROOT", previous_.c_str(), 1);
    else
        unsetenv("MOSKARI_ROOT");
    // With an error code remove_all reports a failed removal there rather than by an exception,
    // which must not leave a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

TempDir::TempDir() : path_(MakeTemp()) {}
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates missing parent folders and replaces old content. The temporary stream closes at the end
// of its statement, so a child started next finds the text written.
void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// "a\r\n\nb" gives "a", "" and "b": blank lines count, and a last line without a line end is kept.
// A missing file gives no lines.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = ReadFile(path), line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// args must start with the program's path, as execv does not search PATH. _exit leaves without
// running the exit handlers or flushing the buffers inherited from the parent.
void ExecInChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Both pipes are read together, since a child blocks when a pipe nobody reads is full. At the
// deadline the child is killed, and exitCode is then -9.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                         int timeoutSeconds) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        ExecInChild(args, env);
    }
    // The parent's write ends must close, or the reads below would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int open = 2;
    while (open > 0) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted wait goes back to the top, where the deadline is checked.
        if (poll(fds, 2, left) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

std::string CopyExecutable(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    std::string target = (fs::path(folder) / name).string();
    fs::copy_file(PumptagioExe(), target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms(0755));
    return target;
}

const char* PumptagioExe() { return PUMPTAGIO_EXE; }
std::string BinaryDir() { return PUMPTAGIO_BINARY_DIR; }
std::string SourceDir() { return PUMPTAGIO_SOURCE_DIR; }

}  // namespace testsupport
