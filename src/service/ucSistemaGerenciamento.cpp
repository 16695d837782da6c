/*
 * Runs the life of the process against its database: start, work cycles, end, and the recording of
 * errors. One shared object holds the connection; starting it picks the log writer, updates the
 * schema and inserts a row in sistema_registro, whose number is kept in the application object.
 * Later steps depend on that number: closing the run, noting the user and recording exceptions do
 * nothing while it is 0. Exceptions go either straight to sistema_exception or, as an insert
 * statement, to a file that a later pass loads.
 */
#include "service/ucSistemaGerenciamento.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/ucFastLogger.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucReiniciarProcesso.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "schema/ucSistemaScriptBusiness.h"

namespace {

// Built on the first GetSistemaGerenciamento call and kept until the process ends or a test resets
// it.
std::unique_ptr<TSistemaGerenciamento> gSistema;

std::string Classe(const std::exception& e) { return plat::ClassNameOf(e); }

}  // namespace

// The result carries its own quotes and goes into a statement as it is, for example '2024-05-01
// 13:07:09'. The format yields only digits and separators, so no escaping is needed; nn stands for
// the minutes, MM for the month. Fractions of a second are dropped.
std::string LiteralDataHoraAgora() { return "'" + plat::FormatDateTime("YYYY-MM-DD hh:nn:ss", plat::Now()) + "'"; }

// pConexao counts only on the call that creates the object; later calls return the existing one
// and ignore the argument. A connection passed in stays the caller's and must outlive the object,
// while null makes the function open one that the object then owns.
TSistemaGerenciamento* GetSistemaGerenciamento(plat::PgConnection* pConexao) {
    if (gSistema) return gSistema.get();
    GravarLog("SistemaGerenciamento - Criar", true);
    std::unique_ptr<plat::PgConnection> propria;
    if (!pConexao) {
        try {
            propria = UtilsDB::getConexao(false, "SistemaGerenciamento");
            pConexao = propria.get();
        } catch (const std::exception& e) {
            GravarLog(e.what(), true);
            ReiniciarProcesso("");
        }
    }
    gSistema = std::make_unique<TSistemaGerenciamento>(pConexao);
    // The constructor has already used this connection through the plain pointer to check the
    // table; only now does ownership move, so the connection lives as long as the object.
    if (propria) gSistema->AdotarConexao(std::move(propria));
    return gSistema.get();
}

// Pointers handed out earlier by GetSistemaGerenciamento dangle after this; the next call builds a
// new object.
void ResetSistemaGerenciamentoForTesting() { gSistema.reset(); }

// Reiniciar is a replaceable function, so a test can observe a restart without losing its process.
// The table check runs here already, and its failure does not stop the construction.
TSistemaGerenciamento::TSistemaGerenciamento(plat::PgConnection* pConexao)
    : Reiniciar([] { ReiniciarProcesso(""); }), FConexao(pConexao) {
    ValidaEstrutura();
}

TSistemaGerenciamento::~TSistemaGerenciamento() = default;

// The plain pointer is taken before the move, because the parameter is null afterwards. A
// connection owned earlier is destroyed by the assignment.
void TSistemaGerenciamento::AdotarConexao(std::unique_ptr<plat::PgConnection> conexao) {
    FConexao = conexao.get();
    FConexaoPropria = std::move(conexao);
}

void TSistemaGerenciamento::InicializarSistema() {
    // Without the LOGANTIGO switch the fast logger is chosen and Pdv.ini is not read. With it, the
    // ini value decides: "SIM" gives the direct writer, while a missing entry reads as "" and
    // still gives the fast one.
    bool rapido = !ExisteParametro("LOGANTIGO");
    // The direct writer only when both the switch and Pdv.ini ask for it.
    if (!rapido) rapido = LerIniPdv("CONFIGURAÇÃO", "LOGANTIGO", "") != "SIM";
    LogRapido = rapido;
    if (rapido) {
        InitFastLogger();
        GravarLog("SistemaGerenciamento - LOGRAPIDO = SIM", true);
    } else {
        GravarLog("SistemaGerenciamento - LOGRAPIDO = NAO", true);
    }
    // ServicoIniciar and RegistrarAplicacao dereference Aplicacao() without a check, so it has to
    // be filled before this method returns. Variables that already carry a version are left as
    // they are.
    if (!Aplicacao() || Aplicacao()->AppDef.FileVersion.empty()) InicializacaoVariaveis();
}

// Returns false only when the caller asks for the check and a start was already made. With
// pbVerificaInicializado false the whole start runs again, including a new sistema_registro row.
bool TSistemaGerenciamento::ServicoIniciar(bool pbVerificaInicializado) {
    GravarLog("SistemaGerenciamento - ServicoIniciar - Inicio", true);
    if (pbVerificaInicializado && ServicoInicializado) return false;
    ServicoInicializado = true;
    GravarLog("SistemaGerenciamento - ServicoIniciar - InicializarSistema", true);
    InicializarSistema();
    TAplicacao& app = *Aplicacao();
    if (app.AppDef.ServiceName.empty()) app.AppDef.ServiceName = GetServiceNameByExe(app.AppDef.InternalName);
    GravarLog("SistemaGerenciamento - ServicoIniciar - ServiceName = " + app.AppDef.ServiceName, true);
    GravarLog("SistemaGerenciamento - ServicoIniciar - Processamentos", true);
    // Zero makes the first cycle skip its wait, and a zero device time lets the first
    // RegistrarSistemaDispositivo run at once instead of waiting out the 1800 s.
    iProcessamentos = 0;
    HoraAtualizacaoSistema = 0;
    HoraProcessamentoDispositivo = 0;
    // Sets the time budget of the device report for the service; AplicacaoIniciar does not touch
    // this value.
    PrazoRelatoDispositivoMs = kPrazoRelatoDispositivoServicoMs;
    GravarLog("SistemaGerenciamento - ServicoIniciar - AtualizaEstruturaBanco", true);
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*FConexao);
    GravarLog("SistemaGerenciamento - ServicoIniciar - RegistrarAplicacao", true);
    RegistrarAplicacao(false);
    GravarLog("SistemaGerenciamento - ServicoIniciar - Fim", true);
    SondarCodigoClienteNovo();
    return true;
}

// The flag becomes true only when clientes.cli_cod_a is exactly 6 characters long, and false for
// another length. A failed query must not disturb the start or the end of the program, so it is
// swallowed.
void TSistemaGerenciamento::SondarCodigoClienteNovo() {
    try {
        Aplicacao()->UsaCodigoClienteNovo = UtilsDB::ExecutarSqlConteudoCampo(
                                                "SELECT character_maximum_length FROM information_schema.columns WHERE "
                                                "table_name = 'clientes' AND column_name = 'cli_cod_a';",
                                                *FConexao, false) == 6;
    } catch (...) {
        // The flag stays as it was.
    }
}

// One service cycle: device registration, wait, count, update check. Returns true when the cycle
// may go on to its work.
bool TSistemaGerenciamento::ServicoProcessar(int piSeguntosWait, int piMaxProcessamentos) {
    ReabrirLog();  // a log that could not be opened is tried again once a cycle
    GravarLog("SistemaGerenciamento - ServicoProcessar - Inicio", true);
    GravarLog("SistemaGerenciamento - ServicoProcessar - RegistrarSistemaDispositivo", true);
    RegistrarSistemaDispositivo();
    // The wait comes before the count, so it separates cycles and the first one starts without
    // delay. The 1000LL factor makes the product 64-bit, so a large number of seconds does not
    // overflow int.
    if (iProcessamentos > 0 && piSeguntosWait > 0) {
        GravarLog("SistemaGerenciamento - Servico aguardar " + std::to_string(piSeguntosWait) + " segundos", true);
        plat::SystemSleeper().Sleep(std::chrono::milliseconds(piSeguntosWait * 1000LL));
    }
    ++iProcessamentos;
    // With piMaxProcessamentos = 3, calls one to three pass with counts 1, 2 and 3; the fourth
    // counts 4 and restarts the process, after its wait and before the update check.
    if (iProcessamentos > piMaxProcessamentos) {
        GravarLog("SistemaGerenciamento - Reiniciar numero maximo processamentos", true);
        Reiniciar();
        return false;  // only when a test replaced the restart
    }
    GravarLog("SistemaGerenciamento - ServicoProcessar - " + std::to_string(iProcessamentos), true);
    GravarLog("SistemaGerenciamento - ServicoProcessar - ServicoVerificaAtualizacao", true);
    ServicoVerificaAtualizacao();
    GravarLog("SistemaGerenciamento - ServicoProcessar - Inicio", true);
    return true;
}

// The run's row is closed first because that step still writes log lines; the fast logger is
// released after it. A failure of that release does not change the result.
bool TSistemaGerenciamento::ServicoFinalizar() {
    GravarLog("SistemaGerenciamento - ServicoFinalizar", true);
    GravaEmcerramentoAplicacao();
    try {
        FreeFastLogger();
    } catch (...) {
    }
    return true;
}

// The exception is put in a file rather than inserted, so recording it needs no working database
// before the restart.
void TSistemaGerenciamento::ServicoGerouException(const std::exception& E) {
    // No stack trace is available on this platform: the text after the line break stays empty.
    GravarLog("ServicoGerouException - " + Classe(E) + ": " + E.what() + "\r\n", true);
    RegistrarExceptionLOG("Erro", E.what(), Classe(E));
    Reiniciar();
}

// Catches nothing itself: callers that must carry on after a failed statement wrap the call.
void TSistemaGerenciamento::ExecutaSql(const std::string& psSql, bool pLog) {
    UtilsDB::ExecutarSqlDireto(psSql, *FConexao, pLog);
}

void TSistemaGerenciamento::DadosRegistro(bool pbAplicacao, std::string& nome, std::string& versao) {
    TAplicacao& app = *Aplicacao();
    nome = plat::Trim(app.AppDef.InternalName).empty() ? GetNomeExecutavel() : app.AppDef.InternalName;
    versao = app.AppDef.FileVersion == "1.0.0.0" ? "26.04.1.1" : app.AppDef.FileVersion;
    // The service's version is also written back to AppDef, a side effect that matters: the device
    // registration reads AppDef.FileVersion later and so stores the same version.
    if (!pbAplicacao) {
        versao = VersaoServico;
        app.AppDef.FileVersion = versao;
    }
}

std::string TSistemaGerenciamento::MontaSqlRegistroAplicacao(int piCodigo, bool pbAplicacao) {
    std::string nome, versao;
    DadosRegistro(pbAplicacao, nome, versao);
    return "insert into sistema_registro (sre_cd_registro, sre_ts_inicio, sre_ds_ip, sre_ds_nomeip, sre_ds_app, "
           "sre_bl_aplicacao, sre_ds_versao) values (" +
           std::to_string(piCodigo) + ", " + LiteralDataHoraAgora() + ", " + QuotedStr(GetIpLocal()) + ", " +
           QuotedStr(GetNomeComputador()) + ", " + QuotedStr(nome) + ", " + (pbAplicacao ? "True" : "False") + ", " +
           QuotedStr(versao) + ")";
}

// Makes up to five tries to insert the run's row, without a pause between them. Database errors
// are logged and not passed on, so a start continues without a registration.
void TSistemaGerenciamento::RegistrarAplicacao(bool pbAplicacao) {
    GravarLog("SistemaGerenciamento - sistema_registro - gerar lançamento - INICIO", true);
    TAplicacao& app = *Aplicacao();
    // Cleared first, so that when no insert succeeds the number of an earlier registration is not
    // used by later updates.
    app.CodigoRegistroSistema = 0;
    try {
        for (int tentativa = 1; tentativa <= 5; ++tentativa) {
            GravarLog(Formatar("[REGISTRO] tentativa=%d/5 - buscando próximo código...", tentativa), true);
            int codigo = 0;
            try {
                // The next number is the highest one plus 1: with 41 in the table it is 42, and an
                // empty table gives 0 + 1 = 1. It is read again on each try, so a failed insert
                // does not tie the next try to the same number.
                codigo = UtilsDB::ExecutarSqlConteudoCampo(
                             "select coalesce(max(sre_cd_registro),0) as sre_cd_registro from sistema_registro",
                             *FConexao, false) +
                         1;
            } catch (const std::exception& e) {
                GravarLog(Formatar("[REGISTRO][ERRO] tentativa=%d/5 - falha ao buscar código: ", tentativa) +
                              Classe(e) + " - " + e.what(),
                          true);
                // A failed lookup uses up one of the five tries.
                continue;
            }
            GravarLog(Formatar("[REGISTRO] tentativa=%d/5 - próximo código=%d", tentativa, codigo), true);
            const std::string sql = MontaSqlRegistroAplicacao(codigo, pbAplicacao);
            std::string nome, versao;
            DadosRegistro(pbAplicacao, nome, versao);
            GravarLog(Formatar("[REGISTRO] tentativa=%d/5 - insert app=", tentativa) + nome + " versao=" + versao +
                          " aplicacaoFlag=" + (pbAplicacao ? "True" : "False"),
                      true);
            try {
                ExecutaSql(sql, false);
                // Kept only once the insert has gone through, since the other methods take a
                // nonzero number as proof that the row exists.
                app.CodigoRegistroSistema = codigo;
                GravarLog(Formatar("[REGISTRO][OK] tentativa=%d/5 - inserido sre_cd_registro=%d", tentativa, codigo),
                          true);
                break;
            } catch (const std::exception& e) {
                GravarLog(Formatar("[REGISTRO][ERRO] tentativa=%d/5 - insert falhou codigo=%d: ", tentativa, codigo) +
                              Classe(e) + " - " + e.what(),
                          true);
                GravarLog("[REGISTRO][SQL] " + sql, true);
            }
        }
        // Exceptions are recorded under the run's number, so recording is switched on only when
        // there is one.
        RegistraException = app.CodigoRegistroSistema > 0;
        if (RegistraException)
            GravarLog(Formatar("[REGISTRO] finalizado com sucesso - codigo=%d", app.CodigoRegistroSistema), true);
        else
            GravarLog("[REGISTRO][FALHA] não foi possível registrar após 5 tentativas", true);
    } catch (const std::exception& e) {
        GravarLog("[REGISTRO][FATAL] falha inesperada: " + Classe(e) + " - " + e.what(), true);
    }
    GravarLog("SistemaGerenciamento - sistema_registro - gerar lançamento - FIM", true);
}

void TSistemaGerenciamento::GravaEmcerramentoAplicacao() {
    GravarLog("SistemaGerenciamento - sistema_registro - encerrar lançamento", true);
    // No application object or no number means no row to close.
    const int codigo = Aplicacao() ? Aplicacao()->CodigoRegistroSistema : 0;
    if (codigo == 0) return;
    try {
        ExecutaSql("update sistema_registro set sre_ts_fim = " + LiteralDataHoraAgora() +
                       " where sre_cd_registro = " + std::to_string(codigo),
                   false);
        GravarLog("SistemaGerenciamento - sistema_registro - encerrar lançamento - ok", true);
    } catch (const std::exception& e) {
        GravarLog(std::string("SistemaGerenciamento - sistema_registro - encerrar lançamento - falha: ") + e.what(),
                  true);
    }
}

std::string TSistemaGerenciamento::ArquivoExceptionLOG() const {
    return plat::MapPath("C:\\MOSKARI\\LOG\\PDV\\") + "LogRegSis_" +
           plat::FormatDateTime("YYYYMMDD_hhnnsszzz", plat::Now()) + ".log";
}

namespace {
// Builds the insert shared by the direct and the file route. The time is taken when the text is
// built, so a statement loaded later still carries the moment of the error.
std::string SqlException(int codigo, const std::string& psTipo, std::string psDescricao, const std::string& psClasse,
                         const std::string& psUnit, const std::string& psFormulario, const std::string& psComponente) {
    // Line breaks become single spaces. The description is taken by value because it is changed
    // here.
    for (size_t p; (p = psDescricao.find("\r\n")) != std::string::npos;) psDescricao.replace(p, 2, " ");
    // Cuts before quoting, so the closing quote and doubled quotes inside the text stay whole. The
    // type and the description are not cut.
    auto cortar = [](const std::string& s) { return QuotedStr(s.substr(0, 200)); };
    return "insert into sistema_exception (sie_cd_registro, sie_ts_evento, sie_ds_tipo, sie_ds_classe, sie_ds_unit, "
           "sie_ds_formulario, sie_ds_componente, sie_ds_descricao) values (" +
           std::to_string(codigo) + ", " + LiteralDataHoraAgora() + ", " + QuotedStr(psTipo) + ", " + cortar(psClasse) +
           ", " + cortar(psUnit) + ", " + cortar(psFormulario) + ", " + cortar(psComponente) + ", " +
           QuotedStr(psDescricao) + ")";
}
}  // namespace

// Writes the insert to a file of its own instead of running it; GravarExceptionLOGs runs it later.
// Without a registered run nothing is written. All failures are swallowed, so that an error
// handler calling this can go on, as ServicoGerouException does to its restart.
void TSistemaGerenciamento::RegistrarExceptionLOG(const std::string& psTipo, const std::string& psDescricao,
                                                  const std::string& psClasse, const std::string& psUnit,
                                                  const std::string& psFormulario, const std::string& psComponente) {
    try {
        const int codigo = Aplicacao() ? Aplicacao()->CodigoRegistroSistema : 0;
        if (!RegistraException || codigo == 0) return;
        plat::ForceDirectories(plat::MapPath("C:\\MOSKARI\\LOG\\PDV\\"));
        const std::string arquivo = ArquivoExceptionLOG();
        const std::string sql = SqlException(codigo, psTipo, psDescricao, psClasse, psUnit, psFormulario, psComponente);
        std::filesystem::remove(arquivo);
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << sql << "\r\n";
    } catch (...) {
    }
}

// The application's counterpart of ServicoIniciar. It registers the device itself, at once, where
// the service leaves that to its cycles.
bool TSistemaGerenciamento::AplicacaoIniciar() {
    GravarLog("SistemaGerenciamento - IniciarAplicacao", true);
    InicializarSistema();
    HoraAtualizacaoSistema = 0;
    HoraProcessamentoDispositivo = 0;
    GravarLog("SistemaGerenciamento - AplicacaoIniciar - AtualizaEstruturaBanco", true);
    TSistemaScriptBusiness::AtualizaEstruturaBanco(*FConexao);
    GravarLog("SistemaGerenciamento - AplicacaoIniciar - RegistrarAplicacao", true);
    RegistrarAplicacao(true);
    GravarLog("SistemaGerenciamento - AplicacaoIniciar - RegistrarSistemaDispositivo", true);
    RegistrarSistemaDispositivo();
    return true;
}

bool TSistemaGerenciamento::AplicacaoFinalizar() {
    GravarLog("SistemaGerenciamento - FinalizarAplicacao", true);
    // Must precede the release of the logger, as closing the row still logs.
    GravaEmcerramentoAplicacao();
    try {
        FreeFastLogger();
    } catch (...) {
    }
    SondarCodigoClienteNovo();
    return true;
}

// Adds the user to the row of the current run; before a registration it does nothing, and a
// failure is only logged.
void TSistemaGerenciamento::RegistrarUsuario(const std::string& psUsuario) {
    const int codigo = Aplicacao() ? Aplicacao()->CodigoRegistroSistema : 0;
    if (codigo == 0) return;
    try {
        ExecutaSql("update sistema_registro set sre_ds_usuario = " + QuotedStr(psUsuario) +
                       " where sre_cd_registro = " + std::to_string(codigo),
                   false);
    } catch (const std::exception& e) {
        GravarLog(std::string("SistemaGerenciamento - sistema_registro - RegistrarUsuario - falha: ") + e.what(), true);
    }
}

void TSistemaGerenciamento::RegistrarException(const std::string& psTipo, const std::string& psDescricao,
                                               const std::string& psClasse, const std::string& psUnit,
                                               const std::string& psFormulario, const std::string& psComponente) {
    const int codigo = Aplicacao() ? Aplicacao()->CodigoRegistroSistema : 0;
    if (!RegistraException || codigo == 0) return;
    RegistraException = false;  // an error while recording must not record itself
    try {
        ExecutaSql(SqlException(codigo, psTipo, psDescricao, psClasse, psUnit, psFormulario, psComponente), false);
    } catch (...) {
    }
    // Restored from the run's number, also after a failed insert, so one failure does not switch
    // recording off for good.
    RegistraException = Aplicacao()->CodigoRegistroSistema > 0;
}

// Loads the files left by RegistrarExceptionLOG into sistema_exception, each in its own try, so
// that one bad file does not hold up the others.
void TSistemaGerenciamento::GravarExceptionLOGs() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string pasta = plat::MapPath("C:\\MOSKARI\\LOG\\PDV\\");
    // The error code replaces exceptions here: a folder that does not exist sets it and the loop
    // ends without a pass.
    for (fs::directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        // rfind with position 0 matches only at the start of the name; other files in the folder
        // are left alone.
        if (nome.rfind("LogRegSis_", 0) != 0 || it->path().extension() != ".log") continue;
        try {
            std::ifstream in(it->path(), std::ios::binary);
            std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            // Removed before the insert runs: if the removal throws, the insert is skipped, so a
            // file that stays behind is not entered again on every pass.
            fs::remove(it->path());
            ExecutaSql(plat::Trim(sql), false);
        } catch (...) {
        }
    }
    // Recording is on afterwards only if this process has its own registered run, whatever the
    // files held.
    RegistraException = Aplicacao() && Aplicacao()->CodigoRegistroSistema > 0;
}
