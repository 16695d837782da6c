// The log's lines byte for byte, in both writers, against the plain way of
// writing them (decode every character, format the whole stamp each time),
// kept here as the yardstick for the faster writers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Letters are matched by position, so both tables must keep the same length and order. The whole
// text is decoded and encoded again, so invalid bytes come back in whatever form the codec gives
// them, and RemoverAcentos has to agree with that too.
std::string RemoverAcentosReferencia(const std::string& texto) {
    static const std::u32string de = U"àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ";
    static const std::u32string para = U"aaeouaoaeioucunyAAEOUAOAEIOUCUNY";
    std::u32string cps = plat::Utf8ToCodePoints(texto);
    for (char32_t& c : cps) {
        size_t pos = de.find(c);
        if (pos != std::u32string::npos) c = para[pos];
    }
    return plat::CodePointsToUtf8(cps);
}

// The stamp takes its time separator from the global format settings, so this must be called while
// the separator used for the logged line is still set.
std::string LinhaReferencia(const std::string& mensagem, system_clock::time_point quando) {
    return plat::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", plat::FromTimePoint(quando)) + " " + mensagem + "\r\n";
}

// Wall time set by the test; monotonic time as usual.
class WallClock : public plat::Clock {
public:
    system_clock::time_point Now() const override { return system_clock::time_point(milliseconds(ms_.load())); }
    void Set(system_clock::time_point t) {
        ms_ = std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
    }

private:
    // Atomic because the test sets it while a writer on another thread may be reading it.
    std::atomic<long long> ms_{0};
};

// The 96 characters from U+00A0 to U+00FF, two bytes each in UTF-8, so that listed and unlisted
// letters are both covered.
std::string Latin1EmUtf8() {
    std::string s;
    for (char32_t cp = 0xA0; cp <= 0xFF; ++cp) s += plat::CodePointsToUtf8(std::u32string(1, cp));
    return s;
}

struct Caso {
    std::string mensagem;
    long long passoMs;  // the clock moves this far before the line
    bool removerAcentos = true;
    char separador = ':';
};

// The steps add up, so the order of the cases matters and inserting one shifts the times after it.
// From 23:59:58.995 the steps 0, 1, 998, 1 and 1000 reach 00:00:00.995 of the next year, crossing
// a second, a minute, a day and a year. "bem antes" lands at -333538002 ms, where the second must
// be rounded down to -333539 with .998 left over, not cut towards zero.
std::vector<Caso> Casos() {
    return {
        {"ação à vista ÇÃO ñ ý Ü", 0},
        {"è ì ò ä ë ï ö ÿ", 1},
        {"CP1252: \xE2\x82\xAC\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xC5\xA0\xC5\x92\xC5\xBD\xE2\x80\x9C"
         "\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94\xCB\x9C\xE2\x84\xA2\xC5\xA1\xC5\x93\xC5\xBE\xC5\xB8",
         998},
        {"Latin-1: " + Latin1EmUtf8(), 1},
        {"C1: \xC2\x80\xC2\x9F fim", 1000},
        {"4 bytes: \xF0\x9F\x98\x80 e \xF4\x8F\xBF\xBF e \xF0\x90\x80\x80", 59999},
        {"invalido: \xC3", 1},
        {"invalido: a\xC3(b \xFF\xFE \x80 \xE2\x82 x", 1},
        {"surrogate \xED\xA0\x80 overlong \xC0\xAF \xE0\x80\xAF acima \xF4\x90\x80\x80 \xF8\x88\x80\x80\x80", 1},
        {"sem remover: ação \xC3(", 1, false},
        {"linha 1\r\nlinha 2 com ação\r\n", 999},
        {"\r\n  só quebras  \r\n", 1},
        {"   \r\n\t ", 1},  // blanks only: nothing written
        {"", 1},
        {MascararSql("UPDATE usuarios SET usu_ds_nome = 'João',USU_DS_SENHA = 'p@ss' WHERE usu_cd = 1"), 1},
        {MascararSql("INSERT INTO t ( a,ApiToken ) VALUES ( 1,'x''y' ) "), 1},
        {"SQL-INSERT: insert into abastecimento_pre_pago (abp_cd_abastecimento) values (" + std::string(3000, '7') +
             ")",
         1},
        {"outro separador", 1, true, '.'},
        {"separador de volta no mesmo segundo", 1},
        // The clock going back, across midnight and before 1970.
        {"antes", -86400000LL * 3 - 7},
        {"bem antes", -1767300000000LL},
        {"logo depois", 499},
        {"de novo depois de 1970", 1767300000000LL},
    };
}

class LogLines : public ::testing::TestWithParam<bool> {
protected:
    // These settings belong to the whole process, so they are put back for the tests that follow.
    // The logger goes first, while the test's clock is still in place; by then the test has
    // normally freed it already, and the direct run had none.
    void TearDown() override {
        FreeFastLogger();
        plat::SetClock(nullptr);
        plat::FormatSettings().TimeSeparator = ':';
        LogRapido = true;
    }
};

TEST_P(LogLines, AreTheSameBytesAsThePlainWayOfWritingThem) {
    testsupport::TempRoot root;
    auto relogio = std::make_shared<WallClock>();
    plat::SetClock(relogio);
    LogRapido = GetParam();
    ResetLogSizeCounterForTesting();
    // Comes after the root, the clock and LogRapido are set, since the logger begins its file with
    // a path under that root.
    if (LogRapido) InitFastLogger();

    // 2025-12-31 23:59:58.995 UTC to start, then the steps.
    auto quando = system_clock::time_point(milliseconds(1767225598995LL));
    std::string esperado;
    for (const Caso& c : Casos()) {
        quando += milliseconds(c.passoMs);
        relogio->Set(quando);
        // The next pass changes clock and separator again, possibly before a queued line reaches
        // the file. The stamp must therefore be settled when GravarLog is called, not when the
        // line is written.
        plat::FormatSettings().TimeSeparator = c.separador;
        GravarLog(c.mensagem, c.removerAcentos);
        // Blank messages write nothing, but their step has already moved the clock, so later
        // stamps still count it.
        if (plat::Trim(c.mensagem).empty()) continue;
        esperado += LinhaReferencia(c.removerAcentos ? RemoverAcentosReferencia(c.mensagem) : c.mensagem, quando);
    }
    // Freeing the logger writes out what is still queued; reading the file earlier could miss the
    // last lines.
    FreeFastLogger();

    std::string escrito = testsupport::ReadFile(GetArquivoLog());
    if (GetParam()) {
        // The queued writer's new file begins with its own path.
        ASSERT_EQ(escrito.substr(0, GetArquivoLog().size() + 2), GetArquivoLog() + "\r\n");
        // Takes off the path and its CR LF, which the direct writer does not put there, so one
        // expected text serves both.
        escrito.erase(0, GetArquivoLog().size() + 2);
    }
    EXPECT_EQ(escrito, esperado);
    // The comparison above would also hold if both sides carried the secret, so the expected text
    // itself is checked for the mask. The value 'x''y' has a doubled quote and must be masked
    // whole, leaving no tail behind.
    EXPECT_NE(esperado.find("USU_DS_SENHA = *** WHERE"), std::string::npos);
    EXPECT_NE(esperado.find("VALUES ( 1,*** )"), std::string::npos);
    EXPECT_EQ(esperado.find("p@ss"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothWriters, LogLines, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Queued" : "Direct"; });

// Random texts mixing ASCII, accented letters, other sequences and stray bytes.
std::vector<std::string> TextosAleatorios(int quantos) {
    // Pieces also combine across their joins: "\xC3" followed by "\x80" becomes a valid À, and
    // "\xF0\x9F\x98" followed by "\x80" a whole four-byte character. Cut sequences thus meet both
    // good and bad continuations.
    const std::vector<std::string> pecas = {"a",
                                            "Z",
                                            " ",
                                            "\r\n",
                                            "\xC3\xA7",
                                            "\xC3\x87",
                                            "\xC3\xA8",
                                            "\xC3\xBD",
                                            "\xC3\xBF",
                                            "\xC2\xA0",
                                            "\xC3\x80",
                                            "\xE2\x82\xAC",
                                            "\xC3",
                                            "\x80",
                                            "\xFF",
                                            "\xF0\x9F\x98",
                                            "\xED\xB0\x80",
                                            "\xC1\xBF",
                                            "\xF4\x8F\xBF\xBF",
                                            "\xF0\x9F\x98\x80",
                                            "senha",
                                            "0123456789"};
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937 gerador(20261217);
    std::uniform_int_distribution<size_t> peca(0, pecas.size() - 1);
    std::uniform_int_distribution<int> tamanho(0, 40);
    std::vector<std::string> textos;
    for (int i = 0; i < quantos; ++i) {
        std::string t;
        for (int n = tamanho(gerador); n > 0; --n) t += pecas[peca(gerador)];
        textos.push_back(t);
    }
    return textos;
}

TEST(RemoverAcentos, GivesThePlainDecodingsResultOnAnyBytes) {
    // Stops at the first difference, as one fault could otherwise print thousands of texts.
    for (const std::string& t : TextosAleatorios(20000)) ASSERT_EQ(RemoverAcentos(t), RemoverAcentosReferencia(t)) << t;
    for (const Caso& c : Casos()) EXPECT_EQ(RemoverAcentos(c.mensagem), RemoverAcentosReferencia(c.mensagem));
}

// A null `log` means the statement must come back unchanged. "spin_count", "opinion" and "ping"
// contain "pin" inside a longer word and stay, while "usu_ds_SENHA" counts because the word
// follows an underscore. In the insert, the value is found by its column's position. The shortest
// texts end before a secret word could be complete.
TEST(Segredos, TextWithoutASecretWordIsLoggedAsItStands) {
    struct Case {
        const char* sql;
        const char* log;
    } cases[] = {
        {"update bombas set bic_ds_ip = '10.0.0.1' where codbom = 3", nullptr},
        {"update t set spin_count = 1, opinion = 'x', ping = 2", nullptr},
        {"update t set PWD = 'x', PIN = 1234", "update t set PWD = ***, PIN = ***"},
        {"update t set usu_ds_SENHA = 'x'", "update t set usu_ds_SENHA = ***"},
        {"insert into t (a, passwd) values (1, 'p')", "insert into t (a, passwd) values (1, ***)"},
        {"", nullptr},
        {"p", nullptr},
        {"senh", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(MascararSql(c.sql), c.log ? c.log : c.sql) << c.sql;
}

}  // namespace
