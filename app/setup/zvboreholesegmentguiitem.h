#pragma once
// The segments of one borehole inside the borehole dialog, one row a segment in borehole
// order.  The item works on its own working list, which the borehole dialog fills when it
// opens and takes back on Save; nothing here flags the dataset.

#include "guiitem.h"

#include "modeldata/boreholes.h"

#include <QObject>

#include <vector>

class ZvBoreholeSegmentGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ZvBoreholeSegmentGuiItem(bool geometryEditable, voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~ZvBoreholeSegmentGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The ten read-only cells of a segment's row.
    static QList<QStandardItem*> recordRow(const voduzavavedur::Segment& segment);

    // The working list, in borehole order.
    std::vector<voduzavavedur::Segment> segments;
    // The borehole's radius: the casing thickness of a new segment and the limit of the
    // segment dialog's liner checks.
    double boreholeRadius = 0.2;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool geometryEditable_;
};
