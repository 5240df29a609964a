/*
 * Holds a study's fracture sets in a table and edits one set in a dialog. The table item hands the
 * dialog a record of its own, either a new one or a copy of the list entry, and puts it into the
 * study's list only after the dialog was accepted. The dialog likewise writes to its record in OK
 * alone, so Cancel leaves both untouched. Table rows and list entries correspond by position, so
 * each change is made to both at the same index.
 */
#include "paramdfn.h"

#include "ui_paramdfndlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "studies/parametricstudy.h"

#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using voduzavavedur::ParamDfn;

namespace {
// The entry is recognised by this text wherever the strengths are enabled or checked, so a joint
// condition of the model with exactly this name would be treated as user-defined as well.
const QString userDefined = QStringLiteral("User Defined");
}

ParamDfnDlg::ParamDfnDlg(ParamDfn* record, voduzavavedur::ModelData* model, const QString& datasetPath,
                         bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ParamDfnDlgClass>()), record_(record), model_(model),
      datasetPath_(datasetPath) {
    ui_->setupUi(this);
    for (const std::string& name : model_->jointConditions) ui_->descriptionCb->addItem(QString::fromStdString(name));
    // Added after the model's joint conditions, so it is the last entry of the box and is there
    // even when the model has no conditions.
    ui_->descriptionCb->addItem(userDefined);

    const ParamDfn& r = *record_;
    ui_->fileNameEdt->setText(r.filename());
    // A description that the box does not hold, say a joint condition since renamed, gives index
    // -1: the box then shows no selection and its current text is empty.
    ui_->descriptionCb->setCurrentIndex(ui_->descriptionCb->findText(r.description(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->labelEdt->setText(r.label());
    ui_->refEastDsb->setValue(r.translation().x());
    ui_->refNorthDsb->setValue(r.translation().y());
    ui_->refUpDsb->setValue(r.translation().z());
    ui_->apertureDsb->setValue(r.aperture());
    ui_->tensileStrengthDsb->setValue(r.tensileStrength());
    ui_->frictionDsb->setValue(r.friction());
    ui_->cohesionDsb->setValue(r.cohesion());
    ui_->dilationAngleDsb->setValue(r.dilationAngle());
    ui_->zeroDilationSlipDsb->setValue(r.zeroDilationSlip());
    ui_->normalStiffnessDsb->setValue(r.normalStiffness());
    ui_->shearStiffnessDsb->setValue(r.shearStiffness());
    ui_->jointImpermeableCkb->setChecked(r.impermeable());
    ui_->excludeFromSubLatticeCreationCkb->setChecked(r.excludeFromSubLatticeCreation());
    ui_->rotateDipDirectionDsb->setValue(r.rotation());
    ui_->normalStiffnessOverrideFileCbx->setChecked(r.overrideKn());
    ui_->shearStiffnessOverrideFileCbx->setChecked(r.overrideKs());
    ui_->apertureOverrideFileCbx->setChecked(r.overrideApert());
    // Called directly because selecting an index that is already current emits no signal; a record
    // described by the first entry would be such a case.
    on_descriptionCb_currentIndexChanged(ui_->descriptionCb->currentIndex());

    // The unit switch changes labels and titles only. The numbers set above are neither converted
    // here nor when OK reads them back.
    ui_->tensileStrengthLbl->setText(fieldUnits ? QStringLiteral("Tensile strength (psi)") : QStringLiteral("Tensile strength (MPa)"));
    ui_->cohesionLbl->setText(fieldUnits ? QStringLiteral("Cohesion (psi)") : QStringLiteral("Cohesion (MPa)"));
    ui_->zeroDilationSlipLbl->setText(fieldUnits ? QStringLiteral("Zero dilation slip (inch)")
                                                 : QStringLiteral("Zero dilation slip (mm)"));
    ui_->stiffnessGb->setTitle(fieldUnits ? QStringLiteral("Stiffness (psi/ft)") : QStringLiteral("Stiffness (GPa/m)"));
    ui_->apertureGb->setTitle(fieldUnits ? QStringLiteral("Aperture (fluid) (in)") : QStringLiteral("Aperture (fluid) (m)"));
}

ParamDfnDlg::~ParamDfnDlg() = default;

void ParamDfnDlg::on_descriptionCb_currentIndexChanged(int) {
    // A named description brings its own strengths; only a user-defined one takes these.
    const bool own = ui_->descriptionCb->currentText() == userDefined;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->tensileStrengthDsb, ui_->frictionDsb, ui_->cohesionDsb,
                                                      ui_->dilationAngleDsb, ui_->zeroDilationSlipDsb})
        w->setEnabled(own);
}

void ParamDfnDlg::on_browseBt_clicked() {
    const QString file = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), QFileInfo(datasetPath_).absolutePath(), QStringLiteral("FRACMAN (*.fab)"));
    if (!file.isEmpty()) ui_->fileNameEdt->setText(file);
}

void ParamDfnDlg::on_cancelBt_clicked() { reject(); }

void ParamDfnDlg::on_okBt_clicked() {
    // Friction is checked only where the user can enter it: a named description with friction 0
    // passes, because its field is disabled. The return comes before the first setter, so a
    // refused entry leaves the record as it was and the dialog open.
    if (ui_->descriptionCb->currentText() == userDefined && ui_->frictionDsb->value() == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"),
                          QStringLiteral("Please enter a value greater that ZERO for 'Friction Angle'"));
        ui_->frictionDsb->setFocus();
        return;
    }
    ParamDfn& r = *record_;
    r.setFilename(ui_->fileNameEdt->text());
    r.setTranslation(kavoro::DVect(ui_->refEastDsb->value(), ui_->refNorthDsb->value(), ui_->refUpDsb->value()));
    r.setAperture(ui_->apertureDsb->value());
    r.setLabel(ui_->labelEdt->text());
    r.setDescription(ui_->descriptionCb->currentText());
    // The five strength values are stored for a named description too, although their fields are
    // disabled then, so they are still there if the set is later switched to user-defined.
    r.setTensileStrength(ui_->tensileStrengthDsb->value());
    r.setCohesion(ui_->cohesionDsb->value());
    r.setFriction(ui_->frictionDsb->value());
    r.setDilationAngle(ui_->dilationAngleDsb->value());
    r.setZeroDilationSlip(ui_->zeroDilationSlipDsb->value());
    r.setNormalStiffness(ui_->normalStiffnessDsb->value());
    r.setShearStiffness(ui_->shearStiffnessDsb->value());
    r.setImpermeable(ui_->jointImpermeableCkb->isChecked());
    r.setExcludeFromSubLatticeCreation(ui_->excludeFromSubLatticeCreationCkb->isChecked());
    r.setRotation(ui_->rotateDipDirectionDsb->value());
    r.setOverrideKn(ui_->normalStiffnessOverrideFileCbx->isChecked());
    r.setOverrideKs(ui_->shearStiffnessOverrideFileCbx->isChecked());
    r.setOverrideApert(ui_->apertureOverrideFileCbx->isChecked());
    accept();
}

ParamDfnGuiItem::ParamDfnGuiItem(voduzavavedur::ParametricStudyData* study, voduzavavedur::ModelData* model,
                                 const QString& datasetPath, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), study_(study), datasetPath_(datasetPath) {}

void ParamDfnGuiItem::setView(QWidget* view) {
    headers_ = QStringList{QStringLiteral("Label"), QStringLiteral("File Name"), QStringLiteral("Description")};
    GuiItem::setView(view);
    setColumnWidths({100, 250, 100});
}

// The order of the cells must match the headers and the widths in setView: label, file name,
// description.
QList<QStandardItem*> ParamDfnGuiItem::rowOf(const ParamDfn& r) const {
    return {cell(r.label()), cell(r.filename()), cell(r.description())};
}

// Appends without clearing, so the table model must be empty beforehand or the sets would be
// listed twice.
void ParamDfnGuiItem::populate() {
    for (const ParamDfn& r : study_->ppSetup().dfn()) tableModel()->appendRow(rowOf(r));
}

void ParamDfnGuiItem::add() {
    ParamDfn record;
    ParamDfnDlg dlg(&record, model_, datasetPath_, fieldUnits_, view_);
    if (dlg.exec() != QDialog::Accepted) return;
    study_->ppSetup().dfn().append(record);
    tableModel()->appendRow(rowOf(record));
}

// Works on a copy so that a cancelled dialog changes nothing. An index outside the list, such as
// the -1 of an invalid index, is ignored.
void ParamDfnGuiItem::editRow(const QModelIndex& index) {
    const int r = index.row();
    auto& list = study_->ppSetup().dfn();
    if (r < 0 || r >= list.size()) return;
    ParamDfn copy = list.at(r);
    ParamDfnDlg dlg(&copy, model_, datasetPath_, fieldUnits_, view_);
    if (dlg.exec() != QDialog::Accepted) return;
    list[r] = copy;
    // The new row goes in before the old one is taken out: for row 2 the fresh cells land at 2,
    // the old row moves to 3, and 3 is removed.
    tableModel()->insertRow(r, rowOf(copy));
    tableModel()->removeRow(r + 1);
}

void ParamDfnGuiItem::deleteSelectedRows() {
    QList<int> rows = selectedRows();
    // Rows are removed from the highest down, because a removal shifts those below it: with 1 and
    // 3 selected, taking 1 first would leave the old row 3 at 2. A row reported twice would delete
    // its neighbour as well, hence the unique step, which needs the sorted order.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    auto& list = study_->ppSetup().dfn();
    for (int r : rows) {
        if (r < 0 || r >= list.size()) continue;
        tableModel()->removeRow(r);
        list.removeAt(r);
    }
}

void ParamDfnGuiItem::cloneSelectedRows() {
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    auto& list = study_->ppSetup().dfn();
    // Copies go to the end, highest selected row first: with rows 1 and 3 selected, the copy of 3
    // precedes the copy of 1. Appending moves no existing row, so the remaining indexes stay
    // valid.
    for (int r : rows) {
        if (r < 0 || r >= list.size()) continue;
        ParamDfn copy = list.at(r);
        copy.setLabel(cloneName(copy.label()));
        list.append(copy);
        tableModel()->appendRow(rowOf(copy));
    }
}
