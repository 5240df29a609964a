// The in-situ stress of a stressed seam grows with depth by the seam's own gradients, which the
// seam holds in the units of its stresses (MPa/m, or psi/ft in oil-field units).  The model is
// built twice, with and without the gradients: every spring the seam loads changes by the
// gradient times its depth below the seam's centre.

#include "facadetesting.h"
#include "smallblock.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace seamstressgradient_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr std::uint32_t kSeamStress = 0x1000;
constexpr double kStressMPa = 8.0;
constexpr double kGradientMPaPerMetre = 0.02;

// The force along each seam-loaded spring (by id) of a model whose one seam, a horizontal
// layer 0.6 m thick through the middle of the block, carries an isotropic 8 MPa stress with
// the given isotropic gradient (MPa/m); also the z of the seam's centre, the middle of the
// nodes it holds.
struct Built {
    std::map<std::uint32_t, double> force;
    std::map<std::uint32_t, double> midZ;
    double centreZ = 0.0;
};

Built build(double gradientMPaPerMetre, bool oilField) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    smallblock::describe(model, 2.0, 25.0, false);
    auto* seam = new voduzavavedur::Seam;
    seam->setMaterial("Granite");
    seam->setOrigin(DVect(-1.0, 0.0, -1.0));
    seam->setThickness(0.6);
    seam->setStressActive(true);
    seam->setStresses(DVect(kStressMPa, 0.0, 0.0), DVect(kStressMPa, 90.0, 0.0), DVect(kStressMPa, 0.0, 90.0));
    seam->setGradients(DVect(gradientMPaPerMetre, gradientMPaPerMetre, gradientMPaPerMetre));
    model.seams.push_back(seam);
    if (oilField) {
        // As the set-up page switches a description to oil-field units.
        model.convertTables(true);
        model.convertPageValues(true);
        model.useFieldUnits = true;
    }
    kavoro::RecordingOutput out;
    Global g(&out);
    EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    Built b;
    const voduzavavedur::Lattice& lattice = *g.lattice();
    double lo = 1e30, hi = -1e30;
    for (const Node* n : lattice.getNodes())
        if (n->storedLayerValue() == 0) {
            lo = std::min(lo, n->position().z());
            hi = std::max(hi, n->position().z());
        }
    b.centreZ = 0.5 * (lo + hi);
    for (const SpringML* s : lattice.getSprings()) {
        if (!s->hasFlag(kSeamStress)) continue;
        const Node& n1 = *lattice.getNodes()[s->end1()];
        const Node& n2 = *lattice.getNodes()[s->end2()];
        const DVect d = n1.position() - n2.position();
        b.force[s->getId()] = s->force().dot(d / d.mag());
        b.midZ[s->getId()] = 0.5 * (n1.position().z() + n2.position().z());
    }
    return b;
}

TEST(SeamStressGradient, SeamSpringsFeelTheSeamsGradientBelowItsCentre) {
    for (bool oilField : {false, true}) {
        SCOPED_TRACE(oilField ? "oil-field units" : "metric units");
        const Built flat = build(0.0, oilField);
        const Built graded = build(kGradientMPaPerMetre, oilField);
        ASSERT_GT(flat.force.size(), 100u);
        ASSERT_EQ(graded.force.size(), flat.force.size());
        ASSERT_GT(graded.centreZ, -1.3);
        ASSERT_LT(graded.centreZ, -0.7);
        // One isotropic stress s - g (z - zc) over the spring: its force scales with it.
        int deep = 0;
        for (const auto& [id, f0] : flat.force) {
            ASSERT_NE(f0, 0.0) << "spring " << id;
            const double zm = graded.midZ.at(id) - graded.centreZ;
            const double expected = f0 * (kStressMPa - kGradientMPaPerMetre * zm) / kStressMPa;
            EXPECT_NEAR(graded.force.at(id), expected, 1e-6 * std::abs(f0)) << "spring " << id << " at " << zm;
            if (std::abs(zm) > 0.2) ++deep;
        }
        EXPECT_GT(deep, 10) << "springs far enough from the centre to show the gradient";
    }
}

} // namespace seamstressgradient_test
