// Parse and compact print of the framework's JSON model beside bare nlohmann
// ordered_json, on the packets the service exchanges: the TOKEN_PDV answer,
// the device registration message and a 1,000-row "CAM"/"DAD" packet (about
// 100 KB). Prints MB/s per case and, at the end, model / nlohmann ratios.
// Then the platform reader (ParseJson) beside bare nlohmann on two shapes
// whose cost must grow with the text alone: an array of 400,000 empty
// objects (1.2 MB) and one object of 20,000 members. Last, a valid 16 MiB
// session answer in three shapes read whole by the model, read keeping the
// session's members (as the service reads it), and read by the platform
// reader for the names that choose a handler.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "jsonrest/uJSON.h"
#include "platform/Json.h"

namespace {

std::string TokenPdvAnswer() {
    return R"({"TOK_CD_REDE":12,"TOK_CD_UNIDADE_NEGOCIO":345,"TOK_CD_USUARIO":6789,"TOK_CD_PERFIL":2,)"
           R"("TOK_CD_PERFIL_SERVIDOR":3,"TOK_CD_BANCO_DADOS":41,)"
           R"("TOK_TX_REFRESH_TOKEN":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NSIsImV4cCI6MTcwMDAwMDAwMH0.abcdefghijk"})";
}

std::string RegistrationMessage() {
    return R"({"dispositivoSistema":{"sidCdSistemaDispositivo":"57","sidDsSistema":"PUMPTAGIO",)"
           R"("sidDsDispositivoMac":"00:1A:2B:3C:4D:5E","sidDsDispositivoNome":"POSTO-CAIXA-01",)"
           R"("sidDsVersao":"26.04.5.1","sidDsBd":"moskari_posto","sidDsIpDispositivo":"192.168.0.15",)"
           R"("sidDsIpBd":"192.168.0.10","sidDsIpReal":"200.201.202.203"}})";
}

std::string CamDadPacket() {
    std::string s =
        R"({"CAM":["PRO_CD_PRODUTO","PRO_DS_PRODUTO","PRO_VL_PRECO","PRO_QT_ESTOQUE","PRO_BL_ATIVO"],"DAD":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i) s += ',';
        s += "[" + std::to_string(1000 + i) + ",\"PRODUTO DE TESTE NUMERO " + std::to_string(i) + "\"," +
             std::to_string(i % 97) + "." + std::to_string(10 + i % 89) + "," + std::to_string(i * 3 % 1000) + ".5," +
             (i % 2 ? "true" : "false") + "]";
    }
    return s + "]}";
}

const std::string& Payload(int which) {
    static const std::string payloads[] = {TokenPdvAnswer(), RegistrationMessage(), CamDadPacket()};
    return payloads[which];
}

const char* PayloadName(int which) {
    static const char* const names[] = {"token_pdv", "registration", "cam_dad_1000"};
    return names[which];
}

void ModelParse(benchmark::State& state) {
    const std::string& text = Payload(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ujson::TJSONObject(text).length());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(PayloadName(static_cast<int>(state.range(0))));
}

void NlohmannParse(benchmark::State& state) {
    const std::string& text = Payload(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plat::Json::parse(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(PayloadName(static_cast<int>(state.range(0))));
}

void ModelPrint(benchmark::State& state) {
    const ujson::TJSONObject parsed(Payload(static_cast<int>(state.range(0))));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = parsed.toString();
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(PayloadName(static_cast<int>(state.range(0))));
}

void NlohmannPrint(benchmark::State& state) {
    const plat::Json parsed = plat::Json::parse(Payload(static_cast<int>(state.range(0))));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = parsed.dump();
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(PayloadName(static_cast<int>(state.range(0))));
}

std::string LargeShape(int which) {
    std::string s;
    if (which == 0) {
        s = "[";
        for (int i = 0; i < 400000; ++i) s += i ? ",{}" : "{}";
        return s + "]";
    }
    s = "{";
    for (int i = 0; i < 20000; ++i) s += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return s + "}";
}

const std::string& Large(int which) {
    static const std::string shapes[] = {LargeShape(0), LargeShape(1)};
    return shapes[which];
}

const char* LargeName(int which) { return which == 0 ? "array_400000_objects" : "object_20000_members"; }

void PlatformParseLarge(benchmark::State& state) {
    const std::string& text = Large(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plat::ParseJson(text)->size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(LargeName(static_cast<int>(state.range(0))));
}

void NlohmannParseLarge(benchmark::State& state) {
    const std::string& text = Large(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plat::Json::parse(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(LargeName(static_cast<int>(state.range(0))));
}

// A valid session answer of 16 MiB in three shapes: one long string
// member, 1.4 million small members, 5.6 million empty objects.
std::string SessionAnswerShape(int which) {
    std::string s = TokenPdvAnswer();
    s.pop_back();
    const size_t size = 16u << 20;
    s.reserve(size);
    if (which == 0) {
        s += ",\"X\":\"";
        s.resize(size - 2, 'x');
        return s + "\"}";
    }
    s += which == 1 ? ",\"A\":0" : ",\"L\":[{}";
    char item[16];
    for (int n = 0; s.size() + 13 < size; ++n) {
        if (which == 1)
            std::snprintf(item, sizeof item, ",\"%07d\":1", n % 10000000);
        else
            std::snprintf(item, sizeof item, ",{}");
        s += item;
    }
    if (which == 2) s += "]";
    s.resize(size - 1, ' ');
    return s + "}";
}

const std::string& SessionAnswer(int which) {
    static const std::string shapes[] = {SessionAnswerShape(0), SessionAnswerShape(1), SessionAnswerShape(2)};
    return shapes[which];
}

const char* SessionAnswerName(int which) {
    static const char* const names[] = {"long_string", "1.4M_members", "5.6M_empty_objects"};
    return names[which];
}

// The model reading the whole answer, as the session was read before.
void SessionAnswerWholeModel(benchmark::State& state) {
    const std::string& text = SessionAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ujson::TJSONObject(text).length());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(SessionAnswerName(static_cast<int>(state.range(0))));
}

// The model keeping only the session's members, as the session is read.
void SessionAnswerMembers(benchmark::State& state) {
    const std::string& text = SessionAnswer(static_cast<int>(state.range(0)));
    const std::vector<std::string> members = {"TOK_CD_REDE",         "TOK_CD_UNIDADE_NEGOCIO", "TOK_CD_USUARIO",
                                              "TOK_CD_PERFIL",       "TOK_CD_PERFIL_SERVIDOR", "TOK_CD_BANCO_DADOS",
                                              "TOK_TX_REFRESH_TOKEN"};
    for (auto _ : state) benchmark::DoNotOptimize(ujson::TJSONObject(text, members).length());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(SessionAnswerName(static_cast<int>(state.range(0))));
}

// The platform reader as the pipeline reads an answer that may hold one of
// the names that choose a handler.
void SessionAnswerHandlerNames(benchmark::State& state) {
    const std::string& text = SessionAnswer(static_cast<int>(state.range(0)));
    const std::vector<std::string> names = {"LIS", "TAG", "DET", "MEN"};
    for (auto _ : state) benchmark::DoNotOptimize(plat::ParseJsonMembers(text, names)->size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(SessionAnswerName(static_cast<int>(state.range(0))));
}

// Collects MB/s by benchmark name and prints model / nlohmann at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nmodel / nlohmann (MB/s):\n");
        for (const char* op : {"Parse", "Print"}) {
            for (int i = 0; i < 3; ++i) {
                const std::string arg = "/" + std::to_string(i);
                const double model = rates_[std::string("Model") + op + arg];
                const double bare = rates_[std::string("Nlohmann") + op + arg];
                std::printf("  %-5s %-13s %8.1f / %8.1f = %.2fx\n", op, PayloadName(i), model / 1e6, bare / 1e6,
                            bare > 0 ? model / bare : 0.0);
            }
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

BENCHMARK(ModelParse)->DenseRange(0, 2);
BENCHMARK(NlohmannParse)->DenseRange(0, 2);
BENCHMARK(ModelPrint)->DenseRange(0, 2);
BENCHMARK(NlohmannPrint)->DenseRange(0, 2);
BENCHMARK(PlatformParseLarge)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParseLarge)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(SessionAnswerWholeModel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(SessionAnswerMembers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(SessionAnswerHandlerNames)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
