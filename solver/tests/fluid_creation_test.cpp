// Fluid joints at springs that break while the model runs: the joint, its aperture and its
// pipes to the joints around it, and the force-displacement step that creates it.

#include "driver/materialtable.h"
#include "fluidtesting.h"
#include "lattice/node.h"
#include "modeldata/boreholes.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace springflags = voduzavavedur::springflags;
namespace nodeflags = voduzavavedur::nodeflags;

namespace fluid_creation_test {

using fluidtest::FluidModel;
using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;

TEST(FluidJointAtSpring, NewJointIsJoinedToItsNeighboursWithinTheRadius) {
    FluidModel m;
    FJoint* near = m.addJoint(DVect(0.0, 0.1, 0.0), 2e-4);  // 0.1 m away: pipe of length r/2
    FJoint* atRadius = m.addJoint(DVect(1.0, 0.0, 0.0), 2e-4);
    FJoint* beyond = m.addJoint(DVect(0.0, 0.0, 1.0000001), 2e-4);
    for (FJoint* j : {near, atRadius, beyond}) m.net->grid().insert(j);

    SpringML* spring = m.addSpringAt(DVect(0.0));
    m.net->createFJointAtSpring(spring, m.lattice, true, true, nullptr);
    FJoint* j = spring->fjoint();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->spring, spring);
    EXPECT_EQ(spring->getFJoint(), static_cast<voduzavavedur::IFJoint*>(j));
    EXPECT_EQ(j->id, 3);  // ids continue over all joints
    EXPECT_EQ(j->saturation, 1.0);
    EXPECT_TRUE(j->state);
    EXPECT_DOUBLE_EQ(j->aperture, 1e-4 * 0.5);  // 1e-4 x resolution x mean resolution factor
    EXPECT_EQ(j->position, DVect(0.0));

    ASSERT_EQ(m.net->getPipeCount(), 2);
    ASSERT_EQ(j->pipes.size(), 2u);
    EXPECT_TRUE(beyond->pipes.empty());
    const Pipe* toNear = near->pipes.at(0);
    EXPECT_EQ(toNear->joint1, j);
    EXPECT_DOUBLE_EQ(toNear->length, 0.5);
    EXPECT_DOUBLE_EQ(toNear->aperture, 0.5 * (5e-5 + 2e-4));
    // Each end's mean half length grows by the pipe's half length: r/4 for the close one.
    EXPECT_DOUBLE_EQ(near->averageLength.toDouble(), 0.25);
    EXPECT_EQ(near->pipeCount, 1);
    EXPECT_DOUBLE_EQ(atRadius->averageLength.toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(j->averageLength.toDouble(), (0.25 + 0.5) / 2.0);
    EXPECT_EQ(j->pipeCount, 2);
    // Volumes follow the discs: pi r^2 a.
    EXPECT_NEAR(near->volume, 3.141592653589793 * 0.0625 * 2e-4, 1e-18);
}

// The grid lists the joints of a cell in the order they were filed, which differs between one
// process and a process's box of the same model.  A new joint's mean half length is a running
// mean over its pipes, rounded pipe by pipe, so it is piped to its neighbours in the order of
// their positions: the joint, its pipes and its neighbours come out the same, bit for bit,
// however the neighbours were filed.  (Half lengths 0.3, 0.35 and 0.45 m give means one unit
// in the last place apart in some orders.)
TEST(FluidJointAtSpring, ANewJointIsTheSameWhateverOrderItsNeighboursWereFiledIn) {
    struct Made {
        double meanHalfLength = 0.0, volume = 0.0;
        std::vector<double> pipeEnds;                  // x of the far end of each pipe, in pipe order
        std::vector<double> neighbourApertures;        // by position
    };
    const DVect positions[] = {DVect(0.6, 0.5, 0.5), DVect(0.7, 0.5, 0.5), DVect(0.9, 0.5, 0.5)};
    const auto madeAfterFiling = [&positions](std::vector<int> order) {
        FluidModel m;
        std::vector<FJoint*> neighbours;
        for (const DVect& p : positions) {
            neighbours.push_back(m.addJoint(p, 2e-4));
            neighbours.back()->saturation = 1.0;
            neighbours.back()->averageLength.fromDouble(0.2);
            neighbours.back()->pipeCount = 1;
        }
        // One cell of the grid holds all three, listed in the order filed.
        for (int k : order) m.net->grid().insert(neighbours[static_cast<std::size_t>(k)]);
        SpringML* spring = m.addSpringAt(DVect(0.0, 0.5, 0.5));
        m.net->createFJointAtSpring(spring, m.lattice, true, true, nullptr);
        const FJoint& j = *spring->fjoint();
        Made made{j.averageLength.toDouble(), j.volume, {}, {}};
        for (const Pipe* pipe : j.pipes) made.pipeEnds.push_back(pipe->joint2->position.x());
        for (const FJoint* n : neighbours) made.neighbourApertures.push_back(n->aperture);
        return made;
    };
    const Made first = madeAfterFiling({0, 2, 1});
    const Made second = madeAfterFiling({2, 0, 1});
    EXPECT_EQ(first.pipeEnds, (std::vector<double>{0.6, 0.7, 0.9})) << "piped in the order of the positions";
    EXPECT_EQ(second.pipeEnds, first.pipeEnds);
    EXPECT_EQ(second.meanHalfLength, first.meanHalfLength);
    EXPECT_NEAR(first.meanHalfLength, (0.3 + 0.35 + 0.45) / 3.0, 1e-15);
    EXPECT_EQ(second.volume, first.volume);
    EXPECT_EQ(second.neighbourApertures, first.neighbourApertures);
}

// A crack adds no fluid to the network.  Its joint is made full, a disc of its mean pipe half
// length 1e-4 x resolution thick, but owes that volume until the flow from its neighbours has
// brought it: the inflow pays the debt first and only then widens and pressurises the joint.
// A neighbour whose mean half length changes with the new pipe keeps its fluid as a wider,
// thinner disc (down to its floor).
double held(const FJoint& j) {
    const double r = j.averageLength.toDouble();
    return j.saturation * 3.141592653589793 * r * r * j.aperture - j.owedVolume;
}

TEST(FluidJointAtSpring, ANewJointOwesItsFluidUntilTheFlowBringsIt) {
    FluidModel m;
    FJoint* source = m.addJoint(DVect(0.4, 0.0, 0.0), 2e-4);
    FJoint* dry = m.addJoint(DVect(0.0, 0.0, 0.5), 3e-4);  // holds nothing
    for (FJoint* n : {source, dry}) {
        n->averageLength.fromDouble(0.3);  // as the volume pass leaves a joint without pipes
        m.net->grid().insert(n);
    }
    source->saturation = 1.0;
    source->pressure = 1e6;
    const double before = held(*source) + held(*dry);

    SpringML* spring = m.addSpringAt(DVect(0.0));
    m.net->createCrackFJoint(spring, m.lattice);
    FJoint* j = spring->fjoint();
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(j->pipes.size(), 2u);
    EXPECT_EQ(j->saturation, 1.0);
    EXPECT_DOUBLE_EQ(j->aperture, 1e-4 * 0.5);
    EXPECT_GT(j->owedVolume, 0.0);
    EXPECT_DOUBLE_EQ(j->owedVolume, j->volume);
    // A joint without pipes takes its first pipe's half length (a pipe is at least half the
    // 1 m radius long): the source's disc shrinks from 0.3 m to 0.25 m and its film thickens.
    EXPECT_DOUBLE_EQ(source->averageLength.toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(source->aperture, 2e-4 * 1.44);
    EXPECT_EQ(dry->aperture, 3e-4) << "a dry joint has no fluid to keep";
    EXPECT_NEAR(held(*source) + held(*dry) + held(*j), before, 1e-12 * before) << "the crack made fluid";

    // Fluid pumped into the source flows on into the crack: until the debt is paid the
    // crack's aperture and pressure stay, and the network holds what it held plus what was
    // pumped (the joints' apertures take their fluid).
    m.net->settings().allowApertureChange = true;
    source->injectionRate = 1e-3;
    const double pressure = j->pressure;
    const double owed = j->owedVolume;
    double pumped = 0.0;
    for (int step = 1; step <= 200 && j->owedVolume > 0.0; ++step) {
        m.step();
        pumped += source->injectionRate * m.net->fTimeStep();
        if (j->owedVolume > 0.0) {
            ASSERT_EQ(j->aperture, 1e-4 * 0.5) << "step " << step;
            ASSERT_EQ(j->pressure, pressure) << "step " << step;
        }
    }
    EXPECT_LT(j->owedVolume, owed) << "the flow brought the crack some of its fluid";
    EXPECT_NEAR(held(*source) + held(*dry) + held(*j), before + pumped, 1e-9 * before);
}

// A crack out of reach of every joint has no pipe to give it a disc: it is made a disc of the
// half length the volume pass gives a joint without pipes (the fluid resolution times the
// mean resolution factor over 2), and owes it, so neither the volume pass nor a crack that
// reaches it later fills it from nothing.
TEST(FluidJointAtSpring, ACrackOutOfReachOwesItsDiscUntilTheFlowBringsIt) {
    FluidModel m;
    SpringML* lone = m.addSpringAt(DVect(0.0));
    m.net->createCrackFJoint(lone, m.lattice);
    FJoint* j = lone->fjoint();
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->pipes.empty());
    EXPECT_DOUBLE_EQ(j->averageLength.toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(j->volume, 3.141592653589793 * 0.25 * 5e-5);
    EXPECT_DOUBLE_EQ(j->owedVolume, j->volume);
    EXPECT_NEAR(held(*j), 0.0, 1e-20);
    m.net->computeFluidTimeStep();  // the volume pass
    EXPECT_DOUBLE_EQ(j->volume, 3.141592653589793 * 0.25 * 5e-5);
    EXPECT_NEAR(held(*j), 0.0, 1e-20) << "the volume pass filled the lone crack";

    // A second crack reaches it: the first keeps its (lack of) fluid as a smaller disc.
    SpringML* second = m.addSpringAt(DVect(0.6, 0.0, 0.0));
    m.net->createCrackFJoint(second, m.lattice);
    ASSERT_EQ(j->pipes.size(), 1u);
    EXPECT_DOUBLE_EQ(j->averageLength.toDouble(), 0.3);
    EXPECT_NEAR(held(*j) + held(*second->fjoint()), 0.0, 1e-20) << "the two cracks made fluid";
}

// The fluid a joint takes in over the sub-steps of one fluid step widens it by that volume
// over its disc, though the step's volume pass saw it thinner: the network holds what was
// pumped into it, however far the sub-steps widen the joints.
TEST(FluidJointAtSpring, JointsWidenedOverTheSubStepsOfAStepHoldWhatWasPumped) {
    FluidModel m;
    FJoint* source = m.addJoint(DVect(0.0), 1e-4);
    FJoint* other = m.addJoint(DVect(0.7, 0.0, 0.0), 1e-4);
    m.net->connectFJoints();
    m.net->runSetUpLoops();
    for (FJoint* n : {source, other}) n->saturation = 1.0;
    m.net->settings().allowApertureChange = true;
    const double before = held(*source) + held(*other);

    // One step's volume pass, then sub-steps that each pump a tenth of the source's volume.
    m.net->runClearConductanceSums();
    m.net->runConductancePass();
    m.net->computeFluidTimeStep();
    const double dt = m.net->fTimeStep();
    ASSERT_GT(dt, 0.0);
    source->injectionRate = 0.1 * source->volume / dt;
    double pumped = 0.0;
    m.net->runFlowPass(false, true);
    for (int sub = 1; sub <= 10; ++sub) {
        m.net->runPressureUpdate(false, false, false);
        pumped += source->injectionRate * dt;
        m.net->runFlowPass(false, false);
    }
    EXPECT_GT(source->aperture + other->aperture, 1.4 * 2e-4) << "the sub-steps widened the joints";
    EXPECT_NEAR(held(*source) + held(*other), before + pumped, 1e-9 * (before + pumped));
}

TEST(FluidJointAtSpring, ApertureConnectionAndSubLatticeRules) {
    FluidModel m;
    FJoint* other = m.addJoint(DVect(0.5, 0.0, 0.0), 1e-4);
    other->saturation = 1.0;  // full: the new joints take their fluid from it
    m.net->grid().insert(other);

    // A sub-lattice spring gets nothing.
    SpringML* sub = m.addSpringAt(DVect(0.0));
    sub->addFlags(springflags::kSubLattice);
    m.net->createFJointAtSpring(sub, m.lattice, true, true, nullptr);
    EXPECT_EQ(sub->fjoint(), nullptr);
    EXPECT_EQ(m.net->getFJointCount(), 1);

    // Without connecting: filed but no pipe, pressure held; a given aperture of 0 becomes 1e-6.
    SpringML* held = m.addSpringAt(DVect(0.0, 0.2, 0.0));
    const double zero = 0.0;
    m.net->createFJointAtSpring(held, m.lattice, true, false, &zero);
    ASSERT_NE(held->fjoint(), nullptr);
    EXPECT_FALSE(held->fjoint()->state);
    EXPECT_EQ(held->fjoint()->aperture, 1e-6);
    EXPECT_EQ(m.net->getPipeCount(), 0);

    // With the sub-lattice active the default aperture comes from its resolution.
    m.net->settings().subLatticeActive = true;
    m.net->settings().subLatticeResolution = 0.1;
    SpringML* fine = m.addSpringAt(DVect(0.0, -0.2, 0.0), 2.0);
    m.net->createFJointAtSpring(fine, m.lattice, true, true, nullptr);
    EXPECT_DOUBLE_EQ(fine->fjoint()->aperture, 1e-5);
    // Its radius is fluid resolution x 2: it reaches both earlier joints.
    EXPECT_EQ(fine->fjoint()->pipes.size(), 2u);
}

// A crack beside the inside joints of a perforation cluster is sealed from them, unless the
// cluster that the inside joint's spring belongs to is fed at an injection rate.  The blocked
// joints are those the clusters collect at the start of a cycle.
TEST(FluidJointAtSpring, APipeIntoAPerforationClusterIsSealedUnlessTheClusterIsFedAtARate) {
    using voduzavavedur::Clust;
    using voduzavavedur::Cluster;
    const struct {
        const char* name;
        int initialisation;  // of the cluster the inside joint's spring belongs to; -1: none
        bool sealed;
    } cases[] = {
        {"spring without a cluster", -1, true},
        {"cluster held at a pressure", Cluster::ByPressure, true},
        {"cluster fed at an injection rate", Cluster::ByInjectionRate, false},
        {"cluster fed through the borehole", Cluster::NoInitialization, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FluidModel m;
        FJoint* inside = m.addJoint(DVect(0.5, 0.0, 0.0), 1e-4);
        m.net->grid().insert(inside);
        Clust* cluster = m.lattice->addCluster(nullptr, DVect(0.5, 0.0, 0.0), 0.2, {}, std::max(c.initialisation, 0),
                                               false, 0, 0.0, 0.0, 0.0, Clust::CasedCluster, 0, DVect(), DVect(),
                                               QStringLiteral("Stage 1"));
        cluster->addFJointInside(inside);
        if (c.initialisation >= 0) inside->spring->setConnectivityPath(cluster);
        m.lattice->collectClusterFJoints();
        ASSERT_TRUE(m.lattice->blockedClusterJoints().contains(inside));
        EXPECT_EQ(m.lattice->isInClusterOfType1(inside), !c.sealed);

        SpringML* crack = m.addSpringAt(DVect(0.0));
        m.net->createFJointAtSpring(crack, m.lattice, true, true, nullptr);
        ASSERT_EQ(inside->pipes.size(), 1u);
        EXPECT_EQ(inside->pipes[0]->impermeable, c.sealed);
        if (c.sealed) {
            EXPECT_EQ(inside->pipes[0]->flowRate, 0.0);
        }
    }
    // Neither a joint without a spring nor no joint at all belongs to a cluster.
    FluidModel m;
    FJoint loose(0);
    EXPECT_FALSE(m.lattice->isInClusterOfType1(&loose));
    EXPECT_FALSE(m.lattice->isInClusterOfType1(nullptr));
}

TEST(FluidJointAtSpring, PipesOutOfABlockingClusterAreImpermeable) {
    FluidModel m;
    FJoint* inside = m.addJoint(DVect(0.5, 0.0, 0.0), 1e-4);
    m.net->grid().insert(inside);
    m.lattice->blockedClusterJoints().insert(inside);
    SpringML* spring = m.addSpringAt(DVect(0.0));
    m.net->createFJointAtSpring(spring, m.lattice, true, true, nullptr);
    ASSERT_EQ(m.net->getPipeCount(), 1);
    EXPECT_TRUE(m.net->pipes()[0]->impermeable);
    // Without isolation the same pipe stays permeable.
    SpringML* second = m.addSpringAt(DVect(0.0, 0.0, 0.3));
    m.net->createFJointAtSpring(second, m.lattice, false, true, nullptr);
    for (const Pipe* p : second->fjoint()->pipes) EXPECT_FALSE(p->impermeable);
}

TEST(FluidJointAtSpring, SpringBrokenByTheForceDisplacementStepJoinsTheNetwork) {
    // A chain of six springs along x pulled at its last node; spring 2 carries pore pressure,
    // so it fails first.  Fluid joints sit at a spring 0.5 m beside it (joined) and one 5 m
    // away (not joined).
    using namespace voduzavavedur;
    FluidModel m;
    m.global->values().modelBoxMin = DVect(-1000.0);
    m.global->values().modelBoxMax = DVect(1000.0);
    MaterialRecord rock;
    rock.youngsModulus = 2e9;
    rock.shearModulus = 1e9;
    rock.tensileStrength = 4e6;
    rock.ucs = 40e6;
    rock.fractureToughness = 1e9;
    rock.density = 2500.0;
    m.global->setMaterials({rock});
    m.lattice->materialParameters().build(m.global->materials(), m.global->getLatticeConstants(),
                                          FluidModel::kResolution);
    m.lattice->setTimestep(1e-4);

    const double r = FluidModel::kResolution;
    for (int i = 0; i <= 6; ++i) {
        Node* node = m.addNode(DVect(r * i, 0.0, 0.0));
        if (i == 0 || i == 6)
            node->addFlags(nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY | nodeflags::kFixedVelocityZ);
        if (i == 6) node->velocity() = DVect(0.1, 0.0, 0.0);
    }
    std::vector<SpringML*> chain;
    for (int i = 0; i < 6; ++i) {
        auto* s = new SpringML;
        s->setId(m.nextSpringId++);
        s->setEnd1(i + 1);
        s->setEnd2(i);
        m.lattice->getSprings().append(s);
        chain.push_back(s);
    }
    chain[2]->setPorePressure(2e6);
    // Beside spring 2 (midpoint x = 1.25) and far away; their nodes are held still.
    FJoint* beside = m.addJoint(DVect(1.25, 0.5, 0.0), 1e-4);
    FJoint* far = m.addJoint(DVect(1.25, 5.0, 0.0), 1e-4);
    for (qsizetype n = 7; n < m.lattice->getNodes().size(); ++n)
        m.lattice->getNodes()[n]->addFlags(nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY |
                                           nodeflags::kFixedVelocityZ);
    m.net->grid().insert(beside);
    m.net->grid().insert(far);
    m.lattice->setFluidNetwork(m.net.get());

    int steps = 0;
    while (!chain[2]->broken() && steps < 20000) {
        m.lattice->forceDisplacement(*m.global, false, false, false);
        m.lattice->motion(*m.global);
        ++steps;
    }
    ASSERT_TRUE(chain[2]->broken());
    FJoint* j = chain[2]->fjoint();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(m.net->getFJointCount(), 3);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(chain[static_cast<std::size_t>(i)]->fjoint(), nullptr);
    ASSERT_EQ(j->pipes.size(), 1u);
    EXPECT_EQ(j->pipes[0]->joint2, beside);
    EXPECT_TRUE(far->pipes.empty());
    EXPECT_EQ(j->saturation, 1.0);
    EXPECT_DOUBLE_EQ(j->owedVolume, j->volume) << "the crack owes the fluid it is made with";
    EXPECT_NEAR(j->position.x(), 1.25, 0.01);
}

}  // namespace fluid_creation_test
