#include "lattice/insitustress.h"

#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <cmath>

namespace insitustress_test {

using namespace voduzavavedur;
using kavoro::DVect;

const double kR = std::sqrt(0.5);

// Stress magnitudes reach 1e7 Pa; 1e-3 Pa is far below any physical difference and far above
// the rounding of sin/cos at 90 degrees.
constexpr double kTolPa = 1.0e-3;

void expectVectNear(const DVect& actual, const DVect& expected, double tol) {
    EXPECT_NEAR(actual.x(), expected.x(), tol);
    EXPECT_NEAR(actual.y(), expected.y(), tol);
    EXPECT_NEAR(actual.z(), expected.z(), tol);
}

// sigma1 vertical, 10 MPa + 0.025 MPa/m; sigma2 along x, 8 MPa + 0.02 MPa/m; sigma3 along y,
// 6 MPa + 0.015 MPa/m.  At z = -100 m the tensor is diag(10, 7.5, 12.5) MPa.
void setAxisAlignedField(ModelData& m) {
    m.sigma1 = DVect(10.0, 0.0, 90.0);
    m.sigma2 = DVect(8.0, 90.0, 0.0);
    m.sigma3 = DVect(6.0, 0.0, 0.0);
    m.sigma1Gradient = 0.025;
    m.sigma2Gradient = 0.02;
    m.sigma3Gradient = 0.015;
}

TEST(InSituStress, PrincipalDirectionFollowsDipDirectionAndDip) {
    struct Case {
        double dipDirection, dip;
        DVect expected;
    };
    const Case cases[] = {
        {0.0, 90.0, DVect(0.0, 0.0, -1.0)},
        {90.0, 0.0, DVect(1.0, 0.0, 0.0)},
        {0.0, 0.0, DVect(0.0, 1.0, 0.0)},
        {45.0, 0.0, DVect(kR, kR, 0.0)},
        {180.0, 30.0, DVect(0.0, -std::sqrt(3.0) / 2.0, -0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dipDirection << "/" << c.dip);
        expectVectNear(principalStressDirection(c.dipDirection, c.dip), c.expected, 1e-12);
    }
}

TEST(InSituStress, MetricModelGivesPascalTensorsInFieldOrder) {
    ModelData m;
    setAxisAlignedField(m);
    const InSituStress field = materialInSituStress(m, false);
    const double expected[12] = {8e6, 6e6, 10e6, 0, 0, 0, 2e4, 1.5e4, 2.5e4, 0, 0, 0};
    const auto values = field.values();
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(values[i], expected[i], kTolPa) << "component " << i;

    // The stress grows with depth below z = 0 and the gradient applies per metre.
    const kavoro::SymTensor deep = field.at(-100.0);
    EXPECT_NEAR(deep.xx(), 10e6, kTolPa);
    EXPECT_NEAR(deep.yy(), 7.5e6, kTolPa);
    EXPECT_NEAR(deep.zz(), 12.5e6, kTolPa);
}

TEST(InSituStress, HorizontalPrincipalsAt45DegreesGiveShearComponent) {
    // Principals of 8 and 6 MPa along (1,1,0)/sqrt2 and (1,-1,0)/sqrt2: the Mohr circle gives
    // sxx = syy = (8 + 6) / 2 and sxy = (8 - 6) / 2.
    ModelData m;
    m.sigma1 = DVect(10.0, 0.0, 90.0);
    m.sigma2 = DVect(8.0, 45.0, 0.0);
    m.sigma3 = DVect(6.0, 135.0, 0.0);
    const kavoro::SymTensor s = materialInSituStress(m, false).stress;
    EXPECT_NEAR(s.xx(), 7e6, kTolPa);
    EXPECT_NEAR(s.yy(), 7e6, kTolPa);
    EXPECT_NEAR(s.zz(), 10e6, kTolPa);
    EXPECT_NEAR(s.xy(), 1e6, kTolPa);
    EXPECT_NEAR(s.xz(), 0.0, kTolPa);
    EXPECT_NEAR(s.yz(), 0.0, kTolPa);
}

TEST(InSituStress, FieldUnitsGiveTheSameSiField) {
    // 1000 psi is 6.894757 MPa; 1 psi/ft with the gradient's psi of 0.00689475 MPa is
    // 0.00689475 / 0.3048 MPa/m.
    const double psiGradientInMPaPerMetre = 0.00689475 / 0.3048;
    ModelData field;
    field.sigma1 = DVect(1000.0, 0.0, 90.0);
    field.sigma2 = DVect(2000.0, 120.0, 0.0);
    field.sigma3 = DVect(500.0, 30.0, 0.0);
    field.sigma1Gradient = 1.0;
    field.sigma2Gradient = 0.5;
    field.sigma3Gradient = 0.25;
    ModelData metric;
    metric.sigma1 = DVect(6.894757, 0.0, 90.0);
    metric.sigma2 = DVect(2.0 * 6.894757, 120.0, 0.0);
    metric.sigma3 = DVect(0.5 * 6.894757, 30.0, 0.0);
    metric.sigma1Gradient = psiGradientInMPaPerMetre;
    metric.sigma2Gradient = 0.5 * psiGradientInMPaPerMetre;
    metric.sigma3Gradient = 0.25 * psiGradientInMPaPerMetre;

    const auto a = materialInSituStress(field, true).values();
    const auto b = materialInSituStress(metric, false).values();
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(a[i], b[i], 1e-6 * std::max(1.0, std::abs(b[i]))) << "component " << i;
    // Only sigma1 is vertical, so zz is its magnitude and gradient alone.
    EXPECT_NEAR(a[2], 6894757.0, 1e-2);
    EXPECT_NEAR(a[8], 22620.5708661, 1e-6);
}

TEST(InSituStress, SeamFieldIsTheModelFieldOfTheSameStresses) {
    // A seam's magnitudes and gradients are entered in the model's units, so a seam with the
    // model's stresses has the model's field, in either unit system.
    for (bool imperial : {false, true}) {
        SCOPED_TRACE(imperial);
        ModelData m;
        setAxisAlignedField(m);
        const DVect gradients(m.sigma1Gradient, m.sigma2Gradient, m.sigma3Gradient);
        const auto model = materialInSituStress(m, imperial).values();
        const auto seam = seamInSituStress(gradients, m.sigma1, m.sigma2, m.sigma3, imperial).values();
        for (int i = 0; i < 12; ++i) EXPECT_EQ(seam[i], model[i]) << "component " << i;
    }
    // 0.025 MPa/m of the vertical sigma1 is 25 kPa/m.
    ModelData m;
    setAxisAlignedField(m);
    EXPECT_NEAR(seamInSituStress(DVect(0.025, 0.0, 0.0), m.sigma1, m.sigma2, m.sigma3, false).values()[8], 2.5e4,
                1e-9);
}

TEST(InSituStress, FacetForceIsScaledTractionSplitIntoNormalAndShear) {
    ModelData m;
    setAxisAlignedField(m);
    const InSituStress field = materialInSituStress(m, false);
    const double area = 2.0;
    const double w = -0.941 * area;
    struct Case {
        const char* name;
        DVect normal;
        double z;
        double normalForce;
        DVect shear;
    };
    // At z = -100 the tensor is diag(10, 7.5, 12.5) MPa.  For n = (1,0,1)/sqrt2 the normal
    // stress is (10 + 12.5) / 2 and the tangential traction (-1.25, 0, 1.25) MPa / sqrt2.
    const Case cases[] = {
        {"x", DVect(1, 0, 0), -100.0, w * 10e6, DVect(0, 0, 0)},
        {"z at surface", DVect(0, 0, 1), 0.0, w * 10e6, DVect(0, 0, 0)},
        {"y", DVect(0, 1, 0), -100.0, w * 7.5e6, DVect(0, 0, 0)},
        {"xz 45", DVect(kR, 0, kR), -100.0, w * 11.25e6, DVect(-1.25e6 * kR, 0, 1.25e6 * kR) * w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DVect f = facetInSituForce(field, c.normal, area, c.z);
        const SpringForceParts parts = splitForce(f, c.normal);
        EXPECT_NEAR(parts.normal, c.normalForce, kTolPa);
        expectVectNear(parts.shear, c.shear, kTolPa);
        // The shear part is tangential: it carries nothing along the normal.
        EXPECT_NEAR(parts.shear.dot(c.normal), 0.0, kTolPa);
    }
    // Compressive stress gives a force against the normal: the facet is pushed together.
    EXPECT_LT(facetInSituForce(field, DVect(0, 0, 1), area, -50.0).z(), 0.0);
}

TEST(InSituStress, ElasticForceUsesUniaxialStrainNormalStress) {
    // With stiffness x length = 0.91 N the factor 100/91 cancels, leaving F = -E n.
    const double kl = 0.91, nu = 0.25;
    ModelData aligned;
    setAxisAlignedField(aligned);
    ModelData rotated;
    rotated.sigma1 = DVect(10.0, 0.0, 90.0);
    rotated.sigma2 = DVect(8.0, 45.0, 0.0);
    rotated.sigma3 = DVect(6.0, 135.0, 0.0);
    struct Case {
        const char* name;
        const ModelData* model;
        DVect normal;
        double z;
        double e; // szz-type normal stress: s_nn - nu (sum of the other two principal stresses)
    };
    const Case cases[] = {
        // 12.5 - 0.25 (10 + 7.5)
        {"vertical", &aligned, DVect(0, 0, 1), -100.0, 8.125e6},
        // mean of (10 - 0.25 * 20) and (12.5 - 0.25 * 17.5)
        {"xz 45", &aligned, DVect(kR, 0, kR), -100.0, 6.5625e6},
        // along the 8 MPa principal: 8 - 0.25 (6 + 10)
        {"along rotated principal", &rotated, DVect(kR, kR, 0), 0.0, 4.0e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InSituStress field = materialInSituStress(*c.model, false);
        const DVect f = elasticInSituForce(field, c.normal, nu, kl, c.z);
        expectVectNear(f, c.normal * -c.e, kTolPa);
    }
}

}  // namespace insitustress_test
