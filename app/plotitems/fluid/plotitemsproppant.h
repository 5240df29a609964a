#pragma once
// Items that colour one point at each active fluid joint by a proppant quantity: proppant
// concentration (areal, or volume fraction), the stress on the proppant pack, and the propped
// fracture conductivity.  All three offer the filters "Connected" (the joint's crack carries
// an active fluid joint) and, with it, "By cluster" (an end node of the crack lies on a
// connectivity path).

#include "fluidcommon.h"

namespace voduzavavedur {
class IFJoint;
class ILattice;
class ISpring;
} // namespace voduzavavedur

namespace plotitems {

class ProppantPointsItem : public ContourPointsItem {
public:
    explicit ProppantPointsItem(QObject* parent = nullptr);

protected:
    // What one pass knows besides the joint.
    struct Pass {
        ModelRead read;
        const voduzavavedur::ILattice* lattice = nullptr;
        double density = 0.0;  // proppant density in display units
    };
    void build(didodave::DisplayItem& display) override;
    // Whether the joint (active, with its crack) is drawn, and its value.
    virtual bool jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint, const voduzavavedur::ISpring* crack,
                            double& value) const = 0;
    // The caption's filter words: "Connected microcracks", " by cluster".
    QString filterText() const;
    // The id a hover shows (the joint's id plus one).
    QString hoverId(int objectNumber) const { return QString::number(recordId(objectNumber) + 1); }

    // Adds "By cluster", shown only while "Connected" is on.
    void addByCluster();

    didodave::Attribute* connected_;  // owned by the item
    didodave::Attribute* byCluster_;  // owned by the item
};

} // namespace plotitems

class PlotItemsProppantConcentration : public plotitems::ProppantPointsItem {
    Q_OBJECT
public:
    explicit PlotItemsProppantConcentration(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsProppantConcentration"); }
    QString displayName() const override { return QStringLiteral("Proppant Concentration"); }
    QString keyword() const override { return QStringLiteral("proppantConc"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Proppant Concentration")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsProppantConcentration(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

protected:
    bool jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint, const voduzavavedur::ISpring* crack,
                    double& value) const override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* capMaxVolFraction_;  // owned by the item
    didodave::Attribute* cutoff_;             // owned by the item: unit of the shown value
    didodave::Attribute* lowerTime_;          // owned by the item: s
    didodave::Attribute* upperTime_;          // owned by the item: s
    didodave::Attribute* displayType_;        // owned by the item: 0 concentration, 1 volume fraction

public slots:
    void setConnected(bool b);
    void setCapMaxVolFraction(bool b);
    void setByCluster(bool b);
    void setDisplayType(int);
    void setLowerCreationTime(const double& d);
    void setUpperCreationTime(const double& d);
    void setCutoffValue(const double& d);

signals:
    void connectedChanged(bool);
    void capMaxVolFractionChanged(bool);
    void byClusterChanged(bool);
    void displayTypeChanged(int);
    void lowerCreationTimeChanged(const double& d);
    void upperCreationTimeChanged(const double& d);
    void cutoffValueChanged(const double& d);
};

class PlotItemsProppantStress : public plotitems::ProppantPointsItem {
    Q_OBJECT
public:
    explicit PlotItemsProppantStress(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsProppantStress"); }
    QString displayName() const override { return QStringLiteral("Proppant Stress"); }
    QString keyword() const override { return QStringLiteral("proppantstress"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Proppant Stress")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsProppantStress(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

protected:
    bool jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint, const voduzavavedur::ISpring* crack,
                    double& value) const override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

public slots:
    void setConnected(bool b);
    void setByCluster(bool b);

signals:
    void connectedChanged(bool);
    void byClusterChanged(bool);
};

class PlotItemFractureConductivity : public plotitems::ProppantPointsItem {
    Q_OBJECT
public:
    explicit PlotItemFractureConductivity(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemFractureConductivity"); }
    QString displayName() const override { return QStringLiteral("Fracture Conductivity"); }
    QString keyword() const override { return QStringLiteral("fractconduct"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Propped Fracture Conductivity")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemFractureConductivity(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

protected:
    bool jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint, const voduzavavedur::ISpring* crack,
                    double& value) const override;
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* useThisCap_;   // owned by the item
    didodave::Attribute* apertureCap_;  // owned by the item: in with oil-field units, else m

public slots:
    void setConnected(bool b);
    void setByCluster(bool b);
    void setUseThisCap(bool);
    void setApertureCap(const double&);
    void setUseThisCapEnabled(bool b);

signals:
    void connectedChanged(bool);
    void byClusterChanged(bool);
    void useThisCapChanged(bool);
    void apertureCapChanged(const double&);
    void useThisCapEnabled(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsProppantConcentration;
using ::PlotItemsProppantStress;
using ::PlotItemFractureConductivity;
} // namespace plotitems
