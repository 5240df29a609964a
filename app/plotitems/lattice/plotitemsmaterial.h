#pragma once
// Uniform material: one marker per node of the running lattice, coloured by the name of the
// node's rock material (each name an entry of the colour list).  Three switches choose the
// groups shown: seam nodes, the other nodes, and excavated nodes, which show under the single
// label "Excavation".  A material the model description does not know shows as
// "invalid Property".

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {
class ModelData;
}

class PlotItemsMaterial : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsMaterial(QObject* parent = nullptr);
    ~PlotItemsMaterial() override;

    static constexpr const char* kTypeName = "PlotItemsMaterial";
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

    // Which groups of nodes are shown: seam nodes, the other nodes, excavated nodes.
    struct Groups {
        bool seams = true;
        bool others = true;
        bool excavated = true;
    };
    // The label a node is shown under, from its flag word and its material name (null: none):
    // "Excavation" for an excavated node, otherwise the name when the description's rock
    // materials hold it, else "invalid Property".  False when the node's group is not shown.
    static bool nodeLabel(std::uint64_t flags, const char* material, const voduzavavedur::ModelData& data,
                          const Groups& shown, QString& label);
    // The node flag bits of seam and excavated nodes, as the solver facade gives them.
    static constexpr std::uint64_t kSeamFlag = 0x20000000;
    static constexpr std::uint64_t kExcavationFlag = 0x40000000;

    struct Record {
        int node = 0;      // the node's index in the lattice
        QString material;  // its material's name (also for excavated nodes)
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* plotSeam_;  // owned by the item
    didodave::Attribute* plotMaterial_;
    didodave::Attribute* plotExcavation_;
    didodave::AttList labels_;
    std::vector<Record> records_;

public slots:
    void setPlotSeam(bool b) { plotSeam_->setValue(b); }
    void setPlotMaterial(bool b) { plotMaterial_->setValue(b); }
    void setPlotExcavation(bool b) { plotExcavation_->setValue(b); }
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsMaterial;
} // namespace plotitems
