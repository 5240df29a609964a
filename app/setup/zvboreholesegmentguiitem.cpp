/*
 * Edits a working list of borehole segments held in this object and mirrors it in a table, where
 * row n shows element n. Nothing here writes to the model's boreholes; the owner fills the list
 * before populate and takes it back when the borehole is saved. Adding and editing run the segment
 * dialog on a separate segment that enters the list only on Accepted. The borehole radius is
 * passed on as it stands when that dialog opens.
 */
#include "zvboreholesegmentguiitem.h"

#include "itemtext.h"
#include "zvboreholesegmentdlg.h"

#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {
using itemtext::fixed3;
} // namespace

ZvBoreholeSegmentGuiItem::ZvBoreholeSegmentGuiItem(bool geometryEditable, voduzavavedur::ModelData* model,
                                                   bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), geometryEditable_(geometryEditable) {}

ZvBoreholeSegmentGuiItem::~ZvBoreholeSegmentGuiItem() = default;

void ZvBoreholeSegmentGuiItem::setView(QWidget* view) {
    const QString u = fieldUnits_ ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    headers_ << QStringLiteral("Start-X %1").arg(u) << QStringLiteral("Start-Y %1").arg(u)
             << QStringLiteral("Start-Z %1").arg(u) << QStringLiteral("End-X %1").arg(u)
             << QStringLiteral("End-Y %1").arg(u) << QStringLiteral("End-Z %1").arg(u) << tr("Stages")
             << QStringLiteral("MD %1").arg(u) << tr("# Clusters") << tr("Type");
    GuiItem::setView(view);
    setColumnWidths({60, 60, 60, 60, 60, 60, 60, 60, 60, 80});
}

// The Stages cell lists the segment's own stage first and then those of its clusters, leaving out
// empty names but keeping repeats: stage "A" with clusters "", "B" and "B" gives "A,B,B". The Type
// cell stays empty for a plain segment.
QList<QStandardItem*> ZvBoreholeSegmentGuiItem::recordRow(const voduzavavedur::Segment& s) {
    QStringList stages;
    if (!s.stageName.isEmpty()) stages << s.stageName;
    for (const voduzavavedur::Cluster& c : s.clusters)
        if (!c.stageName.isEmpty()) stages << c.stageName;
    QString type;
    if (s.type == 1) type = QStringLiteral("Open-hole Comp.");
    if (s.type == 2) type = QStringLiteral("Perf. tunnel");
    return {cell(fixed3(s.startEast)), cell(fixed3(s.startNorth)), cell(fixed3(s.startUp)),
            cell(fixed3(s.endEast)),   cell(fixed3(s.endNorth)),   cell(fixed3(s.endUp)),
            cell(stages.join(QLatin1Char(','))), cell(fixed3(s.measuredDepth)),
            cell(QString::number(s.clusters.size())), cell(type)};
}

// Appends without clearing, so a second call on a filled table would repeat the rows and break the
// match with the list.
void ZvBoreholeSegmentGuiItem::populate() {
    for (const voduzavavedur::Segment& s : segments) tableModel()->appendRow(recordRow(s));
    fitColumnsToCells();
}

void ZvBoreholeSegmentGuiItem::add() {
    voduzavavedur::Segment segment;
    if (!segments.empty()) {
        // The new segment starts where the last one ends, which keeps the borehole connected by
        // default: after an end of (10, 20, -30) it starts at (10, 20, -30). The first segment
        // keeps the start of a default Segment.
        const voduzavavedur::Segment& last = segments.back();
        segment.startEast = last.endEast;
        segment.startNorth = last.endNorth;
        segment.startUp = last.endUp;
    }
    segment.linerThickness = boreholeRadius;
    segment.linerResolution = 0.0;
    ZvBoreholeSegmentDlg dialog(geometryEditable_, model_, &segment, &boreholeRadius, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->appendRow(recordRow(segment));
    segments.push_back(segment);
}

void ZvBoreholeSegmentGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(segments.size())) return;
    // The dialog changes its segment as the user works (cluster buttons); it gets a copy, so
    // that Cancel leaves the stored segment as it was.
    voduzavavedur::Segment segment = segments[static_cast<size_t>(row)];
    ZvBoreholeSegmentDlg dialog(geometryEditable_, model_, &segment, &boreholeRadius, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    segments[static_cast<size_t>(row)] = segment;
    // The old row moves to row + 1 when the new one is inserted, and is removed there.
    tableModel()->insertRow(row, recordRow(segment));
    tableModel()->removeRow(row + 1);
}

void ZvBoreholeSegmentGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Descending order keeps the remaining row numbers valid as rows and segments are erased, and
    // brings repeats together for unique.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(segments.size())) continue;
        tableModel()->removeRow(row);
        segments.erase(segments.begin() + row);
    }
}

void ZvBoreholeSegmentGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(segments.size())) continue;
        // Copied before push_back, which may move the elements. Clones go to the end of the list,
        // highest selected row first: selecting 0 and 2 appends the copy of 2 and then that of 0.
        const voduzavavedur::Segment copy = segments[static_cast<size_t>(row)];
        segments.push_back(copy);
        tableModel()->appendRow(recordRow(copy));
    }
}
