/*
 * Shows the model's joint sets as table rows and carries add, edit, delete and clone between table
 * and model. A row number is also the position in the model's jointSets list, so an operation has
 * to change both in step. jointSetRow builds the cells wherever a row is made, and mayEditOrClone
 * guards editing and cloning. The list holds raw pointers: clones are made with new here, and
 * deletion frees the set.
 */
#include "jointsetguiitem.h"

#include "datasetchanges.h"
#include "fieldchecks.h"
#include "jointsetdlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using rockmass::generalForm;
using namespace voduzavavedur;

namespace {

QStandardItem* textCell(const QString& text) {
    QStandardItem* item = GuiItem::cell(text);
    item->setToolTip(text);
    return item;
}

} // namespace

JointsetGuiItem::JointsetGuiItem(ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

JointsetGuiItem::~JointsetGuiItem() = default;

void JointsetGuiItem::setView(QWidget* view) {
    const QString unit = fieldUnits_ ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    headers_ << tr("Descr.") << tr("East") + unit << tr("North") + unit << tr("Up") + unit << tr("Dip") << tr("Dip Dir");
    GuiItem::setView(view);
    setColumnWidths({77, 35, 35, 35, 35, 40});
}

// The first cast that matches decides the layout, and the last return takes whatever kind is left.
// Rows differ in length: one summary cell, four cells for a JointSetDFN, or six for a JointSetStat
// without single joints. The columns after a short row stay empty.
QList<QStandardItem*> JointsetGuiItem::jointSetRow(const JointSet& set) const {
    const QString description = QString::fromStdString(set.description);
    const auto point = [&set](int i) { return cell(generalForm(set.referencePoint[i])); };
    if (const auto* stat = dynamic_cast<const JointSetStat*>(&set)) {
        if (!stat->singleJoints.empty())
            return {textCell(tr("Joint Set has %1 joints - File %2")
                                 .arg(static_cast<int>(stat->singleJoints.size()))
                                 .arg(stat->filename))};
        return {cell(description), point(0), point(1), point(2), cell(generalForm(stat->dipAngle.val())),
                cell(generalForm(stat->dipDirection.val()))};
    }
    if (dynamic_cast<const JointSetDFN*>(&set) != nullptr)
        return {textCell(tr("DFN: %1 - File %2").arg(description, set.filename)), point(0), point(1), point(2)};
    if (dynamic_cast<const JointSetFracman*>(&set) != nullptr)
        return {textCell(tr("FRACMAN: %1 - File %2").arg(description, set.filename))};
    if (dynamic_cast<const JointSetRect*>(&set) != nullptr)
        return {textCell(tr("Rectangular Joints: %1 - File %2").arg(description, set.filename))};
    return {textCell(tr("Joint Set- DXF file '%1'").arg(set.filename))};
}

bool JointsetGuiItem::mayEditOrClone(const JointSet& set) {
    const auto* stat = dynamic_cast<const JointSetStat*>(&set);
    if ((stat != nullptr && stat->singleJoints.empty()) || dynamic_cast<const JointSetDXF*>(&set) != nullptr)
        return true;
    didodave::warning(nullptr, QStringLiteral("Unable to perform requested operation."),
                      QStringLiteral("This joint set was imported from file %1.\nYou can only edit or clone a joint "
                                     "set created using the joint built-in editor.")
                          .arg(set.filename));
    return false;
}

bool JointsetGuiItem::maySave() const {
    if (modelRunning_) return !modelRunning_();
    const Kernel* kernel = Kernel::instancePtr();
    return kernel == nullptr || kernel->getGlobal() == nullptr;
}

void JointsetGuiItem::populate() {
    for (const JointSet* set : model_->jointSets) tableModel()->appendRow(jointSetRow(*set));
    rockmass::widenToContents(view_);
    if (Kernel* kernel = Kernel::instancePtr()) kernel->regenerateSketch();
}

void JointsetGuiItem::add() {
    JointsetDlg dialog(maySave(), model_, -1, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->appendRow(jointSetRow(*model_->jointSets.back()));
}

void JointsetGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(model_->jointSets.size())) return;
    if (!mayEditOrClone(*model_->jointSets[row])) return;
    JointsetDlg dialog(maySave(), model_, row, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new row pushes the old one down: for row 2 the fresh cells land at 2 and the old ones,
    // now at 3, are removed.
    tableModel()->insertRow(row, jointSetRow(*model_->jointSets[row]));
    tableModel()->removeRow(row + 1);
}

void JointsetGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Working from the highest row down keeps the remaining numbers valid: a selection of 1, 3, 3
    // becomes 3, 1, and removing 3 does not move 1. The sort must precede unique, which drops only
    // neighbouring duplicates.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(model_->jointSets.size())) continue;
        tableModel()->removeRow(row);
        JointSet* set = model_->jointSets[row];
        // The identifier is read from the set, so the set may be deleted only after the clusters
        // have been cleaned.
        for (ZvBorehole& borehole : model_->boreholes)
            for (Segment& segment : borehole.segments)
                for (Cluster& cluster : segment.clusters) cluster.jointSetIncludeList.remove(set->itemId);
        model_->jointSets.erase(model_->jointSets.begin() + row);
        delete set;
    }
    DatasetChanges::markChanged();
}

void JointsetGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(model_->jointSets.size())) continue;
        // This refers to the set itself, not to the list's pointer, so it stays valid when
        // push_back makes the list reallocate.
        const JointSet& source = *model_->jointSets[row];
        if (!mayEditOrClone(source)) continue;
        JointSet* copy = nullptr;
        if (const auto* stat = dynamic_cast<const JointSetStat*>(&source)) {
            copy = new JointSetStat(*stat);
        } else {
            // mayEditOrClone lets through nothing but JointSetStat and JointSetDXF, so the
            // unchecked cast holds; widening that rule needs a new branch here.
            const auto& dxf = static_cast<const JointSetDXF&>(source);
            auto* dxfCopy = new JointSetDXF;
            // The base part is copied first, then the DXF members one by one; a member added to
            // JointSetDXF is not cloned until it is listed here.
            static_cast<JointSet&>(*dxfCopy) = static_cast<const JointSet&>(dxf);
            dxfCopy->translationX = dxf.translationX;
            dxfCopy->translationY = dxf.translationY;
            dxfCopy->translationZ = dxf.translationZ;
            dxfCopy->rotation = dxf.rotation;
            dxfCopy->faces = dxf.faces;
            copy = dxfCopy;
        }
        // The copy still carries the source's identifier, and clusters refer to sets by it, so it
        // needs its own: after a last identifier of 7 the copy gets 8 and the model remembers 8.
        copy->itemId = ++model_->lastJointSetId;
        model_->jointSets.push_back(copy);
        tableModel()->appendRow(jointSetRow(*copy));
    }
    DatasetChanges::markChanged();
}
