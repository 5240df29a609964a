/*
 * Draws the microseismic events held by the solver facade, without opening a read of the model.
 * The reference date and time lives as text in an attribute; two helpers convert it, and the
 * colouring, the edit field, the mouse-over text and the saved block go through them. A build
 * finds the scale, then computes a value and a record per event, then draws, because colours need
 * the complete value range. Event list, values, records and pick points run in parallel, so one
 * index serves them all.
 */
#include "plotitemsacousticemissionimported.h"

#include "common/settingsignals.h"

#include "crackmodel.h"

#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"
#include "plendor005_64/streamcheck.h"

#include "facade/latticeinterface.h"
#include "facade/microseismicevent.h"

#include <QDateTimeEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace plotitems::cracks {

using namespace voduzavavedur;

namespace {

// The pointer can be null, and both users here, the constructor and the build, test it before use.
const LatticeInterface* facade() { return LatticeInterface::me_; }

// Writes with the same format that referenceDateTime parses, so a valid date survives the trip
// through text to the millisecond. An invalid date becomes an empty text.
QString formatDateTime(const QDateTime& t) {
    return t.toString(QString::fromLatin1(PlotItemsAcousticEmissionImported::kDateTimeFormat));
}

} // namespace

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::cracks::autoScaleFactor;
using plotitems::cracks::choiceText;
using plotitems::cracks::facade;
using plotitems::cracks::formatDateTime;
using voduzavavedur::LatticeInterface;
using voduzavavedur::MicroseismicEvent;

// The facade's reference time is copied into the text when the item is constructed. A clone is
// built the same way, so it starts from the facade's time and not from the reference set in the
// item it was cloned from.
PlotItemsAcousticEmissionImported::PlotItemsAcousticEmissionImported(QObject* parent)
    : PlotItem(parent),
      reference_(addText(QStringLiteral("Date/Time Reference"),
                         facade() != nullptr ? formatDateTime(facade()->microseismicEventReferenceTime()) : QString())),
      colorBy_(addChoice(QStringLiteral("ColorBy"), QString::fromLatin1(kColorByChoices).split(QLatin1Char(',')), 0)),
      autoScale_(addBool(QStringLiteral("Automatic scale"), true)),
      scaleFactor_(addDouble(QStringLiteral("Scale factor"), 1.0, 0.0, DBL_MAX)),
      contour_(*this) {
    map_ = new didodave::AttMap(*this);
    autoScale_->setHelp(QStringLiteral("Sizes the largest sphere to a fortieth of the events' extent"));
    scaleFactor_->setHelp(QStringLiteral("Multiplies the sphere radii when the scale is not automatic"));
    followKernel(this);
    announceSetting(this, colorBy_, &PlotItemsAcousticEmissionImported::colorByChanged);
}

void PlotItemsAcousticEmissionImported::setColorBy(int value) { colorBy_->setValue(value); }

PlotItemsAcousticEmissionImported::~PlotItemsAcousticEmissionImported() = default;

void PlotItemsAcousticEmissionImported::reset() { resetSetting(colorBy_, 0); }

didodave::PlotItem* PlotItemsAcousticEmissionImported::clone(QObject* parent) const {
    return new PlotItemsAcousticEmissionImported(parent);
}

QDateTime PlotItemsAcousticEmissionImported::referenceDateTime() const {
    return QDateTime::fromString(reference_->toText(), QString::fromLatin1(kDateTimeFormat));
}

void PlotItemsAcousticEmissionImported::setReferenceDateTime(const QDateTime& dateTime) {
    reference_->setValue(formatDateTime(dateTime));
}

void PlotItemsAcousticEmissionImported::addControls(QWidget* content) {
    for (didodave::Attribute* a : attributes()) {
        // The other attributes get their standard row. The reference would get a plain one too, so
        // it is taken out here and given a date and time field under the attribute's own name.
        if (a != reference_) {
            didodave::AttributeWidget::forAttribute(a, content);
            continue;
        }
        auto* row = new didodave::AttributeWidget(a->label(), content);
        row->setObjectName(a->name());
        QDateTimeEdit* edit = row->addDateTimeTool(referenceDateTime(), QString::fromLatin1(kDateTimeFormat));
        row->addStretchTool(1);
        // Field and attribute are tied both ways. An edit in the field writes the text, the
        // attribute then reports a change, and the handler below stops because the field already
        // shows that time.
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &PlotItemsAcousticEmissionImported::setReferenceDateTime);
        // Using the field as the context object drops this connection when the field is destroyed,
        // so the captured pointer is not used after that.
        connect(a, &didodave::Attribute::valueChanged, edit, [this, edit] {
            const QDateTime t = referenceDateTime();
            // A text that does not parse leaves the field on its last date and does not clear it.
            if (!t.isValid() || t == edit->dateTime()) return;
            // Without the blocker, setting the field would emit dateTimeChanged and write the
            // attribute again from inside its own change notice.
            const QSignalBlocker block(edit);
            edit->setDateTime(t);
        });
    }
}

void PlotItemsAcousticEmissionImported::build(didodave::DisplayItem& display) {
    records_.clear();
    contour_.resetData();
    const LatticeInterface* f = facade();
    const QVector<MicroseismicEvent>* events = f != nullptr ? f->microseismicEvents() : nullptr;
    if (events == nullptr || events->isEmpty()) return;
    // Starting from the lowest double lets a list of purely negative amplitudes yield its true
    // maximum. The list is known to hold at least one event at this point.
    double largest = -DBL_MAX;
    kavoro::Cube<double> box;
    for (const MicroseismicEvent& e : *events) {
        largest = std::max(largest, e.amp());
        // The extent is taken from the positions as imported; the map is applied later, when the
        // spheres are placed.
        box.expandToInclude(e.pos());
    }
    if (autoScale_->toBool()) {
        const double length = box.size().mag();
        // One event, or several at the same point, has no extent, and a length of 1 then takes its
        // place.
        scale_ = autoScaleFactor(std::abs(largest), length > 0.0 ? length : 1.0);
    } else {
        scale_ = scaleFactor_->toDouble();
    }
    const QDateTime reference = referenceDateTime();
    const int colorBy = colorBy_->toInt();
    std::vector<double> values;
    values.reserve(std::size_t(events->size()));
    for (const MicroseismicEvent& e : *events) {
        // Signed milliseconds, negative for events before the reference. With an invalid reference
        // Qt returns 0, so all events then share one time value.
        const qint64 offset = reference.msecsTo(e.dateTime());
        // Index 1 colours by seconds, so an offset of 2500 ms becomes 2.5. An index other than 0
        // or 1 falls through to the stage.
        const double value = colorBy == 0 ? e.amp() : colorBy == 1 ? double(offset) / 1000.0 : double(e.stage());
        values.push_back(value);
        contour_.include(value);
        records_.push_back({qint32(records_.size()) + 1, float(e.amp()), offset});
    }
    for (qsizetype i = 0; i < events->size(); ++i) {
        const MicroseismicEvent& e = events->at(i);
        const kavoro::DVect position = map_->transform(e.pos());
        // The radius is proportional to the amplitude, with no constant added: at scale 2 an
        // amplitude of 3 gives radius 6. A zero or negative amplitude gives radius 0, but its pick
        // point is still added, which keeps the numbering aligned.
        didodave::addSphere(display, position, std::max(0.0, scale_ * e.amp()), contour_.color(values[std::size_t(i)]),
                            1);
        display.addPickPoint(position);
    }
}

void PlotItemsAcousticEmissionImported::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    QString line = QStringLiteral("Color by: ") + choiceText(kColorByChoices, colorBy_->toInt());
    if (colorBy_->toInt() == 1) line += QStringLiteral("-secs");
    legend.add(painter, line, 4, true);
    contour_.renderLegend(painter, legend, colorBy_->toInt() == 1 ? QStringLiteral("s") : QString());
}

QStringList PlotItemsAcousticEmissionImported::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // The record holds no absolute time. It is recovered by adding the offset to the reference, so
    // an offset of 90000 shows a time one and a half minutes after it.
    if (r.key != 0)
        lines << QStringLiteral("Magnitude = %1, Time = %2")
                     .arg(double(r.amplitude), 0, 'e', 3)
                     .arg(formatDateTime(referenceDateTime().addMSecs(r.offset)));
    return lines;
}

void PlotItemsAcousticEmissionImported::describeLayout(didodave::SaveLayout& layout) {
    // The reference is a date and time in the block and, as it was typed, a text in the
    // framework's block: the text stays when the block's date and time is the one it reads as
    // (so an unreadable text stays as typed), and follows the block otherwise.
    layout.block(QStringLiteral("PlotItemsAcousticEmissionImported"), 0)
        .value(colorBy_)
        .field([this](QDataStream& stream) { stream << referenceDateTime(); },
               [this](QDataStream& stream) {
                   QDateTime stored;
                   stream >> stored;
                   didodave::checkStream(stream, QStringLiteral("PlotItemsAcousticEmissionImported"));
                   // Reading and applying are separate steps: the value is read and the stream
                   // checked first, and the attribute changes when the returned function runs. The
                   // date is captured by value because the local is gone by then.
                   return didodave::SaveLayout::Apply([this, stored] {
                       if (referenceDateTime() != stored) reference_->setValue(formatDateTime(stored));
                   });
               });
}
