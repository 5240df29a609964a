#pragma once
// Displacement field: an arrow per node of the running lattice, from the node along its
// displacement since the last reset ("relative") or since the model started ("total"), coloured
// by magnitude; arrows longer than a threshold are left out.

#include "arrowfield.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotItemsDisplacementField : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsDisplacementField(QObject* parent = nullptr);
    ~PlotItemsDisplacementField() override;

    static constexpr const char* kTypeName = "PlotItemsDisplacementField";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    struct Record {
        std::uint32_t node = 0;      // the node's index plus 1
        float x = 0, y = 0, z = 0;  // the displacement as drawn (display unit)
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
    didodave::Attribute* type_;
    didodave::Attribute* scale_;
    std::unique_ptr<didodave::AttContour> contour_;
    std::vector<Record> records_;
    plotitems::ArrowField arrows_;

public slots:
    void setDisplacementThreshold(const double& d);
    void setDispType(int i);

signals:
    void displacementThresholdChanged(const double&);
    void dispTypeChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsDisplacementField;
} // namespace plotitems
