#pragma once
// The pipes as each active fluid node sees them: from every active fluid node one line to the
// far end of each pipe connected to it, coloured by the mean aperture of the two ends.  A pipe
// between two active nodes is drawn once from each end.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <array>
#include <vector>

class PlotItemConnectedPipes : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemConnectedPipes(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemConnectedPipes"); }
    QString displayName() const override { return QStringLiteral("Fluid node connected pipes"); }
    QString keyword() const override { return QStringLiteral("fjconnectedpipes"); }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Connected Pipes")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemConnectedPipes(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    struct Record {
        qint64 sequence = 0;
        float value = 0.0f;
        std::array<float, 3> end1{};  // the node's end
        std::array<float, 3> end2{};  // the far end
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemConnectedPipes;
} // namespace plotitems::clusters
