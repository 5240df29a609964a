/*
 * Draws the nodes of the active sub-lattice zones as points coloured by material label. build()
 * chooses the nodes, either from each zone's own node list or from its faces, and hands them to
 * one local function that filters, labels, draws and records them. The choice by group and the
 * label text come from PlotItemsMaterial::nodeLabel(), so this item follows its rules. records_
 * has one entry per drawn point, in drawing order, and the hover line depends on that.
 */
#include "plotitemsbmaterial.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "common/modelread.h"
#include "lattice/plotitemsmaterial.h"

#include "export/runningmodelview.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <stdexcept>

namespace plotitems {

namespace {
const QString kSbMaterialBlock = QStringLiteral("PlotItemSbMaterial");
constexpr qint32 kSbMaterialVersion = 2;
constexpr double kSbMaterialPointSize = 3.0;
// The order here and in kSelections must match the enums DisplayType and FaceSelection, since
// build() compares the chosen index with their values.
const QStringList kTypes = {QStringLiteral("zone"), QStringLiteral("face")};
const QStringList kSelections = {QStringLiteral("all"), QStringLiteral("active"), QStringLiteral("inactive")};

// Gives an empty string for an index outside the list, so the caption can be built from whatever
// value is stored.
QString entry(const QStringList& list, int index) { return index >= 0 && index < list.size() ? list[index] : QString(); }
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::entry;
using plotitems::followKernel;
using plotitems::kernel;
using plotitems::kSbMaterialBlock;
using plotitems::kSbMaterialPointSize;
using plotitems::kSbMaterialVersion;
using plotitems::kSelections;
using plotitems::kTypes;
using plotitems::ModelRead;

PlotItemSbMaterial::PlotItemSbMaterial(QObject* parent) : PlotItem(parent), labels_(QStringLiteral("Materials"), this) {
    displayActive_ = addChoice(QStringLiteral("Active"), kSelections, AllFaces);
    displayType_ = addChoice(QStringLiteral("Type"), kTypes, Zone);
    plotSeam_ = addBool(QStringLiteral("Plot Seam"), true);
    plotMaterial_ = addBool(QStringLiteral("Plot Material"), true);
    plotExcavation_ = addBool(QStringLiteral("Plot Excavation"), true);
    // An edit of the colour list also emits the item's own changed(), ahead of the request for a
    // new build.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    followKernel(this);
    announceSetting(this, displayType_, &PlotItemSbMaterial::displayTypeChanged);
    announceSetting(this, displayActive_, &PlotItemSbMaterial::displayActiveChanged);
}

void PlotItemSbMaterial::setDisplayType(int value) { displayType_->setValue(value); }

void PlotItemSbMaterial::setDisplayActive(int value) { displayActive_->setValue(value); }

PlotItemSbMaterial::~PlotItemSbMaterial() = default;

void PlotItemSbMaterial::build(didodave::DisplayItem& display) {
    records_.clear();
    display.setPointSize(kSbMaterialPointSize);
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IGrid* grid = kernel()->getSubLatticeGrid();
    // The material names come from the sub-lattice, whose node indices are the grid's.
    const voduzavavedur::ILattice* sub = voduzavavedur::RunningModelView::of(kernel()->facade()).subLattice;
    if (grid == nullptr || sub == nullptr) return;
    const int type = displayType_->toInt();
    if (type != Zone && type != Face) return;
    const int selection = displayActive_->toInt();
    // The flags are passed by position: seam, material, excavation.
    const PlotItemsMaterial::Groups shown{plotSeam_->toBool(), plotMaterial_->toBool(), plotExcavation_->toBool()};
    QString label;

    // One node of zone z: drawn under its label when its group and its label are on.
    const auto treat = [&](const voduzavavedur::IZoneSB& zone, int z, int gridIndex, int number) {
        const voduzavavedur::INode* node = nullptr;
        try {
            node = zone.getNode(unsigned(gridIndex));
        } catch (const std::out_of_range&) {
            return;
        }
        if (node == nullptr) return;
        const char* name = sub->getNodeMaterialName(gridIndex);
        if (!PlotItemsMaterial::nodeLabel(node->getFlags(), name, *read.data, shown, label)) return;
        // The label is created before its switch is tested, so a material that is switched off
        // still has its entry in the list and can be switched on again.
        const int index = labels_.findOrCreateLabel(label);
        if (!labels_.getBool(index)) return;
        // The position is requested in the display unit directly, so no scale factor is applied
        // afterwards.
        const kavoro::DVect p = node->getPosition(read.fieldUnits);
        display.addPoint(p, labels_.getColor(index));
        display.addPickPoint(p);
        // The name can be null; the record then holds an empty string.
        records_.push_back({z, number, float(p.x()), float(p.y()), float(p.z()),
                            name != nullptr ? QString::fromLatin1(name) : QString()});
    };

    for (int z = 0; z < grid->getZoneCount(); ++z) {
        if (!read.allowed()) break;
        const auto* zone = dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(z));
        // Inactive zones are left out whatever the "Active" choice says: that choice selects among
        // the faces of active zones, not among zones.
        if (zone == nullptr || !zone->isActive()) continue;
        if (type == Zone) {
            // The zone's list maps a place to a grid index. If place 3 holds grid index 57, node
            // 57 is drawn and the hover line calls it Node 3; in the type "face" the same node is
            // called Node 57.
            for (int j = 0; j < zone->getNodeCount(); ++j) treat(*zone, z, zone->getNodeIndex(j), j);
            continue;
        }
        for (unsigned f = 0; f < 6; ++f) {
            const voduzavavedur::IFace* face = zone->getFace(f);
            if (face == nullptr) continue;
            // "active" keeps boundary faces, "inactive" keeps the others, and "all" passes both
            // tests.
            if ((selection == BoundaryFaces && !face->isBoundary()) || (selection == InnerFaces && face->isBoundary()))
                continue;
            // The nodes the face lists on this zone's side; a node on several faces is drawn
            // once per face.
            const QVector<int>* nodes = face->getOtherSide(zone);
            if (nodes == nullptr) continue;
            for (int k : *nodes) treat(*zone, z, k, k);
        }
    }
}

void PlotItemSbMaterial::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter,
               QStringLiteral("%1 - %2").arg(entry(kTypes, displayType_->toInt()), entry(kSelections, displayActive_->toInt())),
               2, true);
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemSbMaterial::processMouseOver(int objectNumber) const {
    // The base class's lines come first, and they are all that is returned when the number has no
    // record.
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    lines << QStringLiteral("Zone %1, Node %2, %3").arg(r.zone).arg(r.node).arg(r.material);
    // The position line keeps its fourth marker: no value is given for it.
    lines << QStringLiteral("Pos = %1,%2,%3 - %4")
                 .arg(double(r.x), 0, 'g', -1)
                 .arg(double(r.y), 0, 'g', -1)
                 .arg(double(r.z), 0, 'g', -1);
    return lines;
}

void PlotItemSbMaterial::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(QStringLiteral("Colors"), content);
    row->addContentWidget(labels_.createEditor(row));
    row->setOpen(true);
}

// Excavation comes before material here, unlike in the constructor. Keep the sequence as it is: it
// describes the saved block, not the order of the controls.
void PlotItemSbMaterial::describeLayout(didodave::SaveLayout& layout) {
    // The materials' colour list has no place in the block and stays in the framework's.
    layout.block(kSbMaterialBlock, kSbMaterialVersion)
        .value(plotSeam_)
        .value(plotExcavation_)
        .value(plotMaterial_)
        .value(displayType_, 1)
        .value(displayActive_, 2)
        .keep(&labels_);
}

void PlotItemSbMaterial::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kSbMaterialBlock, kSbMaterialVersion);
    // Read after the block has been opened on the same stream; the version is not consulted, so
    // the colour list is restored in each case.
    labels_.restore(stream);
}
