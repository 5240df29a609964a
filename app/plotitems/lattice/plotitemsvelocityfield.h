#pragma once
// Velocity field: an arrow per node of the running lattice, from the node along its velocity,
// coloured by magnitude; arrows longer than a threshold are left out.

#include "arrowfield.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotItemsVelocityField : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsVelocityField(QObject* parent = nullptr);
    ~PlotItemsVelocityField() override;

    static constexpr const char* kTypeName = "PlotItemsVelocityField";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    struct Record {
        std::uint64_t node = 0;      // the node's index plus 1
        float x = 0, y = 0, z = 0;  // the velocity as drawn (display unit)
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* field_;  // owned by the item: the legend label's switch
    didodave::Attribute* threshold_;
    didodave::Attribute* scale_;
    std::unique_ptr<didodave::AttContour> contour_;
    std::vector<Record> records_;
    plotitems::ArrowField arrows_;

public slots:
    void setVelocityThreshold(const double& d);

signals:
    void velocityThresholdChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsVelocityField;
} // namespace plotitems
