#pragma once
// The pipes of the perforation clusters as cones between their end fluid nodes, each end as
// wide as its node's aperture (scaled so that the widest end is a hundredth of the drawn
// pipes' extent).  They are coloured uniformly by the colour list's label, or by the mean
// aperture of their ends or their flow rate.  Either the pipes inside a cluster or those that
// cross a cluster boundary are drawn, optionally only the permeable ones.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <array>
#include <vector>

class PlotItemsClusterPipes : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsClusterPipes(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsClusterPipes"); }
    QString displayName() const override { return QStringLiteral("Cluster Pipes"); }
    QString keyword() const override { return QStringLiteral("custpipes"); }
    QStringList treeNames() const override { return {QStringLiteral("Cluster/Pipes")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemsClusterPipes(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    void addControls(QWidget* content) override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // 0 uniform, 1 aperture, 2 flow rate.
    int property() const;
    bool permeableOnly() const;
    bool boundaryOnly() const;
    // Properties 1 and 2 colour by value; uniform colouring takes the colour list's label.
    bool colorByMagnitude() const { return property() == 1 || property() == 2; }
    didodave::AttList& colors() { return colors_; }

    struct Record {
        qint64 valid = 0;
        std::array<float, 3> end1{};
        std::array<float, 3> end2{};
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* permeableOnly_;
    didodave::Attribute* property_;
    didodave::Attribute* boundaryOnly_;
    didodave::AttContour contour_;
    didodave::AttList colors_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setProperty(int);
    void setPermeableOnly(bool b);
    void setBoundaryOnly(bool b);

signals:
    void propertyChanged(int);
    void permeableOnlyChanged(bool);
    void boundaryOnlyChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemsClusterPipes;
} // namespace plotitems::clusters
