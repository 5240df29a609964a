/*
 * Checks that the facade's state survives being written to a stream and read back, and that
 * damaged input is refused. The fixture's store() and restore() both go through f.archive(), whose
 * data is a model flag, a model block when that flag is 1, a reference time and the event list.
 * Several expected archives are assembled by hand with Bytes, so the tests pin the layout as well
 * as the round trip. The fixture resets the facade around every test, and a test that runs a model
 * first creates a FakeDriver.
 */
#include "facadetesting.h"

#include "facade/microseismicevent.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace modelstate_test {

using facadetest::FakeDriver;
using facadetest::FakeModel;
using facadetest::facade;
using voduzavavedur::LatticeInterface;
using voduzavavedur::MicroseismicEvent;
using voduzavavedur::ModelData;

// The bytes of a model-state archive put together by hand from the file format.
class Bytes {
public:
    Bytes& byte(unsigned char b) {
        data_.push_back(static_cast<char>(b));
        return *this;
    }
    Bytes& int32(std::int32_t v) { return raw(&v, 4); }
    Bytes& uint64(std::uint64_t v) { return raw(&v, 8); }
    Bytes& real(double v) { return raw(&v, 8); }
    // Length counting the terminating zero, the characters, the zero.
    Bytes& text(const std::string& s) {
        // The length is eight bytes wide, so an empty string still takes nine bytes: the number 1,
        // then the zero.
        uint64(s.size() + 1);
        data_ += s;
        return byte(0);
    }
    const std::string& str() const { return data_; }

private:
    // Appends the value's bytes as they lie in memory, in the byte order of the machine running
    // the test. The explicit length matters because most numbers contain zero bytes, which must
    // not end the copy.
    Bytes& raw(const void* p, std::size_t n) {
        data_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string data_;
};

// Copies instead of casting the pointer because fields are packed without padding, so an offset
// such as 33 is not aligned for the type. The caller must make sure that four bytes exist at the
// offset; nothing here checks it.
std::int32_t int32At(const std::string& bytes, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

double doubleAt(const std::string& bytes, std::size_t offset) {
    double v = 0;
    std::memcpy(&v, bytes.data() + offset, 8);
    return v;
}

class ModelStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.reset();
        f.microseismicEvents()->clear();
        *f.microseismicEventReferenceTime() = QDateTime();
    }
    // Runs after the test body has ended, so a FakeDriver local to the test is already destroyed
    // when the model is reset here.
    void TearDown() override {
        f.reset();
        f.microseismicEvents()->clear();
        *f.microseismicEventReferenceTime() = QDateTime();
        // The pointer is static and would otherwise carry over into the next test.
        FakeModel::current = nullptr;
    }

    // Saves the facade's state and returns the bytes written.
    std::string store(bool writeEnabled = true, bool resultsFile = false, unsigned int* result = nullptr) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        const unsigned int r = f.archive(writeEnabled, &data, stream, true, resultsFile);
        if (result) *result = r;
        return stream.str();
    }
    // Restores from bytes; the stream is kept so that a test can look at where it stopped.
    unsigned int restore(const std::string& bytes) {
        // Replaces the stream of any earlier restore, so a test may call this repeatedly and
        // streamAtEnd() refers to the latest call.
        stream_ = std::make_unique<std::stringstream>(bytes, std::ios::in | std::ios::out | std::ios::binary);
        return f.archive(true, &data, *stream_, false, false);
    }
    // Needs an earlier restore(), since the stream pointer starts out null. Peeking also reports
    // the end on a failed stream, so the answer only means "everything was consumed" after a
    // restore that succeeded.
    bool streamAtEnd() const { return stream_->peek() == std::char_traits<char>::eof(); }

    // The third event has a null date, which is stored as an empty text and gives a shorter
    // record. The milliseconds 125 and 9 differ in digit count, yet both dates must take the same
    // 24 bytes.
    static QVector<MicroseismicEvent> threeEvents() {
        const QDate day(2019, 7, 14);
        return {MicroseismicEvent({-10.5, 2.25, -300.0}, QDateTime(day, QTime(8, 15, 30, 125)), 0.75, 1),
                MicroseismicEvent({-11.0, 3.5, -301.5}, QDateTime(day, QTime(8, 15, 31, 9)), -1.5, 2),
                MicroseismicEvent({0.0, 0.0, 0.0}, QDateTime(), 1e-9, 3)};
    }
    static void expectSameEvents(const QVector<MicroseismicEvent>& actual, const QVector<MicroseismicEvent>& expected) {
        // A fatal failure leaves only this helper, not the calling test, but it keeps the loop
        // from indexing past a shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        // The doubles are compared exactly, because the archive holds their raw bytes and no
        // rounding is allowed.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].pos(), expected[i].pos()) << i;
            EXPECT_EQ(actual[i].dateTime(), expected[i].dateTime()) << i;
            EXPECT_EQ(actual[i].amp(), expected[i].amp()) << i;
            EXPECT_EQ(actual[i].stage(), expected[i].stage()) << i;
        }
    }
    // A running fake model with a known state.
    FakeModel* runModel() {
        EXPECT_EQ(f.init(&data, false, QString(), {}, false), nullptr);
        // The facade only hands out a const model, so the cast is what lets the test plant its
        // known values. The pointer must be fetched again with getGlobal() after f.reset().
        auto* model = const_cast<FakeModel*>(static_cast<const FakeModel*>(f.getGlobal()));
        model->time = 12.5;
        model->steps = 7;
        return model;
    }

    LatticeInterface& f = facade();
    ModelData data;
    std::unique_ptr<std::stringstream> stream_;
};

TEST_F(ModelStateTest, StateWithoutModelIsTheFlagAnEmptyTimeAndNoEvents) {
    unsigned int result = 0;
    const std::string bytes = store(true, false, &result);
    EXPECT_EQ(result, 4u);
    EXPECT_EQ(bytes, Bytes().byte(0).text("").int32(0).str());
    EXPECT_EQ(bytes.size(), 14u);

    // Leftover state gives the restore something to overwrite: it must replace the events and the
    // time, not add to them or leave them when the archive holds none.
    f.microseismicEvents()->append(MicroseismicEvent());
    *f.microseismicEventReferenceTime() = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(restore(bytes), 4u);
    EXPECT_FALSE(f.isValid());
    EXPECT_TRUE(f.microseismicEvents()->isEmpty());
    EXPECT_TRUE(f.microseismicEventReferenceTime()->isNull());
    EXPECT_TRUE(streamAtEnd());
}

TEST_F(ModelStateTest, ImportedEventsRoundTripInOrder) {
    const QVector<MicroseismicEvent> events = threeEvents();
    const QDateTime reference(QDate(2019, 7, 13), QTime(23, 59, 59, 999));
    *f.microseismicEvents() = events;
    *f.microseismicEventReferenceTime() = reference;
    const std::string bytes = store();
    // Flag, reference time (8 + 24), count, then records of 24 + (8 + 24 or 8 + 1) + 8 + 4 bytes.
    EXPECT_EQ(bytes.size(), 1u + 32u + 4u + 68u + 68u + 45u);
    // The count follows the flag and the reference time, 1 + 32 = 33, and the first event's x
    // follows the count at 33 + 4 = 37.
    EXPECT_EQ(int32At(bytes, 33), 3);
    EXPECT_EQ(doubleAt(bytes, 37), -10.5);

    f.microseismicEvents()->clear();
    *f.microseismicEventReferenceTime() = QDateTime();
    EXPECT_EQ(restore(bytes), 4u);
    EXPECT_EQ(*f.microseismicEventReferenceTime(), reference);
    expectSameEvents(*f.microseismicEvents(), events);
}

TEST_F(ModelStateTest, ModelBlockThenEventsRoundTripThroughTheDriver) {
    FakeDriver driver;
    runModel();
    *f.microseismicEvents() = threeEvents();
    // Zeroed so that the 4 and 12 expected below can only come from storing, and again before the
    // restore so that they must come from reading.
    f.majorRestoredVersion() = 0;
    f.minorRestoredVersion() = 0;
    unsigned int result = 0;
    const std::string bytes = store(true, true, &result);
    EXPECT_EQ(result, 4u);
    EXPECT_EQ(f.majorRestoredVersion(), 4) << "storing takes the current versions";
    EXPECT_EQ(f.minorRestoredVersion(), 12);
    // Flag 1, major 4, results flag, the fake's time, minor 12 of the lattice block, steps.
    EXPECT_EQ(bytes.substr(0, 26), Bytes().byte(1).int32(4).byte(1).real(12.5).int32(12).uint64(7).str());

    f.reset();
    f.majorRestoredVersion() = 0;
    f.minorRestoredVersion() = 0;
    EXPECT_EQ(restore(bytes), 4u);
    ASSERT_TRUE(f.isValid());
    const auto* model = static_cast<const FakeModel*>(f.getGlobal());
    EXPECT_EQ(FakeModel::current, model);
    EXPECT_EQ(model->time, 12.5);
    EXPECT_EQ(model->steps, 7ul);
    // restore() passes false for the results file, so this true can only have come from the flag
    // in the archive.
    EXPECT_TRUE(model->restoredResultsFile);
    EXPECT_EQ(model->lattice.relinks, 1) << "boreholes are relinked after a restore";
    EXPECT_EQ(f.majorRestoredVersion(), 4);
    EXPECT_EQ(f.minorRestoredVersion(), 12);
    expectSameEvents(*f.microseismicEvents(), threeEvents());
    EXPECT_TRUE(streamAtEnd());
}

TEST_F(ModelStateTest, MajorVersionsAboveFiftyAreRefused) {
    FakeDriver driver;
    runModel();
    const std::string stored = store();
    // The model that produced the bytes has to go first, since a restore makes its own and only
    // one can run at a time.
    f.reset();
    struct Case {
        std::int32_t major;
        bool accepted;
    };
    for (const Case c : {Case{50, true}, Case{4, true}, Case{51, false}, Case{1000, false}}) {
        std::string bytes = stored;
        // The major version sits right behind the one-byte flag. Patching it leaves the rest of
        // the archive valid, so the version alone decides: 50 is accepted and returned as the
        // result, 51 throws.
        std::memcpy(bytes.data() + 1, &c.major, 4);
        if (c.accepted) {
            EXPECT_EQ(restore(bytes), static_cast<unsigned int>(c.major));
            EXPECT_EQ(f.majorRestoredVersion(), c.major);
        } else {
            try {
                restore(bytes);
                ADD_FAILURE() << "major version " << c.major << " was accepted";
            } catch (const kavoro::Exception& e) {
                EXPECT_EQ(e.message(), "Unable to restore model state: you trying to laod an invalid version of the "
                                       "save (.sav) file");
            }
            EXPECT_TRUE(f.isValid()) << "the partly restored model stays attached for the caller to reset";
        }
        f.reset();
    }
}

TEST_F(ModelStateTest, TruncatedFilesAreRefusedWithAClearError) {
    FakeDriver driver;
    runModel();
    *f.microseismicEvents() = threeEvents();
    const std::string bytes = store();
    f.reset();
    // Cuts inside the major version, before the results flag, inside the step count, inside
    // the reference time's length and its text, right after the event count and inside the
    // last event.
    for (std::size_t keep : {std::size_t(3), std::size_t(5), std::size_t(20), std::size_t(30), std::size_t(36),
                             std::size_t(62), bytes.size() - 1}) {
        // Keeping 3 bytes leaves the flag and two of the four version bytes. The step count
        // occupies bytes 18 to 25, so keeping 20 leaves two of its eight. The last cut removes a
        // single byte of the final event's stage.
        try {
            restore(bytes.substr(0, keep));
            ADD_FAILURE() << "a file cut at " << keep << " bytes was accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().contains("truncated or damaged")) << keep << ": " << e.message().toStdString();
        }
        // A refused restore can leave a model attached, which would get in the way of the next
        // cut.
        f.reset();
    }
}

TEST_F(ModelStateTest, DamagedEventCountIsRefusedBeforeAllocating) {
    for (std::int32_t count : {std::int32_t(0x7fffffff), std::int32_t(2), std::int32_t(-1)}) {
        // Only 8 bytes follow the count, while the shortest record, one with an empty date, takes
        // 24 + 9 + 8 + 4 = 45. Even a count of 2 is therefore impossible, and -1 covers the
        // negative side.
        const std::string bytes = Bytes().byte(0).text("").int32(count).real(1.0).str();
        EXPECT_THROW(restore(bytes), kavoro::Exception) << count;
    }
}

TEST_F(ModelStateTest, StageBlockOfOlderFilesIsReadAndDropped) {
    *f.microseismicEvents() = threeEvents();
    const std::string plain = store();
    Bytes stages;
    // Adds 40 bytes behind the events: two integers, then two groups of a double and two integers.
    // The end-of-stream check proves that all of them are consumed, although the events come back
    // unchanged.
    stages.int32(9).int32(2).real(1.5).int32(1).int32(2).real(2.5).int32(3).int32(4);
    f.microseismicEvents()->clear();
    EXPECT_EQ(restore(plain + stages.str()), 4u);
    expectSameEvents(*f.microseismicEvents(), threeEvents());
    EXPECT_TRUE(streamAtEnd());
}

TEST_F(ModelStateTest, ProcessWithoutWritingRunsTheModelBlockButWritesNothing) {
    FakeDriver driver;
    FakeModel* model = runModel();
    *f.microseismicEvents() = threeEvents();
    unsigned int result = 0;
    EXPECT_EQ(store(false, false, &result), "");
    EXPECT_EQ(result, 4u);
    EXPECT_EQ(model->archiveCalls, 1) << "every process goes through the model block";
}

TEST_F(ModelStateTest, LoadRestoresTheModelPartOnly) {
    FakeDriver driver;
    runModel();
    *f.microseismicEvents() = threeEvents();
    const std::string bytes = store();
    f.reset();
    // A marker event: if load() went on into the events block, the three stored events would show
    // up in the list.
    f.microseismicEvents()->append(MicroseismicEvent());

    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    EXPECT_EQ(f.load(true, &data, stream), 4u);
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.simulationTime(), 12.5);
    EXPECT_EQ(f.microseismicEvents()->size(), 1) << "the events block is not read";
    // Unlike restore(), which relinks once, load() leaves the boreholes as they are.
    EXPECT_EQ(static_cast<const FakeModel*>(f.getGlobal())->lattice.relinks, 0);

    // A second model cannot be made while one runs; the facade keeps its model.
    const voduzavavedur::IGlobal* running = f.getGlobal();
    std::stringstream again(bytes, std::ios::in | std::ios::out | std::ios::binary);
    EXPECT_THROW(f.load(true, &data, again), kavoro::Exception);
    EXPECT_EQ(f.getGlobal(), running);
}

TEST_F(ModelStateTest, FileWithModelNeedsTheModelDriver) {
    // No FakeDriver exists in this test, so the flag 1 asks for a model that cannot be made, and
    // the facade must stay without one.
    const std::string bytes = Bytes().byte(1).int32(4).byte(0).str();
    EXPECT_THROW(restore(bytes), kavoro::Exception);
    EXPECT_FALSE(f.isValid());
}

}  // namespace modelstate_test
