/*
 * Provides the tables and dialogs that edit two kinds of parametric-study files: stage designs per
 * borehole, and simulation sequences. An outer table works straight on the study's vectors and
 * opens a dialog on a new or copied file; the dialog in turn gives an inner table its own working
 * copy of the entries. Data flows back one level at a time, and only when a dialog is accepted.
 * Each table keeps row n of the view equal to element n of its vector, so both must change
 * together and in the same order.
 */
#include "param0designs.h"

#include "ui_param0simsequencedlg.h"
#include "ui_param0stagedesigndlg.h"
#include "ui_param0wellstagedesigndlg.h"

#include "setuppictures.h"
#include "simsequencedlg.h"
#include "simsequenceitems.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/parametricstudy.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using namespace voduzavavedur;

namespace {

// Sorting from high to low lets callers remove rows one by one without shifting those still to
// come, and brings duplicates together for std::unique. Rows 1, 3, 3 become 3, 1: removing 3 first
// leaves row 1 where it was.
QList<int> descendingUnique(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString yesNo(bool value, bool lower) {
    if (lower) return value ? QStringLiteral("yes") : QStringLiteral("no");
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

// ---- Stage-design files ----

Param0StageDesignGuiItem::Param0StageDesignGuiItem(ParametricStudyData* study, ModelData* model, bool fieldUnits,
                                                   QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), study_(study) {}

Param0StageDesignGuiItem::~Param0StageDesignGuiItem() = default;

// Returns the study's own vector, not a copy, so changes made through it take effect in the study
// at once.
QVector<Param0StageDesign>& Param0StageDesignGuiItem::files() const { return study_->ppSetup().param0StageDesigns(); }

void Param0StageDesignGuiItem::setView(QWidget* view) {
    headers_ << tr("File ID") << tr("Borehole name") << tr("Stage Name-Design") << tr("Top");
    GuiItem::setView(view);
    setColumnWidths({80, 120, 120, 90});
}

// Each borehole is named once, but every stage is listed, and the top is the depth of the first
// entry, not the smallest. Entries A/S1/D1 at 1000 and A/S2/D2 at 900 give "A", "S1-D1,S2-D2" and
// "1000".
QList<QStandardItem*> Param0StageDesignGuiItem::fileRow(const Param0StageDesign& file) const {
    QStringList boreholes;
    QStringList stages;
    for (const Param0BoreholeStageDesign& entry : file.boreholeStageDesign()) {
        if (!boreholes.contains(entry.boreholeName())) boreholes << entry.boreholeName();
        stages << entry.stageMeasureDepth().stageName + QLatin1Char('-') + entry.stageMeasureDepth().stageDesignName;
    }
    // A file without entries shows a top of 0, since first() must not be called on an empty list.
    const double top = file.boreholeStageDesign().isEmpty() ? 0.0 : file.boreholeStageDesign().first().stageMeasureDepth().measuredDepth;
    return {cell(file.fileId()), cell(boreholes.join(QLatin1Char(','))), cell(stages.join(QLatin1Char(','))),
            cell(QString::number(top, 'g', 6))};
}

// Only appends, so a table that already has rows must be cleared before it is filled again.
void Param0StageDesignGuiItem::populate() {
    for (const Param0StageDesign& file : std::as_const(files())) tableModel()->appendRow(fileRow(file));
}

void Param0StageDesignGuiItem::add() {
    Param0StageDesign file;
    // The proposed ID is the file count plus one, so with three files it is "4". The user can
    // overwrite it in the dialog.
    file.setFileId(QString::number(files().size() + 1));
    Param0StageDesignDlg dialog(&file, model_, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    files().append(file);
    tableModel()->appendRow(fileRow(file));
}

void Param0StageDesignGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= files().size()) return;
    // The dialog gets a copy, so Cancel leaves the study untouched.
    Param0StageDesign copy = files().at(row);
    Param0StageDesignDlg dialog(&copy, model_, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    files()[row] = copy;
    // The new row goes in above the old one, which moves down by one and is then removed. Editing
    // row 2 puts the fresh cells at 2 and deletes the old ones at 3.
    tableModel()->insertRow(row, fileRow(copy));
    tableModel()->removeRow(row + 1);
}

void Param0StageDesignGuiItem::deleteSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= files().size()) continue;
        tableModel()->removeRow(row);
        files().removeAt(row);
    }
}

// Copies go to the end, highest selected row first, each with a new ID from the growing count.
// With three files and rows 0 and 2 selected, the copy of row 2 gets ID "4" and the copy of row 0
// gets "5".
void Param0StageDesignGuiItem::cloneSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= files().size()) continue;
        Param0StageDesign copy = files().at(row);
        copy.setFileId(QString::number(files().size() + 1));
        files().append(copy);
        tableModel()->appendRow(fileRow(copy));
    }
}

// working is borrowed from the surrounding dialog. Edits in this table reach the caller's record
// only when that dialog saves.
Param0WellStageDesignItem::Param0WellStageDesignItem(ModelData* model, Param0StageDesign* working, bool fieldUnits,
                                                     QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), working_(working) {}

Param0WellStageDesignItem::~Param0WellStageDesignItem() = default;

void Param0WellStageDesignItem::setView(QWidget* view) {
    // The unit choice affects the header texts only; the cells show the stored numbers as they
    // are.
    const bool f = fieldUnits_;
    headers_ << tr("Borehole Name") << tr("Stage Name") << tr("Stage Design")
             << (f ? tr("Measuerd Depth (ft)") : tr("Measuerd Depth (m)")) << tr("Cluster design") << tr("# clusters")
             << tr("Spacing") << tr("Apply VAR") << (f ? tr("Resolution(ft)") : tr("Resolution(cm)"))
             << (f ? tr("Res. Len(ft)") : tr("Res. Len(m)")) << (f ? tr("Res. Hgt(ft)") : tr("Res. Hgt(m)"))
             << tr("Over. wid.") << (f ? tr("Res. Wid(ft)") : tr("Res. Wid(m)"));
    GuiItem::setView(view);
    setColumnWidths({100, 80, 100, 100, 80, 90, 75, 75, 75, 75, 57, 57, 57});
}

// Only the names and the depth come from the entry. The other columns are looked up in the model's
// stage designs by name, so they show the design as it is when the row is built.
QList<QStandardItem*> Param0WellStageDesignItem::entryRow(const Param0BoreholeStageDesign& entry) const {
    const StageMeasureDepth& stage = entry.stageMeasureDepth();
    const auto design = model_->stageDesigns.constFind(stage.stageDesignName);
    // A name the model doesn't know yields a short row of three cells with a message in the design
    // column. The entry itself stays in the list and can still be edited or deleted.
    if (design == model_->stageDesigns.constEnd())
        return {cell(entry.boreholeName()), cell(stage.stageName), cell(tr("Invalid stage design name"))};
    const StageDesign& d = *design;
    const auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    // The cells must follow the order of the thirteen headers in setView; the height column shows
    // the domain's thickness.
    return {cell(entry.boreholeName()),
            cell(stage.stageName),
            cell(stage.stageDesignName),
            cell(fixed(stage.measuredDepth)),
            cell(QString::fromStdString(d.clusterDesignName)),
            cell(QString::number(d.clusterCount)),
            cell(fixed(d.clusterSpacing)),
            cell(yesNo(d.installVariableResolution, true)),
            cell(fixed(d.resolutionDomain.localResolution)),
            cell(fixed(d.resolutionDomain.length)),
            cell(fixed(d.resolutionDomain.thickness)),
            cell(yesNo(d.overrideWidth, true)),
            cell(fixed(d.resolutionDomain.width))};
}

void Param0WellStageDesignItem::populate() {
    for (const Param0BoreholeStageDesign& entry : std::as_const(working_->boreholeStageDesign()))
        tableModel()->appendRow(entryRow(entry));
}

void Param0WellStageDesignItem::add() {
    Param0BoreholeStageDesign entry;
    Param0WellStageDesignDlg dialog(model_, &entry, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    working_->boreholeStageDesign().append(entry);
    tableModel()->appendRow(entryRow(entry));
}

void Param0WellStageDesignItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= working_->boreholeStageDesign().size()) return;
    // As in the outer table, a copy is edited, and the entry and its row are replaced only on
    // acceptance.
    Param0BoreholeStageDesign copy = working_->boreholeStageDesign().at(row);
    Param0WellStageDesignDlg dialog(model_, &copy, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    working_->boreholeStageDesign()[row] = copy;
    tableModel()->insertRow(row, entryRow(copy));
    tableModel()->removeRow(row + 1);
}

void Param0WellStageDesignItem::deleteSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= working_->boreholeStageDesign().size()) continue;
        tableModel()->removeRow(row);
        working_->boreholeStageDesign().removeAt(row);
    }
}

void Param0WellStageDesignItem::cloneSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= working_->boreholeStageDesign().size()) continue;
        // A real copy is taken, not a reference, because append may move the vector's storage.
        const Param0BoreholeStageDesign copy = working_->boreholeStageDesign().at(row);
        working_->boreholeStageDesign().append(copy);
        tableModel()->appendRow(entryRow(copy));
    }
}

// Adds offset to the depth of each selected entry; a negative offset moves it up the hole.
// Removing duplicate rows matters here: a row reported twice would move from 1000 to 1020 for an
// offset of 10.
void Param0WellStageDesignItem::slideSelected(double offset) {
    for (int row : descendingUnique(selectedRows()))
        if (row < working_->boreholeStageDesign().size())
            working_->boreholeStageDesign()[row].stageMeasureDepth().measuredDepth += offset;
    // The row numbers have been read by now. Rebuilding the table discards its rows, and the
    // selection with them.
    clearRows();
    populate();
}

// All editing happens in working_, a copy of the record. The record is written in
// on_saveBt_clicked alone, so Cancel needs no undo.
Param0StageDesignDlg::Param0StageDesignDlg(Param0StageDesign* record, ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Param0StageDesignDlgClass>()), model_(model), record_(record),
      working_(*record) {
    ui_->setupUi(this);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (const ZvBorehole& borehole : model_->boreholes) ui_->boreholesCb->addItem(borehole.name);
    ui_->boreholesCb->setCurrentIndex(ui_->boreholesCb->count() > 0 ? 0 : -1);
    // Stage records can be fetched only from a well trajectory, so the button is off when the
    // model has none.
    if (model_->wellGeometries.empty()) ui_->getStageDesignBt->setEnabled(false);
    for (const auto& [name, well] : model_->wellGeometries) ui_->wellTrajectoryCb->addItem(QString::fromStdString(name));
    ui_->fileIDEdt->setText(working_.fileId());
    // The table keeps a pointer to working_, so working_ may be changed or assigned to but must
    // stay the same object while the dialog lives.
    entryTable_ = std::make_unique<Param0WellStageDesignItem>(model_, &working_, fieldUnits, this);
    connect(ui_->param0wellStageDesignTableView, &QAbstractItemView::doubleClicked, entryTable_.get(),
            &Param0WellStageDesignItem::editRow);
    entryTable_->setView(ui_->param0wellStageDesignTableView);
    entryTable_->populate();
    ui_->slideMeasureDepthLbl->setText(fieldUnits ? QStringLiteral("feet") : QStringLiteral("meters"));
}

Param0StageDesignDlg::~Param0StageDesignDlg() = default;

// Appends one entry for each stage of the chosen trajectory, all under the chosen borehole name.
// Existing entries stay, so fetching the same trajectory twice lists its stages twice.
void Param0StageDesignDlg::on_getStageDesignBt_clicked() {
    const QString name = ui_->wellTrajectoryCb->currentText();
    const auto well = model_->wellGeometries.find(name.toStdString());
    if (well == model_->wellGeometries.end()) {
        didodave::warning(this, QStringLiteral("Unable to get stage design records"),
                          QStringLiteral("Well trajectory %1 does not exist").arg(name));
        return;
    }
    QString borehole = ui_->boreholesCb->currentText();
    // Without a borehole the entries carry this text as their name. It matches no item of the
    // entry dialog's borehole list, so that dialog asks for a choice when such an entry is edited.
    if (borehole.isEmpty()) borehole = QStringLiteral("Please enter borehole name");
    for (const StageMeasureDepth& stage : well->second.stages) {
        Param0BoreholeStageDesign entry;
        entry.setBoreholeName(borehole);
        entry.stageMeasureDepth() = stage;
        working_.boreholeStageDesign().append(entry);
    }
    // The table is refilled from working_ because the loop above changed only the data.
    entryTable_->clearRows();
    entryTable_->populate();
}

void Param0StageDesignDlg::on_stagesSlideBt_clicked() {
    const double offset = ui_->slideMeasureDepthDsb->value();
    // A zero offset is skipped, as the rebuild would only cost the user the selection.
    if (offset != 0.0) entryTable_->slideSelected(offset);
}

void Param0StageDesignDlg::on_stagesAddBt_clicked() { entryTable_->add(); }
void Param0StageDesignDlg::on_stagesDeleteBt_clicked() { entryTable_->deleteSelectedRows(); }
void Param0StageDesignDlg::on_stagesCloneBt_clicked() { entryTable_->cloneSelectedRows(); }

// Only this step changes the caller's record. The caller then stores it in the study after seeing
// Accepted.
void Param0StageDesignDlg::on_saveBt_clicked() {
    working_.setFileId(ui_->fileIDEdt->text());
    *record_ = working_;
    accept();
}

Param0WellStageDesignDlg::Param0WellStageDesignDlg(ModelData* model, Param0BoreholeStageDesign* entry, bool fieldUnits,
                                                   QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Param0WellStageDesignDlgClass>()), entry_(entry) {
    ui_->setupUi(this);
    for (const ZvBorehole& borehole : model->boreholes) ui_->boreholesCb->addItem(borehole.name);
    ui_->measureDepthLbl->setText(fieldUnits ? QStringLiteral("Measure depth (ft)") : QStringLiteral("Measure depth (m)"));
    for (auto design = model->stageDesigns.constBegin(); design != model->stageDesigns.constEnd(); ++design)
        ui_->wellStageDesignCb->addItem(design.key());
    const StageMeasureDepth& stage = entry_->stageMeasureDepth();
    ui_->stageNameEdt->setText(stage.stageName);
    // findText gives -1 for a name that isn't in the list, which leaves the box without a
    // selection. An entry whose design has gone from the model therefore shows no design instead
    // of a wrong one.
    ui_->wellStageDesignCb->setCurrentIndex(ui_->wellStageDesignCb->findText(stage.stageDesignName));
    ui_->measureDepthDsb->setValue(stage.measuredDepth);
    ui_->boreholesCb->setCurrentIndex(ui_->boreholesCb->findText(entry_->boreholeName()));
    // Only an entry with no design name yet, such as a new one, gets the first design as its
    // default. This must come after the lookup above, which would otherwise reset it to -1.
    if (stage.stageDesignName.isEmpty() && ui_->wellStageDesignCb->count() > 0) ui_->wellStageDesignCb->setCurrentIndex(0);
}

Param0WellStageDesignDlg::~Param0WellStageDesignDlg() = default;

void Param0WellStageDesignDlg::on_cancelBt_clicked() { reject(); }

// All three checks come before the first write, so a refused OK leaves the entry exactly as it was
// and puts the focus on the field to correct.
void Param0WellStageDesignDlg::on_okBt_clicked() {
    if (ui_->boreholesCb->currentIndex() < 0) {
        didodave::warning(this, QStringLiteral("Borehole name"), QStringLiteral("Please select a borehole"));
        ui_->boreholesCb->setFocus();
        return;
    }
    if (ui_->stageNameEdt->text().isEmpty()) {
        didodave::warning(this, QStringLiteral("Stage name"), QStringLiteral("Must have a valid name for 'stage name'"));
        ui_->stageNameEdt->setFocus();
        return;
    }
    if (ui_->wellStageDesignCb->currentText().isEmpty()) {
        didodave::warning(this, QStringLiteral("Stage design name"),
                          QStringLiteral("Must have a valid name for 'stage design name'"));
        ui_->wellStageDesignCb->setFocus();
        return;
    }
    StageMeasureDepth& stage = entry_->stageMeasureDepth();
    stage.stageDesignName = ui_->wellStageDesignCb->currentText();
    stage.measuredDepth = ui_->measureDepthDsb->value();
    stage.stageName = ui_->stageNameEdt->text();
    entry_->setBoreholeName(ui_->boreholesCb->currentText());
    accept();
}

// ---- Simulation-sequence files ----

Param0SimSequenceItems::Param0SimSequenceItems(ParametricStudyData* study, ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), study_(study) {}

Param0SimSequenceItems::~Param0SimSequenceItems() = default;

// As with the stage designs, this is the study's own vector, changed directly by the methods
// below.
QVector<Param0SimSequence>& Param0SimSequenceItems::files() const { return study_->ppSetup().param0SimSequences(); }

void Param0SimSequenceItems::setView(QWidget* view) {
    headers_ << tr("File ID") << tr("No sim. seqs")
             << (fieldUnits_ ? tr("Total pumping time (min)") : tr("Total pumping time (sec)"));
    GuiItem::setView(view);
    setColumnWidths({120, 120, 150});
}

// The total is the plain sum over the file's sequences: 30 and 45.5 show as "75.5", and a file
// without sequences shows 0.
QList<QStandardItem*> Param0SimSequenceItems::fileRow(const Param0SimSequence& file) const {
    double total = 0.0;
    for (const SimSequence& sequence : file.simSequenceVect()) total += sequence.pumpingTime();
    return {cell(file.fileId()), cell(QString::number(file.simSequenceVect().size())), cell(QString::number(total, 'g', 6))};
}

void Param0SimSequenceItems::populate() {
    for (const Param0SimSequence& file : std::as_const(files())) tableModel()->appendRow(fileRow(file));
}

void Param0SimSequenceItems::add() {
    Param0SimSequence file;
    file.setFileId(QString::number(files().size() + 1));
    Param0SimSequenceDlg dialog(&file, model_, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    files().append(file);
    tableModel()->appendRow(fileRow(file));
}

void Param0SimSequenceItems::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= files().size()) return;
    // The dialog writes into this copy, and the study is changed only after it is accepted.
    Param0SimSequence copy = files().at(row);
    Param0SimSequenceDlg dialog(&copy, model_, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    files()[row] = copy;
    tableModel()->insertRow(row, fileRow(copy));
    tableModel()->removeRow(row + 1);
}

void Param0SimSequenceItems::deleteSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= files().size()) continue;
        tableModel()->removeRow(row);
        files().removeAt(row);
    }
}

void Param0SimSequenceItems::cloneSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= files().size()) continue;
        Param0SimSequence copy = files().at(row);
        // The clone keeps the sequences of its source but gets its own ID from the current count,
        // so the rows can be told apart.
        copy.setFileId(QString::number(files().size() + 1));
        files().append(copy);
        tableModel()->appendRow(fileRow(copy));
    }
}

// One shared editor is created on the first call and handed out by reference, so a caller can
// replace or empty it for all tables. The users below test it for being empty before they call it.
Param0SimSequenceBoreholeItem::SequenceEditor& Param0SimSequenceBoreholeItem::sequenceEditor() {
    // The set-up page's simulation-sequence dialog, editing the sequence in place.
    static SequenceEditor editor = [](SimSequence& sequence, bool maySave, ModelData* model, bool fieldUnits,
                                      QWidget* parent) {
        // The dialog works directly on the sequence it is given. Callers therefore pass a local
        // object and store it only when true comes back.
        SimSequenceDlg dialog(maySave, fieldUnits, model, &sequence, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return editor;
}

Param0SimSequenceBoreholeItem::Param0SimSequenceBoreholeItem(QVector<SimSequence>* sequences, ModelData* model,
                                                             bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), sequences_(sequences) {}

// The signal is held back until the table goes away, so any number of flagged changes is announced
// once.
Param0SimSequenceBoreholeItem::~Param0SimSequenceBoreholeItem() {
    if (changed_) emit simSequencePropertyChanged();
}

// A callback set in modelRunning_ decides alone. Otherwise the model counts as running when a
// kernel exists and has a global object; without a kernel the answer is no.
bool Param0SimSequenceBoreholeItem::modelRunning() const {
    if (modelRunning_) return modelRunning_();
    const Kernel* kernel = Kernel::instancePtr();
    return kernel != nullptr && kernel->getGlobal() != nullptr;
}

// Must be called before populate(), which ends by setting the state of these buttons. Either
// pointer may be null and is then passed over.
void Param0SimSequenceBoreholeItem::setMoveButtons(QWidget* up, QWidget* down) {
    up_ = up;
    down_ = down;
}

// Moving needs a model that isn't running and at least one sequence. Methods that can make the
// list empty or non-empty call this afterwards.
void Param0SimSequenceBoreholeItem::enableMoves() {
    const bool enabled = !modelRunning() && !sequences_->isEmpty();
    for (QWidget* b : {up_, down_})
        if (b != nullptr) b->setEnabled(enabled);
}

void Param0SimSequenceBoreholeItem::setView(QWidget* view) {
    headers_ << tr("Name") << tr("Pumping Time") << tr("VAR") << tr("Equi. Ph (2)") << tr("Equi. Ph (4)");
    GuiItem::setView(view);
    setColumnWidths({90, 90, 90, 90, 90});
}

// The name joins the description and the well stages of the first phase: description "2" with
// stages A and B gives "2-A,B". A sequence without phases keeps the bare dash, as in "2-".
QList<QStandardItem*> Param0SimSequenceBoreholeItem::sequenceRow(const SimSequence& sequence) const {
    QString name = sequence.description + QLatin1Char('-');
    if (!sequence.phases.isEmpty()) name += sequence.phases.first().wellStageNames().join(QLatin1Char(','));
    return {cell(name), cell(QString::number(sequence.pumpingTime(), 'f', 6)), cell(yesNo(sequence.resolutionGroupActive, false)),
            cell(yesNo(sequence.equilibrateActive, false)), cell(yesNo(sequence.equilibrateActivePhase4, false))};
}

void Param0SimSequenceBoreholeItem::populate() {
    for (const SimSequence& sequence : std::as_const(*sequences_)) tableModel()->appendRow(sequenceRow(sequence));
    enableMoves();
}

void Param0SimSequenceBoreholeItem::add() {
    const SequenceEditor& edit = sequenceEditor();
    if (!edit) return;
    // While the model runs, the editor still opens but is told that saving isn't allowed.
    const bool running = modelRunning();
    SimSequence sequence;
    // The new sequence may start from one of the model's sequence templates; Cancel keeps the
    // defaults.  Name, grid factor and domains are this list's and the model's either way.
    SimSequenceSelectionDlg chooser(model_, &sequence, nullptr);
    chooser.exec();
    // These three values are set after the chooser, so a template can't override them. With two
    // sequences in the list the new one is named "3".
    sequence.description = QString::number(sequences_->size() + 1);
    sequence.relaxationGridFactor = model_->interpolationGridFactor;
    sequence.resolutionSpecifications = model_->resolutionSpecifications;
    if (!edit(sequence, !running, model_, fieldUnits_, view_)) return;
    sequences_->append(sequence);
    changed_ = true;
    tableModel()->appendRow(sequenceRow(sequence));
    enableMoves();
}

void Param0SimSequenceBoreholeItem::editRow(const QModelIndex& index) {
    const SequenceEditor& edit = sequenceEditor();
    const int row = index.row();
    if (!edit || row < 0 || row >= sequences_->size()) return;
    SimSequence copy = sequences_->at(row);
    if (!edit(copy, !modelRunning(), model_, fieldUnits_, view_)) return;
    (*sequences_)[row] = copy;
    // replaceRow() builds the cells from the vector, so the new value has to be stored there
    // first.
    replaceRow(row);
    changed_ = true;
}

// row must be valid in both the table and the vector. The insertion pushes the old row to row + 1,
// where it is removed.
void Param0SimSequenceBoreholeItem::replaceRow(int row) {
    tableModel()->insertRow(row, sequenceRow(sequences_->at(row)));
    tableModel()->removeRow(row + 1);
}

void Param0SimSequenceBoreholeItem::deleteSelectedRows() {
    const QList<int> rows = descendingUnique(selectedRows());
    if (!rows.isEmpty()) changed_ = true;
    for (int row : rows) {
        if (row >= sequences_->size()) continue;
        tableModel()->removeRow(row);
        sequences_->removeAt(row);
    }
    enableMoves();
}

void Param0SimSequenceBoreholeItem::cloneSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= sequences_->size()) continue;
        // Copied before the append, which may move the storage that at() refers to. The clone
        // keeps the description of its source.
        const SimSequence copy = sequences_->at(row);
        sequences_->append(copy);
        tableModel()->appendRow(sequenceRow(copy));
    }
}

// Adds the model's sequences behind those already here instead of replacing them, so a second
// press adds them again.
void Param0SimSequenceBoreholeItem::copyFromModel() {
    for (const SimSequence& sequence : model_->simSequences) {
        sequences_->append(sequence);
        tableModel()->appendRow(sequenceRow(sequence));
    }
    enableMoves();
}

void Param0SimSequenceBoreholeItem::moveUp() {
    const QList<int> rows = descendingUnique(selectedRows());
    if (rows.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Move item up"), QStringLiteral("Please select a 'Simulation Sequence' item to move up"));
        return;
    }
    // Only one row moves per press, and with several selected it is the lowest on screen: of rows
    // 1 and 3, row 3 moves to 2.
    const int r = rows.first();
    if (r <= 0 || r >= sequences_->size()) return;
    // The vector is swapped first because the new row is built from it. With A, B, C and r = 2 it
    // becomes A, C, B; C's old row is then dropped and a new one inserted at 1, above B.
    sequences_->swapItemsAt(r - 1, r);
    // Row r goes and the row of the sequence now at r - 1 comes in above the one that was
    // there, which keeps its cells and its selection; the moved row joins the selection.
    qDeleteAll(tableModel()->takeRow(r));
    tableModel()->insertRow(r - 1, sequenceRow(sequences_->at(r - 1)));
    selectMoved(r - 1);
}

// Select without a clear adds to the current selection. The moved sequence stays selected, so
// pressing the button again carries it further.
void Param0SimSequenceBoreholeItem::selectMoved(int row) {
    view_->selectionModel()->setCurrentIndex(tableModel()->index(row, 0), QItemSelectionModel::Select |
                                                                              QItemSelectionModel::Current |
                                                                              QItemSelectionModel::Rows);
}

void Param0SimSequenceBoreholeItem::moveDown() {
    const QList<int> rows = descendingUnique(selectedRows());
    if (rows.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Move item down"),
                          QStringLiteral("Please select a 'Simulation Sequence' item to move down"));
        return;
    }
    const int r = rows.first();
    // The last row can't go lower. As in moveUp, the highest selected row number is the one taken,
    // so a selection that includes the last row moves nothing.
    if (r + 1 >= sequences_->size()) return;
    sequences_->swapItemsAt(r, r + 1);
    // Both rows are rebuilt from the swapped vector. With A, B, C and r = 0, row 0 is redrawn as B
    // and row 1 as A, and the selection then follows A to row 1.
    replaceRow(r);
    replaceRow(r + 1);
    selectMoved(r + 1);
}

// sequences_ is a copy of the record's list and the table edits that copy, so nothing reaches the
// record before Save.
Param0SimSequenceDlg::Param0SimSequenceDlg(Param0SimSequence* record, ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Param0SimSequenceDesignDlgClass>()), record_(record),
      sequences_(record->simSequenceVect()) {
    ui_->setupUi(this);
    // The arrows of the set-up page's own sequence buttons.
    ui_->simSequenceUpBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kUp)));
    ui_->simSequenceDownBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kDown)));
    ui_->fileIDEdt->setText(record_->fileId());
    sequenceTable_ = std::make_unique<Param0SimSequenceBoreholeItem>(&sequences_, model, fieldUnits, this);
    // The buttons are handed over before populate() so that its closing enableMoves() can already
    // switch them off for an empty list.
    sequenceTable_->setMoveButtons(ui_->simSequenceUpBt, ui_->simSequenceDownBt);
    connect(ui_->simSequenceTableView, &QAbstractItemView::doubleClicked, sequenceTable_.get(),
            &Param0SimSequenceBoreholeItem::editRow);
    sequenceTable_->setView(ui_->simSequenceTableView);
    sequenceTable_->populate();
    // Sequences are added only through the set-up page's sequence editor.
    ui_->simSequenceAddBt->setEnabled(static_cast<bool>(Param0SimSequenceBoreholeItem::sequenceEditor()));
}

Param0SimSequenceDlg::~Param0SimSequenceDlg() = default;

void Param0SimSequenceDlg::on_cancelBt_clicked() { reject(); }

// Writes the ID and the whole sequence list back together. Cancel skips this and leaves the record
// as it was.
void Param0SimSequenceDlg::on_saveBt_clicked() {
    record_->setFileId(ui_->fileIDEdt->text());
    record_->simSequenceVect() = sequences_;
    accept();
}

// The slots from here on only forward to the table, which changes sequences_ and the view
// together.
void Param0SimSequenceDlg::on_simSequenceAddBt_clicked() { sequenceTable_->add(); }
void Param0SimSequenceDlg::on_simSequenceDeleteBt_clicked() { sequenceTable_->deleteSelectedRows(); }
void Param0SimSequenceDlg::on_simSequenceCloneBt_clicked() { sequenceTable_->cloneSelectedRows(); }
void Param0SimSequenceDlg::on_simSequenceUpBt_clicked() { sequenceTable_->moveUp(); }
void Param0SimSequenceDlg::on_simSequenceDownBt_clicked() { sequenceTable_->moveDown(); }
void Param0SimSequenceDlg::on_simSequenceGetSequenceBt_clicked() { sequenceTable_->copyFromModel(); }
