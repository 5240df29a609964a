#pragma once
// The matrix pore pressure that the sub-lattice springs carry: a point coloured by pressure at
// the middle of every sub-lattice spring whose pressure lies above a threshold, optionally only
// broken or only intact springs.  The hover line gives the spring and its pressure.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemSbSpringPressure : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSbSpringPressure(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemSbSpringPressure";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Broken Spring Pressure"); }
    QString keyword() const override { return QStringLiteral("brksprpress"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Pore Pressure")}; }
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    // One drawn point: running number (from 1), spring id + 1 and the pressure shown.
    struct Record {
        quint64 number = 0;
        int id = 0;
        float pressure = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return contour_; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* threshold_;  // owned by the item; display unit (Pa or psi)
    didodave::Attribute* state_;      // owned by the item; 0 all, 1 broken, 2 intact
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setPressureThreshold(const double& d);
    void setSpringState(int);

signals:
    void pressureThresholdChanged(const double&);
    void springStateChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbSpringPressure;
} // namespace plotitems
