#pragma once
// Spring length: one point at the midpoint of every spring of the running lattice whose length
// lies strictly between two cut-offs, coloured by that length.  Broken and intact springs are
// treated alike.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotItemSpringLength : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSpringLength(QObject* parent = nullptr);
    ~PlotItemSpringLength() override;

    static constexpr const char* kTypeName = "PlotItemSpringLength";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    struct Record {
        std::int64_t sequence = 0;      // 1 for the first point of a build
        float x1 = 0, y1 = 0, z1 = 0;   // first end node
        float x2 = 0, y2 = 0, z2 = 0;   // second end node
        float length = 0;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* minCutoff_;  // owned by the item
    didodave::Attribute* maxCutoff_;
    std::unique_ptr<didodave::AttContour> contour_;
    std::vector<Record> records_;
    std::vector<kavoro::DVect> points_;  // midpoints, kept between builds for their capacity

public slots:
    void setMinCutoff(const double& d);
    void setMaxCutoff(const double& d);

signals:
    void minCutoffChanged(const double&);
    void maxCutoffChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSpringLength;
} // namespace plotitems
