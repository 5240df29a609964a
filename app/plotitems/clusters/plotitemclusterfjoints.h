#pragma once
// The aperture of the fluid nodes of the perforation clusters: one marker per fluid node whose
// spring belongs to a cluster, coloured by its aperture, filtered against the average aperture
// of the node's own cluster (all, at or above it, below it).

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotitemClusterFJoints : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotitemClusterFJoints(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotitemClusterFJoints"); }
    QString displayName() const override { return QStringLiteral("Cluster fluid joints"); }
    QString keyword() const override { return QStringLiteral("clustfjoints"); }
    QStringList treeNames() const override { return {QStringLiteral("Cluster/Fluid node aperture")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotitemClusterFJoints(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    // The filter goes back to all nodes.
    void reset() override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // 0 all, 1 at or above the cluster's average aperture, 2 below it.
    int filterBy() const;

    struct Record {
        qint64 sequence = 0;
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* filterBy_;
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setFilterBy(int);

signals:
    void filterByChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotitemClusterFJoints;
} // namespace plotitems::clusters
