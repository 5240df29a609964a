// A starter flaw filled with fluid below its confining stress, run through the
// kernel: the fluid pressure in a pre-existing joint pushes its Voronoi facet
// with the same area the rock's in-situ stress acts on, so the joint stays
// closed while its pressure is below that stress.

#include "flowtesting.h"

#include "lattice/lattice.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace prefilledflaw_test {

// The flaw's joints (pre-existing joint springs with a fluid joint) whose
// Voronoi facet is at least minimumFacet (m2): their mean mechanical opening
// and mean fluid aperture (m) and their mean pressure (Pa).
struct Flaw {
    int joints = 0;
    double opening = 0.0;
    double aperture = 0.0;
    double pressure = 0.0;
};

Flaw flawOf(const voduzavavedur::Global& global, double minimumFacet) {
    Flaw f;
    for (const voduzavavedur::FJoint* j : global.fluidNetwork()->fjoints()) {
        if (j->ghost || !j->spring->isJoint() || j->spring->faceArea() < minimumFacet) continue;
        ++f.joints;
        f.opening += j->spring->aperture();
        f.aperture += j->aperture;
        f.pressure += j->pressure;
    }
    if (f.joints > 0) {
        f.opening /= f.joints;
        f.aperture /= f.joints;
        f.pressure /= f.joints;
    }
    return f;
}

// The dataset's flaw (0.1 mm wide, normal to sigma3 of 20 MPa) holds water
// at 19.5 MPa.  Were the pressure to push each joint spring over the whole
// square of the lattice spacing while the in-situ stress loads only its facet
// (about a third of that), the flaw would open at once as if it were confined
// by some 7 MPa: its springs opened by 0.14 mm on average, wider than the fluid
// in them, and the pressure fell to 6 MPa within 0.3 ms.  A facet smaller than
// the pressure-area share of the square (0.39) is pushed over that share, so
// slivers may still open; the springs of the larger facets, about half of the
// flaw, are held in balance and stay shut to within a tenth of the fluid's
// aperture.  No fluid enters or leaves the network.
//
// The flaw's mean pressure still falls while its larger springs stay shut, to 9.3 MPa within
// 0.3 ms (from 15 MPa, to 7.5 MPa): the joint springs take the traction on the joint's plane
// over their whole facets, 7.28e6 N in all, where the springs around them balance only the
// traction on each facet's own plane, whose part normal to the joint comes to 5.03e6 N (the
// facets projected on the joint's plane).  The nodes beside the flaw start 4.2e5 N out of
// balance on average, every other node within 1e-9 N; the flaw's faces move apart until its
// springs carry 5.2e6 N, and a shut joint's pressure follows its springs' extension.
using PrefilledFlaw = flowtest::DatasetTest;

TEST_F(PrefilledFlaw, AFlawFilledBelowItsConfiningStressStaysClosed) {
    ASSERT_TRUE(build(QStringLiteral("prefilledflaw.xml")));
    const double resolution = run->global()->getResolution();
    const double largeFacet = run->global()->getLatticeConstants()[0] * resolution * resolution;
    const Flaw before = flawOf(*run->global(), largeFacet);
    const flowtest::NetworkFluid held = run->fluid();
    ASSERT_GE(before.joints, 10) << "joints with a facet of at least " << largeFacet << " m2";
    EXPECT_NEAR(before.pressure, 19.5e6, 1.0);
    EXPECT_EQ(before.opening, 0.0);

    ASSERT_TRUE(run->cycle(3e-4)) << run->error.toStdString();
    const Flaw after = flawOf(*run->global(), largeFacet);
    std::printf(
        "pre-filled flaw, joints of the larger facets: %d joints, "
        "pressure %.3f -> %.3f MPa, fluid "
        "aperture %.4e -> %.4e m, spring "
        "opening %.4e -> %.4e m after %.3g s\n",
        after.joints, before.pressure / 1e6, after.pressure / 1e6, before.aperture, after.aperture, before.opening,
        after.opening, run->time());
    EXPECT_GE(run->time(), 3e-4);
    EXPECT_LT(after.opening, 0.1 * after.aperture) << "the larger facets of the flaw opened below its confining stress";
    EXPECT_NEAR(run->fluid().held, held.held, 1e-6 * held.held);
}

}  // namespace prefilledflaw_test
