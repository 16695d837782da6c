/*
 * Shows a window that installs, removes, starts and stops a systemd service, follows its log and
 * can run a trial worker in this process. The first show opens the database, passes it to
 * AcertaBanco and reads the service's state. The installed and started flags, with pendente_, then
 * decide which service buttons are enabled, so each change to them must be followed by
 * AtualizaBotoes. Start and stop only send the request and set pendente_; tmrServico polls every
 * second and reports the outcome. A second timer adds new log lines while the box is ticked.
 */
#include "gui/uform_configuracao_sem_parar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <thread>

#include "framework/ucLog.h"
#include "framework/ucServicoRecuperacao.h"
#include "framework/ucUtilsDB.h"
#include "gui/ucEncerramento.h"
#include "gui/uform_config_conexao.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "schema/ucAcertaBanco.h"
#include "service/ucModoServico.h"
#include "service/ucServicoSemParar.h"

namespace {

const char* const kServico = "ServicoSemParar";
const char* const kTitulo = "Pumptagio";

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto, int y) {
    auto* b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(nome);
    b->setGeometry(18, y, 107, 25);
    return b;
}

// The bytes of a log read as text: UTF-8, else Windows-1252; CR dropped.
QString TextoLog(const std::string& bytes) {
    // The choice holds for the whole chunk. One byte E7, the Windows-1252 "ç", followed by a plain
    // letter is not valid UTF-8, so all of the text is then converted from Windows-1252.
    std::string texto = plat::IsValidUtf8(bytes) ? bytes : plat::Cp1252ToUtf8(bytes);
    std::erase(texto, '\r');
    return QString::fromStdString(texto);
}

// Swallows what a user does (keys, clicks, the wheel, shortcuts) at the
// event loop's level where it was made: a box that an event delivered
// meanwhile opens runs a loop of its own and takes its clicks.
class FiltroEntrada : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* evento) override {
        // Returning false lets the event through. If the handler ran at level 1, a box opened
        // during the fetch runs its loop at level 2, and its clicks reach it.
        if (QThread::currentThread()->loopLevel() != nivel_) return false;
        // A Shortcut event is not a QInputEvent, so isInputEvent() alone would let an F3 pressed
        // during the wait run its action.
        return evento->isInputEvent() || evento->type() == QEvent::Shortcut ||
               evento->type() == QEvent::ShortcutOverride;
    }

private:
    const int nivel_ = QThread::currentThread()->loopLevel();
};

// A handler that waited for systemd held the event loop: the clicks and keys
// given meanwhile wait in the window system's queue and would run their
// actions again once it returns (a double click on "Iniciar Serviço" would
// start twice). They are fetched now (sync asks the window system for all it
// has queued) and delivered to nobody; other events go their way.
void DescartarEntradaRecebida() {
    FiltroEntrada filtro;
    // On the application object the filter sees the events of all objects in the GUI thread before
    // they do.
    QCoreApplication::instance()->installEventFilter(&filtro);
    QGuiApplication::sync();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::instance()->removeEventFilter(&filtro);
}

// The trial worker lives until the process ends; nobody stops it. It is
// created on a thread of its own (its connection may take ten attempts), and
// nothing its creation throws may leave that thread: an escaped exception
// ends the whole process.
void CriarTrabalhadorPadrao(Tform_configuracao_sem_parar::FalhaTrabalhador falhou) {
    std::thread([falhou = std::move(falhou)] {
        try {
            // Static, so that the worker outlives this short creating thread. If the creation
            // throws, nothing is assigned and a later attempt can fill it.
            static std::unique_ptr<TServicoThread> trabalhador;
            trabalhador = std::make_unique<TServicoThread>(false);
        } catch (const std::exception&) {
            falhou(std::current_exception());
        } catch (...) {
            // Wrapped because Protegido catches only std::exception: another type, rethrown on the
            // GUI thread, would pass through it into Qt.
            falhou(std::make_exception_ptr(plat::Exception("Erro desconhecido ao criar a thread do serviço")));
        }
    }).detach();
}

}  // namespace

// The click handler calls whatever function is held here. A replacement must report failure
// through the callback, and may do so from another thread.
std::function<void(Tform_configuracao_sem_parar::FalhaTrabalhador)> Tform_configuracao_sem_parar::CriarTrabalhador =
    CriarTrabalhadorPadrao;

// Only builds and connects the widgets; FormShow is the first to use the database and the service
// manager. ArquivoLog holds the function, not its result, so each log tick asks for the path
// again.
Tform_configuracao_sem_parar::Tform_configuracao_sem_parar(std::shared_ptr<plat::ServiceManager> gerenciador,
                                                           QWidget* parent)
    : QWidget(parent), ArquivoLog(GetArquivoLog), gerenciador_(std::move(gerenciador)) {
    setObjectName("form_configuracao_sem_parar");
    setWindowTitle(QStringLiteral("Configurador Integração Sem Parar"));
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(11);
    setFont(fonte);
    setFixedSize(719, 339);

    stsMessage = new QStatusBar(this);
    stsMessage->setObjectName("stsMessage");
    stsMessage->setSizeGripEnabled(false);
    stsMessage->setGeometry(0, 339 - 19, 719, 19);

    pageControl = new QTabWidget(this);
    pageControl->setObjectName("pageControl");
    pageControl->tabBar()->hide();
    pageControl->setDocumentMode(true);
    pageControl->setGeometry(0, 0, 719, 339 - 19);
    tsServico = new QWidget;
    tsServico->setObjectName("tsServico");
    pageControl->addTab(tsServico, QString());

    lbl8 = new QLabel(QStringLiteral("Configurações Serviço"), tsServico);
    lbl8->setObjectName("lbl8");
    QFont titulo(QStringLiteral("Arial"));
    titulo.setPixelSize(16);
    titulo.setBold(true);
    lbl8->setFont(titulo);
    lbl8->move(18, 14);
    lbl8->adjustSize();

    btnInstalar = Botao(tsServico, "btnInstalar", "Instalar Serviço", 39);
    btnDesinstalar = Botao(tsServico, "btnDesinstalar", "Desinstalar Serviço", 70);
    btnStart = Botao(tsServico, "btnStart", "Iniciar Serviço", 101);
    btnStop = Botao(tsServico, "btnStop", "Parar Serviço", 132);
    cxCbxAtualizarLog = new QCheckBox(QStringLiteral("Atualizar Log"), tsServico);
    cxCbxAtualizarLog->setObjectName("cxCbxAtualizarLog");
    cxCbxAtualizarLog->move(18, 163);
    cxCbxAtualizarLog->adjustSize();
    btnProcessoLeitura = Botao(tsServico, "btnProcessoLeitura", "Simular Leitura", 250);
    btnConexao = Botao(tsServico, "btnConexao", "Configura Conexão", 281);
    // Nothing is known of the service yet; the first reading of its state enables what applies.
    for (QPushButton* b : {btnInstalar, btnDesinstalar, btnStart, btnStop, btnConexao}) b->setEnabled(false);

    mmoLog = new QPlainTextEdit(tsServico);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setGeometry(131, 39, 577, 267);
    mmoLog->setReadOnly(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::NoWrap);

    actConfigurarServico = new QAction(QStringLiteral("F3 - Configurar Serviço"), this);
    actConfigurarServico->setObjectName("actConfigurarServico");
    actConfigurarServico->setShortcut(Qt::Key_F3);
    // No menu or toolbar holds the action, and its shortcut works only once it belongs to a
    // widget.
    addAction(actConfigurarServico);

    tmrLog = new QTimer(this);
    tmrLog->setObjectName("tmrLog");
    tmrLog->setInterval(1000);
    tmrLog->start();
    tmrServico = new QTimer(this);
    tmrServico->setObjectName("tmrServico");
    // Left stopped: btnStartClick and btnStopClick start it when there is something to wait for.
    tmrServico->setInterval(1000);

    auto liga = [this](QPushButton* b, void (Tform_configuracao_sem_parar::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { Protegido([this, handler] { (this->*handler)(); }); });
    };
    // A handler that may wait for systemd: what the user did meanwhile is dropped.
    auto ligaEspera = [this](auto* origem, auto sinal, void (Tform_configuracao_sem_parar::*handler)()) {
        connect(origem, sinal, this, [this, handler] {
            Protegido([this, handler] { (this->*handler)(); });
            // Comes after Protegido, so the input is also dropped when the handler failed and its
            // error box has been closed.
            DescartarEntradaRecebida();
        });
    };
    ligaEspera(btnInstalar, &QPushButton::clicked, &Tform_configuracao_sem_parar::btnInstalarClick);
    ligaEspera(btnDesinstalar, &QPushButton::clicked, &Tform_configuracao_sem_parar::btnDesinstalarClick);
    ligaEspera(btnStart, &QPushButton::clicked, &Tform_configuracao_sem_parar::btnStartClick);
    ligaEspera(btnStop, &QPushButton::clicked, &Tform_configuracao_sem_parar::btnStopClick);
    liga(btnProcessoLeitura, &Tform_configuracao_sem_parar::btnProcessoLeituraClick);
    liga(btnConexao, &Tform_configuracao_sem_parar::btnConexaoClick);
    connect(cxCbxAtualizarLog, &QCheckBox::toggled, this,
            [this] { Protegido([this] { cxCbxAtualizarLogPropertiesEditValueChanged(); }); });
    ligaEspera(actConfigurarServico, &QAction::triggered, &Tform_configuracao_sem_parar::actConfigurarServicoExecute);
    connect(tmrLog, &QTimer::timeout, this, [this] { Protegido([this] { tmrLogTimer(); }); });
    // A poll also asks systemd and may wait, so the timer gets the same treatment as the buttons.
    ligaEspera(tmrServico, &QTimer::timeout, &Tform_configuracao_sem_parar::tmrServicoTimer);
    // Unchecked at first, so the log timer waits for the show to tick the box.
    cxCbxAtualizarLogPropertiesEditValueChanged();
}

Tform_configuracao_sem_parar::~Tform_configuracao_sem_parar() = default;

// Keeps exceptions out of Qt's event loop: the log gets class and message, the box the message
// alone. Types not derived from std::exception pass through.
void Tform_configuracao_sem_parar::Protegido(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        GravarLogErro(plat::ClassAndMessage(e));
        plat::CurrentDialogs()->ShowMessage(e.what(), kTitulo, plat::DialogIcon::Error);
    }
}

void Tform_configuracao_sem_parar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The program's show only: a restore from the taskbar is not a new start.
    if (event->spontaneous() || mostrado_) return;
    // Set before FormShow, whose boxes run event loops in which another show could arrive.
    mostrado_ = true;
    // Centred on the screen: this window is the program's main window.
    if (QScreen* tela = screen()) {
        // The frame includes the title bar, and move() places the frame's corner, so centring the
        // frame centres what is seen.
        QRect moldura = frameGeometry();
        moldura.moveCenter(tela->availableGeometry().center());
        move(moldura.topLeft());
    }
    Protegido([this] { FormShow(); });
    DescartarEntradaRecebida();
}

void Tform_configuracao_sem_parar::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing this window ends the whole program, with code 0.
    gui::PedidoEncerrar(0);
}

// The order matters: an exception from the connection or from AcertaBanco skips the rest, so the
// log box stays unticked and the service buttons stay disabled until F3 asks for the state. The
// connection is kept in the window; AcertaBanco gets only a pointer to it.
void Tform_configuracao_sem_parar::FormShow() {
    FConexao = UtilsDB::getConexao(true, "getConexao1");
    AcertaBanco(FConexao.get());
    // The change of state fires toggled, which starts the log timer.
    cxCbxAtualizarLog->setChecked(true);
    // Lives to the end of the function, so the manager calls below belong to one action, the one
    // ActionExpired() asks about.
    const plat::ServiceAction acao(*gerenciador_);
    VerificaServico();
    // VerificaServico can return early without touching the buttons, so they are refreshed here
    // too.
    AtualizaBotoes();
}

// Asks first whether the service may be managed, then for its state, and stores the answer through
// the two setters. Errors from the manager are logged here and not passed on. Callers open a
// ServiceAction first.
void Tform_configuracao_sem_parar::VerificaServico() {
    // systemd already failed to answer in this action, which showed why.
    if (gerenciador_->ActionExpired()) return;
    bool podeGerenciar = false;
    try {
        podeGerenciar = gerenciador_->CanManage();
    } catch (const std::exception& e) {
        // systemd did not answer: as a manager that cannot be opened.
        GravarLogErro(plat::ClassAndMessage(e));
    }
    if (!podeGerenciar) {
        plat::CurrentDialogs()->MessageBox(
            "Kal Orm Demo Service is not installed.\r\nFavor executar como Administrador", kTitulo,
            plat::MessageBoxFlags::OK | plat::MessageBoxFlags::IconError);
        // The configuration mode's handler only queues the exit and returns, so the state is still
        // read below, unless the action has expired.
        gui::PedidoEncerrar(1);
        if (gerenciador_->ActionExpired()) return;
    }
    plat::ServiceState estado = plat::ServiceState::Unknown;
    try {
        estado = gerenciador_->State(kServico);
    } catch (const std::exception& e) {
        GravarLogErro(plat::ClassAndMessage(e));
        // A state that cannot be read counts as not installed, which leaves Install and the
        // connection button as the ones enabled.
        estado = plat::ServiceState::NotInstalled;
    }
    if (estado == plat::ServiceState::NotInstalled) {
        SetservicoInstalado(false);
        SetservicoStartado(false);
        return;
    }
    SetservicoInstalado(true);
    // Only Running counts as started; the pending states count as stopped. Unknown keeps the
    // earlier value.
    if (estado != plat::ServiceState::Unknown) SetservicoStartado(estado == plat::ServiceState::Running);
}

// While a start or stop is pending, everything here is disabled. Otherwise the flags decide:
// installed and running leaves only Stop and F3; installed and stopped gives Uninstall, Start, the
// connection button and F3. The trial button is left out because it depends on trabalhadorCriado_.
void Tform_configuracao_sem_parar::AtualizaBotoes() {
    const bool livre = !Pendente();
    btnInstalar->setEnabled(livre && !FservicoInstalado && !FservicoStartado);
    btnDesinstalar->setEnabled(livre && FservicoInstalado && !FservicoStartado);
    btnStart->setEnabled(livre && FservicoInstalado && !FservicoStartado);
    btnStop->setEnabled(livre && FservicoInstalado && FservicoStartado);
    btnConexao->setEnabled(livre && !FservicoStartado);
    actConfigurarServico->setEnabled(livre);
}

void Tform_configuracao_sem_parar::SetservicoInstalado(bool valor) {
    FservicoInstalado = valor;
    AtualizaBotoes();
}

// Also rewrites the status bar, so a message that has to stay must be shown after this call.
void Tform_configuracao_sem_parar::SetservicoStartado(bool valor) {
    FservicoStartado = valor;
    AtualizaBotoes();
    stsMessage->showMessage(valor ? QStringLiteral("Serviço em Execução") : QStringLiteral("Serviço Parado"));
}

bool Tform_configuracao_sem_parar::ExecutavelPresente(std::string& caminho) {
    caminho = plat::MapPath("C:\\Moskari\\Services\\Pumptagio\\Pumptagio");
    struct stat st {};
    // The regular-file test is needed because a directory can pass the execute check too. The path
    // is filled in even when the result is false.
    if (::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(caminho.c_str(), X_OK) == 0) return true;
    plat::CurrentDialogs()->MessageBox("Executavel não esta no caminho/nome padrão.\r\n" + caminho, kTitulo,
                                       plat::MessageBoxFlags::OK | plat::MessageBoxFlags::IconInformation);
    return false;
}

void Tform_configuracao_sem_parar::btnInstalarClick() {
    if (Pendente()) return;
    std::string caminho;
    if (!ExecutavelPresente(caminho)) return;
    const plat::ServiceAction acao(*gerenciador_);
    RegistrarServico(*gerenciador_, true, caminho, false);
    // Reads the state back instead of assuming that the registration worked.
    VerificaServico();
    if (gerenciador_->ActionExpired()) return;
    // Comes last, since recovery settings need an installed unit, and is skipped once the action
    // has expired.
    ConfigurarRecuperacaoServico(gerenciador_.get(), kServico);
}

void Tform_configuracao_sem_parar::btnDesinstalarClick() {
    if (Pendente()) return;
    std::string caminho;
    if (!ExecutavelPresente(caminho)) return;
    const plat::ServiceAction acao(*gerenciador_);
    RegistrarServico(*gerenciador_, false, caminho, false);
    // What the manager says now: a removal that failed leaves it installed.
    VerificaServico();
}

void Tform_configuracao_sem_parar::btnStartClick() {
    if (Pendente()) return;
    const plat::ServiceAction acao(*gerenciador_);
    try {
        // Taken before the start, as the baseline for tmrServicoTimer. If it was 2 and reads 3
        // once the unit runs, systemd has restarted it and the start counts as failed.
        reinicios_ = gerenciador_->RestartCount(kServico);
        gerenciador_->Start(kServico);
    } catch (const std::exception& e) {
        GravarLogErro(plat::ClassAndMessage(e));
        stsMessage->showMessage(QStringLiteral("Falha ao iniciar serviço"));
        return;
    }
    stsMessage->showMessage(QStringLiteral("Iniciando serviço "));
    // Set before AtualizaBotoes, which disables the buttons because of it. The flag for a started
    // service changes only when the timer sees the outcome.
    pendente_ = Pendencia::Iniciando;
    AtualizaBotoes();
    tmrServico->start();
}

void Tform_configuracao_sem_parar::btnStopClick() {
    if (Pendente()) return;
    const plat::ServiceAction acao(*gerenciador_);
    try {
        gerenciador_->Stop(kServico);
    } catch (const std::exception& e) {
        GravarLogErro(plat::ClassAndMessage(e));
        stsMessage->showMessage(QStringLiteral("Falha ao parar serviço"));
        // Leaves with nothing pending, so the buttons keep their state and Stop can be tried
        // again.
        return;
    }
    stsMessage->showMessage(QStringLiteral("Parando serviço "));
    pendente_ = Pendencia::Parando;
    AtualizaBotoes();
    tmrServico->start();
}

// One poll of a pending start or stop. While the state is the matching pending one it only adds a
// dot; any other state ends the wait and is judged a success or a failure. An exception from State
// leaves Unknown, which ends the wait as a failure.
void Tform_configuracao_sem_parar::tmrServicoTimer() {
    if (!Pendente()) {
        tmrServico->stop();
        return;
    }
    const bool iniciando = pendente_ == Pendencia::Iniciando;
    plat::ServiceState estado = plat::ServiceState::Unknown;
    // Starts equal to the baseline, so if the count cannot be read the state alone decides.
    long long reinicios = reinicios_;
    const plat::ServiceAction acao(*gerenciador_);
    try {
        estado = gerenciador_->State(kServico);
        // The count matters only once the start has settled, so ticks that just add a dot do not
        // ask for it.
        if (iniciando && estado != plat::ServiceState::StartPending) reinicios = gerenciador_->RestartCount(kServico);
    } catch (const std::exception& e) {
        GravarLogErro(plat::ClassAndMessage(e));
    }
    const plat::ServiceState esperando = iniciando ? plat::ServiceState::StartPending : plat::ServiceState::StopPending;
    if (estado == esperando) {
        // After two polls in StartPending the bar reads "Iniciando serviço ..".
        stsMessage->showMessage(stsMessage->currentMessage() + QLatin1Char('.'));
        return;
    }
    tmrServico->stop();
    // Cleared before the buttons are refreshed, or they would all stay disabled.
    pendente_ = Pendencia::Nenhuma;
    if (iniciando) {
        // A unit that died and is being restarted is not a successful start.
        if (estado == plat::ServiceState::Running && reinicios <= reinicios_) {
            stsMessage->showMessage(QStringLiteral("Serviço em execução"));
            SetservicoStartado(true);
        } else {
            // The started flag is unchanged after a failure, so the button that was pressed is
            // enabled again.
            AtualizaBotoes();
            stsMessage->showMessage(QStringLiteral("Falha ao iniciar serviço"));
        }
    } else if (estado == plat::ServiceState::Stopped) {
        stsMessage->showMessage(QStringLiteral("Serviço Parado Ok"));
        SetservicoStartado(false);
    } else {
        AtualizaBotoes();
        stsMessage->showMessage(QStringLiteral("Erro ao parar serviço"));
    }
}

void Tform_configuracao_sem_parar::btnConexaoClick() {
    if (Pendente()) return;
    Tform_configura_conexao janela(plat::MapPath("C:\\Moskari\\Conf\\PDVService.ini"), false, this);
    // exec() returns when the dialog closes, but its own event loop keeps this window's timers
    // running meanwhile.
    janela.exec();
}

void Tform_configuracao_sem_parar::btnProcessoLeituraClick() {
    // One worker per process: its state is process-wide.
    if (trabalhadorCriado_) return;
    // Set before the creation begins, so a second click does nothing. After a success it stays
    // set; only TrabalhadorFalhou clears it.
    trabalhadorCriado_ = true;
    btnProcessoLeitura->setEnabled(false);
    // The failure comes from the worker's thread: it is handed to this
    // window's thread, unless the window is gone by then.
    QPointer<Tform_configuracao_sem_parar> janela(this);
    CriarTrabalhador([janela](std::exception_ptr erro) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [janela, erro] {
                // Tested on the GUI thread, where the window is also destroyed, so it cannot
                // vanish between the test and the call.
                if (janela) janela->TrabalhadorFalhou(erro);
            },
            Qt::QueuedConnection);
    });
}

void Tform_configuracao_sem_parar::TrabalhadorFalhou(std::exception_ptr erro) {
    trabalhadorCriado_ = false;
    btnProcessoLeitura->setEnabled(true);
    // Rethrown inside Protegido so that a worker's failure is logged and shown like a button's.
    // The button is already enabled again when the box opens.
    Protegido([&] { std::rethrow_exception(erro); });
}

void Tform_configuracao_sem_parar::cxCbxAtualizarLogPropertiesEditValueChanged() {
    if (cxCbxAtualizarLog->isChecked())
        tmrLog->start();
    else
        tmrLog->stop();
}

// F3 reads the service's state afresh, which also picks up changes made outside this window.
void Tform_configuracao_sem_parar::actConfigurarServicoExecute() {
    if (Pendente()) return;
    const plat::ServiceAction acao(*gerenciador_);
    VerificaServico();
    pageControl->setCurrentWidget(tsServico);
}

void Tform_configuracao_sem_parar::tmrLogTimer() {
    if (pageControl->currentWidget() != tsServico || !cxCbxAtualizarLog->isChecked()) return;
    try {
        CarregarLog(ArquivoLog());
    } catch (const std::exception&) {
        // A file held by its writer: the next tick tries again.
    }
}

// Shows what cauda_ has read since the last call. A restart clears the view first, even when no
// lines come with it.
void Tform_configuracao_sem_parar::CarregarLog(const std::string& arquivo) {
    CaudaLog::Leitura leitura = cauda_.Ler(arquivo);
    if (leitura.recomecar) mmoLog->clear();
    if (!leitura.linhas) return;
    // appendPlainText begins a new paragraph, so each chunk starts on a line of its own.
    mmoLog->appendPlainText(TextoLog(*leitura.linhas));
    // Follows the log only when text arrived; a tick without new lines leaves the reader's scroll
    // position alone.
    mmoLog->moveCursor(QTextCursor::End);
    mmoLog->ensureCursorVisible();
}
