// Imported microseismic events: their values, copies that never share a position, the debug
// line and the record of the model-state file.

#include "facade/archive.h"
#include "facade/microseismicevent.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace microseismic_test {

using namespace voduzavavedur;
using kavoro::DVect;

// The 535 ms are there on purpose: a stored text that stopped at whole seconds would fail the
// round trip's equality check.
const QDateTime kWhen(QDate(2021, 3, 14), QTime(15, 9, 26, 535));

TEST(MicroseismicEvent, ConstructedValues) {
    const MicroseismicEvent none;
    EXPECT_EQ(none.pos(), DVect(0, 0, 0));
    EXPECT_FALSE(none.dateTime().isValid());
    EXPECT_TRUE(none.dateTime().isNull());
    EXPECT_EQ(none.amp(), 0.0);
    EXPECT_EQ(none.stage(), 0);

    const MicroseismicEvent event(DVect(1.5, 2.0, -3.0), kWhen, 0.25, 4);
    EXPECT_EQ(event.pos(), DVect(1.5, 2.0, -3.0));
    EXPECT_EQ(event.dateTime(), kWhen);
    EXPECT_EQ(event.amp(), 0.25);
    EXPECT_EQ(event.stage(), 4);

    // Setters take values as given: the amplitude -1.5 comes back negative, without clamping.
    MicroseismicEvent changed;
    changed.setPos(DVect(7, 8, 9));
    changed.setDateTime(kWhen);
    changed.setAmp(-1.5);
    changed.setStage(12);
    EXPECT_EQ(changed.pos(), DVect(7, 8, 9));
    EXPECT_EQ(changed.dateTime(), kWhen);
    EXPECT_EQ(changed.amp(), -1.5);
    EXPECT_EQ(changed.stage(), 12);
}

TEST(MicroseismicEvent, CopiesNeverSharePositions) {
    const MicroseismicEvent source(DVect(1, 2, 3), kWhen, 0.5, 2);
    MicroseismicEvent copy(source);
    // pos() returns a reference, so comparing addresses shows whether two events hold separate
    // storage even while their values are equal.
    EXPECT_NE(&copy.pos(), &source.pos());
    copy.setPos(DVect(-1, -2, -3));
    EXPECT_EQ(source.pos(), DVect(1, 2, 3)) << "changing a copy leaves its source alone";

    // Assignments copy into the target's own storage, however often they happen.
    MicroseismicEvent target;
    const DVect* storage = &target.pos();
    // Even passes assign source and odd ones copy, so the last pass (i = 4) leaves target equal to
    // source, as the checks after the loop require.
    for (int i = 0; i < 5; ++i) {
        target = (i % 2 == 0) ? source : copy;
        EXPECT_EQ(&target.pos(), storage);
    }
    EXPECT_EQ(target.pos(), source.pos());
    EXPECT_EQ(target.dateTime(), source.dateTime());
    EXPECT_EQ(target.amp(), source.amp());
    EXPECT_EQ(target.stage(), source.stage());
    target.setPos(DVect(5, 5, 5));
    EXPECT_EQ(source.pos(), DVect(1, 2, 3));

    // An assignment that cleared its position before reading the other side would lose (5, 5, 5)
    // here.
    MicroseismicEvent& self = target;
    target = self;
    EXPECT_EQ(target.pos(), DVect(5, 5, 5));
    EXPECT_EQ(&target.pos(), storage);

    // The facade keeps events in a vector that grows and copies them.
    QVector<MicroseismicEvent> events;
    for (int i = 0; i < 40; ++i) events.append(MicroseismicEvent(DVect(i, 0, 0), kWhen, i * 0.5, i));
    // QVector shares its buffer until a write: the non-const kept[3] detaches it, which copies the
    // elements, so the change must not show in events.
    QVector<MicroseismicEvent> kept = events;
    kept[3].setPos(DVect(100, 0, 0));
    EXPECT_EQ(events[3].pos(), DVect(3, 0, 0));
    EXPECT_EQ(events[39].stage(), 39);
}

// At namespace scope because Qt's message handler is a plain function pointer and cannot carry
// state of its own.
QString captured;
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) captured += message;
}

TEST(MicroseismicEvent, DumpWritesOneDebugLine) {
    // Numbers appear with six significant digits, so 1234567 becomes 1.23457e+06 and 1/3 becomes
    // 0.333333. The date-time is quoted, and a null one leaves just the quotes.
    const struct {
        MicroseismicEvent event;
        QString expected;
    } cases[] = {
        {MicroseismicEvent(DVect(1.5, 2.0, -3.0), kWhen, 0.25, 4),
         QStringLiteral("1.5 , 2 , -3   \"") + kWhen.toString() + QStringLiteral("\"   0.25   4 ")},
        {MicroseismicEvent(DVect(1234567.0, 1e-7, 0.1234567), QDateTime(), 1.0 / 3.0, -2),
         QStringLiteral("1.23457e+06 , 1e-07 , 0.123457   \"\"   0.333333   -2 ")},
    };
    for (const auto& c : cases) {
        captured.clear();
        // The handler is swapped in around dump() alone and put back before the check, so output
        // from elsewhere is not captured.
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        c.event.dump();
        qInstallMessageHandler(previous);
        EXPECT_EQ(captured.toStdString(), c.expected.toStdString());
    }
}

// The record of one event: x, y, z as doubles, the date-time text (8-byte length counting a
// terminating zero, the characters, the zero), the amplitude as a double, the stage as a
// 32-bit integer.
struct Record {
    double x, y, z;
    std::string dateTime;
    double amplitude;
    std::int32_t stage;
};

// Reads the bytes without Archive, in the machine's own byte order, and moves at past the record
// so that the next call starts on the following one.
Record decode(const std::string& bytes, std::size_t& at) {
    Record r;
    const auto take = [&](void* out, std::size_t n) {
        EXPECT_LE(at + n, bytes.size());
        std::memcpy(out, bytes.data() + at, n);
        at += n;
    };
    take(&r.x, 8);
    take(&r.y, 8);
    take(&r.z, 8);
    std::uint64_t length = 0;
    take(&length, 8);
    // The length counts the terminating zero and so must be at least 1: 24 gives 23 characters, 1
    // gives the empty text.
    r.dateTime.assign(bytes, at, length - 1);
    EXPECT_EQ(bytes[at + length - 1], '\0');
    at += length;
    take(&r.amplitude, 8);
    take(&r.stage, 4);
    return r;
}

// The bytes are checked before anything is restored, because a round trip alone would also pass
// with any other layout that writing and reading agree on.
TEST(MicroseismicEvent, ArchiveRecordLayoutAndRoundTrip) {
    const std::vector<MicroseismicEvent> events = {
        MicroseismicEvent(DVect(1.5, -2.25, 1e9), kWhen, 0.125, 7),
        MicroseismicEvent(DVect(-0.1, 0.2, -0.3), QDateTime(), -4.5, -1),
    };
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive storing(stream, true);
    // Iterates over copies because archive() also restores into its event and so cannot be called
    // on the const originals.
    for (MicroseismicEvent e : events) e.archive(storing);

    const std::string bytes = stream.str();
    // 24 + (8 + 24) + 8 + 4 for "03-14-2021 15:09:26.535", then 24 + (8 + 1) + 8 + 4 for
    // the null date-time stored as the empty text.
    ASSERT_EQ(bytes.size(), 68u + 45u);
    // The size assertion has ended the test if the stream is short, so decode stays within bytes.
    // After the first record at is 68, the start of the second.
    std::size_t at = 0;
    const Record first = decode(bytes, at);
    EXPECT_EQ(first.x, 1.5);
    EXPECT_EQ(first.y, -2.25);
    EXPECT_EQ(first.z, 1e9);
    EXPECT_EQ(first.dateTime, "03-14-2021 15:09:26.535");
    EXPECT_EQ(first.amplitude, 0.125);
    EXPECT_EQ(first.stage, 7);
    const Record second = decode(bytes, at);
    EXPECT_EQ(second.dateTime, "");
    EXPECT_EQ(second.stage, -1);

    stream.seekg(0);
    Archive restoring(stream, false);
    for (const MicroseismicEvent& original : events) {
        // Starts from values that differ from both originals, so a field that restoring skipped
        // would show. The valid date-time must also be overwritten by the null one.
        MicroseismicEvent restored(DVect(9, 9, 9), kWhen.addDays(3), 99.0, 99);
        restored.archive(restoring);
        EXPECT_EQ(restored.pos(), original.pos());
        EXPECT_EQ(restored.dateTime(), original.dateTime());
        // Checked apart from equality because an invalid QDateTime is not necessarily null.
        EXPECT_EQ(restored.dateTime().isNull(), original.dateTime().isNull());
        EXPECT_EQ(restored.amp(), original.amp());
        EXPECT_EQ(restored.stage(), original.stage());
    }
}

}  // namespace microseismic_test
