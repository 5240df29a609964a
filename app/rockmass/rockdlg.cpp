/*
 * Shows one rock record in a form and copies the form back into it on OK. The constructor gives
 * the number edits their ranges and fills the distribution list, then showRecord puts the record's
 * values into the widgets and setUnitTexts labels them. From then on the widgets hold the working
 * state and the record stays as it was. on_okBt_clicked runs its checks one after another and
 * returns at the first failure with the dialog still open; when all pass, writeRecord stores the
 * widgets and the dialog is accepted. showRecord and writeRecord mirror each other, so a new
 * property needs a line in both.
 */
#include "rockdlg.h"

#include "fieldchecks.h"
#include "ui_rockdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <cmath>

using rockmass::exponentForm;
using rockmass::generalForm;
using rockmass::numberOf;

// The model and the record are kept as plain pointers and used again on OK, so both must outlive
// the dialog. setupUi has to run first because it creates the widgets everything below touches. It
// also connects the on_..._clicked and on_..._toggled slots by name, so renaming a widget in the
// form cuts off its slot without a compile error.
RockDlg::RockDlg(voduzavavedur::ModelData* model, int row, voduzavavedur::RockProperty* record, bool fieldUnits,
                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::MaterialsDlgClass>()), model_(model), row_(row), record_(record) {
    ui_->setupUi(this);
    ui_->hideGb->hide();
    // The permeability magnitudes show a whole six-digit number, which in millidarcy they are.
    for (QLineEdit* e : {ui_->permeabilityK1MagEdt, ui_->permeabilityK2MagEdt, ui_->permeabilityK3MagEdt})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000e-00")) + 12);
    // Upper limit and decimals of the number edits; the loop below gives them all the same lower
    // limit, 0.0. The density, for example, may run from 0 to 1e21. The decimals here are a base
    // value that shownDecimals adapts to the chosen units. An edit listed here also belongs in the
    // field list of on_okBt_clicked.
    const struct {
        QLineEdit* edit;
        double top;
        int decimals;
    } ranges[] = {{ui_->densityEdt, 1e21, 3},
                  {ui_->youngsEdt, 1e21, 3},
                  {ui_->youngsStdDevSpecialVarEdt, 1e20, 3},
                  {ui_->youngsStdDevEdt, 1e21, 3},
                  {ui_->ucsEdt, 1e20, 3},
                  {ui_->ucsStdDevSpecialVarEdt, 1e20, 3},
                  {ui_->ucsStdDevEdt, 1e20, 3},
                  {ui_->tensileStrengthEdt, 1e20, 3},
                  {ui_->tensileStrengthStdDevSpecialVarEdt, 1e20, 3},
                  {ui_->tensileStrengthStdDevEdt, 1e20, 3},
                  {ui_->fractureToughnessEdt, 1e20, 3},
                  {ui_->fractureToughnessStdDevSpecialVarEdt, 1e20, 3},
                  {ui_->fractureToughnessStdDevEdt, 1e20, 3},
                  {ui_->permeabilityEdt, 1e20, 5},
                  {ui_->thermConductivityEdt, 1e20, 5},
                  {ui_->specificHeatEdt, 1e20, 5},
                  {ui_->thermExpansionCoefEdt, 1e20, 5},
                  {ui_->carterLeakOffCoefEdt, 1e20, 5},
                  {ui_->carterSpurrLossCoefEdt, 1e20, 5},
                  {ui_->anisotropyModulusEdt, 1e21, 3},
                  {ui_->anisotropyTensileStrengthEdt, 1e20, 3},
                  {ui_->permeabilityK1MagEdt, 1e21, 3},
                  {ui_->permeabilityK2MagEdt, 1e21, 3},
                  {ui_->permeabilityK3MagEdt, 1e21, 3}};
    for (const auto& r : ranges) rockmass::attachRange(r.edit, 0.0, r.top, rockmass::shownDecimals(r.decimals, fieldUnits));
    // The list must be filled before showRecord, which selects the record's distribution by
    // searching these texts. Only the name of each entry is used, since the record stores the name
    // and not a position.
    for (const auto& [position, name] : model_->distributions)
        ui_->spacialVarDistributionCb->addItem(QString::fromStdString(name));
    showRecord();
    setUnitTexts(fieldUnits);
}

RockDlg::~RockDlg() = default;

// Copies the record into the widgets without changing it. A spin box clamps a value to its own
// range and rounds it to its own decimals, and writeRecord later reads back what the box holds.
// The form's limits therefore have to cover the values a record may carry.
void RockDlg::showRecord() {
    const voduzavavedur::RockProperty& r = *record_;
    ui_->materialNameEdt->setText(QString::fromStdString(r.name));
    ui_->densityEdt->setText(generalForm(r.density));
    ui_->youngsEdt->setText(generalForm(r.youngsModulus));
    ui_->youngsStdDevSpecialVarEdt->setText(generalForm(r.youngsModulusSpatialStdDev));
    ui_->youngsStdDevEdt->setText(generalForm(r.youngsModulusStdDev));
    ui_->poissonsDsb->setValue(r.poissonsRatio);
    ui_->ucsEdt->setText(generalForm(r.ucs));
    ui_->ucsStdDevSpecialVarEdt->setText(generalForm(r.ucsSpatialStdDev));
    ui_->ucsStdDevEdt->setText(generalForm(r.ucsStdDev));
    ui_->tensileStrengthEdt->setText(generalForm(r.tensileStrength));
    ui_->tensileStrengthStdDevSpecialVarEdt->setText(generalForm(r.tensileStrengthSpatialStdDev));
    ui_->tensileStrengthStdDevEdt->setText(generalForm(r.tensileStrengthStdDev));
    ui_->fractureToughnessEdt->setText(generalForm(r.fractureToughness));
    ui_->fractureToughnessStdDevSpecialVarEdt->setText(generalForm(r.fractureToughnessSpatialStdDev));
    ui_->fractureToughnessStdDevEdt->setText(generalForm(r.fractureToughnessStdDev));
    ui_->flatJointFrictionAngleDsb->setValue(r.flatJointFrictionAngle);
    ui_->porosityDsb->setValue(r.porosity);
    ui_->permeabilityEdt->setText(exponentForm(r.permeability, 5));
    ui_->biotCoefDsb->setValue(r.biotsCoefficient);
    ui_->thermConductivityEdt->setText(exponentForm(r.thermalConductivity, 5));
    ui_->specificHeatEdt->setText(exponentForm(r.specificHeat, 5));
    ui_->thermExpansionCoefEdt->setText(exponentForm(r.thermalExpansionCoefficient, 5));
    ui_->carterLeakOffCoefEdt->setText(exponentForm(r.carterLeakOffCoefficient, 5));
    ui_->carterSpurrLossCoefEdt->setText(exponentForm(r.carterSpurtLossCoefficient, 5));
    // The search is exact and case-sensitive. A name missing from the list gives index -1, which
    // leaves the combo box with no selection and an empty current text.
    ui_->spacialVarDistributionCb->setCurrentIndex(ui_->spacialVarDistributionCb->findText(
        r.spatialVariabilityDistribution, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->dampingDsb->setValue(r.damping);
    ui_->frictionAngleDsb->setValue(r.frictionAngle);
    ui_->anisotropyDipDsb->setValue(r.anisotropyDipAngle);
    ui_->anisotropyDipDirDsb->setValue(r.anisotropyDipDirection);
    ui_->anisotropyModulusEdt->setText(generalForm(r.anisotropyYoungsModulus));
    ui_->anisotropyTensileStrengthEdt->setText(generalForm(r.anisotropyTensileStrength));
    // Each permeability component is a triple and not a point in space: element 0 is the
    // magnitude, 1 the dip direction and 2 the dip. The three arrays run in step, so index i picks
    // the same component in all of them. writeRecord builds its vectors in the same order.
    const kavoro::DVect* components[] = {&r.permeabilityK1, &r.permeabilityK2, &r.permeabilityK3};
    QLineEdit* magnitudes[] = {ui_->permeabilityK1MagEdt, ui_->permeabilityK2MagEdt, ui_->permeabilityK3MagEdt};
    QDoubleSpinBox* dipDirections[] = {ui_->permeabilityK1DDDsb, ui_->permeabilityK2DDDsb, ui_->permeabilityK3DDDsb};
    QDoubleSpinBox* dips[] = {ui_->permeabilityK1DipDsb, ui_->permeabilityK2DipDsb, ui_->permeabilityK3DipDsb};
    for (int i = 0; i < 3; ++i) {
        magnitudes[i]->setText(generalForm((*components[i])[0]));
        dipDirections[i]->setValue((*components[i])[1]);
        dips[i]->setValue((*components[i])[2]);
    }
    ui_->anisotropyActiveChk->setChecked(r.anisotropyActive);
    // Called directly because setChecked emits toggled only when the state changes. If the box
    // already stood as the record wants it, the enabled states would otherwise stay as the form
    // file left them.
    on_anisotropyActiveChk_toggled(r.anisotropyActive);
    // setText leaves the cursor at the end, so a text longer than its field would show its tail.
    // Moving the cursor to 0 brings the leading digits into view. The search also reaches the line
    // edits inside the spin boxes.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setCursorPosition(0);
}

void RockDlg::setUnitTexts(bool fieldUnits) {
    // Takes the SI text first and the field-unit text second. Both are plain character pointers,
    // so swapped arguments would compile and show the wrong unit.
    const auto pick = [fieldUnits](const char* si, const char* field) {
        return QString::fromLatin1(fieldUnits ? field : si);
    };
    ui_->densityLbl->setText(pick("Density (kg/m^3)", "Density (lb/ft^3)"));
    ui_->youngsModulusLb->setText(pick("Young's modulus (Pa)", "Young's modulus (psi)"));
    ui_->ucsLb->setText(pick("UCS (MPa) (*)", "UCS (psi) (*)"));
    ui_->tensileStrengthLb->setText(pick("Tensile strength (Pa)", "Tensile strength (psi)"));
    ui_->fractureToughnessLbl->setText(pick("Fracture Toughness (Pa*m^0.5)", "Fracture Toughness (psi*in^0.5)"));
    ui_->permeabilityLbl->setText(pick(" Permeability(m^2)", "Permeability (mD)"));
    ui_->permeabilityGb->setTitle(pick(" Permeability(m^2)", "Permeability (mD)"));
    ui_->thermalConductivityLbl->setText(
        pick("Thermal Conductivity (W/m*degree C)", "Thermal Conductivity (BTU/hr*ft*degree F)"));
    ui_->specificHeatLbl->setText(pick("Specific Heat (J/(kg*degree C)", "Specific Heat (BTU/lbm*degree F)"));
    ui_->thermalExpansionCoefLbl->setText(
        pick("Thermal expansion coef (1/Degree C)", "Thermal expansion coef. (1/Degree F)"));
    ui_->carterLeakOffCoefLbl->setText(
        pick("Carter leak-off coefficient (m/sqrt(sec))", "Carter leak-off coefficient (ft/sqrt(sec))"));
    ui_->carterSpurrLossCoefLbl->setText(pick("Carter spurr-loss coefficient (m)", "Carter spurr-loss coefficient (ft)"));
    ui_->anisotropyModulusLb->setText(pick("Young's modulus (Pa)", "Young's modulus (psi)"));
    ui_->anisotropyTensileStrengthLb->setText(pick("Tensile strength (Pa)", "Tensile strength (psi)"));
}

// The single permeability edit and the anisotropy group are enabled in opposition. Disabling keeps
// the contents, and writeRecord stores both sets whichever is active, so switching the box off and
// on again loses no input.
void RockDlg::on_anisotropyActiveChk_toggled(bool checked) {
    ui_->anisotropyGb->setEnabled(checked);
    ui_->permeabilityEdt->setEnabled(!checked);
}

void RockDlg::on_cancelBt_clicked() { reject(); }

// The order is ranges, name present, name unique, directions orthogonal, and only then writing.
// Since every failure returns before writeRecord, a refused OK leaves the record exactly as it was
// and the user's input in the widgets.
void RockDlg::on_okBt_clicked() {
    // These are the same 24 edits that got a range in the constructor, each with the name it goes
    // by. An edit missing here would skip the check below, and its text would go straight to
    // numberOf in writeRecord.
    const std::vector<rockmass::RangeField> fields = {
        {ui_->densityEdt, QStringLiteral("Density")},
        {ui_->youngsEdt, QStringLiteral("Young's modulus")},
        {ui_->youngsStdDevEdt, QStringLiteral("Young's modulus standard deviation")},
        {ui_->ucsEdt, QStringLiteral("UCS")},
        {ui_->ucsStdDevEdt, QStringLiteral("UCS standard deviation")},
        {ui_->tensileStrengthEdt, QStringLiteral("Tensile strength")},
        {ui_->tensileStrengthStdDevEdt, QStringLiteral("Tensile strength standard deviation")},
        {ui_->fractureToughnessEdt, QStringLiteral("Fracture toughness")},
        {ui_->fractureToughnessStdDevEdt, QStringLiteral("Fracture toughness standard deviation")},
        {ui_->permeabilityEdt, QStringLiteral("Permeability")},
        {ui_->thermConductivityEdt, QStringLiteral("Thermal conductivity")},
        {ui_->specificHeatEdt, QStringLiteral("Specific heat")},
        {ui_->thermExpansionCoefEdt, QStringLiteral("Coefficient of thermal expansion")},
        {ui_->anisotropyModulusEdt, QStringLiteral("Anisotropy Young's modulus")},
        {ui_->anisotropyTensileStrengthEdt, QStringLiteral("Tensile strength")},
        {ui_->permeabilityK1MagEdt, QStringLiteral("Permeablity K1")},
        {ui_->permeabilityK2MagEdt, QStringLiteral("Permeablity K2")},
        {ui_->permeabilityK3MagEdt, QStringLiteral("Permeablity K3")},
        {ui_->youngsStdDevSpecialVarEdt, QStringLiteral("Young's modulus spacial variability standard deviation")},
        {ui_->ucsStdDevSpecialVarEdt, QStringLiteral("UCS spacial variability standard deviation")},
        {ui_->tensileStrengthStdDevSpecialVarEdt,
         QStringLiteral("Tensile strength spacial variability standard deviation")},
        {ui_->fractureToughnessStdDevSpecialVarEdt,
         QStringLiteral("Fracture toughness spacial variability standard deviation")},
        {ui_->carterLeakOffCoefEdt, QStringLiteral("Carter leak-off coefficient")},
        {ui_->carterSpurrLossCoefEdt, QStringLiteral("Carter spurr-loss coefficient")}};
    if (!rockmass::checkRanges(this, fields)) return;

    const QString name = ui_->materialNameEdt->text();
    if (name.isEmpty()) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), QStringLiteral("You must enter a material name"));
        ui_->materialNameEdt->setFocus();
        return;
    }
    // When editing, the record itself is handed to nameTaken so that its own entry can be told
    // from another material's, and keeping the old name is no clash. A new material has no entry
    // in the table yet, hence the null pointer.
    const bool adding = row_ == -1;
    if (rockmass::nameTaken(model_->rockProperties, name, adding ? nullptr : record_)) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), rockmass::nameTakenMessage(adding));
        ui_->materialNameEdt->setFocus();
        return;
    }

    // Turns a dip direction and a dip into a direction vector. The magnitude is passed as 0.0, so
    // the orthogonality test depends on the angles alone and not on the permeabilities typed in.
    const auto direction = [](const QDoubleSpinBox* dipDirection, const QDoubleSpinBox* dip) {
        return voduzavavedur::stressDirection(kavoro::DVect(0.0, dipDirection->value(), dip->value()));
    };
    const kavoro::DVect k1 = direction(ui_->permeabilityK1DDDsb, ui_->permeabilityK1DipDsb);
    const kavoro::DVect k2 = direction(ui_->permeabilityK2DDDsb, ui_->permeabilityK2DipDsb);
    const kavoro::DVect k3 = direction(ui_->permeabilityK3DDDsb, ui_->permeabilityK3DipDsb);
    const auto dot = [](const kavoro::DVect& a, const kavoro::DVect& b) {
        return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
    };
    // Two directions are perpendicular when their dot product is zero; 1e-9 leaves room for
    // rounding in the trigonometry only. For unit vectors 89.99 degrees apart the product is about
    // 1.7e-4, which is refused. The test does not look at the anisotropy switch, so the angles
    // must be orthogonal even while it is off.
    if (std::abs(dot(k1, k2)) > 1e-9 || std::abs(dot(k3, k2)) > 1e-9 || std::abs(dot(k3, k1)) > 1e-9) {
        didodave::warning(this, QStringLiteral("PERMEABILITY DATA"),
                          QStringLiteral("The model contains invalid permeability information. The directions for "
                                         "the stresses must be orthogonal."));
        ui_->permeabilityK1DDDsb->setFocus();
        return;
    }
    // The record is written before accept, so whoever is told of the acceptance already finds the
    // new values in it.
    writeRecord();
    accept();
}

// Expects the checks of on_okBt_clicked to have passed and makes none of its own. Each number edit
// is parsed back from its text, so even a value the user did not touch is stored with the
// precision that was shown.
void RockDlg::writeRecord() {
    voduzavavedur::RockProperty& r = *record_;
    // Changes the name inside the record only. The key under which the model's rock table holds a
    // material is not touched here.
    r.name = ui_->materialNameEdt->text().toStdString();
    r.density = numberOf(ui_->densityEdt);
    r.youngsModulus = numberOf(ui_->youngsEdt);
    r.youngsModulusSpatialStdDev = numberOf(ui_->youngsStdDevSpecialVarEdt);
    r.youngsModulusStdDev = numberOf(ui_->youngsStdDevEdt);
    r.poissonsRatio = ui_->poissonsDsb->value();
    r.ucs = numberOf(ui_->ucsEdt);
    r.ucsSpatialStdDev = numberOf(ui_->ucsStdDevSpecialVarEdt);
    r.ucsStdDev = numberOf(ui_->ucsStdDevEdt);
    r.tensileStrength = numberOf(ui_->tensileStrengthEdt);
    r.tensileStrengthSpatialStdDev = numberOf(ui_->tensileStrengthStdDevSpecialVarEdt);
    r.tensileStrengthStdDev = numberOf(ui_->tensileStrengthStdDevEdt);
    r.fractureToughness = numberOf(ui_->fractureToughnessEdt);
    r.fractureToughnessSpatialStdDev = numberOf(ui_->fractureToughnessStdDevSpecialVarEdt);
    r.fractureToughnessStdDev = numberOf(ui_->fractureToughnessStdDevEdt);
    r.flatJointFrictionAngle = ui_->flatJointFrictionAngleDsb->value();
    r.porosity = ui_->porosityDsb->value();
    r.permeability = numberOf(ui_->permeabilityEdt);
    r.biotsCoefficient = ui_->biotCoefDsb->value();
    r.thermalConductivity = numberOf(ui_->thermConductivityEdt);
    r.specificHeat = numberOf(ui_->specificHeatEdt);
    r.thermalExpansionCoefficient = numberOf(ui_->thermExpansionCoefEdt);
    r.carterLeakOffCoefficient = numberOf(ui_->carterLeakOffCoefEdt);
    r.carterSpurtLossCoefficient = numberOf(ui_->carterSpurrLossCoefEdt);
    // Stored as text to match the search in showRecord; with nothing selected this is an empty
    // string.
    r.spatialVariabilityDistribution = ui_->spacialVarDistributionCb->currentText();
    r.damping = ui_->dampingDsb->value();
    r.frictionAngle = ui_->frictionAngleDsb->value();
    r.anisotropyActive = ui_->anisotropyActiveChk->isChecked();
    r.anisotropyDipAngle = ui_->anisotropyDipDsb->value();
    r.anisotropyDipDirection = ui_->anisotropyDipDirDsb->value();
    r.anisotropyYoungsModulus = numberOf(ui_->anisotropyModulusEdt);
    r.anisotropyTensileStrength = numberOf(ui_->anisotropyTensileStrengthEdt);
    // Magnitude, dip direction, dip: the angles are stored as entered, not as the direction
    // vectors computed for the orthogonality test.
    r.permeabilityK1 = kavoro::DVect(numberOf(ui_->permeabilityK1MagEdt), ui_->permeabilityK1DDDsb->value(),
                                     ui_->permeabilityK1DipDsb->value());
    r.permeabilityK2 = kavoro::DVect(numberOf(ui_->permeabilityK2MagEdt), ui_->permeabilityK2DDDsb->value(),
                                     ui_->permeabilityK2DipDsb->value());
    r.permeabilityK3 = kavoro::DVect(numberOf(ui_->permeabilityK3MagEdt), ui_->permeabilityK3DDDsb->value(),
                                     ui_->permeabilityK3DipDsb->value());
}
