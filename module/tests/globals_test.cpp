// The model's globals and domain: setters that announce only real changes, the domain's
// boundary conditions, and their blocks of the model state.
#include "core/domain.h"
#include "core/globals.h"
#include "core/noticemanager.h"

#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kavoro3d::DExtent;
using kavoro3d::Domain;
using kavoro3d::Globals;
using kavoro::DVect;

// Saving and restoring go through the object's one archive method; an archive built without a
// device collects the bytes to write.
template <typename T>
QByteArray save(T& object) {
    kavoro::StateArchive archive;
    object.archive(archive);
    return archive.bytes();
}

template <typename T>
void restore(T& object, const QByteArray& bytes) {
    QBuffer buffer;
    // QBuffer takes new data only while closed, so the bytes are set before it is opened. The
    // buffer must also outlive the archive that reads from it.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive archive(buffer);
    object.archive(archive);
    // Restoring takes two passes over the object: the first reads the values, and the second runs
    // after remap and is closed by endRemap.
    archive.remap();
    object.archive(archive);
    archive.endRemap();
}

// Counts are never negative, so a sum of 0 proves that each of the spies stayed silent.
int signalsOf(const std::vector<QSignalSpy*>& spies) {
    int n = 0;
    for (QSignalSpy* s : spies) n += int(s->count());
    return n;
}

TEST(Globals, SettersAnnounceOnlyRealChanges) {
    Globals globals;
    // Constructing the object is enough to make it the instance.
    EXPECT_EQ(Globals::instance(), &globals);
    EXPECT_EQ(globals.getProcessors(), unsigned(QThread::idealThreadCount()));
    QSignalSpy timestep(&globals, &Globals::timestepChanged);
    QSignalSpy cycles(&globals, &Globals::totalCyclesChanged);
    QSignalSpy gravity(&globals, &Globals::gravityChanged);
    QSignalSpy processors(&globals, &Globals::processorsChanged);
    QSignalSpy orient(&globals, &Globals::orientTrackingChanged);

    // Zero is the starting value, so this call is silent. Of the two calls with 1e-3 only the
    // first changes something, which leaves one signal.
    globals.setTimestep(0.0);
    globals.setTimestep(1e-3);
    globals.setTimestep(1e-3);
    ASSERT_EQ(timestep.count(), 1);
    // Taking the signal out empties the spy, so the next count covers only the NaN calls.
    EXPECT_EQ(timestep.takeFirst().at(0).toDouble(), 1e-3);
    // A NaN never equals what is stored: each store of one is announced.
    globals.setTimestep(std::numeric_limits<double>::quiet_NaN());
    globals.setTimestep(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(timestep.count(), 2);
    timestep.clear();
    // Leaves an ordinary value other than 0, so that the reset further down has a change of the
    // timestep to announce.
    globals.setTimestep(1e-3);

    globals.setGravity(DVect(0, 0, -9.81));
    globals.setGravity(DVect(0, 0, -9.81));
    ASSERT_EQ(gravity.count(), 1);
    EXPECT_EQ(globals.gravity().z(), -9.81);
    // The comparison covers the whole vector: x alone differs, and that is enough for a second
    // signal.
    globals.setGravity(DVect(1, 0, -9.81)); // one component differs
    EXPECT_EQ(gravity.count(), 2);

    // Zero is stored as it is, neither refused nor replaced by the number of threads.
    globals.setProcessors(0);
    globals.setProcessors(0);
    EXPECT_EQ(processors.count(), 1);
    EXPECT_EQ(globals.processors(), 0u);

    // Stepping forward raises the count silently, while setting the count announces the change
    // from 3 to 0.
    for (int i = 0; i < 3; ++i) globals.moveForward();
    EXPECT_EQ(globals.totalCycles(), 3u);
    EXPECT_EQ(cycles.count(), 0);
    globals.setTotalCycles(0);
    ASSERT_EQ(cycles.count(), 1);
    EXPECT_EQ(cycles.takeFirst().at(0).toULongLong(), 0u);

    // The counter returns the value after the increment, so the first number handed out is 1 and 0
    // means none yet.
    EXPECT_EQ(globals.incUniqueIntConDetect(), 1u);
    EXPECT_EQ(globals.incUniqueIntConDetect(), 2u);

    globals.setOrientTracking(true);
    // The spies are emptied so that the counts below come from the reset alone.
    timestep.clear();
    orient.clear();
    // A reset announces what it changes, here tracking from true to false and the timestep from
    // 1e-3 to 0. It also returns the counter to 0 and the processors to the number of threads.
    globals.reset();
    ASSERT_EQ(orient.count(), 1);
    EXPECT_FALSE(orient.at(0).at(0).toBool());
    ASSERT_EQ(timestep.count(), 1);
    EXPECT_EQ(timestep.at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(globals.getUniqueIntConDetect(), 0u);
    EXPECT_EQ(globals.getProcessors(), unsigned(QThread::idealThreadCount()));
}

TEST(Globals, RestoreTakesTheValuesSilentlyAndKeepsTheCounter) {
    Globals globals;
    globals.setTimestep(2.5e-4);
    // The value needs more than 32 bits, whose limit is 4294967295, so a count narrowed on its way
    // through the archive would show.
    globals.setTotalCycles(123456789012ull);
    globals.setGravity(DVect(0.5, -0.25, -9.81));
    globals.setProcessors(3);
    globals.setOrientTracking(true);
    const QByteArray bytes = save(globals);

    // The reset moves the saved values away from those in the bytes, so the checks below cannot
    // pass on leftovers. The counter is set to 7 because it is not part of the block and has to
    // survive the restore.
    globals.reset();
    globals.setUniqueIntConDetect(7);
    // The spies are made after the reset, whose own signals would otherwise be counted.
    QSignalSpy timestep(&globals, &Globals::timestepChanged);
    QSignalSpy cycles(&globals, &Globals::totalCyclesChanged);
    QSignalSpy gravity(&globals, &Globals::gravityChanged);
    QSignalSpy processors(&globals, &Globals::processorsChanged);
    QSignalSpy orient(&globals, &Globals::orientTrackingChanged);
    restore(globals, bytes);
    EXPECT_EQ(signalsOf({&timestep, &cycles, &gravity, &processors, &orient}), 0);
    EXPECT_EQ(globals.timestep(), 2.5e-4);
    EXPECT_EQ(globals.totalCycles(), 123456789012ull);
    EXPECT_EQ(globals.gravity().x(), 0.5);
    EXPECT_EQ(globals.gravity().y(), -0.25);
    EXPECT_EQ(globals.gravity().z(), -9.81);
    EXPECT_EQ(globals.processors(), 3u);
    EXPECT_TRUE(globals.orientTracking());
    EXPECT_EQ(globals.getUniqueIntConDetect(), 7u);
    // The bytes were first saved with the counter at 0 and now it is 7. That they are equal shows
    // that the counter is not written.
    EXPECT_EQ(save(globals), bytes);
}

TEST(Domain, AdjustCorrectsEachDirectionOnceByItsCondition) {
    Domain domain;
    domain.setDomainExtent(DExtent(0, 10, 0, 5, -1, 1));
    struct Case {
        const char* what;
        int dof;
        // Kept as a plain number, so that a case can use 9, which none of the named conditions
        // has.
        qint32 condition;
        DVect position;
        DVect velocity;
        // When false, adjust gets a null pointer for the velocity and must correct the position
        // alone.
        bool withVelocity;
        DVect expectedPosition;
        DVect expectedVelocity;
        // True when the position lay outside the box, even if nothing was moved.
        bool expectedResult;
        bool expectedDestroy;
    };
    // Reflect mirrors at the face crossed: 2 * 0 - (-2) = 2 and 2 * 10 - 11 = 9, with that
    // velocity component negated. Periodic shifts by one width of 10, so 12 becomes 2, but 25
    // becomes 15 and is still outside. Stop puts the point on the face and zeroes that component.
    // Destroy changes only the flag. The faces belong to the box, so a point on one gives false.
    const Case cases[] = {
        {"reflect below x", 0, Domain::Reflect, {-2, 1, 0}, {3, 1, 1}, true, {2, 1, 0}, {-3, 1, 1}, true, false},
        {"reflect above x", 0, Domain::Reflect, {11, 1, 0}, {3, 1, 1}, true, {9, 1, 0}, {-3, 1, 1}, true, false},
        {"periodic above x", 0, Domain::Periodic, {12, 1, 0}, {3, 1, 1}, true, {2, 1, 0}, {3, 1, 1}, true, false},
        {"periodic below x", 0, Domain::Periodic, {-1, 1, 0}, {}, false, {9, 1, 0}, {}, true, false},
        {"periodic shifts once", 0, Domain::Periodic, {25, 1, 0}, {}, false, {15, 1, 0}, {}, true, false},
        {"stop above y", 1, Domain::Stop, {1, 7, 0}, {1, 2, 3}, true, {1, 5, 0}, {1, 0, 3}, true, false},
        {"stop without velocity", 1, Domain::Stop, {1, 7, 0}, {}, false, {1, 5, 0}, {}, true, false},
        {"destroy below z", 2, Domain::Destroy, {1, 1, -4}, {1, 2, 3}, true, {1, 1, -4}, {1, 2, 3}, true, true},
        {"unknown condition acts not", 2, 9, {1, 1, -4}, {1, 2, 3}, true, {1, 1, -4}, {1, 2, 3}, true, false},
        {"on a face is inside", 0, Domain::Reflect, {10, 5, -1}, {1, 2, 3}, true, {10, 5, -1}, {1, 2, 3}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset takes back the condition of the case before, which may belong to another
        // direction. It changes the extent too, so the box has to be set again after it and not
        // before.
        domain.reset();
        domain.setDomainExtent(DExtent(0, 10, 0, 5, -1, 1));
        domain.setCondition(quint8(c.dof), c.condition);
        DVect position = c.position;
        DVect velocity = c.velocity;
        // Starts as false, so a true afterwards can only come from adjust.
        bool destroy = false;
        EXPECT_EQ(domain.adjust(position, c.withVelocity ? &velocity : nullptr, &destroy), c.expectedResult);
        EXPECT_EQ(destroy, c.expectedDestroy);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(position[i], c.expectedPosition[i]) << "position " << i;
            if (c.withVelocity) {
                EXPECT_EQ(velocity[i], c.expectedVelocity[i]) << "velocity " << i;
            }
        }
    }
}

TEST(Domain, ClosestPointProjectsInsideAndClampsOutside) {
    Domain domain;
    domain.setDomainExtent(DExtent(0, 1, 0, 1, 0, 1));
    struct Case {
        DVect point;
        DVect expected;
    };
    // Inside, the nearest face wins and only that component moves: (0.9, 0.5, 0.2) is 0.1 from
    // xmax and 0.2 from zmin, so x becomes 1. Outside, each component is clamped by itself: 2
    // becomes 1, -1 becomes 0 and 0.5 stays.
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, {0, 0.5, 0.5}}, // six equal distances: xmin wins
        {{0.9, 0.5, 0.2}, {1, 0.5, 0.2}},
        {{0.5, 0.6, 0.95}, {0.5, 0.6, 1}},
        {{2, -1, 0.5}, {1, 0, 0.5}},
        {{1, 1, 1}, {1, 1, 1}}, // a corner is on the box
    };
    for (const Case& c : cases) {
        const DVect got = domain.getClosestPoint(c.point);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], c.expected[i]) << c.point[0] << " " << c.point[1] << " " << c.point[2];
    }
}

TEST(Domain, SettersAnnounceOnlyRealChanges) {
    Domain domain;
    EXPECT_EQ(Domain::instance(), &domain);
    // The order matters, as a name's position is the number of its condition: Stop is 0 and
    // Periodic is 3.
    EXPECT_EQ(domain.getConditionNames(), QStringList({"Stop", "Reflect", "Destroy", "Periodic"}));
    EXPECT_EQ(domain.convertToType(1283545990), static_cast<void*>(&domain));
    // The interface is a base of the domain and may lie at another address, so the cast to it
    // comes before the cast to void*.
    EXPECT_EQ(domain.convertToType(1283545991), static_cast<void*>(static_cast<kavoro3d::IDomain*>(&domain)));
    EXPECT_EQ(domain.convertToType(1283545992), nullptr);
    QSignalSpy condition(&domain, &Domain::conditionChanged);
    QSignalSpy extent(&domain, &Domain::domainExtentChanged);

    // Directions are 0, 1 and 2. A call for 5 is ignored without a signal, so only the call for z
    // is counted.
    domain.setCondition(5, Domain::Reflect);
    domain.setCondition(2, Domain::Reflect);
    ASSERT_EQ(condition.count(), 1);
    EXPECT_EQ(condition.at(0).at(0).toUInt(), 2u);
    EXPECT_EQ(condition.at(0).at(1).toInt(), int(Domain::Reflect));
    EXPECT_EQ(domain.condition(2), Domain::Reflect);

    // A new domain already has a box of zeros, so this is no change.
    domain.setDomainExtent(DExtent(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(extent.count(), 0);
    domain.setDomainExtent(DExtent(0, 0, 0, 0, 0, 2));
    domain.setDomainExtent(DExtent(0, 0, 0, 0, 0, 2));
    EXPECT_EQ(extent.count(), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN bound differs even from itself, so both calls announce: 1 + 2 = 3.
    domain.setDomainExtent(DExtent(nan, 0, 0, 0, 0, 2));
    domain.setDomainExtent(DExtent(nan, 0, 0, 0, 0, 2));
    EXPECT_EQ(extent.count(), 3);

    condition.clear();
    extent.clear();
    // The extent is announced once as a whole, the conditions one by one for each direction that
    // changes.
    domain.reset();
    EXPECT_EQ(extent.count(), 1);
    ASSERT_EQ(condition.count(), 1); // only z was not Stop
    EXPECT_EQ(domain.depth(), 1.0);
}

// The block holds the lower x bound twice, then the other five bounds, then the conditions,
// all as little-endian values of the state file.
TEST(Domain, BlockWritesTheBoxAndRestoresItSilently) {
    Domain domain;
    domain.setDomainExtent(DExtent(-1, 1, -2, 2, -3, 3));
    domain.setCondition(0, Domain::Periodic);
    domain.setCondition(1, Domain::Destroy);
    // A number without a named condition is stored and written as it is.
    domain.setCondition(2, 7);
    const QByteArray bytes = save(domain);
    QByteArray expected;
    // Seven doubles of 8 bytes, with the lower x bound first and again second, then three
    // conditions of 4 bytes: 68 bytes in a row.
    for (double v : {-1.0, -1.0, 1.0, -2.0, 2.0, -3.0, 3.0}) {
        char le[8];
        qToLittleEndian(v, le);
        expected.append(le, 8);
    }
    // Periodic is 3 and Destroy is 2; the 7 has no name.
    for (qint32 c : {3, 2, 7}) {
        char le[4];
        qToLittleEndian(c, le);
        expected.append(le, 4);
    }
    // The archive holds other content around these bytes, so the test looks for them inside the
    // whole.
    EXPECT_TRUE(bytes.contains(expected));

    // The domain is reset before the spies are attached, so the values must come from the bytes
    // and any signal from the restore.
    domain.reset();
    QSignalSpy condition(&domain, &Domain::conditionChanged);
    QSignalSpy extent(&domain, &Domain::domainExtentChanged);
    restore(domain, bytes);
    EXPECT_EQ(condition.count() + extent.count(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(domain.extent()[i], (DExtent(-1, 1, -2, 2, -3, 3)[i]));
    EXPECT_EQ(domain.getCondition(0), 3);
    EXPECT_EQ(domain.getCondition(1), 2);
    EXPECT_EQ(domain.getCondition(2), 7);
    EXPECT_EQ(save(domain), bytes);
}

// The domain is a body made of one piece, itself: it answers the ids of a body and of a piece
// and casts by name to both; its block carries the piece's properties before the box.
TEST(Domain, IsABodyOfOnePieceWhoseRecordCarriesItsProperties) {
    Domain domain;
    const kavoro3d::Body* body = &domain;
    const kavoro3d::Piece* piece = &domain;
    // Pairs of an id and the exact address it must return. The answers are compared as void*,
    // which hides the type, so each entry first casts to the base that the caller will take the
    // pointer for. The id of a body answers with its IThing part.
    const struct {
        kavoro::TType id;
        const void* answer;
    } ids[] = {
        {1283545990, &domain},
        {1283545991, static_cast<const kavoro3d::IDomain*>(&domain)},
        {kavoro3d::Piece::type_, piece},
        {kavoro3d::Piece::ipieceType_, piece},
        {kavoro3d::Body::typeId, static_cast<const kavoro::IThing*>(body)},
        {kavoro3d::IBody::typeId, static_cast<const kavoro3d::IBody*>(body)},
        {kavoro::IThing::typeId, static_cast<const kavoro::IThing*>(body)},
        {1283545992, nullptr},
    };
    for (const auto& c : ids) {
        // The same question is put through both bases, since a caller may hold the domain as a
        // body or as a piece and must get the same address.
        EXPECT_EQ(static_cast<const kavoro3d::Body&>(domain).convertToType(c.id), c.answer) << c.id;
        EXPECT_EQ(piece->convertToType(c.id), c.answer) << c.id;
    }
    EXPECT_EQ(domain.qt_metacast("Body"), static_cast<void*>(static_cast<kavoro3d::Body*>(&domain)));
    EXPECT_EQ(domain.qt_metacast("Piece"), static_cast<void*>(static_cast<kavoro3d::Piece*>(&domain)));
    // A walk over the pieces starts at the domain itself and ends after one step, as there is no
    // next piece.
    EXPECT_EQ(body->getFirstPiece(), piece);
    EXPECT_EQ(piece->getNextPiece(), nullptr);
    EXPECT_EQ(piece->getIBody(), static_cast<const kavoro3d::IBody*>(body));
    // The domain cannot be copied this way: asking for a clone yields null.
    EXPECT_EQ(domain.clone(), nullptr);
    EXPECT_EQ(domain.getID(), 0u);
    EXPECT_EQ(domain.getTypeName(), QStringLiteral("Domain"));
    domain.setDomainExtent(DExtent(-1, 1, -2, 2, -3, 3));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(body->getExtent()[i], (DExtent(-1, 1, -2, 2, -3, 3)[i]));

    // QObject has a setProperty of its own; the cast selects the one of the piece, whose value
    // goes into the record.
    static_cast<kavoro3d::Piece&>(domain).setProperty(QStringLiteral("porosity"), 0.25);
    const QByteArray bytes = save(domain);
    EXPECT_TRUE(bytes.contains("Body"));
    EXPECT_TRUE(bytes.contains("Piece"));
    Domain other;
    // Restoring into a second domain that never had the property shows that it travels in the
    // bytes.
    restore(other, bytes);
    EXPECT_EQ(static_cast<kavoro3d::Piece&>(other).getProperty(QStringLiteral("porosity")), QVariant(0.25));
    EXPECT_EQ(other.extent()[5], 3.0);
    EXPECT_EQ(save(other), bytes);
}

} // namespace

// Hosts find each service's interface by its name and connect to its signals and slots by
// their signatures.
TEST(Services, AnswerTheirInterfacesAndSignaturesByName) {
    Globals globals;
    Domain domain;
    kavoro3d::NoticeManager notices;
    struct Case {
        QObject* object;
        const char* className;
        const char* interfaceName;
        // The address expected from the cast by name, already adjusted to the interface's place
        // inside the object.
        void* interface;
        std::vector<const char*> methods;
    };
    const Case cases[] = {
        {&globals, "didodave::Globals", "IGlobals", static_cast<kavoro3d::IGlobals*>(&globals),
         {"timestepChanged(double)", "totalCyclesChanged(quint64)", "gravityChanged(DVect)", "processorsChanged(uint)",
          "orientTrackingChanged(bool)", "setTimestep(double)", "setTotalCycles(quint64)", "setGravity(DVect)",
          "setProcessors(uint)", "setOrientTracking(bool)"}},
        {&domain, "didodave::Domain", "IDomain", static_cast<kavoro3d::IDomain*>(&domain),
         {"domainExtentChanged(DExtent)", "conditionChanged(quint8,int)", "setDomainExtent(DExtent)",
          "setCondition(quint8,int)"}},
        {&notices, "didodave::NoticeManager", "INoticeManager", static_cast<kavoro::INoticeManager*>(&notices),
         {"notification(uint,quint64)", "cycleCompleted(quint64)", "cycleStarted(quint64)", "cycleStopped(quint64)",
          "onCycleStarted(quint64)", "onCycleCompleted(quint64)", "onCycleStopped(quint64)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(c.object->metaObject()->className(), c.className);
        // The caller casts the void* straight back to the interface, so returning the address of
        // the object instead would break calls where the two differ.
        EXPECT_EQ(c.object->qt_metacast(c.interfaceName), c.interface);
        // Signals and slots are looked up alike, and indexOfMethod gives -1 for an unknown one. It
        // matches the text exactly, so the signature is normalized first.
        for (const char* method : c.methods)
            EXPECT_GE(c.object->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(method)), 0) << method;
    }
}
