/*
 * Checks which fuelings getAbastecimentoPendenteSemParar lists and the exact text of the listed
 * columns. Several tests add rows to the seeded database and read the result through Listar, which
 * turns the open query into a map from fueling code to column texts. Whether a fueling is listed
 * rests on its status, its print mark, its age and the nozzle and product rows it joins to. The
 * last tests work on the raw query, to see an empty result, nulls, repeated rows and a database
 * error.
 */
#include <gtest/gtest.h>

#include <map>

#include "domain/ucVendaDao.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// The listed rows by fueling code: column name -> text as the platform renders it.
using Linha = std::map<std::string, std::string>;

const char* kColunas[] = {"controle",           "codigosemparar", "datahora", "encerrante", "bomba",
                          "bom_ds_referencia",  "codigo_anp",     "total",    "pu",         "litros",
                          "bic_ds_ip_sem_parar"};

// Copies the rows out, so the result no longer depends on the query. A map would silently keep
// just the last of two rows with the same code, hence the check before the assignment.
std::map<int, Linha> Listar(TVendaDao& dao) {
    std::map<int, Linha> out;
    auto qry = dao.getAbastecimentoPendenteSemParar();
    for (; !qry->Eof(); qry->Next()) {
        Linha l;
        for (const char* c : kColunas) l[c] = qry->FieldByName(c).AsString();
        EXPECT_EQ(out.count(qry->FieldByName("controle").AsInteger()), 0u) << "listed twice";
        out[qry->FieldByName("controle").AsInteger()] = l;
    }
    return out;
}

}  // namespace

class PendenteSemPararTest : public ::testing::Test {
protected:
    // Expected texts such as '4321,75' depend on this separator, so it has to be set before a test
    // reads the fields.
    void SetUp() override { plat::FormatSettings().DecimalSeparator = ','; }  // as the fueling pass sets it

    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TVendaDao dao{*con, false};

    // A fueling of status 1, not printed, on the given nozzle, minutes old.
    void Abastecimento(int controle, int bomba, double minutos, const std::string& extra = "") {
        // Status and imprimiu are left out, so they take the table's defaults; extra then
        // overrides columns as a raw SET list. Age is carried by abt_ts_abastecimento alone, as
        // data and hora are the same for every row. A negative minutes value subtracts a negative
        // interval: -1 puts the time stamp one minute ahead.
        db.Exec(
            "INSERT INTO abastecimentos (controle, bomba, codpro, data, hora, litros, pu, total, "
            "encerrante_automacao, abt_ts_abastecimento) VALUES (" +
            std::to_string(controle) + ", " + std::to_string(bomba) +
            ", 'GC', DATE '2024-05-02', TIME '08:00:00', 1.000, 5.050, 5.05, 100.000, "
            "localtimestamp - interval '" +
            std::to_string(minutos) + " minutes')");
        if (!extra.empty())
            db.Exec("UPDATE abastecimentos SET " + extra + " WHERE controle = " + std::to_string(controle));
    }
};

TEST_F(PendenteSemPararTest, SeedListsThePendingFuelingsWithTheirTextForms) {
    const auto linhas = Listar(dao);
    ASSERT_EQ(linhas.size(), 3u);  // 1004 too old, 1005 printed, 1006 no terminal, 1007 paid
    EXPECT_EQ(linhas.at(1001), (Linha{{"controle", "1001"},
                                      {"codigosemparar", "77"},
                                      {"datahora", "2024-05-01T13:45:10"},
                                      {"encerrante", "4321,75"},
                                      {"bomba", "3"},
                                      {"bom_ds_referencia", "12"},
                                      {"codigo_anp", "320102001"},
                                      {"total", "50,5"},
                                      {"pu", "5,05"},
                                      {"litros", "10"},
                                      {"bic_ds_ip_sem_parar", "127.0.0.2"}}));
    EXPECT_EQ(linhas.at(1002).at("litros"), "12,34");  // 12.349 truncated, not rounded
    EXPECT_EQ(linhas.at(1002).at("bic_ds_ip_sem_parar"), "127.0.0.3");
    EXPECT_EQ(linhas.at(1003).at("bom_ds_referencia"), "07");  // the sensor id wins over pump 12
    EXPECT_TRUE(log.Messages().empty());                       // the query logs nothing
}

TEST_F(PendenteSemPararTest, FilterCases) {
    // Pump 7 has an address but its flag is off, 8 has the flag but a null address, and 9 has the
    // flag and an empty address.
    db.Exec(
        "INSERT INTO bombas (codbom, bom_ds_referencia, codpro, bic_bl_sem_parar, bic_ds_ip_sem_parar) VALUES "
        "(7, '15', 'GC', false, '127.0.0.2'), (8, '16', 'GC', true, NULL), (9, '17', 'GC', true, '')");
    // Ages 14 and 16 leave room on either side of the limit, since the clock moves on between
    // insert and query. Pump 3 comes from the seed and passes the filter, so its unlisted cases
    // fail through their age or extra alone.
    struct Caso {
        int controle;
        int bomba;
        double minutos;
        const char* extra;
        bool listado;
        const char* porque;
    } casos[] = {
        {2001, 3, 14, "", true, "14 minutes old"},
        {2002, 3, 16, "", false, "16 minutes old"},
        {2003, 3, 1, "abt_cd_status_sem_parar = 0", false, "status 0"},
        {2004, 3, 1, "abt_cd_status_sem_parar = 2", false, "status other than 1"},
        {2005, 3, 1, "imprimiu = 'S'", false, "printed"},
        {2006, 3, 1, "imprimiu = ''", false, "imprimiu set, even empty"},
        {2007, 7, 1, "", false, "nozzle without a Sem Parar terminal"},
        {2008, 8, 1, "", false, "nozzle with a null address"},
        {2009, 9, 1, "", true, "nozzle with an empty address"},
        {2010, 99, 1, "", false, "nozzle row missing"},
        {2011, 3, 1, "codpro = 'XX'", false, "product row missing"},
        {2012, 3, 1, "codpro = NULL", false, "no product"},
        {2013, 3, -1, "", true, "time stamp one minute ahead of the clock"},
    };
    for (const auto& c : casos) Abastecimento(c.controle, c.bomba, c.minutos, c.extra);
    const auto linhas = Listar(dao);
    for (const auto& c : casos) EXPECT_EQ(linhas.count(c.controle) == 1, c.listado) << c.porque;
    EXPECT_EQ(linhas.at(2009).at("bic_ds_ip_sem_parar"), "");
}

TEST_F(PendenteSemPararTest, PumpReferenceAndVolumeTexts) {
    db.Exec(
        "INSERT INTO bombas (codbom, bom_ds_referencia, bic_ds_sensor_idf, codpro, bic_bl_sem_parar, "
        "bic_ds_ip_sem_parar) VALUES (20, '21', '7', 'GC', true, '127.0.0.2'), "
        "(21, '22', NULL, 'GC', true, '127.0.0.2'), (22, '100', '15', 'GC', true, '127.0.0.2')");
    // Volumes are cut to two decimals and then lose trailing zeros: 0.999 gives 0,99 and not 1,
    // 12.300 gives 12,3, and 0.004 is cut to 0.00 and shown as 0. They are held as strings so that
    // the SQL gets the digits as written.
    struct Caso {
        int controle;
        int bomba;
        const char* litros;
        const char* referencia;
        const char* litrosTexto;
    } casos[] = {
        {3001, 20, "12.349", "7", "12,34"},   // sensor id in char(2): trailing blank trimmed
        {3002, 21, "12.341", "22", "12,34"},  // no sensor id: the pump number
        {3003, 22, "0.999", "15", "0,99"},   {3004, 21, "10.000", "22", "10"},
        {3005, 21, "12.300", "22", "12,3"},  {3006, 21, "0.004", "22", "0"},
    };
    for (const auto& c : casos) Abastecimento(c.controle, c.bomba, 1, std::string("litros = ") + c.litros);
    const auto linhas = Listar(dao);
    for (const auto& c : casos) {
        ASSERT_EQ(linhas.count(c.controle), 1u) << c.controle;
        EXPECT_EQ(linhas.at(c.controle).at("bom_ds_referencia"), c.referencia) << c.controle;
        EXPECT_EQ(linhas.at(c.controle).at("litros"), c.litrosTexto) << c.controle;
    }
}

// An empty result is still an open query and not a null pointer, so a caller can go straight to
// its Eof loop.
TEST_F(PendenteSemPararTest, NoPendingFuelingGivesAnOpenEmptyQuery) {
    db.Exec("UPDATE abastecimentos SET abt_cd_status_sem_parar = 0");
    auto qry = dao.getAbastecimentoPendenteSemParar();
    ASSERT_NE(qry, nullptr);
    EXPECT_TRUE(qry->Active());
    EXPECT_TRUE(qry->Eof());
    EXPECT_EQ(qry->RecordCount(), 0);
}

TEST_F(PendenteSemPararTest, NullEstablishmentCodeIsListedAsNull) {
    db.Exec("UPDATE empresa SET unn_cd_codigo_sem_parar = NULL");
    auto qry = dao.getAbastecimentoPendenteSemParar();
    // Without this check the loop below would pass on an empty result.
    ASSERT_FALSE(qry->Eof());
    for (; !qry->Eof(); qry->Next()) EXPECT_TRUE(qry->FieldByName("codigosemparar").IsNull());
}

TEST_F(PendenteSemPararTest, TheCompanyTableIsJoinedWithoutCondition) {
    // Kept as the station's programs run it: a second company row lists every
    // fueling twice (the payment step guards against paying twice).
    db.Exec("INSERT INTO empresa (idq, unn_cd_codigo_sem_parar) VALUES (2, 78)");
    // Three seeded fuelings times two company rows give 6. Listar would report the repeats as
    // failures, so the rows are counted directly.
    auto qry = dao.getAbastecimentoPendenteSemParar();
    EXPECT_EQ(qry->RecordCount(), 6);
}

// The error reaches the caller as an exception and nothing is logged on the way, so reporting it
// is left to the caller.
TEST_F(PendenteSemPararTest, AMissingStatusColumnRaisesTheDatabaseError) {
    db.Exec("ALTER TABLE abastecimentos DROP COLUMN abt_cd_status_sem_parar");
    EXPECT_THROW(dao.getAbastecimentoPendenteSemParar(), plat::EDatabaseError);
    EXPECT_TRUE(log.Messages().empty());
}
