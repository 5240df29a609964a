#pragma once
// Compass axes turned by the model azimuth: arrows towards global north, east and up drawn in
// the model's coordinates at the low corner of what the page shows (as every axes item draws
// its axes), so the user sees how the model lies against the geographic directions.  Only the model description's azimuth is read;
// the item follows changes of the description.

#include "plendor005_64/plotitemaxes.h"

class PlotitemGlobalCoordinates : public didodave::PlotItemAxes {
    Q_OBJECT
public:
    explicit PlotitemGlobalCoordinates(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotitemGlobalCoordinates"); }
    QString displayName() const override { return QStringLiteral("Global Coordinates Axes"); }
    QString keyword() const override { return QStringLiteral("globalcoord"); }
    QStringList treeNames() const override { return {QStringLiteral("Misc/Global Coordinates Axes")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotitemGlobalCoordinates(parent); }
    // Cut planes leave the compass whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    // The azimuth of the last build (degrees, clockwise from north), or NaN when there was no
    // model description.
    double azimuth() const { return azimuth_; }
    // The compass: north, east and up arrows of the given length from origin, north turned
    // azimuth degrees anticlockwise from the model's y axis (the model is turned clockwise).
    static void addCompass(didodave::DisplayItem& display, const kavoro::DVect& origin, double length, double azimuth);
    // North (red), east (green) and up (blue) for that azimuth.
    static AxisSet compassAxes(double azimuth);

protected:
    void build(didodave::DisplayItem& display) override;
    // The compass of the last build's azimuth; none without a model description.
    bool currentAxes(AxisSet& axes) const override;
    // An "N" beyond the north arrow's head.
    void addMarks(didodave::DisplayItem& display, const kavoro::DVect& origin, double length,
                  const AxisSet& axes) const override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    static void addNorthMark(didodave::DisplayItem& display, const kavoro::DVect& origin, double length,
                             const AxisSet& axes);

    double azimuth_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotitemGlobalCoordinates;
} // namespace plotitems::clusters
