/*
 * Keeps the well trajectories of the model's map and their table rows in step, and builds selected
 * trajectories into the model. Rows find their record by the name in column 0, turned back into a
 * Latin-1 key. Editing works on the stored record with a backup for Cancel, whereas building works
 * on a copy. Changes go through markChanged, whose flag makes the destructor emit
 * wellGeometryPropertyChanged.
 */
#include "editwellgeometryitem.h"

#include "datasetchanges.h"
#include "wellbuilddlg.h"
#include "wellgeometrydlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

// Latin-1 maps each byte to one character, so a name shown in a cell and read back with toLatin1
// gives exactly the bytes of the map key. Another encoding on either side would break the lookups
// for names with characters outside ASCII.
QString latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
QString fixed5(double value) { return QString::number(value, 'f', 5); }

} // namespace

QString shapeName(const int& shape) {
    switch (shape) {
    case 0: return QStringLiteral("Retangular");
    case 1: return QStringLiteral("Cylinder");
    case 2: return QStringLiteral("Triangular");
    default: return QString();
    }
}

// Joint sets are held by pointer, so a built set is deleted here as well as dropped from the list;
// histories and domains are held by value and only need erasing. The positions of the remaining
// histories can shift, so an index taken before this call may no longer fit.
void removeWellTrajectoryBuiltData(voduzavavedur::ModelData* model) {
    std::vector<voduzavavedur::JointSet*> keptSets;
    for (voduzavavedur::JointSet* set : model->jointSets) {
        if (set->fromWellTrajectoryBuild)
            delete set;
        else
            keptSets.push_back(set);
    }
    model->jointSets = std::move(keptSets);
    auto& histories = model->histories;
    histories.erase(std::remove_if(histories.begin(), histories.end(),
                                   [](const auto& h) { return h.fromWellTrajectory; }),
                    histories.end());
    auto& domains = model->resolutionSpecifications;
    domains.erase(std::remove_if(domains.begin(), domains.end(), [](const auto& d) { return d.fromWellTrajectory; }),
                  domains.end());
}

EditWellGeometryItem::EditWellGeometryItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

EditWellGeometryItem::~EditWellGeometryItem() {
    if (changed_) emit wellGeometryPropertyChanged();
}

// The local flag is for the signal at destruction, while the call to DatasetChanges records the
// unsaved work at once.
void EditWellGeometryItem::markChanged() {
    changed_ = true;
    DatasetChanges::markChanged();
}

void EditWellGeometryItem::setView(QWidget* view) {
    headers_ << tr("Well Name") << tr("Radius") << tr("Origin-X") << tr("Origin-Y") << tr("Origin-Z") << tr("# segments")
             << tr("# stages");
    GuiItem::setView(view);
    setColumnWidths({65, 35, 60, 60, 60, 50, 50});
}

// The cells follow the order of headers_. The name must stay in column 0, where nameAt looks for
// it.
QList<QStandardItem*> EditWellGeometryItem::rowCells(const voduzavavedur::WellGeometry& well) const {
    return {cell(latin1(well.name)),
            cell(fixed5(well.radius)),
            cell(fixed5(well.locationEast)),
            cell(fixed5(well.locationNorth)),
            cell(fixed5(well.locationTop)),
            cell(QString::number(well.segments.size())),
            cell(QString::number(well.stages.size()))};
}

void EditWellGeometryItem::appendRecordRow(const voduzavavedur::WellGeometry& well) {
    tableModel()->appendRow(rowCells(well));
}

void EditWellGeometryItem::populate() {
    for (const auto& [key, well] : model_->wellGeometries) appendRecordRow(well);
    // Only now are the cells there to measure; setColumnWidths in setView could only go by the
    // header texts.
    fitColumnsToCells();
}

void EditWellGeometryItem::add() {
    voduzavavedur::WellGeometry well;
    WellGeometryDlg dialog(model_, false, &well, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    appendRecordRow(well);
    model_->wellGeometries.emplace(well.name, well);
    markChanged();
}

void EditWellGeometryItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    const std::string key = nameAt(row).toLatin1().toStdString();
    auto found = model_->wellGeometries.find(key);
    if (found == model_->wellGeometries.end()) return;
    // The dialog's stage table edits the stored stages; the backup undoes that on Cancel.
    const voduzavavedur::WellGeometry backup = found->second;
    WellGeometryDlg dialog(model_, true, &found->second, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) {
        // The whole record is put back, so the key, the name and the row still agree and no change
        // is marked.
        found->second = backup;
        return;
    }
    // The row is rebuilt from the edited record, so after a rename it already shows the new name,
    // which becomes the key below. It keeps its place in the table, even where name order would
    // now put it elsewhere, until the next refresh.
    tableModel()->insertRow(row, rowCells(found->second));
    tableModel()->removeRow(row + 1);
    markChanged();
    if (found->second.name != key) {
        // The copy is taken before erase, which destroys the record that found points to.
        voduzavavedur::WellGeometry renamed = found->second;
        model_->wellGeometries.erase(found);
        model_->wellGeometries[renamed.name] = renamed;
    }
}

void EditWellGeometryItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    // selectedRows may name a row twice. Without this step a list of 3, 3 would remove row 3 and
    // then the row that moved up into its place. unique only drops neighbours, hence the sort
    // first.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (selected.isEmpty()) return;
    for (int row : selected) {
        model_->wellGeometries.erase(nameAt(row).toLatin1().toStdString());
        tableModel()->removeRow(row);
    }
    markChanged();
}

void EditWellGeometryItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    if (selected.isEmpty()) return;
    for (int row : selected) {
        // The name is read from the row and looked up afresh each time, so inserting clones into
        // the map does not disturb the loop.
        auto found = model_->wellGeometries.find(nameAt(row).toLatin1().toStdString());
        if (found == model_->wellGeometries.end()) continue;
        voduzavavedur::WellGeometry copy = found->second;
        copy.name = cloneName(latin1(found->second.name)).toLatin1().toStdString();
        appendRecordRow(copy);
        model_->wellGeometries[copy.name] = copy;
    }
    markChanged();
}

void EditWellGeometryItem::buildSelected() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (selected.isEmpty()) {
        didodave::warning(view_, QStringLiteral("Atention: No rows selected"),
                          QStringLiteral("You must select the well geometry rows that you want to process"));
        return;
    }
    // A run over a selection is a change of the table, whatever its dialogs answer; the
    // dataset changes with the first borehole built.
    changed_ = true;
    voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    // Without a kernel the build gets a null output.
    kavoro::IKernelOutput* output = kernel != nullptr ? kernel->output() : nullptr;
    bool built = false;
    for (int row : selected) {
        auto found = model_->wellGeometries.find(nameAt(row).toLatin1().toStdString());
        if (found == model_->wellGeometries.end()) continue;
        // The dialog's answers go into this copy, so name, origin and coordinate choice apply to
        // this build only and the stored trajectory stays as it was.
        voduzavavedur::WellGeometry copy = found->second;
        WellBuildDlg dialog(model_->useFieldUnits, copy.usesGlobalCoordinate, copy.locationEast, copy.locationNorth,
                            copy.locationTop, latin1(copy.name));
        // Cancel skips this trajectory only; the dialogs for the remaining rows still follow.
        if (dialog.exec() != QDialog::Accepted) continue;
        // Old results are dropped before the build, so that the new ones are not dropped with
        // them. This covers everything flagged as built from a trajectory, not just the items of
        // this well.
        if (dialog.deleteBuiltData()) removeWellTrajectoryBuiltData(model_);
        copy.name = dialog.wellName().toLatin1().toStdString();
        copy.locationEast = dialog.east();
        copy.locationNorth = dialog.north();
        copy.locationTop = dialog.top();
        copy.usesGlobalCoordinate = dialog.usesGlobalCoordinate();
        const double rotation = dialog.rotationAngle();
        copy.build(output, model_, dialog.useMeasureDepth(), rotation);
        built = true;
    }
    // One signal serves the whole run, after the last build, however many boreholes were made.
    if (built) {
        markChanged();
        emit updateZvPage();
    }
}
