/*
 * Moves a joint set between the model's list and a form of spin boxes, combo boxes and switches.
 * The constructor fills the combo boxes first, because loadJointSet selects entries by their text,
 * and then applies the rules that enable or lock fields. Save runs entriesAccepted, gathers the
 * widgets into a temporary statistical set with readJointSet, and either appends a copy to the
 * list or overwrites the stored set in place. Two members steer all this: index_, where a negative
 * value means a new set, and dxf_, which marks a set whose geometry may not change.
 */
#include "jointsetdlg.h"

#include "datasetchanges.h"
#include "ui_jointsetdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

namespace {

// Serves both as the last entry of the description box and as the text that applyStrengthRule and
// entriesAccepted compare with, so all of them must use this one constant.
const QString userDefined = QStringLiteral("User Defined");

// findText gives -1 when no entry matches, which clears the selection instead of keeping the
// previous one. Case counts, so "normal" does not select "Normal".
void selectExact(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// A spin box rounds to its decimals and clamps to its range, so distributionOf may later return a
// slightly different number than the one passed in here.
void showDistribution(const voduzavavedur::Distribution& d, QDoubleSpinBox* value, QDoubleSpinBox* deviation,
                      QComboBox* name) {
    value->setValue(d.val());
    deviation->setValue(d.stdDev());
    selectExact(name, d.distribution());
}

voduzavavedur::Distribution distributionOf(const QDoubleSpinBox* value, const QDoubleSpinBox* deviation,
                                           const QComboBox* name) {
    return voduzavavedur::Distribution(value->value(), deviation->value(), name->currentText());
}

} // namespace

// An index outside the list is treated like -1 and opens a new set.
JointsetDlg::JointsetDlg(bool maySave, voduzavavedur::ModelData* model, int index, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::JointsetDlgClass>()), model_(model), index_(index) {
    ui_->setupUi(this);
    // Only saving is barred; the form can still be opened and read.
    ui_->jointSetSaveBt->setEnabled(maySave);
    {
        // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
        // The blocker keeps the strength rule from running on a half-filled list and ends with
        // this block, so later selections do reach the slot.
        const QSignalBlocker quiet(ui_->jointSetDescriptionCb);
        for (const std::string& condition : model_->jointConditions)
            ui_->jointSetDescriptionCb->addItem(QString::fromStdString(condition));
        // Added even when the model has no joint conditions, so the box has at least one entry;
        // the fallback to index 0 further down depends on that.
        ui_->jointSetDescriptionCb->addItem(userDefined);
        ui_->jointSetDescriptionCb->setCurrentIndex(-1);
    }
    for (QComboBox* box : {ui_->jointSetDipDistributionCb, ui_->jointSetDipDirectionDistributionCb,
                           ui_->jointSetSpacingDistributionCb, ui_->jointSetRadiusDistributionCb,
                           ui_->jointSetApertureDistributionCb}) {
        for (const auto& [position, name] : model_->distributions) box->addItem(QString::fromStdString(name));
        box->setCurrentIndex(-1);
    }
    const voduzavavedur::JointSet* set = nullptr;
    // The size is cast to int so that the comparison stays signed; against an unsigned size, a
    // negative index would turn into a huge number.
    if (index_ >= 0 && index_ < static_cast<int>(model_->jointSets.size())) set = model_->jointSets[index_];
    // Set before loading, because loading can toggle the shape buttons and their slot reads this
    // flag. The cast of a null pointer gives null, so a new set counts as not DXF.
    dxf_ = dynamic_cast<const voduzavavedur::JointSetDXF*>(set) != nullptr;
    if (set != nullptr) {
        loadJointSet(*set);
    } else {
        // Brings every unusable index to the one value Save tests for. With three sets and index
        // 5, Save then appends a fourth set instead of reaching past the end of the list.
        index_ = -1;
        // A default-made statistical set supplies the starting values. The change signals are
        // connected after this point, so filling the form does not mark the dataset as changed.
        loadJointSet(voduzavavedur::JointSetStat());
    }

    // Typing in these marks the dataset as changed at once.
    for (QDoubleSpinBox* box : {ui_->jointSetNumberDsb, ui_->jointSetRefEastDsb, ui_->jointSetRefNorthDsb,
                                ui_->jointSetRefUpDsb, ui_->jointSetDipDsb, ui_->jointSetDipDirectionDsb,
                                ui_->jointSetSpacingDsb, ui_->normalStiffnessDsb, ui_->shearStiffnessDsb})
        connect(box, &QDoubleSpinBox::valueChanged, this, [] { DatasetChanges::markChanged(); });
    setUnitTexts(fieldUnits);
    // toggled is emitted only when the button's state changes, so a form that already had the
    // right shape would not have run the slot; the direct call settles the group boxes either way.
    on_shapeCircularBt_toggled(ui_->shapeCircularBt->isChecked());
    // Reached when the set's description is empty or not among the model's joint conditions. The
    // first entry is then shown, and Save stores that entry's text.
    if (ui_->jointSetDescriptionCb->currentIndex() < 0) ui_->jointSetDescriptionCb->setCurrentIndex(0);
    applyStrengthRule();
    // The list leaves out the mean aperture, the strength and stiffness fields and the label, so
    // these can still be edited for a DXF set under the usual rules.
    if (dxf_)
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui_->dipAngleGb, ui_->dipDirGb, ui_->radiusGb, ui_->jointSetNumberDsb, ui_->referencePointGb,
                 ui_->spacingGb, ui_->jointSetGapDsb, ui_->shapeGb, ui_->rectangularDimensionGb,
                 ui_->jointSetDipDirectionDsb, ui_->jointSetDipDirectionStdDeviationDsb,
                 ui_->jointSetDipDirectionDistributionCb, ui_->crackInitializationChk,
                 ui_->jointSetApertureStdDeviationDsb, ui_->jointSetApertureDistributionCb})
            w->setEnabled(false);
}

JointsetDlg::~JointsetDlg() = default;

// Changes titles and labels only; the numbers are taken to be in the chosen units already.
void JointsetDlg::setUnitTexts(bool fieldUnits) {
    const auto pick = [fieldUnits](const char* si, const char* field) {
        return QString::fromLatin1(fieldUnits ? field : si);
    };
    ui_->referencePointGb->setTitle(pick("Reference Point (m)", "Reference Point (ft)"));
    ui_->spacingGb->setTitle(pick("Spacing (m)", "Spacing (ft)"));
    ui_->radiusGb->setTitle(pick("Radius (optional) (m)", "Radius (optional) (ft)"));
    ui_->apertureGb->setTitle(pick("Aperture (fluid) (m)", "Aperture (fluid) (in)"));
    ui_->tensileStrengthLbl->setText(pick("Tensile strength (MPa)", "Tensile strength (psi)"));
    ui_->cohesionLbl->setText(pick("Cohesion (MPa)", "Cohesion (psi)"));
    ui_->zeroDilationSlipLbl->setText(pick("Zero dilation slip (mm)", "Zero dilation slip (inch)"));
    ui_->stiffnessGb->setTitle(pick("Stiffness (GPa/m)", "Stiffness (psi/ft)"));
    ui_->rectangularDimensionGb->setTitle(pick("Rectangular Dimension (m)", "Rectangular Dimension (ft)"));
    ui_->gapLbl->setText(pick("Gap (m)", "Gap (in)"));
}

// For a set that is not statistical the first block is skipped, and the geometry widgets keep
// whatever they showed before.
void JointsetDlg::loadJointSet(const voduzavavedur::JointSet& set) {
    if (const auto* stat = dynamic_cast<const voduzavavedur::JointSetStat*>(&set)) {
        // readJointSet looks at the circular button alone, so checking the rectangular one has to
        // clear it; the two must stay mutually exclusive.
        if (stat->jointShape == voduzavavedur::JointSetStat::Rectangular) ui_->shapeRectangularBt->setChecked(true);
        else ui_->shapeCircularBt->setChecked(true);
        ui_->lengthDsb->setValue(stat->length);
        ui_->widthDsb->setValue(stat->width);
        ui_->jointSetRefEastDsb->setValue(stat->referencePoint.x());
        ui_->jointSetRefNorthDsb->setValue(stat->referencePoint.y());
        ui_->jointSetRefUpDsb->setValue(stat->referencePoint.z());
        showDistribution(stat->spacing, ui_->jointSetSpacingDsb, ui_->jointSetSpacingStdDeviationDsb,
                         ui_->jointSetSpacingDistributionCb);
        showDistribution(stat->dipAngle, ui_->jointSetDipDsb, ui_->jointSetDipStdDeviationDsb,
                         ui_->jointSetDipDistributionCb);
        showDistribution(stat->dipDirection, ui_->jointSetDipDirectionDsb, ui_->jointSetDipDirectionStdDeviationDsb,
                         ui_->jointSetDipDirectionDistributionCb);
        showDistribution(stat->radius, ui_->jointSetRadiusDsb, ui_->jointSetRadiusStdDeviationDsb,
                         ui_->jointSetRadiusDistributionCb);
        // Only the mean of the area ratio has a widget. On the way back readJointSet gives it a
        // deviation of 0 and an empty distribution name.
        ui_->jointSetAreaRatioDsb->setValue(stat->areaRatio.val());
        ui_->jointSetNumberDsb->setValue(stat->number);
        ui_->jointSetGapDsb->setValue(stat->gap);
    }
    // An unknown description leaves nothing selected. The constructor repairs that, but a later
    // direct call to this method does not, and entriesAccepted then refuses to save.
    selectExact(ui_->jointSetDescriptionCb, QString::fromStdString(set.description));
    showDistribution(set.getAperture(), ui_->jointSetApertureDsb, ui_->jointSetApertureStdDeviationDsb,
                     ui_->jointSetApertureDistributionCb);
    ui_->tensileStrengthDsb->setValue(set.tensileStrength);
    ui_->frictionDsb->setValue(set.friction);
    ui_->cohesionDsb->setValue(set.cohesion);
    ui_->dilationAngleDsb->setValue(set.dilationAngle);
    ui_->zeroDilationSlipDsb->setValue(set.zeroDilationSlip);
    ui_->normalStiffnessDsb->setValue(set.normalStiffness);
    ui_->shearStiffnessDsb->setValue(set.shearStiffness);
    ui_->jointGlobalCordinateCkb->setChecked(set.usesGlobalCoordinate);
    ui_->crackInitializationChk->setChecked(set.crackInitialization);
    ui_->jointImpermeableCkb->setChecked(set.impermeable);
    ui_->excludeFromSubLatticeCreationCkb->setChecked(set.excludeFromSubLatticeCreation);
    ui_->labelLbl->setText(set.label);
}

// Sets only what the form shows. The identifier, the file, the seam data and the rotations keep
// the defaults of the passed set, so a caller replacing a stored set must carry them over itself.
void JointsetDlg::readJointSet(voduzavavedur::JointSetStat& set) const {
    set.jointShape = ui_->shapeCircularBt->isChecked() ? voduzavavedur::JointSetStat::Circular
                                                       : voduzavavedur::JointSetStat::Rectangular;
    set.length = ui_->lengthDsb->value();
    set.width = ui_->widthDsb->value();
    set.referencePoint = kavoro::DVect(ui_->jointSetRefEastDsb->value(), ui_->jointSetRefNorthDsb->value(),
                                       ui_->jointSetRefUpDsb->value());
    set.spacing = distributionOf(ui_->jointSetSpacingDsb, ui_->jointSetSpacingStdDeviationDsb,
                                 ui_->jointSetSpacingDistributionCb);
    set.dipAngle = distributionOf(ui_->jointSetDipDsb, ui_->jointSetDipStdDeviationDsb, ui_->jointSetDipDistributionCb);
    set.dipDirection = distributionOf(ui_->jointSetDipDirectionDsb, ui_->jointSetDipDirectionStdDeviationDsb,
                                      ui_->jointSetDipDirectionDistributionCb);
    set.radius = distributionOf(ui_->jointSetRadiusDsb, ui_->jointSetRadiusStdDeviationDsb,
                                ui_->jointSetRadiusDistributionCb);
    set.areaRatio = voduzavavedur::Distribution(ui_->jointSetAreaRatioDsb->value(), 0.0, QString());
    // The cast drops any fraction: 12.7 becomes 12.
    set.number = static_cast<int>(ui_->jointSetNumberDsb->value());
    set.gap = ui_->jointSetGapDsb->value();
    set.label = ui_->labelLbl->text();
    // Stored as text, not as a position, so the set finds its entry again even if the order of the
    // joint conditions changes.
    set.description = ui_->jointSetDescriptionCb->currentText().toStdString();
    set.aperture = distributionOf(ui_->jointSetApertureDsb, ui_->jointSetApertureStdDeviationDsb,
                                  ui_->jointSetApertureDistributionCb);
    set.tensileStrength = ui_->tensileStrengthDsb->value();
    set.friction = ui_->frictionDsb->value();
    set.cohesion = ui_->cohesionDsb->value();
    set.dilationAngle = ui_->dilationAngleDsb->value();
    set.zeroDilationSlip = ui_->zeroDilationSlipDsb->value();
    set.normalStiffness = ui_->normalStiffnessDsb->value();
    set.shearStiffness = ui_->shearStiffnessDsb->value();
    set.usesGlobalCoordinate = ui_->jointGlobalCordinateCkb->isChecked();
    set.crackInitialization = ui_->crackInitializationChk->isChecked();
    set.impermeable = ui_->jointImpermeableCkb->isChecked();
    set.excludeFromSubLatticeCreation = ui_->excludeFromSubLatticeCreationCkb->isChecked();
}

// Touches only the enabled state. Numbers in disabled boxes stay there, and readJointSet saves
// them like any others.
void JointsetDlg::applyStrengthRule() {
    const bool typed = ui_->jointSetDescriptionCb->currentText() == userDefined;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->tensileStrengthDsb, ui_->frictionDsb, ui_->cohesionDsb,
                                                      ui_->dilationAngleDsb, ui_->zeroDilationSlipDsb})
        w->setEnabled(typed);
}

void JointsetDlg::on_jointSetDescriptionCb_currentIndexChanged(int) { applyStrengthRule(); }

void JointsetDlg::on_shapeCircularBt_toggled(bool checked) {
    if (dxf_) return;  // the geometry of a DXF set stays locked
    ui_->radiusGb->setEnabled(checked);
    ui_->rectangularDimensionGb->setEnabled(!checked);
}

// The stored set needs no restoring, because the widgets are written into the model only by Save.
void JointsetDlg::on_jointSetCancelBt_clicked() { reject(); }

// Runs from hard refusals to a question: the first failed check ends the method, and the stiffness
// question comes last so that it is asked only about a set that is otherwise acceptable.
bool JointsetDlg::entriesAccepted() {
    const QString refused = QStringLiteral("Invalid Entry - Unable to save data");
    if (ui_->jointSetDescriptionCb->currentIndex() < 0) {
        didodave::warning(nullptr, refused, QStringLiteral("You must select a 'Joint Property Description'"));
        ui_->jointSetDescriptionCb->setFocus();
        return false;
    }
    // A circular set may leave length and width at 0. A DXF set skips this check and the next,
    // since its user could not correct the locked fields.
    if (!dxf_ && !ui_->shapeCircularBt->isChecked() &&
        (ui_->lengthDsb->value() == 0.0 || ui_->widthDsb->value() == 0.0)) {
        didodave::warning(nullptr, refused,
                          QStringLiteral("When you specify a 'rectangular geometry for the joint' fields 'Length' and "
                                         "'Width' must be greater than Zero!"));
        return false;
    }
    // 0.0001 serves as the threshold for zero: an area ratio of 0.5 with a radius of 0 is refused,
    // while a ratio of 0 places no demand on the radius.
    if (!dxf_ && ui_->jointSetAreaRatioDsb->value() > 0.0001 && ui_->jointSetRadiusDsb->value() < 0.0001) {
        didodave::warning(nullptr, refused,
                          QStringLiteral("When you specify a 'Radius Area Ratio' field, the 'Radius Average' field must "
                                         "be greater than Zero!"));
        return false;
    }
    // A listed joint condition may have zero friction; the rule covers only values the user can
    // type.
    if (ui_->jointSetDescriptionCb->currentText() == userDefined && ui_->frictionDsb->value() == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"),
                          QStringLiteral("Please enter a value greater that ZERO for 'Friction'"));
        return false;
    }
    // This applies to every description: a dilation of 35 against a friction of 30 is refused, and
    // with a friction of 0 any dilation above 0 fails.
    if (ui_->dilationAngleDsb->value() > ui_->frictionDsb->value()) {
        didodave::warning(nullptr, refused, QStringLiteral("Dilation angle must be less than friction angle!"));
        return false;
    }
    // Zero stiffness is allowed once the user confirms it. Any answer other than Cancel goes on to
    // save.
    if (ui_->normalStiffnessDsb->value() == 0.0 || ui_->shearStiffnessDsb->value() == 0.0) {
        const auto answer = didodave::warning(
            nullptr, QStringLiteral("STIFFNESS VALUES"),
            QStringLiteral("Stiffness values are set to zero. Click CANCEL to edit these values or OK to save."),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            ui_->normalStiffnessDsb->setFocus();
            return false;
        }
    }
    return true;
}

void JointsetDlg::on_jointSetSaveBt_clicked() {
    if (!entriesAccepted()) return;
    voduzavavedur::JointSetStat read;
    readJointSet(read);
    if (index_ < 0) {
        // The counter is raised first, so a last identifier of 7 gives the new set 8 and leaves 8
        // as the last one used.
        read.itemId = ++model_->lastJointSetId;
        // The list holds plain pointers; this dialog neither keeps nor deletes the new object, so
        // its lifetime is up to the model's side.
        model_->jointSets.push_back(new voduzavavedur::JointSetStat(read));
    } else {
        // The index was checked when the dialog opened, so the list must not be reordered or
        // shortened while the dialog is up.
        voduzavavedur::JointSet* set = model_->jointSets[index_];
        // What the dialog does not show stays as it was: the identifier, the file, the seam
        // filter, the well-trajectory mark and, for a statistical set, its rotations,
        // translation and single joints.
        read.itemId = set->itemId;
        read.filename = set->filename;
        read.seamIds = set->seamIds;
        read.excludeSeams = set->excludeSeams;
        read.fromWellTrajectoryBuild = set->fromWellTrajectoryBuild;
        // The assignment at the end of this branch replaces the whole object, so everything to be
        // kept must be in the temporary set before it. The object stays at its address, and other
        // pointers to it remain valid.
        if (auto* stat = dynamic_cast<voduzavavedur::JointSetStat*>(set)) {
            read.translation = stat->translation;
            read.dipRotation = stat->dipRotation;
            read.dipDirectionRotation = stat->dipDirectionRotation;
            read.singleJoints = stat->singleJoints;
            *stat = read;
        } else {
            // Both sides are cast to the base class, so only the members of JointSet are copied.
            // The stored object keeps its own type and whatever its class adds, and the geometry
            // read from the locked widgets is dropped.
            static_cast<voduzavavedur::JointSet&>(*set) = static_cast<const voduzavavedur::JointSet&>(read);
        }
    }
    // Covers the fields whose edits do not mark the dataset as they are typed, such as the
    // strength values and the switches.
    DatasetChanges::markChanged();
    accept();
}
