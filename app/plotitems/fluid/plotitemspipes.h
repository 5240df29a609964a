#pragma once
// Pipes of the fracture fluid network as cylinders from the first end fluid node to the second,
// tapering from the aperture of one end node to that of the other (or all of one common
// radius).  Coloured uniformly (the "Pipes" label's colour), by the pipe's mean end-node
// aperture or by its Reynolds number.  Filters: a range of the mean aperture, permeable pipes
// only, and pipes that touch a cluster only.  Cut planes clip the cylinders.

#include "fluidcommon.h"

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"

class PlotItemsPipes : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsPipes(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsPipes"); }
    QString displayName() const override { return QStringLiteral("Pipes"); }
    QString keyword() const override { return QStringLiteral("Pipes"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Pipes")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsPipes(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

    // Colour modes of "Property".
    enum Property { Uniform = 0, Aperture = 1, Reynolds = 2 };

    // One drawn cylinder: the pipe's mean end-node aperture and flow rate (display units), its
    // two ends, the value it was coloured by and its two radii as drawn.
    struct Record {
        float aperture = 0.0f;
        float flowRate = 0.0f;
        kavoro::DVect end1, end2;
        double value = 0.0;
        double radius1 = 0.0, radius2 = 0.0;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }
    const didodave::AttList& labels() const { return labels_; }
    didodave::AttList& labels() { return labels_; }
    // The factor that turned apertures into drawn radii in the last build.
    double radiusScale() const { return radiusScale_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* lowerLimit_;      // owned by the item: aperture in display units
    didodave::Attribute* upperLimit_;      // owned by the item
    didodave::Attribute* permeableOnly_;   // owned by the item
    didodave::Attribute* connectedOnly_;   // owned by the item
    didodave::Attribute* sameRadius_;      // owned by the item
    didodave::Attribute* property_;        // owned by the item
    std::unique_ptr<didodave::AttContour> contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    didodave::AttList labels_;
    std::vector<Record> records_;
    double radiusScale_ = 1.0;

public slots:
    void setProperty(int);
    void setLowerLimit(const double&);
    void setUpperLimit(const double&);
    void setPermeableOnly(bool b);
    void setUsesSameRadius(bool);
    void setConnectedOnly(bool b);

signals:
    void propertyChanged(int);
    void lowerLimitChanged(const double&);
    void upperLimitChanged(const double&);
    void permeableOnlyChanged(bool);
    void usesSameRadiusChanged(bool);
    void connectedOnlyChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsPipes;
} // namespace plotitems
