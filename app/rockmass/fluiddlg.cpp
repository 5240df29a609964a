/*
 * Shows one fluid record as texts in line edits and, on OK, reads the texts back into the same
 * record. The constructor attaches the validators, fills the edits and sets the labels;
 * on_okBt_clicked relies on those validators for its range check. The checks run as a chain that
 * ends at the first failure with a message and the dialog still open. Writing starts after the
 * last check, so a refused OK leaves the record as it was. No number is converted between units
 * here.
 */
#include "fluiddlg.h"

#include "fieldchecks.h"
#include "ui_fluiddlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

using rockmass::exponentForm;
using rockmass::generalForm;
using rockmass::numberOf;

// The record is read at once, so it must not be null, even for a new fluid, whose starting values
// it supplies. It must also outlive the dialog, because OK writes through the same pointer.
FluidDlg::FluidDlg(voduzavavedur::ModelData* model, int row, voduzavavedur::FluidProperty* record, bool fieldUnits,
                   QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FluidDlgClass>()), model_(model), row_(row), record_(record) {
    ui_->setupUi(this);
    // The lowest viscosity accepted, in Pa s or cP.
    const double lowest = fieldUnits ? 1e-10 : 1e-13;
    // Viscosity and its two bounds start at the lowest value above, so a zero in them fails the
    // range check, while the other fields accept 0. That limit is the same quantity in both unit
    // systems: 1 cP is 0.001 Pa s, so 1e-10 cP equals 1e-13 Pa s.
    const struct {
        QLineEdit* edit;
        double bottom, top;
        // Digits allowed after the decimal point in metric units.
        int decimals;
    } ranges[] = {{ui_->densityEdt, 0, 1e21, 3},
                  {ui_->bulkEdt, 0, 1e21, 3},
                  {ui_->flowBehaviorIndexEdt, 0, 1e13, 5},
                  {ui_->flowBehaviorIndexStdDevEdt, 0, 1e13, 5},
                  {ui_->viscosityEdt, lowest, 1e13, 12},
                  {ui_->viscosityStdDevEdt, 0, 1e13, 12},
                  {ui_->flowConsistencyIndexEdt, 0, 1e13, 5},
                  {ui_->flowConsistencyIndexStdDevEdt, 0, 1e13, 5},
                  {ui_->lowerBoundViscosityEdt, lowest, 1e13, 5},
                  {ui_->upperBoundViscosityEdt, lowest, 1e30, 5},
                  {ui_->inertialFactorEdt, 0, 1e13, 5},
                  {ui_->thermConductivityEdt, 0, 1e20, 5},
                  {ui_->specificHeatEdt, 0, 1e20, 5},
                  {ui_->thermExpansionCoefEdt, 0, 1e20, 5},
                  {ui_->carterLeakOffCoefEdt, 0, 1e20, 5},
                  {ui_->carterSpurrLossCoefEdt, 0, 1e20, 5}};
    // In oil-field units density goes from 3 to 9 decimals, while viscosity keeps its 12.
    for (const auto& r : ranges) rockmass::attachRange(r.edit, r.bottom, r.top, rockmass::shownDecimals(r.decimals, fieldUnits));

    const voduzavavedur::FluidProperty& f = *record_;
    ui_->materialNameEdt->setText(QString::fromStdString(f.name));
    // The general form rounds to six significant digits, and OK stores what the edit shows: a
    // density of 1234.5678 appears as 1234.57 and is saved as 1234.57, even if the user never
    // touched the field.
    ui_->densityEdt->setText(generalForm(f.density));
    ui_->bulkEdt->setText(generalForm(f.bulkModulus));
    ui_->flowBehaviorIndexEdt->setText(generalForm(f.flowBehaviorIndex));
    ui_->flowBehaviorIndexStdDevEdt->setText(generalForm(f.flowBehaviorIndexStdDev));
    ui_->viscosityEdt->setText(generalForm(f.viscosity));
    ui_->viscosityStdDevEdt->setText(generalForm(f.viscosityStdDev));
    ui_->flowConsistencyIndexEdt->setText(generalForm(f.flowConsistencyIndex));
    ui_->flowConsistencyIndexStdDevEdt->setText(generalForm(f.flowConsistencyIndexStdDev));
    ui_->lowerBoundViscosityEdt->setText(generalForm(f.lowerBoundViscosity));
    // From here on the exponent form writes five decimals, which matches the five that these
    // fields' validators allow in metric units. With more digits here, the dialog's own text would
    // fail the check on OK.
    ui_->upperBoundViscosityEdt->setText(exponentForm(f.upperBoundViscosity, 5));
    ui_->inertialFactorEdt->setText(exponentForm(f.inertialFactor, 5));
    ui_->thermConductivityEdt->setText(exponentForm(f.thermalConductivity, 5));
    ui_->specificHeatEdt->setText(exponentForm(f.specificHeat, 5));
    ui_->thermExpansionCoefEdt->setText(exponentForm(f.thermalExpansionCoefficient, 5));
    ui_->carterLeakOffCoefEdt->setText(exponentForm(f.carterLeakOffCoefficient, 5));
    ui_->carterSpurrLossCoefEdt->setText(exponentForm(f.carterSpurtLossCoefficient, 5));
    ui_->newtonianCkb->setChecked(f.newtonian);
    // setChecked does not emit clicked, so the slot is called directly to give the edits their
    // first enabled state.
    on_newtonianCkb_clicked(f.newtonian);

    // Chooses between two label texts; the values already in the edits are not affected.
    const auto pick = [fieldUnits](const char* si, const char* field) {
        return QString::fromLatin1(fieldUnits ? field : si);
    };
    ui_->densityLbl->setText(pick("Density (kg/m^3)", "Density (lb/gal)"));
    ui_->bulkLbl->setText(pick("Bulk modulus (Pa)", "Bulk modulus (psi)"));
    ui_->flowBehaviorIndexLbl->setText(QStringLiteral("Flow behavior index"));
    ui_->viscosityLbl->setText(pick("Viscosity (Pa*s)", "Viscosity (cP)"));
    ui_->flowConsistenceIndexLbl->setText(
        pick("Flow Consistancy Index( Pa.s^n)", "Flow Consistancy Index (lbf*sec^n/ft2)"));
    ui_->lowerBoundViscosityLbl->setText(pick("Lower Bound Viscosity (Pa*s)", "Lower Bound Viscosity (cP)"));
    ui_->upperBoundVscosityLbl->setText(pick("Upper Bound Viscosity (Pa*s)", "Upper Bound Viscosity (cP)"));
    ui_->inertialFactorLbl->setText(pick("Inertial factor (1/m)", "Inertial factor (1/f)"));
    ui_->thermalConductivityLbl->setText(
        pick("Thermal Conductivity (W/m*degC)", "Thermal Conductivity (BTU/hr*ft*degree F)"));
    ui_->specificHeatLbl->setText(pick("Specific Heat (J/Kg*degC)", "Specific Heat (BTU/lbm*degree F)"));
    ui_->thermalExpansionCoefLbl->setText(pick("Thermal expansion coef. (1/C)", "Thermal expansion coef. (1/F)"));
    ui_->carterLeakOffCoefLbl->setText(
        pick("Carter leak-off coefficient (m/sqrt(sec))", "Carter leak-off coefficient (ft/sqrt(sec))"));
    ui_->carterSpurrLossCoefLbl->setText(pick("Carter spurr-loss coefficient (m)", "Carter spurr-loss coefficient (ft)"));
    // setText leaves the cursor at the end; moving it to the start makes a long text show its
    // first characters.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setCursorPosition(0);
}

// Defined here because unique_ptr needs the complete Ui::FluidDlgClass to delete it, and the
// header only declares that class.
FluidDlg::~FluidDlg() = default;

// Viscosity and its standard deviation are not switched, so they stay editable for both kinds of
// fluid.
void FluidDlg::on_newtonianCkb_clicked(bool newtonian) {
    ui_->inertialFactorEdt->setEnabled(newtonian);
    for (QLineEdit* e : {ui_->flowConsistencyIndexEdt, ui_->flowConsistencyIndexStdDevEdt, ui_->flowBehaviorIndexEdt,
                         ui_->flowBehaviorIndexStdDevEdt, ui_->lowerBoundViscosityEdt, ui_->upperBoundViscosityEdt})
        e->setEnabled(!newtonian);
}

// Nothing needs undoing, since edits live in the widgets until OK succeeds.
void FluidDlg::on_cancelBt_clicked() { reject(); }

void FluidDlg::on_okBt_clicked() {
    // The order of this list decides which field is reported first when several are wrong. It has
    // to name every edit that is read back below: numberOf turns an unreadable text into 0 without
    // any notice, and this check is what stops such a text.
    const std::vector<rockmass::RangeField> fields = {
        {ui_->densityEdt, QStringLiteral("Density")},
        {ui_->bulkEdt, QStringLiteral("Bulk modulus")},
        {ui_->viscosityEdt, QStringLiteral("Viscosity")},
        {ui_->viscosityStdDevEdt, QStringLiteral("Viscosity standard deviation")},
        {ui_->flowConsistencyIndexEdt, QStringLiteral("Flow Consistency index")},
        {ui_->flowConsistencyIndexStdDevEdt, QStringLiteral("Flow Consistency index standard deviation")},
        {ui_->flowBehaviorIndexEdt, QStringLiteral("Flow behavior index")},
        {ui_->flowBehaviorIndexStdDevEdt, QStringLiteral("Flow behavior index standard deviation")},
        {ui_->lowerBoundViscosityEdt, QStringLiteral("Lower bound viscosity")},
        {ui_->upperBoundViscosityEdt, QStringLiteral("Upper bound viscosity")},
        {ui_->thermConductivityEdt, QStringLiteral("Thermal conductivity")},
        {ui_->specificHeatEdt, QStringLiteral("Specific heat")},
        {ui_->thermExpansionCoefEdt, QStringLiteral("Coefficient of thermal expansion")},
        {ui_->inertialFactorEdt, QStringLiteral("Inertial Factor")},
        {ui_->carterLeakOffCoefEdt, QStringLiteral("Carter leak-off coefficient")},
        {ui_->carterSpurrLossCoefEdt, QStringLiteral("Carter spurr-loss coefficient")}};
    if (!rockmass::checkRanges(this, fields)) return;

    const QString name = ui_->materialNameEdt->text();
    if (name.isEmpty()) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), QStringLiteral("You must enter a material name"));
        ui_->materialNameEdt->setFocus();
        return;
    }
    // The flow law goes by the typed flow behaviour index, not by the check box.
    if (numberOf(ui_->flowBehaviorIndexEdt) == 1.0) {
        // The comparison with exactly 1.0 is reliable because 1, 1.0 and 1e0 all parse to that
        // same value.
        if (numberOf(ui_->viscosityEdt) == 0.0) {
            didodave::warning(this, QStringLiteral("Invalid Entry"),
                              QStringLiteral("You must enter a value for viscosity greater than 0.0"));
            ui_->viscosityEdt->setFocus();
            return;
        }
    } else if (numberOf(ui_->flowConsistencyIndexEdt) == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid Entry"),
                          QStringLiteral("You must enter a value for 'Flow consistency index' greater than 0.0"));
        ui_->flowConsistencyIndexEdt->setFocus();
        return;
    }
    const bool adding = row_ == -1;
    // An edited record is skipped by its address, not by its name, so it can keep its name or
    // change just the case. This works only if record_ points at the element inside the table;
    // with a copy, the stored original would count as another record of the same name. A new fluid
    // passes null and is compared with the whole table.
    if (rockmass::nameTaken(model_->fluidProperties, name, adding ? nullptr : record_)) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), rockmass::nameTakenMessage(adding));
        ui_->materialNameEdt->setFocus();
        return;
    }

    voduzavavedur::FluidProperty& f = *record_;
    // Changes the name inside the record, not the key under which the table holds it. A new record
    // is not inserted here either; that is left to the caller.
    f.name = name.toStdString();
    f.density = numberOf(ui_->densityEdt);
    f.bulkModulus = numberOf(ui_->bulkEdt);
    f.flowBehaviorIndex = numberOf(ui_->flowBehaviorIndexEdt);
    f.flowBehaviorIndexStdDev = numberOf(ui_->flowBehaviorIndexStdDevEdt);
    f.viscosity = numberOf(ui_->viscosityEdt);
    f.viscosityStdDev = numberOf(ui_->viscosityStdDevEdt);
    f.flowConsistencyIndex = numberOf(ui_->flowConsistencyIndexEdt);
    f.flowConsistencyIndexStdDev = numberOf(ui_->flowConsistencyIndexStdDevEdt);
    f.lowerBoundViscosity = numberOf(ui_->lowerBoundViscosityEdt);
    f.upperBoundViscosity = numberOf(ui_->upperBoundViscosityEdt);
    f.inertialFactor = numberOf(ui_->inertialFactorEdt);
    f.thermalConductivity = numberOf(ui_->thermConductivityEdt);
    f.specificHeat = numberOf(ui_->specificHeatEdt);
    f.thermalExpansionCoefficient = numberOf(ui_->thermExpansionCoefEdt);
    f.carterLeakOffCoefficient = numberOf(ui_->carterLeakOffCoefEdt);
    f.carterSpurtLossCoefficient = numberOf(ui_->carterSpurrLossCoefEdt);
    f.newtonian = ui_->newtonianCkb->isChecked();
    // Must follow the reading of the edit above, which it overrides: with the box ticked and 1
    // typed as "1.0" or any other accepted text, the record ends up with exactly 1.0.
    if (f.newtonian) f.flowBehaviorIndex = 1.0;
    accept();
}
