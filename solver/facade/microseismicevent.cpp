/*
 * Gives events value semantics around a heap-held position and moves them to and from the
 * model-state file. Loading starts from a default-constructed event, whose already allocated
 * position receives the coordinates that are read.
 */
#include "facade/microseismicevent.h"

#include "facade/archive.h"

#include <QDebug>

namespace voduzavavedur {

MicroseismicEvent::MicroseismicEvent() : position_(std::make_unique<kavoro::DVect>()) {}

MicroseismicEvent::MicroseismicEvent(const kavoro::DVect& position, const QDateTime& dateTime,
                                     const double& amplitude, const int& stage)
    : position_(std::make_unique<kavoro::DVect>(position)), dateTime_(dateTime), amplitude_(amplitude),
      stage_(stage) {}

// Written out because the unique_ptr member would otherwise delete the copy; the load loop appends
// events by copy.
MicroseismicEvent::MicroseismicEvent(const MicroseismicEvent& other)
    : position_(std::make_unique<kavoro::DVect>(*other.position_)), dateTime_(other.dateTime_),
      amplitude_(other.amplitude_), stage_(other.stage_) {}

const MicroseismicEvent& MicroseismicEvent::operator=(const MicroseismicEvent& other) {
    // Writing through the existing pointer keeps references from pos() valid; they then show the
    // new coordinates.
    if (this != &other) {
        *position_ = *other.position_;
        dateTime_ = other.dateTime_;
        amplitude_ = other.amplitude_;
        stage_ = other.stage_;
    }
    return *this;
}

MicroseismicEvent::~MicroseismicEvent() = default;

void MicroseismicEvent::dump() const {
    // Built here rather than item by item on the debug stream, whose trailing blank handling
    // differs between framework versions: the text keeps the blank after every item.
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    const kavoro::DVect& p = *position_;
    const QString text = number(p.x()) + QStringLiteral(" , ") + number(p.y()) + QStringLiteral(" , ") +
                         number(p.z()) + QStringLiteral("   \"") + dateTime_.toString() + QStringLiteral("\"   ") +
                         number(amplitude_) + QStringLiteral("   ") + QString::number(stage_) + QLatin1Char(' ');
    // Without noquote the debug stream would quote the whole text and escape the quotes around the
    // date-time.
    qDebug().noquote().nospace() << text;
}

// The same calls save and load, so their order is the record layout. A changed field also changes
// kMinEventRecordBytes, now 24 + 9 + 8 + 4 = 45.
void MicroseismicEvent::archive(Archive ar) {
    Archive::archiveVector3(ar, *position_);
    Archive::archiveQDateTime(ar, dateTime_);
    Archive::archiveDouble(ar, amplitude_);
    Archive::archiveInt(ar, stage_);
}

} // namespace voduzavavedur
