// The connection settings window against the throwaway PostgreSQL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "GuiTestSupport.h"
#include "framework/ucIniAplicacao.h"
#include "gui/QtDialogs.h"
#include "gui/uform_config_conexao.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

// Drives the connection window through its public widgets and handlers, then looks for the effects
// outside it: settings files under a temporary root, databases on the server, recorded boxes and
// prompts, and quit requests. The usual path is open, connect, choose or create a database, save;
// tests that stop short of it check that nothing was left behind. Google Test builds a new fixture
// for each test, so answers, boxes and files don't carry over, but databases live on the server
// and have to be dropped by the test that created them.
class ConfiguraConexaoTest : public ::testing::Test, public guitest::GuiFixture {
protected:
    std::string Ini() const { return root.path() + "/Conf/PDVService.ini"; }
    // FormShow is called directly, so most tests never show the window. They check isHidden(),
    // which tells whether the widget itself was hidden; isVisible() would be false for every child
    // of an unshown window.
    std::unique_ptr<Tform_configura_conexao> Abrir(bool configurador = false) {
        auto j = std::make_unique<Tform_configura_conexao>(Ini(), configurador);
        j->FormShow();
        return j;
    }
    std::vector<std::string> Bancos(Tform_configura_conexao& j) const {
        std::vector<std::string> v;
        for (int i = 0; i < j.cdsBancos->rowCount(); ++i) v.push_back(j.cdsBancos->item(i)->text().toStdString());
        return v;
    }
    // Asks the server over a connection of its own, independent of what the window lists. The name
    // goes into the SQL literal as it is, so pass one without quotes; the comparison is
    // case-sensitive.
    bool Existe(const std::string& banco) const {
        auto c = db.Connect();
        return c->ExecSQL("select 1 from pg_database where datname = '" + banco + "'") == 1;
    }
    // A database created by a test goes away with it.
    void Apagar(const std::string& banco) const {
        // IF EXISTS lets a test clean up whether or not the creation got that far. FORCE ends
        // sessions still open on the database, which would otherwise make the DROP fail. The name
        // is unquoted, so PostgreSQL folds it to lower case.
        db.Connect()->ExecSQL("DROP DATABASE IF EXISTS " + banco + " WITH (FORCE)");
    }

    // Members are destroyed in reverse order: the database first, then the log capture, and the
    // temporary folder last.
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db{false};
};

TEST_F(ConfiguraConexaoTest, LayoutAndConnectListsTheDatabases) {
    auto j = Abrir();
    EXPECT_EQ(j->size(), QSize(419, 128));
    EXPECT_EQ(j->font().family().toStdString(), "Tahoma");
    EXPECT_EQ(j->lbl8->text().toStdString(), "Configurações Conexão Banco de Dados");
    EXPECT_EQ(j->lbl8->font().pixelSize(), 16);
    EXPECT_TRUE(j->lbl8->font().bold());
    EXPECT_EQ(j->edtIp->text().toStdString(), testsupport::PgTestDatabase::Host());
    EXPECT_EQ(j->edtPorta->text().toStdString(), testsupport::PgTestDatabase::Port());
    EXPECT_FALSE(j->windowFlags() & Qt::WindowCloseButtonHint);
    for (QWidget* w : std::initializer_list<QWidget*>{j->lblNomeBanco, j->btnNovoBanco, j->cbbNomeBanco, j->btnGravar})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(j->btnNovoBanco->focusPolicy(), Qt::NoFocus);
    guitest::Screenshot(*j, "conexao_inicial");

    j->btnConectarClick();
    const auto bancos = Bancos(*j);
    EXPECT_NE(std::find(bancos.begin(), bancos.end(), db.Name()), bancos.end());
    EXPECT_EQ(std::find(bancos.begin(), bancos.end(), "postgres"), bancos.end());
    // std::string compares bytes, so this expects upper-case names before lower-case ones and not
    // a locale's order.
    EXPECT_TRUE(std::is_sorted(bancos.begin(), bancos.end()));
    EXPECT_EQ(j->cbbNomeBanco->currentText().toStdString(), db.Name());
    for (QWidget* w : std::initializer_list<QWidget*>{j->lblNomeBanco, j->btnNovoBanco, j->cbbNomeBanco, j->btnGravar})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // Once connected, the address is locked: the list and the later save belong to the server
    // these fields name.
    for (QWidget* w : std::initializer_list<QWidget*>{j->edtIp, j->edtPorta, j->btnConectar})
        EXPECT_FALSE(w->isEnabled());
    guitest::Screenshot(*j, "conexao_conectada");
}

TEST_F(ConfiguraConexaoTest, NoConnectionChangesNothingVisible) {
    auto j = Abrir();
    // The .invalid domain is reserved and never resolves, so connecting fails at the name lookup
    // on any network.
    j->edtIp->setText("host.invalid");
    j->btnConectarClick();
    EXPECT_TRUE(j->btnGravar->isHidden());
    EXPECT_TRUE(j->btnConectar->isEnabled());
    // Salvar without a server: nothing written or shown.
    const std::string antes = testsupport::ReadFile(Ini());
    // The save button is still hidden here. Calling the handler directly shows that saving has its
    // own guard and doesn't rely on the button being out of reach.
    j->cbbNomeBanco->setEditText(QString::fromStdString(db.Name()));
    j->btnGravarClick();
    EXPECT_TRUE(dialogs->boxes.empty());
    // Novo banco without a server: the connection's error in a box (never a
    // success), nothing created or started.
    const std::string saida = root.path() + "/script.out";
    std::filesystem::create_directories(root.path() + "/instala");
    const std::string script = root.path() + "/instala/criabanco.sh";
    // The script's only effect is to create this file, so its absence below means the script was
    // not started.
    testsupport::WriteFile(script, "#!/bin/sh\ntouch " + saida + "\n");
    ::chmod(script.c_str(), 0755);
    dialogs->answers = {std::string("pt_sem_servidor")};
    j->btnNovoBanco->click();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, "Erro ao conectar no banco de dados");
    // The mask compares bits 4 to 7 only, where the icon is held; a difference in the other flags
    // doesn't fail the check.
    EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconError);
    EXPECT_EQ(log.Count("ERRO->EDatabaseError: Erro ao conectar no banco de dados"), 1);
    EXPECT_FALSE(Existe("pt_sem_servidor"));
    EXPECT_FALSE(std::filesystem::exists(saida));
    EXPECT_TRUE(quits.empty());
    EXPECT_EQ(testsupport::ReadFile(Ini()), antes);
}

TEST_F(ConfiguraConexaoTest, NovoBancoAsksAgainForBadOrListedNames) {
    auto j = Abrir();
    j->btnConectarClick();
    // Four malformed names (leading digit, space, semicolon, 64 characters) and then a well-formed
    // one that is already listed.
    dialogs->answers = {std::string("1abc"), std::string("a b"), std::string("a;b"), std::string(64, 'a'), db.Name()};
    j->btnNovoBancoClick();  // then cancel
    // Five refused answers make five prompts; the sixth finds no answer left, which counts as
    // cancel and ends the loop.
    EXPECT_EQ(dialogs->prompts.size(), 6u);
    EXPECT_EQ(dialogs->prompts[0], "Pumptagio|Digite o nome do banco :|");
    // Only the listed name brings a box; the four malformed ones just lead to the next prompt.
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, "O banco " + db.Name() + " já existe, favor inserir outro.");
    // The longest name allowed: PostgreSQL keeps 63 bytes of an identifier, so 63 passes where 64
    // was refused above.
    EXPECT_TRUE(NomeBancoValido(std::string(63, 'a')));
    // "a b" or "a;b" placed unchecked in a CREATE DATABASE could have taken effect as far as the
    // "a".
    EXPECT_FALSE(Existe("a"));
}

TEST_F(ConfiguraConexaoTest, NovoBancoInOtherCaseShowsTheServerError) {
    auto j = Abrir();
    j->btnConectarClick();
    std::string maiusculo = db.Name();
    // The cast matters: toupper on a negative char is undefined.
    for (char& c : maiusculo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    dialogs->answers = {maiusculo};
    // Through the button, as a person clicks it: the error reaches a box.
    j->btnNovoBanco->click();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    // The upper-case name differs from the listed one, so the window's own "já existe" check lets
    // it through. The server folds it to lower case and finds the duplicate, hence its English
    // message.
    EXPECT_NE(dialogs->boxes[0].text.find("already exists"), std::string::npos) << dialogs->boxes[0].text;
    EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconError);
}

TEST_F(ConfiguraConexaoTest, NovoBancoCreatesTheDatabaseAndStartsTheScript) {
    const std::string saida = root.path() + "/script.out";
    std::filesystem::create_directories(root.path() + "/instala");
    const std::string script = root.path() + "/instala/criabanco.sh";
    // printf repeats its format for each argument, so every value ends in "|", the last one too.
    // Writing to a .tmp file and renaming it makes the output appear complete: the wait below
    // tests only that the file exists and could otherwise read half of it.
    testsupport::WriteFile(script, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" \"$PGPASSWORD\" > " + saida + ".tmp && mv " +
                                       saida + ".tmp " + saida + "\n");
    ::chmod(script.c_str(), 0755);
    const std::string novo = db.Name() + "_novo";
    auto j = Abrir();
    j->btnConectarClick();
    dialogs->answers = {novo};
    j->btnNovoBancoClick();
    EXPECT_TRUE(Existe(novo));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, "Banco de Dados criado com sucesso!");
    EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconInformation);
    const auto bancos = Bancos(*j);
    EXPECT_NE(std::find(bancos.begin(), bancos.end(), novo), bancos.end());
    while (!std::filesystem::exists(saida)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The arguments are the port and the new name, in that order. The password arrives through
    // PGPASSWORD and not as an argument, where a process list would show it.
    EXPECT_EQ(testsupport::ReadFile(saida), script + "|" + testsupport::PgTestDatabase::Port() + "|" + novo + "|" +
                                                testsupport::PgTestDatabase::Password() + "|");
    Apagar(novo);

    // Without the script: the failure box.
    std::filesystem::remove(script);
    // Clears the success box, so that the count below covers the second attempt alone.
    dialogs->boxes.clear();
    dialogs->answers = {novo + "2"};
    j->btnNovoBancoClick();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, "Ocorreu algo inesperado. Favor verificar os arquivos para configuração.");
    EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconError);
    // Dropped without asking whether the failed attempt had already created it.
    Apagar(novo + "2");
}

TEST_F(ConfiguraConexaoTest, SalvarWritesTheKeysAndAsksToQuit) {
    // Starts with no saved name, so the NOME_BASE found at the end can only come from the save.
    plat::IniFile(Ini()).WriteString("BANCO DE DADOS", "NOME_BASE", "");
    auto j = Abrir();
    j->btnConectarClick();
    // An empty name (it would connect to the server's maintenance database
    // and save NOME_BASE empty) is not saved: a warning, the window stays.
    plat::IniFile(Ini()).WriteString("BANCO DE DADOS", "IP", "antigo");
    // The file's IP was made stale after connecting. An unchanged file proves the refused saves
    // wrote no key at all, and the right host at the end proves the IP was taken from the window.
    const std::string antes = testsupport::ReadFile(Ini());
    for (const char* vazio : {"", "  "}) {
        j->cbbNomeBanco->setEditText(vazio);
        j->btnGravarClick();
        ASSERT_EQ(dialogs->boxes.size(), 1u) << '"' << vazio << '"';
        EXPECT_EQ(dialogs->boxes[0].text, "Informe o nome do banco de dados.");
        EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconWarning);
        dialogs->boxes.clear();
    }
    EXPECT_TRUE(quits.empty());
    EXPECT_EQ(testsupport::ReadFile(Ini()), antes);

    // Esc and a close are ignored outside configurator mode.
    j->show();
    QTest::keyClick(j.get(), Qt::Key_Escape);
    EXPECT_TRUE(j->isVisible());
    j->close();
    EXPECT_TRUE(j->isVisible());

    j->cbbNomeBanco->setEditText(QString::fromStdString(db.Name()));
    j->btnGravarClick();
    EXPECT_FALSE(j->isVisible());
    plat::IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "NOME_BASE", ""), db.Name());
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "IP", ""), testsupport::PgTestDatabase::Host());
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "PORTA", ""), testsupport::PgTestDatabase::Port());
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "SENHA", ""), testsupport::PgTestDatabase::Password());
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, "O configurador será fechado.\r\nFavor abrir novamente.");
    EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconInformation);
    // Exactly one quit request, with exit code 0.
    EXPECT_EQ(quits, std::vector<int>{0});
}

TEST_F(ConfiguraConexaoTest, SalvarCreatesAMissingFileReadableByItsOwnerOnly) {
    const std::string outro = root.path() + "/Conf/Novo/PDVService.ini";
    Tform_configura_conexao j(outro, false);
    j.FormShow();
    // There is no file to fill the address from, so it is typed in.
    j.edtIp->setText(QString::fromStdString(testsupport::PgTestDatabase::Host()));
    j.edtPorta->setText(QString::fromStdString(testsupport::PgTestDatabase::Port()));
    j.btnConectarClick();
    ASSERT_FALSE(j.btnGravar->isHidden());
    j.cbbNomeBanco->setEditText(QString::fromStdString(db.Name()));
    j.btnGravarClick();
    struct stat st {};
    ASSERT_EQ(::stat(outro.c_str(), &st), 0);
    // The mask drops the file type bits. The file holds the database password, so group and others
    // get no access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(plat::IniFile(outro).ReadString("BANCO DE DADOS", "NOME_BASE", ""), db.Name());
    EXPECT_EQ(quits, std::vector<int>{0});
}

TEST_F(ConfiguraConexaoTest, ConfiguratorModeAppendsToTheSiblingFile) {
    const std::string irmao = root.path() + "/Conf/Brenquil.ini";
    const std::string antes = testsupport::ReadFile(Ini());
    auto j = Abrir(true);
    EXPECT_TRUE(j->windowFlags() & Qt::WindowCloseButtonHint);
    j->btnConectarClick();
    j->cbbNomeBanco->setEditText(QString::fromStdString(db.Name()));
    // Missing sibling file: its error in a box, nothing written.
    j->btnGravar->click();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconError);
    EXPECT_FALSE(std::filesystem::exists(irmao));

    testsupport::WriteFile(irmao, "[X]\r\nA=1\r\n");
    j->btnGravarClick();
    // The old content stays byte for byte, with one line of host, port and database name added
    // after it.
    EXPECT_EQ(testsupport::ReadFile(irmao), "[X]\r\nA=1\r\nPOSTGRES:" + testsupport::PgTestDatabase::Host() + ":" +
                                                testsupport::PgTestDatabase::Port() + ":" + db.Name() + "\r\n");
    EXPECT_EQ(testsupport::ReadFile(Ini()), antes);
    EXPECT_TRUE(quits.empty());
}

// A line break pasted into a value that becomes a setting: no writer lets it
// start a line of its own. The line edits drop CR and LF; a value that
// reaches a settings file with one is refused and the file left as it was.
TEST_F(ConfiguraConexaoTest, APastedLineBreakNeverAddsLinesToASettingsFile) {
    // If its line breaks survived, this would add a second section header and a second NOME_BASE
    // to the file.
    const std::string cauda = "\r\n[BANCO DE DADOS]\r\nNOME_BASE=outra";
    const std::string irmao = root.path() + "/Conf/Brenquil.ini";
    testsupport::WriteFile(irmao, "[X]\r\nA=1\r\n");
    // The libpq host list "<socket folder>,<rest>" connects through its first
    // host: a pasted address that reaches "Salvar".
    const char* soquete = std::getenv("PGTEST_SOCKET_DIR");
    if (!soquete) GTEST_SKIP() << "PGTEST_SOCKET_DIR is not set";
    const std::string conecta = std::string(soquete) + ",";
    // Pasted as Ctrl+V pastes; what the line edit keeps has no line break.
    auto colar = [](QLineEdit* e, const std::string& texto) {
        // paste() inserts at the cursor, so text already in the field would mix with the pasted
        // value.
        e->clear();
        QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
        e->paste();
        const std::string colado = e->text().toStdString();
        EXPECT_EQ(colado.find_first_of("\r\n"), std::string::npos) << colado;
        return colado;
    };
    // Where the keys were written anew, the value stands on its one line:
    // one section, one NOME_BASE.
    auto umaLinha = [](const std::string& arquivo, const std::string& chave, const std::string& valor) {
        // The default "?" tells a missing key from an empty one.
        EXPECT_EQ(plat::IniFile(arquivo).ReadString("BANCO DE DADOS", chave, "?"), valor);
        int secoes = 0, bases = 0;
        for (const auto& l : testsupport::ReadLines(arquivo)) {
            secoes += !l.empty() && l.front() == '[';
            bases += l.rfind("NOME_BASE", 0) == 0;
        }
        EXPECT_EQ(secoes, 1) << testsupport::ReadFile(arquivo);
        EXPECT_EQ(bases, 1) << testsupport::ReadFile(arquivo);
    };
    const TIniAplicacao aplicacao;  // completes the file's keys before the cases
    std::string salvo;
    // With muda false, both settings files must come out byte for byte as they were before the
    // case.
    struct Caso {
        const char* escritor;
        std::function<void()> escrever;
        bool muda;  // the value, without its line breaks, was written
    };
    const Caso casos[] = {
        {"Ip that cannot connect",
         [&] {
             auto j = Abrir();
             colar(j->edtIp, "x" + cauda);
             j->btnConectarClick();
             EXPECT_TRUE(j->btnGravar->isHidden());
         },
         false},
        {"Porta",
         [&] {
             auto j = Abrir();
             // The breaks are dropped but the rest stays behind the digits, so the port is no
             // longer a number.
             colar(j->edtPorta, testsupport::PgTestDatabase::Port() + cauda);
             j->btnConectarClick();
             EXPECT_TRUE(j->btnGravar->isHidden());
         },
         false},
        {"Nome Banco",
         [&] {
             auto j = Abrir();
             j->btnConectarClick();
             colar(j->cbbNomeBanco->lineEdit(), "x" + cauda);
             j->btnGravarClick();
             EXPECT_TRUE(quits.empty());
         },
         false},
        {"Ip that connects",
         [&] {
             auto j = Abrir();
             salvo = colar(j->edtIp, conecta + cauda);
             j->btnConectarClick();
             // A failed ASSERT leaves only this lambda; the loop goes on to the next case.
             ASSERT_FALSE(j->btnGravar->isHidden());
             j->btnGravarClick();
             EXPECT_EQ(quits, std::vector<int>{0});
             quits.clear();
             umaLinha(Ini(), "IP", salvo);
             EXPECT_EQ(plat::IniFile(Ini()).ReadString("BANCO DE DADOS", "NOME_BASE", ""), db.Name());
         },
         true},
        {"Ip that connects, configurator mode",
         [&] {
             auto j = Abrir(true);
             salvo = colar(j->edtIp, conecta + cauda);
             j->btnConectarClick();
             ASSERT_FALSE(j->btnGravar->isHidden());
             j->btnGravarClick();
             // Compares the whole file, which isn't restored between cases, so no earlier case may
             // have appended to it.
             EXPECT_EQ(testsupport::ReadFile(irmao), "[X]\r\nA=1\r\nPOSTGRES:" + salvo + ":" +
                                                         testsupport::PgTestDatabase::Port() + ":" + db.Name() +
                                                         "\r\n");
         },
         true},
        {"GravaIniString",
         [&] {
             TIniAplicacao ini;
             // No line edit stands in between here: the writer itself has to refuse the value.
             EXPECT_THROW(ini.GravaIniString("BANCO DE DADOS", "IP", "x" + cauda), plat::EInOutError);
         },
         false},
        {"IniFile",
         [&] {
             EXPECT_THROW(plat::IniFile(Ini()).WriteString("BANCO DE DADOS", "NOME_BASE", "x" + cauda),
                          plat::EInOutError);
         },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escritor);
        const std::string pdv = testsupport::ReadFile(Ini());
        const std::string outro = testsupport::ReadFile(irmao);
        c.escrever();
        if (!c.muda) {
            EXPECT_EQ(testsupport::ReadFile(Ini()), pdv);
            EXPECT_EQ(testsupport::ReadFile(irmao), outro);
        }
        db.WriteSettingsFile();  // the address the next case starts from
    }

    // The input box that asks for a missing address: its answer on one line.
    plat::IniFile(Ini()).WriteString("BANCO DE DADOS", "IP", "");
    // The real dialogs replace the recording ones, so that the answer passes through an actual
    // line edit.
    plat::SetDialogs(std::make_shared<gui::QtDialogs>());
    QTimer atende;
    // The constructor below blocks inside the modal box, whose event loop still runs timers. Ticks
    // before the box opens find no modal widget and do nothing.
    QObject::connect(&atende, &QTimer::timeout, [&] {
        if (auto* entrada = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            salvo = colar(entrada->findChild<QLineEdit*>(), "x" + cauda);
            entrada->accept();
        }
    });
    atende.start(10);
    // Without this, a value left by an earlier case could hide that the box never opened.
    salvo.clear();
    TIniAplicacao perguntou;
    atende.stop();
    plat::SetDialogs(dialogs);
    EXPECT_EQ(salvo, "x[BANCO DE DADOS]NOME_BASE=outra");
    umaLinha(Ini(), "IP", salvo);
    EXPECT_EQ(plat::IniFile(Ini()).ReadString("BANCO DE DADOS", "NOME_BASE", ""), db.Name());
}

}  // namespace
