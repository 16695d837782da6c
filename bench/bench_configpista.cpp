// The configuration of a PDV holding all 442 keys: TConfigPistaPDVDao::Read
// (one statement, one round trip: the server builds the packet) beside
// TConfigPistaPDV::create from the same packet in memory. The difference is
// the server's share and the exchange. Before the timings it checks, with
// libpq's trace, that a Read takes exactly one round trip.
//
// Run (release build):
//   scripts/build release && build/release/bench/bench_configpista
// With PGTEST_HOST/PGTEST_PORT/PGTEST_USER/PGTEST_PASSWORD set it uses that
// server (as scripts/test exports them); without, it starts its own (see
// BenchPgServer.h). Built only with the tests (it uses their station helpers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchPgServer.h"
#include "domain/ucConfigPistaPDVDao.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/PgTrace.h"
#include "support/TestSupport.h"

namespace {

// A value each key loads: "SIM" for the keys that feed a flag, numbers where
// the key or its rule reads one, a text otherwise.
std::string Valor(const TCampoConfigPista& c) {
    using D = TRegraDerivadoConfig;
    if (c.Tipo == TTipoCampoConfig::Inteiro) return "5";
    if (c.Tipo == TTipoCampoConfig::Real) return "1.234,5";
    if (c.Escrita == TRegraEscritaConfig::CodigoPremmia || c.Escrita == TRegraEscritaConfig::CodigoCliente) return "42";
    switch (c.Derivacao) {
        case D::Sim:
        case D::SimSemAparar:
        case D::EfeitoAbertura:
        case D::Fidelidades:
            return "SIM";
        case D::Inteiro:
        case D::InteiroNaoNegativo:
        case D::CasasDecimais:
            return "3";
        case D::Decimal:
        case D::ParteInteira:
            return "2,5";
        case D::FormasPgto:
            return "DINHEIRO;CARTÃO;TEF";
        default:
            return std::string("valor de ") + c.Nome;
    }
}

struct Estacao {
    benchsupport::ServidorProprio servidor;  // first: the database below may live on it
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    int idq = 0;
    std::string pacote;
    int chaves = 0;

    Estacao() {
        std::string linhas;
        for (const auto& c : CamposConfigPista()) {
            const std::string nome = c.Nome;
            if (nome.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;  // derived
            linhas += std::string(linhas.empty() ? "" : ", ") + "('B1', 'PDV', '" + nome + "', '" + Valor(c) + "', '')";
            ++chaves;
        }
        db.Exec("insert into pdv (pdv, codpdv) values ('BENCH', 'B1')");
        db.Exec(
            "insert into configpista (codpdv, grupo, chave_configuracao, valor_configuracao, valor_padrao) values " +
            linhas);
        plat::PgQuery q(*con);
        q.Open("select idq from pdv where codpdv = 'B1'");
        idq = q.Fields(0).AsInteger();
        q.Open(TConfigPistaPDVDao::SqlRead(idq));
        pacote = q.Fields(0).AsString();

        TConfigPistaPDVDao dao(*con);
        testsupport::PgTrace trace(con->Handle());
        auto cfg = dao.Read(idq);
        const int idas = trace.Stop().roundTrips;
        if (idas != 1) throw std::runtime_error("Read took " + std::to_string(idas) + " round trips");
        if (cfg->Texto("PDV_TOUCH") != "SIM" || !cfg->Logico("ModoTouch"))
            throw std::runtime_error("the packet did not load");
        std::printf("%d keys, packet of %zu bytes, Read in %d round trip\n", chaves, pacote.size(), idas);
    }
};

Estacao& Station() {
    static Estacao e;
    return e;
}

void BM_Read(benchmark::State& state) {
    Estacao& e = Station();
    TConfigPistaPDVDao dao(*e.con);
    for (auto _ : state) benchmark::DoNotOptimize(dao.Read(e.idq));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.pacote.size()));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMicrosecond);

void BM_CreateFromPacket(benchmark::State& state) {
    Estacao& e = Station();
    for (auto _ : state) benchmark::DoNotOptimize(TConfigPistaPDV::create(e.pacote));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.pacote.size()));
}
BENCHMARK(BM_CreateFromPacket)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
