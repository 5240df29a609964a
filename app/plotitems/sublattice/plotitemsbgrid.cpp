/*
 * Draws the zones of the sub-lattice grid as outlined quads and answers for them in the hover
 * line, the legend and the cut-plane sections. build() does the reading: it walks the grid once to
 * find the lowest corner and the zone sizes, then again to draw, filling records_ and, in the
 * display type "zone", drawnZones_. processMouseOver() and addSections() read those two lists and
 * do not go back to the model, so they describe the last build. The colour list supplies both the
 * colour and the on/off switch of the two labels, and a change in it requests a new build.
 */
#include "plotitemsbgrid.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "common/boxsections.h"

#include "common/modelread.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace plotitems {

using kavoro::DVect;

namespace {

// The position in this list is the stored value of the display type: 0 takes the extent's box in
// build(), 1 the zone's own face vertices. Reordering the names would change what a stored value
// draws.
const QStringList kDisplayTypes = QString::fromLatin1("zone,face").split(QLatin1Char(','));

// Corner c of a zone box takes the upper x for bit 1, the upper y for bit 0, the upper z for bit 2.
constexpr int kFaces[6][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}, {0, 2, 3, 1}, {4, 5, 7, 6}};

} // namespace

} // namespace plotitems

using plotitems::addBoxSections;
using plotitems::announceSetting;
using plotitems::DVect;
using plotitems::followKernel;
using plotitems::kDisplayTypes;
using plotitems::kernel;
using plotitems::kFaces;
using plotitems::kFeetPerMetre;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemSbGrid::PlotItemSbGrid(QObject* parent) : PlotItem(parent), colors_(QStringLiteral("Colors")) {
    displayType_ = addChoice(QStringLiteral("Display type"), kDisplayTypes, 0);
    active_ = colors_.findOrCreateLabel(QStringLiteral("Active"), QColor(60, 180, 75));
    inactive_ = colors_.findOrCreateLabel(QStringLiteral("Inactive"), QColor(230, 25, 75));
    // Connected after the two labels exist, so creating them does not request a regeneration.
    connect(&colors_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    // The outlines stay opaque; what the item fills is translucent.
    setTransparencyActive(true);
    setTransparency(75);
    followKernel(this);
    announceSetting(this, displayType_, &PlotItemSbGrid::displayTypeChanged);
}

void PlotItemSbGrid::setDisplayType(int value) { displayType_->setValue(value); }

// The copy starts with the constructor's settings; nothing of this item's display type or colours
// is carried over here.
didodave::PlotItem* PlotItemSbGrid::clone(QObject* parent) const { return new PlotItemSbGrid(parent); }

int PlotItemSbGrid::displayType() const { return displayType_->toInt(); }

void PlotItemSbGrid::build(didodave::DisplayItem& display) {
    // Both lists are emptied before the early returns below, so a build that draws nothing leaves
    // no old zones to hover over or to cut.
    records_.clear();
    drawnZones_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IGrid* grid = kernel()->getSubLatticeGrid();
    if (grid == nullptr) return;
    const int type = displayType();
    if (type != 0 && type != 1) return;
    const int zones = grid->getZoneCount();
    // Applied to corners as they are drawn; the index arithmetic below stays in the extents' own
    // unit.
    const double scale = read.fieldUnits ? kFeetPerMetre : 1.0;

    // Grid indices from the zones' lower corners: the grid is regular, so the offset from the
    // lowest corner in zone sizes counts the zones along each axis (from 1).
    DVect lowest(1e300, 1e300, 1e300), size(0.0, 0.0, 0.0);
    for (int i = 0; i < zones; ++i) {
        if (!read.allowed()) return;
        const voduzavavedur::IZone* zone = grid->getZone(i);
        if (zone == nullptr) continue;
        const kavoro::DCube e = zone->getExtent();
        for (std::size_t a = 0; a < 3; ++a) {
            lowest[a] = std::min(lowest[a], e.lower()[a]);
            // The size along an axis comes from the first zone with a positive extent there; later
            // zones do not change it.
            if (size[a] <= 0.0) size[a] = e.size()[a];
        }
    }
    // With a lowest corner at 10 and a zone size of 2, a zone starting at 14 gives (14 - 10) / 2 =
    // 2, hence index 3. Rounding absorbs small floating-point differences that truncation would
    // turn into the index below. An axis on which no zone has a size gives index 1 instead of
    // dividing by zero.
    auto gridIndex = [&](const kavoro::DCube& e, std::size_t a) {
        return size[a] > 0.0 ? int(std::lround((e.lower()[a] - lowest[a]) / size[a])) + 1 : 1;
    };

    for (int i = 0; i < zones; ++i) {
        // Stopping here keeps what is already drawn; records_ still matches it, since each quad
        // and its record are added together.
        if (!read.allowed()) return;
        const voduzavavedur::IZone* zone = grid->getZone(i);
        if (zone == nullptr) continue;
        const auto* sb = dynamic_cast<const voduzavavedur::IZoneSB*>(zone);
        // A zone that is not an IZoneSB counts as active. It is drawn in the display type "zone",
        // but "face" passes over it because it cannot supply face vertices.
        const int label = sb == nullptr || sb->isActive() ? active_ : inactive_;
        if (label < 0 || !colors_.getBool(label)) continue;
        const QColor color = colors_.getColor(label);
        const kavoro::DCube e = zone->getExtent();
        const Record record{quint64(i), gridIndex(e, 0), gridIndex(e, 1), gridIndex(e, 2)};
        // One outlined quad per face, its pick point at the face's middle.
        auto addFace = [&](const DVect* q) {
            // The modulo closes the outline: the edges run 0-1, 1-2, 2-3 and 3-0.
            for (int k = 0; k < 4; ++k) display.addLine(q[k], q[(k + 1) % 4], color);
            // One pick point and one record per face, in the same order, because
            // processMouseOver() uses the object number as the index into records_. With six faces
            // to a zone, object 13 is the second face of the third zone drawn.
            display.addPickPoint((q[0] + q[1] + q[2] + q[3]) / 4.0);
            records_.push_back(record);
        };
        if (type == 0) {
            DVect corners[8];
            for (int c = 0; c < 8; ++c)
                corners[c] = DVect((c & 2) != 0 ? e.x2() : e.x1(), (c & 1) != 0 ? e.y2() : e.y1(),
                                   (c & 4) != 0 ? e.z2() : e.z1()) *
                             scale;
            for (const auto& face : kFaces) {
                const DVect q[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
                addFace(q);
            }
            // The corners are kept already scaled, in the numbering kFaces expects, so that
            // addSections() can cut the box as it was drawn.
            DrawnZone drawn;
            std::copy(std::begin(corners), std::end(corners), std::begin(drawn.corners));
            drawn.color = color;
            drawnZones_.push_back(drawn);
        } else if (sb != nullptr) {
            for (unsigned f = 0; f < 6; ++f) {
                DVect q[4];
                sb->getFaceVertices(f, q);
                for (DVect& v : q) v = v * scale;
                addFace(q);
            }
        }
    }
}

// drawnZones_ is filled in the display type "zone" alone, so "face" yields no sections. Zones
// hidden by their label are missing as well, because build() skips them before storing.
void PlotItemSbGrid::addSections(const didodave::CPPlane& plane, didodave::DisplayItem& sections) const {
    for (const DrawnZone& z : drawnZones_) addBoxSections(plane, z.corners, kFaces, z.color, sections);
}

QStringList PlotItemSbGrid::processMouseOver(int objectNumber) const {
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    const Record& r = records_[std::size_t(objectNumber)];
    // The zone number counts from 0 and the grid indices from 1: a zone 0 at the lowest corner
    // reads "Zone (0) - IJK = (1,1,1)".
    return {QStringLiteral("Zone (%1) - IJK = (%2,%3,%4)").arg(r.zone).arg(r.i).arg(r.j).arg(r.k)};
}

void PlotItemSbGrid::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    const voduzavavedur::ModelData* model = modelData();
    // Without model data the unit is unknown, so the caption ends after the base lines and the
    // scale heading.
    if (model == nullptr) return;
    const int type = displayType();
    const QString name = type >= 0 && type < kDisplayTypes.size() ? kDisplayTypes[type] : QString();
    legend.setAttText(legend.getCaptionAttText());
    const QString unit = model->useFieldUnits ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    legend.add(painter, QStringLiteral("%1 %2").arg(name, unit), 2, true);
    colors_.renderLegend(painter, legend, 2);
}

void PlotItemSbGrid::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(colors_.name(), content);
    row->setObjectName(colors_.name());
    row->addContentWidget(colors_.createEditor(row));
    row->setOpen(true);
}

void PlotItemSbGrid::describeLayout(didodave::SaveLayout& layout) {
    // The grid's colour list has no place in the block and stays in the framework's.
    layout.block(QString::fromLatin1(kTypeName), 1).value(displayType_).keep(&colors_);
}

void PlotItemSbGrid::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kTypeName), 1);
    // A block of version 0 leaves the colour list as it is, and nothing more is read from the
    // stream here.
    if (block.version() >= 1) colors_.restore(stream);
}
