/*
 * Builds a fixed-size dialog that tries a PostgreSQL server and stores the chosen database. The
 * first show fills address and port from the ini file; a successful connection lists the
 * databases, reveals the lower row and locks the address, so the later steps use the values that
 * connected. Creating a database runs an SQL command, then a script, then reloads the list. Saving
 * connects once more, to the chosen name, before it writes. Outside configurator mode the save
 * also releases the ini object and asks the program to end, so nothing may read ini afterwards.
 */
#include "gui/uform_config_conexao.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "framework/ucConfiguracao.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsDB.h"
#include "gui/LinhaUnica.h"
#include "gui/ucEncerramento.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/PgQuery.h"
#include "platform/ProcessStarter.h"
#include "platform/TextCodec.h"

namespace {

const char* const kTitulo = "Pumptagio";
const char* const kSecao = "BANCO DE DADOS";

QLabel* Rotulo(QWidget* pai, const char* nome, const char* texto, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(texto), pai);
    l->setObjectName(nome);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A settings file that does not exist yet: created empty, readable by its owner only
// (it will hold the database password).
void CriarArquivoVazio(const std::string& caminho) {
    std::filesystem::create_directories(std::filesystem::path(caminho).parent_path());
    // O_EXCL makes the call fail if the file has appeared since the caller's check, instead of
    // reusing one with other permissions.
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw plat::EInOutError("Não foi possível criar o arquivo " + caminho);
    ::close(fd);
}

}  // namespace

// The name goes unquoted into "create database", so only the characters of a plain identifier
// pass, and 63 bytes is PostgreSQL's usual limit. "loja_2" passes; "2loja" and "loja-2" do not,
// nor does an accented letter, whose UTF-8 bytes lie outside the ranges.
bool NomeBancoValido(const std::string& nome) {
    if (nome.empty() || nome.size() > 63) return false;
    if (nome[0] >= '0' && nome[0] <= '9') return false;
    for (char c : nome)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

Tform_configura_conexao::Tform_configura_conexao(const std::string& vCaminhoIni, bool bModoConfigurador,
                                                 QWidget* parent)
    : QDialog(parent), ini(std::make_unique<plat::IniFile>(vCaminhoIni)), bConfigurador(bModoConfigurador) {
    setObjectName("form_configura_conexao");
    setWindowTitle(QStringLiteral("Configurações Conexão"));
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(11);
    setFont(fonte);
    setFixedSize(419, 128);
    setModal(true);
    // Only in configurator mode can it be closed from its title bar (set
    // before the first show, so the border never changes while shown).
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (bConfigurador) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);

    pageControl = new QTabWidget(this);
    pageControl->setObjectName("pageControl");
    // With its tab bar hidden, the single page looks like a plain panel.
    pageControl->tabBar()->hide();
    pageControl->setDocumentMode(true);
    pageControl->setGeometry(0, 0, 419, 128);
    auto* pagina = new QWidget;
    pagina->setObjectName("tsConexao");
    pageControl->addTab(pagina, QString());

    lbl8 = Rotulo(pagina, "lbl8", "Configurações Conexão Banco de Dados", 10, 8);
    QFont titulo(QStringLiteral("Arial"));
    titulo.setPixelSize(16);
    titulo.setBold(true);
    lbl8->setFont(titulo);
    lbl8->adjustSize();
    lblIp = Rotulo(pagina, "lblIp", "Ip", 10, 36);
    lblPorta = Rotulo(pagina, "lblPorta", "Porta", 170, 36);
    edtIp = new QLineEdit(pagina);
    edtIp->setObjectName("edtIp");
    edtIp->setGeometry(10, 52, 153, 21);
    edtPorta = new QLineEdit(pagina);
    edtPorta->setObjectName("edtPorta");
    edtPorta->setGeometry(170, 52, 65, 21);
    btnConectar = new QPushButton(QStringLiteral("Conectar"), pagina);
    btnConectar->setObjectName("btnConectar");
    btnConectar->setGeometry(243, 50, 75, 25);

    lblNomeBanco = Rotulo(pagina, "lblNomeBanco", "Nome Banco", 10, 80);
    cbbNomeBanco = new QComboBox(pagina);
    cbbNomeBanco->setObjectName("cbbNomeBanco");
    cbbNomeBanco->setEditable(true);
    cbbNomeBanco->setGeometry(10, 96, 225, 21);
    btnNovoBanco = new QPushButton(QStringLiteral("Novo banco"), pagina);
    btnNovoBanco->setObjectName("btnNovoBanco");
    btnNovoBanco->setGeometry(243, 94, 75, 25);
    // Not reachable by Tab, which is why the tab order below leaves it out.
    btnNovoBanco->setFocusPolicy(Qt::NoFocus);
    btnGravar = new QPushButton(QStringLiteral("Salvar"), pagina);
    btnGravar->setObjectName("btnGravar");
    btnGravar->setGeometry(326, 94, 75, 25);
    // Qt makes buttons in a dialog auto-default, and Enter in a field could then press one.
    btnGravar->setAutoDefault(false);
    btnConectar->setAutoDefault(false);
    // This row needs a working connection; btnConectarClick shows it.
    for (QWidget* w : std::initializer_list<QWidget*>{lblNomeBanco, btnNovoBanco, cbbNomeBanco, btnGravar}) w->hide();

    cdsBancos = new QStandardItemModel(0, 1, this);
    cdsBancos->setObjectName("cdsBancos");
    cdsBancos->setHorizontalHeaderLabels({QStringLiteral("Nome Banco")});
    // The combo reads its list straight from this model, so rows added or removed there need no
    // copying.
    cbbNomeBanco->setModel(cdsBancos);
    cbbNomeBanco->lineEdit()->setMaxLength(60);
    // What is typed or pasted here is written into a settings file.
    for (QLineEdit* e : {edtIp, edtPorta, cbbNomeBanco->lineEdit()}) gui::AceitarUmaLinha(e);

    setTabOrder(edtIp, edtPorta);
    setTabOrder(edtPorta, btnConectar);
    setTabOrder(btnConectar, cbbNomeBanco);
    setTabOrder(cbbNomeBanco, btnGravar);

    // The slots go through Protegido because an exception must not travel out of a slot into Qt's
    // event loop.
    connect(btnConectar, &QPushButton::clicked, this, [this] { Protegido([this] { btnConectarClick(); }); });
    connect(btnNovoBanco, &QPushButton::clicked, this, [this] { Protegido([this] { btnNovoBancoClick(); }); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Protegido([this] { btnGravarClick(); }); });
}

Tform_configura_conexao::~Tform_configura_conexao() = default;

// Runs a button's handler; a std::exception ends it where it stood, is logged with its class name
// and shown as a box. Widgets changed before the throw stay changed.
void Tform_configura_conexao::Protegido(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        GravarLogErro(plat::ClassAndMessage(e));
        plat::CurrentDialogs()->ShowMessage(e.what(), kTitulo, plat::DialogIcon::Error);
    }
}

void Tform_configura_conexao::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, such as a restore. They and later shows must
    // not reload the fields over what was typed.
    if (!event->spontaneous() && !mostrado_) {
        mostrado_ = true;
        FormShow();
        QWidget* principal = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect area = principal ? principal->frameGeometry()
                                     : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
        // Subtracting the dialog's own centre gives its top left corner. In the 1024 by 768
        // fallback the area's centre is (511, 383) and the dialog's is (209, 63), so it moves to
        // (302, 320).
        move(area.center() - rect().center());
    }
    QDialog::showEvent(event);
}

void Tform_configura_conexao::FormShow() {
    edtIp->setText(QString::fromStdString(ini->ReadString(kSecao, "IP", "localhost")));
    edtPorta->setText(QString::fromStdString(ini->ReadString(kSecao, "PORTA", "5432")));
}

// Outside configurator mode the window is left through "Salvar" only: Esc
// and the window manager's close do nothing.
void Tform_configura_conexao::reject() {
    if (bConfigurador || fechando_) QDialog::reject();
}

// QDialog's closeEvent calls reject() on a visible dialog, so both must test the same condition or
// the save could not close the window. It also means exec() returns Rejected even after a save.
void Tform_configura_conexao::closeEvent(QCloseEvent* event) {
    if (bConfigurador || fechando_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Takes address and port from the fields as they stand, user and password from the ini file. The
// result is null unless the connected flag was set, so callers test only the pointer. It needs
// ini, and so cannot be called after a save has released it.
std::unique_ptr<plat::PgConnection> Tform_configura_conexao::Conectar(const std::string& banco) {
    bool conectado = false;
    auto conexao = UtilsDB::getConexao(conectado, edtIp->text().toStdString(), banco, edtPorta->text().toStdString(),
                                       "getConexao2", ini->ReadString(kSecao, "USUARIO", "postgres"),
                                       ini->ReadString(kSecao, "SENHA", SenhaPadraoBanco()));
    if (!conectado) conexao.reset();
    return conexao;
}

void Tform_configura_conexao::btnConectarClick() {
    auto conexao = Conectar("");
    const bool conectado = conexao != nullptr;
    if (conectado) {
        plat::PgQuery qry(*conexao);
        // Template databases and the maintenance database are left out, as they are not meant to
        // hold the program's data.
        qry.Open(
            "SELECT datname         FROM pg_database where datistemplate = false   and datname != 'postgres' order by "
            "1");
        // Cleared only once the query has succeeded: if it throws, the earlier list stays.
        cdsBancos->removeRows(0, cdsBancos->rowCount());
        for (; !qry.Eof(); qry.Next())
            cdsBancos->appendRow(new QStandardItem(QString::fromStdString(qry.Fields(0).AsString()).left(60)));
        // Must follow the filling: an empty combo selects the first row inserted, which would
        // replace this text. The saved name therefore shows even when the server does not list it.
        cbbNomeBanco->setEditText(QString::fromStdString(ini->ReadString(kSecao, "NOME_BASE", "")));
    }
    conexao.reset();
    for (QWidget* w : std::initializer_list<QWidget*>{lblNomeBanco, cbbNomeBanco, btnGravar, btnNovoBanco})
        w->setVisible(conectado);
    // Success locks the address, and failure leaves it open for another try. As btnNovoBancoClick
    // calls this too, a failed reconnection there hides the lower row and unlocks the address
    // again.
    for (QWidget* w : std::initializer_list<QWidget*>{edtIp, edtPorta, btnConectar}) w->setEnabled(!conectado);
}

void Tform_configura_conexao::btnNovoBancoClick() {
    // Asks until a name is accepted. Cancel or an empty answer leaves without doing anything; a
    // name that NomeBancoValido rejects brings the input box back.
    for (;;) {
        const auto resposta = plat::CurrentDialogs()->InputBox(kTitulo, "Digite o nome do banco :", "");
        if (!resposta || resposta->empty()) return;
        const std::string nome = *resposta;
        if (!NomeBancoValido(nome)) continue;
        bool existe = false;
        // Compares with the list as last loaded, not with the server.
        for (int i = 0; i < cdsBancos->rowCount(); ++i) existe |= cdsBancos->item(i)->text().toStdString() == nome;
        if (existe) {
            plat::CurrentDialogs()->ShowMessage("O banco " + nome + " já existe, favor inserir outro.", kTitulo,
                                                plat::DialogIcon::Information);
            continue;
        }
        {
            auto conexao = Conectar("");
            // Without a server nothing is created or started, and the
            // person is told so (not told of a success).
            if (!conexao) throw plat::EDatabaseError("Erro ao conectar no banco de dados");
            // The text is joined without quotes and relies on the NomeBancoValido test above. The
            // braces close this connection before the script starts.
            conexao->ExecSQL("create database " + nome);
        }
        const std::string script = plat::MapPath("C:\\Moskari\\instala\\criabanco.sh");
        const std::string senha = ini->ReadString(kSecao, "SENHA", SenhaPadraoBanco());
        // The password travels in the environment, never on a command line.
        const bool iniciado =
            plat::StartProcess({script, edtPorta->text().toStdString(), nome}, {{"PGPASSWORD", senha}},
                               [](const std::string& linha) { GravarLog(linha, true); });
        if (iniciado) {
            // Reconnects to reload the list, so the next duplicate check knows the new name. The
            // combo's text returns to the saved NOME_BASE.
            btnConectarClick();
            plat::CurrentDialogs()->ShowMessage("Banco de Dados criado com sucesso!", kTitulo,
                                                plat::DialogIcon::Information);
        } else {
            plat::CurrentDialogs()->ShowMessage(
                "Ocorreu algo inesperado. Favor verificar os arquivos para configuração.", kTitulo,
                plat::DialogIcon::Error);
        }
        return;
    }
}

void Tform_configura_conexao::btnGravarClick() {
    const std::string banco = cbbNomeBanco->currentText().toStdString();
    // An empty name connects to the server's maintenance database and would
    // save NOME_BASE empty, so that the service ran its scripts there:
    // nothing is saved, and the person is told why.
    if (plat::Trim(banco).empty()) {
        plat::CurrentDialogs()->ShowMessage("Informe o nome do banco de dados.", kTitulo, plat::DialogIcon::Warning);
        return;
    }
    // The chosen database must accept a connection before its name is saved. On failure the window
    // stays open and no file is touched.
    auto conexao = Conectar(banco);
    if (!conexao) return;
    conexao.reset();
    const std::string ip = edtIp->text().toStdString();
    const std::string porta = edtPorta->text().toStdString();
    if (bConfigurador) {
        const std::string caminho = plat::MapPath("C:\\Moskari\\Conf\\Brenquil.ini");
        // One line per connection: a line break would add lines of its own.
        plat::CheckSingleLine(ip, "IP", caminho);
        plat::CheckSingleLine(porta, "PORTA", caminho);
        plat::CheckSingleLine(banco, "NOME_BASE", caminho);
        std::ifstream existente(caminho, std::ios::binary);
        if (!existente) throw plat::EInOutError("Cannot open file \"" + caminho + "\". No such file or directory");
        std::string texto((std::istreambuf_iterator<char>(existente)), std::istreambuf_iterator<char>());
        existente.close();
        // Ends an unfinished last line first, so that the new entry gets a line of its own. For
        // localhost, 5432 and loja the entry is "POSTGRES:localhost:5432:loja"; entries already
        // there are kept.
        if (!texto.empty() && texto.back() != '\n') texto += "\r\n";
        texto += "POSTGRES:" + ip + ":" + porta + ":" + banco + "\r\n";
        std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
        saida << texto;
        // Flushing here brings out a write error that the stream's destructor would swallow.
        if (!saida.flush()) throw plat::EInOutError("Não foi possível gravar " + caminho);
    } else {
        // Created before the first WriteString so that the file begins with the owner-only mode.
        if (!std::filesystem::exists(ini->FileName())) CriarArquivoVazio(ini->FileName());
        ini->WriteString(kSecao, "IP", ip);
        ini->WriteString(kSecao, "PORTA", porta);
        ini->WriteString(kSecao, "NOME_BASE", banco);
        ini.reset();
    }
    // Must come before close(), which closeEvent and reject() would otherwise refuse outside
    // configurator mode.
    fechando_ = true;
    close();
    // Only a change to the program's own settings ends the process; in configurator mode the
    // caller carries on.
    if (!bConfigurador) {
        plat::CurrentDialogs()->ShowMessage("O configurador será fechado.\r\nFavor abrir novamente.", kTitulo,
                                            plat::DialogIcon::Information);
        gui::PedidoEncerrar(0);
    }
}
