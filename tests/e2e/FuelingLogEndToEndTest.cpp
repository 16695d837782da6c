// The log of one approved fueling, byte for byte, as the real executable
// writes it with either log writer: every line, its order, its CR LF, the
// request envelope and the statements. Only what cannot repeat is set aside:
// each line's time stamp, the milliseconds the request took, and the test's
// own terminal address.
#include <gtest/gtest.h>

#include <regex>

#include "support/StationRun.h"

using testsupport::StationRun;

namespace {

const char* kInicio = "---------------- INICIO ConsultarDadosAbastecimento ----------------";
const char* kFim = "---------------- FIM ConsultarDadosAbastecimento ----------------\r\n";

// The bytes from the exchange's first line to the end of its last, with the
// time stamps, the request's milliseconds and the address replaced by marks.
std::string Troca(const std::string& log, const std::string& endereco) {
    const size_t inicio = log.find(kInicio);
    if (inicio == std::string::npos || inicio < 24) return "(no exchange in the log)";
    const size_t fim = log.find(kFim, inicio);
    if (fim == std::string::npos) return "(no end of the exchange in the log)";
    const std::string trecho = log.substr(inicio - 24, fim + std::string(kFim).size() - (inicio - 24));
    static const std::regex hora(R"((^|\r\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    static const std::regex ms(R"(REST Execute - fim \(ms=\d+\))");
    std::string out = std::regex_replace(trecho, hora, "$1YYYY-MM-DD hh:nn:ss.zzz ");
    out = std::regex_replace(out, ms, "REST Execute - fim (ms=N)");
    for (size_t p; (p = out.find(endereco)) != std::string::npos;) out.replace(p, endereco.size(), "{terminal}");
    return out;
}

}  // namespace

TEST(FuelingLogEndToEnd, OneApprovedFuelingLogsTheSameBytesWithEitherWriter) {
    const std::string esperado =
        testsupport::ReadFile(testsupport::SourceDir() + "/tests/e2e/data/approved_fueling.log");
    ASSERT_FALSE(esperado.empty());
    for (const bool direto : {false, true}) {
        SCOPED_TRACE(direto ? "direct writer" : "queued writer");
        StationRun s;
        s.MoveSeedTerminals();
        s.Db().Exec("update abastecimentos set abt_cd_status_sem_parar = 0 where controle <> 1001");
        s.StartTerminal(2, "answer=approve nsu=000987\n");
        if (direto) testsupport::WriteFile(s.Root() + "/Conf/Pdv.ini", "[CONFIGURAÇÃO]\r\nLOGANTIGO=SIM\r\n");
        s.StartService(0, direto ? std::vector<std::string>{"LOGANTIGO"} : std::vector<std::string>{});
        ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
        ASSERT_TRUE(s.WaitForLog("FIM ConsultarDadosAbastecimento")) << s.Diagnostics();
        s.KillService();
        const std::string troca = Troca(testsupport::ReadFile(s.Root() + "/LOG/Pumptagio/Pumptagio.log"), s.Address(2));
        testsupport::WriteFile(testsupport::BinaryDir() + "/approved_fueling.actual.log", troca);
        EXPECT_EQ(troca, esperado) << "written: " << testsupport::BinaryDir() << "/approved_fueling.actual.log";
    }
}
