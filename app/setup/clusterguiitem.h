#pragma once
// The perforation clusters of one borehole segment, one row a cluster in list order.  Adds,
// edits, deletes and clones clusters in the segment's list at once; the segment is the
// caller's (the segment dialog's working copy).

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct Cluster;
struct Segment;
} // namespace voduzavavedur

class ClusterGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    // geometryEditable: no simulation model exists, so the cluster dialogs may move clusters.
    ClusterGuiItem(bool geometryEditable, voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~ClusterGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The nine read-only cells of a cluster's row.
    static QList<QStandardItem*> recordRow(const voduzavavedur::Cluster& cluster);

    // Set by the segment dialog before setView.
    voduzavavedur::Segment* segment = nullptr;
    // The radius of a new cluster: the borehole's.
    double defaultRadius = 0.2;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool geometryEditable_;
};

