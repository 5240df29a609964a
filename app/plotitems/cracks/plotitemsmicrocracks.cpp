/*
 * Draws the springs of the lattice that have cracked as small disks and keeps the colour list
 * under which they are labelled. A build walks the springs, filters them, gives each survivor a
 * label, and then draws all disks in a second step once the gap contour has seen its values. The
 * records filled along the way run parallel to the disks, so hover and picking find a disk's
 * spring by its number. Colour edits travel both ways between the list and GroupColors, and a
 * snapshot of the last seen colours tells an edit made here from one that arrived. The list is
 * tied to the grouping it was made for, both when settings change and when a saved item is
 * restored.
 */
#include "plotitemsmicrocracks.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "crackmodel.h"

#include "common/modelread.h"
#include "common/pickdescribers.h"
#include "fluid/fluidcommon.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/range.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"
#include "plendor005_64/streamcheck.h"

#include "driver/iglobal.h"
#include "fluid/ifjoint.h"
#include "kernel/kernel.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "wellbore/icluster.h"

#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>

namespace plotitems::cracks {

using didodave::Attribute;
using kavoro::DVect;
using namespace voduzavavedur;

namespace {

// The label of a crack for which no grouping setting yields any text.
const QString kDefaultLabel = QStringLiteral("Microcracks");

// The share of a flat joint's contacts whose bond has broken, counted by the low byte of the
// contact state.
int brokenContacts(const IFlatJoint& joint) {
    // Only the low byte decides: a state of 0x100 counts as intact, a state of 0x102 as broken.
    int broken = 0;
    const int count = joint.getContactCount();
    for (int k = 0; k < count; ++k) {
        if ((joint.getContact(k).getState() & 0xff) != 0) ++broken;
    }
    return broken;
}

// Whether a crack of this kind is drawn for the joint type (0 all, 1 flat joints, 2 broken
// springs); brokenCount is the number of broken flat-joint contacts.
bool keptByJointType(int jointType, bool broken, bool flatJoint, int brokenCount) {
    // Under type 0 an unbroken spring still passes if its flat joint has a broken contact. Type 1
    // looks at the contacts alone, so a broken spring without a flat joint is dropped, and type 2
    // looks at the spring alone. A value outside the three choices draws nothing.
    switch (jointType) {
    case 0: return broken || (flatJoint && brokenCount > 0);
    case 1: return flatJoint && brokenCount > 0;
    case 2: return broken;
    default: return false;
    }
}

} // namespace

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::GroupColors;
using plotitems::kernel;
using plotitems::kFeetPerMetre;
using plotitems::ModelRead;
using plotitems::pickOf;
using plotitems::springPickType;
using plotitems::cracks::Attribute;
using plotitems::cracks::brokenContacts;
using plotitems::cracks::choiceText;
using plotitems::cracks::DVect;
using plotitems::cracks::kDefaultLabel;
using plotitems::cracks::keptByJointType;
using voduzavavedur::ICluster;
using voduzavavedur::IFJoint;
using voduzavavedur::IFlatJoint;
using voduzavavedur::ILattice;
using voduzavavedur::INode;
using voduzavavedur::ISpring;
using voduzavavedur::Kernel;
using voduzavavedur::ModelData;
using voduzavavedur::ZvBorehole;

// The defaults are grouping by stage, every joint type, and a creation window from 0 to 1e30,
// which leaves out springs with a negative break time. Both ends of the window can themselves be
// set to negative values.
PlotItemsMicroCracks::PlotItemsMicroCracks(QObject* parent)
    : PlotItem(parent),
      byLayer_(addBool(QStringLiteral("By layer"), false)),
      usesResetCounter_(addBool(QStringLiteral("Use counter"), false)),
      lowerCreationTime_(addDouble(QStringLiteral("Min. Creation Time"), 0.0, -DBL_MAX, DBL_MAX)),
      upperCreationTime_(addDouble(QStringLiteral("Max. Creation Time"), 1e30, -DBL_MAX, DBL_MAX)),
      usesGap_(addBool(QStringLiteral("Use gap"), false)),
      connected_(addBool(QStringLiteral("Connected"), false)),
      groupBy_(addChoice(QStringLiteral("Group by"), QString::fromLatin1(kGroupChoices).split(QLatin1Char(',')), 2)),
      jointType_(addChoice(QStringLiteral("Joint Type"), QString::fromLatin1(kJointTypeChoices).split(QLatin1Char(',')),
                           0)),
      contour_(*this, QStringLiteral("Gap ")),
      colors_(QStringLiteral("Colors"), this) {
    // The key has to match the settings from the start, because attributeChanged compares against
    // it to decide whether the list is out of date.
    listKey_ = currentKey();
    connect(&colors_, &didodave::AttList::changed, this, &PlotItemsMicroCracks::onColorListChanged);
    connect(&GroupColors::instance(), &GroupColors::groupColorChanged, this,
            &PlotItemsMicroCracks::regenerateClusterColors);
    // The labels of another dataset's groups name nothing of this one: the list starts afresh,
    // with the new dataset's groups (and their stored colours) only while the cracks are drawn
    // by group; otherwise the legend would show swatches that no crack is drawn in.
    connect(&GroupColors::instance(), &GroupColors::datasetReplaced, this, [this] {
        {
            // The clearing is kept from onColorListChanged, so the one regeneration asked for
            // below comes after the list is in its final state.
            const QSignalBlocker blocker(&colors_);
            colors_.clear();
        }
        colorSnapshot_.clear();
        if (connected_->toBool() && groupBy_->toInt() != 0) populateColorList();
        requestRegeneration();
    });
    // The range restricts the disks to cracks whose centres it selects.
    enableRange();
    followKernel(this);
    // Only the joint type announces its changes; the other settings regenerate the item
    // silently (their change signals are there for controls that bind to them and are never
    // emitted).
    announceSetting(this, jointType_, &PlotItemsMicroCracks::jointTypeChanged);
}

// The setters only write the attribute. What a change entails, such as emptying the colour list,
// is left to attributeChanged, so a change made through the controls is treated the same way.
void PlotItemsMicroCracks::setUsesResetCounter(bool value) { usesResetCounter_->setValue(value); }

void PlotItemsMicroCracks::setUsesGap(bool value) { usesGap_->setValue(value); }

void PlotItemsMicroCracks::setByLayer(bool value) { byLayer_->setValue(value); }

void PlotItemsMicroCracks::setConnected(bool value) { connected_->setValue(value); }

void PlotItemsMicroCracks::setLowerCreationTime(const double& value) { lowerCreationTime_->setValue(value); }

void PlotItemsMicroCracks::setUpperCreationTime(const double& value) { upperCreationTime_->setValue(value); }

void PlotItemsMicroCracks::setGroupBy(int value) { groupBy_->setValue(value); }

void PlotItemsMicroCracks::setJointType(int value) { jointType_->setValue(value); }

PlotItemsMicroCracks::~PlotItemsMicroCracks() = default;

// The values are given by position and must follow the field order of ListKey: counter, layer,
// grouping, joint type.
PlotItemsMicroCracks::ListKey PlotItemsMicroCracks::currentKey() const {
    return {usesResetCounter_->toBool(), byLayer_->toBool(), groupBy_->toInt(), jointType_->toInt()};
}

// The new item starts from the default settings with an empty colour list; nothing of this item's
// state is carried over here.
didodave::PlotItem* PlotItemsMicroCracks::clone(QObject* parent) const { return new PlotItemsMicroCracks(parent); }

// The joint type goes back without the list's renewal a change of it brings (attributeChanged):
// the labels the list holds stay with their colours and switches.
void PlotItemsMicroCracks::reset() { resetSetting(jointType_, 0); }

void PlotItemsMicroCracks::attributeChanged(Attribute* attribute) {
    // A new grouping makes other labels: the list starts afresh (its colours and switches go
    // with it).  Each part of the key is compared on its own, so a restore that sets the
    // grouping the stored list was made for keeps that list.
    bool clear = false;
    // The key is updated together with the decision to clear, so it keeps describing the list that
    // follows. Setting an attribute to the value the key already holds leaves the labels alone.
    if (attribute == usesResetCounter_ && listKey_.counter != usesResetCounter_->toBool()) {
        listKey_.counter = usesResetCounter_->toBool();
        clear = true;
    } else if (attribute == byLayer_ && listKey_.layer != byLayer_->toBool()) {
        listKey_.layer = byLayer_->toBool();
        clear = true;
    } else if (attribute == jointType_ && listKey_.jointType != jointType_->toInt()) {
        listKey_.jointType = jointType_->toInt();
        clear = true;
    } else if (attribute == groupBy_ && listKey_.groupBy != groupBy_->toInt()) {
        listKey_.groupBy = groupBy_->toInt();
        clear = true;
    }
    // The list and its snapshot are emptied together, since a leftover colour in the snapshot
    // would make a new label of the same name look like one the user recoloured.
    if (clear) {
        {
            const QSignalBlocker blocker(&colors_);
            colors_.clear();
        }
        colorSnapshot_.clear();
        // Only a new grouping fills the list at once from the model description. After the other
        // changes the labels come back one by one as the next build meets cracks that need them.
        if (attribute == groupBy_ && groupBy_->toInt() != 0) populateColorList();
    }
    PlotItem::attributeChanged(attribute);
}

// Does nothing without model data. Labels already in the list are kept, because each name is
// looked up before it is created, but their colours are replaced by the stored ones where the
// description has them.
void PlotItemsMicroCracks::populateColorList() {
    const ModelData* data = plotitems::modelData();
    if (data == nullptr) return;
    // The same flag is passed when build names a crack's cluster, so the labels made here are the
    // ones the cracks will ask for.
    const int stageFlag = groupBy_->toInt() == 2 ? 1 : 0;
    // Groups the description keeps no colour for yet, with the colour their new label took.
    QList<QPair<QColor, QString>> unstored;
    {
        // Making the labels is no edit of the user's: no regeneration, no colour broadcast.
        const QSignalBlocker blocker(&colors_);
        for (std::size_t b = 0; b < data->boreholes.size(); ++b) {
            const ZvBorehole& borehole = data->boreholes[b];
            for (std::size_t s = 0; s < borehole.segments.size(); ++s) {
                const std::size_t clusters = borehole.segments[s].clusters.size();
                for (std::size_t c = 0; c < clusters; ++c) {
                    // The key counts from 1: the third cluster of the second segment of the first
                    // borehole is "1-2-3". Several clusters may share one display name, for
                    // instance within a stage, and then share one label and one entry among the
                    // unstored colours.
                    const QString key = QStringLiteral("%1-%2-%3").arg(b + 1).arg(s + 1).arg(c + 1);
                    const QString name = data->clusterDisplayName(key, stageFlag);
                    const int index = colors_.findOrCreateLabel(name);
                    const auto stored = data->clusterColors.constFind(name);
                    if (stored != data->clusterColors.constEnd())
                        colors_.setColor(index, QColor(stored->red, stored->green, stored->blue, stored->alpha));
                    else if (std::none_of(unstored.begin(), unstored.end(), [&](const auto& u) { return u.second == name; }))
                        unstored.append({colors_.getColor(index), name});
                }
            }
        }
    }
    // The snapshot has to be current before the broadcast below. Each broadcast also reaches this
    // item through regenerateClusterColors, which finds the colour already in place and returns.
    takeColorSnapshot();
    // The description keeps them from now on, so the other items showing a group draw it in the
    // colour this list gave it.
    for (const auto& [color, name] : unstored) GroupColors::instance().setGroupColor(color, name);
}

// Colours are kept by label text and not by index, so they can still be matched after the list has
// been emptied and filled in another order.
void PlotItemsMicroCracks::takeColorSnapshot() {
    colorSnapshot_.clear();
    for (int i = 0; i < colors_.count(); ++i) colorSnapshot_.insert(colors_.text(i), colors_.getColor(i));
}

void PlotItemsMicroCracks::onColorListChanged() {
    // Labels whose colour the user changed go to every item showing that group.
    QList<QPair<QColor, QString>> recoloured;
    // A label missing from the snapshot is new, not recoloured, and is not broadcast. The changes
    // are collected first and sent later because the broadcast can come back into this object
    // while the list is being walked.
    for (int i = 0; i < colors_.count(); ++i) {
        const auto seen = colorSnapshot_.constFind(colors_.text(i));
        if (seen != colorSnapshot_.constEnd() && *seen != colors_.getColor(i))
            recoloured.append({colors_.getColor(i), colors_.text(i)});
    }
    // Renewed before the broadcast, so that a further change signal during it does not find the
    // same edits again and send them a second time.
    takeColorSnapshot();
    for (const auto& [color, name] : recoloured) GroupColors::instance().setGroupColor(color, name);
    requestRegeneration();
}

void PlotItemsMicroCracks::onClusterColorChanged(const QColor& c, int index) {
    // An index outside the list or an invalid colour is ignored. An accepted colour is set without
    // blocking signals, so the list's change signal can carry it on to onColorListChanged.
    if (index < 0 || index >= colors_.count() || !c.isValid()) return;
    colors_.setColor(index, c);
}

void PlotItemsMicroCracks::regenerateClusterColors(const QColor& color, const QString& name) {
    const int index = colors_.find(name);
    // Names this list does not hold are ignored, and an equal colour ends the round trip of a
    // broadcast that began here.
    if (index < 0 || colors_.getColor(index) == color) return;
    // The snapshot takes the colour before the list does. In the opposite order onColorListChanged
    // would see a difference, take it for the user's edit and broadcast it again.
    colorSnapshot_.insert(name, color);
    colors_.setColor(index, color);
}

// Collects the cracks first and draws them afterwards, because the contour's palette depends on
// the gaps of all drawn cracks.
void PlotItemsMicroCracks::build(didodave::DisplayItem& display) {
    // The results of the last build are dropped before anything can return early, so a build
    // without a readable model leaves no records that match no disk.
    records_.clear();
    rangeCandidates_.clear();
    contour_.resetData();
    ModelRead read;
    if (!read.begin()) return;
    ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const bool imperial = read.fieldUnits;
    // Kept so that the legend and hover name the unit the gaps were read in, even if the model's
    // units switch changes before the next build.
    fieldUnits_ = imperial;
    const bool usesGap = usesGap_->toBool();
    const bool connected = connected_->toBool();
    const bool counter = usesResetCounter_->toBool();
    const bool layer = byLayer_->toBool();
    const int groupBy = groupBy_->toInt();
    const int jointType = jointType_->toInt();
    const double lower = lowerCreationTime_->toDouble();
    const double upper = upperCreationTime_->toDouble();
    // Both ends count as inside; a NaN on either side filters nothing.
    const auto inWindow = [lower, upper](double t) { return !(lower > t || t > upper); };
    const int n = lattice->getSpringCount();

    // With "Use gap" the widest crack of the window gets the lattice resolution as radius.
    double scale = 1.0;
    if (usesGap) {
        // The largest aperture is taken over all broken springs of the window, before the joint
        // type, connection, range and label filters. Narrowing those filters therefore does not
        // rescale the disks that remain, and the widest disk on show may be smaller than the
        // resolution.
        double largest = DBL_MIN;
        for (int i = 0; i < n; ++i) {
            const ISpring* spring = lattice->getSpring(i);
            if (spring == nullptr || !inWindow(spring->getBreakTime())) continue;
            if (!read.allowed()) return;
            if (spring->isBroken()) largest = std::max(largest, spring->getAperture(imperial));
        }
        // With a resolution of 0.5 and a largest aperture of 0.002 the scale is 250, so a crack of
        // aperture 0.001 gets a radius of 0.25. The aperture's unit cancels, as both passes read
        // it in the same one. If no aperture exceeds 1e-6 the scale stays 1, which avoids dividing
        // by a value near zero.
        if (largest > 1e-6) scale = read.global->getResolution() / largest;
    }

    // What the drawing step needs of one crack, at the same index as its entry in records_.
    struct Crack {
        DVect centre, normal;
        double radius;
        int label;
    };
    std::vector<Crack> cracks;
    const Kernel* kernel = plotitems::kernel();
    int defaultIndex = -1;  // the index of the plain label, found once
    const didodave::RangeReadClaim rangeClaim(getRange());
    for (int i = 0; i < n; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (spring == nullptr || !inWindow(spring->getBreakTime())) continue;
        const bool broken = spring->isBroken();
        const IFlatJoint* flat = spring->getFlatJoint();
        if (!broken && flat == nullptr) continue;
        // Contacts are counted only for the joint types that use them. With type 2 the count stays
        // 0, so no breakage percentage enters the label even if the spring has a flat joint.
        const int brokenCount = flat != nullptr && (jointType == 0 || jointType == 1) ? brokenContacts(*flat) : 0;
        if (!keptByJointType(jointType, broken, flat != nullptr, brokenCount)) continue;
        // A connected crack is one whose fluid joint a perforation cluster reached.
        if (connected && !plotitems::isFluidSpring(lattice, spring)) continue;
        // Stopping here keeps the cracks collected so far, and they are still drawn below. The
        // first pass returns instead, as a scale from part of the springs would be of no use.
        if (!read.allowed()) break;

        const int index1 = int(spring->getNode1Index());
        const int index2 = int(spring->getNode2Index());
        const DVect end1 = lattice->getNodePosition(index1, imperial);
        const DVect end2 = lattice->getNodePosition(index2, imperial);
        DVect centre = spring->getCrackPosition(imperial);
        // A crack position of exactly (0, 0, 0) is taken as not set, and the middle of the spring
        // stands in for it.
        if (centre.x() == 0.0 && centre.y() == 0.0 && centre.z() == 0.0) centre = (end1 + end2) * 0.5;
        // Added before both the range test and the label switch, so the candidates also include
        // cracks whose label is turned off.
        rangeCandidates_.append(centre);
        if (!getRange()->contains(centre)) continue;
        DVect normal = end2 - end1;
        const double length = normal.mag();
        // If both ends coincide the normal stays a zero vector instead of being divided by zero.
        if (length != 0.0) normal = normal / length;

        // The parts come in a fixed order and are joined with hyphens: 3 broken contacts of 8 with
        // counter 2 give "FJ 37.50 % broken-Counter 2". Each distinct text is a label of its own,
        // so changing the wording or order here would detach cracks from the labels of a stored
        // list.
        QStringList parts;
        // A count above 0 means that the flat joint exists and has at least one contact, so
        // neither the pointer nor the division needs a check of its own.
        if (brokenCount > 0)
            parts << QStringLiteral("FJ %1 % broken").arg(brokenCount * 100.0 / flat->getContactCount(), 0, 'f', 2);
        if (counter) parts << QString::number(spring->getCounter()).prepend(QStringLiteral("Counter "));
        if (layer && kernel != nullptr) {
            // The layer is that of the spring's first end alone. Without a node object it is
            // looked up by position, read with the units flag off whatever units are being
            // displayed.
            const INode* node = lattice->getNode(index1);
            parts << (node != nullptr ? kernel->getLayer(node, false)
                                      : kernel->getLayer(lattice->getNodePosition(index1, false), false));
        }
        // Grouping applies only to connected cracks; with "Connected" off the setting has no
        // effect on labels. A fluid joint without a cluster goes under "no group", so its crack is
        // still drawn.
        if (connected && groupBy != 0) {
            const IFJoint* fluid = spring->getFJoint();
            const ICluster* cluster = fluid != nullptr ? fluid->getCluster() : nullptr;
            parts << (cluster != nullptr ? read.data->clusterDisplayName(cluster->getPrintableIndex(), groupBy == 2 ? 1 : 0)
                                         : QStringLiteral("no group"));
        }
        int label;
        if (parts.isEmpty()) {
            if (defaultIndex < 0) defaultIndex = colors_.findOrCreateLabel(kDefaultLabel);
            label = defaultIndex;
        } else {
            label = colors_.findOrCreateLabel(parts.join(QLatin1Char('-')));
        }
        // Tested after the label is found or created, so that a switched-off label stays in the
        // list and can be switched on again.
        if (!colors_.getBool(label)) continue;

        // The radius is worked out in the lattice's own units and converted to feet once, after
        // either way of computing it, whereas the positions were already read in display units.
        double radius = lattice->getSpringResolution(*spring);
        double gap = 0.0;
        if (usesGap) {
            gap = spring->getAperture(imperial);
            radius = gap * scale;
        }
        if (imperial) radius *= kFeetPerMetre;
        // From here on nothing may skip the crack: cracks and records_ must grow together, since
        // the drawing loop and the pick functions use one index for both.
        cracks.push_back({centre, normal, radius, label});
        Record r;
        // Numbering starts at 1 because hover and picking treat an id of 0 as an empty record.
        r.id = qint64(records_.size()) + 1;
        for (int k = 0; k < 3; ++k) {
            r.end1[k] = float(end1[k]);
            r.end2[k] = float(end2[k]);
        }
        r.gap = gap;
        r.spring = spring->getId();
        records_.push_back(r);
        // Only gaps of cracks that are really drawn extend the contour, so hidden labels and
        // cracks outside the range do not stretch its colours.
        if (usesGap) contour_.include(gap);
    }

    // The factor 6 matches the last argument of addDisk below; change the two together.
    display.reserve(0, int(cracks.size()) * 6, 0);
    // Fetched only now, when every gap has been included; an earlier palette would not span all
    // the values.
    const didodave::ContourScale palette = contour_.scale();
    for (std::size_t k = 0; k < cracks.size(); ++k) {
        const Crack& c = cracks[k];
        const QColor color = usesGap ? palette.color(records_[k].gap) : colors_.getColor(c.label);
        didodave::addDisk(display, c.centre, c.normal, c.radius, color, 6);
        // One pick point per disk, in the order of records_, is what lets an object number serve
        // as an index there.
        display.addPickPoint(c.centre);
    }
}

void PlotItemsMicroCracks::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    // With the grouping at 0 the line stays plain "Connected microcracks"; the cluster or stage is
    // named only when it takes part in the labels.
    if (connected_->toBool()) {
        QString line = QStringLiteral("Connected microcracks");
        if (groupBy_->toInt() == 1) line += QStringLiteral(" by cluster");
        if (groupBy_->toInt() == 2) line += QStringLiteral(" by stage");
        legend.add(painter, line, 2, true);
    }
    legend.add(painter, QStringLiteral("Joint Type: ") + choiceText(kJointTypeChoices, jointType_->toInt()), 4, true);
    // With "Use gap" the disks take their colours from the contour, so its legend replaces that of
    // the label list, although the labels still switch cracks on and off.
    if (usesGap_->toBool())
        contour_.renderLegend(painter, legend, fieldUnits_ ? QStringLiteral("in") : QStringLiteral("m"));
    else
        colors_.renderLegend(painter, legend);
}

QStringList PlotItemsMicroCracks::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // A number that fits no record leaves just the lines of the base class.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.id == 0) return lines;
    lines << kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.end1[0], r.end1[1], r.end1[2], r.end2[0],
                           r.end2[1], r.end2[2]);
    if (usesGap_->toBool())
        lines << QStringLiteral("Gap = %1 %2").arg(r.gap, 0, 'g', -1).arg(fieldUnits_ ? QStringLiteral("in")
                                                                                       : QStringLiteral("m"));
    return lines;
}

didodave::PickObject PlotItemsMicroCracks::getPickObject(int objectNumber) const {
    // An empty pick object is the answer for a number outside the last build. Otherwise the pick
    // refers to the spring by its identifier, not by its index in the lattice.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    const Record& r = records_[std::size_t(objectNumber)];
    return r.id == 0 ? didodave::PickObject{} : pickOf(std::int64_t(r.spring), springPickType());
}

void PlotItemsMicroCracks::addControls(QWidget* content) {
    // The grouping row shows only while "Connected" is on, since it groups connected cracks.
    for (Attribute* a : attributes()) {
        didodave::AttributeWidget* row = didodave::AttributeWidget::forAttribute(a, content);
        if (a == groupBy_) {
            row->setVisible(connected_->toBool());
            // The row is the context of the connection, so the connection ends with the row when
            // the controls are destroyed.
            connect(connected_, &Attribute::valueChanged, row, [row](const QVariant& v) { row->setVisible(v.toBool()); });
        }
    }
    auto* list = new didodave::AttributeWidget(colors_.name(), content);
    list->addStretchTool(1);
    list->addContentWidget(colors_.createEditor(list));
    list->setOpen(true);
}

void PlotItemsMicroCracks::describeLayout(didodave::SaveLayout& layout) {
    // The disks' own state: the gap contour's settings, the colour list and the grouping the
    // list was made for, so that restoring that grouping keeps the list.
    const QString disks = QStringLiteral("DI2Disks");
    const QList<Attribute*> gap = contour_.settings();
    layout.block(QString::fromLatin1(kTypeName), 8)
        .field(
            [this, disks, gap](QDataStream& stream) {
                didodave::SaveBlock block(stream, disks, 0);
                didodave::writeSettings(stream, QList<const Attribute*>(gap.cbegin(), gap.cend()));
                colors_.save(stream);
                // The integers are written as qint32 for a fixed width in the stream, and the
                // order of the four values must stay that of the read below.
                stream << listKey_.counter << listKey_.layer << qint32(listKey_.groupBy) << qint32(listKey_.jointType);
            },
            [this, disks, gap](QDataStream& stream) {
                didodave::RestoreBlock block(stream, disks, 0);
                const auto values = didodave::readSettings(stream, gap, disks);
                // A scratch list reads through the stored colours first, so this item's own list
                // is untouched until the returned step applies the bytes.
                const QByteArray list = didodave::SaveLayout::takeBytes(stream, [](QDataStream& s) {
                    didodave::AttList scratch(QStringLiteral("Colors"));
                    scratch.restore(s);
                });
                ListKey key;
                qint32 groupBy = 0, jointType = 0;
                stream >> key.counter >> key.layer >> groupBy >> jointType;
                didodave::checkStream(stream, disks);
                block.checkInside();
                key.groupBy = groupBy;
                key.jointType = jointType;
                // The step holds the stream by reference and must run while that stream still
                // exists; the values, list bytes and key are copied into it.
                return didodave::SaveLayout::Apply([this, &stream, values, list, key] {
                    for (const auto& [a, v] : values) a->setValue(v);
                    {
                        // Without the blocker the restored colours would be compared with the old
                        // snapshot and could be broadcast as edits.
                        const QSignalBlocker blocker(&colors_);
                        didodave::SaveLayout::readTaken(stream, list, [this](QDataStream& s) { colors_.restore(s); });
                    }
                    // With the stored key in place, setting the same grouping values afterwards
                    // passes through attributeChanged without emptying the restored list.
                    listKey_ = key;
                    takeColorSnapshot();
                });
            },
            0, gap)
        .value(usesResetCounter_)
        .value(usesGap_, 1)
        .placeholder(0.0, 2)
        .value(byLayer_, 3)
        .value(connected_, 4)
        .placeholder(false, 5)
        .value(jointType_, 6)
        .value(groupBy_, 7)
        .value(lowerCreationTime_, 8)
        .value(upperCreationTime_, 8);
}

// This form holds the key ahead of the colours, the reverse of the order in describeLayout, and
// carries no contour settings, so neither reader can take the other's data.
void PlotItemsMicroCracks::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kTypeName), 8);
    ListKey key;
    qint32 groupBy = 0, jointType = 0;
    stream >> key.counter >> key.layer >> groupBy >> jointType;
    didodave::checkStream(stream, QString::fromLatin1(kTypeName));
    key.groupBy = groupBy;
    key.jointType = jointType;
    {
        const QSignalBlocker blocker(&colors_);
        colors_.restore(stream);
    }
    // As in describeLayout, key and snapshot follow the colours, so that list, key and snapshot
    // describe the same state when the restore ends.
    listKey_ = key;
    takeColorSnapshot();
}
