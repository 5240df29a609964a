#pragma once
// Cluster springs: the lattice springs inside each perforation cluster and those crossing its
// boundary, as lines between their end nodes in the colours of the labels "Inside" and
// "In-Out"; switching a label off hides its group.

#include "fluidcommon.h"

#include "plendor005_64/attlist.h"

class PlotItemsClusterSprings : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsClusterSprings(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsClusterSprings"); }
    QString displayName() const override { return QStringLiteral("Spring Clusters"); }
    QString keyword() const override { return QStringLiteral("springcluster"); }
    QStringList treeNames() const override { return {QStringLiteral("Cluster/Springs")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsClusterSprings(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;
    // Cut planes leave the springs' lines whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    // One drawn line: its two ends.
    struct Record {
        kavoro::DVect end1, end2;
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList labels_;
    std::vector<Record> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsClusterSprings;
} // namespace plotitems
