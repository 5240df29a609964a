#pragma once
// The modal dialog that writes an export grid file through the kernel: the file, the box the
// grid covers, the edge of its cubic blocks and two options.  The kernel's status texts fill
// the results box and its progress the bar; Cancel sets the flag the kernel polls.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class CreateExportGridDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class CreateExportGridDlg : public QDialog {
    Q_OBJECT
public:
    // owner is not used; lastPath (borrowed) is the remembered directory of the file dialog;
    // model (borrowed) gives the initial extent and the unit labels.
    CreateExportGridDlg(QObject* owner, QString* lastPath, voduzavavedur::ModelData* model, QWidget* parent);
    ~CreateExportGridDlg() override;

private slots:
    void on_browseBt_clicked();
    void on_createtBt_clicked();
    void on_cancelBt_clicked();
    void on_cancelExportBt_clicked(bool);
    void on_updateStatus_emitted(const QString& msg, int perc);
    void on_resetProgressBar_emitted(int maximum);

protected:
    // Done and Escape do not close the dialog while the kernel is still writing.
    void reject() override;

private:
    bool validateInput();
    void setBusy(bool busy);

    std::unique_ptr<Ui::CreateExportGridDlgClass> ui_;
    QString* lastPath_;                // borrowed
    voduzavavedur::ModelData* model_;  // borrowed
    bool cancelRequested_ = false;
    bool creating_ = false;            // a kernel call is running
};
