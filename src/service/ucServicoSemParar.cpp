#include "service/ucServicoSemParar.h"

#include "domain/ucAbastecimentoPrePagoDao.h"
#include "domain/ucEmpresaDao.h"
#include "domain/ucVendaDao.h"
#include "framework/ucLog.h"
#include "framework/ucReiniciarProcesso.h"
#include "framework/ucUtilsDB.h"
#include "platform/FormatSettings.h"
#include "platform/HttpClient.h"
#include "platform/MainThread.h"
#include "platform/ThreadPriority.h"
#include "service/ucColunasInicio.h"
#include "service/ucSistemaGerenciamento.h"

// ---- Worker ------------------------------------------------------------------

TServicoThread::TServicoThread(bool CreateSuspended, std::function<bool()> pParada,
                               std::unique_ptr<plat::HttpClient> pHttp)
    : FHttp(pHttp ? std::move(pHttp) : std::make_unique<plat::HttpClient>()) {
    auto parando = [&] { return pParada && pParada(); };
    GravarLog("Criou Thread", true);
    try {
        vConexao = UtilsDB::getConexao(false, "getConexao1");
    } catch (const std::exception& e) {
        GravarLog(e.what(), true);
        // A stop asked meanwhile ends the service; no restart is wanted.
        if (parando()) return;
        ReiniciarProcesso("");
    }
    if (parando()) {
        GravarLog("Servico parado durante a conexao; a thread nao sera iniciada", true);
        return;
    }
    vVendaDao = std::make_unique<TVendaDao>(*vConexao, false);
    vAbastecimentoPrePagoDao = std::make_unique<TAbastecimentoPrePagoDao>(*vConexao, false);
    {
        TEmpresaDao empresaDao(*vConexao, false);
        vEmpresa = empresaDao.Read(0);
    }
    GarantirColunasInicio(*vConexao);
    FThread = std::thread([this] {
        FTid = plat::CurrentThreadId();
        {
            std::unique_lock<std::mutex> lock(FPortaoLock);
            FPortao.wait(lock, [this] { return FIniciado.load(); });
        }
        // Stopped before it was ever started (the destructor of a worker that
        // was created suspended): no cycle, no start-up of the management.
        if (!Terminated()) Execute();
    });
    while (FTid == 0) std::this_thread::yield();
    if (!CreateSuspended) Resume();
}

TServicoThread::~TServicoThread() {
    Terminate();
    Resume();
    WaitFor();
}

void TServicoThread::Resume() {
    {
        std::lock_guard<std::mutex> lock(FPortaoLock);
        FIniciado = true;
    }
    FPortao.notify_all();
}

void TServicoThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TServicoThread::SetPrioridade(int indice) {
    static const plat::ThreadPriority kPrioridades[] = {
        plat::ThreadPriority::tpIdle,   plat::ThreadPriority::tpLowest, plat::ThreadPriority::tpLower,
        plat::ThreadPriority::tpNormal, plat::ThreadPriority::tpHigher, plat::ThreadPriority::tpHighest};
    if (indice < 0 || indice > 5) return;
    plat::SetThreadPriority(FTid, kPrioridades[indice]);
}

void TServicoThread::Execute() {
    TSistemaGerenciamento* sistema = nullptr;
    try {
        sistema = GetSistemaGerenciamento(vConexao.get());
        sistema->ServicoIniciar(false);
        while (!Terminated()) {
            if (sistema->ServicoProcessar(30, 100)) plat::GetMainThread().runSync([this] { Executa(); });
        }
        sistema->ServicoFinalizar();
    } catch (const std::exception& e) {
        if (sistema)
            sistema->ServicoGerouException(e);
        else
            ReiniciarProcesso("");
    }
}

void TServicoThread::Executa() {
    // Process-wide: the number texts of the exchange depend on it.
    plat::FormatSettings().DecimalSeparator = ',';
    plat::FormatSettings().DateSeparator = '/';
    GravarLog("Envio Informações", true);
    ProcessarAbastecimentosPendentes();
    GravarLog("Pausa 30 s", true);
}

// ---- Service -----------------------------------------------------------------

TServicoSemParar::~TServicoSemParar() { PararThreadServico(); }

bool TServicoSemParar::ServiceStart() {
    fServicePri = 32;  // no priority class of its own: the process keeps what it was started with
    fThreadPri = 2;
    if (IniciarThreadServico(fThreadPri)) return true;
    PararThreadServico();
    return false;
}

bool TServicoSemParar::ServiceStop() {
    // Set before taking the lock: a creation under way sees it and leaves
    // the worker suspended.
    FParada = true;
    // A web request in progress ends now instead of holding the worker.
    plat::StopWebTransfers();
    return PararThreadServico();
}

bool TServicoSemParar::TemThreadServico() {
    std::lock_guard<std::mutex> lock(FLock);
    return ServicoThread != nullptr;
}

bool TServicoSemParar::IniciarThreadServico(int prioridade) {
    std::lock_guard<std::mutex> lock(FLock);
    if (ServicoThread || FParada) return false;
    try {
        ServicoThread = std::make_unique<TServicoThread>(true, [this] { return FParada.load(); });
        if (ServicoThread->Abandonado() || FParada) return false;
        ServicoThread->SetPrioridade(prioridade);
        ServicoThread->Resume();
        return !ServicoThread->Suspended();
    } catch (const std::exception& e) {
        // The start then fails with nothing else written anywhere (the host
        // only ends the process with its start-failure code): this line is
        // the only account of why the service did not start.
        GravarLogErro(std::string("IniciarThreadServico: ") + e.what());
        return false;
    }
}

bool TServicoSemParar::PararThreadServico() {
    std::lock_guard<std::mutex> lock(FLock);
    if (!ServicoThread) return true;
    try {
        ServicoThread->Terminate();
        ServicoThread->Resume();
        ServicoThread->WaitFor();
        ServicoThread.reset();
        return true;
    } catch (...) {
        return false;
    }
}
