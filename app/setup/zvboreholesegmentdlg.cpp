/*
 * Loads one segment into the form, keeps the enabled fields in line with the chosen type and
 * options, and writes the form back into the same segment. Data goes in once, in the constructor,
 * and comes out through storeRecord, either on Save after validateInput has passed or just before
 * a cluster is added. The cluster table works on the same segment, and whether it has clusters
 * decides which types can be chosen. Types are numbered 0 for plain, 1 for open hole and 2 for
 * perforation tunnels.
 */
#include "zvboreholesegmentdlg.h"

#include "ui_zvboreholesegmentdlg.h"

#include "clusterguiitem.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {
// Six significant digits without trailing zeros, for limits quoted in messages: 45.0 gives "45"
// and 63.43494 gives "63.4349".
QString general(double value) { return QString::number(value, 'g', 6); }
} // namespace

// The radius is copied, so a later change at the caller is not seen while the dialog is open; a
// null pointer gives 0.2. The segment is kept by pointer and must not be null and must outlive the
// dialog's use of it.
ZvBoreholeSegmentDlg::ZvBoreholeSegmentDlg(bool geometryEditable, voduzavavedur::ModelData* model,
                                           voduzavavedur::Segment* segment, const double* boreholeRadius,
                                           bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ZvBoreholeSegmentDlgClass>()), segment_(segment),
      boreholeRadius_(boreholeRadius != nullptr ? *boreholeRadius : 0.2), geometryEditable_(geometryEditable),
      model_(model) {
    ui_->setupUi(this);
    clusterItem_ = new ClusterGuiItem(geometryEditable_, model_, fieldUnits, this);
    connect(ui_->clusterTableView, &QAbstractItemView::doubleClicked, clusterItem_,
            qOverload<const QModelIndex&>(&ClusterGuiItem::editRow));
    // The cluster table gets the same segment pointer, so the list it edits is the one that
    // enableTypeButtons tests and Save sorts.
    clusterItem_->segment = segment_;
    clusterItem_->defaultRadius = boreholeRadius_;
    clusterItem_->setView(ui_->clusterTableView);
    clusterItem_->populate();

    const voduzavavedur::Segment& s = *segment_;
    ui_->eastStartDsb->setValue(s.startEast);
    ui_->northStartDsb->setValue(s.startNorth);
    ui_->upStartDsb->setValue(s.startUp);
    ui_->eastEndDsb->setValue(s.endEast);
    ui_->northEndDsb->setValue(s.endNorth);
    ui_->upEndDsb->setValue(s.endUp);

    enableTypeButtons();
    QRadioButton* types[] = {ui_->boreholeRbt, ui_->openHoleCompletionRbt, ui_->perforationTunnelsRbt};
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is off
    // while the three states are set. The array order must match the type numbers. A stored type
    // outside 0 to 2 leaves all three unchecked, which validateInput and storeRecord then treat as
    // plain.
    for (QRadioButton* b : types) b->setAutoExclusive(false);
    for (int i = 0; i < 3; ++i) types[i]->setChecked(s.type == i);
    for (QRadioButton* b : types) b->setAutoExclusive(true);

    ui_->noTunnelsDsb->setValue(s.tunnelsPerLength);
    ui_->perfTunnelLengthDsb->setValue(s.tunnelLength);
    ui_->perfTunnelShiftAngleDsb->setValue(s.tunnelPhasing);
    ui_->perfTunnelInitialOrientationDsb->setValue(s.tunnelInitialOrientation);
    ui_->perfTunnelRadiusDsb->setValue(s.tunnelRadius);
    ui_->perfTunnelStageEdt->setText(s.stageName);
    ui_->noTunnelsPlaneDsb->setValue(s.tunnelsPerPlane);
    ui_->vorstalDesignActiveCkb->setChecked(s.vorstalActive);
    ui_->vorstalDistanceMainTunnelDsb->setValue(s.vorstalCentralTunnelDistance);
    ui_->vorstalAngleDsb->setValue(s.vorstalAngle);
    ui_->vorstalInclinedTunRadiusDsb->setValue(s.vorstalInclinedTunnelRadius);
    ui_->perfTunnelRadiusAtTipDsb->setValue(s.tunnelTipRadius);
    ui_->removeMaterialBetweenTunnelsChk->setChecked(s.vorstalRemoveMaterial);
    // A completion without a bottom radius starts from the borehole's.
    ui_->openHoleBottomRadiusDsb->setValue(s.openHoleBottomRadius == 0.0 ? boreholeRadius_ : s.openHoleBottomRadius);
    ui_->openHoleTopRadiusDsb->setValue(s.openHoleTopRadius);

    ui_->linerInstallInterfaceChk->setChecked(s.linerInstallInterface);
    ui_->linerInterfaceApertureDsb->setValue(s.linerInterfaceAperture);
    ui_->linerThicknessLbDsb->setValue(s.linerThickness);
    ui_->linerResolutionDsb->setValue(s.linerResolution);
    ui_->linerInstallCementChk->setChecked(s.linerInstallCement);
    ui_->linerCementThicknessLbDsb->setValue(s.linerCementThickness);

    // setChecked does not emit clicked, so the type's enable states must be applied by hand. The
    // range test is needed because applyType uses the type as an index into its tabs.
    if (s.type >= 0 && s.type <= 2) applyType(s.type, true);
    // Must come after the values are loaded: setting the liner thickness can run its valueChanged
    // slot, which sets these same widgets while the cement box does not yet hold the segment's
    // flag.
    ui_->linerInterfaceApertureDsb->setEnabled(s.linerInstallInterface);
    ui_->linerInterfaceApertureLbl->setEnabled(s.linerInstallInterface);
    ui_->linerCementThicknessLbDsb->setEnabled(s.linerInstallCement);
    ui_->linerCementThicknessLbl->setEnabled(s.linerInstallCement);
    ui_->vorstalDesignPropGb->setEnabled(s.vorstalActive);

    // Has to follow the type setup above and covers only the segment's ends and the cluster
    // buttons; liner, tunnel and stage entries are not touched by this lock.
    for (QWidget* w : {static_cast<QWidget*>(ui_->eastStartDsb), static_cast<QWidget*>(ui_->northStartDsb),
                       static_cast<QWidget*>(ui_->upStartDsb), static_cast<QWidget*>(ui_->eastEndDsb),
                       static_cast<QWidget*>(ui_->northEndDsb), static_cast<QWidget*>(ui_->upEndDsb),
                       static_cast<QWidget*>(ui_->clusterAddBt), static_cast<QWidget*>(ui_->clusterDeleteBt),
                       static_cast<QWidget*>(ui_->clusterCloneBt)})
        w->setEnabled(geometryEditable_);

    // Only the captions follow the unit system; the numbers are loaded and stored without
    // conversion. Thicknesses and open-hole radii use inches where lengths use feet, while in
    // metric both are metres.
    const QString length = fieldUnits ? QStringLiteral("ft") : QStringLiteral("m");
    const QString small = fieldUnits ? QStringLiteral("in") : QStringLiteral("m");
    ui_->startLocationGb->setTitle(QStringLiteral("Start location (%1)").arg(length));
    ui_->endLocationGb->setTitle(QStringLiteral("End location (%1)").arg(length));
    ui_->linerThicknessLbl->setText(QStringLiteral("Casing wall thickness (%1)").arg(small));
    ui_->linerResolutionLbl->setText(fieldUnits ? QStringLiteral("Liner Resolution (ft)")
                                                : QStringLiteral("Liner Resolution (cm)"));
    ui_->linerCementThicknessLbl->setText(QStringLiteral("Cement Thickness (%1)").arg(small));
    ui_->linerInterfaceApertureLbl->setText(QStringLiteral("Interface Aperture (%1)").arg(length));
    ui_->noTunnelsLbl->setText(fieldUnits ? QStringLiteral("Number of tunnels per foot")
                                          : QStringLiteral("Number of tunnels per meter"));
    ui_->perfTunnelLengthLbl->setText(QStringLiteral("Length (%1)").arg(length));
    ui_->perfTunnelRadiusLbl->setText(QStringLiteral("Radius at borehole center (%1)").arg(length));
    ui_->perfTunnelRadiusAtTipLbl->setText(QStringLiteral("Radius at tip (%1)").arg(length));
    ui_->vorstalDistanceMainTunnelLbl->setText(QStringLiteral("Distance from central tunnel (%1)").arg(length));
    ui_->vorstalInclinedTunRadiusLbl->setText(fieldUnits ? QStringLiteral("Radius inclined tunnels (ft)")
                                                         : QStringLiteral("Radius inclined tunnels(m)"));
    ui_->openHoleCompletionGb->setTitle(QStringLiteral("Radius (%1)").arg(small));
}

ZvBoreholeSegmentDlg::~ZvBoreholeSegmentDlg() = default;

// Clusters go with the plain type only, so a segment that has them cannot be switched to another
// type until the last one is deleted. Called again after the cluster list shrinks or grows by
// cloning.
void ZvBoreholeSegmentDlg::enableTypeButtons() {
    const bool noClusters = segment_->clusters.empty();
    ui_->openHoleCompletionRbt->setEnabled(noClusters);
    ui_->perforationTunnelsRbt->setEnabled(noClusters);
}

// Comparing with "on" gives both cases in one expression. For type 2 and true, plain and openHole
// are false and tunnels is true; for type 2 and false, the three values are reversed. The stage
// field belongs to types 1 and 2, since plain segments carry their stages in the clusters.
void ZvBoreholeSegmentDlg::applyType(int type, bool on) {
    const bool plain = (type == 0) == on;
    const bool openHole = (type == 1) == on;
    const bool tunnels = (type == 2) == on;
    ui_->linerPropertiesGb->setEnabled(plain);
    ui_->perforationTunnelsGb->setEnabled(tunnels);
    ui_->openHoleCompletionGb->setEnabled(openHole);
    ui_->stageLbl->setEnabled(!plain);
    ui_->perfTunnelStageEdt->setEnabled(!plain);
    ui_->clusterGb->setEnabled(plain);
    if (on) {
        // Indexed by type, so the order must stay 0, 1, 2 and callers must pass nothing else.
        QWidget* tabs[] = {ui_->boreholeTab, ui_->openHoleCompletionTab, ui_->perforationTunnelsTab};
        ui_->segmentTypeTab->setCurrentWidget(tabs[type]);
    }
}

void ZvBoreholeSegmentDlg::storeRecord() {
    voduzavavedur::Segment& s = *segment_;
    s.startEast = ui_->eastStartDsb->value();
    s.startNorth = ui_->northStartDsb->value();
    s.startUp = ui_->upStartDsb->value();
    s.endEast = ui_->eastEndDsb->value();
    s.endNorth = ui_->northEndDsb->value();
    s.endUp = ui_->upEndDsb->value();
    // Falls back to plain when neither of the other two buttons is checked.
    s.type = ui_->perforationTunnelsRbt->isChecked() ? 2 : ui_->openHoleCompletionRbt->isChecked() ? 1 : 0;
    s.stageName = ui_->perfTunnelStageEdt->text();
    s.linerInstallInterface = ui_->linerInstallInterfaceChk->isChecked();
    s.linerInterfaceAperture = ui_->linerInterfaceApertureDsb->value();
    s.linerThickness = ui_->linerThicknessLbDsb->value();
    s.linerResolution = ui_->linerResolutionDsb->value();
    s.linerInstallCement = ui_->linerInstallCementChk->isChecked();
    s.linerCementThickness = ui_->linerCementThicknessLbDsb->value();
    s.tunnelsPerLength = ui_->noTunnelsDsb->value();
    s.tunnelLength = ui_->perfTunnelLengthDsb->value();
    s.tunnelPhasing = ui_->perfTunnelShiftAngleDsb->value();
    s.tunnelInitialOrientation = ui_->perfTunnelInitialOrientationDsb->value();
    s.tunnelRadius = ui_->perfTunnelRadiusDsb->value();
    // The cast cuts off any fraction, so 4.7 would be stored as 4.
    s.tunnelsPerPlane = static_cast<int>(ui_->noTunnelsPlaneDsb->value());
    s.tunnelTipRadius = ui_->perfTunnelRadiusAtTipDsb->value();
    s.vorstalActive = ui_->vorstalDesignActiveCkb->isChecked();
    s.vorstalCentralTunnelDistance = ui_->vorstalDistanceMainTunnelDsb->value();
    s.vorstalAngle = ui_->vorstalAngleDsb->value();
    s.vorstalInclinedTunnelRadius = ui_->vorstalInclinedTunRadiusDsb->value();
    s.vorstalRemoveMaterial = ui_->removeMaterialBetweenTunnelsChk->isChecked();
    s.openHoleTopRadius = ui_->openHoleTopRadiusDsb->value();
    s.openHoleBottomRadius = ui_->openHoleBottomRadiusDsb->value();
}

// Checks only the fields of the chosen type and stops at the first failure, with the focus on the
// field concerned. It changes nothing in the segment, and it must run before storeRecord, because
// the last check compares the form with the ends still held there.
bool ZvBoreholeSegmentDlg::validateInput() {
    auto refuse = [this](QWidget* focus, const QString& text) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), text);
        focus->setFocus();
        return false;
    };
    const QString greaterThan = QStringLiteral("Field '%1' must have a value greater than 0.0");
    const QString belowRadius = QStringLiteral("Field '%1' must have a value less than the borehole radius (%2)");
    if (ui_->perforationTunnelsRbt->isChecked()) {
        if (ui_->noTunnelsDsb->value() == 0.0)
            return refuse(ui_->noTunnelsDsb, QStringLiteral("Field '%1' must have a value greater than 0")
                                                 .arg(ui_->noTunnelsLbl->text()));
        if (ui_->perfTunnelLengthDsb->value() == 0.0)
            return refuse(ui_->perfTunnelLengthDsb, greaterThan.arg(QStringLiteral("Perforation Tunnel Length")));
        if (ui_->perfTunnelRadiusDsb->value() == 0.0)
            return refuse(ui_->perfTunnelRadiusDsb, greaterThan.arg(QStringLiteral("Perforation Tunnel Radius")));
        // The inclined-tunnel entries are checked only while the design is active, although
        // storeRecord saves them either way.
        if (ui_->vorstalDesignActiveCkb->isChecked()) {
            const double distance = ui_->vorstalDistanceMainTunnelDsb->value();
            if (distance == 0.0)
                return refuse(ui_->vorstalDistanceMainTunnelDsb,
                              greaterThan.arg(QStringLiteral("Vorstal Distance from central tunnel")));
            const double angle = ui_->vorstalAngleDsb->value();
            if (angle == 0.0)
                return refuse(ui_->vorstalAngleDsb,
                              QStringLiteral("Field 'Vorstal Angle' must have a value greater than 0.0 and less than 90.0 degrees"));
            // The largest angle is the arctangent of tunnel length over distance, turned from
            // radians into degrees. With length 1 and distance 1 that is 0.7854 / 0.01745 = 45
            // degrees, so 50 is refused; with length 2 and distance 1 the limit is about 63.43.
            // The zero test on the distance above keeps the division valid.
            const double largest = std::atan(ui_->perfTunnelLengthDsb->value() / distance) / 0.017453292519943295;
            if (angle > largest)
                return refuse(ui_->vorstalAngleDsb,
                              QStringLiteral("Field 'Vorstal Angle' must have a value less than %1 degrees").arg(general(largest)));
        }
    } else if (ui_->openHoleCompletionRbt->isChecked()) {
        if (ui_->openHoleBottomRadiusDsb->value() <= 0.0)
            return refuse(ui_->openHoleBottomRadiusDsb,
                          QStringLiteral("Open-hole comletion 'End (Bottom) radius' field must have a value greater than 0.0"));
        if (ui_->openHoleTopRadiusDsb->value() <= 0.0)
            return refuse(ui_->openHoleTopRadiusDsb,
                          QStringLiteral("Open-hole comletion 'Start (Top) radius' field must have a value greater than 0.0"));
        if (ui_->linerResolutionDsb->value() >= model_->modelResolution)
            return refuse(ui_->linerResolutionDsb,
                          QStringLiteral("Field '%1' must have a value less than the model resolution size (%2)")
                              .arg(ui_->linerResolutionLbl->text(), general(model_->modelResolution)));
    } else {
        // The limit itself is refused: with a borehole radius of 0.2, a wall of 0.2 fails and 0.19
        // passes. The same holds for the cement below.
        if (ui_->linerThicknessLbDsb->value() >= boreholeRadius_)
            return refuse(ui_->linerThicknessLbDsb,
                          belowRadius.arg(ui_->linerThicknessLbl->text(), general(boreholeRadius_)));
        if (ui_->linerCementThicknessLbDsb->value() >= boreholeRadius_)
            return refuse(ui_->linerCementThicknessLbDsb,
                          belowRadius.arg(ui_->linerCementThicknessLbl->text(), general(boreholeRadius_)));
        // A ticked box counts only while it is enabled. The thickness slot disables it when the
        // wall thickness becomes 0 but leaves the tick, and without the second test a leftover
        // tick would demand an aperture.
        if (ui_->linerInstallInterfaceChk->isChecked() && ui_->linerInstallInterfaceChk->isEnabled() &&
            ui_->linerInterfaceApertureDsb->value() <= 0.0)
            return refuse(ui_->linerInterfaceApertureDsb, greaterThan.arg(ui_->linerInterfaceApertureLbl->text()));
        if (ui_->linerInstallCementChk->isChecked() && ui_->linerInstallCementChk->isEnabled() &&
            ui_->linerCementThicknessLbDsb->value() <= 0.0)
            return refuse(ui_->linerCementThicknessLbDsb, greaterThan.arg(ui_->linerCementThicknessLbl->text()));
    }

    // Clusters are placed by their distance from the segment start, so moving either end can move
    // them. The question is skipped when there are no clusters or all six coordinates are exactly
    // equal; any answer but Save counts as a refusal and keeps the dialog open.
    const voduzavavedur::Segment& s = *segment_;
    const bool unmoved = ui_->eastStartDsb->value() == s.startEast && ui_->northStartDsb->value() == s.startNorth &&
                         ui_->upStartDsb->value() == s.startUp && ui_->eastEndDsb->value() == s.endEast &&
                         ui_->northEndDsb->value() == s.endNorth && ui_->upEndDsb->value() == s.endUp;
    if (unmoved || s.clusters.empty()) return true;
    return didodave::warning(this, QStringLiteral("SEGMENT START and/or END location have changed!"),
                             QStringLiteral("The existing cluster(s) location for this segment may need to be updated.\n"
                                            "Press 'Save'   to accept the segment change or \n"
                                            "Press 'Cancel' to return to the dialog."),
                             QMessageBox::Save | QMessageBox::Cancel) == QMessageBox::Save;
}

void ZvBoreholeSegmentDlg::on_saveBt_clicked() {
    if (!validateInput()) return;
    storeRecord();
    // Puts the clusters in order along the segment, so distances 30, 10, 20 become 10, 20, 30.
    // Clusters at equal distances may end up in either order.
    std::sort(segment_->clusters.begin(), segment_->clusters.end(), [](const auto& a, const auto& b) {
        return a.distanceFromSegmentStart < b.distanceFromSegmentStart;
    });
    accept();
}

void ZvBoreholeSegmentDlg::on_cancelBt_clicked() { reject(); }

// This write skips validateInput, so the segment may hold unchecked entries until Save. The
// segment table passes in a copy and drops it on Cancel.
void ZvBoreholeSegmentDlg::on_clusterAddBt_clicked() {
    // The cluster dialog places the new cluster on the ends shown here.
    storeRecord();
    clusterItem_->add();
    ui_->openHoleCompletionRbt->setEnabled(false);
    ui_->perforationTunnelsRbt->setEnabled(false);
}

// Deleting the last cluster makes the open-hole and tunnel types available again.
void ZvBoreholeSegmentDlg::on_clusterDeleteBt_clicked() {
    clusterItem_->deleteSelectedRows();
    enableTypeButtons();
}

void ZvBoreholeSegmentDlg::on_clusterCloneBt_clicked() {
    clusterItem_->cloneSelectedRows();
    enableTypeButtons();
}

// The clicked signal comes from the user and not from setChecked, so these three slots do not run
// while the constructor loads the form.
void ZvBoreholeSegmentDlg::on_boreholeRbt_clicked(bool checked) { applyType(0, checked); }
void ZvBoreholeSegmentDlg::on_openHoleCompletionRbt_clicked(bool checked) { applyType(1, checked); }
void ZvBoreholeSegmentDlg::on_perforationTunnelsRbt_clicked(bool checked) { applyType(2, checked); }

void ZvBoreholeSegmentDlg::on_linerInstallInterfaceChk_clicked(bool checked) {
    ui_->linerInterfaceApertureDsb->setEnabled(checked);
    ui_->linerInterfaceApertureLbl->setEnabled(checked);
}

void ZvBoreholeSegmentDlg::on_linerInstallCementChk_clicked(bool checked) {
    ui_->linerCementThicknessLbDsb->setEnabled(checked);
    ui_->linerCementThicknessLbl->setEnabled(checked);
}

// Without a wall there is nothing to attach cement or an interface to, so 0 disables both options.
// Any other value enables the two check boxes, but each number field only if its own box is
// ticked: at 0.01 with cement unticked, the cement box can be used and its thickness cannot.
void ZvBoreholeSegmentDlg::on_linerThicknessLbDsb_valueChanged(double value) {
    const bool thick = value != 0.0;
    ui_->linerInstallCementChk->setEnabled(thick);
    ui_->linerCementThicknessLbl->setEnabled(thick);
    ui_->linerInstallInterfaceChk->setEnabled(thick);
    ui_->linerInterfaceApertureLbl->setEnabled(thick);
    ui_->linerCementThicknessLbDsb->setEnabled(thick && ui_->linerInstallCementChk->isChecked());
    ui_->linerInterfaceApertureDsb->setEnabled(thick && ui_->linerInstallInterfaceChk->isChecked());
}

// The constructor sets the same state from the stored flag, as loading the box does not emit
// clicked.
void ZvBoreholeSegmentDlg::on_vorstalDesignActiveCkb_clicked(bool checked) { ui_->vorstalDesignPropGb->setEnabled(checked); }
