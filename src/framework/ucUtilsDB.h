#pragma once
// The one place where the system opens connections to the station database,
// and the small SQL routines run on a connection the caller holds. Every
// caller names itself by an origin that goes into the log, owns the
// connection it gets and frees it itself.
//
// Retries: up to 10 attempts, 3000 ms apart, while nothing listens at the
// address (refused, unreachable, socket missing) or the server is starting
// up. A connect that timed out is one attempt: a server that let it time out
// is asked once. Any other answer of a server (wrong database, wrong
// password) and a host name that does not resolve end the attempts at once.
// The decision is taken from libpq's message for the last address tried
// (plat::ClassifyConnectFailure).
#include <functional>
#include <memory>
#include <string>

#include "platform/PgConnection.h"

// The application's title; the point-of-sale program sets "MoskariPDV",
// which makes the factory read its own settings file. Empty by default.
std::string TituloAplicacao();
void SetTituloAplicacao(const std::string& psTitulo);

class UtilsDB {
public:
    // Lowest form: up to 10 attempts; null and conectado false when none connected.
    static std::unique_ptr<plat::PgConnection> getConexao(bool& conectado, const std::string& Server,
                                                          const std::string& DataBase, const std::string& Port,
                                                          const std::string& psOrigem, const std::string& psUsuario,
                                                          const std::string& psSenha);
    // INI-driven form: the connection settings file (ArquivoConfiguracao),
    // section "BANCO DE DADOS". Without a connection it throws
    // ("Erro ao conectar no banco de dados: ...") or, with vAbreConfigurador,
    // opens the connection settings window and returns null.
    static std::unique_ptr<plat::PgConnection> getConexao(bool vAbreConfigurador, const std::string& psOrigem);
    static std::unique_ptr<plat::PgConnection> getConexao(const std::string& psOrigem);

    // Logs the connection's removal; frees nothing.
    static bool RemoveConexao(plat::PgConnection& pConexao);

    static void beginTransacao(plat::PgConnection& pConexao);
    static void commit(plat::PgConnection& pConexao);
    static void RollBack(plat::PgConnection& pConexao);

    // Rows affected; errors reach the caller. Logs the statement (secret values masked) when pLog.
    static int ExecutarSqlDireto(const std::string& psSql, plat::PgConnection& conexao, bool pLog);
    // The log line ExecutarSqlDireto writes, for a statement sent another way.
    static void LogarSqlDireto(const std::string& psSql);
    // First field of the first row as an integer; 0 without rows or on error (logged).
    static int ExecutarSqlConteudoCampo(const std::string& psSql, plat::PgConnection& conexao, bool pLog);

    // The settings file the INI-driven form reads: Conf/<executable>.ini beside
    // the executable when it exists, else <root>/Conf/PDVService.ini
    // (<root>/Conf/PDV.ini for the point-of-sale program).
    static std::string ArquivoConfiguracao();

    // Shows the connection settings window for a settings file; the window's
    // module installs it. Until then the INI-driven form with the window
    // allowed only logs and returns null.
    using TAbrirConfigurador = std::function<void(const std::string& psArquivo)>;
    static void SetAbrirConfigurador(TAbrirConfigurador abrir);
};
