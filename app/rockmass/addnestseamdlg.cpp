/*
 * Collects four numbers from a form and hands them over through getters that keep their values
 * until OK passes its check. The layer count decides whether the dimension factor can be edited.
 */
#include "addnestseamdlg.h"

#include "ui_addnestseamdlg.h"

#include "gravik005_64/dialogservice.h"

AddNestSeamDlg::AddNestSeamDlg(bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::NestSeamDlgClass>()) {
    ui_->setupUi(this);
    ui_->firstLayerDimensionLbl->setText(fieldUnits ? QStringLiteral("First layer thickness (ft)")
                                                    : QStringLiteral("First layer thickness (m)"));
    // setupUi connects the slots after it has set the starting values, so the factor box is
    // matched to the layer count by hand.
    on_numberOfLayersSb_valueChanged(ui_->numberOfLayersSb->value());
}

AddNestSeamDlg::~AddNestSeamDlg() = default;

void AddNestSeamDlg::on_numberOfLayersSb_valueChanged(int layers) { ui_->dimensionFactorDsb->setEnabled(layers > 1); }

void AddNestSeamDlg::on_cancelButton_clicked() { reject(); }

void AddNestSeamDlg::on_okButton_clicked() {
    if (ui_->dimensionFactorDsb->value() == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"),
                          QStringLiteral("Please enter a value greater than 0.0 for 'Dimension Factor' field'"));
        ui_->dimensionFactorDsb->setFocus();
        return;
    }
    // Copied past the check, so a refused OK keeps the earlier results.
    firstLayerThickness_ = ui_->firstLayerDimensionDsb->value();
    resolutionFactor_ = ui_->resolutionFactorDsb->value();
    dimensionFactor_ = ui_->dimensionFactorDsb->value();
    layers_ = ui_->numberOfLayersSb->value();
    accept();
}
