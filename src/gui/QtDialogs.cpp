/*
 * Shows message and input boxes through Qt for callers that know only the platform's own types.
 * Requests are translated into Qt buttons, icons and text, the box runs inside RunOnGuiThread, and
 * the answer is translated back into a variable captured by reference. Both dialog methods
 * therefore depend on that call returning only after the box has closed.
 */
#include "gui/QtDialogs.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "gui/LinhaUnica.h"
#include "gui/QtMainThread.h"

namespace gui {
namespace {

// Line breaks are reduced to a single LF for message and prompt text; a CR standing alone is left
// as it is.
QString Texto(const std::string& s) {
    QString t = QString::fromStdString(s);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QMessageBox::StandardButton BotaoQt(plat::DialogButton b) {
    switch (b) {
        case plat::DialogButton::OK:
            return QMessageBox::Ok;
        case plat::DialogButton::Cancel:
            return QMessageBox::Cancel;
        case plat::DialogButton::Abort:
            return QMessageBox::Abort;
        case plat::DialogButton::Retry:
            return QMessageBox::Retry;
        case plat::DialogButton::Ignore:
            return QMessageBox::Ignore;
        case plat::DialogButton::Yes:
            return QMessageBox::Yes;
        case plat::DialogButton::No:
            return QMessageBox::No;
        // Try Again and Continue are mapped here only to complete the switch: MessageBox creates
        // those two itself and does not ask for their Qt equivalents.
        case plat::DialogButton::TryAgain:
            return QMessageBox::Retry;
        case plat::DialogButton::Continue:
            return QMessageBox::Ignore;
    }
    // Reached only by a value outside the enumeration, which then becomes a plain OK button.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconeQt(plat::DialogIcon i) {
    switch (i) {
        case plat::DialogIcon::None:
            return QMessageBox::NoIcon;
        case plat::DialogIcon::Information:
            return QMessageBox::Information;
        case plat::DialogIcon::Warning:
            return QMessageBox::Warning;
        case plat::DialogIcon::Error:
            return QMessageBox::Critical;
        case plat::DialogIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// Tells by Qt's platform plugin name whether windows would be drawn where nobody sees them; the
// comparison is exact and case-sensitive.
bool PlataformaSemTela() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

plat::DialogResult QtDialogs::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    const plat::MessageBoxStyle estilo = plat::DecodeMessageBoxFlags(flags);
    // A refused style shows no box at all, and the caller gets Other.
    if (estilo.refused) return plat::DialogResult::Other;
    plat::DialogResult resultado = plat::DialogResult::Other;
    RunOnGuiThread([&] {
        QMessageBox caixa(IconeQt(estilo.icon), QString::fromStdString(caption), Texto(text));
        // Pairs each Qt button with the platform button it stands for, in the order of
        // estilo.buttons. The default index and the search for the clicked button both rely on
        // this list.
        std::vector<std::pair<QAbstractButton*, plat::DialogButton>> botoes;
        for (plat::DialogButton b : estilo.buttons) {
            // Try Again and Continue share Qt's Retry and Ignore roles: give them their own buttons.
            QAbstractButton* qb = (b == plat::DialogButton::TryAgain)
                                      ? caixa.addButton(QStringLiteral("Tentar novamente"), QMessageBox::AcceptRole)
                                  : (b == plat::DialogButton::Continue)
                                      ? caixa.addButton(QStringLiteral("Continuar"), QMessageBox::AcceptRole)
                                      : caixa.addButton(BotaoQt(b));
            botoes.emplace_back(qb, b);
        }
        // The index counts from zero: with Yes, No and Cancel, a value of 1 selects No. An index
        // past the end leaves the choice of default to Qt.
        if (estilo.defaultButton < botoes.size())
            caixa.setDefaultButton(qobject_cast<QPushButton*>(botoes[estilo.defaultButton].first));
        if (estilo.topMost) caixa.setWindowFlag(Qt::WindowStaysOnTopHint);
        caixa.exec();
        // The answer is found by button pointer, not by exec's return value, because the two
        // custom buttons have no standard Qt code. If nothing matches and there is no Cancel
        // button, the result stays Other.
        for (const auto& [qb, b] : botoes)
            if (caixa.clickedButton() == qb) resultado = plat::ResultOf(b);
        // Closed without a button: as Cancel when the box has one.
        if (!caixa.clickedButton())
            for (const auto& [qb, b] : botoes)
                if (b == plat::DialogButton::Cancel) resultado = plat::DialogResult::Cancel;
    });
    return resultado;
}

std::optional<std::string> QtDialogs::InputBox(const std::string& caption, const std::string& prompt,
                                               const std::string& initialText) {
    std::optional<std::string> resposta;
    RunOnGuiThread([&] {
        QInputDialog caixa;
        caixa.setWindowTitle(QString::fromStdString(caption));
        caixa.setLabelText(Texto(prompt));
        caixa.setTextValue(QString::fromStdString(initialText));
        // Its answer may become a settings value: one line only.
        if (auto* linha = caixa.findChild<QLineEdit*>()) AceitarUmaLinha(linha);
        // An accepted empty field returns an empty string, while a cancelled or closed dialog
        // returns no value, so callers can tell the two apart.
        if (caixa.exec() == QDialog::Accepted) resposta = caixa.textValue().toStdString();
    });
    return resposta;
}

}  // namespace gui
