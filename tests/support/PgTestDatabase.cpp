/*
 * Creates, fills and drops a PostgreSQL database for each object, finding the server through the
 * PGTEST_* variables. The constructor creates it over a connection to the postgres database, loads
 * the SQL files over connections to the new one and then writes the settings file. Connections are
 * opened on demand and belong to the caller, so the object itself keeps just the name, which the
 * destructor needs for the drop.
 */
#include "support/PgTestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PgQuery.h"
#include "support/TestSupport.h"

namespace testsupport {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, so a blank export is reported here by name.
    if (!v || !*v)
        throw std::runtime_error(std::string(name) +
                                 " is not set: run the tests through scripts/test, "
                                 "or start scripts/pg-throwaway and export the PGTEST_* variables");
    return v;
}

std::unique_ptr<plat::PgConnection> Open(const std::string& database) {
    auto con = std::make_unique<plat::PgConnection>();
    con->Open(PgTestDatabase::Settings(database));
    return con;
}

}  // namespace

std::string PgTestDatabase::Host() { return Env("PGTEST_HOST"); }
std::string PgTestDatabase::Port() { return Env("PGTEST_PORT"); }
std::string PgTestDatabase::User() { return Env("PGTEST_USER"); }
std::string PgTestDatabase::Password() { return Env("PGTEST_PASSWORD"); }

plat::PgConnectSettings PgTestDatabase::Settings(const std::string& database) {
    return plat::PgConnectSettings{Host(), database, Port(), User(), Password(), "pumptagio-tests", 10};
}

PgTestDatabase::PgTestDatabase(bool carregarEstacao, const std::vector<std::string>& variantes) {
    static std::atomic<int> contador{0};
    // Test programs started in PID namespaces of their own share process ids
    // (each may be process 1); a random part keeps their databases apart on
    // one server.
    static const std::string execucao = [] {
        std::random_device rd;
        char texto[16];
        std::snprintf(texto, sizeof texto, "%08x", static_cast<unsigned>(rd()));
        return std::string(texto);
    }();
    // The counter separates objects within one process: the first two in process 1 could be
    // pt_test_1_0a1b2c3d_1 and pt_test_1_0a1b2c3d_2.
    name_ = "pt_test_" + std::to_string(getpid()) + "_" + execucao + "_" + std::to_string(++contador);
    {
        auto admin = Open("postgres");
        // Two calls, because PostgreSQL refuses CREATE DATABASE in a transaction block, which
        // several statements sent as one string would form.
        admin->ExecSQL("DROP DATABASE IF EXISTS " + name_);
        admin->ExecSQL("CREATE DATABASE " + name_);
    }
    try {
        if (carregarEstacao) {
            auto con = Connect();
            for (const char* file : {"db/base.sql", "db/prepared.sql", "db/seed.sql"})
                con->ExecSQL(ReadFile(SourceDir() + "/" + file));
        }
        // Each variant runs on a connection of its own, so session settings made by one file do
        // not reach the next.
        for (const std::string& v : variantes) Connect()->ExecSQL(ReadFile(SourceDir() + "/db/" + v));
        WriteSettingsFile();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the drop has to
        // happen here. FORCE ends sessions still open on the database, which would otherwise block
        // it.
        Open("postgres")->ExecSQL("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        throw;
    }
}

PgTestDatabase::~PgTestDatabase() {
    try {
        Open("postgres")->ExecSQL("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
        // The server goes away with the test run anyway.
    }
}

std::unique_ptr<plat::PgConnection> PgTestDatabase::Connect() const { return Open(name_); }

void PgTestDatabase::Exec(const std::string& sql) const { Connect()->ExecSQL(sql); }

void PgTestDatabase::WriteSettingsFile() const {
    if (!std::getenv("MOSKARI_ROOT")) throw std::runtime_error("PgTestDatabase needs a TempRoot created before it");
    const std::string conf = plat::MapPath("C:\\Moskari\\Conf");
    plat::ForceDirectories(conf);
    plat::IniFile ini(plat::JoinPath(conf, "PDVService.ini"));
    ini.WriteString("BANCO DE DADOS", "IP", Host());
    ini.WriteString("BANCO DE DADOS", "PORTA", Port());
    ini.WriteString("BANCO DE DADOS", "NOME_BASE", name_);
    ini.WriteString("BANCO DE DADOS", "USUARIO", User());
    ini.WriteString("BANCO DE DADOS", "SENHA", Password());
}

std::string QueryValue(plat::PgConnection& con, const std::string& sql) {
    plat::PgQuery q(con);
    q.Open(sql);
    // Eof() is tested first, so the field is not touched when there is no row.
    return q.Eof() || q.Fields(0).IsNull() ? "" : q.Fields(0).RawText();
}

}  // namespace testsupport
