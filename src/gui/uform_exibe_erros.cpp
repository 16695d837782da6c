/*
 * Builds a fixed-size, stay-on-top dialog around a tree that starts empty and is filled by the
 * caller, with icons taken from the widget style. The constructor places the children by absolute
 * coordinates and connects the buttons to their handlers. Each show made by the program passes
 * through showEvent to FormShow, which centres the window. Closing it also destroys it, so it must
 * be created with new and its pointer dropped afterwards.
 */
#include "gui/uform_exibe_erros.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>

Tform_exibe_erro::Tform_exibe_erro(QWidget* principal) : QDialog(nullptr), principal_(principal) {
    setObjectName("form_exibe_erro");
    setWindowTitle(QStringLiteral("Relatório de Advertências"));
    // Single border with only the system menu, kept above the other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);  // the close frees it
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(11);
    setFont(fonte);
    // No layout manager is used: the numbers below repeat 521 and 312, so a new size must be
    // carried into them by hand.
    setFixedSize(521, 312);

    QStyle* estilo = style();
    ImageList1 = {estilo->standardIcon(QStyle::SP_MessageBoxInformation),
                  estilo->standardIcon(QStyle::SP_MessageBoxWarning),
                  estilo->standardIcon(QStyle::SP_MessageBoxCritical)};

    tvErros = new QTreeWidget(this);
    tvErros->setObjectName("tvErros");
    tvErros->setGeometry(8, 8, 505, 260);
    tvErros->setIndentation(19);
    tvErros->setHeaderHidden(true);
    tvErros->setFrameShadow(QFrame::Plain);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 312 - 31, 521, 31);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    // Coordinates are relative to the parent: the panel starts at 521 - 185 = 336, so the OK
    // button spans 336 + 102 = 438 to 513, level with the tree's right edge (8 + 505).
    Panel2->setGeometry(521 - 185, 0, 185, 31);

    BitBtn2 = new QPushButton(QStringLiteral("&OK"), Panel2);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(102, 2, 75, 25);
    BitBtn2->setCursor(Qt::PointingHandCursor);
    BitBtn2->setIcon(estilo->standardIcon(QStyle::SP_DialogOkButton));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    btnExportar = new QPushButton(QStringLiteral("Exportar"), Panel1);
    btnExportar->setObjectName("btnExportar");
    btnExportar->setGeometry(8, 2, 75, 25);
    btnExportar->setIcon(estilo->standardIcon(QStyle::SP_DialogSaveButton));
    btnExportar->hide();
    connect(btnExportar, &QPushButton::clicked, this, [this] { btnExportarClick(); });

    dlgSaveTxt = new QFileDialog(this);
    dlgSaveTxt->setObjectName("dlgSaveTxt");
    dlgSaveTxt->setDefaultSuffix(QStringLiteral("txt"));
    dlgSaveTxt->setNameFilter(QStringLiteral("Arquivo (*.txt)"));
    dlgSaveTxt->setAcceptMode(QFileDialog::AcceptSave);

    // Tab order: OK first.
    setTabOrder(BitBtn2, tvErros);
}

void Tform_exibe_erro::BitBtn2Click() { close(); }

// The export is left empty: the button stays hidden.
void Tform_exibe_erro::btnExportarClick() {}

void Tform_exibe_erro::FormShow() {
    // The QPointer turns null if that window is destroyed first; the screen's free area is then
    // used, or a 1024x768 rectangle when there is no screen.
    const QRect area =
        principal_ ? principal_->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    move(area.center() - rect().center());
}

void Tform_exibe_erro::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, such as a restore after minimising; skipping
    // them keeps the place the user moved the window to.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}
