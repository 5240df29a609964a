#pragma once
// Displacement contour: a contour point at every node of the running lattice that is not
// excavated, valued by the magnitude or one component of the node's displacement since the
// last reset; nodes whose displacement is longer than a threshold are left out.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotItemsDisplacementContour : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsDisplacementContour(QObject* parent = nullptr);
    ~PlotItemsDisplacementContour() override;

    static constexpr const char* kTypeName = "PlotItemsDisplacementContour";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // The caption and hover title of a component ("Component: X Direction"...).
    static QString componentTitle(int component);

    struct Record {
        std::uint32_t point = 0;  // running number from 1
        float value = 0;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* threshold_;  // owned by the item
    didodave::Attribute* component_;
    std::unique_ptr<didodave::AttContour> contour_;
    std::vector<Record> records_;
    std::vector<kavoro::DVect> points_;  // positions, kept between builds for their capacity

public slots:
    void setComponent(int i);
    void setDisplacementThreshold(const double& d);

signals:
    void displacementThresholdChanged(const double&);
    void componentChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsDisplacementContour;
} // namespace plotitems
