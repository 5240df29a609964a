/*
 * Edits one resolution domain through widgets that the constructor fills from the record and that
 * save reads back into a new record. Two switches decide the layout: the plane and volume buttons
 * go through resolutionSpecificationTypeChanged, and the shape list goes through applyShapeLayout.
 * Both set the width and triangle fields, so the later call wins and their order matters. Nothing
 * reaches the model before the checks in on_saveBt_clicked have passed.
 */
#include "resolutionspecdlg.h"

#include "datasetchanges.h"
#include "setuppictures.h"
#include "ui_resolutionspecdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QPixmap>

#include <algorithm>

using voduzavavedur::ResolutionSpecification;

namespace {

// Display names of the shape codes.
QString shapeText(int code) {
    // These texts are also the search keys for the shape list, so the spelling has to stay the
    // same here, in the list and in each comparison. An unknown code gives an empty text, which
    // selects no entry.
    switch (code) {
    case ResolutionSpecification::Rectangular: return QStringLiteral("Retangular");
    case ResolutionSpecification::Cylinder: return QStringLiteral("Cylinder");
    case ResolutionSpecification::Triangular: return QStringLiteral("Triangular");
    default: return {};
    }
}

} // namespace

ResolutionSpecDlg::ResolutionSpecDlg(bool, voduzavavedur::ModelData* model, int index, bool fieldUnits,
                                     QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ResolutionSpec>()), model_(model), index_(index),
      fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    {
        const QSignalBlocker quiet(ui_->shapeCb);
        // Triangles come only from data files; the user chooses between box and cylinder.
        for (const QString& shape : QStringLiteral("Retangular,Cylinder,Triangular").split(QLatin1Char(',')))
            if (!shape.contains(QStringLiteral("Triangular"))) ui_->shapeCb->addItem(shape);
    }
    ResolutionSpecification r;
    const int count = static_cast<int>(model_->resolutionSpecifications.size());
    // An index outside the list is treated like -1, and index_ is set to -1 so that save needs to
    // test only its sign. With three domains in the list the new one is named 4.
    const bool adding = index_ < 0 || index_ >= count;
    if (adding) {
        index_ = -1;
        r.name = QString::number(count + 1);
    } else {
        r = model_->resolutionSpecifications[index_];
    }
    // The maximum goes in before the value, because a spin box cuts a value down to its current
    // limit. A domain can therefore not be coarser than the model: at a model resolution of 50 the
    // limit is 50 and a new domain starts at 25.
    ui_->resolutionDsb->setMaximum(model_->modelResolution);
    // These blockers last until the constructor ends, so filling the form does not run the slots;
    // the layout is set by the two explicit calls further down.
    const QSignalBlocker quietShape(ui_->shapeCb);
    const QSignalBlocker quietPlane(ui_->infinitePlaneRbt);
    const QSignalBlocker quietVolume(ui_->closedVolumeRbt);
    ui_->refEastDsb->setValue(r.originEast);
    ui_->refNorthDsb->setValue(r.originNorth);
    ui_->refUpDsb->setValue(r.originUp);
    ui_->dipDsb->setValue(r.dip);
    ui_->dipDirDsb->setValue(r.dipDirection);
    ui_->thicknessDsb->setValue(r.thickness);
    // For a cylinder the width is an arc in degrees, hence the limit of 360; here too the limit
    // has to precede the value.
    ui_->widthDsb->setMaximum(r.shape == ResolutionSpecification::Cylinder ? 360.0 : 1e7);
    ui_->widthDsb->setValue(r.width);
    ui_->lengthDsb->setValue(r.length);
    ui_->point1X->setValue(r.point1X);
    ui_->point1Y->setValue(r.point1Y);
    ui_->point1Z->setValue(r.point1Z);
    ui_->point2X->setValue(r.point2X);
    ui_->point2Y->setValue(r.point2Y);
    ui_->point2Z->setValue(r.point2Z);
    ui_->resolutionDsb->setValue(adding ? model_->modelResolution / 2.0 : r.localResolution);
    ui_->resolutionDomainNameEdt->setText(r.name);
    ui_->shapeCb->setCurrentIndex(
        ui_->shapeCb->findText(shapeText(r.shape), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->infinitePlaneRbt->setChecked(r.seamType != ResolutionSpecification::ClosedVolume);
    ui_->closedVolumeRbt->setChecked(r.seamType == ResolutionSpecification::ClosedVolume);
    ui_->globalCordinateCkb->setChecked(r.usesGlobalCoordinate);
    ui_->flatJointChk->setChecked(false);
    ui_->flatJointModelGb->hide();
    const int type = r.seamType == ResolutionSpecification::ClosedVolume ? 1 : 0;
    // The type comes first because it switches the triangle fields off for both types; the shape
    // call after it turns them on again for a triangle and corrects the width field. The other way
    // round a triangle's points would stay disabled.
    resolutionSpecificationTypeChanged(type);
    applyShapeLayout(r.shape, type != 0);
    ui_->fjDiskRadiusMultiplierDsb->setEnabled(r.usesFlatJointModel);
    ui_->fjNumberContactPointsSb->setEnabled(r.usesFlatJointModel);

    const auto pick = [fieldUnits](const char* si, const char* field) {
        return QString::fromLatin1(fieldUnits ? field : si);
    };
    ui_->refPointAndOrientationGb->setTitle(
        pick("Reference point (m) and orientation (degree)", "Reference point (ft) and orientation (degree)"));
    ui_->geometryGb->setTitle(pick("Geometry (m)", "Geometry (ft)"));
    ui_->trianglePointsGb->setTitle(
        pick("Triangle points (m). Counter-clockwise direction", "Triangle points (ft). Counter-clockwise direction"));
    ui_->resolutionLbl->setText(pick("Resolution (cm)", "Resolution (ft)"));
}

ResolutionSpecDlg::~ResolutionSpecDlg() = default;

int ResolutionSpecDlg::shapeCode() const {
    const QString text = ui_->shapeCb->currentText();
    if (text == QStringLiteral("Cylinder")) return ResolutionSpecification::Cylinder;
    if (text == QStringLiteral("Triangular")) return ResolutionSpecification::Triangular;
    return ResolutionSpecification::Rectangular;
}

void ResolutionSpecDlg::applyShapeLayout(int shape, bool widthEnabled) {
    const bool triangle = shape == ResolutionSpecification::Triangular;
    const bool cylinder = shape == ResolutionSpecification::Cylinder;
    if (!triangle) {
        ui_->heightLbl->setText(cylinder ? QStringLiteral("Diameter (D)") : QStringLiteral("Thickenss/Height (H)"));
        ui_->widthLbl->setText(cylinder ? QStringLiteral("Arc (a)") : QStringLiteral("Width (W)"));
        ui_->widthDsb->setMaximum(cylinder ? 360.0 : 1e7);
    }
    // A cylinder needs its arc whatever the caller passes, a triangle has no width, and a box
    // follows widthEnabled.
    const bool width = triangle ? false : (cylinder || widthEnabled);
    ui_->heightLbl->setEnabled(!triangle);
    ui_->thicknessDsb->setEnabled(!triangle);
    ui_->widthLbl->setEnabled(width);
    ui_->widthDsb->setEnabled(width);
    for (QWidget* w : ui_->trianglePointsGb->findChildren<QWidget*>()) w->setEnabled(triangle);
    const char* picture = triangle ? setuppictures::kSeamTriangle : cylinder ? setuppictures::kSeamCylinder
                                                                              : setuppictures::kSeamBox;
    ui_->typePicture->setPixmap(QPixmap(QString::fromLatin1(picture)));
}

void ResolutionSpecDlg::resolutionSpecificationTypeChanged(int type) {
    if (type == 0) {
        const QSignalBlocker quiet(ui_->shapeCb);
        ui_->shapeCb->setCurrentIndex(ui_->shapeCb->findText(QStringLiteral("Retangular")));
        applyShapeLayout(ResolutionSpecification::Rectangular, false);
    }
    const bool closed = type == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->lengthLabel, ui_->lengthDsb, ui_->shapeLbl, ui_->shapeCb,
                                                      ui_->widthLbl, ui_->widthDsb})
        w->setEnabled(closed);
    for (QWidget* w : ui_->trianglePointsGb->findChildren<QWidget*>()) w->setEnabled(false);
}

// Switching the type toggles both buttons, so this slot and the next one both run; each reads its
// own button, they arrive at the same type, and the second call changes nothing further.
void ResolutionSpecDlg::on_infinitePlaneRbt_toggled(bool) {
    resolutionSpecificationTypeChanged(ui_->infinitePlaneRbt->isChecked() ? 0 : 1);
}

void ResolutionSpecDlg::on_closedVolumeRbt_toggled(bool) {
    resolutionSpecificationTypeChanged(ui_->closedVolumeRbt->isChecked() ? 1 : 0);
}

void ResolutionSpecDlg::on_shapeCb_currentIndexChanged(int) {
    applyShapeLayout(shapeCode(), ui_->closedVolumeRbt->isChecked());
}

void ResolutionSpecDlg::on_flatJointChk_toggled(bool checked) {
    ui_->fjDiskRadiusMultiplierDsb->setEnabled(checked);
    ui_->fjNumberContactPointsSb->setEnabled(checked);
}

void ResolutionSpecDlg::on_cancelBt_clicked() { reject(); }

void ResolutionSpecDlg::on_saveBt_clicked() {
    ResolutionSpecification r;
    r.originEast = ui_->refEastDsb->value();
    r.originNorth = ui_->refNorthDsb->value();
    r.originUp = ui_->refUpDsb->value();
    r.dip = ui_->dipDsb->value();
    r.dipDirection = ui_->dipDirDsb->value();
    r.thickness = ui_->thicknessDsb->value();
    r.width = ui_->widthDsb->value();
    r.length = ui_->lengthDsb->value();
    r.shape = shapeCode();
    r.seamType = ui_->closedVolumeRbt->isChecked() ? ResolutionSpecification::ClosedVolume
                                                   : ResolutionSpecification::InfinitePlane;
    r.usesGlobalCoordinate = ui_->globalCordinateCkb->isChecked();
    r.point1X = ui_->point1X->value();
    r.point1Y = ui_->point1Y->value();
    r.point1Z = ui_->point1Z->value();
    r.point2X = ui_->point2X->value();
    r.point2Y = ui_->point2Y->value();
    r.point2Z = ui_->point2Z->value();
    r.localResolution = ui_->resolutionDsb->value();
    r.name = ui_->resolutionDomainNameEdt->text().trimmed();
    // A plane has no extent in these directions, so numbers left in the disabled fields are not
    // stored.
    if (r.seamType == ResolutionSpecification::InfinitePlane) r.width = r.length = 0.0;

    if (r.name.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("LOCAL RESOLUTION"),
                          QStringLiteral("Please provide a name for the resolution domain."));
        ui_->resolutionDomainNameEdt->setFocus();
        return;
    }
    // A plane is limited by its thickness alone. For a cylinder the width is left out because it
    // is an angle, not a length.
    double smallest = r.thickness;
    if (r.seamType == ResolutionSpecification::ClosedVolume) {
        if (r.shape == ResolutionSpecification::Cylinder) smallest = std::min(r.length, r.thickness);
        else smallest = std::min({r.length, r.width, r.thickness});
    }
    // The resolution is in cm with metric units and in ft, like the dimensions, in oil-field units.
    const double resolution = fieldUnits_ ? r.localResolution : r.localResolution / 100.0;
    // Equality is refused too: 25 cm becomes 0.25 m, so a smallest dimension of 0.5 m fails and
    // one of 0.6 m passes.
    if (2.0 * resolution >= smallest) {
        didodave::warning(nullptr, QStringLiteral("LOCAL RESOLUTION"),
                          QStringLiteral("The smallest resolution specification dimension must be at least two "
                                         "\u2018local resolution specification\u2019 long."));
        ui_->resolutionDsb->setFocus();
        return;
    }
    // accept() hides the dialog and ends its event loop, but exec() returns only after this slot
    // has finished, so the caller already finds the record in the list, a new one at its end.
    accept();
    if (index_ < 0) model_->resolutionSpecifications.push_back(r);
    else model_->resolutionSpecifications[index_] = r;
    DatasetChanges::markChanged();
}
