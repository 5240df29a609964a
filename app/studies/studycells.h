#pragma once
// Cells of the study dialogs' tables.

#include <QStandardItem>
#include <QString>

namespace studycells {

// A cell that shows text and cannot be edited.
inline QStandardItem* readOnlyCell(const QString& text) {
    auto* cell = new QStandardItem(text);
    cell->setEditable(false);
    return cell;
}

} // namespace studycells
