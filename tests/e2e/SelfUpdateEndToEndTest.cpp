// The self-update of the real executable under the service harness: the
// published version row points at a file server on loopback, and the service
// checks it on its first cycle.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Ed25519.h"
#include "support/FileServer.h"
#include "support/StationRun.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::FileServer;
using testsupport::PeakKb;
using testsupport::ReadFile;
using testsupport::StationRun;
using testsupport::WriteFile;

namespace {

const plat::Ed25519KeyPair& StationKey() {
    static const plat::Ed25519KeyPair key = plat::GenerateEd25519KeyPair();
    return key;
}

const plat::Ed25519KeyPair& OtherKey() {
    static const plat::Ed25519KeyPair key = plat::GenerateEd25519KeyPair();
    return key;
}

const std::string kArquivo = "/servicos/Pumptagio";

class SelfUpdateFixture {
public:
    // `executable`: another build of the program to run (the release one).
    explicit SelfUpdateFixture(const std::string& executable = "") : s({}, executable) {
        // No fueling to pay: the cycle is only the version check.
        s.Db().Exec("update abastecimentos set abt_cd_status_sem_parar = 0");
        WriteFile(s.Root() + "/Conf/Pumptagio_atualizacao.pub", StationKey().publicKeyPem);
        original = ReadFile(s.Exe());
        // The "new version" tells who ran it and ends; the harness then gives up.
        novo = "#!/bin/sh\necho \"$$\" > '" + Marker() + "'\n";
    }

    void Publish(const std::string& conteudo, const plat::Ed25519KeyPair& chave) {
        server.Put(kArquivo, conteudo);
        server.Put(kArquivo + ".sig", plat::SignEd25519(chave.privateKeyPem, conteudo));
    }
    void VersionRow(const std::string& versao, const std::string& link, bool obrigatoria) {
        s.Db().Exec(
            "insert into sistema_versao (siv_ds_referencia, siv_ds_versao, siv_ds_link, siv_bl_obrigatoria) "
            "values ('Pumptagio', '" +
            versao + "', '" + link + "', " + (obrigatoria ? "true" : "false") + ")");
    }

    std::string Marker() const { return s.ExeDir() + "/nova_versao_rodou"; }
    std::string Backup() const { return s.ExeDir() + "/Pumptagio_BKP"; }

    StationRun s;
    FileServer server;
    std::string original;
    std::string novo;
};

std::vector<std::string> EventLines(const std::string& events) {
    std::vector<std::string> out;
    std::istringstream in(events);
    for (std::string l; std::getline(in, l);) out.push_back(std::regex_replace(l, std::regex(R"( pid=\d+)"), ""));
    return out;
}

}  // namespace

TEST(SelfUpdateEndToEnd, SignedNewerMandatoryVersionReplacesTheExecutableAndRunsAfterTheRestart) {
    SelfUpdateFixture f;
    f.Publish(f.novo, StationKey());
    f.VersionRow("26.04.6.0", f.server.Url(kArquivo), true);

    auto& harness = f.s.StartService(1);
    ASSERT_FALSE(harness.WaitForLine("END", 300).empty()) << f.s.Events();
    EXPECT_EQ(f.s.StopService(), 0);

    // Run 1 swapped the files and restarted itself; run 2 was the new file.
    const std::string events = f.s.Events();
    EXPECT_EQ(EventLines(events),
              (std::vector<std::string>{"START run=1", "READY", "EXIT code=0", "RESTART n=1", "START run=2",
                                        "EXIT code=0", "GIVEUP restarts=1", "END restarts=1"}))
        << events;
    std::smatch run2;
    ASSERT_TRUE(std::regex_search(events, run2, std::regex(R"(START run=2 pid=(\d+))")));
    EXPECT_EQ(ReadFile(f.Marker()), run2[1].str() + "\n") << "the new executable ran as the restarted service";

    EXPECT_EQ(ReadFile(f.s.Exe()), f.novo);
    EXPECT_EQ(fs::status(f.s.Exe()).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(ReadFile(f.Backup()), f.original) << "the old executable is kept as the backup";
    EXPECT_EQ(ReadFile(f.s.ExeDir() + "/TMP/Pumptagio"), f.novo);
    EXPECT_FALSE(fs::exists(f.s.ExeDir() + "/TMP/Pumptagio.part"));
    EXPECT_FALSE(fs::exists(f.s.ExeDir() + "/Pumptagio.novo"));
    EXPECT_EQ(f.server.Hits(kArquivo), 1);
    EXPECT_EQ(f.server.Hits(kArquivo + ".sig"), 1);

    // The log drops accents.
    const auto log = f.s.LogMessages();
    std::vector<std::string> steps = {
        "SistemaGerenciamento - ServicoVerificaAtualizacao - Versao Atual: 26.04.5.1 -> Versao para atualizacao: "
        "26.04.6.0",
        "SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizar Versao -> Atual: 26.04.5.1 atualizando para: "
        "26.04.6.0",
        "SistemaGerenciamento - BaixarAtualizacao: " + f.server.Url(kArquivo),
        "SistemaGerenciamento - BaixarAtualizacao - Concluida",
        "SistemaGerenciamento - SubstituirExecutavel - Inicio",
        "SistemaGerenciamento - SubstituirExecutavel - Concluido",
        "Reinicia Processo!"};
    size_t i = 0;
    for (const auto& step : steps) {
        while (i < log.size() && log[i].find(step) == std::string::npos) ++i;
        ASSERT_LT(i, log.size()) << "missing in order: " << step;
    }
}

// A file server that takes the version in the query string: the signature
// is asked for beside the file's path, with the same query.
TEST(SelfUpdateEndToEnd, ALinkWithAQueryUpdatesWithTheSignatureBesideItsPath) {
    SelfUpdateFixture f;
    f.Publish(f.novo, StationKey());
    const std::string link = f.server.Url(kArquivo) + "?versao=26.04.6.0&canal=estavel";
    f.VersionRow("26.04.6.0", link, true);

    auto& harness = f.s.StartService(1);
    ASSERT_FALSE(harness.WaitForLine("END", 300).empty()) << f.s.Events();
    EXPECT_EQ(f.s.StopService(), 0);

    std::smatch run2;
    const std::string events = f.s.Events();
    ASSERT_TRUE(std::regex_search(events, run2, std::regex(R"(START run=2 pid=(\d+))"))) << events;
    EXPECT_EQ(ReadFile(f.Marker()), run2[1].str() + "\n") << "the new executable ran as the restarted service";
    EXPECT_EQ(ReadFile(f.s.Exe()), f.novo);
    EXPECT_EQ(ReadFile(f.Backup()), f.original);
    EXPECT_EQ(f.server.Hits(kArquivo), 1);
    EXPECT_EQ(f.server.Hits(kArquivo + ".sig"), 1);
    EXPECT_EQ(f.server.LastTarget(kArquivo), kArquivo + "?versao=26.04.6.0&canal=estavel");
    EXPECT_EQ(f.server.LastTarget(kArquivo + ".sig"), kArquivo + ".sig?versao=26.04.6.0&canal=estavel");
    const auto log = f.s.LogMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "SistemaGerenciamento - BaixarAtualizacao: " + link), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "SistemaGerenciamento - SubstituirExecutavel - Concluido"), log.end());
}

// Run by scripts/release-memory: the sanitizer build's allocator keeps freed
// memory, so the peak is measured on the release executable. An executable
// of 62 MB is downloaded, checked and copied into place; the service's peak
// is read until that run ends (it waits 5 s after the copy before it
// restarts itself).
TEST(SelfUpdateEndToEnd, ALargeUpdateIsCheckedAndCopiedWithoutAHeapCopy) {
    const char* exe = std::getenv("PUMPTAGIO_RELEASE_EXE");
    if (!exe || !*exe) GTEST_SKIP() << "PUMPTAGIO_RELEASE_EXE names no release executable";
    SelfUpdateFixture f(exe);
    constexpr size_t kTamanho = 62 * 1000 * 1000;
    std::string novo = f.novo + "exit 0\n";
    novo.resize(kTamanho - 1, '#');  // never read: the script has ended
    novo += '\n';
    f.Publish(novo, StationKey());
    f.VersionRow("26.04.6.0", f.server.Url(kArquivo), true);

    auto& harness = f.s.StartService(1);
    ASSERT_TRUE(f.s.WaitForLog("SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizar Versao"))
        << f.s.Diagnostics();
    const pid_t pid = f.s.ServicePid();
    // Roughly the service before the download (it may have begun).
    const long antes = PeakKb(pid);
    long pico = antes;
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 50; ++i) {
        const long agora = PeakKb(pid);
        if (agora < 0) break;
        pico = std::max(pico, agora);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(harness.WaitForLine("END", 300).empty()) << f.s.Events();
    EXPECT_EQ(f.s.StopService(), 0);
    EXPECT_TRUE(ReadFile(f.s.Exe()) == novo) << "the large file was put in place";
    EXPECT_TRUE(ReadFile(f.Marker()).size() > 1) << "and ran";

    ASSERT_GT(antes, 0) << "VmHWM not read";
    RecordProperty("VmHWM_before_kB", static_cast<int>(antes));
    RecordProperty("VmHWM_kB", static_cast<int>(pico));
    std::printf("service VmHWM before the download: %ld kB, over the update of %zu bytes: %ld kB\n", antes, kTamanho,
                pico);
    // The file is checked through a mapping of its pages and copied through
    // a fixed buffer: its pages once at most, beside the service's own 64 MB.
    EXPECT_LT(pico, static_cast<long>(kTamanho / 1024) + 64 * 1024) << "VmHWM " << pico << " kB";
}

struct Refused {
    const char* name;
    const char* versao;
    bool obrigatoria;
    bool publicado;      // the row's link is served (otherwise a 404)
    bool assinadoOutro;  // signed by a key the station does not trust
    const char* linha;   // what the log says
    int downloads;
};

// The case's name in test output, not its bytes.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class SelfUpdateRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(SelfUpdateRefused, ChangesNothingAndDoesNotRestart) {
    const Refused& c = GetParam();
    SelfUpdateFixture f;
    if (c.publicado) f.Publish(f.novo, c.assinadoOutro ? OtherKey() : StationKey());
    f.VersionRow(c.versao, f.server.Url(kArquivo), c.obrigatoria);

    f.s.StartService(1);
    ASSERT_TRUE(f.s.WaitForLog(c.linha)) << f.s.Events();
    // The check is over and the cycle goes on.
    ASSERT_TRUE(f.s.WaitForLog("SistemaGerenciamento - ServicoProcessar - Inicio")) << f.s.Events();
    f.s.KillService();

    const std::string events = f.s.Events();
    EXPECT_EQ(events.find("RESTART"), std::string::npos) << events;
    EXPECT_EQ(ReadFile(f.s.Exe()), f.original);
    EXPECT_FALSE(fs::exists(f.Backup()));
    EXPECT_FALSE(fs::exists(f.s.ExeDir() + "/TMP/Pumptagio"));
    EXPECT_FALSE(fs::exists(f.s.ExeDir() + "/TMP/Pumptagio.part"));
    EXPECT_FALSE(fs::exists(f.Marker()));
    EXPECT_EQ(f.server.Hits(kArquivo), c.downloads);
    const auto log = f.s.LogMessages();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& m) { return m.find("SubstituirExecutavel") != std::string::npos; }),
              0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& m) { return m.find("Reinicia Processo!") != std::string::npos; }),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfUpdateRefused,
    ::testing::Values(
        Refused{"BadSignature", "26.04.6.0", true, true, true,
                "SistemaGerenciamento - BaixarAtualizacao - Assinatura invalida: atualizacao descartada", 1},
        Refused{"NotFound", "26.04.6.0", true, false, false,
                "SistemaGerenciamento - BaixarAtualizacao - Status HTTP 404: atualizacao descartada", 1},
        Refused{"NotNewerByTextOrder", "26.04.10.1", true, true, false,
                "SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizacao nao obrigatoria para 26.04.5.1 < "
                "26.04.10.1",
                0},
        Refused{"SameVersion", "26.04.5.1", true, true, false,
                "SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizacao nao obrigatoria para 26.04.5.1 < "
                "26.04.5.1",
                0},
        Refused{"NotMandatory", "26.04.6.0", false, true, false,
                "SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizacao nao obrigatoria para 26.04.5.1 < "
                "26.04.6.0",
                0}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });
