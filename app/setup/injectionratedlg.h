#pragma once
// One interval of a borehole's injection-rate schedule: its stage, start and finish times,
// initial and final rates and proppant concentrations.  Save checks that the interval ends
// after it starts and only then writes the row it was given.

#include <QDialog>

#include <memory>

namespace Ui {
class InjectionRateDlgClass;
}
namespace voduzavavedur {
struct InjectionRate;
struct ZvBorehole;
} // namespace voduzavavedur

class InjectionRateDlg : public QDialog {
    Q_OBJECT
public:
    // borehole (may be null): the stage names it offers.
    InjectionRateDlg(bool geometryEditable, const voduzavavedur::ZvBorehole* borehole,
                     voduzavavedur::InjectionRate* rate, bool fieldUnits, QWidget* parent);
    ~InjectionRateDlg() override;

    Ui::InjectionRateDlgClass& form() { return *ui_; }

private slots:
    void on_saveBt_clicked();
    void on_cancelBt_clicked();

private:
    std::unique_ptr<Ui::InjectionRateDlgClass> ui_;
    voduzavavedur::InjectionRate* rate_;
};
