#pragma once
// The process-wide system-management object. For the service it does
// everything around the fueling work: picks the log writer at start-up,
// applies the schema scripts and writes the run record when the worker
// starts, paces the cycles (device registration, the pause, the cycle count
// that restarts the process, the update check), closes the run record at the
// end, and turns an exception that escaped the worker into a log entry, an
// exception record and a restart.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "framework/ucVersaoServico.h"
#include "platform/DateTime.h"
#include "platform/PgConnection.h"
#include "service/ucAtualizacao.h"

class TSistemaDispositivo;

// The service's budget for one device report: a maker's service that does
// not answer must not hold the fueling pass.
inline constexpr int kPrazoRelatoDispositivoServicoMs = 15000;

class TSistemaGerenciamento {
public:
    // The connection is not owned unless handed over with AdotarConexao.
    explicit TSistemaGerenciamento(plat::PgConnection* pConexao);
    ~TSistemaGerenciamento();
    TSistemaGerenciamento(const TSistemaGerenciamento&) = delete;
    TSistemaGerenciamento& operator=(const TSistemaGerenciamento&) = delete;

    // Chooses the log writer and makes sure the application record exists;
    // every mode runs it first.
    static void InicializarSistema();

    bool ServicoIniciar(bool pbVerificaInicializado);
    bool ServicoProcessar(int piSeguntosWait, int piMaxProcessamentos);
    bool ServicoFinalizar();
    void ServicoGerouException(const std::exception& E);

    void ExecutaSql(const std::string& psSql, bool pLog);
    void RegistrarAplicacao(bool pbAplicacao);
    std::string MontaSqlRegistroAplicacao(int piCodigo, bool pbAplicacao);
    void GravaEmcerramentoAplicacao();
    void RegistrarExceptionLOG(const std::string& psTipo, const std::string& psDescricao,
                               const std::string& psClasse = "", const std::string& psUnit = "",
                               const std::string& psFormulario = "", const std::string& psComponente = "");

    // Device registration (this computer's row of sistema_dispositivo).
    void ValidaEstrutura();
    void RegistrarSistemaDispositivo();
    // Sends the row (read back by its sid_cd_codigo) to the maker's web
    // service and stores the central code it answers.
    void RegistrarSistemaDispositivoWEB(const TSistemaDispositivo& pDispositivo);

    // Version check and self-update.
    bool ServicoVerificaAtualizacao();
    std::string SistemaVersaoBuscaDado(const std::string& psIdentificador, TTipoVersao tipo);
    bool BaixarAtualizacao();

    // Routines of the maker's desktop programs, not called by the service.
    bool AplicacaoIniciar();
    bool AplicacaoFinalizar();
    void RegistrarUsuario(const std::string& psUsuario);
    void RegistrarException(const std::string& psTipo, const std::string& psDescricao, const std::string& psClasse = "",
                            const std::string& psUnit = "", const std::string& psFormulario = "",
                            const std::string& psComponente = "");
    void GravarExceptionLOGs();
    void IniciarServico();
    void PararServico();

    plat::PgConnection* Conexao() const { return FConexao; }
    void AdotarConexao(std::unique_ptr<plat::PgConnection> conexao);

    bool RegistraException = false;
    bool ServicoInicializado = false;
    bool servicoStartado = false;
    int iProcessamentos = 0;
    plat::TDateTime HoraAtualizacaoSistema = 0;
    plat::TDateTime HoraProcessamentoDispositivo = 0;
    // Milliseconds the device report of a pass may take in all (the public
    // address and the host lookups, session token, access token,
    // registration); 0: only their own time-outs. The service sets
    // kPrazoRelatoDispositivoServicoMs.
    int PrazoRelatoDispositivoMs = 0;

    // What ends the process when the service must restart (tests replace it).
    std::function<void()> Reiniciar;

private:
    void SondarCodigoClienteNovo();
    // Application name and version of the run record (the service records VersaoServico).
    void DadosRegistro(bool pbAplicacao, std::string& nome, std::string& versao);
    std::string ArquivoExceptionLOG() const;

    TAtualizacaoSistema& Atualizacao();

    plat::PgConnection* FConexao;
    std::unique_ptr<plat::PgConnection> FConexaoPropria;
    std::unique_ptr<TAtualizacaoSistema> FAtualizacao;
};

// The process-wide object; the first call creates it on the given connection
// (or, without one, on a connection of its own with the origin
// "SistemaGerenciamento").
TSistemaGerenciamento* GetSistemaGerenciamento(plat::PgConnection* pConexao);
// Drops the process-wide object (tests only).
void ResetSistemaGerenciamentoForTesting();
// Single-quoted "YYYY-MM-DD hh:nn:ss" of local time now.
std::string LiteralDataHoraAgora();
