// One fueling pass over 200 pending fuelings on a simulated terminal, beside
// its floor measured in the same run: the same 200 POSTs of the same
// envelopes with bare libcurl (one easy handle per request, as the product)
// and the same 200 payment transactions with bare libpq (begin; select ...
// for update; insert; update; commit), fueling by fueling. The floor row
// carries the ratio pass / floor; a summary line follows the table.
//
// Run (release build):
//   scripts/build release && build/release/bench/bench_fueling_pass
// With PGTEST_HOST/PGTEST_PORT/PGTEST_USER/PGTEST_PASSWORD set it uses that
// server (as scripts/test exports them); without, it starts its own with
// scripts/pg-throwaway in a temporary folder on port PUMPTAGIO_BENCH_PG_PORT
// (default 55490) and stops it at the end. The terminal is the simulator in
// build/release/tools/semparar_sim on a loopback address of its own, port 1217.
// Built only with the tests (it uses their station helpers). Each iteration
// makes the 200 fuelings pending again and drops their payments outside the
// timing; the log uses the queued writer, as in production.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "domain/ucVendaDao.h"
#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "platform/FormatSettings.h"
#include "platform/PgQuery.h"
#include "platform/XmlDocument.h"
#include "service/ucSemParar.h"
#include "service/ucServicoSemParar.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

constexpr int kAbastecimentos = 200;
constexpr int kPrimeiro = 2001;  // controle of the first benchmark fueling

// A PostgreSQL of our own when the test variables are missing.
class ServidorProprio {
public:
    ServidorProprio() {
        if (std::getenv("PGTEST_HOST") && std::getenv("PGTEST_PORT")) return;
        char tmpl[] = "/tmp/pumptagio-bench-pg.XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        const char* porta = std::getenv("PUMPTAGIO_BENCH_PG_PORT");
        const std::string port = porta && *porta ? porta : "55490";
        auto r = testsupport::RunProcess({testsupport::SourceDir() + "/scripts/pg-throwaway", "start", dir_, port});
        if (r.exitCode != 0) throw std::runtime_error("scripts/pg-throwaway start failed: " + r.err);
        setenv("PGTEST_HOST", "127.0.0.1", 1);
        setenv("PGTEST_PORT", port.c_str(), 1);
        setenv("PGTEST_USER", "postgres", 0);
        setenv("PGTEST_PASSWORD", "807391", 0);
    }
    ~ServidorProprio() {
        if (dir_.empty()) return;
        testsupport::RunProcess({testsupport::SourceDir() + "/scripts/pg-throwaway", "stop", dir_});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ServidorProprio(const ServidorProprio&) = delete;
    ServidorProprio& operator=(const ServidorProprio&) = delete;

private:
    std::string dir_;
};

// The simulated terminal as a child process. It prints a line per request:
// its output goes to a file, since a pipe nobody reads stops it after some
// thousand requests.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const std::string& saida) {
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(127);
            dup2(fd, 1);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        for (int i = 0; i < 300; ++i) {
            std::error_code ec;
            if (std::filesystem::exists(saida, ec) &&
                testsupport::ReadFile(saida).find("listening on") != std::string::npos)
                return;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the simulated terminal did not start on " + args[2]);
    }
    ~Terminal() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

private:
    pid_t pid_ = -1;
};

struct PgConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

// One request of the floor: what the pass sends for one fueling.
struct Pedido {
    std::string controle;
    std::string url;
    std::string envelope;
    std::string total;  // '.' decimal separator, for the bound parameter
};

size_t Acumular(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Everything that lives for the whole run.
class Bancada {
public:
    Bancada() : db_(std::make_unique<testsupport::PgTestDatabase>()), endereco_(Endereco()) {
        // The pass formats numbers as the worker does before each cycle.
        plat::FormatSettings().DecimalSeparator = ',';
        plat::FormatSettings().DateSeparator = '/';
        LogRapido = true;
        InitFastLogger();

        db_->Exec("update bombas set bic_ds_ip_sem_parar = '" + endereco_ + "' where bic_bl_sem_parar");
        db_->Exec("update abastecimentos set abt_cd_status_sem_parar = 0 where controle < " +
                  std::to_string(kPrimeiro));
        db_->Exec(
            "insert into abastecimentos (controle, bomba, codpro, data, hora, litros, pu, total, "
            "encerrante_automacao, imprimiu, abt_ts_abastecimento, abt_cd_status_sem_parar) "
            "select " +
            std::to_string(kPrimeiro - 1) +
            " + g, b.codbom, b.codpro, "
            "(localtimestamp - interval '1 minute')::date, (localtimestamp - interval '1 minute')::time(0), "
            "v.l, b.preco, round(v.l * b.preco, 2), 50000 + g * 25.5, null, "
            "date_trunc('second', localtimestamp - interval '1 minute'), 1 "
            "from generate_series(1, " +
            std::to_string(kAbastecimentos) +
            ") g "
            "cross join lateral (select round(10 + g * 0.137, 3) as l) v "
            "join bombas b on b.codbom = 3 + g % 3");

        const std::string script = root_.path() + "/terminal.script";
        testsupport::WriteFile(script, "");  // approves every request
        terminal_ = std::make_unique<Terminal>(
            std::vector<std::string>{testsupport::BinaryDir() + "/tools/semparar_sim/semparar_sim", "--address",
                                     endereco_, "--port", "1217", "--script", script, "--log",
                                     root_.path() + "/terminal.log"},
            root_.path() + "/terminal.out");

        // The database answered above, so the worker's own connection (from
        // PDVService.ini) does not end in a process restart.
        servico_ = std::make_unique<TServicoThread>(true);

        curl_global_init(CURL_GLOBAL_DEFAULT);
        const auto s = testsupport::PgTestDatabase::Settings(db_->Name());
        const char* chaves[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* valores[] = {s.server.c_str(), s.port.c_str(),     s.database.c_str(),
                                 s.user.c_str(),   s.password.c_str(), nullptr};
        pg_.reset(PQconnectdbParams(chaves, valores, 0));
        if (PQstatus(pg_.get()) != CONNECTION_OK)
            throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(pg_.get()));

        Reiniciar();
        MontarPedidos();
    }

    ~Bancada() {
        servico_.reset();
        FreeFastLogger();
    }
    Bancada(const Bancada&) = delete;
    Bancada& operator=(const Bancada&) = delete;

    // Every benchmark fueling pending again and recent, no payment of theirs.
    void Reiniciar() {
        const std::string de = std::to_string(kPrimeiro);
        db_->Exec("delete from abastecimento_pre_pago where abp_cd_abastecimento >= " + de +
                  "; update abastecimentos set abt_cd_status_sem_parar = 1, "
                  "abt_ts_abastecimento = date_trunc('second', localtimestamp - interval '1 minute') "
                  "where controle >= " +
                  de);
        // The same table state for every iteration, whatever came before.
        db_->Exec("vacuum analyze abastecimentos");
        db_->Exec("vacuum analyze abastecimento_pre_pago");
    }

    int Pagos() {
        PgResultPtr r(PQexec(pg_.get(), ("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento >= " +
                                         std::to_string(kPrimeiro))
                                            .c_str()));
        return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r.get(), 0, 0)) : -1;
    }

    void Passagem() { servico_->ProcessarAbastecimentosPendentes(); }

    // The floor; returns the number of payments recorded.
    int Piso() {
        int pagos = 0;
        for (const Pedido& p : pedidos_) {
            std::string resposta;
            {
                std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
                CURL* c = curl.get();
                curl_slist* cab = curl_slist_append(nullptr, "Content-Type: application/xml");
                cab = curl_slist_append(cab, "Accept:");
                cab = curl_slist_append(cab, "Expect:");
                std::unique_ptr<curl_slist, void (*)(curl_slist*)> cabecalhos(cab, curl_slist_free_all);
                curl_easy_setopt(c, CURLOPT_URL, p.url.c_str());
                curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
                curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
                curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.envelope.data());
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.envelope.size()));
                curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
                curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumular);
                curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
                if (curl_easy_perform(c) != CURLE_OK) continue;
            }
            if (resposta.find("<a:codigoResposta>0</a:codigoResposta>") == std::string::npos) continue;
            const std::string nsu = TextoEntreTags(resposta, "<a:nsuSemParar>", "</a:nsuSemParar>");

            PGconn* pg = pg_.get();
            auto ok = [](PGresult* r) {
                PgResultPtr guard(r);
                const auto st = PQresultStatus(r);
                return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
            };
            bool feito = ok(PQexec(pg, "begin"));
            const char* params1[] = {p.controle.c_str()};
            PgResultPtr situacao(
                PQexecParams(pg, "select abt_cd_status_sem_parar from abastecimentos where controle = $1 for update", 1,
                             nullptr, params1, nullptr, nullptr, 0));
            feito = feito && PQresultStatus(situacao.get()) == PGRES_TUPLES_OK && PQntuples(situacao.get()) == 1 &&
                    std::string(PQgetvalue(situacao.get(), 0, 0)) == "1";
            const char* params2[] = {p.controle.c_str(), nsu.c_str(), p.total.c_str()};
            feito = feito && ok(PQexecParams(pg,
                                             "insert into abastecimento_pre_pago (abp_cd_abastecimento, "
                                             "abp_ds_tipo_pagamento, abp_ds_autorizacao, abp_ds_nsu, "
                                             "abp_vl_pagamento, abp_ds_prazo) values ($1, 'SEM_PARAR', $2, $2, $3, "
                                             "'011')",
                                             3, nullptr, params2, nullptr, nullptr, 0));
            feito = feito &&
                    ok(PQexecParams(pg, "update abastecimentos set abt_cd_status_sem_parar = 0 where controle = $1", 1,
                                    nullptr, params1, nullptr, nullptr, 0));
            if (feito && ok(PQexec(pg, "commit")))
                ++pagos;
            else
                ok(PQexec(pg, "rollback"));
        }
        return pagos;
    }

private:
    static std::string Endereco() {
        // Away from the seed's 127.0.0.x and the tests' 127.20-249.x.x.
        const int pid = static_cast<int>(getpid());
        return "127.250." + std::to_string(pid / 250 % 250) + "." + std::to_string(pid % 250 + 1);
    }

    // The envelopes the pass sends, built from the same query and builders.
    void MontarPedidos() {
        auto con = db_->Connect();
        TVendaDao dao(*con, false);
        auto qry = dao.getAbastecimentoPendenteSemParar();
        for (qry->First(); !qry->Eof(); qry->Next()) {
            TDadosAbastecimentoSemParar d;
            d.controle = qry->FieldByName("controle").AsString();
            d.ip = qry->FieldByName("bic_ds_ip_sem_parar").AsString();
            d.codigosemparar = qry->FieldByName("codigosemparar").AsString();
            d.datahora = qry->FieldByName("datahora").AsString();
            d.encerrante = qry->FieldByName("encerrante").AsString();
            d.bomba = plat::StrToInt(qry->FieldByName("bomba").AsString());
            d.bomDsReferencia = plat::StrToInt(qry->FieldByName("bom_ds_referencia").AsString());
            d.codigoAnp = plat::StrToInt(qry->FieldByName("codigo_anp").AsString());
            d.total = qry->FieldByName("total").AsString();
            d.pu = qry->FieldByName("pu").AsString();
            d.litros = qry->FieldByName("litros").AsString();
            Pedido p;
            p.controle = d.controle;
            p.url = UrlSemParar(d.ip);
            p.envelope = plat::XmlDocument::Format(MontarEnvelopeSemParar(d, Validador(d)));
            p.total = d.total;
            for (char& ch : p.total)
                if (ch == ',') ch = '.';
            pedidos_.push_back(std::move(p));
        }
        if (pedidos_.size() != static_cast<size_t>(kAbastecimentos))
            throw std::runtime_error("expected " + std::to_string(kAbastecimentos) + " pending fuelings, found " +
                                     std::to_string(pedidos_.size()));
    }

    ServidorProprio servidor_;    // first: the database below may live on it
    testsupport::TempRoot root_;  // MOSKARI_ROOT, before the database writes PDVService.ini into it
    std::unique_ptr<testsupport::PgTestDatabase> db_;
    std::string endereco_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<TServicoThread> servico_;
    std::unique_ptr<PGconn, PgConnDeleter> pg_;
    std::vector<Pedido> pedidos_;
};

Bancada* gBancada = nullptr;
double gPassagemMs = 0;  // mean of the pass, for the floor's ratio
double gPisoMs = 0;

// Times `rodar` over fresh pending fuelings on every iteration (the reset and
// `pagos`, the count of fuelings it paid, are not timed) and checks that it
// paid them all; returns the mean in ms.
double Medir(benchmark::State& state, const char* oQue, const std::function<void()>& rodar,
             const std::function<int()>& pagos) {
    Bancada& b = *gBancada;
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Reiniciar();
        state.ResumeTiming();
        const auto inicio = std::chrono::steady_clock::now();
        rodar();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        state.PauseTiming();
        const int pago = pagos();
        state.ResumeTiming();
        if (pago != kAbastecimentos) {
            state.SkipWithError((std::string(oQue) + " paid " + std::to_string(pago) + " of " +
                                 std::to_string(kAbastecimentos) + " fuelings; log: " + GetArquivoLog())
                                    .c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAbastecimentos);
    return state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
}

void BM_PassagemPendentes(benchmark::State& state) {
    Bancada& b = *gBancada;
    gPassagemMs = Medir(
        state, "the pass", [&] { b.Passagem(); }, [&] { return b.Pagos(); });
}

void BM_Piso(benchmark::State& state) {
    Bancada& b = *gBancada;
    int pagos = 0;
    gPisoMs = Medir(
        state, "the floor", [&] { pagos = b.Piso(); }, [&] { return pagos; });
    if (gPassagemMs > 0) state.counters["pass/floor"] = gPassagemMs / gPisoMs;
}

// The pass first: the floor's row reports the ratio to it.
BENCHMARK(BM_PassagemPendentes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Piso)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        Bancada bancada;
        gBancada = &bancada;
        benchmark::RunSpecifiedBenchmarks();
        gBancada = nullptr;
        if (gPassagemMs > 0 && gPisoMs > 0)
            std::printf("fueling pass of %d: %.1f ms; floor (bare libcurl + libpq): %.1f ms; ratio %.2f\n",
                        kAbastecimentos, gPassagemMs, gPisoMs, gPassagemMs / gPisoMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fueling_pass: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
