/*
 * Exercises the free functions of the framework: cutting decimals, padding text, reading INI
 * values, detecting a debugger and probing the host. Nearly all of them depend on process-wide
 * state, such as the decimal separator, the parameter list, the clock and environment variables,
 * so a test sets what it needs before it calls. Probes that would leave the machine are steered to
 * a recording client, a local server or a fake service manager. Several tests put the shared state
 * back at the end, and a new test that changes it has to do the same.
 */
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/HostInfo.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "support/AddressServer.h"
#include "support/FakeServiceManager.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

// The first values catch binary rounding: 0.29 * 100 is 28.999999999999996 as a double, so a plain
// cut of the product would give 0.28. Negative values are cut toward zero, -1.239 to -1.23.
TEST(TruncarCasas, CutsDecimalPlacesUnderTheCommaFormat) {
    plat::FormatSettings().DecimalSeparator = ',';
    struct Case {
        int casas;
        double value, expected;
    } cases[] = {
        {2, 0.29, 0.29},    {2, 0.57, 0.57}, {2, 1.15, 1.15},      {2, 4.35, 4.35}, {2, 1.239, 1.23},
        {2, -1.239, -1.23}, {0, 7.9, 7.0},   {3, 12.3456, 12.345}, {2, 50.5, 50.5}, {9, 1.5, 1.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TruncarCasas(c.casas, c.value), c.expected) << c.value;
    // The limit is on the number of places and not on the size: 1.0 scaled by ten places would
    // still fit in 64 bits, yet 10 is refused while 9 is accepted above.
    EXPECT_THROW(TruncarCasas(10, 1.0), plat::EConvertError);
}

// What counts is the value after scaling. 9.2e16 with two places becomes 9.2e18, just below 2^63
// (about 9.223e18), while 1.5e17 becomes 1.5e19 and is refused. The range is lopsided: -2^63
// converts, +2^63 does not, and nextafter supplies the closest double on the other side of each
// edge.
TEST(TruncarCasas, RefusesValuesItCannotCutInsteadOfWrappingAround) {
    plat::FormatSettings().DecimalSeparator = ',';
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int casas;
        double value;
        bool converte;
    } cases[] = {
        // The scaled value at the edges of the 64-bit range still converts.
        {2, 9.2e16, true},  {0, -0x1p63, true}, {0, std::nextafter(0x1p63, 0.0), true},
        {2, 1.5e17, false}, {0, 0x1p63, false}, {0, std::nextafter(-0x1p63, -inf), false},
        {9, 1e300, false},  {2, nan, false},    {2, inf, false},
        {0, -inf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The convertible values have no digits beyond the requested places, so a correct cut
        // returns them unchanged.
        if (c.converte)
            EXPECT_DOUBLE_EQ(TruncarCasas(c.casas, c.value), c.value);
        else
            EXPECT_THROW(TruncarCasas(c.casas, c.value), plat::EConvertError);
    }
}

// With a point as separator the value comes back whole, so callers get two decimal places only
// under the comma format. The comma is put back at the end because the setting outlives the test.
TEST(TruncarCasas, DoesNotCutUnderThePointFormat) {
    plat::FormatSettings().DecimalSeparator = '.';
    EXPECT_DOUBLE_EQ(TruncarCasas(2, 1.239), 1.239);
    plat::FormatSettings().DecimalSeparator = ',';
}

// Padding trims first and then works from the right: " 42 " becomes "42" and then "00042", while
// "7654321" at width 4 loses its leading digits. Empty input yields only zeros.
TEST(TextHelpers, RemoverMascaraAndPreencherZerosEsquerda) {
    EXPECT_EQ(RemoverMascara("(11) 98765-4321"), "11987654321");
    EXPECT_EQ(RemoverMascara("12.345.678/0001-90"), "12345678000190");
    EXPECT_EQ(RemoverMascara("a b"), "ab");
    EXPECT_EQ(RemoverMascara("{x}\\y"), "xy");
    EXPECT_EQ(PreencherZerosEsquerda(" 42 ", 5), "00042");
    EXPECT_EQ(PreencherZerosEsquerda("7654321", 4), "4321");
    EXPECT_EQ(PreencherZerosEsquerda("", 3), "000");
    EXPECT_EQ(IIf(true, std::string("a"), std::string("b")), "a");
}

// Width is measured in UTF-8 characters, so "ção" at width 5 needs two zeros although it already
// takes 5 bytes. The literals with the stray byte are split in two because a hex escape would
// otherwise swallow the 9 that follows.
TEST(TextHelpers, PreencherZerosEsquerdaCountsCharactersNotBytes) {
    struct Case {
        const char* texto;
        int tamanho;
        const char* esperado;
    } cases[] = {
        {"ção", 5, "00ção"},  // 3 characters, 5 bytes
        {"ção", 3, "ção"},
        {"açúcar", 3, "car"},   // the cut falls after the 2-byte "ú"
        {"açúcar", 4, "úcar"},  // and never inside it
        {"€1", 1, "1"},         // 3-byte character dropped whole
        {"€1", 2, "€1"},
        {"😀", 2, "0😀"},  // 4-byte sequence is one character
        {"\xff"
         "9",
         1, "9"},  // a stray byte counts as one character
        {"\xff"
         "9",
         3,
         "0\xff"
         "9"},
        {"ção", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PreencherZerosEsquerda(c.texto, c.tamanho), c.esperado) << c.texto;
}

// The sign is the opposite of the usual UTC offset: a zone three hours behind UTC gives "GMT 3"
// and one an hour ahead gives "GMT -1". Only whole hours are shown, so 3:30 is reported as 3.
TEST(GetFusoHorario, GivesTheWindowsStyleBiasInHours) {
    struct Case {
        const char* tz;
        const char* expected;
    } cases[] = {{"<-03>3", "GMT 3"}, {"<+01>-1", "GMT -1"}, {"UTC0", "GMT 0"}, {"<-0330>3:30", "GMT 3"}};
    for (const auto& c : cases) {
        testsupport::ZonaHoraria zona(c.tz);
        EXPECT_EQ(GetFusoHorario(), c.expected) << c.tz;
    }
}

TEST(LerIniServidor, ReadsIpIniOnlyWhenForcedOrInDeveloperMode) {
    testsupport::TempRoot root;
    testsupport::WriteFile(root.path() + "/Conf/Ip.ini", "[SERVIDOR]\r\nPERFIL=HOMOLOGACAO\r\n");
    // Sets a list without DEBUG, whatever an earlier test left behind. The first read then returns
    // the default even though the file holds another value for that key.
    SetParametros({"/x/Pumptagio"});
    EXPECT_EQ(LerIniServidor("PERFIL", "PRODUCAO"), "PRODUCAO");
    EXPECT_EQ(LerIniServidor("PERFIL", "PRODUCAO", true), "HOMOLOGACAO");
    // Forcing the read does not make the key exist: a key absent from the file still falls back to
    // the default.
    EXPECT_EQ(LerIniServidor("EXECUTAR", "N", true), "N");
    // DEBUG stands second after the program path, which shows that the whole list is searched. It
    // has the same effect as passing true.
    SetParametros({"/x/Pumptagio", "x", "DEBUG"});
    EXPECT_EQ(LerIniServidor("PERFIL", "PRODUCAO"), "HOMOLOGACAO");
}

// ExisteParametro compares case and includes entry 0, the program path. IsDebug(false) accepts the
// DEBUG switch, whereas IsDebug(true) ignores it and asks only about a debugger.
TEST(RunSwitches, ExisteParametroIsExactAndIsDebugLooksEverywhere) {
    SetParametros({"/opt/x/Pumptagio", "CONFIG", "DEBUG"});
    EXPECT_TRUE(ExisteParametro("DEBUG"));
    EXPECT_FALSE(ExisteParametro("debug"));
    EXPECT_TRUE(ExisteParametro("/opt/x/Pumptagio"));
    EXPECT_TRUE(IsDebug(false));
    EXPECT_FALSE(IsDebug(true));  // no debugger attached
    SetParametros({"/opt/x/Pumptagio"});
    EXPECT_FALSE(IsDebug(false));
}

TEST(RunSwitches, IsDebugSeesATracerWithinASecond) {
    // The reading of the tracer is kept for a second of the monotonic clock;
    // a clock of the test's own moves it on. A child becomes traced by this
    // process and answers through its exit code.
    class RelogioParado : public plat::Clock {
    public:
        // Time stands still at the given instant until Avancar is called, so the test decides
        // exactly how old the kept reading is.
        explicit RelogioParado(std::chrono::steady_clock::time_point inicio) : agora_(inicio) {}
        std::chrono::steady_clock::time_point Monotonic() const override { return agora_; }
        void Avancar(std::chrono::milliseconds ms) { agora_ += ms; }

    private:
        std::chrono::steady_clock::time_point agora_;
    };
    // Starts an hour ahead so that a reading kept by an earlier test under the real clock is
    // already stale. Without this the first answer in the child could come from that reading.
    auto relogio = std::make_shared<RelogioParado>(std::chrono::steady_clock::now() + std::chrono::hours(1));
    // Installed before the fork so that the child inherits it. From then on each process has its
    // own copy, and advancing it in the child does not move the parent's.
    plat::SetClock(relogio);
    const pid_t filho = fork();
    if (filho == 0) {
        // This call takes the untraced reading that the next two calls must repeat.
        const bool antes = IsDebug(true);
        // PTRACE_TRACEME makes the parent the tracer without stopping the child, so one waitpid is
        // enough to collect the exit. Code 77 is kept apart from 0 and 1 to mark a system that
        // refuses tracing.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
        const bool logoDepois = IsDebug(true);
        // At 999 ms the old answer must still hold, and the single millisecond added afterwards
        // makes it expire.
        relogio->Avancar(std::chrono::milliseconds(999));
        const bool quaseUmSegundo = IsDebug(true);
        relogio->Avancar(std::chrono::milliseconds(1));
        const bool umSegundo = IsDebug(true);
        // The child leaves through _exit so that it neither returns into the test runner nor runs
        // the exit handlers copied from the parent. Code 0 requires the sequence false, false,
        // false, true.
        _exit(!antes && !logoDepois && !quaseUmSegundo && umSegundo ? 0 : 1);
    }
    // Removed before the assertions, since a failing ASSERT returns at once and would leave the
    // stopped clock in place for later tests.
    plat::SetClock(nullptr);
    ASSERT_GE(filho, 0);
    int status = 0;
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "ptrace is not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "untraced, then the same answer for 999 ms, then traced at one second";
}

// The first read runs before the file exists. Later reads show that section and key match without
// regard to case, accented letters included: "CONFIGURAÇÃO" finds "[Configuração]".
TEST(LerIniPdv, MissingFileOrKeyGivesTheDefault) {
    testsupport::TempRoot root;
    EXPECT_EQ(LerIniPdv("CONFIGURAÇÃO", "LOGANTIGO", "padrao"), "padrao");
    testsupport::WriteFile(root.path() + "/Conf/PDV.ini", "[Configuração]\r\nLogAntigo=SIM\r\n");
    EXPECT_EQ(LerIniPdv("CONFIGURAÇÃO", "LOGANTIGO", ""), "SIM");
    EXPECT_EQ(LerIniPdv("CONFIGURAÇÃO", "OUTRA", "d"), "d");
}

TEST(InicializacaoVariaveis, FillsTheRecordFromTheOwnVersionBlock) {
    testsupport::TempRoot root;
    LogRapido = false;
    // Comes before the call so that the record checked below is the one this call fills, not one
    // from an earlier test.
    ResetAplicacaoForTesting();
    InicializacaoVariaveis();
    ASSERT_NE(Aplicacao(), nullptr);
    const TEXEVersionData& d = Aplicacao()->AppDef;
    EXPECT_EQ(d.FileVersion, "26.04.1.1");
    EXPECT_EQ(d.ProductName, "Pumptagio");
    EXPECT_EQ(d.FileDescription, "Pumptagio");
    EXPECT_EQ(d.ProductVersion, "1.0.0.0");
    // Unlike the fixed product name, this field follows the running binary, here the test program.
    EXPECT_EQ(d.InternalName, plat::ExecutableFileName());
    EXPECT_EQ(d.CompanyName, "");
    EXPECT_EQ(Aplicacao()->ControleMensagem, TipoControleMensagem::tpWindows);
    auto lines = testsupport::ReadLines(GetArquivoLog());
    // Stops the test before the indexing below if the log is shorter. The new root gives an empty
    // log, so the count is exact.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("InicializacaoVariaveis - Inicio"), std::string::npos);
    EXPECT_NE(lines[1].find(" GetEXEVersionData"), std::string::npos);
    EXPECT_NE(lines[2].find("InicializacaoVariaveis - Fim"), std::string::npos);
}

// The results depend on the machine, so the checks accept the fallback too: an empty address or
// "-----" for the adapter. Otherwise only the form is checked, such as six uppercase hex pairs
// joined by hyphens.
TEST(HostProbes, NeverThrowAndKeepTheirForms) {
    testsupport::TempRoot root;
    LogRapido = false;
    EXPECT_FALSE(GetNomeComputador().empty());
    std::string ip = GetIpLocal();
    EXPECT_TRUE(ip.empty() || std::regex_match(ip, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << ip;
    EXPECT_NE(ip.rfind("127.", 0), 0u) << "a loopback address is not the station's";
    std::string mac = GetMacAddress(0);
    EXPECT_TRUE(mac == "-----" || std::regex_match(mac, std::regex(R"(([0-9A-F]{2}-){5}[0-9A-F]{2})"))) << mac;
    EXPECT_EQ(GetMacAddress(999), "-----");
    // A console-started process is not a service.
    EXPECT_EQ(GetServiceNameByExe(plat::ExecutableFileName()), "");
    // The last line belongs to GetServiceNameByExe because it is the last probe called. A logging
    // probe added after it would break the check.
    auto lines = testsupport::ReadLines(GetArquivoLog());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("GetServiceNameByExe: FIM - Resultado="), std::string::npos);
}

TEST(HostProbes, GetIpExternoIsEmptyWhenTheServiceCannotBeReached) {
    setenv("PUMPTAGIO_URL_IP_EXTERNO", "http://127.0.0.1:9/", 1);
    EXPECT_EQ(GetIpExterno(), "");
    unsetenv("PUMPTAGIO_URL_IP_EXTERNO");
}

// The HTTP client handed in carries the lookup as the probe builds it (the
// station's proxy, short limits, a body no longer than an address, ended on
// a stop), and only a 2xx answer gives an address, trimmed.
TEST(HostProbes, GetIpExternoAsksTheHttpClientHandedIn) {
    // Stores the request before it decides whether to throw, so the failing case can be inspected
    // like the others.
    struct Gravador : plat::HttpClient {
        std::vector<plat::HttpRequest> enviados;
        long status = 200;
        std::string corpo;
        bool falhar = false;
        plat::HttpResponse Execute(const plat::HttpRequest& request) override {
            enviados.push_back(request);
            if (falhar) throw plat::EHttpTransportError("Connection refused", 7, false, false);
            plat::HttpResponse resposta;
            resposta.status = status;
            resposta.body = corpo;
            return resposta;
        }
    };
    struct Caso {
        long status;
        std::string corpo;
        bool falhar;
        std::string esperado;
    } casos[] = {
        {200, " 203.0.113.7\r\n", false, "203.0.113.7"},
        {204, "", false, ""},
        {301, "203.0.113.7", false, ""},
        {503, "203.0.113.7", false, ""},
        {0, "", true, ""},
    };
    // The .invalid domain is reserved and never resolves, so a lookup that bypassed the given
    // client could not get an answer.
    setenv("PUMPTAGIO_URL_IP_EXTERNO", "https://ip.servico.invalid/", 1);
    for (const Caso& c : casos) {
        // A new recorder for each case starts with an empty list, so the size of 1 below also
        // proves that a failure is not retried. The test keeps ownership and passes only a
        // pointer.
        Gravador http;
        http.status = c.status;
        http.corpo = c.corpo;
        http.falhar = c.falhar;
        EXPECT_EQ(GetIpExterno(&http), c.esperado) << c.status;
        ASSERT_EQ(http.enviados.size(), 1u);
        const plat::HttpRequest& enviado = http.enviados[0];
        EXPECT_EQ(enviado.method, "GET");
        EXPECT_EQ(enviado.url, "https://ip.servico.invalid/");
        EXPECT_TRUE(enviado.headers.empty());
        EXPECT_EQ(enviado.body, "");
        EXPECT_EQ(enviado.connectTimeoutMs, 2000);
        EXPECT_EQ(enviado.readTimeoutMs, 2000);
        // Connecting and reading may take 2 seconds each, and the whole exchange is capped at
        // their sum.
        EXPECT_EQ(enviado.timeoutMs, 4000);
        EXPECT_EQ(enviado.maxBodyBytes, kMaxCorpoIpExterno);
        // A redirect is not followed, so a 301 arrives as it is and gives empty text even though
        // its body holds an address.
        EXPECT_FALSE(enviado.followRedirects);
        EXPECT_TRUE(enviado.useProxy);
        EXPECT_EQ(enviado.proxy, "");
        EXPECT_TRUE(enviado.endsOnStop);
    }
    unsetenv("PUMPTAGIO_URL_IP_EXTERNO");
}

// Over real HTTP: only an address text that the device row can hold is
// taken; a page, a second line, a long or endless answer and a drip give the
// empty text, as a failure does.
TEST(HostProbes, GetIpExternoTakesOnlyAnAddressThatFitsItsColumn) {
    using testsupport::AddressServer;
    // Trimming removes only the outer white space, so a line break inside the body still
    // disqualifies it. The wide IPv6 text is valid but 31 characters long. The 1 MiB body starts
    // with a good address followed by blanks, so cutting it short and trimming would wrongly
    // accept it.
    struct Caso {
        const char* nome;
        AddressServer::Kind tipo;
        std::string corpo;
        std::string esperado;
    } casos[] = {
        {"address", AddressServer::Kind::Text, "203.0.113.9", "203.0.113.9"},
        {"address with CR LF", AddressServer::Kind::Text, " 203.0.113.9\r\n", "203.0.113.9"},
        {"IPv6 address", AddressServer::Kind::Text, "2001:db8::9\n", "2001:db8::9"},
        {"IPv6 address wider than the column", AddressServer::Kind::Text, "2001:db8:85a3:1:2:8a2e:370:7334", ""},
        {"forged second line", AddressServer::Kind::Text, "203.0.113.9\r\nERRO->forjado\r\n", ""},
        {"HTML page", AddressServer::Kind::Text, "<html><body>203.0.113.9</body></html>", ""},
        {"host name", AddressServer::Kind::Text, "ip.servico.invalid", ""},
        {"1 MiB text", AddressServer::Kind::Text, "203.0.113.9" + std::string(1u << 20, ' ') + "x", ""},
        {"endless stream", AddressServer::Kind::Endless, "", ""},
        {"drip", AddressServer::Kind::Drip, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        AddressServer servidor(c.tipo, c.corpo);
        // Declared after the server because it needs the server's URL, and therefore destroyed
        // before it.
        testsupport::EnvVar url("PUMPTAGIO_URL_IP_EXTERNO", servidor.Url());
        EXPECT_EQ(GetIpExterno(), c.esperado);
        // One request even when the answer is refused: a bad body is not asked for again.
        EXPECT_EQ(servidor.Requests(), 1);
    }
}

// Stopped, or past the caller's deadline: no request is made.
TEST(HostProbes, GetIpExternoAsksNothingOnceStoppedOrPastTheDeadline) {
    testsupport::AddressServer servidor(testsupport::AddressServer::Kind::Text, "203.0.113.9");
    testsupport::EnvVar url("PUMPTAGIO_URL_IP_EXTERNO", servidor.Url());
    // Proves that the lookup works here, so the empty results below come from the deadline and the
    // stop.
    ASSERT_EQ(GetIpExterno(), "203.0.113.9");
    {
        // A deadline of zero is already spent when it is created. The block ends it before the
        // stop is tested on its own.
        plat::HttpDeadline prazo(std::chrono::milliseconds(0));
        EXPECT_EQ(GetIpExterno(), "");
    }
    plat::StopWebTransfers();
    EXPECT_EQ(GetIpExterno(), "");
    // The stop applies to the whole process, so later tests would get no answers without this.
    plat::ResumeWebTransfers();
    EXPECT_EQ(servidor.Requests(), 1);
}

// The service list and the manager are supplied by the test, so the machine's own services play no
// part. The match ignores case, and the result drops the ".service" suffix. The full log is
// compared, which also shows that the cron entry leaves no line.
TEST(HostProbes, ServiceFoundShowsItsUnitsDescription) {
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::FakeServiceManager gerenciador;
    plat::UnitSettings unidade;
    unidade.executable = "/opt/moskari/Services/Pumptagio/Pumptagio";
    gerenciador.Install(unidade);
    const std::vector<plat::RunningService> servicos = {
        {"cron.service", "/usr/sbin/cron"}, {"ServicoSemParar.service", "/opt/moskari/Services/Pumptagio/Pumptagio"}};
    EXPECT_EQ(GetServiceNameByExe("pumptagio", servicos, gerenciador), "ServicoSemParar");
    EXPECT_EQ(
        log.Messages(),
        (std::vector<std::string>{
            "GetServiceNameByExe: INICIO - exe=pumptagio", "Iterando servicos retornados...",
            "Service encontrado: Name=ServicoSemParar | Display=Pumptagio | Path=/opt/moskari/Services/Pumptagio/"
            "Pumptagio",
            "MATCH encontrado! Servico = ServicoSemParar", "GetServiceNameByExe: FIM - Resultado=ServicoSemParar"}));
}

// The bare name in argv[0] is replaced by the full path of the executable and can no longer be
// found as a parameter. ParamCount leaves the program out, so two arguments count as 1.
TEST(CommandLine, ArgcArgvFormKeepsTheExecutablesFullPath) {
    const char* argv[] = {"Pumptagio", "DEBUG"};
    SetParametros(2, argv);
    EXPECT_EQ(ParamStr(0), plat::ExecutablePath());
    EXPECT_TRUE(ExisteParametro(plat::ExecutablePath()));
    EXPECT_FALSE(ExisteParametro("Pumptagio"));
    EXPECT_EQ(ParamCount(), 1);
    // Drops DEBUG from the shared list so that later tests do not run in developer mode.
    SetParametros(std::vector<std::string>{plat::ExecutablePath()});
}
