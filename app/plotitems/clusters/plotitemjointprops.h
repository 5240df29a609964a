#pragma once
// One property of the pre-existing joints: a point at the middle of every lattice spring that
// crosses a joint, coloured by that joint's friction, tensile strength, cohesion or whether it
// is excluded from sub-lattice creation.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemJointProps : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemJointProps(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemJointProps"); }
    QString displayName() const override { return QStringLiteral("Joint Properties"); }
    QString keyword() const override { return QStringLiteral("jointprop"); }
    // Cut planes leave the points whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Joint Properties")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemJointProps(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // 0 friction, 1 tensile strength, 2 cohesion, 3 excluded from sub-lattice creation.
    int valueType() const;

    struct Record {
        qint32 sequence = 0;
        qint32 springId = 0;  // the spring's identifier plus one
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* valueType_;
    didodave::AttContour contour_;
    std::vector<Record> records_;

public slots:
    void setValueType(int i);

signals:
    void valueTypeChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemJointProps;
} // namespace plotitems::clusters
