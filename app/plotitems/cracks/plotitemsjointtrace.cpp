/*
 * Draws a point at the middle of each joint spring, coloured and switched on or off through a list
 * of labels. The labels are not fixed: a build creates them as it meets joint sets or flag states,
 * so the list belongs to one choice of property. A separate member remembers which property that
 * was; changing the property empties the list, and both restore paths set list and member
 * together. Points, pick points and records are added together, so a pick number is also a record
 * index.
 */
#include "plotitemsjointtrace.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "crackmodel.h"

#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/streamcheck.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"

#include <QSignalBlocker>

namespace plotitems::cracks {

using didodave::Attribute;
using namespace voduzavavedur;

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::ModelRead;
using plotitems::cracks::Attribute;
using plotitems::cracks::springMidpoint;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

PlotItemsJointTrace::PlotItemsJointTrace(QObject* parent)
    : PlotItem(parent),
      usesColor_(addBool(QStringLiteral("Use color"), false)),
      property_(addChoice(QStringLiteral("Property"), QString::fromLatin1(kPropertyChoices).split(QLatin1Char(',')), 0)),
      labels_(QStringLiteral("Colors"), this) {
    // Editing a label's colour or switch has to redraw the item. The same connection is why code
    // that changes the list as a whole blocks its signals first.
    connect(&labels_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    followKernel(this);
    announceSetting(this, usesColor_, &PlotItemsJointTrace::usesColorChanged);
    announceSetting(this, property_, &PlotItemsJointTrace::propertyChanged);
}

void PlotItemsJointTrace::setUsesColor(bool value) { usesColor_->setValue(value); }

void PlotItemsJointTrace::setProperty(int value) { property_->setValue(value); }

PlotItemsJointTrace::~PlotItemsJointTrace() = default;

didodave::PlotItem* PlotItemsJointTrace::clone(QObject* parent) const { return new PlotItemsJointTrace(parent); }

// Comparing with the remembered property means that a notice for an unchanged property keeps the
// labels, along with the colours and switches set on them.
void PlotItemsJointTrace::attributeChanged(Attribute* attribute) {
    // Another property makes other labels, created afresh by the next build.
    if (attribute == property_ && property_->toInt() != listProperty_) {
        listProperty_ = property_->toInt();
        // Emptying the list would otherwise request a regeneration of its own, before the base
        // class has handled the attribute change.
        const QSignalBlocker blocker(&labels_);
        labels_.clear();
    }
    PlotItem::attributeChanged(attribute);
}

void PlotItemsJointTrace::build(didodave::DisplayItem& display) {
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const int n = lattice->getSpringCount();
    const int property = property_->toInt();
    const bool usesColor = usesColor_->toBool();
    // Label indices met so far, so that the common labels are not looked up by text per spring.
    int uniform = -1, flagSet = -1, flagClear = -1;
    for (int i = 0; i < n; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        // Returns at once, but the points already added stay, together with their records.
        if (!read.allowed()) return;
        if (spring == nullptr || !spring->isJoint()) continue;
        int label;
        if (property == 0) {
            if (usesColor) {
                // Joint ids count from 0 and labels from 1, so id 2 becomes "Joint Set 3". The
                // number of sets is not known beforehand, so this case is looked up by text for
                // each spring.
                label = labels_.findOrCreateLabel(QStringLiteral("Joint Set %1").arg(spring->getJointId() + 1));
            } else {
                // Without colour all joints share the label of the first set, and so its colour
                // and switch as well.
                if (uniform < 0) uniform = labels_.findOrCreateLabel(QStringLiteral("Joint Set %1").arg(1));
                label = uniform;
            }
        } else {
            const quint32 bit = property == 1 ? kSlippedFlag : kOpenFlag;
            const bool set = (spring->getFlags() & bit) != 0;
            // A reference, so that the assignment below fills the slot for this state and later
            // springs in the same state skip the text lookup.
            int& cached = set ? flagSet : flagClear;
            if (cached < 0) {
                const QString text = property == 1 ? (set ? QStringLiteral("Has slipped") : QStringLiteral("Has not slipped"))
                                                   : (set ? QStringLiteral("Open") : QStringLiteral("Closed"));
                cached = labels_.findOrCreateLabel(text);
            }
            label = cached;
        }
        // Tested after the label has been found or created, so a switched-off label stays in the
        // list and can be switched on again. The spring gets no point, pick point or record, which
        // keeps the three in step.
        if (!labels_.getBool(label)) continue;
        const kavoro::DVect p = springMidpoint(*lattice, *spring, read.fieldUnits);
        display.addPoint(p, labels_.getColor(label));
        display.addPickPoint(p);
        records_.push_back({qint32(records_.size()) + 1, qint32(label)});
    }
}

void PlotItemsJointTrace::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    static const char* const kTitles[] = {"Uniform", "Slip State", "Open State"};
    const int property = property_->toInt();
    // The index is checked before it reaches the array; a value outside 0 to 2 adds no title.
    if (property >= 0 && property < 3) legend.add(painter, QString::fromLatin1(kTitles[property]), 2, true);
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemsJointTrace::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // This is the position of the label in the list plus one, not the spring's id: points that
    // share a label show the same number.
    if (r.key != 0) lines << QStringLiteral("Joint %1").arg(r.label + 1);
    return lines;
}

void PlotItemsJointTrace::addControls(QWidget* content) {
    PlotItem::addControls(content);
    // The label list is not one of the attributes, so its editor gets a row of its own below the
    // standard ones.
    auto* list = new didodave::AttributeWidget(labels_.name(), content);
    list->addStretchTool(1);
    list->addContentWidget(labels_.createEditor(list));
    list->setOpen(true);
}

void PlotItemsJointTrace::describeLayout(didodave::SaveLayout& layout) {
    // The colour list, with the property its labels were made for, has no place in the block
    // and stays in the framework's.
    layout.block(QString::fromLatin1(kTypeName), 1)
        .value(usesColor_)
        .value(property_, 1)
        .keep(
            [this](QDataStream& stream) {
                // The property goes first and the labels after it. The reader below takes them in
                // the same order, so the two must change together.
                stream << qint32(listProperty_);
                labels_.save(stream);
            },
            [this](QDataStream& stream) {
                qint32 property = 0;
                stream >> property;
                didodave::checkStream(stream, QString::fromLatin1(kTypeName));
                const didodave::SaveLayout::Apply list = didodave::SaveLayout::colorsReader(&labels_)(stream);
                // Nothing in the item changes until this function runs. It captures copies, since
                // the locals of the reader no longer exist by then.
                return didodave::SaveLayout::Apply([this, property, list] {
                    {
                        // Keeps the refilled list from requesting a regeneration while the
                        // remembered property still belongs to the old labels.
                        const QSignalBlocker blocker(&labels_);
                        list();
                    }
                    // Once this matches the restored labels, a later notice for that same property
                    // does not clear them.
                    listProperty_ = property;
                });
            });
}

void PlotItemsJointTrace::restoreEarlierContents(QDataStream& stream) {
    // The block object stays in scope for the whole method, so the reads below happen within its
    // lifetime.
    didodave::RestoreBlock block(stream, QString::fromLatin1(kTypeName), 1);
    qint32 property = 0;
    stream >> property;
    // Checked before the list is touched. Unlike the reader above, this path restores the labels
    // straight into the item, with no separate apply step.
    didodave::checkStream(stream, QString::fromLatin1(kTypeName));
    {
        const QSignalBlocker blocker(&labels_);
        labels_.restore(stream);
    }
    listProperty_ = property;
}
