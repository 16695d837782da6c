// The configuration window's log tail on a 10 MiB log (run with
// QT_QPA_PLATFORM=offscreen): a tick on an unchanged file, a tick after one
// new line, and the full reload a replaced file costs. Then a window's first
// look at a 100 MiB log (its rotation failing): the time, and the process's
// peak resident memory above what it held before (peak_MB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gui/uform_configuracao_sem_parar.h"
#include "platform/ServiceManager.h"

namespace {

struct Ambiente {
    Ambiente() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        arquivo =
            (std::filesystem::temp_directory_path() / ("bench_log_tail_" + std::to_string(getpid()) + ".log")).string();
        Escrever(arquivo);
        janela = std::make_unique<Tform_configuracao_sem_parar>(
            std::make_shared<plat::SystemdServiceManager>("/nonexistent", "/bin/false"));
        janela->ArquivoLog = [this] { return atual; };
        janela->cxCbxAtualizarLog->setChecked(true);
        janela->tmrLog->stop();  // ticks are driven by the benchmark
    }
    ~Ambiente() {
        std::filesystem::remove(arquivo);
        std::filesystem::remove(arquivo + ".b");
        std::filesystem::remove(arquivo + ".100");
    }
    static void Escrever(const std::string& caminho, size_t bytes = 10u * 1024 * 1024) {
        std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
        const std::string linha = "2026-12-17 09:00:00.000 Consulta Sem Parar bomba 7 abastecimento 123456 ok\r\n";
        for (size_t n = 0; n < bytes; n += linha.size()) f << linha;
    }
    int argc = 1;
    char nome[16] = "bench_log_tail";
    char* argv[2] = {nome, nullptr};
    QApplication app{argc, argv};
    std::string arquivo;
    std::string atual;
    std::unique_ptr<Tform_configuracao_sem_parar> janela;
};

Ambiente& Amb() {
    static Ambiente a;
    return a;
}

void BM_TickUnchanged(benchmark::State& state) {
    auto& a = Amb();
    a.atual = a.arquivo;
    a.janela->tmrLogTimer();
    for (auto _ : state) a.janela->tmrLogTimer();
}
BENCHMARK(BM_TickUnchanged)->Unit(benchmark::kMicrosecond);

void BM_TickOneNewLine(benchmark::State& state) {
    auto& a = Amb();
    a.atual = a.arquivo;
    a.janela->tmrLogTimer();
    for (auto _ : state) {
        {
            std::ofstream f(a.arquivo, std::ios::binary | std::ios::app);
            f << "2026-12-17 09:00:01.000 mais uma linha\r\n";
        }
        a.janela->tmrLogTimer();
    }
}
BENCHMARK(BM_TickOneNewLine)->Unit(benchmark::kMicrosecond);

// Two 10 MiB files in turn: each tick sees another file and reloads it whole.
void BM_FullReload(benchmark::State& state) {
    auto& a = Amb();
    if (!std::filesystem::exists(a.arquivo + ".b")) Ambiente::Escrever(a.arquivo + ".b");
    bool b = false;
    for (auto _ : state) {
        a.atual = b ? a.arquivo + ".b" : a.arquivo;
        b = !b;
        a.janela->tmrLogTimer();
    }
}
BENCHMARK(BM_FullReload)->Unit(benchmark::kMillisecond)->Iterations(4);

size_t StatusBytes(const char* chave) {
    std::ifstream in("/proc/self/status");
    const size_t n = std::strlen(chave);
    for (std::string linha; std::getline(in, linha);)
        if (linha.compare(0, n, chave) == 0 && linha.size() > n && linha[n] == ':')
            return static_cast<size_t>(std::strtoull(linha.c_str() + n + 1, nullptr, 10)) * 1024;
    return 0;
}

// A new window's first tick on a 100 MiB log.
void BM_FirstLook100MiB(benchmark::State& state) {
    auto& a = Amb();
    const std::string grande = a.arquivo + ".100";
    if (!std::filesystem::exists(grande)) Ambiente::Escrever(grande, 100u * 1024 * 1024);
    double pico = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto janela = std::make_unique<Tform_configuracao_sem_parar>(
            std::make_shared<plat::SystemdServiceManager>("/nonexistent", "/bin/false"));
        janela->ArquivoLog = [grande] { return grande; };
        janela->cxCbxAtualizarLog->setChecked(true);
        janela->tmrLog->stop();
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";  // the peak starts again from the present size
        }
        const size_t antes = StatusBytes("VmRSS");
        state.ResumeTiming();
        janela->tmrLogTimer();
        state.PauseTiming();
        pico = std::max(pico, static_cast<double>(StatusBytes("VmHWM") - antes) / (1024.0 * 1024.0));
        janela.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = pico;
}
BENCHMARK(BM_FirstLook100MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
