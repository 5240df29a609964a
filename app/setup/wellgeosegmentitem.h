#pragma once
// The survey stations of one well trajectory in the trajectory dialog.  The table works on its
// own list, which the dialog fills from the trajectory and copies back on OK; stations keep the
// order in which they were added.

#include "guiitem.h"

#include "modeldata/wellgeometry.h"

#include <QObject>

#include <vector>

class WellGeoSegmentItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    WellGeoSegmentItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The working list; the rows show it in order.
    std::vector<voduzavavedur::TvdMdSegment> segments;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    static QList<QStandardItem*> rowCells(const voduzavavedur::TvdMdSegment& segment);
};
