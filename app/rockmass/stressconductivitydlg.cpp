/*
 * Shows the point's two numbers in exponent form with five decimals and lets the user change them;
 * fieldUnits changes only the units in the labels. The borrowed point is written on OK, after both
 * fields pass the range check, and Cancel leaves it as it was.
 */
#include "stressconductivitydlg.h"

#include "fieldchecks.h"
#include "ui_stressconductivitydlg.h"

StressConductivityDlg::StressConductivityDlg(QPair<double, double>* point, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::StressConductivityDlg>()), point_(point) {
    ui_->setupUi(this);
    ui_->stressEdt->setText(rockmass::exponentForm(point->first, 5));
    ui_->conductivityEdt->setText(rockmass::exponentForm(point->second, 5));
    ui_->stressLbl->setText(fieldUnits ? QStringLiteral("Stress (psi)") : QStringLiteral("Stress (MPa)"));
    ui_->conductivityLbl->setText(fieldUnits ? QStringLiteral("Conductivity (mD.ft)")
                                             : QStringLiteral("Conductivity (m^2.m)"));
    rockmass::attachRange(ui_->stressEdt, 0.0, 1e20, 5);
    rockmass::attachRange(ui_->conductivityEdt, 0.0, 1e20, 5);
}

StressConductivityDlg::~StressConductivityDlg() = default;

void StressConductivityDlg::on_cancelBt_clicked() { reject(); }

void StressConductivityDlg::on_okBt_clicked() {
    // Both fields are checked before either is written, so a bad number leaves the whole point
    // unchanged and the dialog open.
    if (!rockmass::checkRanges(this, {{ui_->conductivityEdt, QStringLiteral("Conductivity")},
                                      {ui_->stressEdt, QStringLiteral("Stress")}}))
        return;
    point_->first = rockmass::numberOf(ui_->stressEdt);
    point_->second = rockmass::numberOf(ui_->conductivityEdt);
    accept();
}
