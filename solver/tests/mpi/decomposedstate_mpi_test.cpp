// The fluid network, cluster, borehole and wellbore blocks of the model-state file of a model
// decomposed over the processes.  A save writes what one process writes for the same model once
// its pipes are numbered in position order (its joints in the order they were made), whatever
// the decomposition; a restore into
// another decomposition gives every process its own joints and ghosts with the saved values,
// links, groups and cluster lists; a failure on one process fails the call on every process.

#include "../pumpingmodel.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidarchive.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/decomposemodel.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"
#include "worldfacade.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace decomposedstate_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Archive;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FJointGroup;
using voduzavavedur::FluidJoint;
using voduzavavedur::FluidNetworkArchive;
using voduzavavedur::Global;
using voduzavavedur::IFJoint;
using voduzavavedur::ISpring;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::Pipe;

constexpr double kSide = 2.0;  // the block of the pumping model

struct Layout {
    int nx = 1, ny = 1;
};

struct Model {
    ModelData description;
    kavoro::RecordingOutput out;
    std::unique_ptr<Global> global;
};

std::unique_ptr<Model> build() {
    auto m = std::make_unique<Model>();
    pumpingmodel::describe(m->description);
    m->global = std::make_unique<Global>(&m->out);
    EXPECT_EQ(m->global->init(&m->description, false, QString(), {}, false), nullptr);
    return m;
}

// A decomposition of the pumping block for the process at rank of size, without MPI calls:
// the owner of every point and the position keys the decomposed model uses.
MPIDomainSimple reference(const Layout& layout, int rank, int size) {
    return MPIDomainSimple(didodave::ProcessPlace{rank, size}, layout.nx, layout.ny, 1, kSide, kSide, kSide);
}

std::int64_t keyOf(const MPIDomainSimple& domain, const FJoint* joint) {
    return domain.generateGlobalIDBasedOnPos(joint->position);
}

using PipeEnds = std::pair<std::int64_t, std::int64_t>;
PipeEnds endsOf(const MPIDomainSimple& domain, const Pipe* pipe) {
    const std::int64_t a = keyOf(domain, pipe->joint1), b = keyOf(domain, pipe->joint2);
    return {std::min(a, b), std::max(a, b)};
}

// Numbers the pipes of a one-process network in position order and orders every list the way
// a decomposed save writes it (the joints stay in the order they were made, which a decomposed
// save keeps): the one-process file of the result is what a decomposed save of the same state
// must write.
void numberInPositionOrder(Global& g, const MPIDomainSimple& keys) {
    FluidJoint& net = *g.fluidNetwork();
    std::vector<Pipe*> pipes(net.pipes().begin(), net.pipes().end());
    std::sort(pipes.begin(), pipes.end(),
              [&](const Pipe* a, const Pipe* b) { return endsOf(keys, a) < endsOf(keys, b); });
    net.pipes().clear();
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        pipes[i]->id = static_cast<int>(i);
        net.pipes().add(pipes[i]);
    }
    net.fjoints().firstChangeHook();
    net.pipes().firstChangeHook();
    const auto byJointId = [](const IFJoint* a, const IFJoint* b) { return a->getId() < b->getId(); };
    const auto bySpringId = [](const ISpring* a, const ISpring* b) { return a->getId() < b->getId(); };
    for (const auto& c : g.lattice()->ownedClusters()) {
        std::sort(c->fJointsInside().begin(), c->fJointsInside().end(), byJointId);
        std::sort(c->fJointsInOut().begin(), c->fJointsInOut().end(), byJointId);
        std::sort(c->springsInside().begin(), c->springsInside().end(), bySpringId);
        std::sort(c->springsIntersecting().begin(), c->springsIntersecting().end(), bySpringId);
    }
}

// Gives the joints values, upstream links, groups and cluster paths that depend only on their
// positions and pipes, the same in one process and decomposed.  The groups are one per rank of
// layout, of the joints that rank owns whose key is a multiple of 3, in ascending key order
// (a decomposed process makes its own only); the cluster paths hold the inside joints whose key
// is even.
void giveState(Global& g, const MPIDomainSimple& keys, const Layout& layout, int size, int onlyRank) {
    FluidJoint& net = *g.fluidNetwork();
    std::vector<FJoint*> ordered(net.fjoints().begin(), net.fjoints().end());
    std::sort(ordered.begin(), ordered.end(),
              [&](const FJoint* a, const FJoint* b) { return keyOf(keys, a) < keyOf(keys, b); });
    for (FJoint* j : ordered) {
        const kavoro::DVect& p = j->position;
        j->pressure = 1e6 + 1e5 * p.x() - 2e4 * p.y() + 3e3 * p.z();
        j->secondaryValue = p.x() < -1.0 ? 0.7 : 0.2;
        j->leakoffStartTime = 0.5 + p.y();
        j->proppantConcentration = 0.01 * (keyOf(keys, j) % 7);
        j->upstream = j->pipes.empty() ? nullptr : (j->pipes[0]->joint1 == j ? j->pipes[0]->joint2 : j->pipes[0]->joint1);
    }
    for (Pipe* pipe : net.pipes()) pipe->flowRate = 1e-9 * (pipe->joint1->position.x() - pipe->joint2->position.x());
    net.deleteGroups();
    const MPIDomainSimple owners = reference(layout, 0, size);
    for (int r = size - 1; r >= 0; --r) {
        if (onlyRank >= 0 && r != onlyRank) continue;
        FJointGroup* group = nullptr;
        for (FJoint* j : ordered) {
            if (owners.getRankOfPoint(j->position) != r || keyOf(keys, j) % 3 != 0) continue;
            if (group == nullptr) {
                group = net.createGroup();
                group->pressure = 1e5 * (r + 1);
                group->fluidFraction = 0.1 * r;
                group->proppantConcentration = 0.01 * r;
            }
            group->addMember(j);
        }
    }
    for (const auto& c : g.lattice()->ownedClusters()) {
        c->pathOneFJoints().clear();
        for (IFJoint* joint : c->fJointsInside())
            if (keyOf(keys, static_cast<FJoint*>(joint)) % 2 == 0) c->pathOneFJoints().insert(joint);
    }
}

// The blocks as one process writes them, or as rank 0 writes them for a decomposed model.
struct Blocks {
    std::string boreholes, clusters, fluid, wellbore;
};

std::string saved(const std::function<void(Archive&)>& write) {
    std::stringstream stream;
    Archive ar(stream, true);
    write(ar);
    return stream.str();
}

Blocks saveBlocks(Global& g) {
    Blocks b;
    voduzavavedur::Lattice& lattice = *g.lattice();
    b.boreholes = saved([&](Archive& ar) {
        for (voduzavavedur::Borehole* borehole : lattice.boreholes()) borehole->archive(ar, lattice);
    });
    b.clusters = saved([&](Archive& ar) {
        for (const auto& c : lattice.ownedClusters()) c->archive(ar, lattice);
    });
    b.fluid = saved([&](Archive& ar) {
        QHash<std::int64_t, FJoint*> byId;
        g.fluidNetwork()->archive(ar, byId);
    });
    b.wellbore = saved([&](Archive& ar) { g.getFBoreholeContainer()->archive(ar, lattice); });
    return b;
}

std::size_t firstDifference(const std::string& a, const std::string& b) {
    const auto pair = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(pair.first - a.begin());
}

void expectSameBytes(const std::string& decomposed, const std::string& one, const char* block) {
    EXPECT_EQ(decomposed.size(), one.size()) << block;
    EXPECT_TRUE(decomposed == one) << block << " differs from byte " << firstDifference(decomposed, one) << " of "
                                   << one.size();
}

std::string broadcast(std::string bytes) {
    long long size = static_cast<long long>(bytes.size());
    EXPECT_EQ(MPI_Bcast(&size, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    bytes.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(MPI_Bcast(bytes.data(), static_cast<int>(size), MPI_CHAR, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    return bytes;
}

class DecomposedState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
        ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
        ASSERT_EQ(size % 2, 0) << "an even number of processes";
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        threads = facade.noThreads();
        facade.setNoThreads(2);
    }
    void TearDown() override {
        facade.setMPIDomain(nullptr);
        facade.setEpsilon(-1.0);
        facade.setNoThreads(threads);
        qInstallMessageHandler(previous);
    }

    // Decomposes model over layout with a ghost margin of three spacings, which the restore
    // takes from the facade as well, and lets its lattice block's save map give every spring
    // its one-process id.
    std::unique_ptr<MPIDomainSimple> decompose(Model& model, const Layout& layout) {
        auto domain = std::make_unique<MPIDomainSimple>(layout.nx, layout.ny, 1, kSide, kSide, kSide);
        EXPECT_TRUE(domain->isValid());
        Global& g = *model.global;
        const double margin = 3.0 * g.getResolution();
        facade.setEpsilon(margin);
        std::vector<std::int64_t> springIds;
        for (const voduzavavedur::SpringML* s : g.lattice()->getSprings()) springIds.push_back(s->id());
        facade.setMPIDomain(domain.get());
        didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{margin, false, 0.0});
        for (std::int64_t id : springIds) g.lattice()->springFileOrder().insert(id, id);
        return domain;
    }

    int size = 0, rank = 0, threads = 0;
    QtMessageHandler previous = nullptr;
    LatticeInterface& facade = mpitest::worldFacade();
};

TEST_F(DecomposedState, SaveWritesTheOneProcessFileInEveryLayout) {
    const MPIDomainSimple keys = reference({size, 1}, 0, size);
    for (const Layout layout : {Layout{size, 1}, Layout{1, size}, Layout{2, size / 2}}) {
        SCOPED_TRACE(testing::Message() << layout.nx << " x " << layout.ny << " boxes");
        Blocks one;
        {
            const std::unique_ptr<Model> alone = build();
            numberInPositionOrder(*alone->global, keys);
            giveState(*alone->global, keys, layout, size, -1);
            one = saveBlocks(*alone->global);
            ASSERT_GT(alone->global->fluidNetwork()->fjoints().size(), 20);
            ASSERT_NE(alone->global->fluidNetwork()->groups(), nullptr);
        }
        const std::unique_ptr<Model> split = build();
        const std::unique_ptr<MPIDomainSimple> domain = decompose(*split, layout);
        giveState(*split->global, keys, layout, size, rank);
        const Blocks many = saveBlocks(*split->global);
        facade.setMPIDomain(nullptr);
        if (rank != 0) continue;
        expectSameBytes(many.boreholes, one.boreholes, "boreholes");
        expectSameBytes(many.clusters, one.clusters, "clusters");
        expectSameBytes(many.fluid, one.fluid, "fluid network");
        expectSameBytes(many.wellbore, one.wellbore, "wellbore");
    }
}

// What a process holds of a model: the joints by position key, the pipes by their ends' keys,
// and per cluster its joint lists by key and its springs by global id.
struct Held {
    std::set<std::int64_t> joints, own;
    std::set<PipeEnds> pipes;
    std::vector<std::set<std::int64_t>> inside, inOut, springs;
};

Held heldBy(Global& g, const MPIDomainSimple& domain) {
    Held h;
    for (const FJoint* j : g.fluidNetwork()->fjoints()) {
        h.joints.insert(keyOf(domain, j));
        if (domain.isIn(j, nullptr, nullptr) == 1) h.own.insert(keyOf(domain, j));
    }
    for (const Pipe* p : g.fluidNetwork()->pipes()) h.pipes.insert(endsOf(domain, p));
    for (const auto& c : g.lattice()->ownedClusters()) {
        std::set<std::int64_t> inside, inOut, springs;
        for (const IFJoint* j : c->getFJointsInside()) inside.insert(keyOf(domain, static_cast<const FJoint*>(j)));
        for (const IFJoint* j : c->getFJointsInOut()) inOut.insert(keyOf(domain, static_cast<const FJoint*>(j)));
        for (const ISpring* s : c->getSpringsInside()) springs.insert(domain.getSpringGlobalID(s->getId()));
        for (const ISpring* s : c->getSpringsIntersecting()) springs.insert(-1 - domain.getSpringGlobalID(s->getId()));
        h.inside.push_back(inside);
        h.inOut.push_back(inOut);
        h.springs.push_back(springs);
    }
    return h;
}

void restored(const std::string& bytes, const std::function<void(Archive&)>& read) {
    std::stringstream stream(bytes);
    Archive ar(stream, false);
    read(ar);
    EXPECT_EQ(stream.tellg(), static_cast<std::streamoff>(bytes.size())) << "the block is read to its end";
}

// Unlinks the springs of g's decomposed network, so that a network can be restored over them;
// the old network stays with g and is deleted with it.
void unlinkSprings(Global& g) {
    for (FJoint* j : g.fluidNetwork()->fjoints())
        if (j->spring != nullptr && j->spring->fjoint() == j) j->spring->setFluidJoint(nullptr);
}

// What one process holds of a joint, a pipe and a cluster, by position keys.
struct JointSnapshot {
    QByteArray record;  // with ids 0
    std::set<PipeEnds> pipes;
    std::int64_t upstream = -1;
    std::set<std::int64_t> group;  // the members of its group, empty without one
    double groupPressure = 0.0;
};

struct ClusterSnapshot {
    std::set<std::int64_t> path;
    std::int32_t globalCount = 0;
};

struct Snapshot {
    std::map<std::int64_t, JointSnapshot> joints;
    std::map<PipeEnds, QByteArray> pipes;
    std::vector<ClusterSnapshot> clusters;
};

Snapshot snapshotOf(Global& g, const MPIDomainSimple& keys) {
    Snapshot s;
    for (const FJoint* j : g.fluidNetwork()->fjoints()) {
        JointSnapshot& js = s.joints[keyOf(keys, j)];
        js.record = FluidNetworkArchive::packFJoint(*j, 0, 0);
        for (const Pipe* p : j->pipes) js.pipes.insert(endsOf(keys, p));
        js.upstream = j->upstream != nullptr ? keyOf(keys, j->upstream) : -1;
        if (j->group != nullptr) {
            for (const FJoint* m : j->group->members) js.group.insert(keyOf(keys, m));
            js.groupPressure = j->group->pressure;
        }
    }
    for (const Pipe* p : g.fluidNetwork()->pipes()) s.pipes[endsOf(keys, p)] = FluidNetworkArchive::packPipe(*p, 0, 0, 0);
    for (const auto& c : g.lattice()->ownedClusters()) {
        ClusterSnapshot cs;
        for (const IFJoint* j : c->pathOneFJoints()) cs.path.insert(keyOf(keys, static_cast<const FJoint*>(j)));
        cs.globalCount = c->globalFJointCount();
        s.clusters.push_back(cs);
    }
    return s;
}

TEST_F(DecomposedState, RestoreGivesEveryProcessItsJointsGhostsAndLinks) {
    const MPIDomainSimple keys = reference({size, 1}, 0, size);
    const Layout saveLayout{size, 1};
    const Layout restoreLayout = size == 2 ? Layout{1, 2} : Layout{2, size / 2};

    // Two files of the same state: one process's, with its lists in reverse order so that no
    // id is a place in a list, and the decomposed model's.
    std::vector<std::pair<const char*, Blocks>> files;
    Snapshot original;
    {
        const std::unique_ptr<Model> alone = build();
        Global& a = *alone->global;
        giveState(a, keys, saveLayout, size, -1);
        original = snapshotOf(a, keys);
        FluidJoint& net = *a.fluidNetwork();
        std::vector<FJoint*> joints(net.fjoints().begin(), net.fjoints().end());
        std::vector<Pipe*> pipes(net.pipes().begin(), net.pipes().end());
        net.fjoints().clear();
        for (auto it = joints.rbegin(); it != joints.rend(); ++it) net.fjoints().add(*it);
        net.pipes().clear();
        for (auto it = pipes.rbegin(); it != pipes.rend(); ++it) net.pipes().add(*it);
        net.fjoints().firstChangeHook();
        net.pipes().firstChangeHook();
        files.emplace_back("one process", saveBlocks(a));
    }
    {
        const std::unique_ptr<Model> split = build();
        const std::unique_ptr<MPIDomainSimple> domain = decompose(*split, saveLayout);
        giveState(*split->global, keys, saveLayout, size, rank);
        Blocks b = saveBlocks(*split->global);
        facade.setMPIDomain(nullptr);
        files.emplace_back("decomposed", Blocks{broadcast(b.boreholes), broadcast(b.clusters), broadcast(b.fluid),
                                                broadcast(b.wellbore)});
    }
    ASSERT_GT(original.joints.size(), 20u);

    for (const auto& [source, file] : files) {
        SCOPED_TRACE(source);
        const std::unique_ptr<Model> target = build();
        const std::unique_ptr<MPIDomainSimple> domain = decompose(*target, restoreLayout);
        Global& g = *target->global;
        voduzavavedur::Lattice& lattice = *g.lattice();
        const Held before = heldBy(g, *domain);
        ASSERT_FALSE(before.own.empty());
        unlinkSprings(g);
        auto network = std::make_unique<FluidJoint>();
        network->setLattice(&lattice);
        QHash<std::int64_t, FJoint*> byId;
        restored(file.clusters, [&](Archive& ar) {
            for (const auto& c : lattice.ownedClusters()) c->archive(ar, lattice);
        });
        restored(file.boreholes, [&](Archive& ar) {
            for (voduzavavedur::Borehole* b : lattice.boreholes()) b->archive(ar, lattice);
        });
        restored(file.fluid, [&](Archive& ar) { network->archive(ar, byId); });
        restored(file.wellbore, [&](Archive& ar) { g.getFBoreholeContainer()->archive(ar, lattice); });
        FluidJoint::resolveFJointClusters(network->fjoints(), lattice.getClusters());
        network->resolvePipeClusters(lattice.getClusters());
        lattice.resolveClusterFJointIds(byId);

        // The same joints and pipes as the decomposition of the built model keeps here.
        std::set<std::int64_t> joints, own;
        for (const FJoint* j : network->fjoints()) {
            joints.insert(keyOf(keys, j));
            if (domain->isIn(j, nullptr, nullptr) == 1) own.insert(keyOf(keys, j));
            EXPECT_EQ(j->ghost, domain->isIn(j, nullptr, nullptr) != 1);
            ASSERT_NE(j->spring, nullptr);
            EXPECT_EQ(j->spring->fjoint(), j);
        }
        EXPECT_EQ(own, before.own);
        EXPECT_EQ(joints, before.joints);
        std::set<PipeEnds> pipes;
        for (const Pipe* p : network->pipes()) pipes.insert(endsOf(keys, p));
        EXPECT_EQ(pipes, before.pipes);
        EXPECT_EQ(byId.size(), network->fjoints().size());

        // Every joint and pipe with the saved values and links.
        int differing = 0, wrongLinks = 0, wrongGroups = 0;
        for (const FJoint* j : network->fjoints()) {
            const JointSnapshot& o = original.joints.at(keyOf(keys, j));
            if (FluidNetworkArchive::packFJoint(*j, 0, 0) != o.record) ++differing;
            std::set<PipeEnds> mine, theirs;
            for (const Pipe* p : j->pipes) mine.insert(endsOf(keys, p));
            for (const PipeEnds& e : o.pipes)
                if (pipes.count(e)) theirs.insert(e);
            const std::int64_t upstream = o.upstream >= 0 && joints.count(o.upstream) ? o.upstream : -1;
            if (mine != theirs || (j->upstream != nullptr ? keyOf(keys, j->upstream) : -1) != upstream) ++wrongLinks;
            std::set<std::int64_t> members, expected;
            if (j->group != nullptr)
                for (const FJoint* m : j->group->members) members.insert(keyOf(keys, m));
            for (std::int64_t m : o.group)
                if (joints.count(m)) expected.insert(m);
            if (members != expected || (j->group != nullptr && j->group->pressure != o.groupPressure)) ++wrongGroups;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(wrongLinks, 0);
        EXPECT_EQ(wrongGroups, 0);
        int differingPipes = 0;
        for (const Pipe* p : network->pipes())
            if (FluidNetworkArchive::packPipe(*p, 0, 0, 0) != original.pipes.at(endsOf(keys, p))) ++differingPipes;
        EXPECT_EQ(differingPipes, 0);

        // The clusters list the joints this process owns and the springs it holds.
        const Held after = heldBy(g, *domain);
        ASSERT_EQ(lattice.ownedClusters().size(), original.clusters.size());
        for (std::size_t c = 0; c < original.clusters.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "cluster " << c);
            EXPECT_EQ(after.inside[c], before.inside[c]);
            EXPECT_EQ(after.inOut[c], before.inOut[c]);
            EXPECT_EQ(after.springs[c], before.springs[c]);
            std::set<std::int64_t> path, expectedPath;
            for (const IFJoint* j : lattice.ownedClusters()[c]->pathOneFJoints())
                path.insert(keyOf(keys, static_cast<const FJoint*>(j)));
            for (std::int64_t k : original.clusters[c].path)
                if (own.count(k)) expectedPath.insert(k);
            EXPECT_EQ(path, expectedPath);
            EXPECT_EQ(lattice.ownedClusters()[c]->globalFJointCount(), original.clusters[c].globalCount);
        }
        // Together the processes hold each cluster's joints once.
        int inside = static_cast<int>(after.inside[0].size()), total = 0;
        ASSERT_EQ(MPI_Allreduce(&inside, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        EXPECT_EQ(total, original.clusters[0].globalCount);
        network.reset();
        facade.setMPIDomain(nullptr);
    }
}

TEST_F(DecomposedState, AFailureOnOneProcessFailsOnEvery) {
    const std::unique_ptr<Model> split = build();
    const std::unique_ptr<MPIDomainSimple> domain = decompose(*split, {size, 1});
    Global& g = *split->global;
    const Blocks good = saveBlocks(g);
    const std::string file = broadcast(good.fluid);

    // A save where one process lost the global id of a joint it owns.
    const QHash<qint64, qint64> ids = domain->globalIds(didodave::IdKind::FJoint);
    QHash<qint64, qint64> damaged = ids;
    QMap<qint64, qint64> back;
    if (rank == 1) {
        for (const FJoint* j : g.fluidNetwork()->fjoints())
            if (domain->isIn(j, nullptr, nullptr) == 1) {
                damaged.remove(j->id);
                break;
            }
    }
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) back.insert(it.value(), it.key());
    domain->replaceIds(didodave::IdKind::FJoint, damaged, back);
    try {
        saveBlocks(g);
        ADD_FAILURE() << "the save went through";
    } catch (const kavoro::Exception& e) {
        if (rank == 1) {
            EXPECT_NE(std::string(e.what()).find("Fluid node map conversion from local to global is invalid!"),
                      std::string::npos)
                << e.what();
        }
    }
    back.clear();
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) back.insert(it.value(), it.key());
    domain->replaceIds(didodave::IdKind::FJoint, ids, back);
    EXPECT_TRUE(saveBlocks(g).fluid == good.fluid) << "the next save on every process writes the file again";

    // Saves whose file cannot be written on rank 0: every block fails on every process, and
    // none is left waiting in a gather of the next.
    voduzavavedur::Lattice& lattice = *g.lattice();
    const std::vector<std::pair<const char*, std::function<void(Archive&)>>> blocks = {
        {"boreholes", [&](Archive& ar) {
             for (voduzavavedur::Borehole* b : lattice.boreholes()) b->archive(ar, lattice);
         }},
        {"clusters", [&](Archive& ar) {
             for (const auto& c : lattice.ownedClusters()) c->archive(ar, lattice);
         }},
        {"fluid network", [&](Archive& ar) {
             QHash<std::int64_t, FJoint*> byId;
             g.fluidNetwork()->archive(ar, byId);
         }},
        {"wellbore", [&](Archive& ar) { g.getFBoreholeContainer()->archive(ar, lattice); }},
    };
    ASSERT_FALSE(lattice.boreholes().empty());
    for (const auto& [name, write] : blocks) {
        std::stringstream broken;
        if (rank == 0) broken.setstate(std::ios::badbit);
        Archive ar(broken, true);
        EXPECT_THROW(write(ar), kavoro::Exception) << name;
    }
    EXPECT_TRUE(saveBlocks(g).wellbore == good.wellbore);

    // A restore where one process's copy of the file ends early.
    unlinkSprings(g);
    {
        auto network = std::make_unique<FluidJoint>();
        network->setLattice(g.lattice());
        QHash<std::int64_t, FJoint*> byId;
        const std::string copy = rank == 1 ? file.substr(0, file.size() * 3 / 5) : file;
        std::stringstream stream(copy);
        Archive ar(stream, false);
        EXPECT_THROW(network->archive(ar, byId), kavoro::Exception);
        EXPECT_EQ(network->fjoints().size(), 0);
        EXPECT_EQ(network->pipes().size(), 0);
        EXPECT_TRUE(byId.isEmpty());
        for (const voduzavavedur::SpringML* s : g.lattice()->getSprings()) {
            if (s->fjoint() == nullptr) continue;
            ADD_FAILURE() << "a spring keeps a joint of the failed restore";
            break;
        }
    }
    auto network = std::make_unique<FluidJoint>();
    network->setLattice(g.lattice());
    QHash<std::int64_t, FJoint*> byId;
    restored(file, [&](Archive& ar) { network->archive(ar, byId); });
    EXPECT_GT(network->fjoints().size(), 0);
}

// Activating the clusters gives each process the areas of the joints it owns; the exchange
// after it makes every process's clusters hold the sum.
TEST_F(DecomposedState, ClusterExchangeSumsTheAreasOfEveryProcess) {
    const std::unique_ptr<Model> split = build();
    const std::unique_ptr<MPIDomainSimple> domain = decompose(*split, {size, 1});
    voduzavavedur::Lattice& lattice = *split->global->lattice();
    ASSERT_FALSE(lattice.ownedClusters().empty());
    for (const auto& c : lattice.ownedClusters()) {
        c->area = 1.0;
        c->areaIncrement = 0.25 * (rank + 1) * c->id();
    }
    lattice.exchangeClusters();
    const double ranks = 0.5 * size * (size + 1);
    for (const auto& c : lattice.ownedClusters()) {
        EXPECT_DOUBLE_EQ(c->area, 1.0 + 0.25 * ranks * c->id());
        EXPECT_EQ(c->oldArea, 1.0);
        EXPECT_EQ(c->areaIncrement, 0.0);
    }
}

}  // namespace decomposedstate_mpi_test
