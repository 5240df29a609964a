#pragma once
// The "Stress-Conductivity Dialog": one (stress, conductivity) point of a proppant curve, in
// the model's units.  OK checks both numbers and writes them into the point.

#include <QDialog>
#include <QPair>

#include <memory>

namespace Ui {
class StressConductivityDlg;
}

class StressConductivityDlg : public QDialog {
    Q_OBJECT
public:
    // The point is borrowed and written only by a successful OK.
    StressConductivityDlg(QPair<double, double>* point, bool fieldUnits, QWidget* parent);
    ~StressConductivityDlg() override;

    Ui::StressConductivityDlg& form() { return *ui_; }

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();

private:
    std::unique_ptr<Ui::StressConductivityDlg> ui_;
    QPair<double, double>* point_;  // borrowed
};
