#pragma once
// The depletion-domain dialog: one region of pore-pressure depletion (a reference point, a
// height, two radii and a pressure drop, optionally tied to a seam layer) of the model's list.
// Values are edited in the model's units.  Save checks the entries and writes the record into
// the list itself; while a lattice model exists it is disabled.

#include <QDialog>

#include <memory>

namespace Ui {
class DepletionSpecDlgClass;
}
namespace voduzavavedur {
class ModelData;
}

class DepletionSpecDlg : public QDialog {
    Q_OBJECT
public:
    // index: -1 for a new domain, else its position in the model's depletion-domain list.
    DepletionSpecDlg(bool noModel, voduzavavedur::ModelData* model, int index, bool fieldUnits, QWidget* parent);
    ~DepletionSpecDlg() override;

    Ui::DepletionSpecDlgClass& form() { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    // A seam layer takes the height and the coordinate system of its seam.
    void on_layersCb_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui::DepletionSpecDlgClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    int index_;
};
