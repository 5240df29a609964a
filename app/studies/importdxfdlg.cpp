/*
 * Lets a user edit the layers of a CAD layer list through a table and a modal dialog that share
 * the same list. The table shows one row per layer, in list order, and opens the dialog on the
 * layer of the edited row. The dialog copies that layer into its form; OK builds a new layer from
 * the form, checks it and writes it over the list entry, while Cancel leaves the list as it was.
 * After an accepted edit the table replaces its row and asks the kernel, if there is one, to
 * regenerate the sketch.
 */
#include "importdxfdlg.h"
#include "seamformrules.h"

#include "ui_importdxfdlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <limits>

using voduzavavedur::CADLayer;

namespace {
// This text is both what the box shows and what is stored in jointCondition, so layers are matched
// by it when loaded, when the strength rule runs and in the friction check on OK.
const QString UserDefined = QStringLiteral("User Defined");
}

// ---- The dialog ----

ImportDxfDlg::ImportDxfDlg(voduzavavedur::ModelData* model, CadLayerList* list, int index, bool fieldUnits,
                           QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ImportDxfDlgClass>()), model_(model), list_(list),
      index_(list != nullptr && index >= 0 && index < list->layers.size() ? index : -1) {
    // setupUi also connects the slots named on_object_signal to the widgets of those names, so
    // renaming a widget or such a slot breaks the link without a compile error. The two
    // connections below are explicit because their slots do not follow that pattern.
    ui_->setupUi(this);
    // Connected before the box is filled: the first item added to an empty box becomes current and
    // emits the signal, so seamMaterialChanged already runs for the first material.
    connect(ui_->seamMaterialTypeCb, &QComboBox::currentTextChanged, this, &ImportDxfDlg::seamMaterialChanged);
    connect(ui_->jointConditionCb, &QComboBox::currentTextChanged, this, &ImportDxfDlg::applyStrengthRule);
    ui_->seamMaterialTypeCb->clear();
    for (const auto& [name, rock] : model_->rockProperties) ui_->seamMaterialTypeCb->addItem(QString::fromStdString(name));
    for (const std::string& condition : model_->jointConditions)
        ui_->jointConditionCb->addItem(QString::fromStdString(condition));
    // Added last, so index 0, which loadCADLayer chooses for a layer without a condition, is the
    // first condition of the model; it is "User Defined" only when the model lists none.
    ui_->jointConditionCb->addItem(UserDefined);
    // Needed for a dialog without a valid layer, where loadCADLayer does not run and apply the
    // rule itself.
    applyStrengthRule();
    if (index_ >= 0) {
        const CADLayer& layer = list_->layers.at(index_);
        loadCADLayer(layer);
        // These two lines come after the load and so have the last word over the button handlers.
        // A layer of another type, such as an excavation, ends with both groups disabled.
        ui_->seamGb->setEnabled(layer.type == CADLayer::LayerSeam);
        ui_->jointGb->setEnabled(layer.type == CADLayer::LayerJoint);
        ui_->fjDiskRadiusMultiplierDsb->setEnabled(ui_->flatJointChk->isChecked());
        ui_->fjNumberContactPointsSb->setEnabled(ui_->flatJointChk->isChecked());
    }
    setUnitTexts(fieldUnits);
}

// Defined here, where the included form header makes the form class complete, as deleting it
// through a unique_ptr requires.
ImportDxfDlg::~ImportDxfDlg() = default;

// Changes captions only. No number in the form is converted, so the layer's values must already be
// in the unit system that fieldUnits selects.
void ImportDxfDlg::setUnitTexts(bool fieldUnits) {
    const bool f = fieldUnits;
    ui_->stressGb->setTitle(f ? QStringLiteral("In-situ stress (psi) - Gradient (psi/f)")
                              : QStringLiteral("In-situ stress (MPa) - Gradient (MPa/m)"));
    ui_->constantPressureLbl->setText(f ? QStringLiteral("Constant pressure (psi)") : QStringLiteral("Constant pressure (MPa)"));
    ui_->gradientPressureChk->setText(f ? QStringLiteral("Gradient pressure (psi/ft)")
                                        : QStringLiteral("Gradient pressure (MPa/m)"));
    ui_->presGradElevationLbl->setText(f ? QStringLiteral("Elevation of ref. point (ft) *")
                                         : QStringLiteral("Elevation of ref. point (m) *"));
    ui_->stiffnessGb->setTitle(f ? QStringLiteral("Stiffness (psi/ft)") : QStringLiteral("Stiffness (GPa/m)"));
    ui_->tensileStrengthLbl->setText(f ? QStringLiteral("Tensile strength (psi)") : QStringLiteral("Tensile strength (MPa)"));
    ui_->cohesionLbl->setText(f ? QStringLiteral("Cohesion (psi)") : QStringLiteral("Cohesion (MPa)"));
    ui_->zeroDilationSlipLbl->setText(f ? QStringLiteral("Zero dilation slip (inch)") : QStringLiteral("Zero dilation slip (mm)"));
    ui_->apertureLbl->setText(f ? QStringLiteral("Aperture (fluid) (in)") : QStringLiteral("Aperture (fluid) (m)"));
}

void ImportDxfDlg::loadCADLayer(const CADLayer& layer) {
    ui_->layerName->setText(layer.name);
    // A layer of any other type checks none of the three buttons here.
    if (layer.type == CADLayer::LayerSeam) ui_->seamBt->setChecked(true);
    if (layer.type == CADLayer::LayerNone) ui_->noneBt->setChecked(true);
    if (layer.type == CADLayer::LayerJoint) ui_->jointBt->setChecked(true);
    // A material the model does not have gives index -1, which leaves the box without a selection;
    // OK then refuses a seam until one is chosen.
    ui_->seamMaterialTypeCb->setCurrentIndex(ui_->seamMaterialTypeCb->findText(layer.seamMaterial));
    ui_->stressActiveChk->setChecked(layer.stressActive);
    // The three components of each vector go to the Mag, DD and Dip boxes in that order;
    // readCADLayer builds the vectors in the same order, so the two must change together.
    const kavoro::DVect stresses[] = {layer.sigma1, layer.sigma2, layer.sigma3};
    QDoubleSpinBox* const boxes[3][3] = {
        {ui_->stressSigma1MagDsb, ui_->stressSigma1DDDsb, ui_->stressSigma1DipDsb},
        {ui_->stressSigma2MagDsb, ui_->stressSigma2DDDsb, ui_->stressSigma2DipDsb},
        {ui_->stressSigma3MagDsb, ui_->stressSigma3DDDsb, ui_->stressSigma3DipDsb}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) boxes[i][k]->setValue(stresses[i][k]);
    ui_->stressSigma1GradDsb->setValue(layer.sigma1Gradient);
    ui_->stressSigma2GradDsb->setValue(layer.sigma2Gradient);
    ui_->stressSigma3GradDsb->setValue(layer.sigma3Gradient);
    ui_->flatJointChk->setChecked(layer.usesFlatJointModel);
    ui_->fjDiskRadiusMultiplierDsb->setValue(layer.diskRadiusMultiplier);
    ui_->fjNumberContactPointsSb->setValue(layer.contactPoints);
    ui_->pressureActiveChk->setChecked(layer.porePressureActive() != 0);
    // The reset mode is a bit mask: 1 stands for the joints and 4 for the matrix. A mode of 5
    // ticks both boxes, a mode of 4 only the matrix box.
    ui_->resetJointsPresureChk->setChecked((layer.pressureResetMode() & 1) != 0);
    ui_->resetMatrixPressureChk->setChecked((layer.pressureResetMode() & 4) != 0);
    ui_->constPresDsb->setValue(layer.constantPressure());
    ui_->gradientPressureChk->setChecked(layer.useGradientPressure());
    ui_->gradientPresDsb->setValue(layer.gradientPressure());
    ui_->gradPresElevelDsp->setValue(layer.referenceElevation());
    ui_->leakoffActiveChk->setChecked(layer.leakOffActive());
    ui_->jointConditionCb->setCurrentIndex(layer.jointCondition.isEmpty() ? 0
                                                                          : ui_->jointConditionCb->findText(layer.jointCondition));
    // Called directly because the box emits no signal when the loaded condition is the one it
    // already shows.
    applyStrengthRule();
    ui_->jointTensileStrengthDsb->setValue(layer.tensileStrength);
    ui_->jointFrictionAngleDsb->setValue(layer.frictionAngle);
    ui_->jointCohesionDsb->setValue(layer.cohesion);
    ui_->jointApertureDsb->setValue(layer.aperture);
    ui_->jointNormalStiffnessDsb->setValue(layer.normalStiffness);
    ui_->jointShearStiffnessDsb->setValue(layer.shearStiffness);
    ui_->dilationAngleDsb->setValue(layer.dilationAngle);
    ui_->zeroDilationSlipDsb->setValue(layer.zeroDilationSlip);
    ui_->jointImpermeableCkb->setChecked(layer.impermeable);
    ui_->excludeFromSubLatticeCreationCkb->setChecked(layer.excludeFromSubLatticeCreation);
    // The dependent widgets follow the loaded switches even where a switch kept its state.
    on_flatJointChk_toggled(ui_->flatJointChk->isChecked());
    on_pressureActiveChk_toggled(ui_->pressureActiveChk->isChecked());
    on_leakoffActiveChk_toggled(ui_->leakoffActiveChk->isChecked());
}

// Reads disabled boxes as well, so the strength values under a listed condition are written back
// as the boxes hold them. Whatever the form does not show has the value a newly constructed layer
// gets, which is why on_okBt_clicked carries some values over from the old entry.
CADLayer ImportDxfDlg::readCADLayer() const {
    CADLayer layer(ui_->layerName->text());
    // LayerFree doubles as the mark for "no button checked"; on_okBt_clicked replaces it with the
    // type the layer had.
    layer.type = ui_->seamBt->isChecked()    ? CADLayer::LayerSeam
                 : ui_->noneBt->isChecked()  ? CADLayer::LayerNone
                 : ui_->jointBt->isChecked() ? CADLayer::LayerJoint
                                             : CADLayer::LayerFree;
    layer.seamMaterial = ui_->seamMaterialTypeCb->currentText();
    layer.stressActive = ui_->stressActiveChk->isChecked();
    layer.sigma1 = kavoro::DVect(ui_->stressSigma1MagDsb->value(), ui_->stressSigma1DDDsb->value(), ui_->stressSigma1DipDsb->value());
    layer.sigma2 = kavoro::DVect(ui_->stressSigma2MagDsb->value(), ui_->stressSigma2DDDsb->value(), ui_->stressSigma2DipDsb->value());
    layer.sigma3 = kavoro::DVect(ui_->stressSigma3MagDsb->value(), ui_->stressSigma3DDDsb->value(), ui_->stressSigma3DipDsb->value());
    layer.sigma1Gradient = ui_->stressSigma1GradDsb->value();
    layer.sigma2Gradient = ui_->stressSigma2GradDsb->value();
    layer.sigma3Gradient = ui_->stressSigma3GradDsb->value();
    layer.usesFlatJointModel = ui_->flatJointChk->isChecked();
    layer.diskRadiusMultiplier = ui_->fjDiskRadiusMultiplierDsb->value();
    layer.contactPoints = ui_->fjNumberContactPointsSb->value();
    layer.setPorePressureActive(ui_->pressureActiveChk->isChecked() ? 1 : 0);
    // Rebuilds the mask from the two boxes, giving 0, 1, 4 or 5.
    layer.setPressureResetMode((ui_->resetJointsPresureChk->isChecked() ? 1 : 0) +
                               (ui_->resetMatrixPressureChk->isChecked() ? 4 : 0));
    layer.setConstantPressure(ui_->constPresDsb->value());
    layer.setUseGradientPressure(ui_->gradientPressureChk->isChecked());
    layer.setGradientPressure(ui_->gradientPresDsb->value());
    layer.setReferenceElevation(ui_->gradPresElevelDsp->value());
    layer.setLeakOffActive(ui_->leakoffActiveChk->isChecked());
    layer.jointCondition = ui_->jointConditionCb->currentText();
    layer.tensileStrength = ui_->jointTensileStrengthDsb->value();
    layer.frictionAngle = ui_->jointFrictionAngleDsb->value();
    layer.cohesion = ui_->jointCohesionDsb->value();
    layer.aperture = ui_->jointApertureDsb->value();
    layer.normalStiffness = ui_->jointNormalStiffnessDsb->value();
    layer.shearStiffness = ui_->jointShearStiffnessDsb->value();
    layer.dilationAngle = ui_->dilationAngleDsb->value();
    layer.zeroDilationSlip = ui_->zeroDilationSlipDsb->value();
    layer.impermeable = ui_->jointImpermeableCkb->isChecked();
    layer.excludeFromSubLatticeCreation = ui_->excludeFromSubLatticeCreationCkb->isChecked();
    return layer;
}

// The five strength and dilation boxes can be edited only for the user-defined condition. Their
// values are neither changed nor cleared, and the aperture and stiffness boxes are not governed by
// this rule.
void ImportDxfDlg::applyStrengthRule() {
    const bool user = ui_->jointConditionCb->currentText() == UserDefined;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->jointTensileStrengthDsb, ui_->jointFrictionAngleDsb,
                                                      ui_->jointCohesionDsb, ui_->dilationAngleDsb, ui_->zeroDilationSlipDsb})
        w->setEnabled(user);
}

// The seam, joint and none handlers each set both groups, so the one that runs last decides. A
// handler called with false enables the other group or groups, and the handler of the newly
// checked button has to correct that afterwards.
void ImportDxfDlg::on_seamBt_toggled(bool checked) {
    ui_->seamGb->setEnabled(checked);
    ui_->jointGb->setEnabled(!checked);
}

void ImportDxfDlg::on_jointBt_toggled(bool checked) {
    ui_->seamGb->setEnabled(!checked);
    ui_->jointGb->setEnabled(checked);
    if (checked) applyStrengthRule();
}

void ImportDxfDlg::on_noneBt_toggled(bool checked) {
    ui_->seamGb->setEnabled(!checked);
    ui_->jointGb->setEnabled(!checked);
}

void ImportDxfDlg::on_flatJointChk_toggled(bool checked) {
    ui_->fjDiskRadiusMultiplierDsb->setEnabled(checked);
    ui_->fjNumberContactPointsSb->setEnabled(checked);
}

void ImportDxfDlg::on_pressureActiveChk_toggled(bool checked) { enableSeamPressureRows(*ui_, checked); }

void ImportDxfDlg::on_gradientPressureChk_toggled(bool checked) { enableSeamPressureGradientRows(*ui_, checked); }

// Only the coefficient labels follow the switch. The coefficients are looked up by seam material
// in seamMaterialChanged, and the layer stores just the material name and the switch.
void ImportDxfDlg::on_leakoffActiveChk_toggled(bool checked) {
    ui_->carterLeakOffCoefLbl->setEnabled(checked);
    ui_->carterSpurrLossCoefLbl->setEnabled(checked);
}

void ImportDxfDlg::seamMaterialChanged(const QString& name) { showSeamCarterCoefficients(*ui_, *model_, name); }

void ImportDxfDlg::on_cancelBt_clicked() { reject(); }

// Works on a copy and touches the list only after every check has passed. A failed entry check
// puts the focus on the field concerned and keeps the dialog open.
void ImportDxfDlg::on_okBt_clicked() {
    CADLayer layer = readCADLayer();
    if (layer.type == CADLayer::LayerSeam && layer.seamMaterial.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Error"), QStringLiteral("Please select a Seam material"));
        ui_->seamMaterialTypeCb->setFocus();
        return;
    }
    // Applies to every layer type and does not depend on the stress switch, so a joint layer also
    // needs orthogonal directions to be accepted.
    if (!voduzavavedur::stressesOrthogonal(layer.sigma1, layer.sigma2, layer.sigma3, 1e-9)) {
        didodave::warning(this, QStringLiteral("STRESS DATA"),
                          QStringLiteral("The model contains invalid stress information. The directions for the stresses "
                                         "must be orthogonal."));
        ui_->stressSigma1DDDsb->setFocus();
        return;
    }
    // Other conditions are exempt because their friction box is disabled and the user could not
    // correct it.
    if (layer.type == CADLayer::LayerJoint && layer.jointCondition == UserDefined && layer.frictionAngle == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"), QStringLiteral("Please enter a value greater that ZERO for 'Friction'"));
        ui_->jointFrictionAngleDsb->setFocus();
        return;
    }
    // The constructor turns a null list or an index outside it into -1, for example index 5 in a
    // list of three layers. The return must stay ahead of the list access below, since the list
    // may be null here.
    if (index_ < 0) {
        didodave::warning(nullptr, QStringLiteral("Error"), QStringLiteral("Invalid CAD layer index. Data was not saved"));
        reject();
        return;
    }
    CADLayer& target = list_->layers[index_];
    // A layer of a role the dialog does not offer keeps its role; the elevation the dialog does
    // not show keeps its value.
    if (layer.type == CADLayer::LayerFree) layer.type = target.type;
    // The old entry has to be read before the assignment below overwrites it.
    layer.raiseRunningMaximum(target.runningMaximum());
    target = layer;
    accept();
}

// ---- The table ----

ImportDXFGuiItem::ImportDXFGuiItem(voduzavavedur::ModelData* model, QObject* parent, CadLayerList* list, bool fieldUnits)
    : QObject(parent), GuiItem(model, false), list_(list), layerFieldUnits_(fieldUnits) {}

ImportDXFGuiItem::~ImportDXFGuiItem() = default;

// The position in the table is the type's number, so the order must match the CADLayer values: 4
// gives "Seam", 11 "Joint" and 12 "None". A number outside 0 to 12 gives an empty text.
QString ImportDXFGuiItem::cadLayerTypeText(int type) {
    static const char* const texts[] = {"Free",      "Fixed", "RollerX", "RollerY",       "Seam",    "Excavation", "Fluid",
                                        "Water Table", "Domain", "Exclude Joint", "RollerZ", "Joint",      "None"};
    return type >= 0 && type <= 12 ? QString::fromLatin1(texts[type]) : QString();
}

// Appends to the headings, so it is meant to be called once per object. The headings must keep the
// order of the cells in cadLayerRow.
void ImportDXFGuiItem::setView(QWidget* view) {
    headers_ << tr("Layer Name") << tr("Type");
    GuiItem::setView(view);
    view_->setColumnWidth(0, 100);
}

// Creates new items on each call; the table model takes ownership of them when the row is added.
QList<QStandardItem*> ImportDXFGuiItem::cadLayerRow(const CADLayer& layer) const {
    return {cell(layer.name), cell(cadLayerTypeText(layer.type))};
}

// Row n must show layer n, because editRow uses the row number as the index into the list. The
// list must not be null.
void ImportDXFGuiItem::populate() {
    for (const CADLayer& layer : std::as_const(list_->layers)) tableModel()->appendRow(cadLayerRow(layer));
}

void ImportDXFGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // An invalid model index has row -1 and is ignored here.
    if (row < 0 || row >= list_->layers.size()) return;
    ImportDxfDlg dialog(model_, list_, row, layerFieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new row goes in ahead of the old one, which moves down by one and is then removed: for
    // row 2, the old row becomes row 3. The other rows end up where they were, so rows and layers
    // still match.
    tableModel()->insertRow(row, cadLayerRow(list_->layers.at(row)));
    tableModel()->removeRow(row + 1);
    if (voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr()) kernel->regenerateSketch();
}
