#pragma once
// The modal dialog that writes a structured grid file for a reservoir simulator through the
// kernel: NI x NJ x NK cubic blocks of the given edge, laid from the West, North and Bottom
// corner eastwards, southwards and upwards.  The kernel's status texts fill the results box
// and its progress the bar; Cancel sets the flag the kernel polls.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class ExportGemDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class ExportGemDlg : public QDialog {
    Q_OBJECT
public:
    // lastPath (borrowed) is the remembered directory of the file dialog; model (borrowed)
    // selects the unit texts.
    ExportGemDlg(QString* lastPath, voduzavavedur::ModelData* model, QWidget* parent);
    ~ExportGemDlg() override;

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
    void setBusy(bool busy);

    std::unique_ptr<Ui::ExportGemDlgClass> ui_;
    QString* lastPath_;  // borrowed
    bool cancelRequested_ = false;
    bool creating_ = false;
};
