// One fueling pass over 200 pending fuelings on a simulated terminal beside
// its floor, measured alternately in the same run. The floor sends what the
// pass sends in the same round trips, with bare libcurl (one easy handle per
// request, as the product) and bare libpq: the pending-fuelings query once,
// then per fueling the same POST of the same envelope and the same
// statements (begin with the locking re-read as one pipeline; the key; the
// insert; the status update with the commit as one pipeline). The ratio
// pass / floor is thus the program's own overhead.
//
// Rounds: pass and floor alternately, the one that goes first changing every
// round, after one untimed round of each. Printed: min / quartiles / median /
// max of each round's ratio and of both times, and the round trips per
// payment transaction of each, counted from libpq's trace of one more,
// untimed, round (which also checks that both sent the same statements).
//
// Run (release build):
//   scripts/build release && build/release/bench/bench_fueling_pass [rounds (21, at least 15)]
// With PGTEST_HOST/PGTEST_PORT/PGTEST_USER/PGTEST_PASSWORD set it uses that
// server (as scripts/test exports them); without, it starts its own with
// scripts/pg-throwaway in a temporary folder on port PUMPTAGIO_BENCH_PG_PORT
// (default 55490) and stops it at the end. The terminal is the simulator in
// build/release/tools/semparar_sim on a loopback address of its own, port 1217.
// Built only with the tests (it uses their station helpers). Each round
// makes the 200 fuelings pending again and drops their payments outside the
// timing; the log uses the queued writer, as in production.
#include <curl/curl.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchPgServer.h"
#include "domain/ucVendaDao.h"
#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "platform/FormatSettings.h"
#include "platform/PgQuery.h"
#include "platform/XmlDocument.h"
#include "service/ucSemParar.h"
#include "service/ucServicoSemParar.h"
#include "support/PgTestDatabase.h"
#include "support/PgTrace.h"
#include "support/TestSupport.h"

namespace {

constexpr int kAbastecimentos = 200;
constexpr int kPrimeiro = 2001;  // controle of the first benchmark fueling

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
    std::string total;  // as the insert writes it ('.' decimal separator)
};

// The statements the payment sends, as the program writes them.
const char* kChave = "select nextval('abastecimento_pre_pago_abp_cd_abastecimento_pre_pago_seq' )";

std::string Literal(const std::string& texto) {
    std::string out = "'";
    for (char c : texto) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string Insert(const std::string& chave, const Pedido& p, const std::string& nsu) {
    return "INSERT INTO abastecimento_pre_pago ( abp_cd_abastecimento_pre_pago,abp_cd_abastecimento,"
           "abp_ds_tipo_pagamento,abp_ds_autorizacao,abp_ds_nsu,abp_vl_pagamento,abp_ds_prazo,abp_bl_desconto,"
           "abp_cd_integracao,abp_ds_placa,abp_cd_km,abp_ds_cpf_cnpj ) VALUES ( " +
           chave + "," + p.controle + ",'SEM_PARAR'," + Literal(nsu) + "," + Literal(nsu) + "," + p.total +
           ",'011',false,0,null,0,null ) ";
}

// Statements without parameters as one libpq pipeline; whether all ran. The
// text of the first row's first field of statement `campo` goes to `valor`.
bool Pipeline(PGconn* pg, const std::vector<std::string>& sqls, size_t campo = 0, std::string* valor = nullptr) {
    if (!PQenterPipelineMode(pg)) return false;
    bool ok = true;
    for (const auto& sql : sqls)
        ok = ok && PQsendQueryParams(pg, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    ok = ok && PQpipelineSync(pg);
    size_t atual = 0;
    for (bool fim = !ok; !fim;) {
        PgResultPtr r(PQgetResult(pg));
        if (!r) {
            ++atual;
            continue;
        }
        switch (PQresultStatus(r.get())) {
            case PGRES_PIPELINE_SYNC:
                fim = true;
                break;
            case PGRES_TUPLES_OK:
                if (valor && atual == campo && PQntuples(r.get()) > 0) *valor = PQgetvalue(r.get(), 0, 0);
                break;
            case PGRES_COMMAND_OK:
                break;
            default:
                ok = false;
                if (PQstatus(pg) == CONNECTION_BAD) fim = true;
        }
    }
    return PQexitPipelineMode(pg) && ok;
}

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
    PGconn* ConexaoPassagem() const { return servico_->vConexao->Handle(); }
    PGconn* ConexaoPiso() const { return pg_.get(); }

    // The floor; returns the number of payments recorded.
    int Piso() {
        int pagos = 0;
        // The pending fuelings as the pass lists them, in the order the
        // server gives (which changes as rows are rewritten).
        PgResultPtr lista;
        for (const auto& sql : pendentes_)
            lista.reset(PQexecParams(pg_.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        const int coluna = PQfnumber(lista.get(), "controle");
        if (PQresultStatus(lista.get()) != PGRES_TUPLES_OK || coluna < 0)
            throw std::runtime_error("the pending-fuelings query failed in the floor");
        for (int linha = 0; linha < PQntuples(lista.get()); ++linha) {
            const auto achado = porControle_.find(PQgetvalue(lista.get(), linha, coluna));
            if (achado == porControle_.end()) continue;
            const Pedido& p = *achado->second;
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
            std::string situacao;
            bool feito =
                Pipeline(pg,
                         {"BEGIN", "select abt_cd_status_sem_parar from abastecimentos where controle = " + p.controle +
                                       " for update"},
                         1, &situacao) &&
                situacao == "1";
            std::string chave;
            if (feito) {
                // As one statement of the extended protocol, as the product
                // sends every statement that reads a result.
                PgResultPtr r(PQexecParams(pg, kChave, 0, nullptr, nullptr, nullptr, nullptr, 0));
                feito = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1;
                if (feito) chave = PQgetvalue(r.get(), 0, 0);
            }
            feito = feito && ok(PQexec(pg, Insert(chave, p, nsu).c_str()));
            feito =
                feito &&
                Pipeline(pg, {"update abastecimentos set abt_cd_status_sem_parar = 0 where controle = " + p.controle,
                              "COMMIT"});
            if (feito)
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
        testsupport::PgTrace trace(con->Handle());
        auto qry = dao.getAbastecimentoPendenteSemParar();
        pendentes_ = trace.Stop().statements;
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
        for (const Pedido& p : pedidos_) porControle_[p.controle] = &p;
        if (pedidos_.size() != static_cast<size_t>(kAbastecimentos))
            throw std::runtime_error("expected " + std::to_string(kAbastecimentos) + " pending fuelings, found " +
                                     std::to_string(pedidos_.size()));
    }

    benchsupport::ServidorProprio servidor_;  // first: the database below may live on it
    testsupport::TempRoot root_;              // MOSKARI_ROOT, before the database writes PDVService.ini into it
    std::unique_ptr<testsupport::PgTestDatabase> db_;
    std::string endereco_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<TServicoThread> servico_;
    std::unique_ptr<PGconn, PgConnDeleter> pg_;
    std::vector<Pedido> pedidos_;
    std::vector<std::string> pendentes_;  // the pending-fuelings query as the pass sends it
    std::map<std::string, const Pedido*> porControle_;
};

// Times one run over fresh pending fuelings (the reset is not timed); throws
// unless it paid them all.
double Medir(Bancada& b, const char* oQue, const std::function<int()>& rodar) {
    b.Reiniciar();
    const auto inicio = std::chrono::steady_clock::now();
    const int pagos = rodar();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    if (pagos != kAbastecimentos)
        throw std::runtime_error(std::string(oQue) + " paid " + std::to_string(pagos) + " of " +
                                 std::to_string(kAbastecimentos) + " fuelings; log: " + GetArquivoLog());
    return ms;
}

// Value at fraction q of the sorted values, interpolated between neighbours.
double Quantil(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double pos = q * static_cast<double>(v.size() - 1);
    const size_t i = static_cast<size_t>(pos);
    if (i + 1 >= v.size()) return v.back();
    return v[i] + (pos - static_cast<double>(i)) * (v[i + 1] - v[i]);
}

void Resumo(const char* nome, const std::vector<double>& v, const char* formato) {
    std::printf("%-22s", nome);
    const std::pair<const char*, double> pontos[] = {
        {"min", 0}, {"q1", 0.25}, {"median", 0.5}, {"q3", 0.75}, {"max", 1}};
    for (const auto& [rotulo, q] : pontos) {
        std::printf("  %s ", rotulo);
        std::printf(formato, Quantil(v, q));
    }
    std::printf("\n");
}

// The statements with the generated keys and the terminal's NSUs masked
// (each run draws its own), sorted: the server lists the pending fuelings in
// an order that changes as their rows are rewritten.
std::vector<std::string> SemChaves(std::vector<std::string> sqls) {
    static const std::regex chave(R"(VALUES \( \d+,(\d+),'SEM_PARAR','[^']*','[^']*',)");
    for (auto& s : sqls) s = std::regex_replace(s, chave, "VALUES ( #,$1,'SEM_PARAR','#','#',");
    std::sort(sqls.begin(), sqls.end());
    return sqls;
}

int Rodar(int rodadas) {
    Bancada b;
    auto passagem = [&] {
        b.Passagem();
        return b.Pagos();
    };
    auto piso = [&] { return b.Piso(); };
    Medir(b, "the pass", passagem);  // untimed warm-up of both
    Medir(b, "the floor", piso);

    std::vector<double> passagens, pisos, razoes;
    for (int r = 0; r < rodadas; ++r) {
        double p = 0, f = 0;
        if (r % 2 == 0) {
            p = Medir(b, "the pass", passagem);
            f = Medir(b, "the floor", piso);
        } else {
            f = Medir(b, "the floor", piso);
            p = Medir(b, "the pass", passagem);
        }
        passagens.push_back(p);
        pisos.push_back(f);
        razoes.push_back(p / f);
        std::printf("round %2d (%s first): pass %7.1f ms  floor %7.1f ms  ratio %.3f\n", r + 1,
                    r % 2 == 0 ? "pass" : "floor", p, f, p / f);
        std::fflush(stdout);
    }

    // One more round of each under libpq's trace, untimed: round trips and statements.
    testsupport::PgExchange trocaPassagem, trocaPiso;
    {
        b.Reiniciar();
        testsupport::PgTrace trace(b.ConexaoPassagem());
        b.Passagem();
        trocaPassagem = trace.Stop();
    }
    {
        b.Reiniciar();
        testsupport::PgTrace trace(b.ConexaoPiso());
        b.Piso();
        trocaPiso = trace.Stop();
    }
    const auto daPassagem = SemChaves(trocaPassagem.statements), doPiso = SemChaves(trocaPiso.statements);
    const bool mesmas = daPassagem == doPiso;
    for (size_t i = 0; i < std::min(daPassagem.size(), doPiso.size()); ++i)
        if (daPassagem[i] != doPiso[i]) {
            std::printf("first different statement, #%zu:\n  pass:  %s\n  floor: %s\n", i + 1, daPassagem[i].c_str(),
                        doPiso[i].c_str());
            break;
        }

    std::printf("\nfueling pass of %d pending fuelings beside its floor (bare libcurl + libpq), %d rounds\n",
                kAbastecimentos, rodadas);
    Resumo("pass (ms)", passagens, "%.1f");
    Resumo("floor (ms)", pisos, "%.1f");
    Resumo("ratio pass/floor", razoes, "%.3f");
    std::printf(
        "round trips per payment transaction: pass %.2f, floor %.2f (all round trips of a run: pass %d, "
        "floor %d)\n",
        trocaPassagem.roundTripsInTransaction / static_cast<double>(kAbastecimentos),
        trocaPiso.roundTripsInTransaction / static_cast<double>(kAbastecimentos), trocaPassagem.roundTrips,
        trocaPiso.roundTrips);
    std::printf("statements of pass and floor (keys and NSUs aside): %s (%zu and %zu)\n",
                mesmas ? "the same" : "DIFFERENT", trocaPassagem.statements.size(), trocaPiso.statements.size());
    return mesmas ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rodadas = 21;
    if (argc > 1) rodadas = std::atoi(argv[1]);
    if (argc > 2 || rodadas < 15) {
        std::fprintf(stderr, "usage: bench_fueling_pass [rounds, at least 15 (21)]\n");
        return 2;
    }
    try {
        return Rodar(rodadas);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fueling_pass: %s\n", e.what());
        return 1;
    }
}
