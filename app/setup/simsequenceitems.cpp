/*
 * Shows the sequences of the model and the sequence templates as table rows, and carries each
 * accepted change into both the model and the table. Sequences are a list whose position equals
 * the table row, so every insertion, removal or move must be made on both sides. Templates are
 * kept by name, and a row leads to its record through the name shown in it. Editing works on a
 * copy that reaches the model only when the dialog is accepted. Both items emit their change
 * signal on destruction if their flag is set, while announceDatasetChanged reports a changed
 * dataset at once.
 */
#include "simsequenceitems.h"

#include "datasetitemimport.h"
#include "injectionsequenceitems.h"
#include "simsequencedlg.h"
#include "ui_simseqresourcesitemsdlg.h"
#include "ui_simsequenceselectiondlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QItemSelectionModel>
#include <QResizeEvent>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using voduzavavedur::SimSequence;

namespace {

QString yesNoCapitalised(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

// Orders rows from the bottom up and drops repeats, so that removing one row does not shift those
// still to come. {1, 3, 3} becomes {3, 1}: after row 3 is gone, row 1 is still the same row.
QList<int> descending(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// Overwrites the domains and the grid factor, whatever the sequence held before, and leaves all
// other fields alone.
void prepareNewSequence(const voduzavavedur::ModelData& model, SimSequence& sequence) {
    sequence.resolutionSpecifications = model.resolutionSpecifications;
    // The model resolution is held in cm (ft with field units), the grid edge in m (ft).
    const double resolution = model.useFieldUnits ? model.modelResolution : model.modelResolution / 100.0;
    // The factor is how many resolution lengths fit into a grid edge. A resolution of 50 cm is 0.5
    // m, so an edge of 2 m gives 4. If either value is zero or negative, 2.0 is used, which also
    // avoids a division by zero.
    sequence.relaxationGridFactor = resolution > 0.0 && model.gridEdge > 0.0 ? model.gridEdge / resolution : 2.0;
}

// ---- sequences of the model ----

SimSequenceItem::SimSequenceItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

// Reports once for the item's whole lifetime, however many changes set the flag.
SimSequenceItem::~SimSequenceItem() {
    if (sequencesChanged) emit simSequencePropertyChanged();
}

// The titles are appended to headers_, so this is to be called once per item. Titles, widths and
// the cells of rowCells must agree in number and order.
void SimSequenceItem::setView(QWidget* view) {
    headers_ << QStringLiteral("Name") << QStringLiteral("Pumping Time") << QStringLiteral("VAR")
             << QStringLiteral("Equi. Ph (2)") << QStringLiteral("Equi. Ph (4)");
    GuiItem::setView(view);
    setColumnWidths({80, 70, 70, 50, 60});
}

QList<QStandardItem*> SimSequenceItem::rowCells(const SimSequence& s) const {
    // The name is joined with the label of the first phase only. A sequence without phases shows
    // its name with the bare dash, such as "4-".
    QString name = s.description + QLatin1Char('-');
    if (!s.phases.isEmpty()) name += wellStageLabels(s.phases.front());
    return {cell(name), cell(QString::number(s.pumpingTime(), 'f', 6)),
            cell(yesNoCapitalised(s.resolutionGroupActive)), cell(yesNoCapitalised(s.equilibrateActive)),
            cell(yesNoCapitalised(s.equilibrateActivePhase4))};
}

// Moving is possible only while no simulation model exists and there is something to move. The
// buttons are optional and may be null.
void SimSequenceItem::enableMoves() {
    const bool on = !simulationModelExists() && !model_->simSequences.isEmpty();
    if (moveUpBt != nullptr) moveUpBt->setEnabled(on);
    if (moveDownBt != nullptr) moveDownBt->setEnabled(on);
}

// Adds rows in list order without clearing the table, which gives row i to sequence i. The other
// methods rely on that match.
void SimSequenceItem::populate() {
    for (const SimSequence& s : model_->simSequences) tableModel()->appendRow(rowCells(s));
    enableMoves();
}

void SimSequenceItem::add() {
    const bool saveAllowed = !simulationModelExists();
    SimSequence sequence;
    SimSequenceSelectionDlg chooser(model_, &sequence, nullptr);
    // The result is not looked at: a cancelled chooser leaves the sequence at its defaults, and
    // the edit dialog opens all the same.
    chooser.exec();
    // Replaces the template's name by the next number, so with three sequences in the model the
    // new one starts as "4". The user can change it in the dialog.
    sequence.description = QString::number(model_->simSequences.size() + 1);
    // Runs after the chooser so that the model's own domains and grid factor take the place of
    // those from the template.
    prepareNewSequence(*model_, sequence);
    SimSequenceDlg dialog(saveAllowed, fieldUnits_, model_, &sequence, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    model_->simSequences.append(sequence);
    sequencesChanged = true;
    tableModel()->appendRow(rowCells(sequence));
    enableMoves();
}

// An index outside the list, such as the invalid one with row -1, is ignored.
void SimSequenceItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= model_->simSequences.size()) return;
    const bool saveAllowed = !simulationModelExists();
    SimSequence copy = model_->simSequences[row];
    SimSequenceDlg dialog(saveAllowed, fieldUnits_, model_, &copy, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    model_->simSequences[row] = copy;
    // The new row goes in first and pushes the old one to row + 1, which is then removed. The
    // position in the table stays equal to that in the list.
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
    sequencesChanged = true;
}

void SimSequenceItem::deleteSelectedRows() {
    const QList<int> rows = descending(selectedRows());
    if (!rows.isEmpty()) sequencesChanged = true;
    // Goes from the highest row down, taking each row out of table and list together, so lower
    // rows keep their numbers in both.
    for (int row : rows) {
        if (row >= model_->simSequences.size()) continue;
        tableModel()->removeRow(row);
        model_->simSequences.remove(row);
    }
    enableMoves();
    announceDatasetChanged();
}

// Copies go to the end, which leaves the selected row numbers valid. They arrive from the bottom
// up: with rows 0 and 2 selected, the copy of 2 comes before the copy of 0. Names are kept, since
// position and not name identifies a sequence here. The move buttons need no update, as a list
// with something to clone was not empty.
void SimSequenceItem::cloneSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (row >= model_->simSequences.size()) continue;
        const SimSequence copy = model_->simSequences[row];
        model_->simSequences.append(copy);
        tableModel()->appendRow(rowCells(copy));
    }
    announceDatasetChanged();
}

// Makes the row current and selects all its cells, so that repeated clicks on a move button carry
// the same sequence along.
void SimSequenceItem::selectRow(int row) {
    view_->selectionModel()->setCurrentIndex(tableModel()->index(row, 0), QItemSelectionModel::Select |
                                                                              QItemSelectionModel::Current |
                                                                              QItemSelectionModel::Rows);
}

void SimSequenceItem::moveUp() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Move item up"),
                          QStringLiteral("Please select a 'Simulation Sequence' item to move up"));
        return;
    }
    // Only the lowest selected row moves. With rows 1 and 3 selected, row 3 goes to 2; the first
    // row has nowhere to go.
    const int r = *std::max_element(rows.begin(), rows.end());
    if (r <= 0 || r >= model_->simSequences.size()) return;
    std::swap(model_->simSequences[r - 1], model_->simSequences[r]);
    view_->selectionModel()->clearSelection();
    // The list is already swapped, so the moved sequence is at r - 1. Taking out row r and
    // inserting it above pushes its neighbour down to r, which needs no rebuilding.
    tableModel()->removeRow(r);
    tableModel()->insertRow(r - 1, rowCells(model_->simSequences[r - 1]));
    selectRow(r - 1);
    // The order of the sequences is the order of the batch build: the dataset changed.
    announceDatasetChanged();
}

void SimSequenceItem::moveDown() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Move item down"),
                          QStringLiteral("Please select a 'Simulation Sequence' item to move down"));
        return;
    }
    const int r = *std::max_element(rows.begin(), rows.end());
    // The last row cannot move down, and r + 1 must exist for the swap.
    if (r < 0 || r + 1 >= model_->simSequences.size()) return;
    std::swap(model_->simSequences[r], model_->simSequences[r + 1]);
    view_->selectionModel()->clearSelection();
    // Both rows are rebuilt in place from the swapped list. Each removal is followed by an
    // insertion at the same row, so r + 1 is still right in the second round.
    for (int at : {r, r + 1}) {
        tableModel()->removeRow(at);
        tableModel()->insertRow(at, rowCells(model_->simSequences[at]));
    }
    selectRow(r + 1);
    announceDatasetChanged();
}

// ---- template chooser ----

SimSequenceSelectionDlg::SimSequenceSelectionDlg(voduzavavedur::ModelData* model, SimSequence* target,
                                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SimSequenceSelectionDlg>()), model_(model), target_(target) {
    ui_->setupUi(this);
    ui_->simSequenceCb->addItems(model->simSequenceTable.keys());
}

SimSequenceSelectionDlg::~SimSequenceSelectionDlg() = default;

void SimSequenceSelectionDlg::on_cancelBt_clicked() { reject(); }

// Copies the chosen template over the target, which the caller must keep alive while the dialog
// runs. If the name is not in the table, the target stays as it was and the dialog is accepted
// anyway.
void SimSequenceSelectionDlg::on_okBt_clicked() {
    const auto found = model_->simSequenceTable.constFind(ui_->simSequenceCb->currentText());
    if (found != model_->simSequenceTable.constEnd()) *target_ = *found;
    accept();
}

// ---- templates ----

SimSequenceIResourcetem::SimSequenceIResourcetem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

SimSequenceIResourcetem::~SimSequenceIResourcetem() {
    if (resourcesChanged) emit simSequencePropertyChanged();
}

void SimSequenceIResourcetem::setView(QWidget* view) {
    headers_ << QStringLiteral("Name") << QStringLiteral("Pumping Schedule Names")
             << (fieldUnits_ ? QStringLiteral("Pumping Time (min)") : QStringLiteral("Pumping Time (sec)"))
             << QStringLiteral("VAR") << QStringLiteral("Equi. Ph (2)") << QStringLiteral("Equi. Ph (4)");
    GuiItem::setView(view);
    setColumnWidths({100, 160, 120, 60, 80, 80});
}

// Lists the schedule of every phase in order, separated by commas, so a schedule used twice
// appears twice.
QList<QStandardItem*> SimSequenceIResourcetem::rowCells(const SimSequence& s) const {
    QStringList schedules;
    for (const auto& phase : s.phases) schedules << phase.pumpingSchedule;
    // %L1 formats by the default locale, with its decimal sign and digit grouping: 1234.5 reads
    // 1,234.500000 in US English.
    QStandardItem* time = cell(QStringLiteral("%L1").arg(s.pumpingTime(), 0, 'f', 6));
    time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return {cell(s.description), cell(schedules.join(QLatin1Char(','))), time,
            cell(yesNoCapitalised(s.resolutionGroupActive)), cell(yesNoCapitalised(s.equilibrateActive)),
            cell(yesNoCapitalised(s.equilibrateActivePhase4))};
}

void SimSequenceIResourcetem::appendRecordRow(const SimSequence& sequence) {
    tableModel()->appendRow(rowCells(sequence));
}

void SimSequenceIResourcetem::populate() {
    for (const SimSequence& s : model_->simSequenceTable) appendRecordRow(s);
}

void SimSequenceIResourcetem::add() {
    SimSequence sequence;
    prepareNewSequence(*model_, sequence);
    SimSequenceResourceDlg dialog(!simulationModelExists(), fieldUnits_, model_, &sequence, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The description as left in the dialog becomes the key, which is what ties the row's name to
    // the record.
    model_->simSequenceTable.insert(sequence.description, sequence);
    resourcesChanged = true;
    appendRecordRow(sequence);
    // Templates are part of the dataset: every accepted change flags it as modified.
    announceDatasetChanged();
}

void SimSequenceIResourcetem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // The name is read before the dialog opens and kept as the old key, since the user may change
    // the description.
    const QString name = nameAt(row);
    const auto found = model_->simSequenceTable.constFind(name);
    if (found == model_->simSequenceTable.constEnd()) return;
    SimSequence copy = *found;
    SimSequenceResourceDlg dialog(!simulationModelExists(), fieldUnits_, model_, &copy, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
    resourcesChanged = true;
    // The old key is removed first, or a template renamed from A to B would remain under A as
    // well. With an unchanged name the pair simply replaces the record.
    model_->simSequenceTable.remove(name);
    model_->simSequenceTable.insert(copy.description, copy);
    announceDatasetChanged();
}

void SimSequenceIResourcetem::deleteSelectedRows() {
    const QList<int> rows = descending(selectedRows());
    if (!rows.isEmpty()) resourcesChanged = true;
    for (int row : rows) {
        // The name must be read before its row is removed; afterwards the same row number would
        // mean the next template.
        model_->simSequenceTable.remove(nameAt(row));
        tableModel()->removeRow(row);
    }
    announceDatasetChanged();
}

void SimSequenceIResourcetem::cloneSelectedRows() {
    for (int row : descending(selectedRows())) {
        const auto found = model_->simSequenceTable.constFind(nameAt(row));
        if (found == model_->simSequenceTable.constEnd()) continue;
        SimSequence copy = *found;
        // The table is keyed by name, so the copy needs another one; inserted under the old name
        // it would replace its source.
        copy.description = cloneName(found->description);
        appendRecordRow(copy);
        model_->simSequenceTable.insert(copy.description, copy);
    }
    announceDatasetChanged();
}

// ---- the templates' dialog ----

SimSeqResourcesItemsDlg::SimSeqResourcesItemsDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SimSeqResourcesItemsDlgClass>()), model_(model),
      fieldUnits_(fieldUnits) {
    // Tells the caller whether the dialog is usable. Without pumping schedules the constructor
    // stops after the warning, with no form built and no item created.
    hasPumpingSchedules = !model->pumpingSchedules.empty();
    if (!hasPumpingSchedules) {
        didodave::warning(this, QStringLiteral("Unable to open Simulation Sequence Resource Dialog"),
                          QStringLiteral("You must populate the model with 'Pumping Schedule' resources"));
        return;
    }
    ui_->setupUi(this);
    item_ = new SimSequenceIResourcetem(model, fieldUnits, this);
    connect(ui_->simSequenceresourceTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&SimSequenceIResourcetem::editRow));
    item_->setView(ui_->simSequenceresourceTableView);
    item_->populate();
}

// Deletes the item while the view still exists. This also removes it from the dialog's children,
// and the item's destructor then reports its changes.
SimSeqResourcesItemsDlg::~SimSeqResourcesItemsDlg() { delete item_; }

void SimSeqResourcesItemsDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // There may be no table yet, or none at all when schedules are lacking. Otherwise the view
    // follows the dialog, 10 narrower and at most 480 high: 800 by 600 gives 790 by 480.
    if (item_ != nullptr && item_->view() != nullptr)
        item_->view()->resize(event->size().width() - 10, std::min(event->size().height(), 480));
}

void SimSeqResourcesItemsDlg::on_okButton_clicked() { accept(); }
// The button slots use item_ without a check because setupUi connects them, and the constructor
// creates the item right after it.
void SimSeqResourcesItemsDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void SimSeqResourcesItemsDlg::on_deleteBt_clicked() { item_->deleteSelectedRows(); }
void SimSeqResourcesItemsDlg::on_addBt_clicked() { item_->add(); }

void SimSeqResourcesItemsDlg::on_importBt_clicked() {
    bool added = false;
    // The lambda refers to the local flag, so it has to run before importFromDataset returns; the
    // flag is tested right after.
    importFromDataset(this, model_->useFieldUnits, [this, &added](voduzavavedur::ModelData& read) {
        for (auto [key, record] : read.simSequenceTable.asKeyValueRange()) {
            // Lets the window handle pending events between records during a long import.
            QCoreApplication::processEvents();
            SimSequence copy = record;
            // A name already in use leads to a renamed copy, so the import does not overwrite the
            // model's own template. In the other case the key is written into the description,
            // which keeps the two equal as the row lookup by name requires.
            if (model_->simSequenceTable.contains(key)) copy.description = GuiItem::cloneName(key);
            else copy.description = key;
            model_->simSequenceTable.insert(copy.description, copy);
            item_->appendRecordRow(copy);
            added = true;
        }
    });
    // The templates taken in are part of the dataset now; a dataset without templates adds none.
    if (added) announceDatasetChanged();
}
