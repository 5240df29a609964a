/*
 * Asks for the settings of nested resolution domains and hands the answers over in its public
 * members. The constructor puts the domain defaults into the widgets and runs the two change slots
 * once so that the enabled fields match. The OK slot alone copies widgets back to members, so
 * after a cancel they still hold the starting values.
 */
#include "dialogs/addperftunnelresolutiondlg.h"

#include "ui_addperftunnelresolutiondlg.h"

#include "modeldata/modeldata.h"

AddPerfTunnelResolutionDlg::AddPerfTunnelResolutionDlg(const voduzavavedur::ModelData* model, bool fieldUnits,
                                                       QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AddPerfTunnelResolutionDlgClass>()) {
    ui_->setupUi(this);
    // Replaces the header's default: a model resolution of 30 starts the dialog at 15.
    resolution = 0.5 * model->modelResolution;
    ui_->resolutionDsb->setValue(resolution);
    ui_->radiusFactorDsb->setValue(radiusFactor);
    ui_->resolutionLbl->setText(fieldUnits ? QStringLiteral("Resolution (ft)") : QStringLiteral("Resolution (cm)"));
    ui_->numberOfResolutionsSb->setValue(domainCount);
    ui_->outerRadiusFactorDsb->setValue(outerRadiusFactor);
    ui_->resolutionFactorDsb->setValue(resolutionFactor);
    // Run by hand because setValue with the value already shown emits no signal, which would leave
    // the growth fields as the form has them.
    on_numberOfResolutionsSb_valueChanged(ui_->numberOfResolutionsSb->value());
    // The flat-joint widgets are not filled from the members; they start with the form's values.
    on_flatJointChk_toggled(ui_->flatJointChk->isChecked());
}

AddPerfTunnelResolutionDlg::~AddPerfTunnelResolutionDlg() = default;

void AddPerfTunnelResolutionDlg::on_numberOfResolutionsSb_valueChanged(int count) {
    // The growth factors matter only from the second domain on.
    const bool nested = count > 1;
    for (QWidget* w : {static_cast<QWidget*>(ui_->outerRadiusFactorLbl), static_cast<QWidget*>(ui_->outerRadiusFactorDsb),
                       static_cast<QWidget*>(ui_->resolutionFactorLbl), static_cast<QWidget*>(ui_->resolutionFactorDsb)})
        w->setEnabled(nested);
}

void AddPerfTunnelResolutionDlg::on_flatJointChk_toggled(bool on) {
    ui_->fjDiskRadiusMultiplierDsb->setEnabled(on);
    ui_->fjNumberContactPointsSb->setEnabled(on);
}

void AddPerfTunnelResolutionDlg::on_okButton_clicked() {
    usesFlatJoint = ui_->flatJointChk->isChecked();
    diskRadiusMultiplier = ui_->fjDiskRadiusMultiplierDsb->value();
    contactPoints = ui_->fjNumberContactPointsSb->value();
    domainCount = ui_->numberOfResolutionsSb->value();
    resolution = ui_->resolutionDsb->value();
    radiusFactor = ui_->radiusFactorDsb->value();
    outerRadiusFactor = ui_->outerRadiusFactorDsb->value();
    resolutionFactor = ui_->resolutionFactorDsb->value();
    accept();
}

void AddPerfTunnelResolutionDlg::on_cancelButton_clicked() { reject(); }
