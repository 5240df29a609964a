/*
 * Keeps a list of survey stations and the rows of a table in step, so that row i shows
 * segments[i]. Adding and editing run the station dialog on a local station and touch list and
 * table only when it is accepted. Deleting and cloning start from the selected rows. setView() has
 * to come before populate(), which only appends and therefore expects a table without rows.
 */
#include "wellgeosegmentitem.h"

#include "itemtext.h"
#include "wellgeometrysegmentdlg.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

using itemtext::fixed3;

} // namespace

WellGeoSegmentItem::WellGeoSegmentItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

void WellGeoSegmentItem::setView(QWidget* view) {
    const QString unit = fieldUnits_ ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    // The headings are appended, so a second call on the same object would add all six again.
    // Their order has to match the cells made by rowCells().
    headers_ << QStringLiteral("MD %1").arg(unit) << tr("Azimuth (deg.)") << tr("Inclination (deg.)")
             << QStringLiteral("TVD %1").arg(unit) << QStringLiteral("Northing %1").arg(unit)
             << QStringLiteral("Easting %1").arg(unit);
    GuiItem::setView(view);
    setColumnWidths({70, 90, 80, 70, 80, 80});
}

QList<QStandardItem*> WellGeoSegmentItem::rowCells(const voduzavavedur::TvdMdSegment& s) {
    return {cell(fixed3(s.measuredDepth)), cell(fixed3(s.azimuth)),  cell(fixed3(s.inclination)),
            cell(fixed3(s.trueVerticalDepth)), cell(fixed3(s.northing)), cell(fixed3(s.easting))};
}

void WellGeoSegmentItem::populate() {
    for (const auto& segment : segments) tableModel()->appendRow(rowCells(segment));
    fitColumnsToCells();
}

void WellGeoSegmentItem::add() {
    voduzavavedur::TvdMdSegment segment;
    WellGeometrySegmentDlg dialog(model_, &segment, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->appendRow(rowCells(segment));
    segments.push_back(segment);
}

void WellGeoSegmentItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // An invalid index has row -1 and is ignored, as is a row that has no station behind it.
    if (row < 0 || row >= static_cast<int>(segments.size())) return;
    voduzavavedur::TvdMdSegment copy = segments[static_cast<size_t>(row)];
    WellGeometrySegmentDlg dialog(model_, &copy, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    segments[static_cast<size_t>(row)] = copy;
    // The new row goes in before the old one is removed, which keeps its place: for row 2 the old
    // row moves to 3 and is then removed there.
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
}

void WellGeoSegmentItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Rows are removed from the bottom up so that the remaining numbers stay right: for rows 1 and
    // 3, removing 1 first would turn 3 into 2. Sorting also brings repeats together for unique();
    // a row listed twice would otherwise take a neighbour with it.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(segments.size())) continue;
        tableModel()->removeRow(row);
        segments.erase(segments.begin() + row);
    }
}

void WellGeoSegmentItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    // Copies go to the end, so the selected row numbers stay valid during the loop. With three
    // stations and rows 0 and 2 selected, the copy of 2 lands at 3 and the copy of 0 at 4.
    for (int row : selected) {
        if (row >= static_cast<int>(segments.size())) continue;
        const voduzavavedur::TvdMdSegment copy = segments[static_cast<size_t>(row)];
        segments.push_back(copy);
        tableModel()->appendRow(rowCells(copy));
    }
}
