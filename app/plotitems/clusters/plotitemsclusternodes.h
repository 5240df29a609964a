#pragma once
// The fluid nodes of the perforation clusters: for every cluster first the fluid nodes that
// cross its boundary, then those inside it, one marker each, coloured by pressure or injection
// rate.  The hover names the node's cluster (or what is wrong with its cluster).

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemsClusterNodes : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsClusterNodes(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsClusterNodes"); }
    QString displayName() const override { return QStringLiteral("Cluster Nodes"); }
    QString keyword() const override { return QStringLiteral("custnodes"); }
    QStringList treeNames() const override { return {QStringLiteral("Cluster/Fluid Nodes")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemsClusterNodes(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    void addControls(QWidget* content) override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // 0 pressure, 1 injection rate.
    int property() const;
    bool displayActiveClusters() const;
    didodave::AttList& colors() { return colors_; }

    struct Record {
        qint64 valid = 0;
        QString label;  // the cluster's printable index, or what is wrong with the node's cluster
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* displayActiveClusters_;
    didodave::Attribute* property_;
    didodave::AttContour contour_;
    didodave::AttList colors_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    virtual void setProperty(int i);
    void setDisplayActiveClusters(bool);

signals:
    void propertyChanged(int);
    void displayActiveClustersChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemsClusterNodes;
} // namespace plotitems::clusters
