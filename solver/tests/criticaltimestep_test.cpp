// The critical mechanical time step of the lattice and the model driver's time-step update
// built on it.

#include "driver/global.h"
#include "driver/latticematerialparameters.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

#include "debugcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;

namespace criticaltimestep_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

struct NodeSpec {
    double x;
    double resolutionFactor;
    std::uint64_t flags;
};
struct SpringSpec {
    int end1, end2;
    double faceArea;
    bool broken;
};

// A lattice of the given nodes (on the x axis, material 0) and springs, owned by g, whose one
// material has the stiffness s and node mass mu of its parameter row.
Lattice* makeLattice(Global& g, const std::vector<NodeSpec>& nodes, const std::vector<SpringSpec>& springs,
                     double& s, double& mu) {
    Lattice* lattice = g.createLattice();
    MaterialRecord rock;
    rock.density = 2600.0;
    rock.youngsModulus = 2.0e10;
    rock.shearModulus = 1.0e10;
    lattice->materialParameters().build({rock}, g.getLatticeConstants(), 0.5);
    s = lattice->materialParameters().row(0)[LatticeMaterialParameters::NormalStiffness];
    mu = lattice->materialParameters().row(0)[LatticeMaterialParameters::NodeMass];
    for (const NodeSpec& n : nodes) {
        auto* node = new Node;
        node->writablePosition() = DVect(n.x, 0, 0);
        node->setResolutionFactor(n.resolutionFactor);
        node->setFlags(n.flags);
        lattice->getNodes().append(node);
    }
    std::int64_t id = 0;
    for (const SpringSpec& sp : springs) {
        auto* spring = new SpringML;
        spring->setId64(id++);
        spring->setEnd1(sp.end1);
        spring->setEnd2(sp.end2);
        spring->setFaceArea(sp.faceArea);
        spring->setBroken(sp.broken);
        lattice->getSprings().append(spring);
    }
    return lattice;
}

TEST(CriticalTimestep, SmallestNodeOfMassOverSpringStiffness) {
    // c13 is 1 by default, so a spring between nodes of resolution factors f1, f2 has the
    // stiffness 0.5 (f1 + f2) s, and a node of factor f the mass f mu.
    struct Case {
        const char* name;
        std::vector<NodeSpec> nodes;
        std::vector<SpringSpec> springs;
        double expectedOverRoot;  // the step is this times sqrt(mu / s); 0 for none
    };
    const Case cases[] = {
        {"one spring between full nodes: sqrt(mu / s)", {{0, 1, 0}, {1, 1, 0}}, {{0, 1, 0.0, false}}, 1.0},
        {"the middle of a chain of three carries 2 s", {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
         {{0, 1, 0.0, false}, {1, 2, 0.0, false}}, std::sqrt(0.5)},
        {"factors 1 and 0.5: k = 0.75 s, lighter node sqrt(0.5 mu / 0.75 s)", {{0, 1, 0}, {1, 0.5, 0}},
         {{0, 1, 0.0, false}}, std::sqrt(0.5 / 0.75)},
        {"a broken spring with a face uses s alone", {{0, 1, 0}, {1, 1, 0}}, {{0, 1, 0.3, true}}, 1.0},
        {"a spring to a removed core counts for neither end", {{0, 1, 0}, {1, 1, 0}, {2, 1, nodeflags::kCoreRemoved}},
         {{0, 1, 0.0, false}, {1, 2, 0.0, false}}, 1.0},
        {"all nodes removed: no step", {{0, 1, nodeflags::kCoreRemoved}, {1, 1, nodeflags::kCoreRemoved}},
         {{0, 1, 0.0, false}}, 0.0},
        {"no springs: no step", {{0, 1, 0}, {1, 1, 0}}, {}, 0.0},
    };
    for (const Case& c : cases) {
        Global g(nullptr);
        double s = 0.0;
        double mu = 0.0;
        Lattice* lattice = makeLattice(g, c.nodes, c.springs, s, mu);
        ASSERT_GT(s, 0.0);
        ASSERT_GT(mu, 0.0);
        EXPECT_NEAR(lattice->computeCriticalTimestep(g), c.expectedOverRoot * std::sqrt(mu / s),
                    1e-12 * std::sqrt(mu / s))
            << c.name;
    }
}

TEST(CriticalTimestep, DriverScalesAndStoresTheStep) {
    struct Case {
        bool unscaled;
        double factor;
    };
    const QString noStep = QStringLiteral(" cannot calculate timestep from lattice props\n");
    for (const Case& c : {Case{false, 1.08}, Case{true, 1.0}}) {
        Global g(nullptr);
        double s = 0.0;
        double mu = 0.0;
        Lattice* lattice = makeLattice(g, {{0, 1, 0}, {1, 1, 0}}, {{0, 1, 0.0, false}}, s, mu);
        const kavoro::DebugCapture capture;
        g.updateTimestep(c.unscaled);
        EXPECT_TRUE(capture.find(noStep).isEmpty());
        const double expected = c.factor * std::sqrt(mu / s);
        EXPECT_NEAR(g.values().timeStep, expected, 1e-12 * expected) << c.factor;
        EXPECT_EQ(g.values().mechanicalTimeStep, g.values().timeStep);
        EXPECT_EQ(lattice->timestep(), g.values().timeStep);
    }
    // A lattice without stiffness: the mechanical step becomes 0, the step of the cycle stays.
    Global g(nullptr);
    double s = 0.0;
    double mu = 0.0;
    makeLattice(g, {{0, 1, 0}}, {}, s, mu);
    g.values().timeStep = 3e-6;
    g.values().mechanicalTimeStep = 3e-6;
    const kavoro::DebugCapture capture;
    g.updateTimestep(true);
    EXPECT_EQ(g.values().timeStep, 3e-6);
    EXPECT_EQ(g.values().mechanicalTimeStep, 0.0);
    // The diagnostic line says why.
    EXPECT_EQ(capture.lines(), QStringList{noStep});
}

}  // namespace criticaltimestep_test
