// The warnings report window.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "gui/uform_exibe_erros.h"

namespace {

// The form lives on the stack and is not shown or closed here: closing makes it free itself, which
// would destroy a stack object twice.
TEST(ExibeErroTest, Layout) {
    guitest::App();
    Tform_exibe_erro f;
    EXPECT_EQ(f.objectName().toStdString(), "form_exibe_erro");
    EXPECT_EQ(f.windowTitle().toStdString(), "Relatório de Advertências");
    EXPECT_EQ(f.size(), QSize(521, 312));
    EXPECT_EQ(f.font().family().toStdString(), "Tahoma");
    EXPECT_EQ(f.font().pixelSize(), 11);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Panel1 spans the 521-wide window and ends at its lower edge, 281 + 31 = 312; Panel2 ends at
    // the right one, 336 + 185 = 521.
    EXPECT_EQ(f.Panel1->geometry(), QRect(0, 281, 521, 31));
    EXPECT_EQ(f.Panel2->geometry(), QRect(336, 0, 185, 31));
    EXPECT_EQ(f.BitBtn2->parentWidget(), f.Panel2);
    EXPECT_EQ(f.BitBtn2->text().toStdString(), "&OK");
    EXPECT_EQ(f.BitBtn2->geometry(), QRect(102, 2, 75, 25));
    EXPECT_EQ(f.BitBtn2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(f.BitBtn2->icon().isNull());
    EXPECT_EQ(f.btnExportar->parentWidget(), f.Panel1);
    EXPECT_EQ(f.btnExportar->geometry(), QRect(8, 2, 75, 25));
    // isHidden rather than !isVisible: with the window unshown every child is invisible, but
    // isHidden tells that this button was hidden explicitly.
    EXPECT_TRUE(f.btnExportar->isHidden());
    EXPECT_EQ(f.tvErros->geometry(), QRect(8, 8, 505, 260));
    EXPECT_EQ(f.tvErros->indentation(), 19);
    EXPECT_EQ(f.ImageList1.size(), 3);
    EXPECT_EQ(f.dlgSaveTxt->defaultSuffix().toStdString(), "txt");
    EXPECT_EQ(f.dlgSaveTxt->nameFilters(), QStringList{"Arquivo (*.txt)"});
    // Built with the tree as its parent, so the tree owns the item and deletes it. It gives the
    // picture a row with an icon.
    auto* no = new QTreeWidgetItem(f.tvErros, QStringList{"Aviso de exemplo"});
    no->setIcon(0, f.ImageList1[1]);
    guitest::Screenshot(f, "exibe_erro");
}

TEST(ExibeErroTest, OkAndCloseFreeTheWindowAndExportDoesNothing) {
    guitest::App();
    for (bool porOk : {true, false}) {
        // QPointer turns null when the object is destroyed, which makes the self-deletion
        // observable without touching a dangling pointer.
        QPointer<Tform_exibe_erro> f = new Tform_exibe_erro;  // frees itself on close
        f->show();
        f->btnExportarClick();
        EXPECT_TRUE(f->isVisible());
        if (porOk)
            f->BitBtn2->click();
        else
            f->close();
        // No event loop runs in this test, so a deletion posted by deleteLater would stay pending;
        // this delivers it before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.isNull()) << porOk;
    }
}

}  // namespace
