#pragma once
// The modal dialog that writes an export grid file through the kernel: the file, the box the
// grid covers, the edge of its cubic blocks and two options.  The kernel's status texts fill
// the results box and its progress the bar; Cancel sets the flag the kernel polls.

#include "dialogs/gridfiledlgbase.h"

#include <QString>

#include <memory>

namespace Ui {
class CreateExportGridDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class CreateExportGridDlg : public GridFileDlgBase {
    Q_OBJECT
public:
    // owner is not used; lastPath (borrowed) is the remembered directory of the file dialog;
    // model (borrowed) gives the initial extent and the unit labels.
    CreateExportGridDlg(QObject* owner, QString* lastPath, voduzavavedur::ModelData* model, QWidget* parent);
    ~CreateExportGridDlg() override;

private slots:
    void on_createtBt_clicked();

private:
    bool validateInput();

    std::unique_ptr<Ui::CreateExportGridDlgClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
};
