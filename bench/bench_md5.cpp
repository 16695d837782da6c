// Md5Texto beside OpenSSL's EVP MD5 (with the same hexadecimal writing), on
// texts of the validator's size and on 1 MiB.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "framework/ucMd5.h"

namespace {

// Fills the text with the 43 characters from '0' (48) to 'Z' (48 + 42 = 90), repeating from
// position 43 on, so both benchmarks hash the same printable bytes at a given size.
std::string Texto(size_t tamanho) {
    std::string text(tamanho, 'a');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('0' + i % 43);
    return text;
}

// The text is built before the loop, so only hashing and hexadecimal writing are timed;
// DoNotOptimize keeps the unused result from being optimised away.
void BM_Md5Texto(benchmark::State& state) {
    const std::string text = Texto(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Md5Texto(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EvpMd5(benchmark::State& state) {
    const std::string text = Texto(static_cast<size_t>(state.range(0)));
    // Fetched once, outside the timed loop, so the passes do not pay for the algorithm lookup; the
    // unique_ptrs release both objects on the early return too.
    std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> md(EVP_MD_fetch(nullptr, "MD5", nullptr), EVP_MD_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || !ctx) {
        state.SkipWithError("OpenSSL has no MD5");
        return;
    }
    for (auto _ : state) {
        MD5Digest digest;
        unsigned int n = 0;
        // Each pass initialises the same context again, which discards the state left by the
        // previous digest.
        EVP_DigestInit_ex(ctx.get(), md.get(), nullptr);
        EVP_DigestUpdate(ctx.get(), text.data(), text.size());
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &n);
        benchmark::DoNotOptimize(MD5DigestToHex(digest));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

// At 48 bytes the text, MD5's padding byte and its 8-byte length fit one 64-byte block (57 bytes);
// at 1 << 20 the block loop dominates.
BENCHMARK(BM_Md5Texto)->Arg(48)->Arg(1 << 20);
BENCHMARK(BM_EvpMd5)->Arg(48)->Arg(1 << 20);
BENCHMARK_MAIN();
