#pragma once
// Flow rate: one arrow per active pipe of the fracture fluid network, at the middle of the pipe
// and along it, sized and coloured by the pipe's flow rate or by a shear rate derived from flow
// rate, pipe length and aperture.  Pipes below a hundredth of the network's largest flow rate
// are left out.

#include "fluidcommon.h"

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"

class PlotItemsFlowRate : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsFlowRate(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsFlowRate"); }
    QString displayName() const override { return QStringLiteral("Flow Rate"); }
    QString keyword() const override { return QStringLiteral("flowRate"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Flow Rate")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsFlowRate(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;
    // Cut planes leave the arrows whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    // One arrow: its anchor and its vector (flow rate in display units, or shear rate 1/s).
    struct Record {
        kavoro::DVect anchor;
        float v[3] = {0.0f, 0.0f, 0.0f};
        float length() const;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* property_;  // owned by the item: 0 flow rate, 1 shear rate
    std::unique_ptr<didodave::AttContour> contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    didodave::AttList labels_;
    std::vector<Record> records_;

public slots:
    void setProperty(int);

signals:
    void propertyChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsFlowRate;
} // namespace plotitems
