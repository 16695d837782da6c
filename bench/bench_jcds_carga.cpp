// Loading a 1,000-row "CAM"/"DAD" packet into the JSON client dataset
// (parse, field lookup, value placement, append and post of every row)
// beside bare nlohmann ordered_json parsing the same text. Prints both times
// and their ratio at the end; the load should stay within 3x of the parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "jsonrest/JsonClientDataSet.h"
#include "platform/Json.h"

namespace {

const std::string& Pacote() {
    static const std::string texto = [] {
        std::string s =
            R"({"RET":0,"CAM":["PRO_CD_PRODUTO","PRO_DS_PRODUTO","PRO_VL_PRECO","PRO_QT_ESTOQUE","PRO_BL_ATIVO"],)"
            R"("DAD":[)";
        for (int i = 0; i < 1000; ++i) {
            if (i) s += ',';
            s += "[" + std::to_string(1000 + i) + ",\"PRODUTO DE TESTE NUMERO " + std::to_string(i) + "\"," +
                 std::to_string(i % 97) + "." + std::to_string(10 + i % 89) + "," + std::to_string(i * 3 % 1000) +
                 ".5," + (i % 2 ? "true" : "false") + "]";
        }
        return s + "]}";
    }();
    return texto;
}

void CarregarPacote(benchmark::State& state) {
    TJsonClientDataSet ds;
    ds.FieldDefs().Add("PRO_CD_PRODUTO", plat::FieldType::ftInteger);
    ds.FieldDefs().Add("PRO_DS_PRODUTO", plat::FieldType::ftString, 60);
    ds.FieldDefs().Add("PRO_VL_PRECO", plat::FieldType::ftFloat);
    ds.FieldDefs().Add("PRO_QT_ESTOQUE", plat::FieldType::ftFloat);
    ds.FieldDefs().Add("PRO_BL_ATIVO", plat::FieldType::ftBoolean);
    ds.CreateDataSet();
    const std::string& texto = Pacote();
    for (auto _ : state) {
        ds.EmptyDataSet();
        ds.CarregarPacote(texto, true);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    if (ds.RecordCount() != 1000) state.SkipWithError("the packet did not load 1,000 rows");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
}

void NlohmannParse(benchmark::State& state) {
    const std::string& texto = Pacote();
    for (auto _ : state) benchmark::DoNotOptimize(plat::Json::parse(texto).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) tempos_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double carga = tempos_["CarregarPacote"], parse = tempos_["NlohmannParse"];
        std::printf("\nCarregarPacote / nlohmann parse (time per packet): %.1f / %.1f = %.2fx (aim: within 3x)\n",
                    carga, parse, parse > 0 ? carga / parse : 0.0);
    }

private:
    std::map<std::string, double> tempos_;
};

}  // namespace

BENCHMARK(CarregarPacote)->Unit(benchmark::kMicrosecond);
BENCHMARK(NlohmannParse)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
