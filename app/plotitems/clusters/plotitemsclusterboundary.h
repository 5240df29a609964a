#pragma once
// The lattice nodes on the boundaries of the perforation clusters, one point each, so the
// shape of the clusters shows in the lattice.  Its colour list holds one label whose colour
// and switch apply to every point.

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

class PlotItemsClusterBoundary : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsClusterBoundary(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsClusterBoundary"); }
    QString displayName() const override { return QStringLiteral("Cluster Boundary Nodes"); }
    QString keyword() const override { return QStringLiteral("custbound"); }
    QStringList treeNames() const override { return {QStringLiteral("Cluster/Boundary Nodes")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemsClusterBoundary(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    void addControls(QWidget* content) override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    didodave::AttList& colors() { return colors_; }
    // The lattice index of each point drawn, in drawing order.
    const std::vector<int>& nodes() const { return nodes_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList colors_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<int> nodes_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemsClusterBoundary;
} // namespace plotitems::clusters
