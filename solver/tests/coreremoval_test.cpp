// Core removal on a built model: the rock inside an open-hole cluster goes, its surface springs
// become open cracks with fluid joints at the wellbore pressure, the clusters are linked to
// them again, and the model keeps cycling with those cracks.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace coreremoval_test {

using namespace voduzavavedur;
using kavoro::DVect;

using Address = std::uintptr_t;
Address addressOf(const void* p) { return reinterpret_cast<Address>(p); }

class CoreRemoval : public ::testing::Test {
protected:
    static constexpr double kWellborePressure = 2e6;  // Pa

    void SetUp() override {
        facadetest::facade().setCanceled(false);
        smallblock::describe(model, 2.0, 20.0, false);
        smallblock::addWater(model);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        lattice = g.lattice();
        DVect lo(1e9), hi(-1e9);
        for (const Node* n : lattice->getNodes()) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], n->position()[a]);
                hi[a] = std::max(hi[a], n->position()[a]);
            }
        }
        centre = (lo + hi) * 0.5;
    }

    // A cluster of kind around the centre (or offset), marked the way the cluster marking does:
    // nodes within radius carry the inside mark, springs with both ends inside are inside
    // springs, springs with one end inside cross the surface.
    Clust* addCluster(int kind, const DVect& at, double radius) {
        Clust* c = lattice->addCluster(nullptr, at, radius, {}, 0, false, 4, 0.01, 0.9, 1.0, kind, 0, {}, {},
                                       QStringLiteral("S1"));
        const auto in = [&](const Node* n) { return (n->position() - at).mag() < radius; };
        for (Node* n : lattice->getNodes())
            if (in(n)) n->addFlags(nodeflags::kInsideCluster);
        for (SpringML* s : lattice->getSprings()) {
            const bool a = in(lattice->getNodes()[s->end1()]);
            const bool b = in(lattice->getNodes()[s->end2()]);
            if (a && b) c->appendSpringInside(s);
            if (a != b) c->appendSpringIntersecting(s);
        }
        return c;
    }

    // A wellbore with one borehole whose node carries cluster.
    void addWellbore(Clust* cluster) {
        FluidBorehole* b = wellbore.addBorehole(0.1);
        b->addBoreholeNode(false, centre, false, {}, 0.0, 0.01, nullptr, nullptr);
        FluidBHNode* node = b->addBoreholeNode(false, centre, false, {}, 0.0, 0.0, nullptr, cluster);
        node->initialPressure = kWellborePressure;
    }

    ModelData model;
    kavoro::RecordingOutput out;
    Global g{&out};
    Lattice* lattice = nullptr;
    DVect centre;
    FluidBHContainer wellbore{9800.0, WellboreFluid{}};
};

TEST_F(CoreRemoval, OpenHoleCoreGoesAndItsSurfaceBecomesOpenCracks) {
    Clust* hole = addCluster(Clust::OpenHole, centre, 0.35);
    addWellbore(hole);
    // A cased cluster elsewhere (more than a spring length away) is not touched.
    Clust* cased = addCluster(Clust::CasedCluster, centre + DVect(0.8, 0.0, 0.0), 0.15);

    std::set<Address> inside;
    for (ISpring* s : hole->getSpringsInside()) inside.insert(addressOf(static_cast<SpringML*>(s)));
    std::vector<SpringML*> surface;
    for (ISpring* s : hole->getSpringsIntersecting()) surface.push_back(static_cast<SpringML*>(s));
    const qsizetype casedInside = cased->getSpringsInside().size();
    const qsizetype before = lattice->getSprings().size();
    ASSERT_FALSE(inside.empty());
    ASSERT_FALSE(surface.empty());

    lattice->removeCore(&wellbore, true, false);

    // Independent count: exactly the inside springs (both ends inside) went.
    EXPECT_EQ(lattice->getSprings().size(), before - static_cast<qsizetype>(inside.size()));
    for (const SpringML* s : lattice->getSprings()) EXPECT_FALSE(inside.count(addressOf(s)));
    EXPECT_TRUE(g.allowGuiAcess());

    EXPECT_TRUE(hole->getSpringsIntersecting().isEmpty());
    ASSERT_EQ(hole->getSpringsInside().size(), static_cast<qsizetype>(surface.size()));
    EXPECT_EQ(hole->getFJointsInside().size(), surface.size());
    EXPECT_EQ(hole->fluidJointCount(), static_cast<std::int32_t>(surface.size()));
    for (SpringML* s : surface) {
        FJoint* j = s->fluidJoint();
        ASSERT_NE(j, nullptr);
        EXPECT_TRUE(s->broken());
        EXPECT_TRUE(s->hasFlag(springflags::kCoreBoundary));
        EXPECT_EQ(j->aperture, 0.0001);
        EXPECT_EQ(j->pressure, kWellborePressure);
        EXPECT_EQ(j->getState(), 1);
        EXPECT_EQ(j->getCluster(), hole);
        for (std::int64_t e : {s->end1(), s->end2()}) {
            const Node* n = lattice->getNodes()[e];
            if (!n->hasFlag(nodeflags::kInsideCluster)) continue;
            EXPECT_TRUE(n->hasFlag(nodeflags::kExcavated | nodeflags::kCoreRemoved));
            EXPECT_EQ(n->velocity(), DVect());
        }
    }
    EXPECT_EQ(cased->getSpringsInside().size(), casedInside);

    // A second call finds the former surface as inside springs and removes them, opening no
    // new cracks.
    const qsizetype joints = g.fluidNetwork()->fjoints().size();
    lattice->removeCore(&wellbore, true, false);
    EXPECT_TRUE(hole->getSpringsInside().isEmpty());
    EXPECT_EQ(g.fluidNetwork()->fjoints().size(), joints - static_cast<qsizetype>(surface.size()));
}

TEST_F(CoreRemoval, NoKindSelectedRemovesNothing) {
    Clust* hole = addCluster(Clust::OpenHole, centre, 0.35);
    addWellbore(hole);
    const qsizetype before = lattice->getSprings().size();
    const qsizetype inside = hole->getSpringsInside().size();
    lattice->removeCore(&wellbore, false, true);
    EXPECT_EQ(lattice->getSprings().size(), before);
    EXPECT_EQ(hole->getSpringsInside().size(), inside);
    lattice->removeCore(nullptr, true, true);
    EXPECT_EQ(lattice->getSprings().size(), before);
    EXPECT_TRUE(g.allowGuiAcess());
}

TEST_F(CoreRemoval, ModelKeepsCyclingWithTheOpenedSurface) {
    Clust* hole = addCluster(Clust::OpenHole, centre, 0.35);
    addWellbore(hole);
    lattice->removeCore(&wellbore, true, false);
    ASSERT_FALSE(hole->getSpringsInside().isEmpty());
    // The surface cracks carry the wellbore pressure: the rock around the hole is pushed out
    // and the mechanical step runs with them (it used to refuse such springs).
    const double step = g.values().timeStep;
    ASSERT_NO_THROW(g.cycle(30 * step, 1.0, false, true, false, false, false, false, false));
    EXPECT_GE(g.stepCount(), 30u);
    double outward = 0.0;
    for (ISpring* is : hole->getSpringsInside()) {
        const auto* s = static_cast<const SpringML*>(is);
        for (std::int64_t e : {s->end1(), s->end2()}) {
            const Node* n = lattice->getNodes()[e];
            if (n->hasFlag(nodeflags::kCoreRemoved)) continue;
            outward += n->totalDisplacement().dot((n->position() - centre).unit());
        }
    }
    EXPECT_GT(outward, 0.0) << "the pressurised surface pushes the rock away from the hole";
    ASSERT_NO_THROW(g.cycle(10 * step, 1.0, false, true, false, true, false, false, false));
}

// The same block under a 10 MPa in-situ compression, five times the wellbore pressure.
class CoreRemovalUnderStress : public CoreRemoval {
protected:
    void SetUp() override {
        model.sigma1 = DVect(10.0, 0.0, 90.0);
        model.sigma2 = DVect(10.0, 0.0, 0.0);
        model.sigma3 = DVect(10.0, 90.0, 0.0);
        CoreRemoval::SetUp();
    }
};

TEST_F(CoreRemovalUnderStress, TheWallOfTheHoleCarriesTheWellborePressureAtOnceAndNoShear) {
    Clust* hole = addCluster(Clust::OpenHole, centre, 0.35);
    addWellbore(hole);
    std::vector<SpringML*> wall;
    for (ISpring* s : hole->getSpringsIntersecting()) wall.push_back(static_cast<SpringML*>(s));
    ASSERT_FALSE(wall.empty());
    // The rock around the hole starts compressed beyond what the wellbore pressure pushes.
    const auto normalForce = [this](const SpringML& s) {
        const DVect between = lattice->getNodes()[s.end1()]->position() - lattice->getNodes()[s.end2()]->position();
        return s.force().dot(between.unit());
    };
    // The cross-section of a distance spring: the area constant times the lattice's resolution
    // squared (the block's nodes all have resolution factor 1).
    const double area = g.getLatticeConstants()[3] * g.getResolution() * g.getResolution();
    int compressed = 0;
    for (const SpringML* s : wall)
        if (normalForce(*s) < -2.0 * kWellborePressure * area) ++compressed;
    ASSERT_GT(compressed, static_cast<int>(wall.size()) / 2);

    lattice->removeCore(&wellbore, true, false);
    // Opened, the wall springs let go of their load, and the fluid network sees each by the
    // lattice spring's stiffness over its cross-section.
    using P = LatticeMaterialParameters;
    const double stiffness = g.getLatticeConstants()[13] * lattice->materialParameters().row(0)[P::NormalStiffness];
    for (const SpringML* s : wall) {
        EXPECT_EQ(s->force(), DVect()) << "spring " << s->getId();
        EXPECT_DOUBLE_EQ(s->bulkFactor(), stiffness / area) << "spring " << s->getId();
    }
    g.cycle(g.values().timeStep, 1.0, false, true, false, false, false, false, false);
    ASSERT_EQ(g.stepCount(), 1u);
    for (const SpringML* s : wall) {
        const DVect between = lattice->getNodes()[s->end1()]->position() - lattice->getNodes()[s->end2()]->position();
        const DVect expected = between.unit() * (-kWellborePressure * area);
        EXPECT_NEAR((s->force() - expected).mag(), 0.0, 1e-6 * expected.mag()) << "spring " << s->getId();
        EXPECT_EQ(s->porePressure(), kWellborePressure);
        EXPECT_GE(s->fluidJoint()->aperture, 1e-6);
    }
}

}  // namespace coreremoval_test
