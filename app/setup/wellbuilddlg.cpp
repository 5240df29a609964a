#include "wellbuilddlg.h"

#include "ui_wellbuilddlg.h"

#include "gravik005_64/dialogservice.h"

WellBuildDlg::WellBuildDlg(bool fieldUnits, bool usesGlobalCoordinate, double east, double north, double top,
                           const QString& name)
    : QDialog(nullptr), ui_(std::make_unique<Ui::WellBuildDlgClass>()) {
    ui_->setupUi(this);
    ui_->globalCordinateCkb->setChecked(usesGlobalCoordinate);
    ui_->eastStartDsb->setValue(east);
    ui_->northStartDsb->setValue(north);
    ui_->upStartDsb->setValue(top);
    ui_->nameEdt->setText(name);
    ui_->coordinatesGb->setTitle(fieldUnits ? QStringLiteral("Coordinates (ft)") : QStringLiteral("Coordinates (m)"));
}

WellBuildDlg::~WellBuildDlg() = default;

QString WellBuildDlg::wellName() const { return ui_->nameEdt->text(); }
bool WellBuildDlg::useMeasureDepth() const { return ui_->useMeasureDepthRb->isChecked(); }
bool WellBuildDlg::usesGlobalCoordinate() const { return ui_->globalCordinateCkb->isChecked(); }
double WellBuildDlg::east() const { return ui_->eastStartDsb->value(); }
double WellBuildDlg::north() const { return ui_->northStartDsb->value(); }
double WellBuildDlg::top() const { return ui_->upStartDsb->value(); }
double WellBuildDlg::rotationAngle() const { return ui_->rotationDsb->value(); }
bool WellBuildDlg::deleteBuiltData() const { return ui_->deleteWellTrajectoryBuiltDataChk->isChecked(); }

void WellBuildDlg::on_okBt_clicked() {
    const QString name = ui_->nameEdt->text();
    if (name.isEmpty() || name.contains(QLatin1Char('-'))) {
        didodave::warning(this, QStringLiteral("Invalid Entry"),
                          name.isEmpty() ? QStringLiteral("You must enter a Well Trajectory name")
                                         : QStringLiteral("Well Trajectory name cannot contain character '-'"));
        ui_->nameEdt->setFocus();
        return;
    }
    accept();
}

void WellBuildDlg::on_cancelBt_clicked() { reject(); }
