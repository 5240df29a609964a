/*
 * Keeps a Qt table and the batch list aligned by position: table row i stands for
 * batch_->items[i], so whatever adds, removes or moves an entry in one must do the same in the
 * other. setView has to run before populate, because it obtains the item model that receives the
 * rows. Cell texts come from rowTexts and are placed by setRow, with appendRow making room for a
 * new row first. The moves and the duration rely on the ascending order that selectedStepRows
 * returns. Operations that change the number of steps emit noOfItemChanged before the closing
 * stepsEdited.
 */
#include "dialogs/batchsimulationguiitem.h"

#include "dialogs/batchsimulationdlg.h"
#include "dialogs/runtimefield.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <iterator>

using voduzavavedur::BatchSimulationData;

namespace {

QString onOff(bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); }

// Also shows the plain result of showDuration, not just refusals. The box has no parent widget.
void warn(const char* title, const QString& text) { didodave::warning(nullptr, QString::fromLatin1(title), text); }

} // namespace

// No view is attached yet: itemModel_ stays null until setView, and populate does nothing before
// that.
BatchSimulationGuiItem::BatchSimulationGuiItem(voduzavavedur::ModelData* model, voduzavavedur::BatchSimulation* batch,
                                               bool fieldUnits, bool matrixFlow, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), batch_(batch), matrixFlow_(matrixFlow) {}

// The size of the batch list, not of the table. add and cloneSelectedRows emit it after push_back,
// so listeners receive the new number.
int BatchSimulationGuiItem::count() const { return static_cast<int>(batch_->items.size()); }

// Four lists share one column order: the headers, the widths, the tips and the texts of rowTexts,
// 21 entries each. A column added or moved in one must be changed in the others, and timeColumn in
// setRow must stay at the position of the time header.
void BatchSimulationGuiItem::setView(QWidget* view) {
    headers_ = QStringList{QStringLiteral("Name"),        QStringLiteral("State"),
                           QStringLiteral("Status"),      QStringLiteral("Start"),
                           QStringLiteral("End"),         fieldUnits_ ? QStringLiteral("Sim.Time(m)") : QStringLiteral("Sim.Time(s)"),
                           QStringLiteral("Mech."),       QStringLiteral("Fluid"),
                           QStringLiteral("Simp"),        QStringLiteral("Therm."),
                           QStringLiteral("Apply Res."),  QStringLiteral("Reset disp."),
                           QStringLiteral("MC counter"),  QStringLiteral("Spring F."),
                           QStringLiteral("Open Hole"),   QStringLiteral("Perf. Tun"),
                           QStringLiteral("Microseismicity"), QStringLiteral("FldTmStp"),
                           QStringLiteral("Reset Pres."), QStringLiteral("Reset Prop."),
                           QStringLiteral("Joint Group")};
    const QStringList& headers = headers_;
    // Pixel widths, looked up by header number below, so there must be at least as many entries as
    // headers.
    static const int widths[] = {70, 40, 40, 110, 110, 70, 50, 50, 50, 50, 50, 70, 70, 70, 70, 70, 70, 40, 70, 70, 70};
    GuiItem::setView(view);
    itemModel_ = tableModel();
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No editing in the cells: the owning dialog connects the double click to editRow instead.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No narrower than the header's text, which the screen's font may make wider than planned.
    for (int c = 0; c < static_cast<int>(headers.size()); ++c)
        view_->setColumnWidth(c, std::max(widths[c], view_->horizontalHeader()->sectionSizeHint(c)));
    // What each column's "On" and "Off" switch: none of them switches the step itself, which
    // runs in every Execute until it has a status.
    static const char* const tips[] = {
        "The step's name, a part of the names of the files it saves",
        "Save state: whether the step saves the model after its run (the step runs either way)",
        "How the step's run ended; a step with a status is passed over until Reset",
        "When the step's run began",
        "When the step's run ended",
        "The simulated time the step runs the model for",
        "The mechanical process of the step's run: On, Elastic or Off",
        "Whether the step's run has fluid flow",
        "Whether the step's run takes the simplified toughness-dominated regime (PresGrad: with its "
        "approximate pressure gradient)",
        "Whether the step's run conducts heat",
        "Whether the step applies its own resolution domains before its run",
        "Whether the step resets the node displacements before its run",
        "Whether the step increments the crack counter before its run",
        "Whether the step stores the spring forces before its run",
        "Whether the step removes the core of the open-hole completions before its run",
        "Whether the step removes the core of the perforation tunnels before its run",
        "Whether the step toggles microseismicity before its run",
        "The fluid time-step factor the step sets before its run (N/A: none)",
        "Whether the step resets the fluid pressure before its run",
        "Whether the step applies a proppant concentration before its run",
        "The joint labels of the step's pressure reset"};
    // Bounded by both the tips and the model's columns, so that neither list is read beyond its
    // end.
    for (int c = 0; c < static_cast<int>(std::size(tips)) && c < itemModel_->columnCount(); ++c)
        itemModel_->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(tips[c]), Qt::ToolTipRole);
}

// Builds the cells in header order; setRow puts text c into column c.
QStringList BatchSimulationGuiItem::rowTexts(const BatchSimulationData& s) const {
    const voduzavavedur::ResetLattice& r = s.resetLattice;
    // The status decides whether the step counts as run: start and end stay blank while it is
    // empty, even if the step holds times.
    const bool ran = !s.status.isEmpty();
    // The pressure-gradient switch matters only together with the regime itself: with the regime
    // off the cell reads "Off" whatever the second flag holds.
    QString simp = onOff(s.simplifiedToughnessDominatedRegimeFlag);
    if (s.simplifiedToughnessDominatedRegimeFlag && s.simplifiedToughnessDominatedRegimeApproximatePressureGradient)
        simp = QStringLiteral("PresGrad on");
    // A switched-off mechanical process wins over the elastic flag: mechanicalFlag false with
    // elasticFlag true reads "Off". The time-step factor shows three decimals, 0.25 as "0.250",
    // and "N/A" when its switch is off, whatever number is stored.
    return {s.description,
            onOff(s.saveState),
            s.status,
            ran ? s.startTime : QString(),
            ran ? s.endTime : QString(),
            // Five decimals, more where a short run needs them to show five significant digits.
            QString::number(s.simulationTime, 'f', runTimeDecimals(s.simulationTime, 5, 5)),
            !s.mechanicalFlag ? QStringLiteral("Off") : (s.elasticFlag ? QStringLiteral("Elastic") : QStringLiteral("On")),
            onOff(s.fluidFlag),
            simp,
            onOff(s.thermalFlag),
            onOff(r.resolutionGroupActive),
            onOff(r.resetNodeDisplacement),
            onOff(r.incrementCrackCounter),
            onOff(r.storeSpringForces),
            onOff(r.removeCoreOpenHole),
            onOff(r.removeCorePerforatedTunnel),
            onOff(r.toggleMicroseismicity),
            r.fluidTimeStepFactorActive ? QString::number(r.fluidTimeStepFactor, 'f', 3) : QStringLiteral("N/A"),
            onOff(r.resetPressure),
            onOff(r.applyProppantConcentration),
            r.jointLabels};
}

// Replaces the cells of an existing row; the caller must have inserted the row and passes the step
// that belongs at that position.
void BatchSimulationGuiItem::setRow(int row, const BatchSimulationData& step) {
    const QStringList texts = rowTexts(step);
    for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
        // The model takes ownership of the new item and deletes the one it replaces, so no pointer
        // to a cell may be kept across this call.
        auto* item = new QStandardItem(texts[c]);
        item->setEditable(false);
        itemModel_->setItem(row, c, item);
    }
    // A short run's time has more decimals than the column was made for: it widens to show
    // the number whole, and never narrows.
    constexpr int timeColumn = 5;
    if (view_ == nullptr) return;
    // QTableView declares sizeHintForColumn protected, while QAbstractItemView has it public; the
    // cast makes the call possible and the virtual call still reaches the table's own version.
    const int needed = static_cast<const QAbstractItemView*>(view_)->sizeHintForColumn(timeColumn);
    if (needed > view_->columnWidth(timeColumn)) view_->setColumnWidth(timeColumn, needed);
}

// Touches the table only. The caller is responsible for the matching entry in the batch list.
void BatchSimulationGuiItem::appendRow(const BatchSimulationData& step) {
    const int row = itemModel_->rowCount();
    itemModel_->insertRow(row);
    setRow(row, step);
}

// Emits no signal, so whoever fills the table this way must pass on the number of steps itself.
void BatchSimulationGuiItem::populate() {
    if (itemModel_ == nullptr) return;
    for (const BatchSimulationData& step : batch_->items) appendRow(step);
}

std::vector<int> BatchSimulationGuiItem::selectedStepRows() const {
    std::vector<int> rows;
    if (view_ == nullptr || view_->selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows.push_back(index.row());
    // The selection model lists rows in no order to rely on, while callers take front() as the
    // topmost row and back() as the lowest.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BatchSimulationGuiItem::selectRow(int row) {
    const QModelIndex index = itemModel_->index(row, 0);
    view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Fills a new step with starting values from the set-up page and the model, then lets the user
// edit it. The step joins the list only when the dialog is accepted, so a cancel leaves both list
// and table as they were.
void BatchSimulationGuiItem::add() {
    BatchSimulationData step;
    // The two switches as the set-up page shows them now: the page may have changed since the
    // description was last brought up to date from it.  Without a page both are off.
    const SetupPageSwitches page = readSetupPage(setupPage_);
    step.resetLattice.toggleMicroseismicity = page.microseismicity;
    step.resetLattice.allowApertureChange = page.allowApertureChange;
    // Without a model the step keeps its own initial values for everything below.
    if (model_ != nullptr) {
        const voduzavavedur::ModelData& m = *model_;
        voduzavavedur::ResetLattice& r = step.resetLattice;
        r.resetPressureType = 1;
        r.uniformPressureValue = m.fluidSettings.uniformPressure;
        r.gradientPressure = m.fluidSettings.gradientPressure;
        r.pressureGradientElevation = m.fluidSettings.pressureGradientElevation;
        r.fluidMaxTimestep = m.simplifiedMaximumTimeStep;
        r.depletionTranslation = m.referencePoint;
        *r.resolutionSpecifications = m.resolutionSpecifications;
        // The lattice box as low and high pairs: length 100, width 60 and height 40 give -100 to
        // 0, -30 to 30 and -40 to 0. It serves as the first extent of both the microcrack output
        // grid and the proppant import.
        const kavoro::DCube box(-m.length, 0.0, -0.5 * m.width, 0.5 * m.width, -m.height, 0.0);
        step.postProcess.setOutputMcGridExtent(box);
        r.importProppantExtent = box;
    }
    BatchSimulationDlg dialog(model_, &step, fieldUnits_, page, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    appendRow(step);
    batch_->items.push_back(step);
    emit noOfItemChanged(count());
    emit stepsEdited();
}

// The dialog works on a copy, so the list changes only on acceptance. The number of steps stays
// the same, hence no noOfItemChanged.
void BatchSimulationGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // An invalid index has row -1 and ends here.
    if (row < 0 || row >= count()) return;
    BatchSimulationData copy = batch_->items[static_cast<std::size_t>(row)];
    BatchSimulationDlg dialog(model_, &copy, fieldUnits_, readSetupPage(setupPage_), view_);
    if (dialog.exec() != QDialog::Accepted) return;
    batch_->items[static_cast<std::size_t>(row)] = copy;
    setRow(row, copy);
    emit stepsEdited();
}

void BatchSimulationGuiItem::deleteSelectedRows() {
    std::vector<int> rows = selectedStepRows();
    // Highest row first: removing a row shifts those below it. With rows 1 and 3 selected, 3 goes
    // first and 1 still names the right step; the other way round, 3 would by then mean the step
    // that was at 4.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        // Table row and list entry go in the same pass, so the two agree again when the signal is
        // emitted.
        itemModel_->removeRow(row);
        batch_->items.erase(batch_->items.begin() + row);
        emit noOfItemChanged(count());
    }
    if (!rows.empty()) emit stepsEdited();
}

// Copies go to the end of the list in the order of their originals. The selected row numbers
// therefore stay valid throughout the loop.
void BatchSimulationGuiItem::cloneSelectedRows() {
    const std::vector<int> rows = selectedStepRows();
    for (int row : rows) {
        const BatchSimulationData copy = batch_->items[static_cast<std::size_t>(row)];
        batch_->items.push_back(copy);
        appendRow(copy);
        emit noOfItemChanged(count());
    }
    if (!rows.empty()) emit stepsEdited();
}

void BatchSimulationGuiItem::moveUp() {
    const std::vector<int> rows = selectedStepRows();
    if (rows.empty()) {
        warn("Move item up", QStringLiteral("Please select a batch item to move up"));
        return;
    }
    // Only the topmost selected row moves, even when several are selected.
    const int r = rows.front();
    if (r == 0) return;
    std::swap(batch_->items[static_cast<std::size_t>(r - 1)], batch_->items[static_cast<std::size_t>(r)]);
    // Taking row r out and inserting an empty one at r - 1 pushes the neighbour down to r with its
    // cells intact, so just the moved step has to be written again.
    itemModel_->removeRow(r);
    itemModel_->insertRow(r - 1);
    setRow(r - 1, batch_->items[static_cast<std::size_t>(r - 1)]);
    selectRow(r - 1);
    emit stepsEdited();
}

void BatchSimulationGuiItem::moveDown() {
    const std::vector<int> rows = selectedStepRows();
    if (rows.empty()) {
        warn("Move item down", QStringLiteral("Please select a batch item to move down"));
        return;
    }
    const int r = rows.front();
    if (r + 1 >= count()) return;
    // Here both rows stay in place and have their cells rewritten from the swapped list.
    std::swap(batch_->items[static_cast<std::size_t>(r)], batch_->items[static_cast<std::size_t>(r + 1)]);
    setRow(r, batch_->items[static_cast<std::size_t>(r)]);
    setRow(r + 1, batch_->items[static_cast<std::size_t>(r + 1)]);
    selectRow(r + 1);
    emit stepsEdited();
}

// Unselected steps between the first and the last selected row travel with the block. Example:
// steps A to E with B and D selected move B, C, D; A and E remain, and target 1 gives B, C, D, A,
// E, while target 3 gives A, E, B, C, D.
void BatchSimulationGuiItem::moveTo(int target) {
    const std::vector<int> rows = selectedStepRows();
    if (rows.empty()) {
        warn("Move items to a different location", QStringLiteral("Please select batch item(s) that you want to move"));
        return;
    }
    auto& items = batch_->items;
    const auto first = items.begin() + rows.front();
    const auto last = items.begin() + rows.back() + 1;
    // The steps are moved out before erase drops their emptied places; the target is then counted
    // in the shortened list.
    std::vector<BatchSimulationData> block(std::make_move_iterator(first), std::make_move_iterator(last));
    items.erase(first, last);
    std::size_t at = 0;
    if (items.empty() || items.size() == 1) {
        // Nothing left to move around: the block stays (or goes) first.
        at = 0;
    } else {
        // A target beyond the remaining steps appends the block at the end.
        at = static_cast<std::size_t>(std::clamp(target - 1, 0, static_cast<int>(items.size())));
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(block.begin()),
                 std::make_move_iterator(block.end()));
    // Many rows can change position at once, so the whole table is refreshed instead of single
    // rows.
    refresh();
    emit stepsEdited();
}

// Cuts the text at fixed places around the comma. "Mon January 5, 24 3:07:09 pm" yields the date
// part "January 5, 24" and the time part " 3:07:09 pm".
QDateTime BatchSimulationGuiItem::parseDateTime(const QString& text) {
    // Drops the three-letter weekday and the space after it.
    const QString rest = text.mid(4);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    // The comma, a space and a two-digit year make four characters. Without a comma the time part
    // stays empty.
    const QString datePart = comma < 0 ? rest : rest.left(comma + 4);
    const QString timePart = comma < 0 ? QString() : rest.mid(comma + 4);
    static const QRegularExpression dateSplit(QStringLiteral("(\\s+)|(,)|( )"));
    static const QRegularExpression timeSplit(QStringLiteral("(\\s+)|(:)|( )"));
    // A comma followed by a space produces an empty piece between them; SkipEmptyParts drops it,
    // leaving month, day and year.
    const QStringList date = datePart.split(dateSplit, Qt::SkipEmptyParts);
    if (date.size() != 3) {
        warn("Calculating task duration", QStringLiteral("Unable to parse date for string '%1'").arg(datePart));
        return {};
    }
    const QStringList time = timePart.split(timeSplit, Qt::SkipEmptyParts);
    if (time.size() != 4) {
        warn("Calculating task duration", QStringLiteral("Unable to parse time for string '%1'").arg(timePart));
        return {};
    }
    static const QStringList months{"january", "february", "march",     "april",   "may",      "june",
                                    "july",    "august",   "september", "october", "november", "december"};
    // An unknown month name gives -1 + 1 = 0, which makes the date invalid, and showDuration then
    // stops without a result.
    const int month = static_cast<int>(months.indexOf(date[0].toLower())) + 1;
    int hour = time[0].toInt();
    // Twelve-hour to 24-hour clock: 3 pm becomes 15, 12 pm stays 12 and 12 am becomes 0.
    if (time[3].compare(QLatin1String("pm"), Qt::CaseInsensitive) == 0) {
        if (hour != 12) hour += 12;
    } else if (hour == 12) {
        hour = 0;
    }
    return QDateTime(QDate(date[2].toInt(), month, date[1].toInt()), QTime(hour, time[1].toInt(), time[2].toInt()));
}

// Measures from the start of the topmost selected step to the end of the lowest one. Pauses
// between steps count too, and the steps in between are not looked at.
void BatchSimulationGuiItem::showDuration() {
    const std::vector<int> rows = selectedStepRows();
    if (rows.empty()) {
        warn("Calculating task duration", QStringLiteral("Please select batch item(s) to obtain the task duration"));
        return;
    }
    const BatchSimulationData& first = batch_->items[static_cast<std::size_t>(rows.front())];
    const BatchSimulationData& last = batch_->items[static_cast<std::size_t>(rows.back())];
    if (first.startTime.isEmpty() || last.endTime.isEmpty()) {
        warn("Calculating task duration",
             QStringLiteral("Please select batch item(s) that have a start and an end date and time"));
        return;
    }
    const QDateTime start = parseDateTime(first.startTime);
    if (!start.isValid()) return;
    const QDateTime end = parseDateTime(last.endTime);
    if (!end.isValid()) return;
    // Whole minutes, with the rest cut off: 90 seconds are 90000 / 60000 = 1 minute.
    warn("Task duration", QStringLiteral("Duration = '%1' minutes").arg(start.msecsTo(end) / 60000));
}
