#pragma once
// The history definitions of the model in a one-column table of their titles: add and edit
// in the history dialog, delete and clone the selected rows.  Row i shows history i of the
// model's list; the table holds no records of its own.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
class History;
}
class QStandardItem;

class HistoryGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    HistoryGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The cells of one row: the history's title, also as its tooltip.
    QList<QStandardItem*> recordRow(const voduzavavedur::History& history) const;

public slots:
    void editRow(const QModelIndex& index) override;
};
