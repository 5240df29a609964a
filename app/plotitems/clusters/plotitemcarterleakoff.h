#pragma once
// Carter leak-off at the fluid nodes: one marker at every active fluid node, coloured by the
// time leak-off started there or by the volume leaked off so far.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotitemCarterLeakoff : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotitemCarterLeakoff(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotitemCarterLeakoff"); }
    QString displayName() const override { return QStringLiteral("Carter leak-off"); }
    QString keyword() const override { return QStringLiteral("cleakoff"); }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Carter offsets")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotitemCarterLeakoff(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // 0 the time leak-off started (s), 1 the volume leaked off.
    int displayType() const;
    bool usesSameSize() const;

    struct Record {
        qint64 sequence = 0;
        qint32 nodeId = 0;
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* displayType_;
    didodave::Attribute* usesSameSize_;
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setUsesSameSize(bool);
    void setDisplayType(int);

signals:
    void displayTypeChanged(int);
    void usesSameSizeChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotitemCarterLeakoff;
} // namespace plotitems::clusters
