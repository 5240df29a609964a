// Statistical joint sets: rectangles, unbounded planes and discs compared with brute-force
// scans of every spring, the stacking and orientation draws reproduced from a seed, single
// joints, the replacement rules, the seam filter, the sub-lattice build and cancelling.

#include "jointinsertiontesting.h"

#include "lattice-build/jointsetinsertion.h"
#include "lattice/jointprop.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"

#include <cmath>
#include <map>

namespace jointinsertion_statistical_test {

using namespace voduzavavedur;
using jointtest::JointLatticeTest;
using kavoro::DVect;

constexpr double kDeg = 0.017453292519943295;

// Unit vectors of a plane of dip and dip direction (degrees): strike, down-dip, normal.
struct PlaneFrame {
    DVect strike, dip, normal;
};
PlaneFrame frameOf(double dipDegrees, double dipDirectionDegrees) {
    const double d = dipDegrees * kDeg, a = dipDirectionDegrees * kDeg;
    return {DVect(std::cos(a), -std::sin(a), 0.0),
            DVect(std::sin(a) * std::cos(d), std::cos(a) * std::cos(d), -std::sin(d)),
            DVect(std::sin(a) * std::sin(d), std::cos(a) * std::sin(d), std::cos(d))};
}

// A statistical set of one joint at centre with fixed dip and dip direction; aperture 1e-4,
// stiffnesses 1 and 2 GPa/m.
JointSetStat* oneJoint(const DVect& centre, double dip, double dipDirection) {
    auto* set = new JointSetStat;
    set->referencePoint = centre;
    set->dipAngle = Distribution(dip, 0.0, "Gauss");
    set->dipDirection = Distribution(dipDirection, 0.0, "Gauss");
    set->aperture = Distribution(1e-4, 0.0, "Gauss");
    set->normalStiffness = 1.0;
    set->shearStiffness = 2.0;
    return set;
}

// The statistical records the description holds after an insertion, in list order.
std::vector<const JointSetStat*> statSets(const ModelData& model) {
    std::vector<const JointSetStat*> out;
    for (const JointSet* s : model.jointSets)
        if (auto* stat = dynamic_cast<const JointSetStat*>(s)) out.push_back(stat);
    return out;
}

class StatisticalJoints : public JointLatticeTest {
protected:
    void SetUp() override {
        JointLatticeTest::SetUp();
        buildBrickLattice(DVect(0, 0, 0), DVect(2.0, 1.8, 1.6), 0.1);
    }
    void insertAll() {
        addJointSets(*lattice, model, g, &lattice->getSprings(), nullptr, lattice->springCells(), lattice->getNodes());
    }
    // Where the spring meets the plane (c, n), when its ends lie strictly on opposite sides.
    bool crossing(const SpringML& s, const DVect& c, const DVect& n, DVect& x) const {
        const DVect a = pos(s.end1()), b = pos(s.end2());
        const double sa = (a - c).dot(n), sb = (b - c).dot(n);
        if (!(sa * sb < 0.0)) return false;
        x = a + (b - a) * (sa / (sa - sb));
        return true;
    }
    // Ids of the springs that carry any joint record.
    std::set<std::int64_t> jointed() const {
        std::set<std::int64_t> ids;
        for (const SpringML* s : lattice->getSprings())
            if (s->joint() != nullptr) ids.insert(s->id());
        return ids;
    }
};

TEST_F(StatisticalJoints, RectangleJointsExactlyTheSpringsCrossingIt) {
    const DVect c(1.0, 0.9, 0.8);
    JointSetStat* set = oneJoint(c, 35.0, 120.0);
    set->jointShape = JointSetStat::Rectangular;
    set->length = 1.0;
    set->width = 0.6;
    set->itemId = 7;
    model.jointSets.push_back(set);
    insertAll();

    const PlaneFrame f = frameOf(35.0, 120.0);
    std::set<std::int64_t> expected;
    DVect x;
    for (const SpringML* s : springs())
        if (crossing(*s, c, f.normal, x) && std::fabs((x - c).dot(f.strike)) <= 0.5 &&
            std::fabs((x - c).dot(f.dip)) <= 0.3)
            expected.insert(s->id());
    ASSERT_EQ(lattice->jointProps().size(), 1u);
    const JointProp* joint = lattice->jointProps().front();
    EXPECT_GT(expected.size(), 50u);
    EXPECT_EQ(springsWith(joint), expected);
    EXPECT_EQ(joint->jointId, 7u);   // a one-joint set numbers its joint by the set's item id
    EXPECT_EQ(joint->jointSetName, "Built-in");
    EXPECT_DOUBLE_EQ(joint->nodeRatio, double(endNodes(expected).size()) / (2.0 * double(expected.size())));
    for (const SpringML* s : springs())
        if (s->joint() == joint) {
            EXPECT_EQ(s->jointAperture(), 1e-4);
            EXPECT_EQ(s->jointShearStiffness(), 2e9);
        }
    // The description now holds the placed joint.
    const auto records = statSets(model);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->referencePoint, c);
    EXPECT_EQ(records[0]->number, 1);
    EXPECT_FALSE(records[0]->usesGlobalCoordinate);
    EXPECT_EQ(records[0]->dipAngle, Distribution(35.0, 0.0, "Gauss"));
    EXPECT_EQ(records[0]->spacing, Distribution());
}

TEST_F(StatisticalJoints, DiscsOfZeroRadiusJointTheWholePlane) {
    const DVect c(0.93, 0.81, 0.77);
    model.jointSets.push_back(oneJoint(c, 70.0, 20.0));
    insertAll();
    const PlaneFrame f = frameOf(70.0, 20.0);
    std::set<std::int64_t> expected;
    DVect x;
    for (const SpringML* s : springs())
        if (crossing(*s, c, f.normal, x)) expected.insert(s->id());
    EXPECT_GT(expected.size(), 500u);
    EXPECT_EQ(jointed(), expected);
    EXPECT_EQ(statSets(model).size(), 1u);
}

TEST_F(StatisticalJoints, DiscsReachTheirAreaRatioAndCoverExactlyTheirDiscs) {
    const DVect c(1.0, 0.9, 0.8);
    const double radius = 0.25;
    const double resolution = 0.1;
    struct Case {
        double areaRatio;
        std::size_t records;  // 0: at least one
    };
    for (const Case k : {Case{0.0, 1}, Case{0.4, 0}}) {
        SetUp();
        kavoro::Random::Seed(11);
        JointSetStat* set = oneJoint(c, 25.0, 300.0);
        set->radius = Distribution(radius, 0.0, "Gauss");
        set->areaRatio = Distribution(k.areaRatio, 0.0, "Gauss");
        model.jointSets.push_back(set);
        insertAll();

        const auto records = statSets(model);
        if (k.records != 0) {
            ASSERT_EQ(records.size(), k.records);
            EXPECT_EQ(records[0]->referencePoint, c);  // the first disc lies at the set's centre
        } else {
            ASSERT_GE(records.size(), 1u);
        }
        // Every spring whose crossing lies within the effective radius (the disc radius plus a
        // quarter resolution per end node) of a recorded disc centre, and no other, is jointed.
        const DVect n = frameOf(25.0, 300.0).normal;
        std::set<std::int64_t> expected;
        std::size_t candidates = 0;
        DVect x;
        for (const SpringML* s : springs()) {
            if (!crossing(*s, c, n, x)) continue;
            ++candidates;
            for (const JointSetStat* r : records)
                if ((x - r->referencePoint).mag() <= radius + 0.5 * resolution) expected.insert(s->id());
        }
        EXPECT_EQ(jointed(), expected) << "area ratio " << k.areaRatio;
        EXPECT_GE(double(expected.size()) / double(candidates), k.areaRatio);
    }
}

TEST_F(StatisticalJoints, JointsStackAlongTheMeanNormal) {
    struct Case {
        int number;
        bool fieldUnits;
        std::vector<double> offsets;  // along the normal, in the set's length unit
    };
    const Case cases[] = {
        {1, false, {0.0}},
        {2, false, {-0.2, 0.0}},
        {3, false, {-0.2, 0.0, 0.2}},
        {4, false, {-0.4, -0.2, 0.0, 0.2}},
        {3, true, {-0.5, 0.0, 0.5}},  // 0.5 ft apart, recorded in feet
    };
    for (const Case& k : cases) {
        SetUp();
        model.useFieldUnits = k.fieldUnits;
        const double unit = k.fieldUnits ? 0.3048 : 1.0;
        const DVect c = DVect(1.0, 0.9, 0.8) / unit;  // the centre in the set's unit
        JointSetStat* set = oneJoint(c, 0.0, 0.0);
        set->number = k.number;
        set->spacing = Distribution(k.fieldUnits ? 0.5 : 0.2, 0.0, "Gauss");
        model.jointSets.push_back(set);
        insertAll();
        const auto records = statSets(model);
        ASSERT_EQ(records.size(), k.offsets.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_NEAR(records[i]->referencePoint.z(), c.z() + k.offsets[i], 1e-9) << k.number << " joint " << i;
            EXPECT_NEAR(records[i]->referencePoint.x(), c.x(), 1e-9);
        }
        // The joints are numbered 0, 1, ... within the set, and the springs of the last lie
        // across its plane (in metres).
        ASSERT_EQ(lattice->jointProps().size(), k.offsets.size());
        const JointProp* last = lattice->jointProps().back();
        EXPECT_EQ(last->jointId, k.number > 1 ? std::uint32_t(k.number - 1) : 0u);
        const double z = (c.z() + k.offsets.back()) * unit;
        for (const SpringML* s : springs())
            if (s->joint() == last) {
                EXPECT_LT(std::min(pos(s->end1()).z(), pos(s->end2()).z()), z);
                EXPECT_GT(std::max(pos(s->end1()).z(), pos(s->end2()).z()), z);
            }
        EXPECT_FALSE(springsWith(last).empty());
    }
}

TEST_F(StatisticalJoints, OrientationDrawsFollowTheDistributionsAndTheSeed) {
    // 300 unbounded planes through one point: dip Gauss(40, 5), dip direction Uniform(90, 10).
    const auto run = [&](int seed) {
        SetUp();
        kavoro::Random::Seed(seed);
        JointSetStat* set = oneJoint(DVect(1.0, 0.9, 0.8), 40.0, 90.0);
        set->number = 300;
        set->dipAngle = Distribution(40.0, 5.0, "Gauss");
        set->dipDirection = Distribution(90.0, 10.0, "Uniform");
        model.jointSets.push_back(set);
        insertAll();
        std::vector<std::pair<double, double>> drawn;
        for (const JointSetStat* r : statSets(model)) drawn.emplace_back(r->dipAngle.val(), r->dipDirection.val());
        return std::make_pair(drawn, jointed());
    };
    const auto first = run(3);
    const auto again = run(3);
    const auto other = run(4);
    EXPECT_EQ(first, again);
    EXPECT_NE(first.first, other.first);
    ASSERT_EQ(first.first.size(), 300u);
    double sum = 0.0, sum2 = 0.0;
    for (const auto& [dip, dd] : first.first) {
        sum += dip;
        sum2 += dip * dip;
        // A uniform draw of deviation 10 spans 90 +- 10 sqrt(3).
        EXPECT_GE(dd, 90.0 - 17.33);
        EXPECT_LE(dd, 90.0 + 17.33);
    }
    const double mean = sum / 300.0;
    const double sd = std::sqrt(sum2 / 300.0 - mean * mean);
    EXPECT_NEAR(mean, 40.0, 1.2);   // 4 standard errors
    EXPECT_NEAR(sd, 5.0, 0.8);
    // Every joint got its own record, numbered in draw order.
    ASSERT_EQ(lattice->jointProps().size(), 300u);
    EXPECT_EQ(lattice->jointProps()[299]->jointId, 299u);
}

TEST_F(StatisticalJoints, SingleJointsReplaceTheSetsOwnJoints) {
    auto* set = new JointSetStat;
    set->number = 5;
    set->aperture = Distribution(9e-4, 0.0, "Gauss");
    JointSetStat* a = oneJoint(DVect(0.5, 0.9, 0.8), 90.0, 90.0);  // the plane x = 0.5
    a->aperture = Distribution(2e-4, 0.0, "Gauss");
    a->usesGlobalCoordinate = true;
    JointSetStat* b = oneJoint(DVect(1.5, 0.9, 0.8), 90.0, 90.0);  // x = 1.5
    b->aperture = Distribution();
    b->usesGlobalCoordinate = true;
    set->singleJoints = {*a, *b};
    delete a;
    delete b;
    model.jointSets.push_back(set);
    insertAll();

    ASSERT_EQ(lattice->jointProps().size(), 2u);
    EXPECT_EQ(lattice->jointProps()[0]->jointId, 0u);
    EXPECT_EQ(lattice->jointProps()[1]->jointId, 1u);
    EXPECT_EQ(lattice->jointProps()[1]->jointNumber, 0);  // the parent's place in the list
    // The second single joint had no aperture and took the first's.
    for (const SpringML* s : springs())
        if (s->joint() != nullptr) {
            EXPECT_EQ(s->jointAperture(), 2e-4);
        }
    EXPECT_FALSE(springsWith(lattice->jointProps()[1]).empty());
    EXPECT_EQ(statSets(model).size(), 2u);
}

TEST_F(StatisticalJoints, ReplacementRulesOfPlanesAndDiscs) {
    struct Case {
        const char* name;
        double degrees;       // second joint turned about the x axis
        double radius;        // of the second set's discs; 0: a plane
        double aperture;      // of the second set
        bool takesOver, skipped;
    };
    const Case cases[] = {
        {"plane at 5 degrees", 5.0, 0.0, 9e-4, false, false},
        {"plane at 20 degrees", 20.0, 0.0, 9e-4, false, true},
        {"wider disc at 5 degrees", 5.0, 0.3, 9e-4, true, false},
        {"narrower disc at 5 degrees", 5.0, 0.3, 0.5e-4, false, false},
        {"disc at 20 degrees", 20.0, 0.3, 9e-4, false, true},
    };
    const DVect c(1.0, 0.9, 0.8);
    for (const Case& k : cases) {
        SetUp();
        model.jointSets.push_back(oneJoint(c, 0.0, 0.0));   // the plane z = 0.8, aperture 1e-4
        JointSetStat* second = oneJoint(c, k.degrees, 0.0);
        second->radius = Distribution(k.radius, 0.0, "Gauss");
        second->aperture = Distribution(k.aperture, 0.0, "Gauss");
        model.jointSets.push_back(second);
        insertAll();
        ASSERT_EQ(lattice->jointProps().size(), 2u);
        const JointProp* first = lattice->jointProps()[0];
        const JointProp* next = lattice->jointProps()[1];
        // A spring through both planes near the common point.
        const DVect n2 = frameOf(k.degrees, 0.0).normal;
        int checked = 0;
        DVect x1, x2;
        // Kept in a local: GCC 12 warns falsely of a free of a non-heap pointer where the
        // temporary is inlined into the loop.
        const std::vector<SpringML*> all = springs();
        for (const SpringML* s : all) {
            if (!crossing(*s, c, DVect(0, 0, 1), x1) || !crossing(*s, c, n2, x2)) continue;
            if ((x1 - c).mag() > 0.15) continue;
            ++checked;
            EXPECT_EQ(s->joint(), k.takesOver ? next : first) << k.name;
            EXPECT_EQ(s->hasFlag(springflags::kSkipMech), k.skipped) << k.name;
        }
        EXPECT_GT(checked, 0) << k.name;
    }
}

TEST_F(StatisticalJoints, SeamFilterKeepsJointsInsideOrOutsideTheSeam) {
    // A horizontal layer seam 0.4 thick at z = 0.8 and a vertical plane x = 0.95.
    const DVect c(0.95, 0.9, 0.8);
    for (const bool exclude : {false, true}) {
        SetUp();
        auto* seam = new Seam;
        seam->setSeamType(Seam::InfinitePlane);
        seam->setOrigin(DVect(0, 0, 0.8));
        seam->setThickness(0.4);
        seam->setItemId(3);
        model.seams.push_back(seam);
        JointSetStat* set = oneJoint(c, 90.0, 90.0);
        set->seamIds = {99, 3};  // an unknown id is passed over
        set->excludeSeams = exclude;
        model.jointSets.push_back(set);
        insertAll();
        std::set<std::int64_t> expected;
        DVect x;
        for (const SpringML* s : springs()) {
            if (!crossing(*s, c, DVect(1, 0, 0), x)) continue;
            const double mz = 0.5 * (pos(s->end1()).z() + pos(s->end2()).z());
            if ((std::fabs(mz - 0.8) < 0.2) != exclude) expected.insert(s->id());
        }
        EXPECT_GT(expected.size(), 50u);
        EXPECT_EQ(jointed(), expected) << (exclude ? "outside" : "inside");
    }
}

TEST_F(StatisticalJoints, SubLatticeBuildNeitherRecordsNorReports) {
    JointSetStat* set = oneJoint(DVect(1.0, 0.9, 0.8), 30.0, 45.0);
    set->jointShape = JointSetStat::Rectangular;
    set->length = 0.8;
    set->width = 0.8;
    model.jointSets.push_back(set);
    auto* dfn = new JointSetDFN;
    dfn->referencePoint = DVect(0.2, 0.2, 0.5);
    dfn->triangles.push_back({DVect(1.8, 0.2, 0.5), DVect(0.2, 1.6, 0.5)});
    model.jointSets.push_back(dfn);
    const std::vector<SpringML*> all = springs();
    const std::vector<voduzavavedur::SpringData*> subSprings(all.begin(), all.end());
    output.clear();
    addJointSets(*lattice, model, g, nullptr, &subSprings, lattice->springCells(), lattice->getNodes());
    ASSERT_EQ(lattice->jointProps().size(), 2u);
    EXPECT_EQ(lattice->jointProps()[0]->nodeRatio, -1.0);
    EXPECT_EQ(lattice->jointProps()[1]->nodeRatio, 1.0);
    EXPECT_FALSE(springsWith(lattice->jointProps()[0]).empty());
    EXPECT_FALSE(springsWith(lattice->jointProps()[1]).empty());
    // The description keeps its own sets.
    ASSERT_EQ(model.jointSets.size(), 2u);
    EXPECT_EQ(model.jointSets[0], set);
    EXPECT_TRUE(output.entries().empty());
}

TEST_F(StatisticalJoints, CancelStopsAtTheHundredthJoint) {
    JointSetStat* set = oneJoint(DVect(1.0, 0.9, 0.8), 0.0, 0.0);
    set->number = 250;
    set->spacing = Distribution(0.001, 0.0, "Gauss");
    model.jointSets.push_back(set);
    facadetest::facade().setCanceled(true);
    try {
        insertAll();
        FAIL() << "no exception";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancel by user"));
    }
    EXPECT_EQ(lattice->jointProps().size(), 99u);  // the joints before the check stay
}

TEST_F(StatisticalJoints, KindsRunInListOrderWithTheirProgress) {
    auto* dxf = new JointSetDXF;
    dxf->usesGlobalCoordinate = false;
    dxf->faces.addFace({-1, -1, 0.35}, {4, -1, 0.35}, {-1, 4, 0.35});
    auto* rect = new JointSetRect;
    rect->addFracture({{0.2, 0.2, 1.25}, {1.8, 0.2, 1.25}, {1.8, 1.6, 1.25}, {0.2, 1.6, 1.25}}, 1e-4, 1.0, 1.0);
    model.jointSets = {dxf, oneJoint(DVect(1.0, 0.9, 0.8), 0.0, 0.0), rect};
    output.clear();
    insertAll();
    ASSERT_EQ(lattice->jointProps().size(), 4u);
    const int setIndex[] = {0, 1, 2, 2};
    const char* type[] = {"DXF", "Built-in", "Rectangulat Joint Set", "Rectangulat Joint Set"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lattice->jointProps()[i]->jointNumber, setIndex[i]);
        EXPECT_EQ(lattice->jointProps()[i]->jointSetName, type[i]);
        EXPECT_FALSE(springsWith(lattice->jointProps()[i]).empty()) << i;
    }
    QStringList titles;
    for (const auto& e : output.entries())
        if (e.value == kavoro::IKernelOutput::ProgressBegin) titles << e.text;
    EXPECT_EQ(titles, QStringList({"Adding joints sets...", "Processing joint set 1 ...",
                                   "Processing joint set 1, triangle 1...", "Processing joint set 2 ...",
                                   "Processing joint set 3 ...", "Processing joint set 3, fracture 1..."}));
    ASSERT_FALSE(output.entries().empty());
    EXPECT_EQ(output.entries().back().value, kavoro::IKernelOutput::ProgressEnd);
    // The generated record replaces the statistical set; the other kinds stay, behind it.
    ASSERT_EQ(model.jointSets.size(), 3u);
    EXPECT_NE(dynamic_cast<JointSetStat*>(model.jointSets[0]), nullptr);
}

TEST_F(StatisticalJoints, TriangleProgressSendsThePointsGainedSinceTheLastReport) {
    // Four facets, the only elements of the pass: before triangle k the share done is k / 4.
    auto* dxf = new JointSetDXF;
    for (int i = 0; i < 4; ++i) dxf->faces.addFace({0.1 * i, 0, 0.5}, {0.1 * i + 1, 0, 0.5}, {0.1 * i, 1, 0.5});
    model.jointSets = {dxf};
    output.clear();
    insertAll();
    QStringList seen;
    for (const auto& e : output.entries())
        seen << (e.value == kavoro::IKernelOutput::ProgressBegin ? e.text : QString::number(e.value));
    EXPECT_EQ(seen, QStringList({"Adding joints sets...", "Processing joint set 1 ...",
                                 "Processing joint set 1, triangle 1...", "Processing joint set 1, triangle 2...", "25",
                                 "Processing joint set 1, triangle 3...", "25", "Processing joint set 1, triangle 4...",
                                 "25", "101"}));
}

}  // namespace jointinsertion_statistical_test
