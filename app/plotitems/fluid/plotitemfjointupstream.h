#pragma once
// Fluid joint upstream, a monitoring aid: for every active fluid node with an upstream fluid
// node, an arrow from the node towards its upstream node, of unit length or scaled by the
// node's fluid pressure, coloured by its length.  The caption counts the arrows; hovering
// shows the two node numbers.

#include "fluidcommon.h"

#include "plendor005_64/attlist.h"

class PlotItemFJointUpstream : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemFJointUpstream(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemFJointUpstream"); }
    QString displayName() const override { return QStringLiteral("Fluid joint upstream"); }
    QString keyword() const override { return QStringLiteral("fjupstream"); }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Fluid Joint Upstream")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemFJointUpstream(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;
    // Cut planes leave the arrows whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    // One arrow: the node's and its upstream node's ids, its start and its vector.
    struct Record {
        qint64 id = 0, upstreamId = 0;
        kavoro::DVect start, vector;
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* useScale_;  // owned by the item
    std::unique_ptr<didodave::AttContour> contour_;
    didodave::AttList labels_;
    std::vector<Record> records_;

public slots:
    void setUseScale(bool);

signals:
    void useScaleChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemFJointUpstream;
} // namespace plotitems
