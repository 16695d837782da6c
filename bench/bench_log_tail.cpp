// The configuration window's log tail on a 10 MiB log (run with
// QT_QPA_PLATFORM=offscreen): a tick on an unchanged file, a tick after one
// new line, and the full reload a replaced file costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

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
    }
    static void Escrever(const std::string& caminho) {
        std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
        const std::string linha = "2026-12-17 09:00:00.000 Consulta Sem Parar bomba 7 abastecimento 123456 ok\r\n";
        for (size_t n = 0; n < 10u * 1024 * 1024; n += linha.size()) f << linha;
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

}  // namespace

BENCHMARK_MAIN();
