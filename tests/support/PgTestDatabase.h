#pragma once
// A fresh station database for one test, on the throwaway PostgreSQL that
// scripts/test starts (PGTEST_HOST, PGTEST_PORT, PGTEST_USER, PGTEST_PASSWORD).
//
//   testsupport::TempRoot root;            // first: the settings file goes into it
//   testsupport::PgTestDatabase db;        // created, loaded, PDVService.ini written
//   auto con = db.Connect();               // or UtilsDB::getConexao("origem")
//
// The database gets a name of its own (process id and a counter), so tests
// may run in parallel; it is loaded with db/base.sql, db/prepared.sql and
// db/seed.sql (then any variant files of db/ a test names), and dropped when
// the object goes away.
#include <memory>
#include <string>
#include <vector>

#include "platform/PgConnection.h"

namespace testsupport {

class PgTestDatabase {
public:
    // Loads the station schema and seed unless told not to (an empty database),
    // then the variants, files of db/ ("older-payments.sql").
    explicit PgTestDatabase(bool carregarEstacao = true, const std::vector<std::string>& variantes = {});
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    const std::string& Name() const { return name_; }
    // A direct connection to this database (no factory, no log lines).
    std::unique_ptr<plat::PgConnection> Connect() const;
    // Runs statements on this database.
    void Exec(const std::string& sql) const;

    // The server's settings, from the PGTEST_* variables.
    static std::string Host();
    static std::string Port();
    static std::string User();
    static std::string Password();
    static plat::PgConnectSettings Settings(const std::string& database);

    // Writes <MOSKARI_ROOT>/Conf/PDVService.ini, section "BANCO DE DADOS",
    // pointing at this database (done by the constructor; call again after
    // changing the root).
    void WriteSettingsFile() const;

private:
    std::string name_;
};

// The first column of the first row a query gives, as text; "" for no row or
// a null.
std::string QueryValue(plat::PgConnection& con, const std::string& sql);

}  // namespace testsupport
