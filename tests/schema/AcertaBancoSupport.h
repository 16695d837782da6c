#pragma once
// What the tests of the configuration mode's schema runner share: a station
// root with its log, the process in a UTC-3 time zone, and reading rows and
// log lines back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ScriptRunFixture.h"
#include "framework/ucGlobal.h"
#include "framework/ucUtilsDB.h"
#include "platform/Paths.h"
#include "platform/PgQuery.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace acerta_teste {

using Linhas = std::vector<std::vector<std::string>>;

// Every row of a query, each field as the server's text ("<null>" for null).
inline Linhas Ler(plat::PgConnection& con, const std::string& sql) {
    plat::PgQuery q(con);
    q.Open(sql);
    Linhas linhas;
    for (; !q.Eof(); q.Next()) {
        std::vector<std::string> l;
        for (int c = 0; c < q.FieldCount(); ++c) l.push_back(q.Fields(c).IsNull() ? "<null>" : q.Fields(c).RawText());
        linhas.push_back(l);
    }
    return linhas;
}

inline std::string Valor(plat::PgConnection& con, const std::string& sql) {
    const Linhas l = Ler(con, sql);
    return l.empty() ? "<vazio>" : l[0][0];
}

inline long Contar(const std::vector<std::string>& mensagens, const std::string& inicio) {
    return std::ranges::count_if(mensagens, [&](const std::string& m) { return m.starts_with(inicio); });
}

inline bool Tem(const std::vector<std::string>& mensagens, const std::string& linha) {
    return std::ranges::find(mensagens, linha) != mensagens.end();
}

// The database's own settings, as ALTER DATABASE ... SET left them.
inline std::string ConfiguracaoDoBanco(plat::PgConnection& con) {
    return Valor(con,
                 "select coalesce(string_agg(array_to_string(s.setconfig, ';'), ';'), '') from pg_db_role_setting s "
                 "join pg_database d on d.oid = s.setdatabase where d.datname = current_database() and s.setrole = 0");
}

// A sequence's state as "last_value/is_called".
inline std::string Sequencia(plat::PgConnection& con, const std::string& nome) {
    const Linhas l = Ler(con, "select last_value, is_called from " + nome);
    return l[0][0] + "/" + l[0][1];
}

// The schema runners' fixture, with the process three hours west of UTC.
class AcertaBancoTeste : public ScriptRunFixture {
protected:
    void SetUp() override {
        ScriptRunFixture::SetUp();
        // The window's machine three hours west of UTC: its time-zone text is "GMT 3".
        zona_.emplace("<-03>3");
    }
    void TearDown() override {
        ScriptRunFixture::TearDown();
        zona_.reset();
    }

private:
    std::optional<testsupport::ZonaHoraria> zona_;
};

}  // namespace acerta_teste
