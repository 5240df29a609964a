/*
 * Edits one seam of the model's list, or builds a new one, through a form whose usable widgets
 * depend on seam type and shape. The constructor fills the choice lists, loads the seam, and then
 * applies the type set-up followed by the shape set-up, because the later step overrides enabled
 * states left by the earlier one. The same set-ups run again when the user changes type or shape.
 * On saving, readSeam collects the widgets into a separate seam, which is checked and then
 * appended to the list or assigned over the stored one. Until that point the model is not changed.
 */
#include "seameditdlg.h"
#include "seamformrules.h"
#include "setuppictures.h"

#include "datasetchanges.h"
#include "editwellgeometryitem.h"
#include "ui_seameditdlg.h"
#include "zvgui.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <QPixmap>
#include <QCheckBox>

using namespace voduzavavedur;

namespace {

// Serves as the combo box entry, as the value compared with the seam's spring model and as the
// text stored in the seam, so all three must stay identical.
const QString FlatJointModel = QStringLiteral("Flat Joint Model");

// Maps the combo box text back to a shape code. Whatever is not one of the two names tested,
// including the list's own "Retangular" and an empty text, counts as rectangular.
int shapeCode(const QString& text) {
    if (text == QStringLiteral("Cylinder")) return Seam::Cylinder;
    if (text == QStringLiteral("Triangular")) return Seam::Triangular;
    return Seam::Rectangular;
}

} // namespace

// An index outside the list becomes -1, which stands for a new seam in the rest of the class. With
// three seams, 0 to 2 are kept, while -1 and 3 both give a new one. The model is borrowed and must
// outlive the dialog.
SeamEditDlg::SeamEditDlg(bool editable, ModelData* model, int index, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::seamEditDlgClass>()), model_(model),
      index_(index >= 0 && index < static_cast<int>(model->seams.size()) ? index : -1) {
    ui_->setupUi(this);
    ui_->fileNameLbl->hide();
    // Without edit rights only saving is blocked here; the fields can still be changed, but the
    // changes go nowhere.
    ui_->seamSaveBt->setEnabled(editable);
    // Connected before the list is filled, because the first item added to an empty combo box
    // becomes current and emits the signal. The material's coefficients are thus shown from the
    // start. The spring model below follows the same order.
    connect(ui_->seamMaterialCb, &QComboBox::currentTextChanged, this, &SeamEditDlg::materialChanged);
    fillMaterials();
    ui_->shapeCb->addItems(QStringLiteral("Retangular,Cylinder,Triangular").split(QLatin1Char(',')));
    connect(ui_->springModelCb, &QComboBox::currentTextChanged, this, &SeamEditDlg::springModelChanged);
    if (const Kernel* kernel = Kernel::instancePtr()) ui_->springModelCb->addItems(kernel->getSpringModelList());
    if (!subLatticeChecked()) ui_->springModelCb->addItem(FlatJointModel);

    Seam fresh;
    fresh.setSpringModel(QStringLiteral("Default Model"));
    // Both branches are existing objects of type Seam, so this binds a reference and makes no
    // copy. That matters further down, where the dynamic_cast can only recognise a SeamDXF on the
    // original object.
    const Seam& seam = index_ < 0 ? fresh : *model_->seams[index_];
    loadSeam(seam);
    // Has to come before the shape set-up below: it enables the width and disables the triangle
    // points for any type but an infinite plane, which is wrong for a triangle until triangleSetUp
    // reverses both.
    seamTypeChanged(seam.getSeamType());
    int shape = 0;
    switch (seam.getShape(shape)) {
    case Seam::Cylinder: cylinderSetUp(); break;
    case Seam::Triangular: triangleSetUp(); break;
    default: rectangleSetUp(seam.getSeamType() == Seam::InfinitePlane); break;
    }
    setUnitTexts(fieldUnits);

    // Runs after the set-ups, which would otherwise enable some of these widgets again. A seam
    // marked as a DXF surface that is not a SeamDXF object is treated alike, with an empty file
    // name in the label.
    if (const auto* dxf = dynamic_cast<const SeamDXF*>(&seam); dxf != nullptr || seam.getSeamType() == Seam::DxfSurface) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui_->refPointAndOrientationGb, ui_->seamRefEastDsb, ui_->seamRefNorthDsb, ui_->seamRefUpDsb,
                 ui_->seamRefEastLbl, ui_->seamRefNorthLbl, ui_->seamRefUpLbl, ui_->typeGb, ui_->shapeLbl, ui_->shapeCb,
                 ui_->lengthDsb, ui_->lengthLabel, ui_->widthDsb, ui_->widthLbl, ui_->heightLbl, ui_->seamThicknessDsb,
                 ui_->trianglePointsGb})
            w->setEnabled(false);
        ui_->fileNameLbl->setText(QStringLiteral("Seam read from DXF file '%1'").arg(dxf != nullptr ? dxf->fileName : QString()));
        ui_->fileNameLbl->setEnabled(true);
        ui_->fileNameLbl->show();
        ui_->seamClosedVolumeRbt->hide();
        ui_->seamInfinitePlaneRbt->hide();
    }
    ui_->flatJointModelGb->setEnabled(!subLatticeChecked() && seam.getSpringModel() == FlatJointModel);
}

SeamEditDlg::~SeamEditDlg() = default;

// Finds the check box of the main window by its object name at run time. Without a main window or
// a box of that name the answer is false, and the flat joint model is offered. Renaming the box
// would therefore change the result without a compile error.
bool SeamEditDlg::subLatticeChecked() {
    const auto* box = ZvGui::global_ != nullptr ? ZvGui::global_->findChild<QCheckBox*>(QStringLiteral("subGridActiveChk"))
                                                : nullptr;
    return box != nullptr && box->isChecked();
}

// Clearing drops the selection, so callers set the index again afterwards. An index saved earlier
// still fits, as the list is refilled from the same table in the same order.
void SeamEditDlg::fillMaterials() {
    ui_->seamMaterialCb->clear();
    for (const auto& [name, rock] : model_->rockProperties) ui_->seamMaterialCb->addItem(QString::fromStdString(name));
}

void SeamEditDlg::loadSeam(const Seam& seam) {
    ui_->seamRefEastDsb->setValue(seam.getOrigin().x());
    ui_->seamRefNorthDsb->setValue(seam.getOrigin().y());
    ui_->seamRefUpDsb->setValue(seam.getOrigin().z());
    ui_->seamDipDsb->setValue(seam.getDip());
    ui_->seamDipDirDsb->setValue(seam.getDipDirection());
    // Gives -1 when the seam's material is not in the rock table. Nothing is then selected, and
    // saving is refused until the user picks a material, unless the seam is an excavation.
    savedMaterialIndex_ = ui_->seamMaterialCb->findText(QString::fromStdString(seam.getMaterial()));
    ui_->seamMaterialCb->setCurrentIndex(savedMaterialIndex_);
    ui_->seamThicknessDsb->setValue(seam.getThickness());
    int shape = 0;
    ui_->shapeCb->setCurrentIndex(ui_->shapeCb->findText(shapeName(seam.getShape(shape))));
    // The limit must be set before the value, because a spin box clamps what it is given. With the
    // cylinder's limit of 360 still in force, a rectangle 500 wide would load as 360.
    ui_->widthDsb->setMaximum(seam.getShape(shape) == Seam::Cylinder ? 360.0 : 1e7);
    ui_->widthDsb->setValue(seam.getWidth());
    ui_->lengthDsb->setValue(seam.getLength());
    // Checking a button can run its toggled slot and through it seamTypeChanged, which rebuilds
    // the material list and relies on the shape. Material and shape are therefore loaded above. An
    // excavation or a DXF surface checks neither button.
    if (seam.getSeamType() == Seam::InfinitePlane) ui_->seamInfinitePlaneRbt->setChecked(true);
    if (seam.getSeamType() == Seam::ClosedVolume) ui_->seamClosedVolumeRbt->setChecked(true);
    ui_->seamGlobalCordinateCkb->setChecked(seam.getUsesGlobalCoordinate());
    ui_->seamPoint1X->setValue(seam.getPoint1().x());
    ui_->seamPoint1Y->setValue(seam.getPoint1().y());
    ui_->seamPoint1Z->setValue(seam.getPoint1().z());
    ui_->seamPoint2X->setValue(seam.getPoint2().x());
    ui_->seamPoint2Y->setValue(seam.getPoint2().y());
    ui_->seamPoint2Z->setValue(seam.getPoint2().z());
    ui_->stressActiveChk->setChecked(seam.getStressActive());
    // Each stress is a triple of magnitude, dip direction and dip, matching the columns of the box
    // table below and the order in which readSeam builds the vectors.
    const kavoro::DVect stresses[] = {seam.getSigma1(), seam.getSigma2(), seam.getSigma3()};
    QDoubleSpinBox* const boxes[3][3] = {
        {ui_->stressSigma1MagDsb, ui_->stressSigma1DDDsb, ui_->stressSigma1DipDsb},
        {ui_->stressSigma2MagDsb, ui_->stressSigma2DDDsb, ui_->stressSigma2DipDsb},
        {ui_->stressSigma3MagDsb, ui_->stressSigma3DDDsb, ui_->stressSigma3DipDsb}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) boxes[i][k]->setValue(stresses[i][k]);
    ui_->stressSigma1GradDsb->setValue(seam.getSigma1Gradient());
    ui_->stressSigma2GradDsb->setValue(seam.getSigma2Gradient());
    ui_->stressSigma3GradDsb->setValue(seam.getSigma3Gradient());
    ui_->springModelCb->setCurrentIndex(ui_->springModelCb->findText(seam.getSpringModel()));
    ui_->fjDiskRadiusMultiplierDsb->setValue(seam.getDiskRadiusMultiplier());
    ui_->fjNumberContactPointsSb->setValue(seam.getContactPoints());
    ui_->pressureActiveChk->setChecked(seam.getPressureActive());
    // The pressure type is a sum of flags: 1 resets the joints and 4 the matrix. A value of 5
    // checks both boxes, 4 only the second. readSeam puts the sum together again.
    ui_->resetJointsPresureChk->setChecked((seam.getPressureType() & 1) != 0);
    ui_->resetMatrixPressureChk->setChecked((seam.getPressureType() & 4) != 0);
    ui_->constPresDsb->setValue(seam.getConstantPressure());
    ui_->gradientPressureChk->setChecked(seam.getApplyPressureGradient());
    ui_->gradientPresDsb->setValue(seam.getPressureGradient());
    ui_->gradPresElevelDsp->setValue(seam.getGradientElevation());
    ui_->leakoffActiveChk->setChecked(seam.getCarterLeakoffActive());
    // The pore-pressure widgets follow the loaded switches even when a switch kept its state.
    on_pressureActiveChk_toggled(ui_->pressureActiveChk->isChecked());
    on_leakoffActiveChk_toggled(ui_->leakoffActiveChk->isChecked());
}

void SeamEditDlg::setTrianglePointsEnabled(bool enabled) {
    // Switches the children and leaves the group box alone. If the group itself is disabled, as
    // for a DXF seam, its children stay unusable whatever is set here.
    for (QWidget* w : ui_->trianglePointsGb->findChildren<QWidget*>()) w->setEnabled(enabled);
}

// For an infinite plane the width is switched off while the thickness stays editable. The length
// is not handled here; seamTypeChanged decides on it.
void SeamEditDlg::rectangleSetUp(bool plane) {
    ui_->heightLbl->setEnabled(true);
    ui_->seamThicknessDsb->setEnabled(true);
    ui_->widthLbl->setEnabled(!plane);
    ui_->widthDsb->setEnabled(!plane);
    setTrianglePointsEnabled(false);
    ui_->heightLbl->setText(QStringLiteral("Thickenss/Height (H)"));
    ui_->widthLbl->setText(QStringLiteral("Width (W)"));
    ui_->widthDsb->setMaximum(1e7);
    ui_->typePicture->setPixmap(QPixmap(QString::fromLatin1(setuppictures::kSeamBox)));
}

void SeamEditDlg::cylinderSetUp() {
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->heightLbl, ui_->seamThicknessDsb, ui_->widthLbl, ui_->widthDsb})
        w->setEnabled(true);
    setTrianglePointsEnabled(false);
    ui_->heightLbl->setText(QStringLiteral("Diameter (D)"));
    ui_->widthLbl->setText(QStringLiteral("Arc (a)"));
    // For a cylinder the width field holds the arc in degrees. Lowering the limit clamps the
    // present value at once: a width of 500 becomes 360 and does not return when the shape is
    // changed back.
    ui_->widthDsb->setMaximum(360.0);
    ui_->typePicture->setPixmap(QPixmap(QString::fromLatin1(setuppictures::kSeamCylinder)));
}

// Width and thickness are only disabled and keep their numbers, which readSeam still stores with
// the triangle.
void SeamEditDlg::triangleSetUp() {
    setTrianglePointsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->widthLbl, ui_->widthDsb, ui_->heightLbl, ui_->seamThicknessDsb})
        w->setEnabled(false);
    ui_->typePicture->setPixmap(QPixmap(QString::fromLatin1(setuppictures::kSeamTriangle)));
}

void SeamEditDlg::on_shapeCb_currentIndexChanged(int) {
    switch (shapeCode(ui_->shapeCb->currentText())) {
    case Seam::Cylinder: cylinderSetUp(); break;
    case Seam::Triangular: triangleSetUp(); break;
    default: rectangleSetUp(false); break;
    }
}

void SeamEditDlg::seamTypeChanged(int type) {
    if (type == Seam::DxfSurface) return;
    // The material chosen so far survives the list being replaced; an excavation shows "None".
    const bool realList = ui_->seamMaterialCb->count() != 1 || ui_->seamMaterialCb->itemText(0) != QStringLiteral("None") ||
                          model_->rockProperties.count("None") != 0;
    if (realList) savedMaterialIndex_ = ui_->seamMaterialCb->currentIndex();
    if (type == Seam::InfinitePlane) {
        ui_->shapeCb->setCurrentIndex(ui_->shapeCb->findText(QStringLiteral("Retangular")));
        // Setting the shape above can run on_shapeCb_currentIndexChanged, which enables the width.
        // This call comes second so that the plane's disabled width prevails.
        rectangleSetUp(true);
    } else {
        ui_->seamMaterialCb->clear();
        ui_->seamMaterialCb->addItem(QStringLiteral("None"));
    }
    if (type == Seam::InfinitePlane || type == Seam::ClosedVolume) {
        fillMaterials();
        ui_->seamMaterialCb->setEnabled(true);
        ui_->seamMaterialLbl->setEnabled(true);
        ui_->seamMaterialCb->setCurrentIndex(savedMaterialIndex_);
    } else {
        ui_->seamMaterialCb->setEnabled(false);
        ui_->seamMaterialLbl->setEnabled(false);
    }
    // True for an excavation as well as a closed volume. The triangle points are switched off for
    // every type here, so a caller showing a closed volume must apply its shape set-up afterwards.
    const bool closed = type != Seam::InfinitePlane;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->lengthLabel, ui_->lengthDsb, ui_->widthLbl, ui_->widthDsb,
                                                      ui_->shapeCb, ui_->shapeLbl})
        w->setEnabled(closed);
    setTrianglePointsEnabled(false);
}

// The set-up that counts is that of the button checked after the click; a closed volume then
// shows the widgets of its shape again.
void SeamEditDlg::on_seamClosedVolumeRbt_toggled(bool) {
    if (!ui_->seamClosedVolumeRbt->isChecked()) return;
    seamTypeChanged(Seam::ClosedVolume);
    // After an infinite plane the shape list stands at "Retangular", so coming back to a closed
    // volume starts with the rectangle and not the shape chosen before.
    on_shapeCb_currentIndexChanged(ui_->shapeCb->currentIndex());
}

void SeamEditDlg::on_seamInfinitePlaneRbt_toggled(bool) {
    if (ui_->seamInfinitePlaneRbt->isChecked()) seamTypeChanged(Seam::InfinitePlane);
}

void SeamEditDlg::springModelChanged(const QString& name) { ui_->flatJointModelGb->setEnabled(name == FlatJointModel); }

void SeamEditDlg::on_pressureActiveChk_toggled(bool checked) { enableSeamPressureRows(*ui_, checked); }

void SeamEditDlg::on_gradientPressureChk_toggled(bool checked) { enableSeamPressureGradientRows(*ui_, checked); }

// Only the labels follow the switch. The seam stores nothing but this flag; the coefficients are
// looked up by the name of the chosen material.
void SeamEditDlg::on_leakoffActiveChk_toggled(bool checked) {
    ui_->carterSpurrLossCoefLbl->setEnabled(checked);
    ui_->carterLeakOffCoefLbl->setEnabled(checked);
}

// Also runs while the list is being rebuilt, so the name can be empty or the placeholder "None"
// and need not belong to a rock.
void SeamEditDlg::materialChanged(const QString& name) { showSeamCarterCoefficients(*ui_, *model_, name); }

// Changes captions only. No number is converted, so the values must already be in the units named.
void SeamEditDlg::setUnitTexts(bool fieldUnits) {
    const bool f = fieldUnits;
    ui_->refPointAndOrientationGb->setTitle(f ? QStringLiteral("Reference point (ft) and orientation (degree)")
                                              : QStringLiteral("Reference point (m) and orientation (degree)"));
    ui_->geometryGb->setTitle(f ? QStringLiteral("Geometry (ft)") : QStringLiteral("Geometry (m)"));
    ui_->trianglePointsGb->setTitle(f ? QStringLiteral("Triangle points (ft). Counter-clockwise direction")
                                      : QStringLiteral("Triangle points (m). Counter-clockwise direction"));
    ui_->stressGb->setTitle(f ? QStringLiteral("In-situ stress (psi) - Gradient (psi/f)")
                              : QStringLiteral("In-situ stress (MPa) - Gradient (MPa/m)"));
    ui_->constantPressureLbl->setText(f ? QStringLiteral("Constant pressure (psi)") : QStringLiteral("Constant pressure (MPa)"));
    ui_->presGradElevationLbl->setText(f ? QStringLiteral("Elevation of ref. point (ft) *")
                                         : QStringLiteral("Elevation of ref. point (m) *"));
    ui_->gradientPressureChk->setText(f ? QStringLiteral("Gradient pressure (psi/ft)")
                                        : QStringLiteral("Gradient pressure (MPa/m)"));
}

// Reads disabled widgets as well as enabled ones and checks nothing; on_seamSaveBt_clicked does
// the checking on the result.
void SeamEditDlg::readSeam(Seam& seam) const {
    seam.setOrigin(kavoro::DVect(ui_->seamRefEastDsb->value(), ui_->seamRefNorthDsb->value(), ui_->seamRefUpDsb->value()));
    seam.setDip(ui_->seamDipDsb->value());
    seam.setDipDirection(ui_->seamDipDirDsb->value());
    seam.setMaterial(ui_->seamMaterialCb->currentText().toStdString());
    seam.setThickness(ui_->seamThicknessDsb->value());
    seam.setWidth(ui_->widthDsb->value());
    seam.setLength(ui_->lengthDsb->value());
    seam.setShape(shapeCode(ui_->shapeCb->currentText()));
    // An excavation read from a data file offers neither type button; it stays an excavation,
    // with its length and width, which only an infinite plane gives up.
    const bool excavation = index_ >= 0 && model_->seams[index_]->getSeamType() == Seam::Excavation;
    seam.setSeamType(ui_->seamInfinitePlaneRbt->isChecked() ? Seam::InfinitePlane
                     : ui_->seamClosedVolumeRbt->isChecked() ? Seam::ClosedVolume
                     : excavation                            ? Seam::Excavation
                                                              : Seam::InfinitePlane);
    seam.setUsesGlobalCoordinate(ui_->seamGlobalCordinateCkb->isChecked());
    seam.setPoint1(kavoro::DVect(ui_->seamPoint1X->value(), ui_->seamPoint1Y->value(), ui_->seamPoint1Z->value()));
    seam.setPoint2(kavoro::DVect(ui_->seamPoint2X->value(), ui_->seamPoint2Y->value(), ui_->seamPoint2Z->value()));
    seam.setStressActive(ui_->stressActiveChk->isChecked());
    seam.setStresses(
        kavoro::DVect(ui_->stressSigma1MagDsb->value(), ui_->stressSigma1DDDsb->value(), ui_->stressSigma1DipDsb->value()),
        kavoro::DVect(ui_->stressSigma2MagDsb->value(), ui_->stressSigma2DDDsb->value(), ui_->stressSigma2DipDsb->value()),
        kavoro::DVect(ui_->stressSigma3MagDsb->value(), ui_->stressSigma3DDDsb->value(), ui_->stressSigma3DipDsb->value()));
    seam.setGradients(kavoro::DVect(ui_->stressSigma1GradDsb->value(), ui_->stressSigma2GradDsb->value(),
                                    ui_->stressSigma3GradDsb->value()));
    // Must follow the setters for type, width and length, since it overrides them. A plane with 25
    // and 40 left in the disabled fields is stored with 0 and 0.
    if (seam.getSeamType() == Seam::InfinitePlane) {
        seam.setWidth(0.0);
        seam.setLength(0.0);
    }
    seam.setSpringModel(ui_->springModelCb->currentText());
    seam.setDiskRadiusMultiplier(ui_->fjDiskRadiusMultiplierDsb->value());
    seam.setContactPoints(ui_->fjNumberContactPointsSb->value());
    seam.setPressureActive(ui_->pressureActiveChk->isChecked());
    seam.setPressureType((ui_->resetJointsPresureChk->isChecked() ? 1 : 0) + (ui_->resetMatrixPressureChk->isChecked() ? 4 : 0));
    seam.setConstantPressure(ui_->constPresDsb->value());
    seam.setApplyPressureGradient(ui_->gradientPressureChk->isChecked());
    seam.setPressureGradient(ui_->gradientPresDsb->value());
    seam.setGradientElevation(ui_->gradPresElevelDsp->value());
    seam.setCarterLeakoffActive(ui_->leakoffActiveChk->isChecked());
}

void SeamEditDlg::on_seamCancelBt_clicked() { reject(); }

void SeamEditDlg::on_seamSaveBt_clicked() {
    Seam built;
    readSeam(built);
    const Seam* stored = index_ < 0 ? nullptr : model_->seams[index_];
    // Compares the directions with a tolerance of 1e-5, whether or not the seam's own stress is
    // switched on.
    if (!stressesOrthogonal(built.getSigma1(), built.getSigma2(), built.getSigma3(), 1e-5)) {
        didodave::warning(this, QStringLiteral("STRESS DATA"),
                          QStringLiteral("The model contains invalid in-situ stress information. The directions of the "
                                         "stresses must be orthogonal."));
        ui_->stressSigma1DDDsb->setFocus();
        return;
    }
    if (built.getSeamType() != Seam::Excavation && built.getMaterial().empty()) {
        didodave::warning(this, QStringLiteral("MATERIAL"), QStringLiteral("You must select a Seam Material"));
        ui_->seamMaterialCb->setFocus();
        return;
    }
    // Closes the dialog, but the function runs on and updates the model before exec returns. Slots
    // connected directly to accepted or finished run inside this call and still see the old list.
    accept();
    if (stored == nullptr) {
        auto* seam = new Seam;
        *seam = built;
        // The counter is raised first and then used, so with a last id of 7 the new seam gets 8.
        // The list holds the raw pointer, and the seam lives on after the dialog is gone.
        seam->setItemId(++model_->lastItemId);
        model_->seams.push_back(seam);
    } else {
        // The stored object is overwritten in place, so its position in the list and pointers to
        // it stay valid. A SeamDXF also remains one.
        Seam* target = model_->seams[index_];
        // Values the dialog does not show keep what the seam held.
        built.setItemId(target->getItemId());
        built.setUsesDefaultResolution(target->getUsesDefaultResolution());
        built.setResolution(target->getResolution());
        built.setExcavationState(target->getExcavationState());
        built.setSpareValue(target->getSpareValue());
        built.updateTopElevation(target->getTopElevation());
        const bool dxf = target->getSeamType() == Seam::DxfSurface;
        *target = built;
        // readSeam cannot yield the DXF type, as no button stands for it. The type is noted before
        // the assignment and put back after it.
        if (dxf) target->setSeamType(Seam::DxfSurface);
    }
    // Reached after adding and after editing, but not after a refused save or a cancel.
    DatasetChanges::markChanged();
}
