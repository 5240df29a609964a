/*
 * Copies one station into the form and, on Save, copies the form back into the same station. The
 * caller keeps ownership and has to keep the station alive while the dialog is in use. The unit
 * flag changes label texts only, and no number is converted.
 */
#include "wellgeometrysegmentdlg.h"

#include "ui_wellgeometrysegmentdlg.h"

#include "modeldata/wellgeometry.h"

WellGeometrySegmentDlg::WellGeometrySegmentDlg(voduzavavedur::ModelData*, voduzavavedur::TvdMdSegment* segment,
                                               bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::WellGeometrySegmentDlgClass>()), segment_(segment) {
    ui_->setupUi(this);
    ui_->measuredDepthDsb->setValue(segment->measuredDepth);
    ui_->azimuthDsb->setValue(segment->azimuth);
    ui_->deviationDsb->setValue(segment->inclination);
    ui_->tvDepthDsb->setValue(segment->trueVerticalDepth);
    ui_->northingDsb->setValue(segment->northing);
    ui_->eastingDsb->setValue(segment->easting);
    // The unit goes only into the labels of the four lengths; the two angle labels do not depend
    // on it.
    const QString unit = fieldUnits ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    ui_->measuredDepthLbl->setText(QStringLiteral("Depth %1").arg(unit));
    ui_->tvDepthLbl->setText(QStringLiteral("Depth %1").arg(unit));
    ui_->northingLbl->setText(QStringLiteral("N/-S %1").arg(unit));
    ui_->eastingLbl->setText(QStringLiteral("E/-W %1").arg(unit));
}

WellGeometrySegmentDlg::~WellGeometrySegmentDlg() = default;

void WellGeometrySegmentDlg::on_saveBt_clicked() {
    // This is the only place that writes to the station, so Cancel leaves it exactly as it was
    // passed in.
    segment_->measuredDepth = ui_->measuredDepthDsb->value();
    segment_->trueVerticalDepth = ui_->tvDepthDsb->value();
    segment_->azimuth = ui_->azimuthDsb->value();
    segment_->inclination = ui_->deviationDsb->value();
    segment_->easting = ui_->eastingDsb->value();
    segment_->northing = ui_->northingDsb->value();
    accept();
}

void WellGeometrySegmentDlg::on_cancelBt_clicked() { reject(); }
