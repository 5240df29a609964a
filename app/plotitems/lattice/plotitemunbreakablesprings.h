#pragma once
// Unbreakable springs: a flat disk at the midpoint of every unbreakable spring of the running
// lattice, facing along the spring, of radius the spring's resolution, in the colour of the
// label "Unbreakable springs".  An unbreakable spring must never be broken: meeting one that is
// stops the drawing and shows the error in the item's caption.

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <vector>

class PlotItemUnbreakableSprings : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemUnbreakableSprings(QObject* parent = nullptr);
    ~PlotItemUnbreakableSprings() override;

    static constexpr const char* kTypeName = "PlotItemUnbreakableSprings";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

    // The sides of each disk.
    static constexpr int kSides = 8;

    struct Record {
        std::int64_t sequence = 0;     // 1 for the first disk of a build
        float x1 = 0, y1 = 0, z1 = 0;  // first end node
        float x2 = 0, y2 = 0, z2 = 0;  // second end node
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }
    // The error of the last build (a broken unbreakable spring), empty when none.
    const QString& error() const { return error_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList labels_;
    std::vector<Record> records_;
    QString error_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemUnbreakableSprings;
} // namespace plotitems
