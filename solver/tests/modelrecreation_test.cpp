// A pumping model rebuilt with a finer resolution domain through the facade: the new model
// carries the previous one's displacements, cracks, fluid state, events, clock, histories and
// sub-lattice object, refers to nothing of the previous model, and cycles on.

#include "pumpingmodel.h"

#include "driver/driverhistories.h"
#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/aevents.h"
#include "facade/modelfactory.h"
#include "lattice-build/bucketgrid.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace modelrecreation_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::ICluster;
using voduzavavedur::Lattice;
using voduzavavedur::ModelFactory;
using voduzavavedur::Node;
using voduzavavedur::ResolutionSpecification;
using voduzavavedur::SpringML;

constexpr double kCrackX = -0.7;          // m, the plane of the hand-made fracture
constexpr double kCrackHalfSize = 0.35;   // m, its half extent in y and z around z = -1
constexpr double kPressure = 1.5e6;       // Pa in every fluid joint before the rebuild
constexpr double kAperture = 1e-4;        // m of every fluid spring before the rebuild
constexpr double kBreakTime = 0.25;       // s
constexpr double kStrain = 1e-5;          // of the displacement field u_x = kStrain (x + 3 m)

// The field is linear in x and zero at x = -3 m. At the fracture plane, x = -0.7 m, it gives 1e-5
// x 2.3 = 2.3e-5 m. Because it is known everywhere, the same function sets the old nodes and later
// gives the expected value at new nodes that lie elsewhere.
DVect displacementField(const DVect& p) { return DVect(kStrain * (p.x() + 3.0), 0.0, 0.0); }

// The crack of a broken old spring: the plane through its middle normal to it, within reach.
struct OldCrack {
    DVect middle, normal;
    // Radius of the disc around middle that counts as the crack. makeFracture() sets it to half
    // the old resolution, so 0.08 m at a spacing of 0.16 m.
    double reach = 0.0;
};

// Tells whether the segment from p1 to p2 passes through the disc of at least one old crack, and
// stops at the first hit.
bool crossesAny(const std::vector<OldCrack>& cracks, const DVect& p1, const DVect& p2) {
    for (const OldCrack& c : cracks) {
        // Signed distances of the two ends from the crack plane. The normal has unit length, so
        // they are true lengths and their signs tell the sides.
        const double h1 = (p1 - c.middle).dot(c.normal);
        const double h2 = (p2 - c.middle).dot(c.normal);
        // A positive product means that both ends lie on the same side. Equal distances are
        // skipped as well: the segment is then parallel to the plane or lies in it, and the
        // division below would be by zero. One end exactly on the plane still counts as a
        // crossing.
        if (h1 * h2 > 0.0 || h1 == h2) continue;
        // Linear interpolation to the point where the distance is zero. With h1 = 0.03 and h2 =
        // -0.05 the fraction is 0.03 / 0.08 = 0.375 of the way from p1 to p2.
        const DVect x = p1 + (p2 - p1) * (h1 / (h1 - h2));
        if ((x - c.middle).mag() <= c.reach) return true;
    }
    return false;
}

// Adds the model factory hooks and the facade output to the pumping model fixture, because the
// rebuild goes through the facade, which needs a way to create a new Global.
class ModelRecreation : public pumpingmodel::PumpingModel {
protected:
    void SetUp() override {
        // The two hooks are saved before registerWithFacade() runs, so that TearDown() can put
        // back whatever other tests of the program had in place.
        savedCreate_ = ModelFactory::createModel;
        savedCurrent_ = ModelFactory::setCurrentModel;
        Global::registerWithFacade();
        pumpingmodel::PumpingModel::SetUp();
        facadetest::facade().setOutput(&out);
    }
    void TearDown() override {
        // The facade lets go of its model first, while the fixture's objects still exist. The base
        // fixture set up its part in the middle of SetUp() and is torn down last here.
        facadetest::facade().reset();
        facadetest::facade().setOutput(nullptr);
        ModelFactory::createModel = savedCreate_;
        ModelFactory::setCurrentModel = savedCurrent_;
        pumpingmodel::PumpingModel::TearDown();
    }

    // Breaks every spring of g that crosses the plane x = kCrackX inside the fracture's extent,
    // as the breakage step would, and gives every fluid spring the same crack and fluid state.
    std::vector<OldCrack> makeFracture() {
        Lattice& lattice = *g.lattice();
        const auto& nodes = lattice.getNodes();
        std::vector<OldCrack> cracks;
        for (SpringML* s : lattice.getSprings()) {
            // Springs on a joint are left alone, and so are springs broken during the cycling,
            // which would otherwise be counted a second time.
            if (s->joint() != nullptr || s->broken()) continue;
            Node* a = nodes[s->end1()];
            Node* b = nodes[s->end2()];
            const DVect m = (a->position() + b->position()) * 0.5;
            const bool across = (a->position().x() - kCrackX) * (b->position().x() - kCrackX) < 0.0;
            // The extent is centred on y = 0 and z = -1, so spring middles with y from -0.35 to
            // 0.35 and z from -1.35 to -0.65 are taken. The strict sign test above leaves out a
            // spring that has an end exactly on the plane.
            if (!across || std::fabs(m.y()) > kCrackHalfSize || std::fabs(m.z() + 1.0) > kCrackHalfSize) continue;
            // Each end must keep at least four intact springs. A node with 5 may go down to 4, and
            // a node with 4 loses none. The counts drop as the loop runs, so earlier breaks
            // influence later springs. The check on the rebuilt model allows for the same limit.
            if (a->intactSpringCount() <= 4 || b->intactSpringCount() <= 4) continue;
            // Breaking a spring touches several places that must agree: the spring's flag and
            // counter, the intact count of both end nodes, the lattice's total and the fluid
            // network, which gets a joint at the spring.
            s->setBroken(true);
            s->setCounter(3, false);
            a->setIntactSpringCount(a->intactSpringCount() - 1);
            b->setIntactSpringCount(b->intactSpringCount() - 1);
            lattice.countBrokenSpring();
            g.fluidNetwork()->createFJointAtSpring(s, &lattice, true, true, nullptr);
            // The spring's direction, scaled to unit length, becomes the normal of the crack
            // plane. crossesAny() relies on that length.
            const DVect between = b->position() - a->position();
            cracks.push_back({m, between / between.mag(), 0.5 * g.getResolution()});
        }
        // A second pass over all springs also reaches fluid joints that existed before the
        // fracture was made. With one state everywhere, the expected values after the rebuild do
        // not depend on which old spring a new one takes them from.
        for (SpringML* s : lattice.getSprings()) {
            if (FJoint* j = s->fjoint()) {
                j->pressure = kPressure;
                j->saturation = 1.0;
                s->setAperture(kAperture);
                s->setPorePressure(kPressure);
                s->setBreakTime(kBreakTime);
            }
        }
        // Replaces the displacements left by the cycling. No step may run between this and the
        // rebuild, or the old field would no longer match displacementField().
        for (Node* n : lattice.getNodes()) n->totalDisplacement() = displacementField(n->position());
        return cracks;
    }

    ModelFactory::CreateModel savedCreate_;
    ModelFactory::SetCurrentModel savedCurrent_;
};

ResolutionSpecification domainAroundTheFracture() {
    ResolutionSpecification d;
    d.seamType = ResolutionSpecification::ClosedVolume;
    d.shape = ResolutionSpecification::Rectangular;
    // The origin lies 0.3 m below the fracture's centre on each axis and the edges are 0.6 m long.
    // Taken as the low corner, that gives a box with x from -1.0 to -0.4, y from -0.3 to 0.3 and z
    // from -1.3 to -0.7, centred on the fracture and slightly smaller than its 0.7 m extent.
    d.originEast = kCrackX - 0.3;
    d.originNorth = -0.3;
    d.originUp = -1.3;
    d.thickness = d.length = d.width = 0.6;
    d.localResolution = 8.0;  // cm, half the model's
    return d;
}

TEST_F(ModelRecreation, AFinerDomainCarriesTheRunningModelsStateAndTheModelCyclesOn) {
    scheduleRun();
    // A fatal assertion inside a helper ends just that helper, so the test has to ask for failures
    // itself before it goes on with a half-prepared model.
    ASSERT_FALSE(HasFailure());
    facadetest::facade().setHistSamplingInterval(1);
    cycle(6.0, true);
    const std::vector<OldCrack> cracks = makeFracture();
    // Enough cracks are needed for the later checks to mean something, since the rebuilt model is
    // expected to show more than half this number of broken springs.
    ASSERT_GT(cracks.size(), 10u);
    Lattice& oldLattice = *g.lattice();
    // A value set by hand that the rebuild has to bring over unchanged.
    oldLattice.setChangeCount(4);
    auto* burst = new AEBrokenSpring;
    burst->setPosition(DVect(kCrackX, 0.1, -1.0));
    burst->setEnergy(2.5);
    burst->setId(41);
    oldLattice.brokenSpringEvents().append(burst);
    // The event is built from a spring of the old lattice. Its copy must therefore list no
    // springs, or it would point into the model that is being replaced. The 0.5 comes back as the
    // start time and the 0.02 as the area.
    auto* slip = new AESlipJoint(oldLattice.getSprings()[0], oldLattice, 0.5, 0.02, 1e9, 1e-6);
    oldLattice.jointSlipEvents().append(slip);
    const double time = g.simulationTime();
    const unsigned long steps = g.stepCount();
    const int records = g.histories().container().getRecordCount();
    ASSERT_GT(records, 0);
    // Kept as a bare address, because it serves for an identity check after the rebuild and is
    // never dereferenced.
    const void* oldSubLattice = g.subLattice();
    ASSERT_NE(oldSubLattice, nullptr);

    voduzavavedur::LatticeInterface& f = facadetest::facade();
    // built gives up the model here. Whatever the later checks need from it has been copied into
    // locals by now: the cracks, clock, step count, number of records and sub-lattice address.
    f.setGlobal(built.release(), true);
    const QString result = f.applyAdaptiveResolution(&model, QString(), 1.0, {domainAroundTheFracture()});
    // An empty string means success. On failure the comparison prints the text that came back.
    ASSERT_EQ(result, QString());
    Global* fresh = Global::instance;
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(f.getGlobal(), fresh);
    EXPECT_TRUE(fresh->allowGuiAcess());
    const Lattice& lattice = *fresh->lattice();
    const auto& nodes = lattice.getNodes();
    int domainNodes = 0;
    for (const Node* n : nodes)
        if (n->storedLayerValue() >= Node::kSeamLayerBase) ++domainNodes;
    EXPECT_GT(domainNodes, 100) << "the lattice was rebuilt with the finer domain";

    // Displacements: inside the block, where every octant around a node holds old nodes that
    // the motion step did not freeze, the old field up to its change over one old node spacing
    // (0.16 m).
    const auto inside = [](const DVect& p) {
        // With the margin, the box covers x and z from -1.8 to -0.2 and y from -0.8 to 0.8.
        constexpr double margin = 0.2;
        return p.x() > -2.0 + margin && p.x() < -margin && std::fabs(p.y()) < 1.0 - margin &&
               p.z() > -2.0 + margin && p.z() < -margin;
    };
    double worst = 0.0;
    int interior = 0;
    for (const Node* n : nodes) {
        if (!inside(n->position())) continue;
        ++interior;
        worst = std::max(worst, (n->totalDisplacement() - displacementField(n->position())).mag());
    }
    // Keeps the next check from passing with few or no nodes, as worst starts at 0.
    EXPECT_GT(interior, 500);
    // The bound is 1e-5 x 0.16 = 1.6e-6 m, the change of the linear field over one old spacing.
    EXPECT_LT(worst, kStrain * 0.16);

    // Cracks: a new spring is broken only where it crosses an old crack, and every new spring
    // that crosses one without a joint is broken unless an end node had no spring to spare.
    const std::vector<ICluster*>& clusters = lattice.getClusters();
    // Cluster pointers are compared by address with this set, so a pointer left over from the old
    // model is found without being followed.
    const std::set<const ICluster*> newClusters(clusters.begin(), clusters.end());
    int broken = 0;
    for (const SpringML* s : lattice.getSprings()) {
        const Node* a = nodes[s->end1()];
        const Node* b = nodes[s->end2()];
        const bool crosses = crossesAny(cracks, a->position(), b->position());
        if (s->broken()) {
            ++broken;
            EXPECT_TRUE(crosses) << "spring " << s->getId() << " broke without an old crack";
            EXPECT_EQ(s->counter(), 3) << "spring " << s->getId();
            EXPECT_EQ(s->aperture(), kAperture);
            EXPECT_EQ(s->getPorePressure(false), kPressure);
            EXPECT_EQ(s->breakTime(), kBreakTime);
            const FJoint* j = s->fjoint();
            ASSERT_NE(j, nullptr) << "spring " << s->getId();
            EXPECT_EQ(j->pressure, kPressure);
            EXPECT_EQ(j->saturation, 1.0);
        } else if (crosses && s->joint() == nullptr) {
            // The crossing spring stayed intact, which is accepted when one of its ends has four
            // or fewer intact springs left, the limit makeFracture() keeps to as well.
            EXPECT_TRUE(a->intactSpringCount() <= 4 || b->intactSpringCount() <= 4) << "spring " << s->getId();
        }
        // Nothing refers to the previous model's clusters.
        if (const ICluster* c = s->getConnectivityPath()) {
            EXPECT_TRUE(newClusters.count(c)) << s->getId();
        }
        if (const FJoint* j = s->fjoint(); j != nullptr && j->cluster != nullptr) {
            EXPECT_TRUE(newClusters.count(j->cluster)) << s->getId();
        }
    }
    EXPECT_GT(broken, static_cast<int>(cracks.size()) / 2);
    // The lattice keeps its own total of broken springs, which must agree with the flags just
    // counted one by one.
    EXPECT_EQ(lattice.getCounter(), broken);
    EXPECT_EQ(lattice.getChangeCount(), 4);
    for (const Node* n : nodes)
        if (const ICluster* c = n->getConnectivityPath()) {
            EXPECT_TRUE(newClusters.count(c));
        }
    for (const auto* borehole : fresh->getFBoreholeContainer()->boreholes())
        for (const voduzavavedur::FluidBHNode* n = borehole->head()->next; n != nullptr; n = n->next)
            EXPECT_TRUE(newClusters.count(n->cluster));

    // Events: copies without members; clock, histories and sub-lattice object taken over.
    ASSERT_EQ(lattice.getBrokenSpringEventCount(), 1);
    ASSERT_EQ(lattice.getJointSlipEventCount(), 1);
    // The cast is not checked at run time. It relies on the list holding broken-spring events, and
    // on the asserted count of 1 for the index.
    const auto* copy = static_cast<const AEBrokenSpring*>(lattice.getBrokenSpringEvent(0));
    EXPECT_EQ(copy->position(), DVect(kCrackX, 0.1, -1.0));
    EXPECT_EQ(copy->energy(), 2.5);
    EXPECT_EQ(copy->id(), 41u);
    EXPECT_TRUE(copy->springs().isEmpty());
    const auto* slipCopy = static_cast<const AESlipJoint*>(lattice.getJointSlipEvent(0));
    EXPECT_EQ(slipCopy->area(), 0.02);
    EXPECT_EQ(slipCopy->getStartTime(), 0.5);
    EXPECT_TRUE(slipCopy->springs().isEmpty());
    EXPECT_EQ(fresh->simulationTime(), time);
    EXPECT_EQ(fresh->stepCount(), steps);
    EXPECT_EQ(fresh->histories().container().getRecordCount(), records);
    // The same address means that the object was handed over and not built again.
    EXPECT_EQ(static_cast<const void*>(fresh->subLattice()), oldSubLattice);
    EXPECT_GT(fresh->values().mechanicalTimeStep, 0.0);

    // The rebuilt model cycles on, breaking and pumping, and keeps recording.
    cycle(6.0, true, fresh);
    EXPECT_GT(fresh->simulationTime(), time);
    EXPECT_GT(fresh->histories().container().getRecordCount(), records);
    // The buffer takes its length from the record size, and the last record has the index count -
    // 1. A NaN or an infinity from the first cycles of the rebuilt model would show up in it.
    std::vector<double> last(static_cast<std::size_t>(fresh->histories().container().getRecordSize()));
    fresh->histories().container().getRecord(fresh->histories().container().getRecordCount() - 1, last.data(),
                                             static_cast<int>(last.size()));
    for (double v : last) EXPECT_TRUE(std::isfinite(v));
}

TEST(ModelRecreationFailure, AFailedRebuildLetsTheGuiInAgainAndAForeignModelIsRefused) {
    Global previous(nullptr);
    previous.createLattice();
    // The current instance is cleared before the second model is built and pointed back at
    // previous once that model is gone, so previous is the current one again when its own
    // destructor runs. The two tests below keep the same order.
    Global::instance = nullptr;
    {
        Global fresh(nullptr);
        auto* node = new Node;
        fresh.createLattice()->getNodes().append(node);
        // The list stays empty while the new lattice has one node, and this mismatch makes both
        // ways of rebuilding throw.
        voduzavavedur::ClosestNeighborList tooShort;
        // Both rebuilds run on the same object, so the second also shows that the failed first one
        // left it usable for another attempt.
        for (const bool restore : {false, true}) {
            const auto rebuild = [&] {
                if (restore)
                    fresh.recreateAfterRestore(nullptr, &previous, 1.0, tooShort);
                else
                    fresh.recreateModelObjects(nullptr, &previous, 1.0, tooShort);
            };
            EXPECT_THROW(rebuild(), kavoro::Exception) << "the list is shorter than the lattice";
            EXPECT_TRUE(fresh.allowGuiAcess()) << "access comes back after the failure";
        }
        // Neither a null previous model nor the model itself is accepted as the source of the
        // state.
        EXPECT_THROW(fresh.recreateModelObjects(nullptr, nullptr, 1.0, tooShort), kavoro::Exception);
        EXPECT_THROW(fresh.recreateModelObjects(nullptr, &fresh, 1.0, tooShort), kavoro::Exception);
    }
    Global::instance = &previous;
}

TEST(ModelRecreationFromAnInitialState, FacetSpringsTakeTheForceOfTheCarriedDisplacementAndTheRestStays) {
    // The model holding the initial state: two nodes 1 m apart, the second displaced 0.1 mm
    // along x, one broken-spring event and a sub-lattice object.
    Global previous(nullptr);
    previous.setResolution(0.5);
    Lattice* old = previous.createLattice();
    // The bucket grid must be set up before items are added. It reaches from -2 to 2 on each axis,
    // so both nodes, at x = 0 and x = 1, lie inside.
    old->nodeBucket().setUp(0.125, DVect(-2.0), DVect(2.0));
    for (const DVect& p : {DVect(0.0), DVect(1.0, 0.0, 0.0)}) {
        auto* node = new Node;
        node->writablePosition() = p;
        // The first node stays at 0 and the second moves by 1e-4 m, so the spring between them
        // gets longer.
        node->totalDisplacement() = DVect(p.x() * 1e-4, 0.0, 0.0);
        old->getNodes().append(node);
        // The bucket stores node indices. The node has just been appended, so its index is the
        // size minus one.
        old->nodeBucket().addItem(static_cast<std::int32_t>(old->getNodes().size() - 1), p);
    }
    old->brokenSpringEvents().append(new AEBrokenSpring);
    voduzavavedur::ModelData description;
    previous.createSubLattice(description);
    ASSERT_NE(previous.subLattice(), nullptr);

    Global::instance = nullptr;
    {
        Global fresh(nullptr);
        fresh.setResolution(0.5);
        voduzavavedur::MaterialRecord rock;
        rock.youngsModulus = 10e9;
        fresh.setMaterials({rock});
        Lattice* lattice = fresh.createLattice();
        for (const DVect& p : {DVect(0.0), DVect(1.0, 0.0, 0.0)}) {
            auto* node = new Node;
            node->writablePosition() = p;
            lattice->getNodes().append(node);
        }
        auto* facet = new SpringML;
        // The ends are indices into the node list, in the order of the loop above: 0 is the node
        // at the origin and 1 the node at x = 1 m.
        facet->setEnd1(0);
        facet->setEnd2(1);
        facet->setFaceArea(0.01);
        lattice->getSprings().append(facet);
        voduzavavedur::ClosestNeighborList list;
        // The list is made after the new nodes were added and the old nodes were put in their
        // buckets, so it matches the new lattice in length.
        fresh.createClosetNeighborList(list, old);
        fresh.recreateAfterRestore(nullptr, &previous, 1.0, list);

        const Node& n1 = *lattice->getNodes()[0];
        const Node& n2 = *lattice->getNodes()[1];
        ASSERT_GT(n2.totalDisplacement().x(), 0.9e-4) << "the displacement came over";
        // Stiffness 1.42 (the Voronoi stiffness factor) x E x A / H along the unit vector from
        // the second node to the first, u = (-1, 0, 0).
        const double k = 1.42 * 10e9 * 0.01 / 1.0;
        // With the carried displacements 0 and 1e-4 this gives dn = 1e-4 m. k is 1.42e8 N/m, so
        // the expected force in x is about -1.42e4 N. Taking dn from the nodes keeps a small error
        // in the transfer out of the force check.
        const double dn = -(n1.totalDisplacement().x() - n2.totalDisplacement().x());
        EXPECT_NEAR(facet->force().x(), -k * dn, 1e-9 * k * dn);
        EXPECT_EQ(facet->force().y(), 0.0);
        EXPECT_TRUE(fresh.allowGuiAcess());
        EXPECT_EQ(lattice->getBrokenSpringEventCount(), 0) << "an initial state brings no events";
        EXPECT_EQ(fresh.subLattice(), nullptr);
        EXPECT_NE(previous.subLattice(), nullptr) << "the sub-lattice stays with the initial state";
    }
    Global::instance = &previous;
}

TEST(ModelRecreationRunState, TheRebuiltModelsStagesKeepWhichOfThemWerePumped) {
    // Builds a stage list from pairs of name and flag. The names act as keys between the two
    // models, and the order of the list decides between stages with the same name.
    const auto stagesOf = [](std::initializer_list<std::pair<const char*, bool>> list) {
        QVector<voduzavavedur::SimplifiedStage> stages;
        for (const auto& [name, active] : list) {
            voduzavavedur::SimplifiedStage stage;
            stage.name = QString::fromLatin1(name);
            stage.active = active;
            stage.vol = 7.0;
            stages.append(stage);
        }
        return stages;
    };
    Global previous(nullptr);
    previous.simplifiedLogic().stages = stagesOf({{"1-A", true}, {"1-B", false}, {"2-C", true}, {"2-D", true}});
    Global::instance = nullptr;
    {
        Global fresh(nullptr);
        // Two stages share the key 2-C: the later one takes the flag.  2-E has no counterpart.
        fresh.simplifiedLogic().stages =
            stagesOf({{"1-A", false}, {"1-B", true}, {"2-C", false}, {"2-C", false}, {"2-E", true}});
        fresh.takeRunState(previous, true);
        const auto& stages = fresh.simplifiedLogic().stages;
        // 1-A turns on and 1-B turns off, as in the previous model. The first 2-C keeps its false
        // and the second takes the true. 2-E keeps its own true. The previous model's 2-D finds no
        // stage here and adds none, so the size stays 5.
        const bool expected[] = {true, false, false, true, true};
        ASSERT_EQ(stages.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(stages[i].active, expected[i]) << stages[i].name.toStdString() << " " << i;
            EXPECT_EQ(stages[i].vol, 7.0) << "only the active flag travels";
        }
    }
    Global::instance = &previous;
}

}  // namespace modelrecreation_test
