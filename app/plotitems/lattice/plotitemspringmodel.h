#pragma once
// Spring model: every spring of the running lattice as a line between its end nodes, coloured
// by the model it follows: its flat-joint contacts ("Flat joint, 3 contact(s)"), the name of its
// spring-model plug-in, or "Default Model".  Each group is an entry of the colour list.

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {
class ISpring;
}

class PlotItemSpringModel : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSpringModel(QObject* parent = nullptr);
    ~PlotItemSpringModel() override;

    static constexpr const char* kTypeName = "PlotItemSpringModel";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // The spring drawn as that object.
    didodave::PickObject getPickObject(int objectNumber) const override;
    void addControls(QWidget* content) override;

    // The group of a spring: flat-joint contacts first, then its plug-in's name.
    static QString groupLabel(const voduzavavedur::ISpring& spring);

    // The identifier plus 1 of every drawn spring, in drawing order.
    const std::vector<std::uint64_t>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList labels_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<std::uint64_t> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSpringModel;
} // namespace plotitems
