/*
 * Checks the storage, arithmetic and eigenvalue decomposition of symmetric 3x3 tensors. Tensors
 * are either written out by hand or built by fromPrincipal from chosen values and axes, then
 * decomposed and compared with what went in. The helpers at the top compare vectors, allow for the
 * free sign of eigenvectors and check that the three form a right-handed frame. Values are
 * expected in ascending order, with vector k belonging to value k.
 */
#include "ostrel005_64/symtensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace symtensor_test {

using kavoro::Axes3D;
using kavoro::DVect;
using kavoro::SymTensor;
using kavoro::SymTensorInfo;

// Converts degrees to the radians that setOrientation is given: 30 * deg is about 0.5236.
constexpr double deg = std::numbers::pi / 180.0;

// The text names the failing check in the output. A tolerance of 0.0 asks for exact equality.
void expectVectNear(const DVect& a, const DVect& b, double tol, const char* what) {
    EXPECT_NEAR(a.x(), b.x(), tol) << what;
    EXPECT_NEAR(a.y(), b.y(), tol) << what;
    EXPECT_NEAR(a.z(), b.z(), tol) << what;
}

// Eigenvectors are only fixed up to sign.
void expectParallel(const DVect& a, const DVect& b, double tol, const char* what) {
    // Both vectors must have unit length, since only then is the size of the dot product 1 for
    // parallel ones. The cosine falls by half the square of a small angle, so a tolerance of 1e-13
    // corresponds to about 4.5e-7 radians.
    EXPECT_NEAR(std::abs(a.dot(b)), 1.0, tol) << what;
}

// Unit, mutually orthogonal and right-handed.
void expectRightHandedFrame(const SymTensorInfo& info, double tol) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(info.getVector(i).mag(), 1.0, tol);
        // Starting at i + 1 visits the pairs 01, 02 and 12 once.
        for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(info.getVector(i).dot(info.getVector(j)), 0.0, tol);
    }
    // The triple product is +1 for a right-handed frame and -1 for a mirrored one, which the
    // checks above would accept.
    EXPECT_NEAR(info.getVector(0).cross(info.getVector(1)).dot(info.getVector(2)), 1.0, tol);
}

// Runs over all nine entries, so each stored off-diagonal value counts twice. The result sets the
// scale for the rebuild tolerance.
double frobenius(const SymTensor& t) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += t(i, j) * t(i, j);
    return std::sqrt(s);
}

// The six numbers differ, so a mix-up in the index mapping shows: (1,2) and (2,1) must both reach
// the sixth number, index 5.
TEST(SymTensor, StoresXxYyZzXyXzYzAndReadsBothOffDiagonalHalves) {
    SymTensor t(1, 2, 3, 4, 5, 6);
    const int expected[3][3] = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(t(i, j), expected[i][j]) << i << "," << j;
    t(2, 1) = 9.0; // writes the one stored yz
    EXPECT_EQ(t[5], 9.0);
    EXPECT_EQ(t(1, 2), 9.0);
    EXPECT_EQ(t.yz(), 9.0);
}

// Small whole numbers are exact in double, so these results can be compared without a tolerance.
TEST(SymTensor, ArithmeticTraceAndApplication) {
    const SymTensor a(1, 2, 3, 4, 5, 6);
    const SymTensor b(6, 5, 4, 3, 2, 1);
    EXPECT_EQ(a + b, SymTensor(7, 7, 7, 7, 7, 7));
    EXPECT_EQ(a - b, SymTensor(-5, -3, -1, 1, 3, 5));
    EXPECT_EQ(a * 2.0, SymTensor(2, 4, 6, 8, 10, 12));
    EXPECT_EQ(2.0 * a, a * 2.0);
    EXPECT_EQ(-a, SymTensor(-1, -2, -3, -4, -5, -6));
    EXPECT_EQ(a.trace(), 6.0);
    // [[1,4,5],[4,2,6],[5,6,3]] (1,-1,2) = (1-4+10, 4-2+12, 5-6+6)
    EXPECT_EQ(a * DVect(1, -1, 2), DVect(7, 14, 5));
}

// The three-argument form sets the diagonal and leaves the rest zero. Sorting moves the axes with
// the values: -1 is the yy entry, so the first vector must lie along y.
TEST(SymTensor, DiagonalTensorGivesItsEntriesInAscendingOrder) {
    const SymTensorInfo info = SymTensor(3.0, -1.0, 2.0).getEigenInfo();
    expectVectNear(info.getValues(), DVect(-1.0, 2.0, 3.0), 1e-15, "values");
    expectParallel(info.getVector(0), DVect(0, 1, 0), 1e-15, "axis of -1");
    expectParallel(info.getVector(1), DVect(0, 0, 1), 1e-15, "axis of 2");
    expectParallel(info.getVector(2), DVect(1, 0, 0), 1e-15, "axis of 3");
    expectRightHandedFrame(info, 1e-15);
}

TEST(SymTensor, HandWorkedOffDiagonalTensor) {
    // [[2,1,0],[1,2,0],[0,0,5]]: the xy block has eigenvalues 2 -/+ 1 along (1,-1,0) and (1,1,0).
    const SymTensorInfo info = SymTensor(2, 2, 5, 1, 0, 0).getEigenInfo();
    expectVectNear(info.getValues(), DVect(1, 3, 5), 1e-14, "values");
    // Scales (1,-1,0) and (1,1,0) to unit length, as expectParallel needs.
    const double r = 1.0 / std::sqrt(2.0);
    expectParallel(info.getVector(0), DVect(r, -r, 0), 1e-14, "axis of 1");
    expectParallel(info.getVector(1), DVect(r, r, 0), 1e-14, "axis of 3");
    expectParallel(info.getVector(2), DVect(0, 0, 1), 1e-14, "axis of 5");
}

// Tests the building step by itself, before the next tests rely on it. The trace does not change
// with rotation, so it must be -5 + 1 + 7 = 3.
TEST(SymTensor, FromPrincipalBuildsTensorWithThoseEigenpairs) {
    Axes3D axes;
    axes.setOrientation(30 * deg, 120 * deg, 40 * deg);
    const DVect values(-5.0, 1.0, 7.0);
    const SymTensor t = SymTensor::fromPrincipal(values, axes);
    EXPECT_NEAR(t.trace(), 3.0, 1e-13);
    for (int k = 0; k < 3; ++k) expectVectNear(t * axes.getDir(k), axes.getDir(k) * values[k], 1e-13, "T e = v e");
}

TEST(SymTensor, RotatedTensorDecomposesToItsPrincipalValuesAndAxes) {
    Axes3D axes;
    axes.setOrientation(30 * deg, 120 * deg, 40 * deg);
    // Principal values handed in unsorted: e2 carries the smallest, e1 the middle one.
    const SymTensor t = SymTensor::fromPrincipal(DVect(1.0, -5.0, 7.0), axes);
    const SymTensorInfo info = t.getEigenInfo();
    expectVectNear(info.getValues(), DVect(-5.0, 1.0, 7.0), 1e-13, "values");
    // Sorting 1, -5, 7 swaps the first two axes. For right-handed axes e2 x e1 is -e3, so one
    // vector must change sign to pass the frame check below, which is why the axes are compared
    // without sign.
    expectParallel(info.getVector(0), axes.e2(), 1e-13, "axis of -5");
    expectParallel(info.getVector(1), axes.e1(), 1e-13, "axis of 1");
    expectParallel(info.getVector(2), axes.e3(), 1e-13, "axis of 7");
    expectRightHandedFrame(info, 1e-13);
    const Axes3D principal = info.getAxes();
    // With zero tolerance, getAxes has to hand out the same vectors in the same order.
    for (int k = 0; k < 3; ++k) expectVectNear(principal.getDir(k), info.getVector(k), 0.0, "getAxes");
}

// Two equal values leave their vectors free to turn within a plane, so only the axis of 7 is
// compared with a known direction.
TEST(SymTensor, RepeatedEigenvaluesGiveAnOrthonormalBasisOfTheShared) {
    Axes3D axes;
    axes.setOrientation(65 * deg, 200 * deg, -15 * deg);
    const SymTensor t = SymTensor::fromPrincipal(DVect(7.0, 2.0, 2.0), axes);
    const SymTensorInfo info = t.getEigenInfo();
    expectVectNear(info.getValues(), DVect(2.0, 2.0, 7.0), 1e-13, "values");
    expectParallel(info.getVector(2), axes.e1(), 1e-13, "single axis");
    expectRightHandedFrame(info, 1e-13);
    // Any vector of the double eigenspace is an eigenvector: check the ones returned.
    for (int k = 0; k < 2; ++k) expectVectNear(t * info.getVector(k), info.getVector(k) * 2.0, 1e-13, "T v = 2 v");

    // With three equal values every direction is an eigenvector, so only the values and the frame
    // can be checked.
    const SymTensorInfo iso = SymTensor(4.0, 4.0, 4.0).getEigenInfo();
    expectVectNear(iso.getValues(), DVect(4.0, 4.0, 4.0), 0.0, "isotropic");
    expectRightHandedFrame(iso, 1e-15);
}

// Any frame would be valid for the zero tensor; the exact comparison fixes the choice, signs
// included.
TEST(SymTensor, ZeroTensorHasZeroValuesAndTheGlobalAxes) {
    const SymTensorInfo info = SymTensor().getEigenInfo();
    EXPECT_EQ(info.getValues(), DVect(0, 0, 0));
    EXPECT_EQ(info.getVector(0), DVect(1, 0, 0));
    EXPECT_EQ(info.getVector(1), DVect(0, 1, 0));
    EXPECT_EQ(info.getVector(2), DVect(0, 0, 1));
}

// Decomposes each tensor and builds it again, which tests values and vectors together without
// knowing them beforehand.
TEST(SymTensor, PrincipalDecompositionRebuildsTheTensor) {
    // The rows stress sorting, scale and repeated values. The shear row 0,0,0,1,1,1 has the
    // eigenvalues -1, -1 and 2, so it also contains a double value.
    const SymTensor cases[] = {
        {1, 2, 3, 4, 5, 6},
        {0, 0, 0, 1, 1, 1},          // only shear
        {-3e6, -1e6, -2e6, 4e5, -2e5, 1e5}, // a compressive stress in Pa
        {1e-10, 1, 1e10, 0, 0, 0},   // twenty decades between values
        {1, 1, 1, 1e-9, 0, 0},       // nearly repeated values
        {5, 5, 5, 0, 0, 0},
        {0, 0, 0, 0, 0, 2},
    };
    for (const SymTensor& t : cases) {
        SymTensorInfo info;
        // The form with a pointer gives the values twice, as its result and inside info, and the
        // two must agree exactly.
        const DVect values = t.getEigenInfo(&info);
        EXPECT_EQ(values, info.getValues());
        EXPECT_LE(values.x(), values.y());
        EXPECT_LE(values.y(), values.z());
        expectRightHandedFrame(info, 1e-14);
        const SymTensor back = SymTensor::fromPrincipal(values, info.getAxes());
        // Rounding errors grow with the size of the entries, so the tolerance does too: for the
        // stress row the norm is about 3.8e6, which allows 3.8e-8.
        const double tol = 1e-14 * frobenius(t);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], t[i], tol) << "component " << i;
        EXPECT_NEAR(values.x() + values.y() + values.z(), t.trace(), tol);
    }
}

}  // namespace symtensor_test
