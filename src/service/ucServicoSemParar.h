#pragma once
// The service object and its worker thread. The service starts the worker at
// lower priority and stops it; the worker owns its database connection and
// the data-access objects of the fuelings, runs the management cycle and
// hands each cycle's fueling work to the main thread, waiting for it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/PgConnection.h"
#include "platform/PgQuery.h"

class TVendaDao;
class TAbastecimentoPrePagoDao;
class TEmpresa;

class TServicoThread {
public:
    // pParada tells whether the service is being stopped; asked after the
    // connection phase, it leaves the worker unfinished (Abandonado) so that
    // it never runs a cycle. pHttp carries the requests to the terminals
    // (tests may hand in another); null: a plain libcurl client.
    explicit TServicoThread(bool CreateSuspended, std::function<bool()> pParada = {},
                            std::unique_ptr<plat::HttpClient> pHttp = nullptr);
    ~TServicoThread();
    TServicoThread(const TServicoThread&) = delete;
    TServicoThread& operator=(const TServicoThread&) = delete;

    void Resume();
    bool Suspended() const { return !FIniciado; }
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // The construction stopped after the connection phase because the
    // service is being stopped: no data-access objects, no thread.
    bool Abandonado() const { return !FThread.joinable(); }
    void WaitFor();
    // Thread-priority index 0..5 (tpIdle .. tpHighest); others leave it.
    void SetPrioridade(int indice);

    // The part of a cycle that runs on the main thread.
    void Executa();
    void ProcessarAbastecimentosPendentes();

    std::unique_ptr<plat::PgConnection> vConexao;
    std::unique_ptr<TVendaDao> vVendaDao;
    std::unique_ptr<TAbastecimentoPrePagoDao> vAbastecimentoPrePagoDao;
    std::unique_ptr<TEmpresa> vEmpresa;

private:
    std::unique_ptr<plat::HttpClient> FHttp;

    void Execute();
    // One fueling; `inacessiveis` holds the terminals of this pass that
    // could not be reached, whose other fuelings wait for the next pass.
    void ConsultarDadosAbastecimento(const plat::PgQuery& qry, std::set<std::string>& inacessiveis);

    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FIniciado{false};
    std::mutex FPortaoLock;
    std::condition_variable FPortao;
    std::atomic<pid_t> FTid{0};
    std::thread FThread;
};

// ServiceStart runs on the main thread and ServiceStop on the stopper
// thread: the worker is handed over under FLock. A stop that arrives while
// the worker is being created waits for the creation, then stops it; the
// worker then never resumes, so a stop during the connection phase runs no
// schema script and writes no run record.
class TServicoSemParar {
public:
    TServicoSemParar() = default;
    ~TServicoSemParar();

    // Start and stop events; each returns what the service reports.
    bool ServiceStart();
    bool ServiceStop();

    bool IniciarThreadServico(int prioridade);
    bool PararThreadServico();
    // A stop was asked (ServiceStop ran or is running).
    bool ParadaSolicitada() const { return FParada; }
    bool TemThreadServico();

    int fServicePri = 0;
    int fThreadPri = 0;

private:
    std::mutex FLock;  // guards ServicoThread
    std::atomic<bool> FParada{false};
    std::unique_ptr<TServicoThread> ServicoThread;
};
