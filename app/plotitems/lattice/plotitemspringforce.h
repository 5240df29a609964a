#pragma once
// Spring forces: every spring of the running lattice as a line between its end nodes, coloured
// by a force of the spring (normal, normal in tension, shear magnitude, or one of its two limit
// forces).  Springs can be limited to those crossing a joint and to intact ones, the force can
// be taken relative to the force stored earlier, and a range of normal force selects which
// springs are drawn.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {
class ILattice;
class ISpring;
}

namespace plotitems {

struct ModelRead;

} // namespace plotitems

class PlotItemSpringForce : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSpringForce(QObject* parent = nullptr);
    ~PlotItemSpringForce() override;

    static constexpr const char* kTypeName = "PlotItemSpringForce";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    // A new item with the default settings.
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    enum ForceType { Normal = 0, NormalTension = 1, Shear = 2, LimitTotal = 3, LimitDifference = 4 };
    // The texts of the "Force" list, by force type.
    static QStringList forceTypeTexts();

    // What decides whether and how a spring is drawn.
    struct Settings {
        int forceType = NormalTension;
        bool hasJoint = false;
        bool excludeBroken = false;
        bool currentMinusStored = false;
        double lowerLimit = -1e30;
        double upperLimit = 1e30;
    };
    // One spring as drawn: end positions (display length unit) and the plotted value.
    struct Sample {
        kavoro::DVect p1, p2;
        double normalForce = 0.0;
        double value = 0.0;
    };
    // Evaluates one spring of lattice under settings (lengths in feet and forces in lbf with
    // fieldUnits); false when the spring is filtered out.
    static bool evaluate(const voduzavavedur::ILattice& lattice, const voduzavavedur::ISpring& spring,
                         const Settings& settings, bool fieldUnits, Sample& out);
    // The same for a spring whose end positions out.p1 and out.p2 the caller has set (a
    // sub-lattice spring's ends are nodes of the sub-lattice grid).
    static bool evaluateAt(const voduzavavedur::ISpring& spring, const Settings& settings, bool fieldUnits,
                           Sample& out);

    // One record per drawn spring, in drawing order (the object number is the index).
    struct Record {
        std::int64_t id = 0;  // the spring's identifier
        float x = 0, y = 0, z = 0;  // midpoint of the end nodes
        float value = 0;
    };
    const std::vector<Record>& records() const { return records_; }
    Settings settings() const;
    const didodave::AttContour& contour() const { return *contour_; }

protected:
    void build(didodave::DisplayItem& display) override;
    // Evaluates the springs of the running model and hands each drawn one to addSpring; the
    // lattice's springs here, a twin's own springs in its override.
    virtual void collectSprings(const plotitems::ModelRead& read, const Settings& settings);
    // Records one drawn spring (its identifier, its end points and its value).
    void addSpring(const voduzavavedur::ISpring& spring, const Sample& sample);
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;
    // The six fields of the spring forces, in their order (force type, has joint, current minus
    // stored, lower and upper limit, exclude broken springs), each from the version given.
    void forceFields(didodave::SaveLayout& layout, const qint32 (&since)[6]);

private:
    didodave::Attribute* forceType_;  // owned by the item, as are the other attributes
    didodave::Attribute* hasJoint_;
    didodave::Attribute* excludeBroken_;
    didodave::Attribute* currentMinusStored_;
    didodave::Attribute* lowerLimit_;
    didodave::Attribute* upperLimit_;
    std::unique_ptr<didodave::AttContour> contour_;  // its attributes follow the item's own
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;
    std::vector<kavoro::DVect> ends_;  // two per record, kept between builds for their capacity

public slots:
    void setForceType(int i);
    void setHasJoint(bool b);
    void setExcludeBrokenSprings(bool b);
    void setDeltaCurrentStored(bool b);
    void setLowerLimit(const double&);
    void setUpperLimit(const double&);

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
using ::PlotItemSpringForce;
} // namespace plotitems
