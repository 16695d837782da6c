#pragma once
// The warnings report window: a stay-on-top dialog whose tree lists what the
// caller put in it; OK or a close frees it. It fills nothing by itself.
#include <QDialog>
#include <QPointer>

class QFileDialog;
class QFrame;
class QPushButton;
class QTreeWidget;

class Tform_exibe_erro : public QDialog {
public:
    // No parent, so it gets its own taskbar entry; it is centred on `principal`.
    explicit Tform_exibe_erro(QWidget* principal = nullptr);

    // Open to callers: they fill the tree with icons from the image list.
    QTreeWidget* tvErros = nullptr;
    QList<QIcon> ImageList1;  // information, warning, error

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btnExportar = nullptr;
    QFileDialog* dlgSaveTxt = nullptr;

    void BitBtn2Click();
    void btnExportarClick();

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> principal_;
};
