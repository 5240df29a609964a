#pragma once
// The modal dialog that asks for the resolution domains to wrap around every perforation tunnel:
// the first domain's resolution and radius factor, how many nested domains and how radius and
// resolution grow outward, and the flat-joint settings of the domains.  It changes no model
// data; the caller reads the values after an accepted run.

#include <QDialog>

#include <memory>

namespace Ui {
class AddPerfTunnelResolutionDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class AddPerfTunnelResolutionDlg : public QDialog {
    Q_OBJECT
public:
    // Only the model's resolution is read: the first domain starts at half of it.
    AddPerfTunnelResolutionDlg(const voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~AddPerfTunnelResolutionDlg() override;

    bool usesFlatJoint = false;
    int contactPoints = 3;
    double diskRadiusMultiplier = 0.5;
    int domainCount = 1;
    double resolution = 20.0;
    double radiusFactor = 5.0;
    double outerRadiusFactor = 2.0;
    double resolutionFactor = 1.33;

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_numberOfResolutionsSb_valueChanged(int count);
    void on_flatJointChk_toggled(bool on);

private:
    std::unique_ptr<Ui::AddPerfTunnelResolutionDlgClass> ui_;
};
