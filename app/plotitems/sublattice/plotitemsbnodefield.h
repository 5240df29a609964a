#pragma once
// Arrows on the nodes of the sub-lattice grid: one arrow per node (neither excavated nor
// flagged out) from the node's position along a vector of the node, coloured by the vector's
// magnitude.  Arrows whose magnitude is above the threshold are left out.  The arrows are
// scaled together so that the longest one is a tenth of the nodes' extent, since node
// displacements and velocities are far smaller than the model.  The displacement and the
// velocity fields are its two kinds.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include <vector>

namespace voduzavavedur {
class INode;
}

namespace plotitems {

class PlotItemSbNodeField : public didodave::PlotItem {
public:
    // One drawn arrow: the node's index in the grid's node list plus 1 and its vector.
    struct Record {
        quint64 node = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return contour_; }
    // The model length of an arrow of magnitude 1 in the last build.
    double arrowScale() const { return scale_; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

protected:
    // name: the item's display name, which its legend label and the label's switch carry.
    PlotItemSbNodeField(QObject* parent, const QString& name, const QString& thresholdName);
    void build(didodave::DisplayItem& display) override;
    // The node's vector in the display unit.
    virtual kavoro::DVect vectorOf(const voduzavavedur::INode& node, bool fieldUnits) const = 0;
    // The caption line of the unit, and the word of the hover line.
    virtual QString unitLine(bool fieldUnits) const = 0;
    virtual QString hoverWord() const = 0;

    // The vectors' own state in a saved item: their label's switch and their colour contour.
    QList<didodave::Attribute*> vectorSettings() const;

    didodave::Attribute* field_;  // owned by the item: the legend label's switch
    didodave::Attribute* threshold_;

private:
    didodave::AttContour contour_;
    std::vector<Record> records_;
    double scale_ = 0.0;
};

} // namespace plotitems

class PlotItemSbDisplacementField : public plotitems::PlotItemSbNodeField {
    Q_OBJECT
public:
    explicit PlotItemSbDisplacementField(QObject* parent = nullptr);
    static constexpr const char* kTypeName = "PlotItemSbDisplacementField";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB-Displacement Field"); }
    QString keyword() const override { return QStringLiteral("sb-dispField"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Displacement Field")}; }
    PlotItem* clone(QObject* parent) const override;

protected:
    kavoro::DVect vectorOf(const voduzavavedur::INode& node, bool fieldUnits) const override;
    QString unitLine(bool fieldUnits) const override;
    QString hoverWord() const override { return QStringLiteral("Displacement"); }
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* type_;  // owned by the item: 0 relative, 1 total

public slots:
    void setDisplacementThreshold(const double& d);
    void setDispType(int i);

signals:
    void displacementThresholdChanged(const double&);
    void dispTypeChanged(int);
};

class PlotItemSbVelocityField : public plotitems::PlotItemSbNodeField {
    Q_OBJECT
public:
    explicit PlotItemSbVelocityField(QObject* parent = nullptr);
    static constexpr const char* kTypeName = "PlotItemSbVelocityField";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB-Velocity Field"); }
    QString keyword() const override { return QStringLiteral("sb-velocityField"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Velocity Field")}; }
    PlotItem* clone(QObject* parent) const override;

protected:
    kavoro::DVect vectorOf(const voduzavavedur::INode& node, bool fieldUnits) const override;
    QString unitLine(bool fieldUnits) const override;
    QString hoverWord() const override { return QStringLiteral("Velocity"); }
    void describeLayout(didodave::SaveLayout& layout) override;

public slots:
    void setVelocityThreshold(const double& d);

signals:
    void velocityThresholdChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbDisplacementField;
using ::PlotItemSbVelocityField;
} // namespace plotitems
