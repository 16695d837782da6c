#pragma once
// The configuration mode's window: installs, removes, starts and stops the
// service, opens the connection settings, runs a trial worker in this
// process and follows the service's log.
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "gui/CaudaLog.h"
#include "platform/PgConnection.h"
#include "platform/ServiceManager.h"

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;

class Tform_configuracao_sem_parar : public QWidget {
public:
    explicit Tform_configuracao_sem_parar(std::shared_ptr<plat::ServiceManager> gerenciador, QWidget* parent = nullptr);
    ~Tform_configuracao_sem_parar() override;

    QTabWidget* pageControl = nullptr;
    QWidget* tsServico = nullptr;
    QLabel* lbl8 = nullptr;
    QPushButton* btnInstalar = nullptr;
    QPushButton* btnDesinstalar = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QCheckBox* cxCbxAtualizarLog = nullptr;
    QPushButton* btnProcessoLeitura = nullptr;
    QPushButton* btnConexao = nullptr;
    QPlainTextEdit* mmoLog = nullptr;
    QStatusBar* stsMessage = nullptr;
    QAction* actConfigurarServico = nullptr;
    QTimer* tmrLog = nullptr;
    // Follows a start or stop until the state settles (1000 ms).
    QTimer* tmrServico = nullptr;

    std::unique_ptr<plat::PgConnection> FConexao;
    bool FservicoInstalado = false;
    bool FservicoStartado = false;

    // Starts the trial worker; `falhou` may be called from any thread with
    // what the worker's creation threw. A test puts a recorder here.
    using FalhaTrabalhador = std::function<void(std::exception_ptr)>;
    static std::function<void(FalhaTrabalhador falhou)> CriarTrabalhador;
    // Where the log tail reads (GetArquivoLog unless a test points elsewhere).
    std::function<std::string()> ArquivoLog;

    void FormShow();
    void btnInstalarClick();
    void btnDesinstalarClick();
    void btnStartClick();
    void btnStopClick();
    void btnConexaoClick();
    void btnProcessoLeituraClick();
    void cxCbxAtualizarLogPropertiesEditValueChanged();
    void actConfigurarServicoExecute();
    void tmrLogTimer();
    // One read of the service state while a start or stop is pending.
    void tmrServicoTimer();
    // The trial worker could not be created: its error is shown as any
    // handler's, and "Simular Leitura" may be tried again.
    void TrabalhadorFalhou(std::exception_ptr erro);
    bool Pendente() const { return pendente_ != Pendencia::Nenhuma; }

    void VerificaServico();
    void AtualizaBotoes();
    void SetservicoInstalado(bool valor);
    void SetservicoStartado(bool valor);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Pendencia { Nenhuma, Iniciando, Parando };
    // Runs a handler; what it throws shows in an error box.
    void Protegido(const std::function<void()>& handler);
    bool ExecutavelPresente(std::string& caminho);
    void TerminarPendencia(bool sucesso, const char* textoSucesso, const char* textoFalha, bool iniciado);
    void CarregarLog(const std::string& arquivo);

    std::shared_ptr<plat::ServiceManager> gerenciador_;
    Pendencia pendente_ = Pendencia::Nenhuma;
    long long reinicios_ = 0;
    bool mostrado_ = false;
    bool trabalhadorCriado_ = false;
    CaudaLog cauda_;
};
