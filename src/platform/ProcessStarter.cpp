/*
 * Launches a program through posix_spawn and leaves a detached thread waiting for it. The argument
 * and environment arrays are pointers into strings that stay alive until the spawn returns; the
 * spawn result is then checked, and only a started child gets a waiting thread.
 */
#include "platform/ProcessStarter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace plat {

bool StartProcess(const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& addedEnvironment,
                  std::function<void(const std::string&)> log) {
    if (argv.empty()) return false;
    std::vector<std::string> ambiente;
    // An inherited entry is dropped when its name is being added, so the new value replaces it:
    // with LANG=C inherited and LANG added, only the added line reaches the child.
    for (char** e = environ; *e; ++e) {
        const std::string linha = *e;
        const std::string nome = linha.substr(0, linha.find('='));
        bool substituida = false;
        for (const auto& [k, v] : addedEnvironment) substituida |= (k == nome);
        if (!substituida) ambiente.push_back(linha);
    }
    for (const auto& [k, v] : addedEnvironment) ambiente.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Pointers are taken once ambiente is complete, since a later push_back could reallocate and
    // leave them dangling.
    for (auto& e : ambiente) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&acoes, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn reports a failed exec (glibc uses a vfork-like clone and waits for the exec).
    const int erro = posix_spawn(&pid, args[0], &acoes, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) {
        if (log) log("Nao foi possivel iniciar " + argv[0] + ": " + std::strerror(erro));
        return false;
    }
    // The thread outlives this call, so it holds its own pid, name and log. Without the waitpid an
    // ended child would stay a zombie.
    std::thread([pid, nome = argv[0], log = std::move(log)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!log) return;
        if (WIFEXITED(status))
            log(nome + " terminou com codigo " + std::to_string(WEXITSTATUS(status)));
        else if (WIFSIGNALED(status))
            log(nome + " terminou pelo sinal " + std::to_string(WTERMSIG(status)));
    }).detach();
    return true;
}

}  // namespace plat
