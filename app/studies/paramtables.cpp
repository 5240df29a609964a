/*
 * Lets the user edit the varied properties of a study in three tables, for rock, fluid and stress,
 * each with its own record dialog. Populating a table has the study's set-up bring its list up to
 * date with the model and then appends one row per record, so that a row number is also the index
 * into the list. Editing a row runs the dialog on a local copy, and only an accepted dialog writes
 * the copy back to the list and redraws that row. The rock and fluid dialogs share their loading,
 * checking and storing through a list of field rows, whose order has to match the distributions
 * passed in. The stress dialog does the same work by itself, because its values share one
 * distribution name and its roll and orientation choices depend on each other.
 */
#include "paramtables.h"

#include "ui_paramfluiddlg.h"
#include "ui_paramrockdlg.h"
#include "ui_paramstressdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "studies/parametricstudy.h"

#include <QDoubleValidator>
#include <QLocale>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

using voduzavavedur::Distribution;
using voduzavavedur::ParamFluid;
using voduzavavedur::ParamMaterial;
using voduzavavedur::ParamStress;

namespace {

// Numbers of the study tables: exponent notation with a fixed number of decimals.
QString number(double value, int decimals = 5) { return QString::number(value, 'e', decimals); }

QString yesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The shortest general form of a validator bound, as the refusal shows it.
QString bound(double value) { return QString::number(value, 'g', 6); }

} // namespace

// ---- Record dialogs ----

void ParamRecordDlg::showValues(DistributionFields& row, double value, double stdDev) {
    // Both fields use the decimals that the row's validator was given, so a value written here
    // does not have more decimals than the validator accepts. With 3 decimals, 2500 is shown as
    // 2.500e+03.
    row.mean->setText(number(value, row.decimals));
    row.stdDev->setText(number(stdDev, row.decimals));
}

// Pairs values with rows_ by position, so the list needs an entry for each row in the same order.
// The rows must already be filled with their widgets.
void ParamRecordDlg::loadFields(const voduzavavedur::ModelData& model, const QList<const Distribution*>& values) {
    QStringList names;
    for (const auto& [position, name] : model.distributions) names << QString::fromStdString(name);
    for (int i = 0; i < rows_.size(); ++i) {
        DistributionFields& row = rows_[i];
        // The pair carries the address of the validator member, and row is a reference, so the new
        // validator lands in rows_ where checkFields later finds it. The line edit is its parent
        // and deletes it.
        for (auto [edit, validator] : {std::pair{row.mean, &row.meanValidator}, std::pair{row.stdDev, &row.stdDevValidator}}) {
            *validator = new QDoubleValidator(0.0, row.top, row.decimals, edit);
            (*validator)->setNotation(QDoubleValidator::ScientificNotation);
            edit->setValidator(*validator);
        }
        // Setting text from code does not run the validator, so a stored value outside the range
        // is still shown and is only refused when the user presses OK.
        showValues(row, values.at(i)->val(), values.at(i)->stdDev());
        row.distribution->addItems(names);
        // A name missing from the model's table gives index -1, which leaves the combo box without
        // a selection.
        row.distribution->setCurrentIndex(names.indexOf(values.at(i)->distribution()));
    }
}

// Looks at the standard deviations only, as the means are not stored from these dialogs. It stops
// at the first refused row, so the user sees one warning at a time.
bool ParamRecordDlg::checkFields() {
    for (DistributionFields& row : rows_) {
        // The validator takes its text and position by non-const reference, hence the local
        // copies.
        QString text = row.stdDev->text();
        int position = 0;
        // Anything short of Acceptable is refused, including the Intermediate state that Qt
        // reports for an empty field or an unfinished number such as 1e.
        if (row.stdDevValidator->validate(text, position) == QValidator::Acceptable) continue;
        didodave::warning(row.stdDev, QStringLiteral("Invalid Entry"),
                          QStringLiteral("Value for %1 may be in wrong format or outside the range %2 to %3")
                              .arg(row.name, bound(row.stdDevValidator->bottom()), bound(row.stdDevValidator->top())));
        row.stdDev->setFocus();
        return false;
    }
    return true;
}

// Call it only after checkFields has returned true, since a text that cannot be converted would be
// stored as 0. The means stay as they are in the record.
void ParamRecordDlg::storeFields(const QList<Distribution*>& values) const {
    for (int i = 0; i < rows_.size(); ++i) {
        values.at(i)->setStdDev(rows_.at(i).stdDev->locale().toDouble(rows_.at(i).stdDev->text()));
        values.at(i)->setDistribution(rows_.at(i).distribution->currentText());
    }
}

ParamRockDlg::ParamRockDlg(int row, ParamMaterial* record, voduzavavedur::ModelData* model, bool fieldUnits,
                           QWidget* parent)
    : ParamRecordDlg(parent), ui_(std::make_unique<Ui::ParamMaterialsDlgClass>()), row_(row), record_(record),
      model_(model) {
    ui_->setupUi(this);
    // The widgets exist only after setupUi, so the rows cannot be built earlier. The two validator
    // pointers are left out here and stay null until loadFields sets them. This order, Young's
    // modulus, UCS, tensile strength, toughness, is repeated in the lists for loading, storing and
    // resetting, so a change here has to be made in all of them.
    rows_ = {{ui_->youngsEdt, ui_->youngsStdDevEdt, ui_->youngsDistribCb, QStringLiteral("Young's modulus standard deviation"), 1e21, 5},
             {ui_->ucsEdt, ui_->ucsStdDevEdt, ui_->ucsDistribCb, QStringLiteral("UCS standard deviation"), 1e20, 3},
             {ui_->tensileStrengthEdt, ui_->tensileStrengthStdDevEdt, ui_->tensileStrengthDistribCb,
              QStringLiteral("Tensile strength standard deviation"), 1e20, 5},
             {ui_->fractureToughnessEdt, ui_->fractureToughnessStdDevEdt, ui_->fractureToughnessDistribCb,
              QStringLiteral("Fracture toughness standard deviation"), 1e20, 5}};
    ui_->activeCBx->setChecked(record_->active());
    ui_->materialNameEdt->setText(record_->name());
    loadFields(*model_, {&record_->youngs(), &record_->ucs(), &record_->tensStrength(), &record_->fracToughness()});
    // The unit system changes the label texts only; no number is converted in this dialog.
    ui_->youngsModulusLb->setText(fieldUnits ? QStringLiteral("Young's modulus (psi)") : QStringLiteral("Young's modulus (Pa)"));
    ui_->ucsLb->setText(fieldUnits ? QStringLiteral("UCS (psi) (*)") : QStringLiteral("UCS (MPa) (*)"));
    ui_->tensileStrengthLb->setText(fieldUnits ? QStringLiteral("Tensile strength (psi)") : QStringLiteral("Tensile strength (Pa)"));
    ui_->fractureToughnessLbl->setText(fieldUnits ? QStringLiteral("Fracture Toughness (psi*in^0.5)")
                                                  : QStringLiteral("Fracture Toughness (Pa*m^0.5)"));
}

// Defined here, where the form class is complete, because unique_ptr cannot delete a type that is
// only forward declared in the header.
ParamRockDlg::~ParamRockDlg() = default;

void ParamRockDlg::on_cancelBt_clicked() { reject(); }

void ParamRockDlg::on_okBt_clicked() {
    // The check comes before the first write, so a refused entry leaves the record untouched and
    // the dialog open.
    if (!checkFields()) return;
    record_->setActive(ui_->activeCBx->isChecked());
    storeFields({&record_->youngs(), &record_->ucs(), &record_->tensStrength(), &record_->fracToughness()});
    accept();
}

// Puts the model's values into the fields without touching the record; the deviations reach it
// only through OK. The active flag and the chosen distributions are not reset.
void ParamRockDlg::on_resetBt_clicked() {
    const auto rock = model_->rockProperties.find(record_->name().toStdString());
    // A material the model no longer holds leaves the fields as they are.
    if (rock == model_->rockProperties.end()) return;
    const auto& r = rock->second;
    // The row numbers follow the order set up in the constructor, not the column order of the
    // table.
    showValues(rows_[0], r.youngsModulus, r.youngsModulusStdDev);
    showValues(rows_[1], r.ucs, r.ucsStdDev);
    showValues(rows_[2], r.tensileStrength, r.tensileStrengthStdDev);
    showValues(rows_[3], r.fractureToughness, r.fractureToughnessStdDev);
}

ParamFluidDlg::ParamFluidDlg(int row, ParamFluid* record, voduzavavedur::ModelData* model, bool fieldUnits,
                             QWidget* parent)
    : ParamRecordDlg(parent), ui_(std::make_unique<Ui::ParamFluidDlgClass>()), row_(row), record_(record),
      model_(model) {
    ui_->setupUi(this);
    // The order here is behavior index, viscosity, consistency index, and the lists passed to
    // loadFields and storeFields as well as the reset rely on it. The table columns run in a
    // different order.
    rows_ = {{ui_->flowBehaviorIndexEdt, ui_->flowBehaviorIndexStdDevEdt, ui_->flowBehaviorIndexDistribCb,
              QStringLiteral("Flow behavoir index standard deviation"), 1e21, 5},
             {ui_->viscosityEdt, ui_->viscosityStdDevEdt, ui_->viscosityDistribCb,
              QStringLiteral("Viscosity standard deviation"), 1e20, 3},
             {ui_->flowConsistencyIndexEdt, ui_->flowConsistencyIndexStdDevEdt, ui_->flowConsistencyIndexCb,
              QStringLiteral("Flow consistency index standard deviation"), 1e20, 5}};
    ui_->activeCBx->setChecked(record_->active());
    ui_->fluidNameEdt->setText(record_->name());
    loadFields(*model_, {&record_->flowBehaviorIndex(), &record_->viscosity(), &record_->flowConsistencyIndex()});
    ui_->flowBehaviorIndexLbl->setText(QStringLiteral("Flow behavior index"));
    ui_->viscosityLb->setText(fieldUnits ? QStringLiteral("Viscosity (cP)") : QStringLiteral("Viscosity (Pa*s)"));
    ui_->flowConsistenceIndexLbl->setText(fieldUnits ? QStringLiteral("Flow Consistancy Index (lbf*sec^n/ft2)")
                                                     : QStringLiteral("Flow Consistancy Index( Pa.s^n)"));
}

ParamFluidDlg::~ParamFluidDlg() = default;

void ParamFluidDlg::on_cancelBt_clicked() { reject(); }

void ParamFluidDlg::on_okBt_clicked() {
    // As in the rock dialog, nothing is written until every deviation has been accepted.
    if (!checkFields()) return;
    record_->setActive(ui_->activeCBx->isChecked());
    storeFields({&record_->flowBehaviorIndex(), &record_->viscosity(), &record_->flowConsistencyIndex()});
    accept();
}

// Looks the fluid up by the record's name. If the model has no such fluid the fields keep what
// they show; otherwise only the fields change, not the record.
void ParamFluidDlg::on_resetBt_clicked() {
    const auto fluid = model_->fluidProperties.find(record_->name().toStdString());
    if (fluid == model_->fluidProperties.end()) return;
    const auto& f = fluid->second;
    showValues(rows_[0], f.flowBehaviorIndex, f.flowBehaviorIndexStdDev);
    showValues(rows_[1], f.viscosity, f.viscosityStdDev);
    showValues(rows_[2], f.flowConsistencyIndex, f.flowConsistencyIndexStdDev);
}

ParamStressDlg::ParamStressDlg(int row, ParamStress* record, voduzavavedur::ModelData* model, bool fieldUnits,
                               QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ParamStressDlgClass>()), row_(row), record_(record), model_(model) {
    ui_->setupUi(this);
    QLineEdit* fields[] = {ui_->sigma1StdDevEdt, ui_->sigma2StdDevEdt, ui_->sigma3StdDevEdt};
    const double tops[] = {1e21, 1e21, 1e20};
    // The validators are kept in the same order as the fields, because the OK handler walks both
    // with one index. Each is a child of its line edit.
    for (int i = 0; i < 3; ++i) {
        validators_[i] = new QDoubleValidator(0.0, tops[i], 5, fields[i]);
        validators_[i]->setNotation(QDoubleValidator::ScientificNotation);
        fields[i]->setValidator(validators_[i]);
    }
    for (const auto& [position, name] : model_->distributions)
        ui_->distribributionCb->addItem(QString::fromStdString(name));
    // Comes after the combo box has been filled, since loadRecord looks the record's distribution
    // up among its items.
    loadRecord();
    ui_->magnitudeGb->setTitle(fieldUnits ? QStringLiteral("Magnitude (psi)") : QStringLiteral("Magnitude (MPa)"));
}

ParamStressDlg::~ParamStressDlg() = default;

// Fills the whole form from the record, both when the dialog opens and after a reset, so edits not
// yet stored in the record are lost when it runs.
void ParamStressDlg::loadRecord() {
    const ParamStress& s = *record_;
    ui_->layerNameEdt->setText(s.layerName());
    ui_->sigma1MagEdt->setText(number(s.sigma1().val()));
    ui_->sigma2MagEdt->setText(number(s.sigma2().val()));
    ui_->sigma3MagEdt->setText(number(s.sigma3().val()));
    ui_->activeCBx->setChecked(s.active());
    // The match is exact and case sensitive; a name that is not listed gives -1 and no selection.
    ui_->distribributionCb->setCurrentIndex(ui_->distribributionCb->findText(s.distribution(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->sigma1StdDevEdt->setText(number(s.sigma1().stdDev()));
    ui_->sigma2StdDevEdt->setText(number(s.sigma2().stdDev()));
    ui_->sigma3StdDevEdt->setText(number(s.sigma3().stdDev()));
    ui_->stressSigma1GradDsb->setValue(s.gradient().x());
    ui_->stressSigma2GradDsb->setValue(s.gradient().y());
    ui_->stressSigma3GradDsb->setValue(s.gradient().z());
    QRadioButton* rolls[] = {ui_->rollSigma1Rb, ui_->rollSigma2Rb, ui_->rollSigma3Rb};
    const int roll = static_cast<int>(s.rollType());
    // A type outside 0 to 2 has no button, so the form's current choice is left alone instead of
    // reading past the array.
    if (roll >= 0 && roll < 3) rolls[roll]->setChecked(true);
    ui_->rollMeanDsb->setValue(s.roll().val());
    ui_->rollStdDevDsb->setValue(s.roll().stdDev());
    // The orientation is set after the roll so that its toggled slot can still move a roll that
    // falls on the same component. A record with both on 1 would switch on the second orientation
    // button, and the slot would then move the roll to the third.
    QRadioButton* orientations[] = {ui_->orientationSigma1DipRb, ui_->orientationSigma2DipRb, ui_->orientationSigma3DipRb};
    const int orientation = static_cast<int>(s.orientationType());
    if (orientation >= 0 && orientation < 3) orientations[orientation]->setChecked(true);
    ui_->orientationMeanDipDsb->setValue(s.orientationDip().val());
    ui_->orientationStdDevDipDsb->setValue(s.orientationDip().stdDev());
    ui_->stressOrientDipDirDsb->setValue(s.orientationDipDir().val());
    ui_->stressOrientDipDirStdDevDsb->setValue(s.orientationDipDir().stdDev());
}

void ParamStressDlg::orientationChosen(int component) {
    QRadioButton* rolls[] = {ui_->rollSigma1Rb, ui_->rollSigma2Rb, ui_->rollSigma3Rb};
    // Moves the roll to the next component, wrapping at the end: choosing 0 moves a roll on 0 to
    // 1, and choosing 2 moves a roll on 2 to 0. A roll on another component stays where it is.
    if (rolls[component]->isChecked()) rolls[(component + 1) % 3]->setChecked(true);
    // Rebuilds the enabled state of all three buttons, which also frees the one that the previous
    // choice had blocked.
    for (int i = 0; i < 3; ++i) rolls[i]->setEnabled(i != component);
}

// The toggled signal also comes from the button being switched off, so these slots react only to
// the one switched on.
void ParamStressDlg::on_orientationSigma1DipRb_toggled(bool on) { if (on) orientationChosen(0); }
void ParamStressDlg::on_orientationSigma2DipRb_toggled(bool on) { if (on) orientationChosen(1); }
void ParamStressDlg::on_orientationSigma3DipRb_toggled(bool on) { if (on) orientationChosen(2); }

void ParamStressDlg::on_cancelBt_clicked() { reject(); }

void ParamStressDlg::on_okBt_clicked() {
    QLineEdit* fields[] = {ui_->sigma1StdDevEdt, ui_->sigma2StdDevEdt, ui_->sigma3StdDevEdt};
    // All three deviations are checked before the record is changed, so returning from this loop
    // leaves it as it was.
    for (int i = 0; i < 3; ++i) {
        QString text = fields[i]->text();
        int position = 0;
        if (validators_[i]->validate(text, position) == QValidator::Acceptable) continue;
        // The number is filled in by its own arg call because the call with several arguments
        // takes strings only. For the second field the text names Sigma2 and the range 0 to 1e+21.
        didodave::warning(fields[i], QStringLiteral("Invalid Entry"),
                          QStringLiteral("Value for Sigma%1 standard deviation may be in wrong format or outside the range %2 to %3")
                              .arg(i + 1)
                              .arg(bound(validators_[i]->bottom()), bound(validators_[i]->top())));
        fields[i]->setFocus();
        return;
    }
    ParamStress& s = *record_;
    const QString name = ui_->distribributionCb->currentText();
    s.setActive(ui_->activeCBx->isChecked());
    s.setDistribution(name);
    // Builds a distribution from the texts on the form, so a magnitude goes back with the
    // precision shown, five decimals in exponent form. The one chosen name is shared by all the
    // distributions stored below.
    const auto magnitude = [&](QLineEdit* mean, QLineEdit* deviation) {
        return Distribution(mean->locale().toDouble(mean->text()), deviation->locale().toDouble(deviation->text()), name);
    };
    s.setSigma1(magnitude(ui_->sigma1MagEdt, ui_->sigma1StdDevEdt));
    s.setSigma2(magnitude(ui_->sigma2MagEdt, ui_->sigma2StdDevEdt));
    s.setSigma3(magnitude(ui_->sigma3MagEdt, ui_->sigma3StdDevEdt));
    s.setGradient(kavoro::DVect(ui_->stressSigma1GradDsb->value(), ui_->stressSigma2GradDsb->value(),
                                ui_->stressSigma3GradDsb->value()));
    // The numbers match the button positions used in loadRecord. If no button is checked, the
    // record keeps its type.
    if (ui_->orientationSigma1DipRb->isChecked()) s.setOrientationType(0);
    else if (ui_->orientationSigma2DipRb->isChecked()) s.setOrientationType(1);
    else if (ui_->orientationSigma3DipRb->isChecked()) s.setOrientationType(2);
    s.setOrientationDip(Distribution(ui_->orientationMeanDipDsb->value(), ui_->orientationStdDevDipDsb->value(), name));
    s.setOrientationDipDir(Distribution(ui_->stressOrientDipDirDsb->value(), ui_->stressOrientDipDirStdDevDsb->value(), name));
    if (ui_->rollSigma1Rb->isChecked()) s.setRollType(0);
    else if (ui_->rollSigma2Rb->isChecked()) s.setRollType(1);
    else if (ui_->rollSigma3Rb->isChecked()) s.setRollType(2);
    s.setRoll(Distribution(ui_->rollMeanDsb->value(), ui_->rollStdDevDsb->value(), name));
    accept();
}

// Takes the magnitudes and gradients from the model again and sets the three deviations to zero.
// Unlike the rock and fluid resets this writes to the record at once, but the record is the
// table's copy, so cancelling the dialog still discards it.
void ParamStressDlg::on_resetBt_clicked() {
    ParamStress source;
    // The main rock is recognised by its layer name and has its stresses in the model itself; any
    // other record is looked up among the seams by its row.
    if (record_->layerName() == QLatin1String("Main Rock")) {
        source = ParamStress(record_->layerName(), model_->sigma1, model_->sigma2, model_->sigma3,
                             kavoro::DVect(model_->sigma1Gradient, model_->sigma2Gradient, model_->sigma3Gradient));
    } else {
        // A seam removed since the list was filled leaves the record as it is.
        const std::size_t seam = static_cast<std::size_t>(row_ - 1);
        // Row 0 belongs to the main rock, so row 3 reads seams[2]. Testing row_ first matters
        // because for row 0 the unsigned index above would wrap to a huge number.
        if (row_ < 1 || seam >= model_->seams.size()) return;
        const voduzavavedur::Seam* s = model_->seams[seam];
        source = ParamStress(record_->layerName(), s->getSigma1(), s->getSigma2(), s->getSigma3(), s->getGradients());
    }
    const QString gauss = QStringLiteral("Gauss");
    record_->setSigma1(Distribution(source.sigma1().val(), 0.0, gauss));
    record_->setSigma2(Distribution(source.sigma2().val(), 0.0, gauss));
    record_->setSigma3(Distribution(source.sigma3().val(), 0.0, gauss));
    record_->setGradient(source.gradient());
    // Shows the new values. Active flag, roll and orientation are not reset, so their fields
    // return to what the record holds.
    loadRecord();
}

// ---- Tables ----

ParamTableItem::ParamTableItem(voduzavavedur::ParametricStudyData* study, voduzavavedur::ModelData* model,
                               bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), study_(study) {}

// Inserting at r pushes the old row to r + 1, which is the one removed: for r = 2 the new cells
// take row 2 and the old row 3 goes. The model owns the cells from then on and deletes those of
// the removed row.
void ParamTableItem::replaceRow(int r, const QList<QStandardItem*>& cells) {
    tableModel()->insertRow(r, cells);
    tableModel()->removeRow(r + 1);
}

// Columns only grow, so the widths set in setView act as minimums and a width the user has
// enlarged is kept. The cast is needed because QTableView makes sizeHintForColumn protected while
// its base class has it public; the virtual call still reaches the table's version.
void ParamTableItem::fitColumns() {
    for (int c = 0; c < tableModel()->columnCount(); ++c)
        view_->setColumnWidth(c, std::max(view_->columnWidth(c), static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(c)));
}

void ParamRockGuiItem::setView(QWidget* view) {
    // The headers have to stay in the column order of rowOf. The units appear in the headers only,
    // since rowOf prints the numbers as stored.
    headers_ = fieldUnits_ ? QStringList{QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("UCS(psi)"),
                                         QStringLiteral("Tens strength(psi)"), QStringLiteral("Fract toughness(psi-in^0.5)"),
                                         QStringLiteral("Young's(psi)")}
                           : QStringList{QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("UCS(MPa)"),
                                         QStringLiteral("Tens strength(Pa)"), QStringLiteral("Fract toughness"),
                                         QStringLiteral("Young's(Pa)")};
    GuiItem::setView(view);
    setColumnWidths({40, 80, 80, 80, 80, 80});
}

// The numeric columns show standard deviations, not means. UCS gets 3 decimals and the others 5,
// the same as in the rock dialog.
QList<QStandardItem*> ParamRockGuiItem::rowOf(const ParamMaterial& m) const {
    return {cell(yesNo(m.active())), cell(m.name()), cell(number(m.ucs().stdDev(), 3)),
            cell(number(m.tensStrength().stdDev())), cell(number(m.fracToughness().stdDev())),
            cell(number(m.youngs().stdDev()))};
}

void ParamRockGuiItem::populate() {
    // The list is refreshed before it is read, so the rows reflect the model as it is now.
    study_->ppSetup().fillMaterialsProps(model_);
    // Rows go in list order because editRow uses the row number as list index; sorting or skipping
    // records here would open the wrong one.
    for (const ParamMaterial& m : study_->ppSetup().materials()) tableModel()->appendRow(rowOf(m));
    fitColumns();
}

void ParamRockGuiItem::editRow(const QModelIndex& index) {
    const int r = index.row();
    auto& list = study_->ppSetup().materials();
    // An invalid index has row -1 and is ignored, as is a row beyond the end of the list.
    if (r < 0 || r >= list.size()) return;
    // The dialog keeps a pointer to this copy, so it is declared first and outlives the dialog.
    // Any result other than Accepted simply drops it.
    ParamMaterial copy = list.at(r);
    ParamRockDlg dlg(r, &copy, model_, fieldUnits_, view_);
    if (dlg.exec() != QDialog::Accepted) return;
    list[r] = copy;
    // Only this row is rebuilt. The fit afterwards is needed because the new name or numbers may
    // be wider than the old ones.
    replaceRow(r, rowOf(copy));
    fitColumns();
}

// The widths and headers follow the five columns of rowOf: active, name, viscosity, consistency
// index, behavior index.
void ParamFluidGuiItem::setView(QWidget* view) {
    headers_ = fieldUnits_ ? QStringList{QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Viscosity(Cp)"),
                                         QStringLiteral("Flow consistency index(lbf*sec^n/ft2)"),
                                         QStringLiteral("Flow behavior index")}
                           : QStringList{QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Viscosity (Pa.S)"),
                                         QStringLiteral("Flow consistency index (Pa.s^n)"),
                                         QStringLiteral("Flow behavior index")};
    GuiItem::setView(view);
    setColumnWidths({40, 70, 85, 140, 115});
}

// Viscosity is printed with 3 decimals, as in the fluid dialog, and the two indexes with 5.
QList<QStandardItem*> ParamFluidGuiItem::rowOf(const ParamFluid& f) const {
    return {cell(yesNo(f.active())), cell(f.name()), cell(number(f.viscosity().stdDev(), 3)),
            cell(number(f.flowConsistencyIndex().stdDev())), cell(number(f.flowBehaviorIndex().stdDev()))};
}

void ParamFluidGuiItem::populate() {
    // Needs only the model's fluid table, and runs first so that the loop below does not list
    // outdated records.
    study_->ppSetup().fillFluidsProps(model_->fluidProperties);
    for (const ParamFluid& f : study_->ppSetup().fluids()) tableModel()->appendRow(rowOf(f));
    fitColumns();
}

void ParamFluidGuiItem::editRow(const QModelIndex& index) {
    const int r = index.row();
    auto& list = study_->ppSetup().fluids();
    // Guards the list access against an invalid index, whose row is -1.
    if (r < 0 || r >= list.size()) return;
    ParamFluid copy = list.at(r);
    ParamFluidDlg dlg(r, &copy, model_, fieldUnits_, view_);
    if (dlg.exec() != QDialog::Accepted) return;
    // Reached only after OK; the list entry and the visible row are replaced together so that both
    // show the same record.
    list[r] = copy;
    replaceRow(r, rowOf(copy));
    fitColumns();
}

void ParamStressGuiItem::setView(QWidget* view) {
    // One unit serves all three deviation columns, so it is put into the header texts instead of
    // writing two full lists.
    const QString unit = fieldUnits_ ? QStringLiteral("psi") : QStringLiteral("MPa");
    headers_ = QStringList{QStringLiteral("Active"), QStringLiteral("Layer Name"),
                           QStringLiteral("Sigma1 std dev (%1)").arg(unit), QStringLiteral("Sigma2 std dev (%1)").arg(unit),
                           QStringLiteral("Sigma3 std dev (%1)").arg(unit)};
    GuiItem::setView(view);
    setColumnWidths({40, 80, 110, 110, 110});
}

// Shows the deviations of the three magnitudes only; gradients, roll and orientation are seen in
// the dialog.
QList<QStandardItem*> ParamStressGuiItem::rowOf(const ParamStress& s) const {
    return {cell(yesNo(s.active())), cell(s.layerName()), cell(number(s.sigma1().stdDev())),
            cell(number(s.sigma2().stdDev())), cell(number(s.sigma3().stdDev()))};
}

void ParamStressGuiItem::editRow(const QModelIndex& index) {
    const int r = index.row();
    auto& list = study_->ppSetup().stress();
    if (r < 0 || r >= list.size()) return;
    ParamStress copy = list.at(r);
    // The row number passed on is more than information here: the reset in the dialog uses it to
    // find the seam, so the list order has to follow the model's seams.
    ParamStressDlg dlg(r, &copy, model_, fieldUnits_, view_);
    if (dlg.exec() != QDialog::Accepted) return;
    list[r] = copy;
    replaceRow(r, rowOf(copy));
    fitColumns();
}

void ParamStressGuiItem::populate() {
    // Refreshing first keeps the records in step with the seams, on which both the row numbers and
    // the reset in the dialog depend.
    study_->ppSetup().fillStressProps(model_);
    for (const ParamStress& s : study_->ppSetup().stress()) tableModel()->appendRow(rowOf(s));
    fitColumns();
}
