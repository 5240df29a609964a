/*
 * Shows the clusters of one segment as table rows and keeps the two in step while the user adds,
 * edits, deletes or clones. Table row i stands for segment->clusters[i], and the methods that
 * change one side change the other at the same position. Adding and editing go through ClusterDlg,
 * which updates the list itself, so only the row is refreshed here. While segment is null, these
 * operations and populate do nothing.
 */
#include "clusterguiitem.h"

#include "clusterdlg.h"
#include "datasetchanges.h"
#include "itemtext.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {
using itemtext::fixed3;
} // namespace

ClusterGuiItem::ClusterGuiItem(bool geometryEditable, voduzavavedur::ModelData* model, bool fieldUnits,
                               QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), geometryEditable_(geometryEditable) {}

ClusterGuiItem::~ClusterGuiItem() = default;

void ClusterGuiItem::setView(QWidget* view) {
    if (fieldUnits_)
        headers_ << tr("Stage") << tr("East(ft)") << tr("North(ft)") << tr("Up(ft)") << tr("Shape") << tr("Radius(ft)")
                 << tr("Dist. start (ft)") << tr("Init. Type") << tr("No. Perf");
    else
        headers_ << tr("Stage") << tr("East(m)") << tr("North (m)") << tr("Up (m)") << tr("Shape") << tr("Radius (m)")
                 << tr("Dist. start (m)") << tr("Init. Type") << tr("No. Perf");
    GuiItem::setView(view);
    // The nine widths, the nine headings above and the nine cells of recordRow share one column
    // order; a new column has to be added in all three.
    setColumnWidths({35, 50, 50, 50, 40, 50, 70, 60, 60});
}

QList<QStandardItem*> ClusterGuiItem::recordRow(const voduzavavedur::Cluster& c) {
    return {cell(c.stageName),
            cell(fixed3(c.originEast)),
            cell(fixed3(c.originNorth)),
            cell(fixed3(c.originUp)),
            cell(c.shape == 1 ? QStringLiteral("Cylinder") : QStringLiteral("Sphere")),
            cell(fixed3(c.radius)),
            cell(fixed3(c.distanceFromSegmentStart)),
            cell(c.initializationTypeName()),
            cell(QString::number(c.perforationCount))};
}

void ClusterGuiItem::populate() {
    if (segment == nullptr) return;
    // Rows are appended without clearing the table, so it must be empty beforehand for row numbers
    // to match list positions.
    for (const voduzavavedur::Cluster& c : segment->clusters) tableModel()->appendRow(recordRow(c));
    fitColumnsToCells();
}

void ClusterGuiItem::add() {
    if (segment == nullptr) return;
    ClusterDlg dialog(geometryEditable_, model_, -1, segment, &defaultRadius, fieldUnits_, view_);
    if (dialog.exec() == QDialog::Accepted) tableModel()->appendRow(recordRow(segment->clusters.back()));
    DatasetChanges::markChanged();
}

void ClusterGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // The range check also keeps an invalid index, whose row is -1, from reaching ClusterDlg,
    // where a negative row means a new cluster.
    if (segment == nullptr || row < 0 || row >= static_cast<int>(segment->clusters.size())) return;
    ClusterDlg dialog(geometryEditable_, model_, row, segment, &defaultRadius, fieldUnits_, view_);
    if (dialog.exec() == QDialog::Accepted) {
        // The new row pushes the old one down by one: for row 2 the old cells move to row 3, which
        // is then removed.
        tableModel()->insertRow(row, recordRow(segment->clusters[static_cast<size_t>(row)]));
        tableModel()->removeRow(row + 1);
    }
    DatasetChanges::markChanged();
}

void ClusterGuiItem::deleteSelectedRows() {
    if (segment == nullptr) return;
    QList<int> selected = selectedRows();
    // Rows are removed from the highest down so that the remaining numbers stay valid. A selection
    // of 1, 3, 3 becomes 3, 1; removing row 1 first would shift row 3 to 2. Sorting also puts
    // duplicates side by side, which unique needs to drop them.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(segment->clusters.size())) continue;
        tableModel()->removeRow(row);
        segment->clusters.erase(segment->clusters.begin() + row);
    }
    DatasetChanges::markChanged();
}

void ClusterGuiItem::cloneSelectedRows() {
    if (segment == nullptr) return;
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(segment->clusters.size())) continue;
        // Taken by value because push_back may move the list's elements, and a reference would
        // then be invalid when recordRow uses it. Copies go to the end, highest row first: with
        // five clusters and rows 1 and 3 selected, row 5 copies row 3 and row 6 copies row 1.
        const voduzavavedur::Cluster copy = segment->clusters[static_cast<size_t>(row)];
        segment->clusters.push_back(copy);
        tableModel()->appendRow(recordRow(copy));
    }
    DatasetChanges::markChanged();
}
