/*
 * Checks the parts that need no server: the token's JSON text, the end of its validity, the time
 * zone offset, the clean-up of a packet and a new connection's defaults. Results that depend on
 * the time are made repeatable by stopping the process clock, and where needed by changing the
 * zone, for as long as a local object lives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "jsonrest/JsonConnection.h"
#include "jsonrest/JsonPacote.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace {

// Gives the same instant at each call, so that differences computed from "now" are exact.
class FixedClock : public plat::Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point t) : t_(t) {}
    std::chrono::system_clock::time_point Now() const override { return t_; }

private:
    std::chrono::system_clock::time_point t_;
};

// The process clock stopped at a local time while the test runs.
class ClockAt {
public:
    explicit ClockAt(const plat::DateTimeParts& local) {
        // The parts are read as local time, so a test that changes the zone must do so before
        // creating this object.
        plat::SetClock(std::make_shared<FixedClock>(plat::ToTimePoint(plat::EncodeDateTime(local))));
    }
    // Takes the stopped clock out again, so that later tests do not run at a frozen time.
    ~ClockAt() { plat::SetClock(nullptr); }
};

}  // namespace

TEST(JsonToken, ToStringWritesOnlyTheSetMembersInTheirOrder) {
    TJsonConnection conexao;
    EXPECT_EQ(conexao.Token()->Name(), "Token");
    // The log flag is the one member written even when nothing was set, as N or S.
    EXPECT_EQ(conexao.Token()->ToString(), R"({"TOK_FL_LOG":"N"})");

    TJsonToken t;
    t.Setusuario(7);
    t.Setunidade_negocio(12);
    t.Settimezone_offset("-0300");
    t.Setdepuracao(true);
    // Numbers stay numbers and the flag becomes "S"; fields not yet set leave no trace, not even a
    // null.
    EXPECT_EQ(t.ToString(),
              R"({"TOK_CD_USUARIO":7,"TOK_CD_UNIDADE_NEGOCIO":12,"TOK_DS_TIMEZONE_OFFSET":"-0300","TOK_FL_LOG":"S"})");

    // Every member, and the fields that never travel.
    t.Setrede(3);
    t.Setperfil(4);
    t.Setmaquina(9);
    t.SetorigemAuditoria("L");
    t.Setrefresh_token("r-1");
    t.Setnome_usuario("Ana");
    t.Setnome_unidade("Posto");
    t.Setnome_rede("Rede");
    t.Setnome_perfil("Gerente");
    t.Setramal(true);
    t.Setservidor_perfil(104);
    t.Setdb(5);
    TAccessToken a;
    a.SetAccessToken("segredo");
    t.Setaccess_token(a);
    // The order is the token's own, not that of the calls: TOK_CD_REDE was set after the log flag
    // but comes before it. The names, the extension flag, servidor_perfil, db and the access token
    // are set above and must not appear.
    EXPECT_EQ(t.ToString(), R"({"TOK_CD_USUARIO":7,"TOK_CD_UNIDADE_NEGOCIO":12,"TOK_DS_TIMEZONE_OFFSET":"-0300",)"
                            R"("TOK_CD_REDE":3,"TOK_CD_PERFIL":4,"TOK_FL_LOG":"S","TOK_CD_MAQUINA":9,)"
                            R"("ORIGEM_AUDITORIA":"L","TOK_DS_REFRESH_TOKEN":"r-1"})");
}

TEST(JsonToken, SetExpiresInEndsHalfAMinuteEarly) {
    ClockAt relogio({2026, 3, 10, 10, 0, 0, 0});
    struct Case {
        int segundos;
        plat::DateTimeParts validoAte;
    };
    // From 10:00:00, 3600 seconds would end at 11:00:00 and become 10:59:30. Zero seconds gives
    // 09:59:30, already past, so such a token is expired as soon as it is set.
    const Case cases[] = {{3600, {2026, 3, 10, 10, 59, 30, 0}}, {0, {2026, 3, 10, 9, 59, 30, 0}}};
    for (const auto& c : cases) {
        TAccessToken a;
        a.SetExpiresIn(c.segundos);
        EXPECT_EQ(a.FExpiresIn, c.segundos);
        // Compares the time of day down to the millisecond, as text; the date is not part of it.
        EXPECT_EQ(plat::FormatDateTime("hh:nn:ss.zzz", a.FValidoAte),
                  plat::FormatDateTime("hh:nn:ss.zzz", plat::EncodeDateTime(c.validoAte)))
            << c.segundos;
    }
}

TEST(JsonToken, TimezoneOffsetFollowsTheZoneAtTheClocksNow) {
    struct Case {
        const char* tz;
        int mes;
        const char* texto;
        int minutos;
    };
    // In these POSIX zone texts the sign is reversed: "<-03>3" is three hours behind UTC, so -0300
    // and -180 minutes. The last two rows share a zone whose summer time runs from the first
    // Sunday of October to the third Sunday of February, so January gives -0200 and July -0300.
    const Case cases[] = {
        {"UTC0", 1, "+0000", 0},
        {"<-03>3", 1, "-0300", -180},
        {"<+0530>-5:30", 7, "+0530", 330},
        {"<-03>3<-02>,M10.1.0/0,M2.3.0/0", 1, "-0200", -120},
        {"<-03>3<-02>,M10.1.0/0,M2.3.0/0", 7, "-0300", -180},
    };
    for (const auto& c : cases) {
        // Must come before the clock, whose local noon is converted in the zone then in force.
        testsupport::ZonaHoraria zona(c.tz);
        ClockAt relogio({2026, c.mes, 15, 12, 0, 0, 0});
        EXPECT_EQ(TJsonConnection::ObterBiasFusoHorario(), c.minutos) << c.tz << " month " << c.mes;
        EXPECT_EQ(TJsonConnection::ObterTimezoneOffset(), c.texto) << c.tz << " month " << c.mes;
    }
}

TEST(JsonPacote, TratarPacoteDropsEmptyTextPairsAtAnyDepth) {
    struct Case {
        const char* pacote;
        const char* tratado;
    };
    // In the first case A and C go because their value is the empty text, and F goes too, leaving
    // its object as {}. The bare "" in the array stays, since it is not a pair. Null, a blank,
    // false and 0 are values and stay. Repeated names are kept as separate pairs, and a text that
    // is not a complete JSON document comes back unchanged.
    const Case cases[] = {
        {R"({"A":"","B":{"C":"","D":1},"E":[{"F":""},""]})", R"({"B":{"D":1},"E":[{},""]})"},
        {"{}", "{}"},
        {"[]", "[]"},
        {R"([{"A":""},[{"B":"","C":null}],"",0])", R"([{},[{"C":null}],"",0])"},
        {R"({ "A" : " " , "B" : false })", R"({"A":" ","B":false})"},
        // A repeated name: only the pair holding the empty text goes.
        {R"({"A":"","A":1})", R"({"A":1})"},
        {R"({"A":1,"A":"","B":{"C":"","C":[{"D":"","D":""}]}})", R"({"A":1,"B":{"C":[{}]}})"},
        {R"({"A":2,"A":3})", R"({"A":2,"A":3})"},
        {"not json", "not json"},
        {R"({"A":"")", R"({"A":"")"},
        {"\"\"", "\"\""},
        {"12", "12"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TJsonConnection::TratarPacote(c.pacote), c.tratado) << c.pacote;
}

// The failure must come before the packet is touched: retorno keeps its old text, and the message
// names the component so that the user can find it.
TEST(JsonPacote, EnviarWithoutConnectionNamesTheComponent) {
    TPacoteJson pacote;
    pacote.Name = "PacoteJson1";
    pacote.retorno = "antes";
    try {
        pacote.Enviar(true);
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "Nenhum JsonConnection foi especificado para o componente PacoteJson1");
    }
    EXPECT_EQ(pacote.retorno, "antes");
}

TEST(JsonConnection, ConstructionDefaults) {
    TJsonConnection c;
    EXPECT_EQ(c.Servico(), TServidor::servicoLocal);
    EXPECT_TRUE(c.TentarNovamente());
    EXPECT_EQ(c.ReadTimeout(), 179);
    // Counts repeats, not sends: a request that keeps failing goes out once and then three more
    // times.
    EXPECT_EQ(c.TentativaRequisicao(), 3);
    EXPECT_EQ(c.Servidor(), "");
    EXPECT_EQ(c.ServidorCloudFront(), "");
    EXPECT_EQ(c.Local(), "");
    EXPECT_EQ(c.Token()->servidor_perfil(), 0);
    EXPECT_TRUE(c.Token()->access_token().Vazio());
    EXPECT_EQ(c.Token()->refresh_token(), "");
    // No event has a handler at first; a single one set would make the whole condition true.
    EXPECT_FALSE(c.OnSetErro || c.OnSetOpcao || c.OnBeforeRequest || c.OnSetAfterRequest || c.OnSetMetrica ||
                 c.OnSetInput);
}
