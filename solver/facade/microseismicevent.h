#pragma once
// One microseismic event measured in the field and imported into a dataset: where it
// happened, when, how strong it was and during which stage.  The solver facade keeps the
// imported events with their reference time and stores them in the model-state file; the
// program's plot item draws them.

#include "ostrel005_64/vect.h"

#include <QDateTime>

#include <memory>

namespace voduzavavedur {

class Archive;

class MicroseismicEvent {
public:
    // Position (0, 0, 0), a null date-time, amplitude 0, stage 0.
    MicroseismicEvent();
    MicroseismicEvent(const kavoro::DVect& position, const QDateTime& dateTime, const double& amplitude,
                      const int& stage);
    // A copy with a position of its own.
    MicroseismicEvent(const MicroseismicEvent& other);
    // Copies the four values into this event's existing position; assigning an event to itself
    // changes nothing.
    const MicroseismicEvent& operator=(const MicroseismicEvent& other);
    ~MicroseismicEvent();

    // Model coordinates, m.
    const kavoro::DVect& pos() const { return *position_; }
    const QDateTime& dateTime() const { return dateTime_; }
    // The strength of the event as imported.
    const double& amp() const { return amplitude_; }
    // The number of the stage during which the event was recorded.
    const int& stage() const { return stage_; }

    // Copies x, y and z into the event's position.
    void setPos(const kavoro::DVect& position) { *position_ = position; }
    void setDateTime(const QDateTime& dateTime) { dateTime_ = dateTime; }
    void setAmp(const double& amplitude) { amplitude_ = amplitude; }
    void setStage(const int& stage) { stage_ = stage; }

    // Sends one debug message: x , y , z, the quoted date-time text, the amplitude and the
    // stage, each followed by a blank, the numbers with six significant digits.
    void dump() const;
    // Writes or reads the event's record of the model-state file: the position, the date-time,
    // the amplitude and the stage.  The archive is a copy sharing the caller's stream.
    void archive(Archive ar);

private:
    // Owned, never null and never shared: copies and assignments copy the coordinates, so no
    // event sees another's position change.  No move operations, so that a moved-from event
    // still has its position.
    std::unique_ptr<kavoro::DVect> position_;
    QDateTime dateTime_;
    double amplitude_ = 0.0;
    int stage_ = 0;
};

} // namespace voduzavavedur
