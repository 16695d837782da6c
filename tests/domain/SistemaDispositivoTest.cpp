/*
 * Checks how a device record is given its key, read back by code and found by class name. The
 * fixture creates the table itself before it connects, and Novo supplies records that differ only
 * in their MAC. One test inserts through the DAO while the table and its sequence are put in
 * different states, another reads a row written by hand, and the last one needs no database and
 * goes through the class registry.
 */
#include <gtest/gtest.h>

#include "domain/ucRegistroEntidades.h"
#include "domain/ucSistemaDispositivoDao.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// The table as the device registration creates it.
const char* kTabela =
    "CREATE TABLE sistema_dispositivo (sid_cd_codigo SERIAL, sid_cd_sistema_dispositivo INTEGER, "
    "sid_ds_sistema VARCHAR(50), sid_ds_dispositivo_mac VARCHAR(250), sid_ds_dispositivo_nome VARCHAR(250), "
    "sid_ds_versao VARCHAR(20), sid_ts_cadastro TIMESTAMP WITHOUT TIME ZONE DEFAULT now(), "
    "sid_ts_interacao TIMESTAMP WITHOUT TIME ZONE DEFAULT now(), sid_ds_bd VARCHAR(50), "
    "sid_ds_ip_dispositivo VARCHAR(20), sid_ds_ip_bd VARCHAR(20), sid_ds_ip_real VARCHAR(20), "
    "sid_bl_integracao boolean, CONSTRAINT sistema_dispositivo_pkey PRIMARY KEY (sid_ds_sistema, "
    "sid_ds_dispositivo_mac))";

}  // namespace

class SistemaDispositivoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // The table is created through db before the connection is opened, all while the members are
    // being initialised, so db has to be declared above con and con above dao.
    std::unique_ptr<plat::PgConnection> con = [this] {
        db.Exec(kTabela);
        return db.Connect();
    }();
    TSistemaDispositivoDao dao{*con, false};

    // System and MAC form the primary key, so records for the same system need different MACs. The
    // two sid_cd_ values set last have no column in the table; they are filled so that a leak into
    // a statement can be noticed.
    TSistemaDispositivo Novo(const std::string& mac) {
        TSistemaDispositivo d;
        d.sid_ds_sistema = "Pumptagio";
        d.sid_ds_dispositivo_mac = mac;
        d.sid_ds_versao = "26.04.5.1";
        d.sid_cd_rede = 5;
        d.sid_cd_unidade_negocio = 6;
        return d;
    }
};

// The key comes from the rows and not from the sequence. Once the row with code 7 exists, the
// answer stays 8 whether the sequence stands at 50, where its next value would be 51, or at 2,
// where it would be 3.
TEST_F(SistemaDispositivoTest, NewKeyIsTheLargestPlusOneWhateverTheSerialHolds) {
    struct Caso {
        const char* preparo;
        int chave;
    } casos[] = {
        {"", 1},
        {"INSERT INTO sistema_dispositivo (sid_cd_codigo, sid_ds_sistema, sid_ds_dispositivo_mac) "
         "VALUES (7, 'Outro', 'AA')",
         8},
        {"SELECT setval('sistema_dispositivo_sid_cd_codigo_seq', 50)", 8},
        {"SELECT setval('sistema_dispositivo_sid_cd_codigo_seq', 2)", 8},
    };
    int n = 0;
    for (const auto& c : casos) {
        // Removes the row inserted by the previous case but keeps the one of system Outro, so the
        // largest code is 7 again and the next key is 8, not 9.
        db.Exec("DELETE FROM sistema_dispositivo WHERE sid_ds_sistema = 'Pumptagio'");
        // An empty preparation is skipped, which leaves the first case with an empty table and key
        // 1.
        if (*c.preparo) db.Exec(c.preparo);
        TSistemaDispositivo d = Novo("00:11:22:33:44:" + std::to_string(++n));
        ASSERT_TRUE(dao.incluir(d));
        // The insert writes the new key back into the object it was given.
        EXPECT_EQ(d.sid_cd_codigo, c.chave) << c.preparo;
    }
    // The working values never reach a statement.
    for (const auto& l : log.Messages()) {
        EXPECT_EQ(l.find("sid_cd_rede"), std::string::npos) << l;
        EXPECT_EQ(l.find("sid_cd_unidade_negocio"), std::string::npos) << l;
    }
}

TEST_F(SistemaDispositivoTest, ReadByCode) {
    db.Exec(
        "INSERT INTO sistema_dispositivo (sid_cd_codigo, sid_cd_sistema_dispositivo, sid_ds_sistema, "
        "sid_ds_dispositivo_mac, sid_ds_dispositivo_nome, sid_ds_versao, sid_ds_bd, sid_ds_ip_dispositivo, "
        "sid_ds_ip_bd, sid_ds_ip_real, sid_bl_integracao, sid_ts_cadastro) VALUES (4, 57, 'Pumptagio', "
        "'00:11:22:33:44:55', 'posto-01', '26.04.5.1', 'estacao', '192.168.0.10', '192.168.0.2', "
        "'200.1.2.3', true, '2024-05-01 13:45:10')");
    auto d = dao.Read(4);
    EXPECT_EQ(d->sid_cd_codigo, 4);
    EXPECT_EQ(d->sid_cd_sistema_dispositivo, 57);
    EXPECT_EQ(d->sid_ds_sistema, "Pumptagio");
    EXPECT_EQ(d->sid_ds_dispositivo_mac, "00:11:22:33:44:55");
    EXPECT_EQ(d->sid_ds_dispositivo_nome, "posto-01");
    EXPECT_EQ(d->sid_ds_versao, "26.04.5.1");
    EXPECT_EQ(d->sid_ds_bd, "estacao");
    EXPECT_EQ(d->sid_ds_ip_dispositivo, "192.168.0.10");
    EXPECT_EQ(d->sid_ds_ip_bd, "192.168.0.2");
    EXPECT_EQ(d->sid_ds_ip_real, "200.1.2.3");
    EXPECT_TRUE(d->sid_bl_integracao);
    // The stored 2024-05-01 is shown day first, as 01/05/2024.
    EXPECT_EQ(TValor(d->sid_ts_cadastro).ToString(), "01/05/2024 13:45:10");
    EXPECT_GT(d->sid_ts_interacao, 0);  // the column's default

    // A code without a row gives an object with a zero key and empty texts, not a null pointer.
    auto nenhum = dao.Read(99);
    EXPECT_EQ(nenhum->sid_cd_codigo, 0);
    EXPECT_EQ(nenhum->sid_ds_sistema, "");
    EXPECT_EQ(nenhum->sid_ds_dispositivo_mac, "");
}

TEST(RegistroEntidades, DeviceClassIsFoundByName) {
    RegistrarEntidades();
    RegistrarEntidades();  // again: harmless
    const TMapaEntidade* m = TRegistroClasses::Localizar("ucSistemaDispositivo.TSistemaDispositivo");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NomeTabela(), "sistema_dispositivo");
    // The registry is keyed by the qualified name, while the created object reports the class name
    // alone.
    auto d = TRegistroClasses::Criar("ucSistemaDispositivo.TSistemaDispositivo");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ClassName(), "TSistemaDispositivo");
}
