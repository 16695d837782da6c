// Lines per second of GravarLog in both writers beside spdlog's asynchronous
// file logger, from 1 and 8 threads. Every run is timed until its lines are in
// the file: the queued writer until FreeFastLogger has drained it, spdlog
// until its thread pool has. The writers take turns in rotating order, round
// after round, so that a busy machine weighs on all of them alike. Neither
// asynchronous queue fills in a run: spdlog's holds all of a run's lines.
//   bench_log [rounds] [lines per run] [direct|queued|"spdlog async"]
//   (defaults 15 rounds, 80000 lines, all three writers)
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"

namespace {

namespace fs = std::filesystem;

const std::string kMensagem = "SistemaGerenciamento - ServicoProcessar - linha de medição com acentuação";

struct BenchRoot {
    BenchRoot() {
        char tmpl[] = "/tmp/pumptagio-bench.XXXXXX";
        path = mkdtemp(tmpl);
        setenv("MOSKARI_ROOT", path.c_str(), 1);
    }
    ~BenchRoot() { fs::remove_all(path); }
    std::string path;
};

// Runs `linha` `total` times spread over `threads` threads released together,
// then `drenar`; returns the seconds from the release to the end of `drenar`.
double Cronometrar(int threads, int total, const std::function<void()>& linha, const std::function<void()>& drenar) {
    std::atomic<bool> largada{false};
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
        ts.emplace_back([&, n = total / threads] {
            while (!largada.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int i = 0; i < n; ++i) linha();
        });
    const auto inicio = std::chrono::steady_clock::now();
    largada.store(true, std::memory_order_release);
    for (auto& t : ts) t.join();
    drenar();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Each run starts on an empty file, well below the 10 MiB rotation.
void LimparLog(const std::string& arquivo) {
    std::error_code ec;
    fs::remove(arquivo, ec);
}

double Direto(int threads, int total) {
    LogRapido = false;
    return Cronometrar(
        threads, total, [] { GravarLog(kMensagem, true); }, [] {});
}

double Fila(int threads, int total) {
    LogRapido = true;
    InitFastLogger();
    return Cronometrar(
        threads, total, [] { GravarLog(kMensagem, true); }, [] { FreeFastLogger(); });
}

// spdlog's queue holds every line of a run, so that it never fills and blocks
// the callers: the queued writer's queue is unbounded, and a full queue would
// time spdlog's blocking rather than its writing.
size_t FilaSpdlog(int total) { return std::max<size_t>(131072, static_cast<size_t>(total)); }

double Spdlog(int threads, int total, const std::string& arquivo) {
    // The same text our writers write: accents removed, the same stamp and line end.
    const std::string texto = RemoverAcentos(kMensagem);
    auto pool = std::make_shared<spdlog::details::thread_pool>(FilaSpdlog(total), 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(arquivo);
    auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool, spdlog::async_overflow_policy::block);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%d %H:%M:%S.%e %v", spdlog::pattern_time_type::local, std::string("\r\n")));
    return Cronometrar(
        threads, total, [&] { logger->info(texto); },
        [&] {
            // The pool's destructor writes what is queued and joins its thread.
            logger.reset();
            sink.reset();
            pool.reset();
        });
}

struct Resumo {
    double min, q1, mediana, q3, max;
};

Resumo Resumir(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto q = [&](double p) {
        const double pos = p * static_cast<double>(v.size() - 1);
        const size_t i = static_cast<size_t>(pos);
        const double f = pos - static_cast<double>(i);
        return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
    };
    return {v.front(), q(0.25), q(0.5), q(0.75), v.back()};
}

void Imprimir(const char* nome, const Resumo& r, const char* unidade) {
    std::printf("  %-22s min %9.2f  q1 %9.2f  median %9.2f  q3 %9.2f  max %9.2f %s\n", nome, r.min, r.q1, r.mediana,
                r.q3, r.max, unidade);
}

}  // namespace

int main(int argc, char** argv) {
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int linhas = argc > 2 ? std::max(8, std::atoi(argv[2])) : 80000;
    const std::string apenas = argc > 3 ? argv[3] : "";  // one writer alone, for a profile
    BenchRoot root;
    const std::string arquivo = GetArquivoLog();
    std::printf("bench_log: %d rounds of %d lines per writer; message \"%s\"\n", rodadas, linhas, kMensagem.c_str());
    std::printf("queues: queued writer unbounded (64 KB blocks); spdlog async %zu slots (never full in a run)\n",
                FilaSpdlog(linhas));

    for (int threads : {1, 8}) {
        // Lines per second of each writer, per round.
        std::map<std::string, std::vector<double>> taxa;
        std::vector<double> filaSobreSpdlog;
        std::vector<std::string> nomes = {"direct", "queued", "spdlog async"};
        if (!apenas.empty()) nomes = {apenas};
        for (int r = 0; r < rodadas; ++r) {
            std::map<std::string, double> segundos;
            for (size_t k = 0; k < nomes.size(); ++k) {
                const std::string& nome = nomes[(k + static_cast<size_t>(r)) % nomes.size()];
                LimparLog(arquivo);
                if (nome == "direct")
                    segundos[nome] = Direto(threads, linhas);
                else if (nome == "queued")
                    segundos[nome] = Fila(threads, linhas);
                else
                    segundos[nome] = Spdlog(threads, linhas, arquivo);
            }
            const double total = static_cast<double>(linhas / threads * threads);
            for (const auto& [nome, s] : segundos) taxa[nome].push_back(total / s / 1000.0);
            if (apenas.empty()) filaSobreSpdlog.push_back(segundos["spdlog async"] / segundos["queued"]);
        }
        std::printf("%d thread%s, thousands of lines per second (drained):\n", threads, threads > 1 ? "s" : "");
        for (const auto& nome : nomes) Imprimir(nome.c_str(), Resumir(taxa[nome]), "k lines/s");
        if (!apenas.empty()) continue;
        std::printf("%d thread%s, queued writer's speed over spdlog's, per round:\n", threads, threads > 1 ? "s" : "");
        Imprimir("queued / spdlog", Resumir(filaSobreSpdlog), "x");
    }
    LogRapido = true;
    return 0;
}
