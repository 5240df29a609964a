/*
 * Holds what the record tables share: binding a view to a fresh item model, finding the selected
 * rows, making cells and sizing columns. A derived item fills headers_, calls setView and only
 * then adds rows or sets widths, since these work on the bound view and its model.
 */
#include "guiitem.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTime>
#include <QtGlobal>
#include <QtDebug>

GuiItem::GuiItem(voduzavavedur::ModelData* model, bool fieldUnits) : model_(model), fieldUnits_(fieldUnits) {}

GuiItem::~GuiItem() = default;

void GuiItem::setView(QWidget* view) {
    view_ = qobject_cast<QTableView*>(view);
    Q_ASSERT(view_ != nullptr);
    auto* items = new QStandardItemModel(0, static_cast<int>(headers_.size()), view_);
    // The model is a child of the view and goes with it; its column count is fixed from headers_
    // here.
    items->setHorizontalHeaderLabels(headers_);
    view_->setModel(items);
    view_->setAlternatingRowColors(true);
    if (view_->selectionModel() == nullptr) view_->setSelectionModel(new QItemSelectionModel(items, items));
}

QStandardItemModel* GuiItem::tableModel() const {
    return view_ != nullptr ? qobject_cast<QStandardItemModel*>(view_->model()) : nullptr;
}

void GuiItem::clearRows() {
    if (QStandardItemModel* items = tableModel()) items->removeRows(0, items->rowCount());
}

void GuiItem::refresh() {
    clearRows();
    populate();
}

void GuiItem::setFieldUnits(bool fieldUnits) { fieldUnits_ = fieldUnits; }

QList<int> GuiItem::selectedRows() const {
    QList<int> rows;
    QItemSelectionModel* selection = view_ != nullptr ? view_->selectionModel() : nullptr;
    if (selection == nullptr) {
        qDebug() << "table view does not have a selection model";
        return rows;
    }
    for (const QItemSelectionRange& range : selection->selection()) {
        const int columns = range.model()->columnCount(range.parent());
        // Only ranges over the full width count: in a table of seven columns that is left 0 and
        // right 6. A single clicked cell selects no record.
        if (range.left() != 0 || range.right() != columns - 1) continue;
        for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
    }
    return rows;
}

QString GuiItem::cloneName(const QString& name) {
    // The two-argument arg replaces both markers in one pass, so a name that itself contains %2 is
    // left intact. "A" at 09:05:07.120 becomes "A-09:05:07.120-clone".
    return QStringLiteral("%1-%2-clone").arg(name, QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
}

QStandardItem* GuiItem::cell(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString GuiItem::nameAt(int row) const {
    QStandardItemModel* items = tableModel();
    // A row out of range gives an invalid index and so an empty name.
    return items != nullptr ? items->index(row, 0).data(Qt::DisplayRole).toString() : QString();
}

void GuiItem::setColumnWidths(std::initializer_list<int> widths) {
    QHeaderView* header = view_->horizontalHeader();
    int column = 0;
    for (int width : widths) {
        header->resizeSection(column, qMax(width, header->sectionSizeHint(column)));
        ++column;
    }
}

void GuiItem::fitColumnsToCells() {
    if (view_ == nullptr) return;
    QHeaderView* header = view_->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const int width = header->sectionSize(column);
        view_->resizeColumnToContents(column);
        // Fitting to the contents can also shrink a column, so the old width is restored then: 60
        // with contents of 45 stays 60, with contents of 80 it becomes 80.
        if (header->sectionSize(column) < width) header->resizeSection(column, width);
    }
}

int GuiItem::fullWidth() const {
    if (view_ == nullptr) return 0;
    // The scroll bar's width is always counted, so that its appearance does not cover a column.
    return view_->verticalHeader()->sizeHint().width() + view_->horizontalHeader()->length() +
           2 * view_->frameWidth() + view_->verticalScrollBar()->sizeHint().width();
}
