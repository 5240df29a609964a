#pragma once
// The rules that the seam dialog and the CAD-layer dialog's seam section share: their pore
// pressure rows and the Carter coefficients of the chosen rock material. Both forms name these
// widgets alike.

#include "modeldata/modeldata.h"

#include <QString>
#include <QWidget>

#include <initializer_list>

// The gradient rows follow the gradient switch.
template <typename Form>
void enableSeamPressureGradientRows(Form& ui, bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui.gradientPresDsb, ui.gradPresElevelDsp, ui.presGradElevationLbl,
                                                      ui.presGradElevRefPointLbl})
        w->setEnabled(on);
}

// The pressure rows follow the pressure switch, the gradient rows both switches.
template <typename Form>
void enableSeamPressureRows(Form& ui, bool active) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui.resetJointsPresureChk, ui.resetMatrixPressureChk,
                                                      ui.constPresDsb, ui.constantPressureLbl, ui.gradientPressureChk})
        w->setEnabled(active);
    enableSeamPressureGradientRows(ui, active && ui.gradientPressureChk->isChecked());
}

// The Carter leak-off and spurt-loss coefficients of the material, in the model's units, in
// the form's two labels; nothing changes for a material the model does not have.
template <typename Form>
void showSeamCarterCoefficients(Form& ui, const voduzavavedur::ModelData& model, const QString& material) {
    const auto rock = model.rockProperties.find(material.toStdString());
    if (rock == model.rockProperties.end()) return;
    const QString leakOff = QString::number(rock->second.carterLeakOffCoefficient, 'e', 5);
    const QString spurt = QString::number(rock->second.carterSpurtLossCoefficient, 'e', 5);
    if (model.useFieldUnits) {
        ui.carterLeakOffCoefLbl->setText(QStringLiteral("Carter leak-off coefficient:   %1  ft/sqrt(sec)").arg(leakOff));
        ui.carterSpurrLossCoefLbl->setText(QStringLiteral("Carter spurr-loss coefficient: %1  ft").arg(spurt));
    } else {
        ui.carterLeakOffCoefLbl->setText(QStringLiteral("Carter leak-off coefficient:    %1 m/sqrt(sec)").arg(leakOff));
        ui.carterSpurrLossCoefLbl->setText(QStringLiteral("Carter spurr-loss coefficient:  %1 m").arg(spurt));
    }
}
