/*
 * Runs the updater end to end inside temporary folders, with a local HTTP server as the download
 * site, a hand-set clock and a sleeper that only records. SetUp installs an old executable,
 * publishes a signed new one and fills the row the updater reads through its lookup callback; a
 * test then bends one of these inputs, builds an updater with Make and calls it. Results are read
 * from outside: the files on disk, the server's hit counts, the restart counter and the log file.
 * The fixture's state lasts for a whole test, so tests that loop over cases restore it and delete
 * the log between rounds.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Ed25519.h"
#include "platform/Paths.h"
#include "service/ucAtualizacao.h"
#include "support/FileServer.h"
#include "support/SilentListener.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

using testsupport::FileServer;

namespace {

class FakeClock : public plat::Clock {
public:
    // Time moves only when a test assigns this field, so the edges at 599 and 600 seconds can be
    // hit exactly.
    std::chrono::system_clock::time_point now{std::chrono::seconds(1776240000)};
    std::chrono::system_clock::time_point Now() const override { return now; }
};

class RecordingSleeper : public plat::Sleeper {
public:
    // Requested waits in milliseconds, in call order. Nothing really sleeps, so a test can both
    // check the pauses and run without them.
    std::vector<long long> waits;
    void Sleep(std::chrono::milliseconds ms) override { waits.push_back(ms.count()); }
};

const plat::Ed25519KeyPair& StationKey() {
    // Generated once per process and then shared: the public half that SetUp writes to the key
    // file must match the private half that Publish signs with.
    static const plat::Ed25519KeyPair key = plat::GenerateEd25519KeyPair();
    return key;
}

// The two contents differ, so reading the target back tells which executable is installed. The old
// one prints the version that the log lines below give as the current one.
const std::string kAntigo = "#!/bin/sh\necho 26.04.5.1\n";
const std::string kNovo = "#!/bin/sh\necho 26.04.6.0\n";
// Date, time and milliseconds must be present, and group 1 is the message after them. It is
// matched against a whole line, so a line with any other prefix counts as malformed.
const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (.*))");

class Atualizacao : public ::testing::Test {
protected:
    // Also called by hand from a test that loops over cases, so it must be able to run again over
    // its own results. It rewrites the target, the key file, the published pair and the row, but
    // does not clear the counters, the recorded waits or the log.
    void SetUp() override {
        LogRapido = false;
        plat::SetSleeper(sleeper_);
        target_ = dir_.path() + "/Pumptagio";
        WriteFile(target_, kAntigo);
        // The mode is part of what an update must carry over: ExpectSwapped compares the new
        // file's permissions with this value.
        fs::permissions(target_, fs::perms(0755));
        WriteFile(root_.path() + "/Conf/Pumptagio_atualizacao.pub", StationKey().publicKeyPem);
        Publish("/servicos/Pumptagio", kNovo);
        // The published version as the updater sees it. A test changes a single entry to change
        // the version, the link or the mandatory flag.
        row_ = {{TTipoVersao::Versao, "26.04.6.0"},
                {TTipoVersao::Link, server_.Url("/servicos/Pumptagio")},
                {TTipoVersao::srvObrigatoria, "true"}};
    }
    void TearDown() override {
        // The sleeper and LogRapido live outside the fixture, so both are put back here; otherwise
        // they would carry over into the next test.
        plat::SetSleeper(nullptr);
        LogRapido = true;
    }

    // A file and its signature by the station's key.
    void Publish(const std::string& path, const std::string& content) {
        server_.Put(path, 200, content);
        // The signature covers the exact bytes of the content and sits at the same path plus .sig.
        // Publishing the same path again replaces both, so the pair stays consistent.
        server_.Put(path + ".sig", 200, plat::SignEd25519(StationKey().privateKeyPem, content));
    }

    // Builds an updater wired to the fixture. Its callbacks hold `this` and it is given the
    // address of clock_, so it must not outlive the test.
    TAtualizacaoSistema Make(const std::function<void(TAtualizacaoOpcoes&)>& ajuste = {}) {
        TAtualizacaoOpcoes opcoes;
        opcoes.Reiniciar = [this] { ++restarts_; };
        opcoes.PastaExecutavel = dir_.path();
        opcoes.NomeInterno = "Pumptagio";
        opcoes.Relogio = &clock_;
        // Runs after the defaults, so a test can override any of them. The check is needed because
        // calling an empty std::function throws.
        if (ajuste) ajuste(opcoes);
        return TAtualizacaoSistema(
            [this](const std::string& id, TTipoVersao tipo) {
                // Counted before the row is searched, so a question about a missing entry is
                // counted too.
                ++lookups_[tipo];
                EXPECT_EQ(id, "Pumptagio");
                auto it = row_.find(tipo);
                // A missing entry reads as empty text, the same as an entry that is present but
                // blank.
                return it == row_.end() ? std::string() : it->second;
            },
            opcoes);
    }

    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& l : testsupport::ReadLines(GetArquivoLog())) {
            std::smatch m;
            // A line that does not fit the format is kept and marked instead of skipped, so a
            // comparison of the whole log fails visibly on it.
            out.push_back(std::regex_match(l, m, kLine) ? m[1].str() : "<malformed: " + l + ">");
        }
        return out;
    }
    bool Logged(const std::string& text) {
        // Only the wanted text has its accents removed, because the log is expected to hold the
        // messages without them. The match is on the whole message, not on a part of it.
        const std::string want = RemoverAcentos(text);
        for (const auto& m : Messages())
            if (m == want) return true;
        return false;
    }
    bool LoggedStart(const std::string& prefix) {
        const std::string want = RemoverAcentos(prefix);
        for (const auto& m : Messages())
            if (m.rfind(want, 0) == 0) return true;
        return false;
    }
    // The state after a refused update: old content in place, no backup, neither a finished nor a
    // partial download, and no restart. It does not fit failures after the download was accepted,
    // since the file then stays in TMP.
    void ExpectUntouched() {
        EXPECT_EQ(ReadFile(target_), kAntigo);
        EXPECT_FALSE(fs::exists(target_ + "_BKP"));
        EXPECT_FALSE(fs::exists(dir_.path() + "/TMP/Pumptagio"));
        EXPECT_FALSE(fs::exists(dir_.path() + "/TMP/Pumptagio.part"));
        EXPECT_EQ(restarts_, 0);
    }
    // The state after a completed update. The backup must hold the old executable, the staging and
    // partial files must be gone, and the restart must have been asked for exactly once.
    void ExpectSwapped(const std::string& content) {
        EXPECT_EQ(ReadFile(target_), content);
        EXPECT_EQ(ReadFile(target_ + "_BKP"), kAntigo);
        EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
        EXPECT_FALSE(fs::exists(dir_.path() + "/TMP/Pumptagio.part"));
        EXPECT_FALSE(fs::exists(target_ + ".novo"));
        EXPECT_EQ(restarts_, 1);
    }

    testsupport::TempRoot root_;
    testsupport::TempDir dir_;
    FileServer server_;
    FakeClock clock_;
    std::shared_ptr<RecordingSleeper> sleeper_ = std::make_shared<RecordingSleeper>();
    std::string target_;
    std::map<TTipoVersao, std::string> row_;
    // Questions per kind of value. Reading a kind that was never asked for gives 0, which lets a
    // test show that a lookup did not happen.
    std::map<TTipoVersao, int> lookups_;
    int restarts_ = 0;
};

}  // namespace

TEST(VersaoMaisNova, ComparesTheTextsCharacterByCharacter) {
    struct Case {
        const char* publicada;
        bool newer;
    } cases[] = {
        {"26.04.6.0", true},  {"26.04.10.1", false}, {"26.04.5.1.1", true}, {"26.04.5.1", false},
        {"26.04.5.0", false}, {"26.04.5", false},    {"27", true},          {"26.04.5.1 ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAtualizacaoSistema::VersaoMaisNova("26.04.5.1", c.publicada), c.newer) << c.publicada;
}

// An update needs both a newer version and a true flag, and the flag is accepted as "True" as
// well. An equal or lower version with a true flag ends in the same "não obrigatoria" message as a
// newer version without it.
TEST_F(Atualizacao, PublishedVersionDecidesWhetherToUpdate) {
    struct Case {
        const char* publicada;
        const char* obrigatoria;
        bool update;
    } cases[] = {
        {"26.04.6.0", "true", true},   {"26.04.10.1", "true", false}, {"26.04.5.1.1", "True", true},
        {"26.04.6.0", "false", false}, {"26.04.6.0", "", false},      {"26.04.5.1", "true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.publicada) + " obrigatoria=" + c.obrigatoria);
        // A round that updated leaves a new target, a backup, a download and a restart behind.
        // ExpectUntouched in a later round would fail on any of them.
        WriteFile(target_, kAntigo);
        fs::remove(target_ + "_BKP");
        fs::remove_all(dir_.path() + "/TMP");
        restarts_ = 0;
        // The server's counter runs on through all rounds, so the difference is what this round
        // downloaded.
        const int downloadsBefore = server_.Hits("/servicos/Pumptagio");
        row_[TTipoVersao::Versao] = c.publicada;
        row_[TTipoVersao::srvObrigatoria] = c.obrigatoria;
        plat::TDateTime hora = 0;
        // A new updater each round: one that had already checked would skip the second check,
        // because the clock does not move here.
        EXPECT_TRUE(Make().ServicoVerificaAtualizacao(hora));
        EXPECT_GT(hora, 0);
        const std::string publicada = c.publicada;
        EXPECT_TRUE(
            Logged("SistemaGerenciamento - ServicoVerificaAtualizacao - Versão Atual: 26.04.5.1 -> "
                   "Versão para atualizacao: " +
                   publicada));
        const std::string atualizar =
            "SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizar Versão -> Atual: 26.04.5.1 atualizando "
            "para: " +
            publicada;
        const std::string naoObrigatoria =
            "SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizacao não obrigatoria para 26.04.5.1 < " +
            publicada;
        // The two messages exclude each other, so both are checked in every round: one must be
        // present and the other absent.
        EXPECT_EQ(Logged(atualizar), c.update);
        EXPECT_EQ(Logged(naoObrigatoria), !c.update);
        EXPECT_EQ(server_.Hits("/servicos/Pumptagio") - downloadsBefore, c.update ? 1 : 0);
        if (c.update)
            ExpectSwapped(kNovo);
        else
            ExpectUntouched();
        // Without this, a message from an earlier round could satisfy Logged in a later one.
        fs::remove(GetArquivoLog());
    }
}

// With every lookup empty the version line is still logged, with nothing after its colon. The flag
// is not even asked for, so the check ends at the missing version.
TEST_F(Atualizacao, NoPublishedVersionDoesNothing) {
    row_.clear();
    plat::TDateTime hora = 0;
    Make().ServicoVerificaAtualizacao(hora);
    EXPECT_TRUE(
        Logged("SistemaGerenciamento - ServicoVerificaAtualizacao - Versão Atual: 26.04.5.1 -> Versão para "
               "atualizacao: "));
    EXPECT_EQ(lookups_[TTipoVersao::srvObrigatoria], 0);
    EXPECT_EQ(server_.Hits("/servicos/Pumptagio"), 0);
    ExpectUntouched();
}

TEST_F(Atualizacao, SwapKeepsTheOldFileAsBackupAndRestartsOnce) {
    // A backup already there must not block the rename. ExpectSwapped then shows that it was
    // replaced by the executable that was just running.
    WriteFile(target_ + "_BKP", "a backup from an earlier update");
    EXPECT_TRUE(Make().BaixarAtualizacao());
    ExpectSwapped(kNovo);
    // The verified download remains in TMP after the swap, so the target is filled without using
    // it up.
    EXPECT_EQ(ReadFile(dir_.path() + "/TMP/Pumptagio"), kNovo);
    EXPECT_EQ(sleeper_->waits, (std::vector<long long>{5000, 5000}));
    // The whole log in order. The bare paths are the backup and then the target, matching the
    // order of the steps: the old file is moved away before the new one takes its name.
    const std::vector<std::string> want = {
        "SistemaGerenciamento - BaixarAtualizacao: " + server_.Url("/servicos/Pumptagio"),
        "SistemaGerenciamento - BaixarAtualizacao - Concluida",
        "SistemaGerenciamento - SubstituirExecutavel - Inicio",
        target_ + "_BKP",
        target_,
        "SistemaGerenciamento - SubstituirExecutavel - Concluido",
    };
    EXPECT_EQ(Messages(), want);
}

TEST_F(Atualizacao, EmptyLinkUsesTheConfiguredBaseAddress) {
    // The base address ends in a slash and the internal name is put after it, giving
    // /padrao/Pumptagio. The variable belongs to the whole process, so it is removed right after
    // the call, before other tests read the default link.
    setenv("PUMPTAGIO_URL_BASE_ATUALIZACAO", server_.Url("/padrao/").c_str(), 1);
    Publish("/padrao/Pumptagio", "#!/bin/sh\necho padrao\n");
    row_[TTipoVersao::Link] = "";
    const bool trocou = Make().BaixarAtualizacao();
    unsetenv("PUMPTAGIO_URL_BASE_ATUALIZACAO");
    EXPECT_TRUE(trocou);
    EXPECT_EQ(server_.Hits("/padrao/Pumptagio"), 1);
    EXPECT_EQ(server_.Hits("/servicos/Pumptagio"), 0);
    ExpectSwapped("#!/bin/sh\necho padrao\n");
}

// The signature's address is made from the link as given, not from where the file redirected to.
// That is why /mudou/Pumptagio.sig needs a redirect of its own.
TEST_F(Atualizacao, RedirectsAreFollowedForTheFileAndItsSignature) {
    Publish("/arquivos/v6/Pumptagio", kNovo);
    server_.Redirect("/mudou/Pumptagio", "/arquivos/v6/Pumptagio");
    server_.Redirect("/mudou/Pumptagio.sig", "/arquivos/v6/Pumptagio.sig");
    row_[TTipoVersao::Link] = server_.Url("/mudou/Pumptagio");
    EXPECT_TRUE(Make().BaixarAtualizacao());
    EXPECT_EQ(server_.Hits("/arquivos/v6/Pumptagio"), 1);
    ExpectSwapped(kNovo);
}

// The suffix goes before the first '?' or '#', whichever comes first. In "#f?v=6" the question
// mark belongs to the fragment, so .sig goes before the '#'; a bare '?' with nothing after it
// still ends the path.
TEST(LinkAssinatura, PutsSigAtTheEndOfThePath) {
    struct Case {
        const char* link;
        const char* assinatura;
    } cases[] = {
        {"http://h/servicos/Pumptagio", "http://h/servicos/Pumptagio.sig"},
        {"https://h:8443/a/Pumptagio?versao=6&t=x%3Fy", "https://h:8443/a/Pumptagio.sig?versao=6&t=x%3Fy"},
        {"http://h/a/Pumptagio#inicio", "http://h/a/Pumptagio.sig#inicio"},
        {"http://h/a/Pumptagio?v=6#f", "http://h/a/Pumptagio.sig?v=6#f"},
        {"http://h/a/Pumptagio#f?v=6", "http://h/a/Pumptagio.sig#f?v=6"},
        {"http://h/a/Pumptagio?", "http://h/a/Pumptagio.sig?"},
    };
    for (const auto& c : cases) EXPECT_EQ(TAtualizacaoSistema::LinkAssinatura(c.link), c.assinatura) << c.link;
}

TEST_F(Atualizacao, ALinkWithAQueryFetchesTheSignatureBesideThePath) {
    row_[TTipoVersao::Link] = server_.Url("/servicos/Pumptagio") + "?versao=26.04.6.0&canal=estavel";
    EXPECT_TRUE(Make().BaixarAtualizacao());
    EXPECT_EQ(server_.Hits("/servicos/Pumptagio"), 1);
    EXPECT_EQ(server_.Hits("/servicos/Pumptagio.sig"), 1);
    // Hits are counted by path alone, so the full target is compared here to show that the query
    // went along unchanged with the signature request.
    EXPECT_EQ(server_.LastTarget("/servicos/Pumptagio.sig"), "/servicos/Pumptagio.sig?versao=26.04.6.0&canal=estavel");
    ExpectSwapped(kNovo);
}

// Each case breaks one link of the chain of key, file and signature and expects its own log
// message. All of them must stop before the swap starts, with no waits and no file left behind.
TEST_F(Atualizacao, UntrustedDownloadsReplaceNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const std::string key = root_.path() + "/Conf/Pumptagio_atualizacao.pub";
    const std::string sig = "/servicos/Pumptagio.sig";
    const Case cases[] = {
        {"404 with an HTML page", [&] { row_[TTipoVersao::Link] = server_.Url("/nao/existe"); },
         "SistemaGerenciamento - BaixarAtualizacao - Status HTTP 404: atualizacao descartada"},
        {"signature by another key",
         [&] { server_.Put(sig, 200, plat::SignEd25519(plat::GenerateEd25519KeyPair().privateKeyPem, kNovo)); },
         "SistemaGerenciamento - BaixarAtualizacao - Assinatura invalida: atualizacao descartada"},
        {"signature of other content",
         [&] { server_.Put(sig, 200, plat::SignEd25519(StationKey().privateKeyPem, kAntigo)); },
         "SistemaGerenciamento - BaixarAtualizacao - Assinatura invalida: atualizacao descartada"},
        {"signature as text", [&] { server_.Put(sig, 200, std::string(64, 'A') + "\n"); },
         "SistemaGerenciamento - BaixarAtualizacao - Assinatura invalida: atualizacao descartada"},
        {"no signature published", [&] { server_.Put(sig, 404, "<html>404</html>", "text/html"); },
         "SistemaGerenciamento - BaixarAtualizacao - Assinatura nao obtida (" + server_.Url(sig) +
             ", status HTTP 404): atualizacao descartada"},
        {"empty file",
         [&] {
             server_.Put("/servicos/Pumptagio", 200, "");
             // The empty file carries a valid signature, so its emptiness is the only ground left
             // for refusing it.
             server_.Put(sig, 200, plat::SignEd25519(StationKey().privateKeyPem, ""));
         },
         "SistemaGerenciamento - BaixarAtualizacao - Arquivo vazio: atualizacao descartada"},
        {"no key configured", [&] { fs::remove(key); },
         "SistemaGerenciamento - BaixarAtualizacao - Chave publica de atualizacao nao configurada (" + key +
             "): atualizacao nao aplicada"},
        {"key file not a key", [&] { WriteFile(key, "not a key\n"); },
         "SistemaGerenciamento - BaixarAtualizacao - Chave publica de atualizacao invalida (" + key +
             "): atualizacao nao aplicada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the key, the published pair and the row that the previous case damaged. The
        // arrangement must come after it, or it would be overwritten.
        SetUp();
        c.arrange();
        EXPECT_FALSE(Make().BaixarAtualizacao());
        ExpectUntouched();
        EXPECT_TRUE(Logged(c.reason)) << testing::PrintToString(Messages());
        EXPECT_FALSE(LoggedStart("SistemaGerenciamento - SubstituirExecutavel"));
        // The recorded waits are not cleared between cases, so this covers the earlier cases as
        // well.
        EXPECT_TRUE(sleeper_->waits.empty());
        fs::remove(GetArquivoLog());
    }
    // Fetched in the five cases that have a usable key and this link; never without a key.
    EXPECT_EQ(server_.Hits("/servicos/Pumptagio"), 5);
}

TEST_F(Atualizacao, UnreachableServerIsLoggedWithTheErrorClass) {
    std::string url;
    {
        FileServer closed;
        url = closed.Url("/servicos/Pumptagio");
    }  // its port now refuses connections
    row_[TTipoVersao::Link] = url;
    EXPECT_FALSE(Make().BaixarAtualizacao());
    ExpectUntouched();
    // Only the class name at the start is compared; the rest of the message is left open.
    EXPECT_TRUE(LoggedStart("ENetHTTPClientExceptionErro: ")) << testing::PrintToString(Messages());
}

TEST_F(Atualizacao, ADownloadPastItsSizeOrDeadlineReplacesNothing) {
    // A file one byte over the largest download, and a server that takes the
    // request and never answers: each ends at its bound, whatever the server does.
    Publish("/servicos/Pumptagio", std::string(1025, 'x'));
    // The limit is 1024 bytes and the published file has 1025, the smallest size that must fail.
    // Its signature is valid, so only the size can stop it.
    EXPECT_FALSE(Make([](TAtualizacaoOpcoes& o) { o.MaximoBytes = 1024; }).BaixarAtualizacao());
    ExpectUntouched();
    EXPECT_TRUE(Logged("ENetHTTPClientExceptionErro: Resposta maior que o limite de 1024 bytes"))
        << testing::PrintToString(Messages());
    fs::remove(GetArquivoLog());

    testsupport::SilentListener mudo;
    ASSERT_NE(mudo.Port(), 0);
    row_[TTipoVersao::Link] = "http://127.0.0.1:" + mudo.PortText() + "/servicos/Pumptagio";
    // The deadline is cut to 500 ms to keep the test short. The message is compared by its start,
    // because the elapsed time follows.
    EXPECT_FALSE(Make([](TAtualizacaoOpcoes& o) { o.PrazoMs = 500; }).BaixarAtualizacao());
    ExpectUntouched();
    EXPECT_TRUE(LoggedStart("ENetHTTPClientExceptionErro: Operation timed out after "))
        << testing::PrintToString(Messages());
}

// With no target there is nothing to move to the backup name, so the swap fails at its first step.
// The download had already been verified and stays in TMP, which is why ExpectUntouched is not
// used here.
TEST_F(Atualizacao, RefusedRenameLeavesEverythingAndDoesNotRestart) {
    fs::remove(target_);
    EXPECT_FALSE(Make().BaixarAtualizacao());
    EXPECT_TRUE(Logged("Erro ao renomerar " + target_));
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_EQ(ReadFile(dir_.path() + "/TMP/Pumptagio"), kNovo);
    EXPECT_EQ(restarts_, 0);
}

// The failure comes after the old file was moved away, so the swap must bring it back under its
// own name. The missing backup shows it was moved back rather than copied.
TEST_F(Atualizacao, NewFileNotPutInPlaceRestoresTheOldOne) {
    // A folder where the new file is staged makes writing it fail.
    WriteFile(target_ + ".novo/bloqueio", "x");
    EXPECT_FALSE(Make().BaixarAtualizacao());
    EXPECT_EQ(ReadFile(target_), kAntigo);
    EXPECT_FALSE(fs::exists(target_ + "_BKP"));
    EXPECT_EQ(restarts_, 0);
    EXPECT_TRUE(LoggedStart("SistemaGerenciamento - SubstituirExecutavel - Falha: EInOutErrorErro: "));
    EXPECT_TRUE(Logged("SistemaGerenciamento - SubstituirExecutavel - Executavel anterior restaurado: " + target_));
    EXPECT_FALSE(Logged("SistemaGerenciamento - SubstituirExecutavel - Concluido"));
}

TEST_F(Atualizacao, ChecksAtMostEveryTenMinutesAndAnnouncesTheNext) {
    row_[TTipoVersao::Versao] = "26.04.5.1";  // equal: nothing to download
    // One updater is kept for all three calls, because it remembers when it last checked.
    auto updater = Make();
    plat::TDateTime hora = 0;
    const auto t0 = clock_.now;
    updater.ServicoVerificaAtualizacao(hora);
    // The first call checks at once and has no next time to announce.
    EXPECT_EQ(lookups_[TTipoVersao::Versao], 1);
    EXPECT_FALSE(LoggedStart("SistemaGerenciamento - ServicoVerificaAtualizacao (Pumptagio) Próxima: "));
    const plat::TDateTime primeira = hora;

    const std::string proxima =
        "SistemaGerenciamento - ServicoVerificaAtualizacao (Pumptagio) Próxima: " +
        plat::FormatDateTime("dd/mm/yyyy hh:nn:ss", plat::FromTimePoint(t0 + std::chrono::seconds(600)));
    // One second short of the interval: no new lookup, and the caller's time keeps its earlier
    // value.
    clock_.now = t0 + std::chrono::seconds(599);
    updater.ServicoVerificaAtualizacao(hora);
    EXPECT_EQ(lookups_[TTipoVersao::Versao], 1);
    EXPECT_EQ(hora, primeira);
    EXPECT_TRUE(Logged(proxima));

    fs::remove(GetArquivoLog());
    // Exactly 600 seconds is already due, so the edge belongs to the new check.
    clock_.now = t0 + std::chrono::seconds(600);
    updater.ServicoVerificaAtualizacao(hora);
    EXPECT_EQ(lookups_[TTipoVersao::Versao], 2);
    EXPECT_EQ(hora, plat::FromTimePoint(clock_.now));
    EXPECT_TRUE(Logged(proxima));  // announced on this call too, before the check
    EXPECT_TRUE(LoggedStart("SistemaGerenciamento - ServicoVerificaAtualizacao - Atualizacao não obrigatoria"));
}

// An empty service name triggers the lookup by executable name and its log line; a name already
// set is left alone. The row is cleared so that neither call goes on to an update.
TEST_F(Atualizacao, FillsTheServiceNameWhenItIsMissing) {
    InicializacaoVariaveis();
    Aplicacao()->AppDef.ServiceName.clear();
    row_.clear();
    plat::TDateTime hora = 0;
    Make().ServicoVerificaAtualizacao(hora);
    EXPECT_TRUE(Logged("GetServiceNameByExe: INICIO - exe=Pumptagio"));
    Aplicacao()->AppDef.ServiceName = "ServicoSemParar";
    // Removes the first call's lookup line, which would otherwise make the absence check below
    // fail.
    fs::remove(GetArquivoLog());
    Make().ServicoVerificaAtualizacao(hora);
    EXPECT_FALSE(LoggedStart("GetServiceNameByExe"));
    // The application object is shared by the process, so the name set here must not reach other
    // tests.
    ResetAplicacaoForTesting();
}

// No folder is given, so the files fall back to the folder of the running executable. The public
// key does not follow it: it is looked for under the station root.
TEST_F(Atualizacao, DefaultFilesFollowTheExecutableAndTheStationRoot) {
    TAtualizacaoOpcoes opcoes;
    opcoes.NomeInterno = "Pumptagio";
    TAtualizacaoSistema updater([](const std::string&, TTipoVersao) { return std::string(); }, opcoes);
    const auto arq = updater.Arquivos();
    const std::string pasta = plat::ExecutableFolder();
    EXPECT_EQ(arq.Alvo, pasta + "/Pumptagio");
    EXPECT_EQ(arq.Backup, pasta + "/Pumptagio_BKP");
    EXPECT_EQ(arq.Parcial, pasta + "/TMP/Pumptagio.part");
    EXPECT_EQ(arq.Baixado, pasta + "/TMP/Pumptagio");
    EXPECT_EQ(arq.ChavePublica, root_.path() + "/Conf/Pumptagio_atualizacao.pub");
    EXPECT_EQ(updater.LinkPadrao(), "https://atualizacao.pumptagio.com.br/servicos/Pumptagio");
}
