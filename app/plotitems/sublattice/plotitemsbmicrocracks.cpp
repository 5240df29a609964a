/*
 * Walks the zones of the sub-lattice grid and turns the springs that pass the label and joint-type
 * tests into disks, adding one pick point and one hover record per disk. A rebuild starts from an
 * empty record list, and edits of the colour list request one. Hovering later finds a record by
 * the number of the object under the mouse, so disks, pick points and records have to stay in
 * step. The caption reads the same joint type and colour list that the disks were drawn from.
 */
#include "plotitemsbmicrocracks.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "common/modelread.h"
#include "driver/iglobal.h"
#include "kernel/kernel.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <stdexcept>

namespace plotitems {

using kavoro::DVect;

namespace {

// The position in this list is the value of the setting: build() tests for 0, 1 and 2, and
// renderCaption() uses the value as an index here. Reordering the words would change what a stored
// value selects, and an added type needs its own case in build(), which draws nothing for other
// values.
const QStringList kJointTypes = QString::fromLatin1("all,flat joints,broken springs").split(QLatin1Char(','));

} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::DVect;
using plotitems::followKernel;
using plotitems::kernel;
using plotitems::kFeetPerMetre;
using plotitems::kJointTypes;
using plotitems::ModelRead;

PlotItemSbMicroCracks::PlotItemSbMicroCracks(QObject* parent) : PlotItem(parent), colors_(QStringLiteral("Colors")) {
    jointType_ = addChoice(QStringLiteral("Joint Type"), kJointTypes, 0);
    // The colour list is a member of its own rather than a setting made by an add call, so its
    // edits are tied to a rebuild here; build() reads both its colours and its label switches.
    connect(&colors_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    map_ = new didodave::AttMap(*this);
    followKernel(this);
    announceSetting(this, jointType_, &PlotItemSbMicroCracks::jointTypeChanged);
}

// Writes to the setting and emits nothing itself; jointTypeChanged is tied to the setting by
// announceSetting() in the constructor.
void PlotItemSbMicroCracks::setJointType(int value) { jointType_->setValue(value); }

void PlotItemSbMicroCracks::reset() { resetSetting(jointType_, 0); }

// The new item starts from the constructor's defaults; joint type, colour list and records are not
// copied here.
didodave::PlotItem* PlotItemSbMicroCracks::clone(QObject* parent) const { return new PlotItemSbMicroCracks(parent); }

// Prints the share with two decimals, so 3 broken of 8 contacts gives "FJ 37.50 % broken". Springs
// whose shares round to the same text share one entry of the colour list.
QString PlotItemSbMicroCracks::flatJointLabel(int broken, int contacts) {
    // The test on contacts also keeps the division below from dividing by zero.
    if (broken <= 0 || contacts <= 0) return QString();
    return QStringLiteral("FJ %1 % broken").arg(broken * 100.0 / contacts, 0, 'f', 2);
}

void PlotItemSbMicroCracks::build(didodave::DisplayItem& display) {
    // Cleared before the early returns, so a build that can't read the model leaves no hover text
    // from the previous one.
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IGrid* grid = kernel()->getSubLatticeGrid();
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (grid == nullptr || lattice == nullptr) return;
    const int type = jointType_->toInt();
    // getSpringResolution() takes no unit flag, unlike getPosition(), so the disk size is
    // converted here to match the positions.
    const double unit = read.fieldUnits ? kFeetPerMetre : 1.0;
    int number = 1;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const auto* zone = dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(z));
        if (zone == nullptr) continue;
        for (const voduzavavedur::ISpring* spring : zone->getSprings()) {
            // Asked again for each spring; on a refusal the disks and records made so far stay,
            // still matching one another.
            if (!read.allowed()) return;
            if (spring == nullptr) continue;
            // Partly broken: a flat joint with broken contacts (looked at for "all" and "flat joints").
            int broken = 0, contacts = 0;
            const voduzavavedur::IFlatJoint* flat = spring->getFlatJoint();
            // With "broken springs" selected the contacts are not counted, so both counts stay 0
            // and the spring gets the empty label even if its flat joint is partly broken.
            if (flat != nullptr && (type == 0 || type == 1)) {
                contacts = flat->getContactCount();
                for (int c = 0; c < contacts; ++c) broken += flat->getContact(c).getState() != 0 ? 1 : 0;
            }
            const int label = colors_.findOrCreateLabel(flatJointLabel(broken, contacts));
            // Switching a label off hides its whole group of disks, whatever the joint type
            // selects.
            if (!colors_.getBool(label)) continue;
            const bool partly = broken > 0;
            // With "all", an unbroken spring with 1 of 4 contacts broken is drawn under "FJ 25.00
            // % broken"; a broken spring without a flat joint is drawn under the empty label.
            const bool drawn = type == 0 ? (spring->isBroken() || partly)
                               : type == 1 ? partly
                               : type == 2 ? spring->isBroken()
                                           : false;
            if (!drawn) continue;
            const voduzavavedur::INode* n1 = nullptr;
            const voduzavavedur::INode* n2 = nullptr;
            // An index that getNode() refuses with std::out_of_range costs just this spring its
            // disk, not the rest of the build.
            try {
                n1 = zone->getNode(unsigned(spring->getNode1Index()));
                n2 = zone->getNode(unsigned(spring->getNode2Index()));
            } catch (const std::out_of_range&) {
                continue;
            }
            if (n1 == nullptr || n2 == nullptr) continue;
            // Both ends are mapped before the centre and the direction are worked out, so the disk
            // lies between the ends as they are drawn and faces along them.
            const DVect p1 = map_->transform(n1->getPosition(read.fieldUnits));
            const DVect p2 = map_->transform(n2->getPosition(read.fieldUnits));
            const DVect centre = (p1 + p2) * 0.5;
            const double size = lattice->getSpringResolution(*spring) * unit;
            didodave::addDisk(display, centre, (p2 - p1).unit(), size, colors_.getColor(label), 6);
            display.addPickPoint(centre);
            // No exit lies between the disk, its pick point and this record, which keeps entry k
            // of records_ on pick point k.
            Record r;
            r.number = number++;
            r.springId = qint64(spring->getId());
            for (std::size_t i = 0; i < 3; ++i) {
                r.end1[i] = float(p1[i]);
                r.end2[i] = float(p2[i]);
            }
            records_.push_back(r);
        }
    }
}

QStringList PlotItemSbMicroCracks::processMouseOver(int objectNumber) const {
    // Numbers without a record, including any number after an empty build, give no hover lines.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    const Record& r = records_[std::size_t(objectNumber)];
    // The record keeps the id as the spring reports it and the text shows it one higher: id 0
    // reads as 1.
    return {QStringLiteral("Spring id = %1 ").arg(r.springId + 1),
            QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)")
                .arg(double(r.end1[0]))
                .arg(double(r.end1[1]))
                .arg(double(r.end1[2]))
                .arg(double(r.end2[0]))
                .arg(double(r.end2[1]))
                .arg(double(r.end2[2]))};
}

void PlotItemSbMicroCracks::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    const int type = jointType_->toInt();
    legend.setAttText(legend.getCaptionAttText());
    // The range test guards the list index; a value outside it leaves the heading without a type
    // name.
    legend.add(painter, QStringLiteral("Joint Type: ") + (type >= 0 && type < kJointTypes.size() ? kJointTypes[type] : QString()),
               4, true);
    // The disks' own caption heads their colour list.
    legend.add(painter, QStringLiteral("Micro Cracks"), 2, true);
    colors_.renderLegend(painter, legend, 2);
}

void PlotItemSbMicroCracks::addControls(QWidget* content) {
    PlotItem::addControls(content);
    // The row is a child of the panel's content and the editor a child of the row, so Qt deletes
    // both along with the panel.
    auto* row = new didodave::AttributeWidget(colors_.name(), content);
    row->setObjectName(colors_.name());
    row->addContentWidget(colors_.createEditor(row));
    row->setOpen(true);
}

void PlotItemSbMicroCracks::describeLayout(didodave::SaveLayout& layout) {
    // The cracks' colour list has no place in the block and stays in the framework's.
    layout.block(QString::fromLatin1(kTypeName), 0).value(jointType_).keep(&colors_);
}

void PlotItemSbMicroCracks::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kTypeName), 0);
    // In the earlier form the colour list is read while the block is open, whereas
    // describeLayout() keeps it out of the block. The joint type is not read here.
    colors_.restore(stream);
}
