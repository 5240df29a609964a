// Laboratory tests of the lattice, run through the kernel as the program runs a calibration
// run: an intact 1 m granite block (E = 10 GPa, tensile strength 5 MPa) stands between the
// platen of the calibration press and the roller of its base, its lateral faces free.  The
// press's force and the crack count are recorded as histories; the stress-strain curve they
// give is compared with what the lattice's calibration constants promise.

#include "kerneltesting.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace uniaxialpress_test {

constexpr double kYoungsModulus = 10e9;   // Pa, the dataset's rock
constexpr double kTensileStrength = 5e6;  // Pa
// The lattice's calibration constants: a Voronoi spring is 1.42 E (facet / length) stiff and
// breaks when its normal force exceeds 1.0 x T x facet.
constexpr double kVoronoiStiffnessConstant = 1.42;
constexpr double kStrengthConstant = 1.0;

// One record of a run: the platen's travel over the block's height (strain), the press's force
// over the loaded face (stress, Pa) and the broken springs.
struct Point {
    double strain = 0.0;
    double stress = 0.0;
    double cracks = 0.0;
};

// The least-squares slope of stress over strain (Pa) of the points before the first crack,
// leaving out the first fifth of them, in which the platen starts the block moving.
double elasticSlope(const std::vector<Point>& points) {
    std::vector<Point> intact;
    for (const Point& p : points)
        if (p.cracks == 0.0) intact.push_back(p);
    const std::size_t first = intact.size() / 5;
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t i = first; i < intact.size(); ++i) {
        n += 1.0;
        sx += intact[i].strain;
        sy += intact[i].stress;
        sxx += intact[i].strain * intact[i].strain;
        sxy += intact[i].strain * intact[i].stress;
    }
    return n < 3.0 ? 0.0 : (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void print(const char* test, const std::vector<Point>& points) {
    std::printf("%s: strain, stress (MPa), cracks\n", test);
    const std::size_t every = std::max<std::size_t>(1, points.size() / 16);
    for (std::size_t i = 0; i < points.size(); i += every)
        std::printf("  %.3e  %8.3f  %4.0f\n", points[i].strain, points[i].stress / 1e6, points[i].cracks);
}

class UniaxialPressSlow : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(kerneltest::fixture("uniaxialpress.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        k.setOutput(&out);
        k.setNoThreads(2);
        const auto report = k.loadXmlFile(file, QStringLiteral("uniaxialpress.xml"), &model, batch, nullptr, false);
        ASSERT_FALSE(report.failed()) << report.errors.join('\n').toStdString();
        ASSERT_TRUE(model.calibrationMode);
        k.setHistSamplingInterval(20);
        ASSERT_EQ(run(0.0), QString());
        global = static_cast<const voduzavavedur::Global*>(k.getGlobal());
        ASSERT_NE(global, nullptr);
        ASSERT_GT(global->lattice()->sourcePlaneIfAny()->nodeCount, 0);
    }
    void TearDown() override {
        k.resetModel();
        k.setOutput(nullptr);
        k.setHistSamplingInterval(2000);
    }

    // A run as the Start action makes it: the model's calibration flag, mechanics only.
    QString run(double span) {
        return k.run(&model, model.calibrationMode, span, true, false, false, false, false, false, {});
    }

    // The records so far, for a platen moving at velocity (m/s).
    std::vector<Point> curve(double velocity) const {
        std::vector<Point> points;
        const voduzavavedur::IHistoryContainer& h = global->getHistoryContainer();
        std::vector<double> values(static_cast<std::size_t>(h.getRecordSize()));
        for (qint32 r = 0; r < h.getRecordCount(); ++r) {
            h.getRecord(r, values.data(), h.getRecordSize());
            points.push_back({std::abs(velocity) * values[0] / model.height,
                              values[1] / (model.length * model.width), values[2]});
        }
        return points;
    }

    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    const voduzavavedur::Global* global = nullptr;
};

// The dataset's platen moves down at 5 cm/s.  Up to 0.6 % strain the curve rises at the
// rock's Young's modulus; the first springs break (in tension across the load, splitting the
// block) after some 0.35 %.
TEST_F(UniaxialPressSlow, CompressedBlockIsAsStiffAsItsRockUntilItStartsToSplit) {
    ASSERT_EQ(model.calibrationVelocity, -0.05);
    for (int call = 0; call < 6; ++call) ASSERT_EQ(run(0.02), QString());
    const std::vector<Point> points = curve(model.calibrationVelocity);
    print("uniaxial compression", points);
    ASSERT_GT(points.size(), 100u);
    const double slope = elasticSlope(points);
    std::printf("uniaxial compression: slope %.4g GPa against E = %.4g GPa, %.0f cracks at strain %.3e\n",
                slope / 1e9, kYoungsModulus / 1e9, points.back().cracks, points.back().strain);
    EXPECT_NEAR(slope, kYoungsModulus, 0.1 * kYoungsModulus);
    EXPECT_GT(points.back().cracks, 0.0) << "no spring broke up to strain " << points.back().strain;
    EXPECT_GT(points.back().strain, 5e-3);
}

// The same block pulled: the platen's velocity is reset to +5 cm/s through the kernel's
// lattice reset, as the reset-lattice dialog does.  The curve rises at the rock's Young's
// modulus until the springs along the load reach their strength: at a strain of
// 1.0 T / (1.42 E) the block carries E times that, T / 1.42 = 3.52 MPa, and softens once they
// break.
TEST_F(UniaxialPressSlow, PulledBlockPeaksAtTheStrengthOfTheSpringsAlongTheLoad) {
    voduzavavedur::ResetLattice changes;
    changes.resetCalibrationVelocity = true;
    changes.calibrationVelocity = 0.05;
    voduzavavedur::ParametricStudyData study(&batch);
    QTemporaryDir dir;
    ASSERT_TRUE(k.resetLattice(false, changes, dir.path(), batch, study));
    EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::Information)
                    .join('\n')
                    .contains(QStringLiteral("Calibration velocity was reset to 0.05")));

    double peak = 0.0;
    std::vector<Point> points;
    for (int call = 0; call < 40; ++call) {
        ASSERT_EQ(run(0.001), QString());
        points = curve(changes.calibrationVelocity);
        for (const Point& p : points) peak = std::max(peak, p.stress);
        if (points.back().stress < 0.5 * peak) break;
    }
    print("uniaxial tension", points);
    const double slope = elasticSlope(points);
    const double strength = kStrengthConstant * kTensileStrength / kVoronoiStiffnessConstant;
    std::printf("uniaxial tension: slope %.4g GPa against E = %.4g GPa, peak %.4g MPa against %.4g MPa\n",
                slope / 1e9, kYoungsModulus / 1e9, peak / 1e6, strength / 1e6);
    EXPECT_NEAR(slope, kYoungsModulus, 0.1 * kYoungsModulus);
    EXPECT_NEAR(peak, strength, 0.1 * strength);
    EXPECT_LT(points.back().stress, 0.5 * peak) << "the block did not soften past its peak";
}

} // namespace uniaxialpress_test
