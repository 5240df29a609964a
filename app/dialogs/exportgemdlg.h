#pragma once
// The modal dialog that writes a structured grid file for a reservoir simulator through the
// kernel: NI x NJ x NK cubic blocks of the given edge, laid from the West, North and Bottom
// corner eastwards, southwards and upwards.  The kernel's status texts fill the results box
// and its progress the bar; Cancel sets the flag the kernel polls.

#include "dialogs/gridfiledlgbase.h"

#include <QString>

#include <memory>

namespace Ui {
class ExportGemDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class ExportGemDlg : public GridFileDlgBase {
    Q_OBJECT
public:
    // lastPath (borrowed) is the remembered directory of the file dialog; model (borrowed)
    // selects the unit texts.
    ExportGemDlg(QString* lastPath, voduzavavedur::ModelData* model, QWidget* parent);
    ~ExportGemDlg() override;

private slots:
    void on_createtBt_clicked();

private:
    std::unique_ptr<Ui::ExportGemDlgClass> ui_;
};
