#pragma once
// The base of every plot item that contours the zones of an export grid (of the lattice or of
// the sub-lattice).  Each zone whose value lies within the item's lower and upper limits is
// drawn as a box of six faces in the colour of its value; a subclass says what is contoured
// (its variables, their labels with units and their components), which lattice it reads and
// the value of one zone.  The base owns the settings, the colouring, the caption, the hover
// lines and the drawing.
//
// A subclass declares its own attributes first and then calls declareContourAttributes() in
// its constructor (the editing rows follow the declaration order).

#include "lattice/plotitemframe.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/cube.h"

#include <QColor>
#include <QStringList>

#include <memory>
#include <vector>

namespace voduzavavedur {
class ILattice;
class IZone;
} // namespace voduzavavedur

class PlotItemGridContour : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemGridContour(QObject* parent = nullptr);
    ~PlotItemGridContour() override;

    // ---- what a subclass supplies ----
    // The variable names joined by ",".
    virtual QString variableNames() const = 0;
    // One label per variable with its unit for the unit system, joined by ",".
    virtual QString variableLabels(bool imperial) const = 0;
    // The component names joined by ",".
    virtual QString componentNames() const = 0;
    // The zone's value for the selected variable and component, in display units (NaN: the
    // zone is not drawn).
    virtual double zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) = 0;
    // Whether the selected variable has components.
    virtual bool hasComponents() const = 0;
    // True to contour the sub-lattice's export grid, false for the lattice's.
    virtual bool usesSubLattice() const = 0;

    // ---- the selection and limits ----
    int contourBy() const;
    int component() const;
    double lowerLimit() const;
    double upperLimit() const;
    // The model description's oil-field switch as the last build took it.
    bool unitFlag() const { return unitFlag_; }
    // The colouring of the values.
    const didodave::AttContour& contour() const { return *contour_; }

    // A drawn face: the grid index of its zone, its value and its centre (display units).
    struct FaceRecord {
        qint64 gridIndex = -1;
        double value = 0.0;
        kavoro::DVect centre;
    };
    const plotitems::ObjectMap<FaceRecord>& objectMap() const { return objects_; }
    // The zones the last build drew.
    int zonesDrawn() const { return zonesDrawn_; }

    // The corners of a zone box, numbered as the faces use them: corner k takes the upper x
    // bound when bit 1 of k is set, the upper y bound with bit 0, the upper z bound with bit 2.
    static kavoro::DVect corner(const kavoro::Cube<double>& box, int k);
    // The six faces (lower x, upper x, upper y, lower y, lower z, upper z) by corner numbers.
    static const int kFaces[6][4];

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // The editing rows; the component row is enabled while the variable has components.
    void addControls(QWidget* content) override;
    // The first variable and its first component again; the limits stay.
    void reset() override;
    // A cut plane closes every cut zone with its section in the zone's colour.
    bool usesCutPlanes() const override { return true; }
    void addSections(const didodave::CPPlane& plane, didodave::DisplayItem& sections) const override;

protected:
    // Declares "Lower Limit", "Upper Limit", "Variable Name", "  Component" and the colour
    // contour's attributes; the subclass's constructor calls it after its own attributes.
    void declareContourAttributes();
    void build(didodave::DisplayItem& display) override;
    void attributeChanged(didodave::Attribute* attribute) override;
    // The contour base's block; a subclass adds its own after it.
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    static QString entry(const QString& list, int index);

    didodave::Attribute* lower_ = nullptr;      // owned by the item
    didodave::Attribute* upper_ = nullptr;      // owned by the item
    didodave::Attribute* contourBy_ = nullptr;  // owned by the item
    didodave::Attribute* component_ = nullptr;  // owned by the item
    std::unique_ptr<didodave::AttContour> contour_;
    // The zones the last build drew: their corners (display units) and colour, for sections.
    struct DrawnZone {
        kavoro::DVect corners[8];
        QColor fill;
    };
    std::vector<DrawnZone> drawnZones_;
    bool unitFlag_ = false;
    plotitems::ObjectMap<FaceRecord> objects_;
    int zonesDrawn_ = 0;

public slots:
    void setContourBy(int);
    void setComponent(int);
    void setLowerLimit(const double&);
    void setUpperLimit(const double&);

signals:
    void contourByChanged(int);
    void componentChanged(int);
    // Whether the selected variable has components (after each change of the variable).
    void componentActive(bool);
    void lowerLimitChanged(const double&);
    void upperLimitChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemGridContour;
} // namespace plotitems
