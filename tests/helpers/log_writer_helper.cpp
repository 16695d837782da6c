// A second process on the log, for the tests of two processes sharing it.
//   log_writer_helper queued|direct <tag> <lines> <bytes per line> [every n lines [pause ms]]
// Prints "ready" once its writer is set up, waits for SIGUSR1, then logs
// "<tag>-<i> " padded with 'x' to the given size, for i from 0, and ends its
// writer (the queued one drains its queue). Every n lines it writes at once
// (pbGravarAgora) and pauses, so that a fast writer spreads its lines over
// the other one's run. Its log is the one of its own base name under
// MOSKARI_ROOT.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string modo = argv[1];
    const std::string marca = argv[2];
    const int linhas = std::atoi(argv[3]);
    const size_t bytes = static_cast<size_t>(std::atoi(argv[4]));
    const int cada = argc > 5 ? std::atoi(argv[5]) : 0;
    const std::chrono::milliseconds pausa(argc > 6 ? std::atoi(argv[6]) : 0);

    // Held back until sigwait takes it, also in the writer's thread.
    sigset_t largada;
    sigemptyset(&largada);
    sigaddset(&largada, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &largada, nullptr);

    LogRapido = modo == "queued";
    if (LogRapido) InitFastLogger();
    std::puts("ready");
    std::fflush(stdout);
    int sinal = 0;
    sigwait(&largada, &sinal);

    for (int i = 0; i < linhas; ++i) {
        std::string mensagem = marca + "-" + std::to_string(i) + " ";
        if (mensagem.size() < bytes) mensagem.append(bytes - mensagem.size(), 'x');
        const bool agora = cada > 0 && (i + 1) % cada == 0;
        GravarLog(mensagem, true, agora);
        if (agora && pausa.count() > 0) std::this_thread::sleep_for(pausa);
    }
    FreeFastLogger();
    std::puts("done");
    return 0;
}
