#pragma once
// Sub-lattice spring forces: the springs of the sub-lattice zones as lines between their end
// nodes, coloured by the same force values, filters, range, caption and hover lines as the
// lattice's spring forces.  Two switches choose whether the springs of active zones, of
// inactive zones or of both are drawn.

#include "lattice/plotitemspringforce.h"

class PlotItemSbSpringForce : public PlotItemSpringForce {
    Q_OBJECT
public:
    explicit PlotItemSbSpringForce(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemSbSpringForce";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB-Spring Forces"); }
    QString keyword() const override { return QStringLiteral("sb-springforces"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Spring Forces")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemSbSpringForce(parent); }

    // Whether the springs of a zone of that activation state are drawn: active zones only,
    // inactive zones only, or every zone when both switches are on or both are off.
    static bool drawsZone(bool plotActive, bool plotInactive, bool zoneActive);

protected:
    void collectSprings(const plotitems::ModelRead& read, const Settings& settings) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* plotActive_;    // owned by the item
    didodave::Attribute* plotInactive_;  // owned by the item

public slots:
    void setForceType(int i);
    void setHasJoint(bool b);
    void setExcludeBrokenSprings(bool b);
    void setDeltaCurrentStored(bool b);
    void setLowerLimit(const double&);
    void setUpperLimit(const double&);
    void setPlotActive(bool b) { plotActive_->setValue(b); }
    void setPlotInactive(bool b) { plotInactive_->setValue(b); }

signals:
    void forceTypeChanged(int);
    void hasJointChanged(bool);
    void excludeBrokenSpringsChanged(bool);
    void deltaCurrentStoredChanged(bool);
    void lowerLimitChanged(const double&);
    void upperLimitChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbSpringForce;
} // namespace plotitems
