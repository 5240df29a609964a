#pragma once
// Narrow openings: a marker at the middle of every spring of the main lattice that carries a
// fluid joint and whose aperture is below a threshold, coloured by that aperture.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemGap : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemGap(QObject* parent = nullptr);
    ~PlotItemGap() override;

    static constexpr const char* kTypeName = "PlotItemGap";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Gap"); }
    QString keyword() const override { return QStringLiteral("gap"); }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Gap")}; }
    PlotItem* clone(QObject* parent) const override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // Cut planes leave the markers whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    const didodave::AttContour& contour() const { return contour_; }
    // One per marker: a sequence number from 1, the spring's id and its aperture (in or m).
    struct Record {
        qint64 key = 0;
        quint32 springId = 0;
        float aperture = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* threshold_;
    didodave::Attribute* sameSize_;
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setGapThreshold(const double& d);
    void setUsesSameSize(bool);

signals:
    void gapThresholdChanged(const double&);
    void usesSameSizeChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemGap;
} // namespace plotitems::cracks
