// Throughput of Md5Texto over texts of the validator's size and larger.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/ucMd5.h"

static void BM_Md5Texto(benchmark::State& state) {
    std::string text(static_cast<size_t>(state.range(0)), 'a');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('0' + i % 43);
    for (auto _ : state) benchmark::DoNotOptimize(Md5Texto(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5Texto)->Arg(48)->Arg(4096)->Arg(1 << 20);
BENCHMARK_MAIN();
