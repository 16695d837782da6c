#pragma once
// The service object and its worker thread. The service starts the worker at
// lower priority and stops it; the worker owns its database connection and
// the data-access objects of the fuelings, runs the management cycle and
// hands each cycle's fueling work to the main thread, waiting for it.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/PgConnection.h"
#include "platform/PgQuery.h"

class TVendaDao;
class TAbastecimentoPrePagoDao;
class TEmpresa;

class TServicoThread {
public:
    explicit TServicoThread(bool CreateSuspended);
    ~TServicoThread();
    TServicoThread(const TServicoThread&) = delete;
    TServicoThread& operator=(const TServicoThread&) = delete;

    void Resume();
    bool Suspended() const { return !FIniciado; }
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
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

class TServicoSemParar {
public:
    TServicoSemParar() = default;
    ~TServicoSemParar();

    // Start and stop events; each returns what the service reports.
    bool ServiceStart();
    bool ServiceStop();

    bool IniciarThreadServico(int prioridade);
    bool PararThreadServico();

    int fServicePri = 0;
    int fThreadPri = 0;
    std::unique_ptr<TServicoThread> ServicoThread;
};
