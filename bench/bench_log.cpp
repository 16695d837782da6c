// Lines per second of GravarLog in both writers, from 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"

namespace {

struct BenchRoot {
    BenchRoot() {
        char tmpl[] = "/tmp/pumptagio-bench.XXXXXX";
        path = mkdtemp(tmpl);
        setenv("MOSKARI_ROOT", path.c_str(), 1);
    }
    ~BenchRoot() { std::filesystem::remove_all(path); }
    std::string path;
};
BenchRoot gRoot;

void BM_GravarLog(benchmark::State& state, bool queued) {
    if (state.thread_index() == 0) {
        LogRapido = queued;
        if (queued) InitFastLogger();
    }
    const std::string msg = "SistemaGerenciamento - ServicoProcessar - linha de medição com acentuação";
    for (auto _ : state) GravarLog(msg, true);
    if (state.thread_index() == 0) {
        FreeFastLogger();  // queued lines reach the disk inside the measured run's end
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(BM_GravarLog, Direct, false)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_GravarLog, Queued, true)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_MAIN();
