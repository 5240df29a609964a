#pragma once
// The "Add Resolution Domain Dialog": how many nested layers of coarser resolution to build
// around a closed-volume rectangular domain, how thick the first is, how much thicker each
// further one grows and by which factor the resolution coarsens.  It changes nothing in the
// model; the caller reads the results after an accepted run.

#include <QDialog>

#include <memory>

namespace Ui {
class NestSeamDlgClass;
}

class AddNestSeamDlg : public QDialog {
    Q_OBJECT
public:
    AddNestSeamDlg(bool fieldUnits, QWidget* parent);
    ~AddNestSeamDlg() override;

    Ui::NestSeamDlgClass& form() { return *ui_; }

    // The results, 0 until the dialog is accepted.
    double firstLayerThickness() const { return firstLayerThickness_; }  // m [ft]
    double resolutionFactor() const { return resolutionFactor_; }
    double dimensionFactor() const { return dimensionFactor_; }
    int layers() const { return layers_; }

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    // A single layer has no layer outside the first, so no dimension factor to give.
    void on_numberOfLayersSb_valueChanged(int layers);

private:
    std::unique_ptr<Ui::NestSeamDlgClass> ui_;
    double firstLayerThickness_ = 0.0;
    double resolutionFactor_ = 0.0;
    double dimensionFactor_ = 0.0;
    int layers_ = 0;
};
