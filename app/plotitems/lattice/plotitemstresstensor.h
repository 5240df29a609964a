#pragma once
// Stress tensor: the principal stresses of the lattice on the zones of the export grid.  From
// every zone's centre up to three segments, one along each principal axis, as long as its
// principal value (pointing against the axis for a negative one), coloured by length.  A window
// on the length and three switches choose what is drawn; "Current minus Stored" draws the
// change of stress since the spring forces were last stored.

#include "arrowfield.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotItemStressTensor : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemStressTensor(QObject* parent = nullptr);
    ~PlotItemStressTensor() override;

    static constexpr const char* kTypeName = "PlotItemStressTensor";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    // The attribute rows, with the three component switches under "Components" and the
    // magnitude window under "Range Values".
    void addControls(QWidget* content) override;
    QStringList processMouseOver(int objectNumber) const override;

    struct Record {
        std::uint64_t number = 0;  // running number; the first segment of a build carries 2
        float value = 0;           // the principal value (Pa or psi)
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }
    // Drawn length per unit of stress: the "Segment scale" when set, else the automatic one,
    // under which the longest segment of the last build is half the shortest zone edge long.
    double drawScale() const;
    // The shortest edge of the zones of the last build (display length unit; 0 without zones).
    double zoneEdge() const { return zoneEdge_; }
    // Shows or hides the principal component 0, 1 or 2 ("Sigma1" to "Sigma3").
    void setPrincipalComponent(int component, bool on);

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* currentMinusStored_;  // owned by the item
    didodave::Attribute* sigma_[3];
    didodave::Attribute* maximum_;
    didodave::Attribute* minimum_;
    didodave::Attribute* scale_;
    std::unique_ptr<didodave::AttContour> contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;
    plotitems::ArrowField segments_;
    double zoneEdge_ = 0.0;

public slots:
    void setDeltaCurrentStored(bool b);
    void setMaxVal(const double&);
    void setMinVal(const double&);
    void setPlotComponent1(bool b) { setPrincipalComponent(0, b); }
    void setPlotComponent2(bool b) { setPrincipalComponent(1, b); }
    void setPlotComponent3(bool b) { setPrincipalComponent(2, b); }

signals:
    void maxValChanged(const double&);
    void minValChanged(const double&);
    void deltaCurrentStoredChanged(bool);
    void plotComponentSigma1Changed(bool);
    void plotComponentSigma2Changed(bool);
    void plotComponentSigma3Changed(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemStressTensor;
} // namespace plotitems
