#pragma once
// Spring state: every spring of the running lattice as a line between its end nodes, coloured
// by the set of state flags it carries, spelled out as a label ("UNBREAKABLE JOINT " ...).  Each
// label is an entry of the item's colour list, where the user switches it on or off and picks
// its colour; springs without any flag (the empty label) start hidden.

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {
class ISpring;
}

class PlotItemSpringState : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSpringState(QObject* parent = nullptr);
    ~PlotItemSpringState() override;

    static constexpr const char* kTypeName = "PlotItemSpringState";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

    // The label of a spring: the texts of every state test that holds, in a fixed order, each
    // ending in a blank; kNoStateLabel when none holds.
    static QString stateLabel(const voduzavavedur::ISpring& spring);
    static constexpr const char* kNoStateLabel = "NO STATE FLAG ";

    struct Record {
        std::int64_t id = 0;         // the spring's identifier
        float x = 0, y = 0, z = 0;  // midpoint of the end nodes
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }
    const didodave::AttList& labels() const { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList labels_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSpringState;
} // namespace plotitems
