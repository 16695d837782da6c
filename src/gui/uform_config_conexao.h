#pragma once
// The connection settings window: connects to a server by address and port,
// lists its databases, creates one, and saves the choice into the
// connection settings file (or, in configurator mode, into the sibling
// product's file).
#include <QDialog>
#include <memory>
#include <string>

#include "platform/IniFile.h"
#include "platform/PgConnection.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

class Tform_configura_conexao : public QDialog {
public:
    Tform_configura_conexao(const std::string& vCaminhoIni, bool bModoConfigurador, QWidget* parent = nullptr);
    ~Tform_configura_conexao() override;

    QTabWidget* pageControl = nullptr;
    QLabel* lbl8 = nullptr;
    QLabel* lblIp = nullptr;
    QLabel* lblPorta = nullptr;
    QLineEdit* edtIp = nullptr;
    QLineEdit* edtPorta = nullptr;
    QPushButton* btnConectar = nullptr;
    QLabel* lblNomeBanco = nullptr;
    QPushButton* btnNovoBanco = nullptr;
    QComboBox* cbbNomeBanco = nullptr;
    QPushButton* btnGravar = nullptr;
    // cdsBancos ("datname", 60 characters) as an item model; dsBancos is the combo's view of it.
    QStandardItemModel* cdsBancos = nullptr;

    std::unique_ptr<plat::IniFile> ini;
    bool bConfigurador = false;

    void FormShow();
    void btnConectarClick();
    void btnNovoBancoClick();
    void btnGravarClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<plat::PgConnection> Conectar(const std::string& banco);
    void Protegido(const std::function<void()>& handler);
    bool mostrado_ = false;
    bool fechando_ = false;
};

// A name the window accepts for a new database: ASCII letters, digits and
// underscores, not beginning with a digit, at most 63 characters.
bool NomeBancoValido(const std::string& nome);
