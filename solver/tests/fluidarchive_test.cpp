// The fluid network, the lattice's boreholes and clusters and the wellbore flow network in the
// model-state file: a small model saved and restored field by field with its links found
// again by id, saved again byte for byte, and damaged files refused with a clear message and
// nothing half-restored left behind.

#include "facadetesting.h"

#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidarchive.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fluidarchive_test {

using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::Borehole;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FJointGroup;
using voduzavavedur::FluidBHContainer;
using voduzavavedur::FluidBHNode;
using voduzavavedur::FluidBHSegment;
using voduzavavedur::FluidBorehole;
using voduzavavedur::FluidJoint;
using voduzavavedur::FluidNetworkArchive;
using voduzavavedur::ICluster;
using voduzavavedur::IFJoint;
using voduzavavedur::ISpring;
using voduzavavedur::Lattice;
using voduzavavedur::LinerRecord;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;

using FJointsById = QHash<std::int64_t, FJoint*>;

// Spring ids of the lattices: not the list positions, so that a lookup by position fails.
constexpr int kSprings = 12;
// Ids run from 500 for spring 0 to 577 for spring 11. The damaged-file test relies on small
// numbers such as 4 being valid list positions but not ids.
std::int64_t springId(int i) { return 500 + 7 * i; }

// Joint ids in list order: shuffled against creation order, so that links restored by list
// position instead of id point at the wrong joints.
const std::int64_t kJointIds[] = {13, 10, 15, 11, 14, 12};
// Has to equal the length of kJointIds: it bounds the loop that indexes that array and sets the
// number of joint records layoutOf steps over.
constexpr int kJoints = 6;
// (pipe id, end-1 joint id, end-2 joint id), also out of order.
struct PipeSpec {
    // Ids rather than pointers, because the specs exist before the joints; buildNetwork turns end1
    // and end2 into joints through its id map.
    std::int64_t id, end1, end2;
};
// Together the pipes form one chain 10-11-12-13-14-15, so joints 10 and 15 have one pipe and the
// other four have two. The connection records in the file therefore come in two lengths.
const PipeSpec kPipes[] = {{42, 10, 11}, {40, 11, 12}, {45, 12, 13}, {41, 13, 14}, {44, 14, 15}};
// (joint id, upstream joint id).
const std::pair<std::int64_t, std::int64_t> kUpstream[] = {{11, 10}, {12, 11}, {15, 13}};

// Builds a chain of springs in which spring i joins nodes i and i + 1. With reversed set, the same
// springs with the same ids and ends stand in the opposite list order, which is how restore() gets
// a lattice where id and position disagree with the saved one.
std::unique_ptr<Lattice> makeLattice(bool reversed) {
    auto lattice = std::make_unique<Lattice>(nullptr);
    for (int k = 0; k < kSprings; ++k) {
        // Reversed, k = 0 gives i = 11, so the list starts with id 577 instead of 500.
        const int i = reversed ? kSprings - 1 - k : k;
        auto* s = new SpringML;
        s->setId64(springId(i));
        s->setEnd1(i);
        s->setEnd2(i + 1);
        lattice->getSprings().append(s);
    }
    // Has to follow the loop, once the springs have their ids and are in the list; spring() below
    // depends on the lookup by id.
    lattice->rebuildSpringIdTable();
    return lattice;
}

// Takes the logical number i, not a list position, so the same i names the same id in a forward
// and in a reversed lattice.
SpringML* spring(const Lattice& lattice, int i) { return lattice.springById(static_cast<std::uint64_t>(springId(i))); }

// Overwrites eight bytes in place, so the length of the file and the offsets behind it stay as
// they were. The caller must make sure that offset + 8 lies within the string. It is used for the
// ids in joint, pipe and connection records, which are stored with the high byte first.
void putBigEndian64(std::string& bytes, std::size_t offset, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    // The first byte takes bits 56 to 63 and the last one bits 0 to 7: 500, which is 0x1F4,
    // becomes six zero bytes, then 01 and F4.
    for (int b = 0; b < 8; ++b) bytes[offset + b] = static_cast<char>((bits >> (56 - 8 * b)) & 0xFF);
}
// Copies the value in the byte order of the host, so the name holds on a little-endian machine.
// Counts, indices and cluster ids in the file are patched this way, unlike the ids handled by
// putBigEndian64.
void putLittle32(std::string& bytes, std::size_t offset, std::int32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Lattice boreholes and clusters with every stored value set apart from its default.
void addBoreholesAndClusters(Lattice& lattice) {
    // Two boreholes with different values, so that a restore which mixes them up or repeats the
    // first one shows.
    for (int b = 0; b < 2; ++b) {
        Borehole* borehole = lattice.addBorehole(0.1 + b, 2e7 + b, 0.05 * (b + 1));
        borehole->modelIndex = b;
    }
    // Only borehole 1 gets a liner, so the file holds one borehole with an empty liner list and
    // one with a filled list. The cluster offset in the last test counts on exactly two liner
    // springs and one boundary spring here: 4 + 2 x 8 and 4 + 1 x 8 bytes.
    LinerRecord liner;
    liner.installInterface = true;
    liner.interfaceAperture = 3e-4;
    liner.linerSprings = {spring(lattice, 1), spring(lattice, 2)};
    liner.boundarySprings = {spring(lattice, 3)};
    lattice.boreholes()[1]->linerRecords.append(liner);

    for (int c = 0; c < 2; ++c) {
        // Cluster c belongs to borehole c, so a restored cluster attached to the wrong borehole is
        // noticed. The stage name is part of the file layout: "Stage 1" takes 16 bytes, and a
        // longer name would move the ring offset used in the last test.
        Clust* cluster = lattice.addCluster(lattice.boreholes()[static_cast<std::size_t>(c)], DVect(1.0 + c, 2.0, -3.0),
                                            0.5 + c, {{0.0, 1e6 * (c + 1)}, {10.0, 2e6}}, 1 + c, true, 6 + c, 0.01, 0.8,
                                            1.1, c, c == 0 ? Clust::kCylinder : 0, DVect(0.0, 0.0, -1.0),
                                            DVect(0.0, 0.0, 1.0), QStringLiteral("Stage %1").arg(c + 1));
        // These indices count from 0 but appear with one added in the debug text: cluster 0 has 0,
        // 1, 0 and is printed as clusterid=1-2-1.
        cluster->setIndices(c, 1, c);
        cluster->fluidJointCount() = 3 + c;
        cluster->pipeCount() = 5 + c;
        cluster->averageAperture = 1e-3 + c;
        cluster->maxAverageAperture = 2e-3;
        cluster->averageAperture0 = 5e-4;
        cluster->pluggedVolume = 0.25;
        cluster->totalCarterLeakoff = 0.125 + c;
        cluster->oldVolume = 1.5;
        cluster->ballsPlugged = 2;
        cluster->setActiveFlag(true);
        cluster->oldArea = 4.0;
        cluster->area = 9.0 + c;
        // Two samples leave the next position of the ring at 2. The last test looks for that 2 to
        // confirm its offset, so adding a sample here means changing the number there.
        cluster->recordGrowthRate(0.5);
        cluster->recordGrowthRate(0.25);
        cluster->updateAverageGrowthRate();
        cluster->finesVolume = 0.75;
        cluster->finesDropped = true;
        cluster->volumeChange = -0.5;
        cluster->bucketPropConc = 0.2;
        cluster->volumeIncrement = 0.01;
        cluster->pressure = 3.5e7 + c;
        cluster->pressureDrop = 1e5;
        cluster->proppantVolume = 0.3;
        cluster->volume = 2.5 + c;
        // Springs in a cluster point back at it.
        for (int s : {4 + 3 * c, 5 + 3 * c}) {
            // Cluster 0 gets springs 4 and 5, cluster 1 gets 7 and 8, and springs 10 and 11 cross
            // them. No spring is shared, because connectivityPath holds a single cluster and a
            // second call would replace the first.
            cluster->appendSpringInside(spring(lattice, s));
            spring(lattice, s)->setConnectivityPath(cluster);
        }
        cluster->appendSpringIntersecting(spring(lattice, 10 + c));
        spring(lattice, 10 + c)->setConnectivityPath(cluster);
        cluster->globalFJointCount() = 7;
    }
}

// A fluid network whose joints sit at lattice springs 0..5 with every stored field set.
void buildNetwork(FluidJoint& net, Lattice& lattice) {
    // The lattice must already have its springs and both clusters: the joints below are attached
    // to springs 0 to 5, and two of them and one pipe point at clusters.
    net.setLattice(&lattice);
    net.setFTimeStep(2.5e-4);
    net.setFlowCalibrationFactor(0.75);
    // Record 0 keeps its defaults apart from the name, while record 1 is filled completely. The
    // name lengths enter the offsets computed by layoutOf, which reads them from these records.
    net.fluids().records().resize(2);
    net.fluids().records()[0].name = "WATER";
    net.fluids().records()[1] = {"GEL", 1020.0, 0.5, 2e9, 0.6, 4100.0, 1e-4, 0.3, 0.6, 1e-3, 1.0, 0.05, 7.0, false,
                                 1e-5, 2e-3};
    // Selects record 1 with two fluids in use, base fluid 0 and high-viscosity fluid 1; the
    // round-trip test reads back these four settings one by one.
    net.fluids().select(1, false, 0, 1);
    // 2 x 3 x 4 = 24 cells of size 0.5. The damaged-grid case changes the last count and expects
    // the other numbers in its message.
    net.grid().rebuild(DVect(-1.0, -2.0, -3.0), 0.5, 2, 3, 4);

    const std::vector<ICluster*>& clusters = lattice.getClusters();
    // Lets pipes, upstream links and groups be written down by joint id, independent of the
    // shuffled list order.
    std::map<std::int64_t, FJoint*> byId;
    for (int k = 0; k < kJoints; ++k) {
        auto* j = new FJoint(kJointIds[k]);
        // Scales the numeric fields by the joint's place in the list. Since the factors differ
        // from field to field, a value restored into the wrong field or the wrong joint no longer
        // matches.
        const double v = 1.0 + k;
        j->spring = spring(lattice, k);
        // The link runs both ways: the joint knows its spring and the spring its joint.
        // expectSameJoint checks that the restored spring leads back to the restored joint.
        j->spring->setFluidJoint(j);
        j->position = DVect(v, 2 * v, -v);
        j->aperture = 1e-4 * v;
        // A stored number that is independent of the pipes list: joint 13 has 1 here although two
        // pipes end at it, and the debug text prints this 1 as npipe.
        j->pipeCount = k + 1;
        j->averageLength.fromDouble(0.125 * v);
        j->volume = 1e-6 * v;
        // Six joints and six faces, one face each, so two face flags swapped in the file format
        // cannot cancel out.
        j->onNorthFace = k == 0;
        j->onSouthFace = k == 1;
        j->onEastFace = k == 2;
        j->onWestFace = k == 3;
        j->onUpperFace = k == 4;
        j->onDownFace = k == 5;
        j->state = k % 2 == 0;
        j->pressure = 1e6 * v;
        j->flowRate.fromDouble(-0.5 * v);
        j->saturation = 0.1 * v;
        j->reservedValue = 3.0 * v;
        j->injectionRate = 0.01 * v;
        j->proppantConcentration = 0.02 * v;
        j->proppantStress = 1e5 * v;
        j->secondaryValue = 4.0 * v;
        // This flag, zeroApertureAtSetUp and reservedFlag2 are true for k % 3 equal to 0, 1 and 2.
        // Exactly one of the three is set on each joint, which tells them apart after a restore.
        j->reservedFlag = k % 3 == 0;
        j->zeroApertureAtSetUp = k % 3 == 1;
        // Joints 13 and 10 get clusters 0 and 1, the others none, so the file holds both a cluster
        // id and the absence of one.
        j->cluster = k < 2 ? clusters[static_cast<std::size_t>(k)] : nullptr;
        j->reservedInt = -k;
        j->previousVolume = 9e-7 * v;
        j->reservedFlag2 = k % 3 == 2;
        j->leakoffStartTime = k == 0 ? -1.0 : 0.5 * v;
        j->leakoffVolume = 1e-8 * v;
        j->stiffness = 1e11 * v;
        j->matrixFlowRate = 1e-9 * v;
        j->proppantChange.fromDouble(0.001 * v);
        j->reservedAccumulator.fromDouble(0.25 * v);
        j->pathFront = k % 2 == 1;
        j->finesPlugged = k == 4;
        j->fluidFraction = 0.05 * v;
        j->fluidFractionChange = 0.005 * v;
        j->auxValue = 6.0 * v;
        net.fjoints().add(j);
        byId[j->id] = j;
    }
    for (const PipeSpec& spec : kPipes) {
        auto* p = new Pipe(static_cast<int>(spec.id));
        const double v = static_cast<double>(spec.id);
        // The map's operator[] would add a null joint for an unknown id, and the push_back below
        // would then go through a null pointer. kPipes must therefore name only ids from
        // kJointIds.
        p->joint1 = byId[spec.end1];
        p->joint2 = byId[spec.end2];
        p->conductance = 1e-12 * v;
        p->flowRate = -1e-4 * v;
        p->aperture = 2e-5 * v;
        p->impermeable = spec.id == 45;
        // Pipe 42 alone has a cluster. Its boundaryCluster is set to the same one, and the
        // round-trip test expects the two to agree after the restore as well.
        p->cluster = spec.id == 42 ? clusters[0] : nullptr;
        p->boundaryCluster = p->cluster;
        p->previousFlowRate = 3e-5 * v;
        p->length = 0.01 * v;
        net.pipes().add(p);
        // Pipes are appended in the order of kPipes, so joint 13 lists 45 before 41. That order is
        // compared after a restore and fixes which id the damaged connection case overwrites.
        p->joint1->pipes.push_back(p);
        p->joint2->pipes.push_back(p);
    }
    // Needs the complete map, because a joint may name one that comes later in the list. Joints
    // 10, 13 and 14 stay without an upstream joint.
    for (const auto& [joint, upstream] : kUpstream) byId[joint]->upstream = byId[upstream];
    // createGroup puts the new group at the front of the chain, so the file starts with the group
    // made last. The offsets below rely on this: one member in the first stored group, two in the
    // second.
    FJointGroup* older = net.createGroup();
    older->addMember(byId[14]);
    older->addMember(byId[10]);
    older->pressure = 5e6;
    older->fluidFraction = 0.5;
    older->proppantConcentration = 0.1;
    FJointGroup* newer = net.createGroup();
    newer->addMember(byId[12]);
    newer->pressure = 6e6;
}

// Takes the saved joint first and the restored one second. Values are compared exactly, without a
// tolerance, since a restore has to give back the same doubles.
void expectSameJoint(const FJoint& a, const FJoint& b) {
    SCOPED_TRACE(a.id);
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.spring->id(), a.spring->id());
    EXPECT_EQ(b.spring->fjoint(), &b);
    EXPECT_EQ(b.position, a.position);
    EXPECT_EQ(b.aperture, a.aperture);
    EXPECT_EQ(b.pipeCount, a.pipeCount);
    EXPECT_EQ(b.averageLength.toDouble(), a.averageLength.toDouble());
    EXPECT_EQ(b.volume, a.volume);
    EXPECT_EQ(b.onNorthFace, a.onNorthFace);
    EXPECT_EQ(b.onSouthFace, a.onSouthFace);
    EXPECT_EQ(b.onEastFace, a.onEastFace);
    EXPECT_EQ(b.onWestFace, a.onWestFace);
    EXPECT_EQ(b.onUpperFace, a.onUpperFace);
    EXPECT_EQ(b.onDownFace, a.onDownFace);
    EXPECT_EQ(b.state, a.state);
    EXPECT_EQ(b.pressure, a.pressure);
    EXPECT_EQ(b.flowRate.toDouble(), a.flowRate.toDouble());
    EXPECT_EQ(b.saturation, a.saturation);
    EXPECT_EQ(b.reservedValue, a.reservedValue);
    EXPECT_EQ(b.injectionRate, a.injectionRate);
    EXPECT_EQ(b.proppantConcentration, a.proppantConcentration);
    EXPECT_EQ(b.proppantStress, a.proppantStress);
    EXPECT_EQ(b.secondaryValue, a.secondaryValue);
    EXPECT_EQ(b.reservedFlag, a.reservedFlag);
    EXPECT_EQ(b.zeroApertureAtSetUp, a.zeroApertureAtSetUp);
    // The two clusters live in different lattices, so their ids are compared instead of the
    // pointers; 0 stands for no cluster.
    EXPECT_EQ(b.cluster != nullptr ? b.cluster->getId() : 0, a.cluster != nullptr ? a.cluster->getId() : 0);
    EXPECT_EQ(b.reservedInt, a.reservedInt);
    EXPECT_EQ(b.previousVolume, a.previousVolume);
    EXPECT_EQ(b.reservedFlag2, a.reservedFlag2);
    EXPECT_EQ(b.leakoffStartTime, a.leakoffStartTime);
    EXPECT_EQ(b.leakoffVolume, a.leakoffVolume);
    EXPECT_EQ(b.stiffness, a.stiffness);
    EXPECT_EQ(b.matrixFlowRate, a.matrixFlowRate);
    EXPECT_EQ(b.proppantChange.toDouble(), a.proppantChange.toDouble());
    EXPECT_EQ(b.reservedAccumulator.toDouble(), a.reservedAccumulator.toDouble());
    EXPECT_EQ(b.pathFront, a.pathFront);
    EXPECT_EQ(b.finesPlugged, a.finesPlugged);
    EXPECT_EQ(b.fluidFraction, a.fluidFraction);
    EXPECT_EQ(b.fluidFractionChange, a.fluidFractionChange);
    EXPECT_EQ(b.auxValue, a.auxValue);
    // Links, compared by the ids they lead to.
    EXPECT_EQ(b.upstream != nullptr ? b.upstream->id : -1, a.upstream != nullptr ? a.upstream->id : -1);
    // The loop below indexes both lists by the size of the first, so unequal sizes must end the
    // comparison. An ASSERT leaves only this helper; the calling test goes on with the next joint.
    ASSERT_EQ(b.pipes.size(), a.pipes.size());
    for (std::size_t i = 0; i < a.pipes.size(); ++i) EXPECT_EQ(b.pipes[i]->id, a.pipes[i]->id);
    // Members are compared as ids in their stored order. A joint without a group gives an empty
    // list, so a group lost or gained in the restore also shows as a difference.
    std::vector<std::int64_t> membersA, membersB;
    if (a.group != nullptr)
        for (const FJoint* m : a.group->members) membersA.push_back(m->id);
    if (b.group != nullptr)
        for (const FJoint* m : b.group->members) membersB.push_back(m->id);
    EXPECT_EQ(membersB, membersA);
}

// Compares a saved cluster with its restored counterpart: plain values directly, links to
// boreholes, springs and joints by the ids they lead to, because the two models share no objects.
void expectSameCluster(const Clust& a, const Clust& b) {
    SCOPED_TRACE(a.id());
    EXPECT_EQ(b.position(), a.position());
    EXPECT_EQ(b.radius(), a.radius());
    EXPECT_EQ(b.initializationType(), a.initializationType());
    ASSERT_NE(b.borehole(), nullptr);
    EXPECT_EQ(b.borehole()->id, a.borehole()->id);
    EXPECT_EQ(b.id(), a.id());
    EXPECT_EQ(b.clusterIndex(), a.clusterIndex());
    EXPECT_EQ(b.segmentIndex(), a.segmentIndex());
    EXPECT_EQ(b.boreholeIndex(), a.boreholeIndex());
    // This accessor hands out a reference that can be written to and cannot be called on a const
    // cluster, hence the cast; the value is only read here.
    EXPECT_EQ(const_cast<Clust&>(b).fluidJointCount(), const_cast<Clust&>(a).fluidJointCount());
    EXPECT_EQ(b.perforationCoefficient(), a.perforationCoefficient());
    EXPECT_EQ(const_cast<Clust&>(b).pipeCount(), const_cast<Clust&>(a).pipeCount());
    EXPECT_EQ(b.kind(), a.kind());
    EXPECT_EQ(b.averageAperture, a.averageAperture);
    EXPECT_EQ(b.maxAverageAperture, a.maxAverageAperture);
    EXPECT_EQ(b.averageAperture0, a.averageAperture0);
    EXPECT_EQ(b.perforationCount(), a.perforationCount());
    EXPECT_EQ(b.shape(), a.shape());
    EXPECT_EQ(b.axisStart(), a.axisStart());
    EXPECT_EQ(b.axisEnd(), a.axisEnd());
    EXPECT_EQ(b.stageName(), a.stageName());
    EXPECT_EQ(b.pluggedVolume, a.pluggedVolume);
    EXPECT_EQ(b.averageGrowthRate(), a.averageGrowthRate());
    EXPECT_EQ(b.totalCarterLeakoff, a.totalCarterLeakoff);
    EXPECT_EQ(b.oldVolume, a.oldVolume);
    EXPECT_EQ(b.ballsPlugged, a.ballsPlugged);
    EXPECT_EQ(b.isActive(), a.isActive());
    EXPECT_EQ(b.area, a.area);
    EXPECT_EQ(b.oldArea, a.oldArea);
    EXPECT_EQ(b.finesVolume, a.finesVolume);
    EXPECT_EQ(b.finesDropped, a.finesDropped);
    EXPECT_EQ(b.volumeChange, a.volumeChange);
    EXPECT_EQ(b.bucketPropConc, a.bucketPropConc);
    EXPECT_EQ(b.volumeIncrement, a.volumeIncrement);
    // Runs the same checks on both sample rings through pointers to their accessors. ASSERT in the
    // inner loop stops at the first differing sample, which matters with a ring of 5000 slots.
    for (auto ring : {&Clust::growthRateRing, &Clust::auxiliaryRing}) {
        EXPECT_EQ((b.*ring)().next(), (a.*ring)().next());
        EXPECT_EQ((b.*ring)().capacity(), (a.*ring)().capacity());
        for (std::int32_t i = 0; i < (a.*ring)().capacity(); ++i) ASSERT_EQ((b.*ring)().at(i), (a.*ring)().at(i)) << i;
    }
    auto ids = [](const QVector<ISpring*>& springs) {
        std::vector<std::uint64_t> out;
        for (const ISpring* s : springs) out.push_back(s->getId());
        return out;
    };
    EXPECT_EQ(ids(b.getSpringsInside()), ids(a.getSpringsInside()));
    EXPECT_EQ(ids(b.getSpringsIntersecting()), ids(a.getSpringsIntersecting()));
    // Stronger than equal ids: the spring must point at this restored cluster object itself.
    for (const ISpring* s : b.getSpringsInside()) EXPECT_EQ(static_cast<const SpringML*>(s)->connectivityPath(), &b);
    EXPECT_EQ(const_cast<Clust&>(b).globalFJointCount(), const_cast<Clust&>(a).globalFJointCount());
    EXPECT_EQ(b.pressure, a.pressure);
    EXPECT_EQ(b.pressureDrop, a.pressureDrop);
    EXPECT_EQ(b.proppantVolume, a.proppantVolume);
    EXPECT_EQ(b.volume, a.volume);
    EXPECT_EQ(b.cyclicTable(), a.cyclicTable());
    auto jointIds = [](const std::vector<IFJoint*>& joints) {
        std::vector<std::int64_t> out;
        for (const IFJoint* j : joints) out.push_back(j->getId());
        return out;
    };
    EXPECT_EQ(jointIds(b.getFJointsInside()), jointIds(a.getFJointsInside()));
    EXPECT_EQ(jointIds(b.getFJointsInOut()), jointIds(a.getFJointsInOut()));
    EXPECT_EQ(const_cast<Clust&>(b).pathOneFJoints().size(), const_cast<Clust&>(a).pathOneFJoints().size());
}

// One model: lattice with boreholes and clusters, its fluid network and wellbore network.
struct Model {
    // Declared first and so destroyed last: the network and the wellbore hold pointers into the
    // lattice, and members are destroyed in reverse order of declaration.
    std::unique_ptr<Lattice> lattice;
    std::unique_ptr<FluidJoint> network;
    std::unique_ptr<FluidBHContainer> wellbore;
};

// Shared base of the archive tests: makeModel builds one fully populated model, save turns it into
// bytes and restore reads bytes into a fresh model. The tests then compare models or change single
// bytes in between.
class FluidArchiveTest : public ::testing::Test {
protected:
    // The minor version belongs to the shared facade, and both saving and restoring depend on it.
    // It is pinned to 12 for each test, and its earlier value is kept for TearDown so that a test
    // which lowers it does not affect the next.
    void SetUp() override {
        version = &facadetest::facade().minorRestoredVersion();
        savedVersion = *version;
        *version = 12;
    }
    void TearDown() override { *version = savedVersion; }

    // The order of construction matters: clusters need boreholes and springs, the network needs
    // clusters, the cluster joint lists need the joints, and the wellbore nodes point at the
    // clusters.
    static Model makeModel() {
        Model m;
        m.lattice = makeLattice(false);
        addBoreholesAndClusters(*m.lattice);
        m.network = std::make_unique<FluidJoint>();
        buildNetwork(*m.network, *m.lattice);
        // Cluster joint lists, by id: joints 10 and 12 inside cluster 0, 11 crossing it.
        Clust& c0 = *m.lattice->ownedClusters()[0];
        for (FJoint* j : m.network->fjoints()) {
            if (j->id == 10 || j->id == 12) c0.addFJointInside(j);
            if (j->id == 11) c0.addFJointInOut(j);
            if (j->id == 15 || j->id == 13) c0.pathOneFJoints().insert(j);
        }
        m.wellbore = std::make_unique<FluidBHContainer>(9800.0, voduzavavedur::WellboreFluid{});
        // The rows of these tables are part of the 164 bytes that the last test counts before the
        // first wellbore borehole. Adding or removing a row moves its node offset.
        m.wellbore->proppant.permeabilityTable = {{1e-10, 5.0}, {2e-11, 30.0}};
        m.wellbore->proppant.settlingTable = {{0.01, 0.1}};
        // The second curve has no points, so an empty list nested inside a filled one goes through
        // the file too.
        m.wellbore->proppant.conductivityCurves = {{1.5, {{5.0, 1e-12}, {20.0, 5e-13}}}, {3.0, {}}};
        m.wellbore->proppant.slurryViscosityLaw = 2;
        m.wellbore->proppant.screenOutRatio = 2.5;
        m.wellbore->fullFlow = true;
        FluidBorehole* b = m.wellbore->addBorehole(0.08);
        std::vector<voduzavavedur::InjectionRate> schedule(2);
        schedule[0].finishTime = 600.0;
        schedule[0].initialRate = 0.1;
        schedule[0].fluidType = QStringLiteral("GEL");
        schedule[0].stageName = QStringLiteral("Stage 1");
        schedule[1].startTime = 600.0;
        schedule[1].finishTime = 1200.0;
        schedule[1].initialRate = 0.2;
        schedule[1].proppantType = QStringLiteral("SAND");
        // The head node has a schedule and no cluster, the next two have a cluster and no
        // schedule. Between them both optional parts of a node are stored as present and as
        // absent.
        FluidBHNode* head = b->addBoreholeNode(false, DVect(0.0, 0.0, 0.0), false, QStringLiteral("Stage 1"), 0.0, 0.0,
                                               &schedule, nullptr);
        FluidBHNode* n1 = b->addBoreholeNode(false, DVect(0.0, 0.0, -100.0), false, QStringLiteral("Stage 1"), 0.0, 0.0,
                                             nullptr, m.lattice->ownedClusters()[0].get());
        FluidBHNode* n2 = b->addBoreholeNode(false, DVect(10.0, 0.0, -100.0), false, QStringLiteral("Stage 2"), 0.0,
                                             0.0, nullptr, m.lattice->ownedClusters()[1].get());
        n1->pressure = 3e7;
        n1->outflow = 0.05;
        n2->lumpedVolume = 0.4;
        head->rowIndex = 1;
        // Two segments join the three nodes in a row, head to n1 to n2; the segment comparison
        // later follows the same order.
        b->createSegment(head, n1)->resistance = 12.0;
        b->createSegment(n1, n2)->elevationDrop = 0.0;
        b->currentStage() = QStringLiteral("Stage 1");
        return m;
    }

    // The three blocks in the driver's order, the lattice's part as its block writes it.
    static std::string save(Model& m) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        // The flag gives the direction: true writes the model into the stream, false in restore()
        // reads it back through the same archive functions.
        Archive ar(stream, true);
        archiveAll(ar, m);
        return stream.str();
    }
    // The lattice part comes first because the wellbore nodes refer to clusters by id, and these
    // must exist when the nodes are read. The joint table is not needed after saving, so it is
    // local here; restore() keeps its own for the last step.
    static void archiveAll(Archive& ar, Model& m) {
        m.lattice->archiveBoreholesAndClusters(ar);
        FJointsById byId;
        m.network->archive(ar, byId);
        m.wellbore->archive(ar, *m.lattice);
    }
    // Restores into a lattice whose springs are listed in reverse order, then resolves the
    // stored ids as the driver does.
    static Model restore(const std::string& bytes) {
        Model m;
        m.lattice = makeLattice(true);
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        m.lattice->archiveBoreholesAndClusters(ar);
        m.network = std::make_unique<FluidJoint>();
        // Must be set before archive(): the joints are stored with spring ids, and the network
        // looks these up in its lattice while reading.
        m.network->setLattice(m.lattice.get());
        FJointsById byId;
        m.network->archive(ar, byId);
        // Starts with a specific weight of 0, so the 9800 expected after the restore can only have
        // come from the file.
        m.wellbore = std::make_unique<FluidBHContainer>(0.0, voduzavavedur::WellboreFluid{});
        m.wellbore->archive(ar, *m.lattice);
        // Cluster links of joints and pipes are still unresolved after reading; this call and the
        // next turn them into pointers to this lattice's clusters.
        FluidJoint::resolveFJointClusters(m.network->fjoints(), m.lattice->getClusters());
        m.network->resolvePipeClusters(m.lattice->getClusters());
        // Clusters are read before the joints they list, so their joint ids can be resolved only
        // now that the network has filled the table.
        m.lattice->resolveClusterFJointIds(byId);
        // A reader that stops early would otherwise pass unnoticed, since the blocks are read one
        // after the other and nothing follows the wellbore.
        EXPECT_EQ(stream.peek(), std::char_traits<char>::eof()) << "bytes left after the blocks";
        return m;
    }

    int* version = nullptr;
    int savedVersion = 0;
};

// Checks the round trip in two ways: field by field against the original, which tells what went
// wrong, and by saving again, which also covers stored values that no field check names.
TEST_F(FluidArchiveTest, RestoredModelEqualsTheSavedOneAndSavesToTheSameBytes) {
    Model original = makeModel();
    const std::string bytes = save(original);
    Model restored = restore(bytes);

    // Lattice boreholes with their liner springs found by id in a lattice listed backwards.
    ASSERT_EQ(restored.lattice->boreholes().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Borehole& a = *original.lattice->boreholes()[i];
        const Borehole& b = *restored.lattice->boreholes()[i];
        EXPECT_EQ(b.radius, a.radius);
        EXPECT_EQ(b.pressure, a.pressure);
        EXPECT_EQ(b.injectionRate, a.injectionRate);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.modelIndex, a.modelIndex);
        ASSERT_EQ(b.linerRecords.size(), a.linerRecords.size());
    }
    const LinerRecord& liner = restored.lattice->boreholes()[1]->linerRecords[0];
    EXPECT_TRUE(liner.installInterface);
    EXPECT_EQ(liner.interfaceAperture, 3e-4);
    ASSERT_EQ(liner.linerSprings.size(), 2);
    // In the reversed list position 1 holds spring 10 with id 570, so finding 507 here shows that
    // the liner spring was looked up by id.
    EXPECT_EQ(liner.linerSprings[0]->id(), springId(1));
    EXPECT_EQ(liner.linerSprings[1]->id(), springId(2));
    ASSERT_EQ(liner.boundarySprings.size(), 1);
    EXPECT_EQ(liner.boundarySprings[0]->id(), springId(3));

    ASSERT_EQ(restored.lattice->ownedClusters().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        expectSameCluster(*original.lattice->ownedClusters()[i], *restored.lattice->ownedClusters()[i]);
    // Compares the pointer, not just the id: the cluster must hang on the borehole object of its
    // own lattice.
    EXPECT_EQ(restored.lattice->ownedClusters()[1]->borehole(), restored.lattice->boreholes()[1]);

    // Fluid network.
    const FluidJoint& a = *original.network;
    const FluidJoint& b = *restored.network;
    EXPECT_EQ(b.fTimeStep(), a.fTimeStep());
    EXPECT_EQ(b.flowCalibrationFactor(), 0.75);
    // buildNetwork does not set this factor, so the expected 1.2 is the value of an untouched
    // network carried through the file.
    EXPECT_EQ(b.timeStepSafetyFactor(), 1.2);
    EXPECT_EQ(b.fluids().fluidIndex(), 1);
    EXPECT_FALSE(b.fluids().singleFluid());
    EXPECT_EQ(b.fluids().baseFluidIndex(), 0);
    EXPECT_EQ(b.fluids().highViscosityFluidIndex(), 1);
    ASSERT_EQ(b.fluids().count(), 2);
    const voduzavavedur::FluidRecord& gel = b.fluids().records()[1];
    EXPECT_EQ(gel.name, "GEL");
    EXPECT_EQ(gel.density, 1020.0);
    EXPECT_EQ(gel.flowCoefficient, 0.5);
    EXPECT_EQ(gel.bulkModulus, 2e9);
    EXPECT_EQ(gel.behaviorIndex, 0.6);
    EXPECT_EQ(gel.inertialFactor, 7.0);
    EXPECT_FALSE(gel.newtonian);
    EXPECT_EQ(gel.carterSpurtLoss, 2e-3);
    EXPECT_EQ(restored.network->grid().cellCount(), 24);
    EXPECT_EQ(restored.network->grid().origin(), DVect(-1.0, -2.0, -3.0));
    ASSERT_EQ(b.getFJointCount(), kJoints);
    // The same index can be used on both sides because the joints keep their shuffled list order,
    // 13, 10, 15 and so on.
    for (int i = 0; i < kJoints; ++i) expectSameJoint(*a.fjoints()[i], *b.fjoints()[i]);
    ASSERT_EQ(b.getPipeCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const Pipe& p = *a.pipes()[i];
        const Pipe& q = *b.pipes()[i];
        EXPECT_EQ(q.id, p.id);
        EXPECT_EQ(q.joint1->id, p.joint1->id);
        EXPECT_EQ(q.joint2->id, p.joint2->id);
        EXPECT_EQ(q.conductance, p.conductance);
        EXPECT_EQ(q.flowRate, p.flowRate);
        EXPECT_EQ(q.aperture, p.aperture);
        EXPECT_EQ(q.impermeable, p.impermeable);
        EXPECT_EQ(q.cluster != nullptr ? q.cluster->getId() : 0, p.cluster != nullptr ? p.cluster->getId() : 0);
        EXPECT_EQ(q.boundaryCluster, q.cluster);
        EXPECT_EQ(q.previousFlowRate, p.previousFlowRate);
        EXPECT_EQ(q.length, p.length);
    }
    // The group chain keeps its order.
    ASSERT_NE(b.groups(), nullptr);
    // The group created last, with 6 MPa, stands at the front; the links are then followed in both
    // directions.
    EXPECT_EQ(b.groups()->pressure, 6e6);
    ASSERT_NE(b.groups()->next, nullptr);
    EXPECT_EQ(b.groups()->next->previous, b.groups());
    EXPECT_EQ(b.groups()->next->pressure, 5e6);
    EXPECT_EQ(b.groups()->next->fluidFraction, 0.5);
    EXPECT_EQ(b.groups()->next->proppantConcentration, 0.1);
    EXPECT_EQ(b.groups()->next->next, nullptr);

    // Joints created after the restore take ids no restored joint carries.
    EXPECT_GT(restored.network->nextFJointId(), 15);
    EXPECT_GT(restored.network->nextPipeId(), 45);

    // Wellbore network.
    ASSERT_EQ(restored.wellbore->boreholes().size(), 1u);
    EXPECT_EQ(restored.wellbore->specificWeight(), 9800.0);
    EXPECT_TRUE(restored.wellbore->fullFlow);
    EXPECT_EQ(restored.wellbore->proppant.permeabilityTable, original.wellbore->proppant.permeabilityTable);
    EXPECT_EQ(restored.wellbore->proppant.settlingTable, original.wellbore->proppant.settlingTable);
    ASSERT_EQ(restored.wellbore->proppant.conductivityCurves.size(), 2);
    EXPECT_EQ(restored.wellbore->proppant.conductivityCurves[0].points,
              original.wellbore->proppant.conductivityCurves[0].points);
    EXPECT_EQ(restored.wellbore->proppant.slurryViscosityLaw, 2);
    EXPECT_EQ(restored.wellbore->proppant.screenOutRatio, 2.5);
    const FluidBorehole& wa = *original.wellbore->boreholes()[0];
    const FluidBorehole& wb = *restored.wellbore->boreholes()[0];
    EXPECT_EQ(wb.radius(), wa.radius());
    EXPECT_EQ(wb.frictionCoefficient(), wa.frictionCoefficient());
    EXPECT_EQ(wb.relaxationFactor(), wa.relaxationFactor());
    EXPECT_EQ(wb.segmentCount(), wa.segmentCount());
    EXPECT_EQ(wb.clusterCount(), wa.clusterCount());
    EXPECT_EQ(const_cast<FluidBorehole&>(wb).currentStage(), QStringLiteral("Stage 1"));
    const FluidBHNode* na = wa.head();
    const FluidBHNode* nb = wb.head();
    // Walks both node chains in step and ends with the shorter one. The two null checks after the
    // loop are what catches a chain with a node too few or too many.
    for (; na != nullptr && nb != nullptr; na = na->next, nb = nb->next) {
        EXPECT_EQ(nb->id, na->id);
        EXPECT_EQ(nb->position, na->position);
        EXPECT_EQ(nb->rateControlled, na->rateControlled);
        EXPECT_EQ(nb->pressure, na->pressure);
        EXPECT_EQ(nb->outflow, na->outflow);
        EXPECT_EQ(nb->lumpedVolume, na->lumpedVolume);
        EXPECT_EQ(nb->rowIndex, na->rowIndex);
        EXPECT_EQ(nb->name, na->name);
        EXPECT_EQ(nb->cluster != nullptr ? nb->cluster->id() : 0, na->cluster != nullptr ? na->cluster->id() : 0);
        // The presence of a schedule must agree before its rows are read, or the code below would
        // go through a null pointer on one side.
        ASSERT_EQ(static_cast<bool>(nb->schedule), static_cast<bool>(na->schedule));
        if (na->schedule) {
            ASSERT_EQ(nb->schedule->size(), na->schedule->size());
            for (qsizetype r = 0; r < na->schedule->size(); ++r) {
                EXPECT_EQ((*nb->schedule)[r].finishTime, (*na->schedule)[r].finishTime);
                EXPECT_EQ((*nb->schedule)[r].initialRate, (*na->schedule)[r].initialRate);
                EXPECT_EQ((*nb->schedule)[r].fluidType, (*na->schedule)[r].fluidType);
                EXPECT_EQ((*nb->schedule)[r].proppantType, (*na->schedule)[r].proppantType);
            }
        }
    }
    EXPECT_EQ(na, nullptr);
    EXPECT_EQ(nb, nullptr);
    const FluidBHSegment* sa = static_cast<const FluidBHSegment*>(wa.getFirstSegment());
    const FluidBHSegment* sb = static_cast<const FluidBHSegment*>(wb.getFirstSegment());
    for (; sa != nullptr && sb != nullptr; sa = sa->next, sb = sb->next) {
        EXPECT_EQ(sb->id, sa->id);
        EXPECT_EQ(sb->node1->id, sa->node1->id);
        EXPECT_EQ(sb->node2->id, sa->node2->id);
        EXPECT_EQ(sb->resistance, sa->resistance);
        // The restored length is expected to be 0 and is not compared with the length in the saved
        // model.
        EXPECT_EQ(sb->length, 0.0);
    }
    EXPECT_EQ(sa, nullptr);
    EXPECT_EQ(sb, nullptr);
    // One entry for each of the three nodes.
    EXPECT_EQ(wb.targetPressures().size(), 3u);
    EXPECT_EQ(wb.pressureDrops().size(), 3u);

    // Saving the restored model writes the same bytes.
    EXPECT_EQ(save(restored), bytes);
}

// Covers the two ends of the format: the smallest possible fluid block, and a full model written
// with minor version 1, where later sections are missing and the restored objects must keep their
// defaults.
TEST_F(FluidArchiveTest, EmptyNetworkRoundTripsAndOldFilesSkipLaterSections) {
    // An empty network: scalars, an empty fluid table, the grid and three zero counts.
    auto lattice = makeLattice(false);
    FluidJoint empty;
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive out(stream, true);
    FJointsById byId;
    empty.archive(out, byId);
    // 40 + 13 + (8 + 8 + 9) + 4 + 48 + 3 * 4 bytes.
    EXPECT_EQ(stream.str().size(), 142u);
    FluidJoint back;
    back.setLattice(lattice.get());
    Archive in(stream, false);
    // A leftover entry in the table: archive() has to clear it when reading, even if the file
    // holds no joints.
    byId.insert(99, nullptr);
    back.archive(in, byId);
    EXPECT_EQ(back.getFJointCount(), 0);
    EXPECT_EQ(back.getPipeCount(), 0);
    EXPECT_EQ(back.groups(), nullptr);
    EXPECT_FALSE(back.grid().hasCells());
    EXPECT_TRUE(byId.isEmpty());

    // A file of minor version 3 has no connection section; one of version 8 no fullFlow
    // byte, and version 1 clusters stop after the joint count.
    Model original = makeModel();
    *version = 1;
    // The lowered version applies to the save and to the restore below, so writer and reader skip
    // the same sections.
    const std::string old = save(original);
    Model restored = restore(old);
    // Without the connection section the joints know neither their pipes nor an upstream joint.
    // The pipes themselves are in a section of their own and are still restored, as the count of
    // five below shows.
    for (const FJoint* j : restored.network->fjoints()) {
        EXPECT_TRUE(j->pipes.empty());
        EXPECT_EQ(j->upstream, nullptr);
    }
    EXPECT_FALSE(restored.wellbore->fullFlow);
    const Clust& c = *restored.lattice->ownedClusters()[0];
    // The saved cluster had 3.5e7 here and a volume of 2.5, so the zeros mean that the values were
    // not in the file.
    EXPECT_EQ(c.pressure, 0.0);
    EXPECT_EQ(c.volume, 0.0);
    EXPECT_TRUE(c.cyclicTable().isEmpty());
    EXPECT_EQ(restored.network->getPipeCount(), 5);
}

// Offsets of the fluid block's sections in a save of makeModel().
struct Layout {
    // These offsets count from the start of the whole save. Tests that feed in the fluid block
    // alone subtract this one to get the byte positions named in the messages.
    std::size_t network;  // start of the fluid block
    std::size_t joints;   // the fluid-joint count
    std::size_t pipes;    // the pipe count
    // Start of the first joint's connection record; unlike the joints, pipes and groups, this
    // section has no count in front.
    std::size_t connections;
    std::size_t groups;  // the group count
};

// Computes offsets from the record sizes of the current format, so it has to change together with
// the archive code. The model must be the one the bytes were saved from, and the minor version
// must not have changed since.
Layout layoutOf(const std::string& bytes, Model& m) {
    Layout l;
    // The lattice part and the network's front are measured by saving them alone.
    std::stringstream front(std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(front, true);
    m.lattice->archiveBoreholesAndClusters(ar);
    l.network = front.str().size();
    // Scalars (40 + 13), the distribution (25), the fluid table, the grid (48).
    std::size_t offset = l.network + 53 + 25 + 4;
    // A fluid record takes 113 bytes of values and a name of 9 bytes plus its length: 127 for
    // "WATER" and 125 for "GEL". The joint count then lies 53 + 25 + 4 + 252 + 48 = 382 bytes into
    // the fluid block.
    for (const auto& r : m.network->fluids().records()) offset += 14 * 8 + 1 + 8 + r.name.size() + 1;
    l.joints = offset + 48;
    // A count of 4 bytes and six records of 236 bytes, 1420 in all; the pipes on the next line
    // take 4 + 5 x 81 = 409.
    l.pipes = l.joints + 4 + 236 * kJoints;
    l.connections = l.pipes + 4 + 81 * 5;
    l.groups = l.connections;
    // Each joint has an upstream id of 8 bytes, a pipe count of 4 and 8 bytes per pipe. Five pipes
    // have ten ends, so the section takes 6 x 12 + 10 x 8 = 152 bytes.
    for (const FJoint* j : m.network->fjoints()) l.groups += 12 + 8 * j->pipes.size();
    EXPECT_LT(l.groups, bytes.size());
    return l;
}

// Overwrites one value at a time in a good save and expects the exact message for it. The values
// are replaced in place, so the remaining file stays readable up to the point of the damage.
TEST_F(FluidArchiveTest, DamagedFluidBlocksAreRefusedAndLeaveTheNetworkEmpty) {
    Model original = makeModel();
    const std::string good = save(original);
    const Layout l = layoutOf(good, original);
    const std::size_t joint0 = l.joints + 4;  // first record; record k of joint kJointIds[k]
    const std::size_t pipe0 = l.pipes + 4;
    const std::string prefix = "Unable to restore the model state: ";

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message;
    };
    // A joint record starts with its id, followed at byte 8 by its spring id; a pipe record has
    // its second end at byte 16. Writing spring id 500 into record 1 therefore puts joint 10 at
    // the spring of joint 13, and writing 13 at the start of record 3 makes joint 11 a duplicate.
    const std::vector<Case> cases = {
        {"negative fluid-joint count", [&](std::string& b) { putLittle32(b, l.joints, -3); },
         prefix + "the fluid-joint count -3 is out of range; the file is damaged."},
        {"fluid-joint count beyond the file", [&](std::string& b) { putLittle32(b, l.joints, 1 << 30); },
         prefix + "the fluid-joint count at byte " + std::to_string(l.joints - l.network + 4) + " needs " +
             std::to_string(236LL << 30) + " bytes but only " + std::to_string(good.size() - l.joints - 4) +
             " are left; the file is truncated or damaged."},
        {"joint at a spring the lattice lacks", [&](std::string& b) { putBigEndian64(b, joint0 + 236 * 2 + 8, 4); },
         prefix + "fluid joint 15 sits at spring 4, which the lattice does not hold; the file is damaged."},
        {"two joints at one spring", [&](std::string& b) { putBigEndian64(b, joint0 + 236 * 1 + 8, springId(0)); },
         prefix + "fluid joints 13 and 10 sit at the same spring 500; the file is damaged."},
        {"duplicate joint id", [&](std::string& b) { putBigEndian64(b, joint0 + 236 * 3, 13); },
         prefix + "the fluid joint id 13 occurs twice; the file is damaged."},
        {"pipe end the file lacks", [&](std::string& b) { putBigEndian64(b, pipe0 + 81 * 1 + 16, 77); },
         prefix + "pipe 40 joins fluid joints 11 and 77, which the file does not both hold; the file is damaged."},
        {"connected pipe the file lacks",
         [&](std::string& b) { putBigEndian64(b, l.connections + 12, 999); },  // joint 13's first pipe id
         "Cannot remap connected Pipe seq=999 for Fuid Joint seq=13"},
        {"upstream joint the file lacks",
         [&](std::string& b) {
             // Joint 10 (second record): its connection record follows joint 13's.
             const std::size_t second = l.connections + 12 + 8 * original.network->fjoints()[0]->pipes.size();
             // The upstream id opens a connection record. Joint 13 has two pipes, so its record is
             // 12 + 2 x 8 = 28 bytes long and joint 10's follows directly.
             putBigEndian64(b, second, 55);
         },
         prefix + "fluid joint 10 names upstream fluid joint 55, which the file does not hold; the file is damaged."},
        {"negative connected-pipe count",
         [&](std::string& b) {
             // Four bytes of 0xFF are -1 in either byte order. The count stands at byte 8 of the
             // record, behind the upstream id.
             const char minusOne[4] = {'\xff', '\xff', '\xff', '\xff'};
             std::memcpy(b.data() + l.connections + 8, minusOne, 4);
         },
         prefix + "the connected-pipe count -1 is out of range; the file is damaged."},
        {"group member the file lacks",
         [&](std::string& b) {
             const std::uint64_t id = 1234;  // the first group's only member
             // Skips the group count (4), the group's three doubles (24) and its member count (4).
             // Member ids are written in host order here, unlike the joint ids in the joint
             // records.
             std::memcpy(b.data() + l.groups + 4 + 24 + 4, &id, 8);
         },
         prefix + "a fluid-joint group names fluid joint 1234, which the file does not hold or another group holds; "
                  "the file is damaged."},
        {"grid larger than its cells", [&](std::string& b) { putLittle32(b, l.joints - 4, 1000000); },
         prefix + "the fluid-joint grid of 24 cells (2 x 3 x 1000000, cell size 0.5) is inconsistent; the file is "
                  "damaged."},
        {"fluid index beyond the table", [&](std::string& b) { putLittle32(b, l.network + 40 + 5, 7); },
         prefix + "the fluid index 7 is not one of the 2 fluid records; the file is damaged."},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        // A new lattice and network for each case, so that springs or joints left behind by one
        // case cannot influence the next.
        auto lattice = makeLattice(false);
        FluidJoint net;
        net.setLattice(lattice.get());
        // Starts the stream at the fluid block, which can be read without the clusters because
        // their ids are resolved only later. Byte positions in the messages count from this point.
        std::stringstream stream(bytes.substr(l.network), std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        FJointsById byId;
        try {
            net.archive(ar, byId);
            // Reached when archive() returns normally, which would mean that the damaged block was
            // taken for a good one.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message().toStdString(), c.message) << c.what;
        }
        EXPECT_EQ(net.getFJointCount(), 0) << c.what;
        EXPECT_EQ(net.getPipeCount(), 0) << c.what;
        EXPECT_EQ(net.groups(), nullptr) << c.what;
        EXPECT_TRUE(byId.isEmpty()) << c.what;
        // The springs outlive a refused restore, so a joint pointer left on one of them would lead
        // to a joint that no longer belongs to the network.
        for (const SpringML* s : lattice->getSprings()) EXPECT_EQ(s->fjoint(), nullptr) << c.what;
    }
}

// At namespace scope because Qt takes a plain function as message handler, which cannot capture a
// local list.
QStringList debugLines;
void recordDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Messages of other types are dropped while this handler is installed, so a warning does not
    // disturb the comparison of the text.
    if (type == QtDebugMsg) debugLines << text;
}

// A restore refused at a pipe whose ends, or at a joint whose pipes, the file does not hold
// writes the pipe or the joint as it was read, with its cluster looked up by id, to the debug
// output, for whoever examines the damaged file.
TEST_F(FluidArchiveTest, TheElementAtADamagedConnectionIsDescribedInTheDebugOutput) {
    Model original = makeModel();
    const std::string good = save(original);
    const Layout l = layoutOf(good, original);
    // The expected numbers follow from buildNetwork: pipe 40 has length 0.01 x 40 = 0.4, aperture
    // 2e-5 x 40 = 0.0008 and flow rate -1e-4 x 40 = -0.004. Joint 13 is first in the list, so its
    // scale is 1 and its position 1, 2, -1.
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        QString line;
    } cases[] = {
        {"pipe end the file lacks", [&](std::string& b) { putBigEndian64(b, l.pipes + 4 + 81 * 1 + 16, 77); },
         "Restoring a pipe without its ends: Seq 40 seq1=11 seq2=77 pipelen=0.4 aperture=0.0008 frate=-0.004 "
         "imperm=no clusterId=0 clusterBoudId=0"},
        {"connected pipe the file lacks", [&](std::string& b) { putBigEndian64(b, l.connections + 12, 999); },
         "Restoring a fluid joint with a pipe the file lacks: globalId=-1 Seq 13 pos=1,2,-1 Maxrate 0 unitrate 0 "
         "vol 1e-06 oldVol=9e-07 apert=0.0001 npipe=1 avelen=0.125 free boud=North pres=1e+06 frate=-0.5 "
         "injrate=0.01 sat=0.1 ffactor=0 inactive=no clusterid=1-2-1"},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordDebug);
        // Restores the whole file, not just the fluid block, since the joint's cluster can be
        // described only if the lattice part has been read. EXPECT_THROW catches the exception, so
        // the line that puts the previous handler back is reached.
        EXPECT_THROW(restore(bytes), kavoro::Exception) << c.what;
        qInstallMessageHandler(previous);
        // Joins the recorded lines, so a second debug message would show up as a difference
        // instead of being ignored.
        EXPECT_EQ(debugLines.join("|").toStdString(), c.line.toStdString()) << c.what;
    }
}

TEST_F(FluidArchiveTest, EveryTruncationIsRefusedWithoutCrashing) {
    Model original = makeModel();
    const std::string good = save(original);
    // Cuts at each length below 200, including the empty file, then at every 61st byte to keep the
    // run short. As 61 is odd, the cuts fall at varying places within 8-byte fields. The full
    // length is left out because it would be accepted.
    for (std::size_t length = 0; length < good.size(); length += (length < 200 ? 1 : 61)) {
        SCOPED_TRACE(length);
        EXPECT_THROW(restore(good.substr(0, length)), kavoro::Exception);
    }
}

// Reaches into the blocks before and after the fluid network. The offsets are added up by hand
// from the contents of makeModel(), so the ring and node cases first check that the expected value
// stands at the computed place.
TEST_F(FluidArchiveTest, DamagedClusterAndWellboreBlocksAreRefused) {
    Model original = makeModel();
    const std::string good = save(original);
    const Layout l = layoutOf(good, original);
    // Cluster 0 starts after the borehole count and the two borehole blocks: 36 bytes
    // without liners, and 36 + 4 + one liner (13 bytes, then 4 + 2 x 8 and 4 + 1 x 8).
    const std::size_t linerCount = 4 + 36 + 32;
    // 4 + 36 + 81 + 4 = 125: the borehole count, borehole 0, borehole 1 with its liner, and the
    // cluster count.
    const std::size_t cluster0 = 4 + 36 + (36 + 13 + 20 + 12) + 4;
    // Its growth-rate ring follows 164 bytes of values, the stage name "Stage 1" (16 bytes)
    // and 86 bytes of state values.
    const std::size_t ring = cluster0 + 164 + 16 + 86;
    // The wellbore block follows the groups (count, then 28 + 8 x members each).
    const std::size_t wellbore = l.groups + 4 + (28 + 8 * 1) + (28 + 8 * 2);
    // A stored text takes 9 bytes and one for each character, so "Stage 1" needs 16 and an empty
    // text 9.
    auto textBytes = [](const QString& t) { return std::size_t(9 + t.size()); };
    const FluidBHNode* head = original.wellbore->boreholes()[0]->head();
    // The head is the one node with a schedule, and its length depends on the texts in the rows.
    // They are measured from the model itself, so a renamed fluid or stage does not break the
    // offset.
    std::size_t headBytes = 129 + 4 + 8 + textBytes(head->name);
    for (const auto& row : *head->schedule)
        headBytes += 7 * 8 + 11 + textBytes(row.fluidType) + textBytes(row.proppantType) +
                     textBytes(row.proppantSize) + textBytes(row.stageName);
    // With the 16 bytes of "Stage 1" this comes to 213. The cluster id of a node stands 129 bytes
    // into its record, as used for the second node after this one.
    const std::size_t node1Bytes = 129 + 4 + (8 + 16) + (8 + 8) + (8 + 16) + textBytes(head->next->name);
    // Proppant values and tables (164 bytes), the borehole's values and node count (36).
    const std::size_t node2ClusterId = wellbore + 164 + 36 + headBytes + node1Bytes + 129;
    const std::string prefix = "Unable to restore the model state: ";
    // Returns the message instead of throwing, and the word "accepted" if nothing was refused, so
    // each case below is one text comparison that shows what happened.
    auto failure = [&](const std::string& bytes) {
        try {
            restore(bytes);
        } catch (const kavoro::Exception& e) {
            return e.message().toStdString();
        }
        return std::string("accepted");
    };

    std::string bytes = good;
    putLittle32(bytes, linerCount, -1);  // read as the uint32 4294967295
    // The reader asks for at least 21 bytes per liner record: 13 of values and two spring counts
    // of 4. The product exceeds 32 bits, so it is formed in 64 bits; the position in the message
    // is the one after the count, 72 + 4 = 76.
    EXPECT_EQ(failure(bytes), prefix + "the liner record count at byte " + std::to_string(linerCount + 4) + " needs " +
                                  std::to_string(4294967295ULL * 21) + " bytes but only " +
                                  std::to_string(good.size() - linerCount - 4) +
                                  " are left; the file is truncated or damaged.");

    // A ring position before the samples.
    bytes = good;
    std::int32_t next = 0, capacity = 0;
    std::memcpy(&next, good.data() + ring, 4);
    std::memcpy(&capacity, good.data() + ring + 4, 4);
    // Confirms that the computed offset really points at the ring before anything is overwritten;
    // after a format change this fails with a clear hint instead of a puzzling message.
    ASSERT_EQ(next, 2) << "ring offset";
    ASSERT_EQ(capacity, 5000) << "ring offset";
    putLittle32(bytes, ring, -2);
    EXPECT_EQ(failure(bytes), prefix + "the sample ring position -2 is out of range; the file is damaged.");

    // The wellbore node of cluster 1 names a cluster the lattice lacks.
    bytes = good;
    const std::int32_t id1 = original.lattice->ownedClusters()[1]->id();
    std::int32_t stored = 0;
    std::memcpy(&stored, good.data() + node2ClusterId, 4);
    // Same check for the node: the cluster id found in the file must be that of cluster 1, or the
    // write below would damage some other field.
    ASSERT_EQ(stored, id1) << "node offset";
    const std::size_t at = node2ClusterId;
    putLittle32(bytes, at, 4321);
    // The node named in the message is the third one, reached from the head by two links.
    EXPECT_EQ(failure(bytes),
              prefix + "wellbore node " + std::to_string(head->next->next->id) +
                  " belongs to cluster 4321, which the lattice does not hold; the file is damaged.");
}

}  // namespace fluidarchive_test
