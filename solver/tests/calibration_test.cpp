// Calibration set-up: the roller faces of a cube model become a press.  Expected marks and
// forces are worked out from the node flags the model-box rollers left, before the set-up.

#include "buildfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace calibration_test {

using buildtest::BuiltModel;
using kavoro::DVect;

constexpr std::uint64_t kFixX = std::uint64_t(1) << 16;
constexpr std::uint64_t kFixY = std::uint64_t(1) << 17;
constexpr std::uint64_t kFixZ = std::uint64_t(1) << 18;
constexpr std::uint64_t kLoad[4] = {std::uint64_t(1) << 19, std::uint64_t(1) << 20, std::uint64_t(1) << 21,
                                    std::uint64_t(1) << 22};
constexpr std::uint64_t kAnyLoad = kLoad[0] | kLoad[1] | kLoad[2] | kLoad[3];
constexpr double kUntouched = 7.0;

class Calibration : public BuiltModel {
protected:
    // A 1 m cube at spacing 0.1 m whose faces the model box made rollers; the confining
    // forces start at a value no set-up writes.
    void buildPress(double length = 1.0) {
        g.values().calibrationMode = true;
        build(0.1, length, 1.0, 1.0, false);
        g.values().calibrationVelocity = 0.02;
        g.values().storedValues = {kUntouched, kUntouched, kUntouched, kUntouched};
        for (std::int64_t i = 0; i < nodeCount(); ++i) before.push_back(node(i).flags());
    }

    // The nodes within one spacing of z = top, in array order.
    std::vector<std::int32_t> nodesNearTop(double top, double minX) const {
        std::vector<std::int32_t> out;
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            const DVect& p = node(i).position();
            if (std::abs(p.z() - top) < 0.1 && p.x() >= minX) out.push_back(static_cast<std::int32_t>(i));
        }
        return out;
    }
    double topZ() const {
        double top = 0.0;
        for (std::int64_t i = 0; i < nodeCount(); ++i) top = std::max(top, node(i).position().z());
        return top;
    }

    std::vector<std::uint64_t> before;
};

TEST_F(Calibration, RecordIsEmptyBeforeAnySetUp) {
    build(0.1, 0.4, 0.4, 0.4, false);
    const voduzavavedur::SourcePlane& record = lattice->calibrationPlaten();
    EXPECT_EQ(record.nodeCount, 0);
    EXPECT_TRUE(record.nodeIndices.empty());
    EXPECT_EQ(record.load, 0.0);
}

TEST_F(Calibration, FacesBecomeLoadedOrFreeAndTheTopAPlaten) {
    struct Row {
        double confinement;  // MPa
        bool symmetry;
    };
    for (const Row row : {Row{0.0, false}, Row{5.0, true}, Row{5.0, false}}) {
        SCOPED_TRACE(testing::Message() << "confinement " << row.confinement << " symmetry " << row.symmetry);
        before.clear();
        buildPress();
        g.values().calibrationConfinement = row.confinement;
        g.values().calibrationSymmetry = row.symmetry;
        // The model box is x in [-1, 0], y in [-0.5, 0.5], z in [-1, 0]: centre (-0.5, 0, -0.5).
        std::int64_t count[4] = {0, 0, 0, 0};
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            const DVect& p = node(i).position();
            const std::uint64_t b = before[static_cast<std::size_t>(i)];
            if ((b & kFixX) != 0) ++count[p.x() > -0.5 ? 0 : 1];
            if ((b & kFixY) != 0) ++count[p.y() > 0.0 ? 2 : 3];
        }
        ASSERT_GT(count[0], 0);
        ASSERT_GT(count[2], 0);

        lattice->setUpCalibrationMode(g, model);
        const double top = topZ();
        const std::vector<std::int32_t> platen = nodesNearTop(top, -1e300);
        const bool confined = row.confinement != 0.0;
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            const DVect& p = node(i).position();
            const std::uint64_t b = before[static_cast<std::size_t>(i)];
            const std::uint64_t f = node(i).flags();
            const bool lowerX = (b & kFixX) != 0 && p.x() <= -0.5;
            const bool lowerY = (b & kFixY) != 0 && p.y() <= 0.0;
            // A symmetric half keeps its cut faces as rollers; every other lateral roller goes.
            EXPECT_EQ((f & kFixX) != 0, row.symmetry && lowerX) << i;
            EXPECT_EQ((f & kFixY) != 0, row.symmetry && lowerY) << i;
            EXPECT_EQ((f & kLoad[0]) != 0, confined && (b & kFixX) != 0 && p.x() > -0.5) << i;
            EXPECT_EQ((f & kLoad[1]) != 0, confined && !row.symmetry && lowerX) << i;
            EXPECT_EQ((f & kLoad[2]) != 0, confined && (b & kFixY) != 0 && p.y() > 0.0) << i;
            EXPECT_EQ((f & kLoad[3]) != 0, confined && !row.symmetry && lowerY) << i;
            const bool onPlaten = std::binary_search(platen.begin(), platen.end(), static_cast<std::int32_t>(i));
            const bool bottomRoller = (b & kFixZ) != 0 && p.z() <= -0.5;
            EXPECT_EQ((f & kFixZ) != 0, bottomRoller || onPlaten) << i;
        }

        const auto& stored = g.values().storedValues;
        if (!confined) {
            for (double force : stored) EXPECT_EQ(force, kUntouched);
        } else {
            // Each face takes pressure x its area (1 m x 1 m), shared equally by its nodes.
            const double total = 1.0 * 1.0 * row.confinement * 1e6;
            EXPECT_DOUBLE_EQ(stored[0], -total / double(count[0]));
            EXPECT_DOUBLE_EQ(stored[2], -total / double(count[2]));
            EXPECT_DOUBLE_EQ(stored[1], row.symmetry ? kUntouched : total / double(count[1]));
            EXPECT_DOUBLE_EQ(stored[3], row.symmetry ? kUntouched : total / double(count[3]));
        }

        const voduzavavedur::SourcePlane& record = lattice->calibrationPlaten();
        EXPECT_EQ(record.axis, 2);
        EXPECT_EQ(record.point, DVect(0.0, 0.0, top));
        EXPECT_EQ(record.normal, DVect(0.0, 0.0, 1.0));
        EXPECT_EQ(record.value1, 0.02);
        EXPECT_EQ(record.nodeIndices, platen);
        EXPECT_EQ(record.nodeCount, static_cast<std::int32_t>(platen.size()));
        EXPECT_GT(platen.size(), 20u);
    }
}

TEST_F(Calibration, BendingTestClampsTheFarEndAndPressesNearTheOrigin) {
    // Model resolution 0.5 m with an area factor of 2: the platen reaches back to x = -1 m.
    buildPress(1.6);
    model.calibrationBendingTest = true;
    model.calibrationAreaResolutionFactor = 2.0;
    model.modelResolution = 50.0;
    lattice->setUpCalibrationMode(g, model);

    const double top = topZ();
    const std::vector<std::int32_t> platen = nodesNearTop(top, -1.0);
    ASSERT_GT(platen.size(), 10u);
    EXPECT_EQ(lattice->calibrationPlaten().nodeIndices, platen);
    EXPECT_EQ(lattice->calibrationPlaten().point, DVect(-0.5, 0.0, top));
    int clamped = 0;
    for (std::int64_t i = 0; i < nodeCount(); ++i) {
        const std::uint64_t f = node(i).flags() & (kFixX | kFixY | kFixZ);
        const bool onPlaten = std::binary_search(platen.begin(), platen.end(), static_cast<std::int32_t>(i));
        // The clamped end: within one spacing of the far face x = -1.6 m.
        if (node(i).position().x() < -1.5) {
            EXPECT_EQ(f, kFixX | kFixY | kFixZ) << i;
            ++clamped;
        } else {
            EXPECT_EQ(f, onPlaten ? kFixZ : 0u) << i;
        }
        EXPECT_EQ(node(i).flags() & kAnyLoad, 0u);
    }
    EXPECT_GT(clamped, 10);
}

}  // namespace calibration_test
