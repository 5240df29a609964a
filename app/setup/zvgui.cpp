/*
 * Shows the scalar settings of a ModelData in a form, writes edits back and hosts four record
 * tables. resetGui carries the model into the widgets with resetting_ set, so that the load does
 * not count as an edit, and then remembers the number fields' texts. updateModelData stores a
 * number field if its text differs from the remembered one, which keeps digits the field cannot
 * show. A unit switch writes edits back, converts the model and loads it again. Some slots write
 * their choice into the model at once, so list refills block signals.
 */
#include "zvgui.h"

#include "datasetitemimport.h"
#include "setuppictures.h"
#include "editlock.h"
#include "editwellgeometryitem.h"
#include "historyguiitem.h"
#include "simsequenceitems.h"
#include "zvboreholeguiitem.h"
#include "tablefileimporter.h"
#include "wellgeometryimportdlg.h"
#include "gravik005_64/dialogservice.h"
#include "ui_zvgui.h"

#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"
#include "studies/resetlattice.h"

#include <QCoreApplication>
#include <QDoubleValidator>
#include <QIcon>
#include <QPixmap>
#include <QTransform>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QDockWidget>
#include <QStyle>
#include <QStandardItemModel>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

// Scientific text with a fixed number of decimals, as the line edits show it: exponent(1234.5, 6)
// gives "1.234500e+03". Further digits are lost in the text, which is why the write-back compares
// texts before it stores a number.
QString exponent(double value, int decimals) { return QString::number(value, 'e', decimals); }

// Text that is no number stores 0.
double number(const QLineEdit* edit) { return edit->text().toDouble(); }

// Limits an edit to numbers from bottom to top, exponents allowed. The validator is a child of the
// edit and goes with it. checkEdit casts the validator it finds to QDoubleValidator to name the
// range, so an edit passed there needs one of this type.
void attachValidator(QLineEdit* edit, double bottom, double top, int decimals) {
    auto* validator = new QDoubleValidator(bottom, top, decimals, edit);
    validator->setNotation(QDoubleValidator::ScientificNotation);
    edit->setValidator(validator);
}

// A box showing no entry (the model's name is not in its list) leaves the model's name as it
// is, so that a write-back never erases a name the dataset holds.
void storeChoice(const QComboBox* box, QString& target) {
    if (box->currentIndex() >= 0) target = box->currentText();
}
// Same rule for a name the model keeps as std::string, such as the rock material.
void storeChoice(const QComboBox* box, std::string& target) {
    if (box->currentIndex() >= 0) target = box->currentText().toStdString();
}

// findText gives -1 when no entry matches in full and in case, and index -1 clears the selection.
// "Granite" therefore does not pick "granite"; the box shows no entry and storeChoice leaves the
// model's name alone.
void selectExact(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The seven limits of the 64-bit integer accumulation, in the model's order.
std::array<QLineEdit*, kavoro::Accumulator::Config::LimitCount> accumulatorEdits(Ui::ZvGuiClass& ui) {
    // The position in this array is the index into accumulatorConfig.limits, both on loading and
    // on storing. Listing the edits in another order would put a limit into the wrong field
    // without any error.
    return {ui.accumAvePipeLenEdt, ui.accumUnbalFlowRateEdt, ui.accumMaxFlowRateEdt, ui.accumFlowRateEdt,
            ui.accumPropConcIncEdt, ui.accumNodalForcesEdt, ui.accumMomentEdt};
}

// Whether the text is a number inside the edit's validator range.
bool accepted(const QLineEdit* edit) {
    // validate takes text and cursor position by non-const reference, hence the two local
    // variables. Half-typed text such as "1e" is Intermediate, not Acceptable, and counts as
    // refused; an edit without a validator accepts whatever it holds.
    QString text = edit->text();
    int position = 0;
    return edit->validator() == nullptr || edit->validator()->validate(text, position) == QValidator::Acceptable;
}

// Six significant digits, used for the range named in a warning: 999999.999 appears there as
// "1e+06".
QString general(double value) { return QString::number(value, 'g', 6); }

} // namespace

// The page that switches() reads; null until a constructor has loaded its fields, and again once
// that page is destroyed.
ZvGui* ZvGui::global_ = nullptr;

// The order in here matters: setupUi connects the on_ slots by name, ranges are set before values
// are loaded, and the four table items must exist before resetGui, which runs through tables().
// The model is kept as a pointer and must stay valid while the page is used.
ZvGui::ZvGui(voduzavavedur::ModelData* model, const QStringList& springModels, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ZvGuiClass>()), model_(model), springModels_(springModels) {
    ui_->setupUi(this);
    // Each tab scrolls on its own when the page is shorter than it is (the form's tab widget
    // gives every page its own scroll area).  The page starts as wide as the widest tab and its
    // scroll bar; the user may narrow it (on a small screen the window could not fit otherwise),
    // and the tabs then scroll sideways.
    for (QLineEdit* e : {ui_->rockLengthEdt, ui_->rockWidthEdt, ui_->rockHeightEdt}) attachValidator(e, 0, 1e16, 14);
    // The calibration velocity may be negative, and so may the stress magnitudes below; lengths
    // and the resolution start at 0.
    attachValidator(ui_->stressCalibVelEdt, -1e16, 1e16, 14);
    attachValidator(ui_->solutionParticleSizeEdt, 0, 1e16, 14);
    for (QLineEdit* e : {ui_->stressSigma1MagEdt, ui_->stressSigma2MagEdt, ui_->stressSigma3MagEdt})
        attachValidator(e, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 14);
    attachValidator(ui_->simplifiedMaxFluidTimeStepEdt, 0, 999999.999, 12);
    attachValidator(ui_->simpReferenceYoungModulusEdt, 0, 1e21, 6);
    // The range starts at 1e-08, so a 0 or an empty text is reported by checkEdit when the page is
    // written back.
    attachValidator(ui_->simpPressureDropRelaxFactEdt, 1e-08, 1, 6);
    for (QLineEdit* e : accumulatorEdits(*ui_)) attachValidator(e, 0, 1e21, 6);

    // The magnitudes show their whole exponent text.
    for (QLineEdit* e : {ui_->stressSigma1MagEdt, ui_->stressSigma2MagEdt, ui_->stressSigma3MagEdt})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000e+00")) + 16);

    // Every edit of a field marks the dataset modified.
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { if (!resetting_) emit setChanged(); });
    // valueChanged fires for setValue from code as well as for typing, so resetting_ has to be
    // tested; otherwise loading a value would count as an edit.
    for (QSpinBox* box : findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, [this] { if (!resetting_) emit setChanged(); });
    // textEdited fires for typing and not for setText, so no resetting_ test is needed here.
    for (QLineEdit* edit : {ui_->solutionParticleSizeEdt, ui_->rockLengthEdt, ui_->rockWidthEdt, ui_->rockHeightEdt, ui_->stressSigma1MagEdt,
                            ui_->stressSigma2MagEdt, ui_->stressSigma3MagEdt, ui_->stressCalibVelEdt,
                            ui_->simplifiedMaxFluidTimeStepEdt, ui_->simpReferenceYoungModulusEdt,
                            ui_->simpPressureDropRelaxFactEdt})
        connect(edit, &QLineEdit::textEdited, this, &ZvGui::guiChanged);
    for (QLineEdit* edit : accumulatorEdits(*ui_)) connect(edit, &QLineEdit::textEdited, this, &ZvGui::guiChanged);
    // clicked, unlike toggled, is not sent by setChecked, so loading the buttons raises nothing
    // here. The unit switch is left out because it has a connection of its own below.
    for (QAbstractButton* box : findChildren<QAbstractButton*>())
        if (box->isCheckable() && box != ui_->useFieldUnitsChk)
            connect(box, &QAbstractButton::clicked, this, &ZvGui::guiChanged);
    // The unit switch changes the dataset but no number in it: the fields it has just loaded
    // still show the model.
    connect(ui_->useFieldUnitsChk, &QAbstractButton::clicked, this, [this] {
        // toggled comes before clicked: by now on_useFieldUnitsChk_toggled has converted the model
        // and reloaded the page, and changedSinceLoad_ is false. The emit sets it to true through
        // the connection further down, so the earlier value is put back; otherwise the next switch
        // would write back a page nobody edited.
        const bool changed = changedSinceLoad_;
        emit setChanged();
        changedSinceLoad_ = changed;
    });
    for (QTextEdit* text : {ui_->userNotesEdt, ui_->fileInfoEdt})
        connect(text, &QTextEdit::textChanged, this, [this] { if (!resetting_) emit setChanged(); });
    connect(ui_->stressCalibModeChkBox, &QCheckBox::toggled, this, &ZvGui::onCalibrationModeChanged);
    // activated reports a user's pick and stays silent for setCurrentIndex, so refilling and
    // selecting from code does not mark the dataset.
    for (QComboBox* box : {ui_->fluidPropCb, ui_->baseFluidPropCb, ui_->highViscFluidPropCb})
        connect(box, &QComboBox::activated, this, &ZvGui::guiChanged);
    // The resolution is checked once the value is typed, not at every keystroke.
    ui_->fluidResolutionDsb->setKeyboardTracking(false);
    // A spin box clamps what it is given to its maximum. The range is opened before resetGui loads
    // the pressures, which would otherwise be cut.
    ui_->fluidUPresDsb->setMaximum(std::numeric_limits<double>::max());
    ui_->gradientPresDsb->setMaximum(std::numeric_limits<double>::max());
    // Catches setChanged whichever slot of the page sends it. on_useFieldUnitsChk_toggled reads
    // the flag to decide whether a write-back is due, and resetGui clears it.
    connect(this, &ZvGui::setChanged, this, [this] { changedSinceLoad_ = true; });
    // After the table conversion of on_useFieldUnitsChk_toggled, which the form connected first.
    connect(ui_->useFieldUnitsChk, &QCheckBox::toggled, this, &ZvGui::loadLabels);

    // The tables of the page: each opens its record dialog on a double click.
    wellGeometries_ = new EditWellGeometryItem(model_, false, this);
    connect(ui_->wellGeometryTableView, &QAbstractItemView::doubleClicked, wellGeometries_,
            qOverload<const QModelIndex&>(&EditWellGeometryItem::editRow));
    // In all four items the view is set before populate. resetGui at the end of the constructor
    // then gives each item its unit system and refreshes it.
    wellGeometries_->setView(ui_->wellGeometryTableView);
    wellGeometries_->populate();
    // A trajectory build changes records that other tables show; onUpdateZvPage refreshes those
    // and passes the change on.
    connect(wellGeometries_, &EditWellGeometryItem::updateZvPage, this, &ZvGui::onUpdateZvPage);
    simSequences_ = new SimSequenceItem(model_, false, this);
    simSequences_->moveUpBt = ui_->simSequenceUpBt;
    simSequences_->moveDownBt = ui_->simSequenceDownBt;
    ui_->simSequenceUpBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kUp)));
    ui_->simSequenceDownBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kDown)));
    connect(ui_->simSequenceTableView, &QAbstractItemView::doubleClicked, simSequences_,
            qOverload<const QModelIndex&>(&SimSequenceItem::editRow));
    simSequences_->setView(ui_->simSequenceTableView);
    simSequences_->populate();
    histories_ = new HistoryGuiItem(model_, false, this);
    connect(ui_->historyTableView, &QAbstractItemView::doubleClicked, histories_,
            qOverload<const QModelIndex&>(&HistoryGuiItem::editRow));
    histories_->setView(ui_->historyTableView);
    histories_->populate();
    boreholes_ = new ZvBoreholeGuiItem(model_, false, this);
    connect(ui_->zvBoreholeTableView, &QAbstractItemView::doubleClicked, boreholes_,
            qOverload<const QModelIndex&>(&ZvBoreholeGuiItem::editRow));
    boreholes_->setView(ui_->zvBoreholeTableView);
    boreholes_->populate();

    // The pictures: the model block beside the main-rock fields, and the tabs' icons.
    ui_->rockPicture->setPixmap(QPixmap(QString::fromLatin1(setuppictures::kBlock)));
    // Pairs of page and picture. The loop below finds the tab widget that holds a page, so the
    // list need not name it.
    const std::pair<QWidget*, const char*> tabIcons[] = {
        {ui_->rockTab, setuppictures::kMainRockTab},
        {ui_->tabFeatures, setuppictures::kFeaturesTab},
        {ui_->tabClusters, setuppictures::kHydraulicFracturingTab},
        {ui_->tabHistory, setuppictures::kHistoryTab},
        {ui_->tabSolution, setuppictures::kSolutionTab},
        {ui_->fileInfoTab, setuppictures::kInfoTab},
        {ui_->rockPropTab, setuppictures::kGeometryTab},
        {ui_->rockStressTab, setuppictures::kStressTab},
        {ui_->tabFluid, setuppictures::kFluidTab},
        {ui_->tabPropant, setuppictures::kProppantTab},
        {ui_->wellTrajectoryTab, setuppictures::kTrajectoryTab},
        {ui_->boreholesTab, setuppictures::kBoreholesTab},
        {ui_->simulationSequenceTab, setuppictures::kSequenceTab},
    };
    for (const auto& [page, path] : tabIcons) {
        // Walks up from the page to the nearest tab widget that has it as a page. An outer tab
        // widget that holds it only indirectly gives indexOf -1 and is passed over; a page found
        // in no tab widget gets no icon.
        for (QWidget* w = page->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(w); tabs != nullptr && tabs->indexOf(page) >= 0) {
                tabs->setTabIcon(tabs->indexOf(page), tabIcon(*tabs, path));
                break;
            }
        }
    }
    // The j-i mode is not offered.
    ui_->jIntegralGb->hide();
    // Loads the fields and clears changedSinceLoad_, so the page starts out unedited whatever the
    // calls above have raised.
    resetGui();
    // Set last, so that switches() finds a page whose fields already show the model.
    global_ = this;
}

// Gives the icon for a tab, turned by a quarter when the tab bar stands at the left or right. For
// tabs above or below, the picture is used as it is.
QIcon ZvGui::tabIcon(const QTabWidget& tabs, const char* path) {
    const QPixmap picture(QString::fromLatin1(path));
    // A tab bar on the left turns its tabs a quarter counter-clockwise, icons included: the
    // picture is turned the other way first, so that it stands upright there.
    if (tabs.tabPosition() == QTabWidget::West) return QIcon(picture.transformed(QTransform().rotate(90)));
    if (tabs.tabPosition() == QTabWidget::East) return QIcon(picture.transformed(QTransform().rotate(-90)));
    return QIcon(picture);
}

// Snapshot of four check boxes for callers that hold no pointer to the page. It shows what the
// boxes say now, which may be ahead of the model until the next write-back. Without a page the
// default-constructed value is returned.
SetupPageSwitches ZvGui::switches() {
    SetupPageSwitches page;
    if (global_ == nullptr) return page;
    const Ui::ZvGuiClass& f = *global_->ui_;
    page.present = true;
    page.fieldUnits = f.useFieldUnitsChk->isChecked();
    page.allowApertureChange = f.allowApertureChangeCbx->isChecked();
    page.microseismicity = f.acousticEmissionActiveChk->isChecked();
    page.subGridActive = f.subGridActiveChk->isChecked();
    return page;
}

// With two pages alive, global_ names the one built later. Destroying the earlier one must not
// clear it, hence the comparison.
ZvGui::~ZvGui() {
    if (global_ == this) global_ = nullptr;
}

// Refills both lists and selects the model's names. The blockers are essential: the
// currentIndexChanged slots of these boxes write into the model at once, so clear() alone would
// put an empty name there before selectExact reads it.
void ZvGui::fillRockCombos() {
    const QSignalBlocker quietSpring(ui_->springModelCb);
    const QSignalBlocker quietRock(ui_->rockMaterialCb);
    ui_->springModelCb->clear();
    ui_->springModelCb->addItems(springModels_);
    ui_->rockMaterialCb->clear();
    for (const auto& [name, rock] : model_->rockProperties) ui_->rockMaterialCb->addItem(QString::fromStdString(name));
    selectExact(ui_->springModelCb, model_->springModel);
    selectExact(ui_->rockMaterialCb, QString::fromStdString(model_->material));
}

// Puts the rock block, stresses, calibration settings and notes into their fields. It relies on
// resetGui having set resetting_: without it each setValue would count as an edit, and loading the
// unit box could start a conversion.
void ZvGui::loadMainRock() {
    const voduzavavedur::ModelData& m = *model_;
    ui_->rockRefPointEastDsb->setValue(m.referencePoint.x());
    ui_->rockRefPointNorthDsb->setValue(m.referencePoint.y());
    ui_->rockRefPointUpDsb->setValue(m.referencePoint.z());
    ui_->azimuthDsb->setValue(m.azimuth);
    ui_->rockLengthEdt->setText(exponent(m.length, 8));
    ui_->rockWidthEdt->setText(exponent(m.width, 8));
    ui_->rockHeightEdt->setText(exponent(m.height, 8));
    // A stress vector holds magnitude, dip direction and dip at indices 0, 1 and 2. The arrays run
    // in parallel, so entry i of each must belong to the same stress; updateModelData uses the
    // same layout.
    const kavoro::DVect* sigmas[] = {&m.sigma1, &m.sigma2, &m.sigma3};
    const double gradients[] = {m.sigma1Gradient, m.sigma2Gradient, m.sigma3Gradient};
    QLineEdit* magnitudes[] = {ui_->stressSigma1MagEdt, ui_->stressSigma2MagEdt, ui_->stressSigma3MagEdt};
    QDoubleSpinBox* dipDirections[] = {ui_->stressSigma1DDDsb, ui_->stressSigma2DDDsb, ui_->stressSigma3DDDsb};
    QDoubleSpinBox* dips[] = {ui_->stressSigma1DipDsb, ui_->stressSigma2DipDsb, ui_->stressSigma3DipDsb};
    QDoubleSpinBox* gradientBoxes[] = {ui_->stressSigma1GradDsb, ui_->stressSigma2GradDsb, ui_->stressSigma3GradDsb};
    for (int i = 0; i < 3; ++i) {
        magnitudes[i]->setText(exponent((*sigmas[i])[0], 6));
        dipDirections[i]->setValue((*sigmas[i])[1]);
        dips[i]->setValue((*sigmas[i])[2]);
        gradientBoxes[i]->setValue(gradients[i]);
    }
    ui_->stressRollerFarFieldBoundCkb->setChecked(m.rollerFarFieldBoundary);
    ui_->stressCalibModeChkBox->setChecked(m.calibrationMode);
    ui_->stresscalibSymmetryCkb->setChecked(m.calibrationSymmetry);
    ui_->stressCalibVelEdt->setText(exponent(m.calibrationVelocity, 8));
    ui_->stressCalibConfPressDsb->setValue(m.calibrationConfinementPressure);
    ui_->calibBendingTestChkBox->setChecked(m.calibrationBendingTest);
    ui_->calibAreaResFactorDsb->setValue(m.calibrationAreaResolutionFactor);
    // populateProppantProp takes the unit system from this box, so it is loaded before the
    // proppant tables get their headers. resetting_ keeps on_useFieldUnitsChk_toggled from acting
    // on the change.
    ui_->useFieldUnitsChk->setChecked(m.useFieldUnits);
    ui_->userNotesEdt->setPlainText(m.userNotes);
    ui_->fileInfoEdt->setPlainText(m.fileInformation);
    // Long numbers show their beginning.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setCursorPosition(0);
}

void ZvGui::loadProppant() {
    const voduzavavedur::ProppantSettings& p = model_->proppantSettings;
    ui_->propParticleDiameterDsb->setValue(p.particleDiameter);
    ui_->propParticleDensityDsb->setValue(p.particleDensity);
    ui_->propVolFractionAtMaxNoLoadPackingDsb->setValue(p.maxNoLoadPackingFraction);
    ui_->propConfinedModulusDsb->setValue(p.packedProppantModulus);
    ui_->propScreenOutRatioDsb->setValue(p.screenOutRatio);
    // 0 opens the stress table, 1 the choice of a named curve; another value leaves both buttons
    // as they are.
    if (p.permeabilityCalculationMethod == 0) ui_->permFunctionStressChk->setChecked(true);
    else if (p.permeabilityCalculationMethod == 1) ui_->permFunctionConductivityChk->setChecked(true);
    // 0 off, 1 Keck's formula, 2 Nolte's formula; another value changes none of the three.
    switch (p.proppantViscosityEffect) {
    case 0:
        // With the effect off, the formula of value 2 is preselected, so switching the effect on
        // starts from that one.
        ui_->propEffectSlurryViscActiveChk->setChecked(false);
        ui_->propEffectSlurryViscNoltesFormulaChk->setChecked(true);
        break;
    case 1:
        ui_->propEffectSlurryViscActiveChk->setChecked(true);
        ui_->propEffectSlurryViscKecksFormulaChk->setChecked(true);
        break;
    case 2:
        ui_->propEffectSlurryViscActiveChk->setChecked(true);
        ui_->propEffectSlurryViscNoltesFormulaChk->setChecked(true);
        break;
    default:
        break;
    }
    {
        // Emptying the list would otherwise send an index change. Its slot stores the box's text
        // as conductivityTableName and would wipe the very name that selectExact reads below.
        const QSignalBlocker quiet(ui_->permFunctionConductivityCurveNameCb);
        ui_->permFunctionConductivityCurveNameCb->clear();
        ui_->permFunctionConductivityCurveNameCb->addItems(model_->conductivityCurves.keys());
        selectExact(ui_->permFunctionConductivityCurveNameCb, p.conductivityTableName);
    }
    // Creates the item models of the two views on the first load. The fillXYTable calls come after
    // it, so that the views have a model to be filled.
    populateProppantProp();
    fillXYTable(p.conductivityVsStress, ui_->propConductivityVsStressTbl);
    fillXYTable(p.settlingVelocityVsConcentration, ui_->propVelVsConcentrationTbl);
    // setChecked sends toggled only when the state changes. If the loaded choice equals the one
    // already shown, the slots would not run, so the enable states are set by direct calls.
    on_permFunctionStressChk_toggled(ui_->permFunctionStressChk->isChecked());
    on_propEffectSlurryViscActiveChk_toggled(ui_->propEffectSlurryViscActiveChk->isChecked());
}

// In SI the model holds pascals and the fields show megapascals: 25000000 shows as 25. In field
// units both use the same number. fieldsInFieldUnits_ is asked and not the check box, because
// during a switch the box already names the new system while the fields still show the old one.
double ZvGui::pressureShown(double stored) const { return fieldsInFieldUnits_ ? stored : stored / 1000000.0; }

// Inverse of pressureShown: 25 typed in SI gives 25000000.
double ZvGui::pressureStored(double shown) const { return fieldsInFieldUnits_ ? shown : shown * 1000000.0; }

// Must run before the values are loaded. A spin box clamps to its maximum, so 700 F loaded under
// the SI limit of 500 would end up as 500.
void ZvGui::applyUnitRanges(bool fieldUnits) {
    // A cap of 1 m is 39.37 in; temperatures up to 500 C are 932 F.
    ui_->fixedApertureCapDsb->setMaximum(fieldUnits ? voduzavavedur::units::SmallLength.toField(1.0) : 1.0);
    for (QDoubleSpinBox* box : {ui_->initRockTempDsp, ui_->initInjectedFluidTempDsp})
        box->setMaximum(fieldUnits ? voduzavavedur::units::fahrenheitFromCelsius(500.0) : 500.0);
}

// Rebuilds one of the three fluid lists from the model's fluids. The high-viscosity list leaves
// out the fluid shown in the base box, so the base box must be filled and selected first. Adding
// to an empty box makes its first entry current, so callers select the wanted name afterwards.
void ZvGui::fillFluidBox(QComboBox* box) {
    const QSignalBlocker quiet(box);
    box->clear();
    // NONE in the base list stands for a single fluid: it opens fluidPropCb and closes
    // highViscFluidPropCb.
    if (box == ui_->baseFluidPropCb) box->addItem(QStringLiteral("NONE"));
    const QString base = ui_->baseFluidPropCb->currentText();
    for (const auto& [key, fluid] : model_->fluidProperties) {
        const QString name = QString::fromStdString(key);
        if (box == ui_->highViscFluidPropCb && name == base) continue;
        box->addItem(name);
    }
}

// The boxes' signals are blocked while they are filled and selected, so
// on_baseFluidPropCb_currentIndexChanged does not run; its enable rule is repeated here for that
// reason. Pressures go through pressureShown, which needs fieldsInFieldUnits_ set beforehand.
void ZvGui::loadFluid() {
    const voduzavavedur::FluidSettings& f = model_->fluidSettings;
    // The base fluid first, since the high-viscosity list depends on it.
    fillFluidBox(ui_->baseFluidPropCb);
    const auto select = [](QComboBox* box, const QString& name) {
        const QSignalBlocker quiet(box);
        // "water" is looked up as it stands and then as "Water". If the second is found, the next
        // write-back stores "Water"; if neither is listed, the box shows no entry and storeChoice
        // keeps the model's name.
        QString text = name;
        // A name missing from the list is looked for with a capital first letter.
        if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0 && !text.isEmpty())
            text = text.left(1).toUpper() + text.mid(1);
        selectExact(box, text);
    };
    select(ui_->baseFluidPropCb, f.baseFluidType);
    fillFluidBox(ui_->fluidPropCb);
    fillFluidBox(ui_->highViscFluidPropCb);
    select(ui_->fluidPropCb, f.fluidType);
    select(ui_->highViscFluidPropCb, f.highViscosityFluidType);
    const bool single = ui_->baseFluidPropCb->currentText() == QStringLiteral("NONE");
    ui_->fluidPropCb->setEnabled(single);
    ui_->highViscFluidPropCb->setEnabled(!single);

    // Both arrays follow the face index of boundaryPressure. updateModelData lists the faces in
    // the same order; changing one place without the other would exchange the pressures of two
    // faces.
    QCheckBox* active[] = {ui_->fluidBCNCb, ui_->fluidBCSCb, ui_->fluidBCECb,
                           ui_->fluidBCWCb, ui_->fluidBCUCb, ui_->fluidBCDCb};
    QDoubleSpinBox* pressures[] = {ui_->fluidBCNDsb, ui_->fluidBCSDsb, ui_->fluidBCEDsb,
                                   ui_->fluidBCWDsb, ui_->fluidBCUDsb, ui_->fluidBCDDsb};
    for (int i = 0; i < voduzavavedur::FluidSettings::FaceCount; ++i) {
        active[i]->setChecked(f.boundaryPressureActive[static_cast<size_t>(i)]);
        pressures[i]->setValue(pressureShown(f.boundaryPressure[static_cast<size_t>(i)]));
    }
    ui_->fluidUPresDsb->setValue(pressureShown(f.uniformPressure));
    ui_->gradientPresDsb->setValue(pressureShown(f.gradientPressure));
    ui_->cavitationPressureDsb->setValue(pressureShown(f.fluidCavitationPressure));
    // The range check of this field stands back while resetting_ is set, so a loaded value raises
    // no warning.
    ui_->fluidResolutionDsb->setValue(f.fluidResolution);
    ui_->gradientPressureChk->setChecked(f.applyPressureGradient);
    ui_->presGradElevationDsb->setValue(f.pressureGradientElevation);
    // resetPressureType is a set of bits: 1 for fractures and 4 for the matrix, so 5 checks both
    // boxes.
    ui_->presGradFractureChk->setChecked((f.resetPressureType & 1) != 0);
    ui_->presGradMatrixChk->setChecked((f.resetPressureType & 4) != 0);
    // Boundary pressures need the roller far-field boundary;
    // on_stressRollerFarFieldBoundCkb_toggled applies the same rule to later changes of that box.
    ui_->pressureBoundaryConditionsGb->setEnabled(model_->rollerFarFieldBoundary);
    on_gradientPressureChk_toggled(f.applyPressureGradient);
}

void ZvGui::loadSolution() {
    const voduzavavedur::ModelData& m = *model_;
    ui_->solutionParticleSizeEdt->setText(exponent(m.modelResolution, 8));
    ui_->useVoronoiChk->setChecked(m.useVoronoi);
    ui_->keepSpringsInsideClusterUnbrokenChk->setChecked(m.preserveInnerClusterSprings);
    ui_->solutionSpinOnChkB->setChecked(m.spin);
    ui_->looseNodeCriterionSb->setValue(m.looseNodeCriterion);
    ui_->deleteInitialLooseNodesChk->setChecked(m.deleteInitialLooseNodes);
    ui_->looseNodeApertLimitDsb->setValue(m.looseNodeApertureLimit);
    ui_->latticeGridEdgeDsb->setValue(m.gridEdge);
    ui_->interGridFactorDsb->setValue(m.interpolationGridFactor);
    ui_->solutionSubstepActiveChk->setChecked(m.substepActive);
    ui_->solutionMultistepMaxValSb->setValue(m.substepMaxValue);
    ui_->solutionMultistepFactorDsb->setValue(m.substepFactor);
    // Sets the two substep fields even if the box kept its state and sent no signal.
    on_solutionSubstepActiveChk_toggled(m.substepActive);
    loadSolutionOptions();
}

void ZvGui::on_solutionSubstepActiveChk_toggled(bool on) {
    ui_->solutionMultistepMaxValSb->setEnabled(on);
    ui_->solutionMultistepFactorDsb->setEnabled(on);
}

// A single fluid and a base fluid exclude each other. The high-viscosity list is rebuilt without
// the new base and the earlier choice is selected again; if that choice has just become the base,
// it is no longer listed and the box shows no entry.
void ZvGui::on_baseFluidPropCb_currentIndexChanged(int) {
    const bool single = ui_->baseFluidPropCb->currentText() == QStringLiteral("NONE");
    ui_->fluidPropCb->setEnabled(single);
    ui_->highViscFluidPropCb->setEnabled(!single);
    const QString chosen = ui_->highViscFluidPropCb->currentText();
    fillFluidBox(ui_->highViscFluidPropCb);
    selectExact(ui_->highViscFluidPropCb, chosen);
}

void ZvGui::on_stressRollerFarFieldBoundCkb_toggled(bool on) { ui_->pressureBoundaryConditionsGb->setEnabled(on); }

void ZvGui::on_gradientPressureChk_toggled(bool on) {
    ui_->gradientPresDsb->setEnabled(on);
    ui_->presGradElevationDsb->setEnabled(on);
}

// Corrects a value outside 0.6 to 1.2 after a warning: 1.5 becomes 1.2 and 0.3 becomes 0.6.
void ZvGui::on_fluidResolutionDsb_valueChanged(double value) {
    if (resetting_ || (value >= 0.6 && value <= 1.2)) return;
    didodave::warning(this, QStringLiteral("Fluid Resolution"),
                      QStringLiteral("The possible values for this fied are in the range '%1'and '%2'")
                          .arg(0.6, 0, 'g')
                          .arg(1.2, 0, 'g'));
    // This sends valueChanged again. The corrected value lies in the range, so the nested call
    // returns at the top and no second warning appears.
    ui_->fluidResolutionDsb->setValue(value > 1.2 ? 1.2 : 0.6);
}

// Gives the two proppant tables their headers in the unit system of the check box. It runs on a
// load and on relabelling: a view that already has its item model gets new headers and keeps its
// rows, a view without one gets an empty model of two columns.
void ZvGui::populateProppantProp() {
    const bool fieldUnits = ui_->useFieldUnitsChk->isChecked();
    const struct {
        QTableView* view;
        QString first, second;
        int firstWidth, secondWidth;
    } tables[] = {{ui_->propConductivityVsStressTbl,
                   fieldUnits ? tr("Fract. permability (mD)") : tr("Fract. permability (m^2)"),
                   fieldUnits ? tr("Stress (psi)") : tr("Stress (MPa)"), 140, 100},
                  {ui_->propVelVsConcentrationTbl,
                   fieldUnits ? tr("Settling velocity (dimensionless)") : tr("Settling velocity(dimensionless)"),
                   fieldUnits ? tr("Concentration (dimensionless)") : tr("Concentration(dimensionless)"), 120, 120}};
    for (const auto& t : tables) {
        if (auto* items = qobject_cast<QStandardItemModel*>(t.view->model())) {
            items->setHorizontalHeaderLabels({t.first, t.second});
            continue;
        }
        // The view is the parent of the item model, so the model is freed with it.
        auto* items = new QStandardItemModel(0, 2, t.view);
        items->setHorizontalHeaderLabels({t.first, t.second});
        t.view->setModel(items);
        t.view->setAlternatingRowColors(true);
        t.view->horizontalHeader()->resizeSection(0, t.firstWidth);
        t.view->horizontalHeader()->resizeSection(1, t.secondWidth);
        // Wider where a header or a number needs it, so that none is cut off.
        t.view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        t.view->setWordWrap(false);
        if (t.view->selectionModel() == nullptr) t.view->setSelectionModel(new QItemSelectionModel(items, items));
    }
}

// Loads the page from the model anew. resetting_ is set around the loaders, which holds back the
// edit signals that test it, the unit slot and updateModelData. Edits not written back before the
// call are overwritten.
void ZvGui::resetGui() {
    // The exclusion between the flat joint model and the sub-lattice is worked out anew.
    ui_->subGridActiveChk->setEnabled(true);
    ui_->fjModelActiveChk->setEnabled(true);
    resetting_ = true;
    // The spin box ranges and pressureShown depend on the unit system, so both are settled before
    // the loaders run.
    fieldsInFieldUnits_ = model_->useFieldUnits;
    applyUnitRanges(fieldsInFieldUnits_);
    fillRockCombos();
    loadMainRock();
    loadFluid();
    loadProppant();
    loadSolution();
    onCalibrationModeChanged(ui_->stressCalibModeChkBox->isChecked());
    // From here on edits count again. The lines below change captions and tables, and
    // changedSinceLoad_ is cleared after them.
    resetting_ = false;
    loadLabels(ui_->useFieldUnitsChk->isChecked());
    for (GuiItem* table : tables()) {
        table->setFieldUnits(ui_->useFieldUnitsChk->isChecked());
        table->refresh();
    }
    // Drops what signals sent during the load have set, for example the setChanged of
    // on_subGridActiveChk_toggled.
    changedSinceLoad_ = false;
    // Last, when the number fields have their final text. A text taken too early would make an
    // untouched field look edited, and its rounded value would replace the model's.
    rememberShownTexts();
}

// The record tables that follow a unit switch. resetGui calls through these pointers without a
// test, so the four items must exist before it runs.
std::vector<GuiItem*> ZvGui::tables() const { return {wellGeometries_, boreholes_, simSequences_, histories_}; }

void ZvGui::onUpdateZvPage() {
    // A trajectory build appends boreholes, cluster histories and joint sets and resolution
    // domains around its stages, and may first remove those an earlier build made.
    boreholes_->refresh();
    histories_->refresh();
    // Boreholes and histories have their items on this page and were refreshed above. Joint sets
    // and resolution domains are not among tables(), so their change is announced by this signal.
    emit rockMassTablesChanged();
    emit setChanged();
}

void ZvGui::onUpdateHistoryPage() { histories_->refresh(); }

// Takes a value from outside into the field, the remembered text and the model. The model is
// written last and in full precision, because setValue can start a write-back through setChanged
// and the field rounds the number. With the shown text remembered, a later updateModelData leaves
// the exact value alone.
void ZvGui::onUpdateFluidTimeStepFactor(double value) {
    ui_->fluidTimeStepFactorDsb->setValue(value);
    shownTexts_.insert(ui_->fluidTimeStepFactorDsb, ui_->fluidTimeStepFactorDsb->text());
    model_->fluidTimeStepFactor = value;
}

// The same steps for a line edit: 0.0123456789 shows as 1.234568e-02 while the model keeps the
// full number. setText sends no textEdited, so this call does not mark the dataset as changed.
void ZvGui::onUpdateFluidMaxTimeStep(double value) {
    ui_->simplifiedMaxFluidTimeStepEdt->setText(exponent(value, 6));
    shownTexts_.insert(ui_->simplifiedMaxFluidTimeStepEdt, ui_->simplifiedMaxFluidTimeStepEdt->text());
    model_->simplifiedMaximumTimeStep = value;
}

void ZvGui::onUpdateSimpPressureDropRelaxFact(double value) {
    ui_->simpPressureDropRelaxFactEdt->setText(exponent(value, 6));
    // The field's own text is remembered, not the value, since that is what store compares.
    shownTexts_.insert(ui_->simpPressureDropRelaxFactEdt, ui_->simpPressureDropRelaxFactEdt->text());
    model_->simplifiedPressureDropRelaxationFactor = value;
}

void ZvGui::onUpdateSimplifiedRelaxationFactor(double value) {
    ui_->simplifiedRelaxFactorDsb->setValue(value);
    shownTexts_.insert(ui_->simplifiedRelaxFactorDsb, ui_->simplifiedRelaxFactorDsb->text());
    model_->simplifiedRelaxationFactor = value;
}

void ZvGui::on_simSequenceAddBt_clicked() { simSequences_->add(); }
void ZvGui::on_simSequenceDeleteBt_clicked() { simSequences_->deleteSelectedRows(); }
void ZvGui::on_simSequenceCloneBt_clicked() { simSequences_->cloneSelectedRows(); }
void ZvGui::on_simSequenceUpBt_clicked() { simSequences_->moveUp(); }
void ZvGui::on_simSequenceDownBt_clicked() { simSequences_->moveDown(); }
void ZvGui::on_historyAddBt_clicked() { histories_->add(); }
void ZvGui::on_historyDeleteBt_clicked() { histories_->deleteSelectedRows(); }
void ZvGui::on_historyCloneBt_clicked() { histories_->cloneSelectedRows(); }

// Brings the history tab to the front. The page may sit in a dock that is closed or behind
// another, so the nearest dock above it is shown and raised; without a dock just the tab changes.
// The focus ends on the button that adds a history.
void ZvGui::showHistoryDefinitions() {
    ui_->mainTab->setCurrentWidget(ui_->tabHistory);
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            dock->show();
            dock->raise();
            break;
        }
    ui_->historyAddBt->setFocus(Qt::OtherFocusReason);
}

// The argument is moved into the member first and the borehole item then gets a copy of the
// member, because the argument can no longer be relied on after the move.
void ZvGui::setModelExists(std::function<bool()> modelExists) {
    modelExists_ = std::move(modelExists);
    boreholes_->runningModel.exists = modelExists_;
}

// The cluster add, delete and clone slots ask this first, so that they change nothing while
// another main tab is in front.
bool ZvGui::boreholeTabShown() const { return ui_->mainTab->currentWidget() == ui_->tabClusters; }

void ZvGui::on_clusterAddBt_clicked() {
    if (boreholeTabShown()) boreholes_->add();
}

void ZvGui::on_clusterDeleteBt_clicked() {
    if (boreholeTabShown()) boreholes_->deleteSelectedRows();
}

void ZvGui::on_clusterCloneBt_clicked() {
    if (boreholeTabShown()) boreholes_->cloneSelectedRows();
}

// Appends the boreholes of another dataset. importFromDataset gets this model's unit system and
// hands the dataset it has read to the callback.
void ZvGui::on_clusterImportBt_clicked() {
    const bool read = importFromDataset(this, model_->useFieldUnits, [this](voduzavavedur::ModelData& other) {
        // The window stays served while a long list of boreholes is appended.
        for (const voduzavavedur::ZvBorehole& b : other.boreholes) {
            QCoreApplication::processEvents();
            // Record and row are appended together, so that the table keeps the order of the
            // model's list. The loop walks the other dataset, so growing this list does not
            // disturb it.
            model_->boreholes.push_back(b);
            boreholes_->appendRecordRow(b);
        }
    });
    // One signal after the whole list, not one for each borehole.
    if (read) emit setChanged();
}

// The dialog fills the local record through its pointer, and nothing is taken over here unless it
// is accepted. The record then goes into the map under its own name and into the table.
void ZvGui::on_importWellTrajectoryBt_clicked() {
    voduzavavedur::WellGeometry well;
    WellGeometryImportDlg dialog(model_, &well, ui_->useFieldUnitsChk->isChecked(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    model_->wellGeometries[well.name] = well;
    wellGeometries_->appendRecordRow(well);
    emit setChanged();
}

void ZvGui::on_addWellTrajectoryBt_clicked() { wellGeometries_->add(); }
void ZvGui::on_deleteWellTrajectoryBt_clicked() { wellGeometries_->deleteSelectedRows(); }
void ZvGui::on_cloneWellTrajectoryBt_clicked() { wellGeometries_->cloneSelectedRows(); }
void ZvGui::on_buildWellTrajectoryBt_clicked() { wellGeometries_->buildSelected(); }

// Notes what the number fields show right after a load, keyed by widget. The recursive search also
// finds the line edits inside the spin boxes; their entries do no harm, since store asks with the
// spin box itself.
void ZvGui::rememberShownTexts() {
    shownTexts_.clear();
    for (const QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>()) shownTexts_.insert(box, box->text());
    for (const QLineEdit* edit : findChildren<QLineEdit*>()) shownTexts_.insert(edit, edit->text());
}

// A field with no remembered text counts as changed, so its value is stored rather than dropped.
bool ZvGui::showsOtherThanLoaded(const QWidget* field, const QString& text) const {
    const auto shown = shownTexts_.constFind(field);
    return shown == shownTexts_.constEnd() || *shown != text;
}

// Keeps the model's precision. If the model holds 1234.56789 and a box with two decimals shows
// 1234.57, an untouched box leaves 1234.56789 in place; once 1234.6 is typed, the model gets
// 1234.6.
void ZvGui::store(double& target, const QDoubleSpinBox* box) const {
    if (showsOtherThanLoaded(box, box->text())) target = box->value();
}

// Text that does not convert stores 0, provided it differs from the loaded text.
void ZvGui::store(double& target, const QLineEdit* edit) const {
    if (showsOtherThanLoaded(edit, edit->text())) target = number(edit);
}

// Same test, with the shown megapascals turned into pascals when the fields are in SI.
void ZvGui::storePressure(double& target, const QDoubleSpinBox* box) const {
    if (showsOtherThanLoaded(box, box->text())) target = pressureStored(box->value());
}

// Writes the page into the model. It does nothing during a load, when some fields would still show
// the previous values. Fractional numbers go through store or storePressure to keep their digits;
// check boxes, integers and notes are written on each call, since their widgets do not round them.
void ZvGui::updateModelData() {
    if (resetting_) return;
    voduzavavedur::ModelData& m = *model_;
    storeChoice(ui_->springModelCb, m.springModel);
    storeChoice(ui_->rockMaterialCb, m.material);
    store(m.referencePoint[0], ui_->rockRefPointEastDsb);
    store(m.referencePoint[1], ui_->rockRefPointNorthDsb);
    store(m.referencePoint[2], ui_->rockRefPointUpDsb);
    store(m.azimuth, ui_->azimuthDsb);
    store(m.length, ui_->rockLengthEdt);
    store(m.width, ui_->rockWidthEdt);
    store(m.height, ui_->rockHeightEdt);
    // Names the unit system of the numbers just written, not the state of the check box. On a
    // switch the box is already ahead of the fields, and the model must carry the flag its numbers
    // are in until it is converted.
    m.useFieldUnits = fieldsInFieldUnits_;
    kavoro::DVect* sigmas[] = {&m.sigma1, &m.sigma2, &m.sigma3};
    double* gradients[] = {&m.sigma1Gradient, &m.sigma2Gradient, &m.sigma3Gradient};
    const QLineEdit* magnitudes[] = {ui_->stressSigma1MagEdt, ui_->stressSigma2MagEdt, ui_->stressSigma3MagEdt};
    const QDoubleSpinBox* dipDirections[] = {ui_->stressSigma1DDDsb, ui_->stressSigma2DDDsb, ui_->stressSigma3DDDsb};
    const QDoubleSpinBox* dips[] = {ui_->stressSigma1DipDsb, ui_->stressSigma2DipDsb, ui_->stressSigma3DipDsb};
    const QDoubleSpinBox* gradientBoxes[] = {ui_->stressSigma1GradDsb, ui_->stressSigma2GradDsb,
                                             ui_->stressSigma3GradDsb};
    // The three parts of a stress are tested one by one, so an edited dip leaves magnitude and dip
    // direction at full precision.
    for (int i = 0; i < 3; ++i) {
        store((*sigmas[i])[0], magnitudes[i]);
        store((*sigmas[i])[1], dipDirections[i]);
        store((*sigmas[i])[2], dips[i]);
        store(*gradients[i], gradientBoxes[i]);
    }
    m.rollerFarFieldBoundary = ui_->stressRollerFarFieldBoundCkb->isChecked();
    m.calibrationMode = ui_->stressCalibModeChkBox->isChecked();
    m.calibrationSymmetry = ui_->stresscalibSymmetryCkb->isChecked();
    store(m.calibrationVelocity, ui_->stressCalibVelEdt);
    store(m.calibrationConfinementPressure, ui_->stressCalibConfPressDsb);
    m.calibrationBendingTest = ui_->calibBendingTestChkBox->isChecked();
    store(m.calibrationAreaResolutionFactor, ui_->calibAreaResFactorDsb);
    m.userNotes = ui_->userNotesEdt->toPlainText();
    m.fileInformation = ui_->fileInfoEdt->toPlainText();

    store(m.gridEdge, ui_->latticeGridEdgeDsb);
    m.substepActive = ui_->solutionSubstepActiveChk->isChecked();
    m.substepMaxValue = ui_->solutionMultistepMaxValSb->value();
    store(m.substepFactor, ui_->solutionMultistepFactorDsb);
    store(m.modelResolution, ui_->solutionParticleSizeEdt);
    m.useVoronoi = ui_->useVoronoiChk->isChecked();
    m.preserveInnerClusterSprings = ui_->keepSpringsInsideClusterUnbrokenChk->isChecked();
    m.spin = ui_->solutionSpinOnChkB->isChecked();
    m.looseNodeCriterion = ui_->looseNodeCriterionSb->value();
    m.deleteInitialLooseNodes = ui_->deleteInitialLooseNodesChk->isChecked();
    store(m.looseNodeApertureLimit, ui_->looseNodeApertLimitDsb);
    store(m.interpolationGridFactor, ui_->interGridFactorDsb);

    voduzavavedur::FluidSettings& f = m.fluidSettings;
    // A box without an entry leaves its name in the model, for example the high-viscosity box
    // after its fluid was chosen as base.
    storeChoice(ui_->fluidPropCb, f.fluidType);
    storeChoice(ui_->baseFluidPropCb, f.baseFluidType);
    storeChoice(ui_->highViscFluidPropCb, f.highViscosityFluidType);
    const QCheckBox* active[] = {ui_->fluidBCNCb, ui_->fluidBCSCb, ui_->fluidBCECb,
                                 ui_->fluidBCWCb, ui_->fluidBCUCb, ui_->fluidBCDCb};
    const QDoubleSpinBox* pressures[] = {ui_->fluidBCNDsb, ui_->fluidBCSDsb, ui_->fluidBCEDsb,
                                         ui_->fluidBCWDsb, ui_->fluidBCUDsb, ui_->fluidBCDDsb};
    for (int i = 0; i < voduzavavedur::FluidSettings::FaceCount; ++i) {
        f.boundaryPressureActive[static_cast<size_t>(i)] = active[i]->isChecked();
        storePressure(f.boundaryPressure[static_cast<size_t>(i)], pressures[i]);
    }
    storePressure(f.uniformPressure, ui_->fluidUPresDsb);
    storePressure(f.gradientPressure, ui_->gradientPresDsb);
    storePressure(f.fluidCavitationPressure, ui_->cavitationPressureDsb);
    store(f.fluidResolution, ui_->fluidResolutionDsb);
    f.applyPressureGradient = ui_->gradientPressureChk->isChecked();
    store(f.pressureGradientElevation, ui_->presGradElevationDsb);
    // The bits that loadFluid reads: 1 + 4 = 5 when both boxes are checked, 0 when neither is.
    f.resetPressureType = (ui_->presGradFractureChk->isChecked() ? 1 : 0) + (ui_->presGradMatrixChk->isChecked() ? 4 : 0);

    voduzavavedur::ProppantSettings& p = m.proppantSettings;
    store(p.particleDiameter, ui_->propParticleDiameterDsb);
    store(p.particleDensity, ui_->propParticleDensityDsb);
    store(p.maxNoLoadPackingFraction, ui_->propVolFractionAtMaxNoLoadPackingDsb);
    store(p.packedProppantModulus, ui_->propConfinedModulusDsb);
    store(p.screenOutRatio, ui_->propScreenOutRatioDsb);
    // Whatever is not the stress table is stored as 1, the named curve.
    p.permeabilityCalculationMethod = ui_->permFunctionStressChk->isChecked() ? 0 : 1;
    storeChoice(ui_->permFunctionConductivityCurveNameCb, p.conductivityTableName);
    // The effect box outranks the formulas: while it is off 0 is stored, even though a formula
    // button stays checked.
    if (!ui_->propEffectSlurryViscActiveChk->isChecked()) p.proppantViscosityEffect = 0;
    else if (ui_->propEffectSlurryViscNoltesFormulaChk->isChecked()) p.proppantViscosityEffect = 2;
    else if (ui_->propEffectSlurryViscKecksFormulaChk->isChecked()) p.proppantViscosityEffect = 1;

    // The run options come last. This part may open warnings about refused entries, and by then
    // the fields above are stored.
    storeSolutionOptions();
}

// Puts the units into captions and converts no number. It runs on the toggled signal and at the
// end of resetGui, so that a load that leaves the check box as it was is labelled too.
void ZvGui::loadLabels(bool fieldUnits) {
    ui_->referencePointGb->setTitle(fieldUnits ? tr("Reference Point (ft)") : tr("Reference Point (m)"));
    ui_->geometryGb->setTitle(fieldUnits ? tr("Geometry (ft)") : tr("Geometry (m)"));
    ui_->stressGb->setTitle(fieldUnits ? tr("In-situ stress (psi) - Gradient (psi/ft)")
                                       : tr("In-situ stress (MPa) - Gradient (MPa/m)"));
    ui_->stressCalibVelLbl->setText(fieldUnits ? tr("z-velocity (ft/sec)") : tr("z-velocity (m/sec)"));
    ui_->stressCalibConfPressLbl->setText(fieldUnits ? tr("Confinement  pressure (psi)")
                                                     : tr("Confinement  pressure (MPa)"));
    ui_->cavitationPressureLbl->setText(fieldUnits ? tr("Cavitation pressure (psi)") : tr("Cavitation pressure (MPa)"));
    ui_->pressureBoundaryConditionsGb->setTitle(fieldUnits ? tr("Pressure boundary conditions (psi)")
                                                           : tr("Pressure boundary conditions (MPa)"));
    ui_->constantPressureLbl->setText(fieldUnits ? tr("Constant pressure (psi)") : tr("Constant pressure (MPa)"));
    ui_->gradientPressureChk->setText(fieldUnits ? tr("Pressure gradient(psi/ft)") : tr("Pressure gradient.(MPa/m)"));
    ui_->latticeGridEdgeLbl->setText(fieldUnits ? tr("Lattice grid edge (ft)") : tr("Lattice grid edge (m)"));
    // The resolution is shown in centimetres in SI, unlike the lengths around it, which are in
    // metres.
    ui_->resolutionLbl->setText(fieldUnits ? tr("Resolution (ft)") : tr("Resolution (cm)"));
    ui_->looseNodeApertLimitLbl->setText(fieldUnits ? tr("Loose node aperture limit (in)")
                                                    : tr("Loose node aperture limit (m)"));
    ui_->presGradElevationLbl->setText(fieldUnits ? tr("Elevation of ref. point(ft)") : tr("Elevation of ref. point(m)"));
    ui_->particleDensityLbl->setText(fieldUnits ? tr("Particle density (lb/ft^3)") : tr("Particle density (Kg/m^3)"));
    ui_->particleDiameterLbl->setText(fieldUnits ? tr("Particle diameter (in)") : tr("Particle diameter (mm)"));
    ui_->confModulusPackProppLbl->setText(fieldUnits ? tr("Conf. modulus pack. propp. (psi)")
                                                     : tr("Conf. modulus pack. propp. (MPa)"));
    ui_->fixedApertureCapRb->setText(fieldUnits ? tr("Apply fixed cap (in)") : tr("Apply fixed cap (m)"));
    ui_->simpReferenceYoungModulusLbl->setText(fieldUnits ? tr("Reference Young's (psi)") : tr("Reference Young's (Pa)"));
    ui_->slipThresholdLbl->setText(fieldUnits ? tr("Slip Threshold (in)") : tr("Slip Threshold (m)"));
    ui_->initRockTempLb->setText(fieldUnits ? tr("Initial rock temp. (F)") : tr("Initial rock temp. (C)"));
    ui_->initInjectedFluidTempLb->setText(fieldUnits ? tr("Injected fluid temp. (F)") : tr("Injected fluid temp. (C)"));
    ui_->subGridResolutionLbl->setText(fieldUnits ? tr("Resolution (ft)") : tr("Resolution (cm)"));
    ui_->subGridExtentGb->setTitle(fieldUnits ? tr("Extent (ft)") : tr("Extent (m)"));
    ui_->simplifiedMaxFluidTimeStepLbl->setText(fieldUnits ? tr("Maximum time step (min)") : tr("Maximum time step (sec)"));
    populateProppantProp();
    // The slip threshold is not offered.
    ui_->slipThresholdLbl->hide();
    ui_->slipThresholdDsb->hide();
    ui_->gravityLbl->setText(fieldUnits ? tr("Gravity (ft/s^2)") : tr("Gravity (m/s^2)"));
    ui_->histSaConductivityThresholdLbl->setText(fieldUnits ? tr("Conductivity (mD*ft)") : tr("Conductivity (m3)"));
    ui_->histSaUseThisApertureCapChk->setText(fieldUnits ? tr("Use this aperture cap (in)")
                                                         : tr("Use this aperture cap (m)"));
}

// Writes at once, without waiting for updateModelData. Code that refills this list has to block
// the box's signals meanwhile, or the model's name is replaced by whatever entry becomes current.
void ZvGui::on_permFunctionConductivityCurveNameCb_currentIndexChanged(int) {
    model_->proppantSettings.conductivityTableName = ui_->permFunctionConductivityCurveNameCb->currentText();
}

// One of the two sources is open for input at a time: the stress table or the curve name. The
// signal passes the choice on to whoever is connected.
void ZvGui::on_permFunctionStressChk_toggled(bool on) {
    ui_->propConductivityVsStressGb->setEnabled(on);
    ui_->permFunctionConductivityCurveNameCb->setEnabled(!on);
    emit permFunctionStressChkToggled(on);
}

// Greying the formula buttons leaves their choice checked, so it is there again when the effect is
// switched back on.
void ZvGui::on_propEffectSlurryViscActiveChk_toggled(bool on) {
    ui_->propEffectSlurryViscKecksFormulaChk->setEnabled(on);
    ui_->propEffectSlurryViscNoltesFormulaChk->setEnabled(on);
}

// The importer does its work while it is constructed, with the model's own table as target. The
// view is filled again in either case, but the dataset is marked changed only when something was
// imported.
void ZvGui::on_propImportConductivityVsStressTableBt_clicked() {
    XYTable& table = model_->proppantSettings.conductivityVsStress;
    TableFileImporter importer(this, &table, QStringLiteral("Relative fracture conductivity versus stress carried by proppant pack"), 1);
    fillXYTable(table, ui_->propConductivityVsStressTbl);
    if (importer.imported()) emit setChanged();
}

void ZvGui::on_propImportVelVsConcentrationTableBt_clicked() {
    XYTable& table = model_->proppantSettings.settlingVelocityVsConcentration;
    TableFileImporter importer(this, &table, QStringLiteral("Relative settling velocity vs concentration (volume fraction)"), 1);
    fillXYTable(table, ui_->propVelVsConcentrationTbl);
    if (importer.imported()) emit setChanged();
}

// The model's table is emptied first and the view filled from it, so both agree before setChanged
// is sent.
void ZvGui::on_propEraseConductivityVsStressTableBt_clicked() {
    model_->proppantSettings.conductivityVsStress.clear();
    fillXYTable(model_->proppantSettings.conductivityVsStress, ui_->propConductivityVsStressTbl);
    emit setChanged();
}

void ZvGui::on_propEraseVelVsConcentrationTableBt_clicked() {
    model_->proppantSettings.settlingVelocityVsConcentration.clear();
    fillXYTable(model_->proppantSettings.settlingVelocityVsConcentration, ui_->propVelVsConcentrationTbl);
    emit setChanged();
}

// Two cases need no work: a load that sets the box, and a state equal to the system the fields
// already show.
void ZvGui::on_useFieldUnitsChk_toggled(bool fieldUnits) {
    if (resetting_ || fieldUnits == fieldsInFieldUnits_) return;
    // The switch changes the units the model is shown and typed in, never the model: what the
    // fields show, edits included, goes into the model in the units it was typed in, the whole
    // model (tables, page values and records) moves to the other unit system together with the
    // flag that names it, and every field and table shows it anew.  Fields that nobody changed
    // are not stored, so that switching back and forth does not round the model to the digits
    // the fields show.
    if (changedSinceLoad_) updateModelData();
    // The conversion starts from stored units, not shown ones: an edited SI pressure of 25 was
    // written as 25000000 by the call above.
    model_->convertTables(fieldUnits);
    model_->convertPageValues(fieldUnits);
    model_->useFieldUnits = fieldUnits;
    // Sent when the model is already converted but this page still shows the old numbers, so a
    // listener can rely on the model and not on the fields.
    emit unitSystemSwitched(fieldUnits);
    // Takes fieldsInFieldUnits_ from the new flag, loads the converted values and remembers their
    // texts, which ends the switch.
    resetGui();
}

// An immediate write, which is why fillRockCombos blocks the box's signals while it refills the
// list.
void ZvGui::on_springModelCb_currentIndexChanged(int) { model_->springModel = ui_->springModelCb->currentText(); }

// Follows a change in the list of rock materials. If the chosen material still exists, the box is
// refilled and nothing else happens. If it is gone, the first remaining material takes its place
// in box and model, and the user is told.
void ZvGui::onRockPropertyChanged() {
    const QString chosen = ui_->rockMaterialCb->currentText();
    {
        const QSignalBlocker quiet(ui_->rockMaterialCb);
        ui_->rockMaterialCb->clear();
        for (const auto& [name, rock] : model_->rockProperties) ui_->rockMaterialCb->addItem(QString::fromStdString(name));
        selectExact(ui_->rockMaterialCb, chosen);
    }
    if (ui_->rockMaterialCb->currentIndex() >= 0) return;
    ui_->rockMaterialCb->setCurrentIndex(ui_->rockMaterialCb->count() > 0 ? 0 : -1);
    // Needed for an empty list: the index is -1 before and after, no signal is sent, and this call
    // stores an empty name. With materials left it repeats what the index change has just done.
    on_rockMaterialCb_currentIndexChanged(ui_->rockMaterialCb->currentIndex());
    ui_->rockMaterialCb->setFocus();
    // The message waits for the user, so it comes after box and model agree again.
    didodave::warning(this, QStringLiteral("Warning"),
                      QStringLiteral("Rock material property '%1' was deleted. Please select a new material on 'Main "
                                     "Rock/Geometry' tab")
                          .arg(chosen));
}

// The three names are read before any refill, because filling changes the current entries. The
// base is selected again before the other lists are built, since the high-viscosity list skips it.
// A deleted fluid leaves its box without an entry, and storeChoice then keeps the model's name.
void ZvGui::onFluidPropertyChanged() {
    const QString fluid = ui_->fluidPropCb->currentText();
    const QString base = ui_->baseFluidPropCb->currentText();
    const QString highViscosity = ui_->highViscFluidPropCb->currentText();
    fillFluidBox(ui_->baseFluidPropCb);
    {
        const QSignalBlocker quiet(ui_->baseFluidPropCb);
        selectExact(ui_->baseFluidPropCb, base);
    }
    for (QComboBox* box : {ui_->fluidPropCb, ui_->highViscFluidPropCb}) fillFluidBox(box);
    for (auto [box, name] : {std::pair{ui_->fluidPropCb, fluid}, std::pair{ui_->highViscFluidPropCb, highViscosity}}) {
        const QSignalBlocker quiet(box);
        selectExact(box, name);
    }
}

// Refills the curve list after the curves changed. If no curve was chosen, the box stays without
// an entry. A chosen curve that still exists is selected again; otherwise the first one takes its
// place and the user is told.
void ZvGui::onPermFunctionConductivityCurvesChanged() {
    QComboBox* box = ui_->permFunctionConductivityCurveNameCb;
    const QString chosen = box->currentText();
    {
        // The refill itself writes nothing into the model; the selection below does.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(model_->conductivityCurves.keys());
        box->setCurrentIndex(-1);
    }
    if (chosen.isEmpty()) return;
    const int found = box->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        // The index was reset to -1 above, so this is a real change: the slot runs and stores the
        // name found.
        box->setCurrentIndex(found);
        return;
    }
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    // With no curves left the index stays at -1 and no signal comes; the direct call then stores
    // an empty name.
    on_permFunctionConductivityCurveNameCb_currentIndexChanged(box->currentIndex());
    box->setFocus();
    didodave::warning(this, QStringLiteral("Warning"),
                      QStringLiteral("Conductive Table for proppant '%1' was deleted. Please select a new proppant "
                                     "name on 'Features/Proppant' tab")
                          .arg(chosen));
}

void ZvGui::on_rockMaterialCb_currentIndexChanged(int) {
    model_->material = ui_->rockMaterialCb->currentText().toStdString();
}

// In calibration mode the magnitudes and directions of the in-situ stresses are closed and the
// calibration group is opened; otherwise it is the reverse. Within calibration the bending test
// uses the area factor, and without it the confinement pressure and the symmetry are open.
void ZvGui::onCalibrationModeChanged(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->stressSigma1MagEdt, ui_->stressSigma2MagEdt, ui_->stressSigma3MagEdt, ui_->stressSigma1DDDsb,
             ui_->stressSigma2DDDsb, ui_->stressSigma3DDDsb, ui_->stressSigma1DipDsb, ui_->stressSigma2DipDsb,
             ui_->stressSigma3DipDsb})
        w->setEnabled(!on);
    ui_->stressCalibGroup->setEnabled(on);
    if (on) {
        const bool bending = ui_->calibBendingTestChkBox->isChecked();
        ui_->calibAreaResFactorDsb->setEnabled(bending);
        ui_->stressCalibConfPressDsb->setEnabled(!bending);
        ui_->stresscalibSymmetryCkb->setEnabled(!bending);
    }
}

// Outside calibration mode a change of this box opens nothing; onCalibrationModeChanged applies
// its state once the mode is switched on.
void ZvGui::on_calibBendingTestChkBox_toggled(bool on) {
    if (!ui_->stressCalibModeChkBox->isChecked()) return;
    ui_->stressCalibConfPressDsb->setEnabled(!on);
    ui_->stresscalibSymmetryCkb->setEnabled(!on);
    ui_->calibAreaResFactorDsb->setEnabled(on);
}

// Opens or locks the inputs of the page. The calibration mode, spin and unit boxes follow enable
// alone; the other widgets also need that no model exists, so they can stay locked while enable is
// true.
void ZvGui::onEnableSimulationVariables(bool enable) {
    ui_->stressCalibModeChkBox->setEnabled(enable);
    ui_->solutionSpinOnChkB->setEnabled(enable);
    ui_->useFieldUnitsChk->setEnabled(enable);
    for (QWidget* w : {static_cast<QWidget*>(ui_->stressCalibModeChkBox), static_cast<QWidget*>(ui_->solutionSpinOnChkB),
                       static_cast<QWidget*>(ui_->useFieldUnitsChk)})
        explainEditLock(w, !enable);
    // The callback is tested before it is called, since calling an empty std::function throws.
    // Until setModelExists has supplied one, enable decides alone.
    const bool unlocked = enable && !(modelExists_ && modelExists_());
    // Every widget the lock greys out says why, so that a user knows how to edit again.
    const auto lock = [unlocked](QWidget* w) {
        w->setEnabled(unlocked);
        explainEditLock(w, !unlocked);
    };
    // The pages are locked and not the tab widget, so a user can still turn to each tab and read
    // it.
    for (int i = 0; i < ui_->rockMainTab->count(); ++i) lock(ui_->rockMainTab->widget(i));
    for (int i = 0; i < ui_->solutionTab->count(); ++i) lock(ui_->solutionTab->widget(i));
    lock(ui_->tabPropant);
    lock(ui_->fluidPropGb);
    lock(ui_->pressureSelectionGb);
    // Two conditions meet here, the lock and the roller boundary, so the group does not go through
    // lock(), which would open it on the first one alone.
    ui_->pressureBoundaryConditionsGb->setEnabled(unlocked && ui_->stressRollerFarFieldBoundCkb->isChecked());
    lock(ui_->zvButtonsGb);
    // The buttons that change the wells, sequences and histories of the model, and the
    // stimulated-area values, wait while the solver holds a model.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->clusterImportBt, ui_->clusterAddBt, ui_->clusterDeleteBt, ui_->clusterCloneBt, ui_->simSequenceAddBt,
             ui_->simSequenceDeleteBt, ui_->simSequenceCloneBt, ui_->simSequenceUpBt, ui_->simSequenceDownBt,
             ui_->simSequenceBatchBt, ui_->historyButtonsGb, ui_->histSaConductivityThresholdDsb})
        lock(w);
    // The history's aperture cap also keeps its own rules: the aperture switch and its check box.
    const bool capOffered = unlocked && ui_->allowApertureChangeCbx->isChecked();
    ui_->histSaUseThisApertureCapChk->setEnabled(capOffered);
    ui_->histSaApertureCapDsb->setEnabled(capOffered && ui_->histSaUseThisApertureCapChk->isChecked());
    // So do the buttons of the joint sets and seams, and those of the depletion domains when the
    // window has put their table on the page; the resolution-domain buttons and the tables stay
    // usable.
    lock(ui_->featureButtonsGb);
    // These buttons are found by name. On a page without them findChild gives null and the name is
    // skipped.
    for (const char* name : {"depletionAddBt", "depletionDeleteBt", "depletionCloneBt"})
        if (auto* button = findChild<QWidget*>(QLatin1String(name))) lock(button);
}

// ---------------------------------------------------------------- Solution tab run options

void ZvGui::loadSolutionOptions() {
    // The values are loaded first and the enable states set at the end, because several slots read
    // the state of other boxes and buttons.
    const voduzavavedur::ModelData& m = *model_;
    ui_->solutionFluidFlowRb->setChecked(m.fluidFlowOption);
    ui_->solutionMatrixFlowRb->setChecked(m.matrixFlowOption);
    ui_->solutionCarterLeakoffRb->setChecked(m.carterLeakOffOption);
    ui_->fluidInitConvergeceFactorDsb->setValue(m.fluidInitConvergenceFactor);
    ui_->allowApertureChangeCbx->setChecked(m.allowApertureChange);
    // Another value checks none of the buttons.
    if (m.applyApertureCap == 0) ui_->doNotApplyCapRb->setChecked(true);
    else if (m.applyApertureCap == 1) ui_->fixedApertureCapRb->setChecked(true);
    else if (m.applyApertureCap == 2) ui_->clusterAverageApertureFactorRb->setChecked(true);
    ui_->fixedApertureCapDsb->setValue(m.fixedApertureCap);
    ui_->clusterAverageApertureFactorDsb->setValue(m.clusterAverageCapFactor);
    ui_->clusterAverageUpdateIntervalDs->setValue(m.clusterAverageUpdateInterval);
    // 0 limits the flow rate and 1 stops the pressure drop; another value leaves both buttons as
    // they are.
    if (m.apertureCapEffect == 0) ui_->limitFlowRateRb->setChecked(true);
    else if (m.apertureCapEffect == 1) ui_->noPressureDropRb->setChecked(true);
    ui_->pressureDropUpdateIntervalDs->setValue(m.pressureDropUpdateInterval);
    ui_->fluidTimeStepIntervalSb->setValue(m.fluidTimeStepUpdateInterval);
    ui_->fluidTimeStepFactorDsb->setValue(m.fluidTimeStepFactor);
    ui_->simplifiedMaxFluidTimeStepEdt->setText(exponent(m.simplifiedMaximumTimeStep, 6));
    ui_->simplifiedRelaxFactorDsb->setValue(m.simplifiedRelaxationFactor);
    ui_->simplifiedMaxRelUnbalVolDsb->setValue(m.simplifiedMaximumUnbalancedVolume);
    ui_->simplifiedMaxNoMechStepsDsb->setValue(m.simplifiedMaximumMechanicalSteps);
    ui_->simplifiedFluidVelFactorDsb->setValue(m.simplifiedFluidVelocityFactor);
    // The setText below clears the edit's modified mark. storeSolutionOptions relies on that to
    // tell a typed reference modulus from one filled in here.
    ui_->simpUseYoungMinValChk->setChecked(m.simplifiedUsesSmallestYoungsModulus);
    // A reference modulus not above 0 shows the smallest modulus of the rock materials.
    ui_->simpReferenceYoungModulusEdt->setText(exponent(
        m.simplifiedReferenceYoungsModulus > 0.0 ? m.simplifiedReferenceYoungsModulus : m.smallestYoungsModulusFromRockProps(),
        6));
    ui_->simpPressureDropRelaxFactEdt->setText(exponent(m.simplifiedPressureDropRelaxationFactor, 6));
    ui_->solutionThermalRb->setChecked(m.thermalActive);
    ui_->initRockTempDsp->setValue(m.initialRockTemperature);
    ui_->initInjectedFluidTempDsp->setValue(m.initialInjectedFluidTemperature);
    using Config = kavoro::Accumulator::Config;
    switch (m.accumulatorConfig.mode) {
    case Config::Normal: ui_->accumNonDeterministicBt->setChecked(true); break;
    case Config::Deterministic: ui_->accumDeterministicFloatQuadBt->setChecked(true); break;
    case Config::Integer: ui_->accumDeterministicInteger64Bt->setChecked(true); break;
    }
    const auto limits = accumulatorEdits(*ui_);
    for (int i = 0; i < Config::LimitCount; ++i) limits[static_cast<size_t>(i)]->setText(exponent(m.accumulatorConfig.limits[i], 6));
    ui_->j_iModeActiveChk->setChecked(m.jiModeActive);
    ui_->j_iModeToleranceDsb->setValue(m.jiModeTolerance);
    ui_->acousticEmissionActiveChk->setChecked(m.acousticEmissionActive);
    ui_->removeTopValuesSb->setValue(m.removeTopValues);
    ui_->histSaConductivityThresholdDsb->setValue(m.stimulatedAreaConductivityThreshold);
    ui_->histSaUseThisApertureCapChk->setChecked(m.stimulatedAreaUseApertureCap);
    ui_->histSaApertureCapDsb->setValue(m.stimulatedAreaApertureCap);
    ui_->slipThresholdDsb->setValue(m.shearVolumeThreshold);
    ui_->fjModelActiveChk->setChecked(m.flatJointModelActive);
    ui_->fjNumberContactPointsSb->setValue(m.flatJointContactPoints);
    ui_->fjDiskRadiusMultiplierDsb->setValue(m.flatJointRadiusMultiplier);
    ui_->spFailLateRadiusMultiplierDsb->setValue(m.springFailureLatencyRadiusMultiplier);
    ui_->spFailLateTimeStepMultiplierDsb->setValue(m.springFailureLatencyTimeStepMultiplier);
    ui_->subGridActiveChk->setChecked(m.subgridActive);
    ui_->subGridResolutionDsb->setValue(m.subgridResolution);
    ui_->subGridDXFAddSeamNeigborInfoChk->setChecked(m.subgridAddDxfSeamsWithNeighborInfo);
    // Called by hand in case the box kept its state. The setChanged it sends falls within
    // resetting_, so updateModelData would return at once, and resetGui clears changedSinceLoad_
    // afterwards.
    on_subGridActiveChk_toggled(m.subgridActive);
    // Ranges before values: a spin box clamps, so the corners would be cut to the limits of the
    // earlier model size. For length 100, width 60 and height 40 the default box below is -100 to
    // 0, -30 to 30 and -40 to 0.
    setSubGridExtentLimits();
    // An empty box shows the default box around the model.
    const kavoro::DCube extent = m.subgridExtent == kavoro::DCube()
                                     ? kavoro::DCube(-m.length, 0.0, -m.width / 2.0, m.width / 2.0, -m.height, 0.0)
                                     : m.subgridExtent;
    ui_->subGridBottomXDsb->setValue(extent.x1());
    ui_->subGridTopXDsb->setValue(extent.x2());
    ui_->subGridBottomYDsb->setValue(extent.y1());
    ui_->subGridTopYDsb->setValue(extent.y2());
    ui_->subGridBottomZDsb->setValue(extent.z1());
    ui_->subGridTopZDsb->setValue(extent.z2());
    ui_->gravityDsb->setValue(m.gravity);
    ui_->seedDsb->setValue(m.seedValue);

    // The enable state that the values give.
    on_allowApertureChangeCbx_toggled(m.allowApertureChange);
    // The aperture slot has just opened the cap field; this call closes it again if the cap's
    // check box is off.
    if (m.allowApertureChange) on_histSaUseThisApertureCapChk_toggled(m.stimulatedAreaUseApertureCap);
    ui_->pressureDropUpdateIntervalDs->setEnabled(ui_->noPressureDropRb->isChecked());
    ui_->solutionMatrixFlowRb->setEnabled(m.fluidFlowOption);
    ui_->solutionCarterLeakoffRb->setEnabled(m.fluidFlowOption);
    ui_->j_iModeToleranceDsb->setEnabled(ui_->j_iModeActiveChk->isChecked());
    // This slot and the tolerance rule above belong to clicked signals, which setChecked does not
    // send, so both states are set by hand.
    on_acousticEmissionActiveChk_clicked(m.acousticEmissionActive);
    // Comes after the fluid flow rule above, because leak-off closes matrix flow even when fluid
    // flow is on.
    if (m.carterLeakOffOption) ui_->solutionMatrixFlowRb->setEnabled(false);
    on_fjModelActiveChk_toggled(ui_->fjModelActiveChk->isChecked());
    on_simpUseYoungMinValChk_toggled(m.simplifiedUsesSmallestYoungsModulus);
    on_accumDeterministicInteger64Bt_toggled(m.accumulatorConfig.mode == Config::Integer);
    // Takes effect in calibration mode alone, whose box loadMainRock has already set.
    on_calibBendingTestChkBox_toggled(m.calibrationBendingTest);
    // Last, because the calls above set the enable states of the two boxes one at a time. This
    // settles them as a pair and may ask the user.
    applyFlatJointSubGridExclusion();
}

// Reports text the edit's validator refuses, puts the focus there and returns false. An edit
// without a validator passes at the top, so the cast below is reached with one present; it has to
// be a QDoubleValidator, as attachValidator makes. A relaxation factor of 2, for instance, is
// reported with the range 1e-08 to 1.
bool ZvGui::checkEdit(QLineEdit* edit, const QString& title, const QString& what) {
    if (accepted(edit)) return true;
    const auto* validator = qobject_cast<const QDoubleValidator*>(edit->validator());
    didodave::warning(edit, title,
                      QStringLiteral("Value for '%1' may be in wrong format or outside the range %2 to %3")
                          .arg(what, general(validator->bottom()), general(validator->top())));
    edit->setFocus();
    return false;
}

// Second half of updateModelData. The results of checkEdit are not used: a refused entry is
// reported and the write-back goes on. The fluid flow option is not written here, since its slot
// stores it on the toggle.
void ZvGui::storeSolutionOptions() {
    voduzavavedur::ModelData& m = *model_;
    m.matrixFlowOption = ui_->solutionMatrixFlowRb->isChecked();
    m.carterLeakOffOption = ui_->solutionCarterLeakoffRb->isChecked();
    store(m.fluidInitConvergenceFactor, ui_->fluidInitConvergeceFactorDsb);
    m.allowApertureChange = ui_->allowApertureChangeCbx->isChecked();
    m.applyApertureCap = ui_->doNotApplyCapRb->isChecked() ? 0 : ui_->fixedApertureCapRb->isChecked() ? 1 : 2;
    store(m.fixedApertureCap, ui_->fixedApertureCapDsb);
    store(m.clusterAverageCapFactor, ui_->clusterAverageApertureFactorDsb);
    m.clusterAverageUpdateInterval = ui_->clusterAverageUpdateIntervalDs->value();
    // With neither button checked the model keeps its value.
    if (ui_->limitFlowRateRb->isChecked()) m.apertureCapEffect = 0;
    else if (ui_->noPressureDropRb->isChecked()) m.apertureCapEffect = 1;
    m.pressureDropUpdateInterval = ui_->pressureDropUpdateIntervalDs->value();
    m.fluidTimeStepUpdateInterval = ui_->fluidTimeStepIntervalSb->value();
    store(m.fluidTimeStepFactor, ui_->fluidTimeStepFactorDsb);
    // A rejected value is reported and stored as its text converts.
    const QString fluidTab = QStringLiteral("Invalid Entry on Tab Solution/Fluid");
    checkEdit(ui_->simplifiedMaxFluidTimeStepEdt, fluidTab, QStringLiteral("Maximum Fluid time step"));
    store(m.simplifiedMaximumTimeStep, ui_->simplifiedMaxFluidTimeStepEdt);
    store(m.simplifiedRelaxationFactor, ui_->simplifiedRelaxFactorDsb);
    store(m.simplifiedMaximumUnbalancedVolume, ui_->simplifiedMaxRelUnbalVolDsb);
    m.simplifiedMaximumMechanicalSteps = ui_->simplifiedMaxNoMechStepsDsb->value();
    store(m.simplifiedFluidVelocityFactor, ui_->simplifiedFluidVelFactorDsb);
    // Stored first, since the test for the reference modulus below reads this flag from the model.
    m.simplifiedUsesSmallestYoungsModulus = ui_->simpUseYoungMinValChk->isChecked();
    checkEdit(ui_->simpReferenceYoungModulusEdt, fluidTab, QStringLiteral("Simplified regime reference Young's Module"));
    // While the smallest modulus is used, the field only shows it: the stored reference stays
    // as it was unless the user typed one.
    if (!m.simplifiedUsesSmallestYoungsModulus || ui_->simpReferenceYoungModulusEdt->isModified())
        store(m.simplifiedReferenceYoungsModulus, ui_->simpReferenceYoungModulusEdt);
    checkEdit(ui_->simpPressureDropRelaxFactEdt, fluidTab,
              QStringLiteral("Simplified regime pressure drop relaxation factor"));
    store(m.simplifiedPressureDropRelaxationFactor, ui_->simpPressureDropRelaxFactEdt);
    m.thermalActive = ui_->solutionThermalRb->isChecked();
    store(m.initialRockTemperature, ui_->initRockTempDsp);
    store(m.initialInjectedFluidTemperature, ui_->initInjectedFluidTempDsp);
    using Config = kavoro::Accumulator::Config;
    if (ui_->accumNonDeterministicBt->isChecked()) m.accumulatorConfig.mode = Config::Normal;
    else if (ui_->accumDeterministicFloatQuadBt->isChecked()) m.accumulatorConfig.mode = Config::Deterministic;
    else if (ui_->accumDeterministicInteger64Bt->isChecked()) m.accumulatorConfig.mode = Config::Integer;
    // All seven limits are checked before any is stored.
    const auto limits = accumulatorEdits(*ui_);
    for (QLineEdit* edit : limits)
        checkEdit(edit, QStringLiteral("Invalid Entry"), QStringLiteral("Accumulator Limit for 64-bit integer"));
    for (int i = 0; i < Config::LimitCount; ++i) store(m.accumulatorConfig.limits[i], limits[static_cast<size_t>(i)]);
    m.jiModeActive = ui_->j_iModeActiveChk->isChecked();
    store(m.jiModeTolerance, ui_->j_iModeToleranceDsb);
    m.acousticEmissionActive = ui_->acousticEmissionActiveChk->isChecked();
    m.removeTopValues = ui_->removeTopValuesSb->value();
    store(m.stimulatedAreaConductivityThreshold, ui_->histSaConductivityThresholdDsb);
    m.stimulatedAreaUseApertureCap = ui_->histSaUseThisApertureCapChk->isChecked();
    store(m.stimulatedAreaApertureCap, ui_->histSaApertureCapDsb);
    store(m.shearVolumeThreshold, ui_->slipThresholdDsb);
    m.flatJointModelActive = ui_->fjModelActiveChk->isChecked();
    m.flatJointContactPoints = ui_->fjNumberContactPointsSb->value();
    store(m.flatJointRadiusMultiplier, ui_->fjDiskRadiusMultiplierDsb);
    store(m.springFailureLatencyRadiusMultiplier, ui_->spFailLateRadiusMultiplierDsb);
    store(m.springFailureLatencyTimeStepMultiplier, ui_->spFailLateTimeStepMultiplierDsb);
    m.subgridActive = ui_->subGridActiveChk->isChecked();
    store(m.subgridResolution, ui_->subGridResolutionDsb);
    m.subgridAddDxfSeamsWithNeighborInfo = ui_->subGridDXFAddSeamNeigborInfoChk->isChecked();
    const QDoubleSpinBox* bottoms[] = {ui_->subGridBottomXDsb, ui_->subGridBottomYDsb, ui_->subGridBottomZDsb};
    const QDoubleSpinBox* tops[] = {ui_->subGridTopXDsb, ui_->subGridTopYDsb, ui_->subGridTopZDsb};
    // The extent is checked only for an active sub-lattice. An axis with both ends at 0 is passed
    // over; otherwise the bottom must lie below the top, so -10 to -20 is reported and equal ends
    // are too. Complaints about several axes share one message, and the write-back goes on after
    // it.
    if (m.subgridActive) {
        QStringList errors;
        const char* axes[] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            const double lower = bottoms[i]->value(), upper = tops[i]->value();
            if ((lower != 0.0 || upper != 0.0) && lower >= upper)
                errors << QStringLiteral("Value for sub Lattice grid '%1' (%2) is greater than '%3 (%4)")
                              .arg(QStringLiteral("Bottom (%1)").arg(QLatin1String(axes[i])), QString::number(lower, 'g'),
                                   QString::number(upper, 'g'), QStringLiteral("Top (%1)").arg(QLatin1String(axes[i])));
        }
        if (!errors.isEmpty()) didodave::warning(this, QStringLiteral("Invalid SubLattice Extent"), errors.join('\n'));
    }
    // An empty box is stored as the default box its fields show.
    const kavoro::DCube& extent = m.subgridExtent;
    // While the model holds an empty box, the fields show the default one and their texts equal
    // the remembered ones. store would therefore skip them and the box would stay empty, so in
    // this case the values are read directly.
    const bool empty = extent == kavoro::DCube();
    // Axis i has its lower end at index 2i and its upper end at 2i + 1, in the order the DCube
    // constructor takes them. Working on a copy lets one edited bound change while the others keep
    // their precision.
    double bounds[6] = {extent.x1(), extent.x2(), extent.y1(), extent.y2(), extent.z1(), extent.z2()};
    for (int i = 0; i < 3; ++i) {
        if (empty) {
            bounds[2 * i] = bottoms[i]->value();
            bounds[2 * i + 1] = tops[i]->value();
        } else {
            store(bounds[2 * i], bottoms[i]);
            store(bounds[2 * i + 1], tops[i]);
        }
    }
    m.subgridExtent = kavoro::DCube(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
    store(m.gravity, ui_->gravityDsb);
    // The box delivers a double and the model keeps a whole seed; the cast drops any fraction.
    m.seedValue = static_cast<int>(ui_->seedDsb->value());
}

// Keeps the corners inside the model block: x runs from minus the length to 0, y is centred on 0
// and z goes down from 0. The sizes come from the model and not from the fields, so an edited
// length counts once it is written back and this runs again.
void ZvGui::setSubGridExtentLimits() {
    if (model_ == nullptr) return;
    const double l = model_->length, w = model_->width, h = model_->height;
    ui_->subGridBottomXDsb->setRange(-l, 0.0);
    ui_->subGridTopXDsb->setRange(-l, 0.0);
    ui_->subGridBottomYDsb->setRange(-w / 2.0, w / 2.0);
    ui_->subGridTopYDsb->setRange(-w / 2.0, w / 2.0);
    ui_->subGridBottomZDsb->setRange(-h, 0.0);
    ui_->subGridTopZDsb->setRange(-h, 0.0);
}

// A seam can bring flat joints in on its own, even with the rock's flat joint box off. The name of
// its spring model decides, compared in full and in case.
bool ZvGui::seamUsesFlatJoints() const {
    for (const voduzavavedur::Seam* seam : model_->seams)
        if (seam->getSpringModel() == QStringLiteral("Flat Joint Model")) return true;
    return false;
}

// Flat joints, in the rock or in a seam, do not go together with the sub-lattice. If both are
// chosen the user decides; otherwise the box that is checked closes the other one, and with
// neither checked nothing changes here.
void ZvGui::applyFlatJointSubGridExclusion() {
    const bool flatJoints = ui_->fjModelActiveChk->isChecked() || seamUsesFlatJoints();
    if (flatJoints && ui_->subGridActiveChk->isChecked()) {
        const auto answer = didodave::warning(
            this, QStringLiteral("Invalid settings"),
            QStringLiteral("Flat joint model and Sub-grid are selected.\nPress 'YES' to leave Sub-grid active or 'NO' "
                           "to unselect it (will leave flat joint selected)"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // Unchecking sends toggled, and on_fjModelActiveChk_toggled closes the sub-grid box if
            // a seam has flat joints. The calls that follow have the last word and open it again.
            ui_->fjModelActiveChk->setChecked(false);
            ui_->fjModelActiveChk->setEnabled(false);
            ui_->subGridActiveChk->setChecked(true);
            ui_->subGridActiveChk->setEnabled(true);
        } else {
            // The slots act on each other here too: unchecking the sub-grid opens the flat joint
            // box. The states are therefore set explicitly, whichever signals were sent. If the
            // flat joints came from a seam alone, the rock's box ends up checked as well.
            ui_->subGridActiveChk->setChecked(false);
            ui_->subGridActiveChk->setEnabled(false);
            ui_->fjModelActiveChk->setChecked(true);
            ui_->fjModelActiveChk->setEnabled(true);
        }
    } else if (ui_->subGridActiveChk->isChecked()) {
        ui_->fjModelActiveChk->setEnabled(false);
    } else if (ui_->fjModelActiveChk->isChecked()) {
        ui_->subGridActiveChk->setEnabled(false);
    }
}

// Brings the page in line after a lattice reset. The two switches are set in any case, the other
// fields only if the record names them.
void ZvGui::followLatticeReset(const voduzavavedur::ResetLattice& record, bool microseismicity, bool apertureChange) {
    // The fields change quietly, and the dataset is marked changed once at the end: each change
    // on its own would write the page back while the fields after it still showed the old model.
    bool changed = false;
    resetting_ = true;
    // Compared before the box is set, since afterwards both would be equal. Once a change is known
    // the comparison is skipped, but the setting stands outside it and is done regardless.
    changed = changed || ui_->acousticEmissionActiveChk->isChecked() != microseismicity;
    ui_->acousticEmissionActiveChk->setChecked(microseismicity);
    on_acousticEmissionActiveChk_clicked(microseismicity);
    changed = changed || ui_->allowApertureChangeCbx->isChecked() != apertureChange;
    ui_->allowApertureChangeCbx->setChecked(apertureChange);
    on_allowApertureChangeCbx_toggled(apertureChange);
    // The reset wrote these values into the model description: the fields show them as loaded,
    // so that the write-back keeps the model's value, not its rounding in the field.
    const auto show = [this, &changed](QDoubleSpinBox* box, double value) {
        // A change counts when the text differs, so a new value that rounds to the text already
        // shown does not mark the dataset.
        const QString before = box->text();
        box->setValue(value);
        changed = changed || box->text() != before;
        shownTexts_.insert(box, box->text());
    };
    if (record.resetLatticeGridEdge) show(ui_->latticeGridEdgeDsb, record.latticeGridEdge);
    if (record.relaxationGridFactorActive) show(ui_->interGridFactorDsb, record.relaxationGridFactor);
    // The new fluid concerns the single-fluid case, in which the base box shows NONE. With a base
    // fluid in use the fluid box is left as it is.
    if (record.switchFluidType &&
        ui_->baseFluidPropCb->currentText().compare(QStringLiteral("NONE"), Qt::CaseInsensitive) == 0) {
        const int before = ui_->fluidPropCb->currentIndex();
        selectExact(ui_->fluidPropCb, record.newFluidType);
        changed = changed || ui_->fluidPropCb->currentIndex() != before;
    }
    // Cleared before the signal, because a write-back started by setChanged returns without
    // storing while resetting_ is set.
    resetting_ = false;
    if (changed) emit setChanged();
}

// Runs on clicks alone, so code that sets the box has to call it, as loadSolutionOptions and
// followLatticeReset do.
void ZvGui::on_acousticEmissionActiveChk_clicked(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->slipThresholdLbl, ui_->slipThresholdDsb,
                                                      ui_->removeTopValuesLbl, ui_->removeTopValuesSb})
        w->setEnabled(on);
}

// Counterpart of on_subGridActiveChk_toggled. A seam with flat joints keeps the sub-grid box
// closed even after the rock's own flat joints are switched off.
void ZvGui::on_fjModelActiveChk_toggled(bool on) {
    ui_->fjDiskRadiusMultiplierDsb->setEnabled(on);
    ui_->fjNumberContactPointsSb->setEnabled(on);
    ui_->subGridActiveChk->setEnabled(!on && !seamUsesFlatJoints());
}

// toggled also covers changes made by code, such as the answer to the exclusion question, which
// clicked would miss.
void ZvGui::on_subGridActiveChk_toggled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->subGridResolutionDsb, ui_->subGridResolutionLbl,
                                                      ui_->subGridDXFAddSeamNeigborInfoChk, ui_->subGridExtentGb})
        w->setEnabled(on);
    ui_->fjModelActiveChk->setEnabled(!on);
    emit setChanged();
}

void ZvGui::on_solutionFluidFlowRb_toggled(bool on) {
    // Written at once, not by the write-back.
    model_->fluidFlowOption = on;
    ui_->solutionMatrixFlowRb->setEnabled(on);
    ui_->solutionCarterLeakoffRb->setEnabled(on);
}

// Leak-off closes the matrix flow box but leaves its check mark as it is.
void ZvGui::on_solutionCarterLeakoffRb_toggled(bool on) { ui_->solutionMatrixFlowRb->setEnabled(!on); }

// While the switch is on, the fields of the cap group follow the chosen button. While it is off,
// the whole group is closed and the state of the fields inside does not matter.
void ZvGui::on_allowApertureChangeCbx_toggled(bool on) {
    ui_->applyApertyreCapGb->setEnabled(on);
    if (on) {
        ui_->fixedApertureCapDsb->setEnabled(ui_->fixedApertureCapRb->isChecked());
        const bool average = ui_->clusterAverageApertureFactorRb->isChecked();
        ui_->clusterAverageApertureFactorDsb->setEnabled(average);
        ui_->clusterAverageUpdateIntervalDs->setEnabled(average);
    }
    ui_->apertureCapEffectGb->setEnabled(on);
    emit allowApertureChangeCbxToggled(on);
    // The stimulated-area history's cap follows the aperture switch too.
    ui_->histSaApertureCapDsb->setEnabled(on);
    ui_->histSaUseThisApertureCapChk->setEnabled(on);
}

void ZvGui::on_histSaUseThisApertureCapChk_toggled(bool on) { ui_->histSaApertureCapDsb->setEnabled(on); }

// When the choice moves, the button that goes off reports first and the one that goes on last, so
// the new choice decides. From fixed cap to no cap, this slot runs with false and opens the
// average factor, then on_doNotApplyCapRb_toggled closes both fields.
void ZvGui::on_fixedApertureCapRb_toggled(bool on) {
    ui_->fixedApertureCapDsb->setEnabled(on);
    ui_->clusterAverageApertureFactorDsb->setEnabled(!on);
}

// The update interval belongs to the cluster average alone, so it follows this button in both
// directions.
void ZvGui::on_clusterAverageApertureFactorRb_toggled(bool on) {
    ui_->fixedApertureCapDsb->setEnabled(!on);
    ui_->clusterAverageApertureFactorDsb->setEnabled(on);
    ui_->clusterAverageUpdateIntervalDs->setEnabled(on);
}

// No cap closes both values. When this button goes off both are opened for a moment, and the slot
// of the button that goes on closes the one it does not use.
void ZvGui::on_doNotApplyCapRb_toggled(bool on) {
    ui_->fixedApertureCapDsb->setEnabled(!on);
    ui_->clusterAverageApertureFactorDsb->setEnabled(!on);
}

void ZvGui::on_noPressureDropRb_toggled(bool on) { ui_->pressureDropUpdateIntervalDs->setEnabled(on); }

// The limits are open for the 64-bit integer mode alone, but storeSolutionOptions checks and
// stores them in the other modes as well.
void ZvGui::on_accumDeterministicInteger64Bt_toggled(bool on) { ui_->accumulatorLimitsGb->setEnabled(on); }

// While the smallest modulus of the rock materials is used, the reference field is closed and
// serves as a display.
void ZvGui::on_simpUseYoungMinValChk_toggled(bool on) {
    ui_->simpReferenceYoungModulusLbl->setEnabled(!on);
    ui_->simpReferenceYoungModulusEdt->setEnabled(!on);
}

void ZvGui::on_j_iModeActiveChk_clicked(bool on) { ui_->j_iModeToleranceDsb->setEnabled(on); }
