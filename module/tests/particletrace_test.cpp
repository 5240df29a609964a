// Particle traces and their store: records as bytes, the read-back, the bounds, the range
// table and the archive.
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/textstream.h"
#include "store/particletracelist.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kavoro::Vector3;
using kavoro3d::ParticleTrace;
using kavoro3d::ParticleTraceList;

// A particle whose position and velocity the test sets.
class PointTrace : public ParticleTrace {
public:
    explicit PointTrace(quint64 id = 0) : ParticleTrace(id) {}
    // An arbitrary type number; the restore test asks for 22 to get one that is not registered.
    kavoro::TType getType() const override { return 21; }
    ParticleTrace* create(quint64 id) const override { return new PointTrace(id); }
    ParticleTrace* parseTrace(kavoro3d::Parse&, quint64) const override { return nullptr; }
    QString getTraceName() const override { return QStringLiteral("point"); }
    Vector3<double> getPosition() override { return position; }
    Vector3<double> getVelocity() override { return velocity; }
    bool isValid() const override { return valid; }
    void archive(kavoro::IArchive& archive) override {
        // The same function saves and restores, so the base part and the own fields must keep this
        // order in both directions.
        ParticleTrace::archive(archive);
        // Just these two components are archived; after a restore the trace's others hold their
        // initial zeros. The stored records are separate and keep all six values.
        archive & position.x() & velocity.z();
    }
    Vector3<double> position{0, 0, 0};
    Vector3<double> velocity{0, 0, 0};
    bool valid = true;
};

class ParticleTraceTest : public ::testing::Test {
protected:
    ParticleTraceTest() {
        list = std::make_unique<ParticleTraceList>();
        // The list needs a registered trace of each type before it can make one from an archived
        // type number.
        list->registerParticleTrace(new PointTrace);
    }
    // The returned pointer stays usable while the list holds the trace, so a test can change the
    // particle between two storeAll calls.
    PointTrace* add(Vector3<double> p, Vector3<double> v) {
        auto* t = new PointTrace;
        t->position = p;
        t->velocity = v;
        list->addParticleTrace(t);
        return t;
    }
    QByteArray save() {
        kavoro::StateArchive archive;
        list->archive(archive);
        return archive.bytes();
    }

    // Declared before the list, so the manager exists when the constructor makes the list and is
    // destroyed after it.
    kavoro3d::NoticeManager notices;
    std::unique_ptr<ParticleTraceList> list;
};

// One valid trace: count, step, the flag and six doubles, 57 bytes, read back whole.
TEST_F(ParticleTraceTest, ARecordHoldsPositionAndVelocityAndReadsBack) {
    PointTrace* t = add({1.5, 0, 0}, {0, 0, 2});
    list->storeAll(5);
    // Count and step take 8 bytes together, the flag 1 and the six doubles 48: 8 + 1 + 48 = 57.
    EXPECT_EQ(list->endPosition(), 57);
    EXPECT_EQ(list->records(), 1u);
    EXPECT_EQ(t->getStepRange().x(), 5u);
    EXPECT_EQ(t->getStepRange().y(), 5u);
    // The cube's arguments are low and high for x, then y, then z; a single stored point gives a
    // box of no size.
    EXPECT_EQ(t->getTraceExtent(), kavoro::Cube<double>(1.5, 1.5, 0, 0, 0, 0));
    EXPECT_EQ(t->getMaxVelocity(), 2.0);
    EXPECT_EQ(t->getStartPosition(), 0);
    QVector<Vector3<double>> positions, velocities;
    QVector<bool> valid;
    int step = 0;
    // getData returns the position just past the record it read, which is where the next record
    // starts.
    EXPECT_EQ(list->getData(0, &positions, &velocities, &valid, &step), 57);
    EXPECT_EQ(positions.value(0), Vector3<double>(1.5, 0, 0));
    EXPECT_EQ(velocities.value(0), Vector3<double>(0, 0, 2));
    EXPECT_EQ(valid, QVector<bool>({true}));
    EXPECT_EQ(step, 5);
    // Position 57 is the end of the data, so there is nothing to read and the result is 0.
    EXPECT_EQ(list->getData(57, &positions, &velocities, &valid, &step), 0);

    // Three traces, one invalid: 8 + 49 + 1 + 49 bytes; a trace added now starts here.
    add({-1, 2, 3}, {3, 4, 0})->valid = false;
    PointTrace* third = add({-1, 2, 3}, {3, 4, 0});
    // The start position is the end of the data at the time of adding, the first record that can
    // hold this trace.
    EXPECT_EQ(third->getStartPosition(), 57);
    EXPECT_EQ(third->getStorageIndex(), 2);
    list->storeAll(6);
    EXPECT_EQ(list->endPosition(), 57 + 8 + 49 + 1 + 49);
    // Null may be passed for the outputs the caller does not want.
    EXPECT_EQ(list->getData(57, &positions, nullptr, &valid, nullptr), list->endPosition());
    EXPECT_EQ(valid, QVector<bool>({true, false, true}));
    // An invalid trace stores its flag byte alone and reads back as zeros, keeping its place so
    // that the third trace stays at index 2.
    EXPECT_EQ(positions.value(1), Vector3<double>(0, 0, 0));
    // The speed is the length of the velocity: the root of 9 + 16 is 5.
    EXPECT_EQ(third->getMaxVelocity(), 5.0);

    list->purge();
    EXPECT_EQ(list->getData(0, &positions, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(t->getMaxVelocity(), 2.0); // the bounds stay
}

TEST_F(ParticleTraceTest, ANewTraceShowsBlankStepsAndTheInvertedBox) {
    add({0, 0, 0}, {0, 0, 0});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    kavoro::TextStream s;
    s.setDevice(&buffer);
    list->printRange(s);
    s.flush();
    const QStringList lines = QString::fromLatin1(buffer.data()).split('\n');
    // Two heading lines and one trace line, each ended by a newline, split into four parts, the
    // last one empty.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 148);
    EXPECT_EQ(lines[1].size(), 148);
    // Nothing is stored yet, so the step columns are blank. The low corner holds the largest
    // double and the high corner its negative, so that the first point stored replaces both.
    EXPECT_EQ(lines[2], "    1 " + QString("point").leftJustified(29) + " " + QString(16, ' ') +
                            "( 1.79769e+308, 1.79769e+308, 1.79769e+308) "
                            "(-1.79769e+308,-1.79769e+308,-1.79769e+308)  0.00000e+00");
    EXPECT_EQ(list->getParticleTraceGeneralType(), kavoro::Thing::typeId);
    EXPECT_EQ(list->getFirst()->getIThing()->convertToType(ParticleTrace::type_), list->first());
}

TEST_F(ParticleTraceTest, SaveRestoreSaveGivesTheSameBytesAndRecords) {
    add({1, 2, 3}, {0, 0, 1})->setLabel("first");
    list->storeAll(1);
    // Added after the first store, so the first record holds one trace and the second holds two;
    // this trace starts at byte 57.
    add({4, 5, 6}, {0, 0, -3});
    list->storeAll(2);
    list->setNStep(4);
    const QByteArray first = save();
    const qint64 end = list->endPosition();

    // The old list is destroyed first; assigning directly would build the new one while the old
    // one still lived.
    list.reset();
    list = std::make_unique<ParticleTraceList>();
    // Must come before the archive is read, since the restored traces are made by type.
    list->registerParticleTrace(new PointTrace);
    QBuffer in;
    in.setData(first);
    in.open(QIODevice::ReadOnly);
    kavoro::StateArchive archive(in);
    // Restoring takes two passes over the same list: the first reads the data, the second runs
    // between remap and endRemap.
    list->archive(archive);
    archive.remap();
    list->archive(archive);
    archive.endRemap();
    EXPECT_EQ(list->endPosition(), end);
    EXPECT_EQ(list->records(), 2u);
    EXPECT_EQ(list->getNStep(), 4u);
    EXPECT_EQ(list->getFirst()->getLabel(), "first");
    EXPECT_EQ(list->getFirst()->getNext()->getStartPosition(), 57);
    // The first trace did not move between the two stores, so its box is still one point.
    EXPECT_EQ(list->getFirst()->getTraceExtent(), kavoro::Cube<double>(1, 1, 2, 2, 3, 3));
    QVector<Vector3<double>> positions;
    int step = 0;
    EXPECT_EQ(list->getData(57, &positions, nullptr, nullptr, &step), end);
    EXPECT_EQ(positions.value(1), Vector3<double>(4, 5, 6));
    EXPECT_EQ(step, 2);
    // Saving the restored list again also checks the state that has no expectation of its own
    // above.
    EXPECT_EQ(save(), first);
    try {
        list->createFromType(22);
        ADD_FAILURE() << "type 22 made";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "Particle Trace type 22 not found.");
    }
}

} // namespace
