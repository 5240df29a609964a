// Whole-model questions of the model description: whether two models share box and stresses,
// and the Young's moduli that the simplified logic and the set-up page work with.

#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace modelcompare_test {

using namespace voduzavavedur;
using kavoro::DVect;

// A model with a box, stresses and the given number of seams, all with the same stresses.
void fill(ModelData& m, int seamCount) {
    // Both models of a comparison are filled with the same numbers, so a difference can come only
    // from the case's change or from the seam counts.
    m.width = 100.0;
    m.height = 50.0;
    m.length = 200.0;
    m.sigma1 = DVect(30.0, 90.0, 0.0);
    m.sigma2 = DVect(20.0, 0.0, 0.0);
    m.sigma3 = DVect(10.0, 0.0, 90.0);
    for (int i = 0; i < seamCount; ++i) {
        // A separate object for each seam of each model. Sharing one would make a change to the
        // first model show up in the second and hide the difference.
        auto* seam = new Seam();
        seam->setStresses(DVect(31.0, 80.0, 5.0), DVect(21.0, 170.0, 3.0), DVect(11.0, 0.0, 85.0));
        m.seams.push_back(seam);
    }
}

// The differences are listed in a fixed order: width, height, length, stress, then the seams,
// numbered from 1. When the seam counts differ, the seams are not compared one by one and just the
// count is named.
TEST(ModelCompare, CheckGeometryAndStressNamesEveryDifference) {
    const auto seamSigma2Dip = [](Seam& s, double dip) {
        // Changes one component and keeps the other two, so that the dip alone makes the seam
        // differ.
        DVect v = s.getSigma2();
        v.z() = dip;
        s.setSigma2(v);
    };
    const struct {
        const char* name;
        int seamsA;
        int seamsB;
        std::function<void(ModelData& a, ModelData& b)> change;
        const char* differences;  // nullptr: the models count as the same
    } cases[] = {
        {"identical", 2, 2, [](ModelData&, ModelData&) {}, nullptr},
        {"stress gradient and xx-stress are not compared", 1, 1,
         [](ModelData& m, ModelData&) {
             // All three changes hit one model only, and still the two count as the same.
             m.sigma1Gradient = 0.5;
             m.stressBottom = DVect(1.0, 2.0, 3.0);
             m.seams[0]->setSigma1Gradient(2.0);
         },
         nullptr},
        {"width and the second seam's sigma2 dip", 3, 3,
         [&](ModelData& m, ModelData&) {
             // Index 1 in the vector is reported as seam 2.
             m.width = 101.0;
             seamSigma2Dip(*m.seams[1], 4.0);
         },
         "width,stress on seam index 2"},
        {"box, stress and two seams in order", 3, 3,
         [&](ModelData& m, ModelData&) {
             // The changes are made in another order than the message lists them, with the third
             // seam before the first, to show that the message does not follow them.
             m.length = 1.0;
             m.height = 1.0;
             m.width = 1.0;
             m.sigma3.y() = 1.0;
             m.seams[2]->setSigma1(DVect(0.0, 80.0, 5.0));
             m.seams[0]->setSigma3(DVect(11.0, 1.0, 85.0));
         },
         "width,height,length,stress,stress on seam index 1,stress on seam index 3"},
        {"number of seams", 2, 3, [](ModelData&, ModelData&) {}, "number of seams"},
        {"different seam count hides seam stresses", 1, 2,
         [](ModelData& m, ModelData&) { m.seams[0]->setSigma1(DVect(0.0, 0.0, 0.0)); }, "number of seams"},
        {"NaN never equals itself", 0, 0,
         [](ModelData& a, ModelData& b) {
             // Both models get NaN in the same place and still differ, since NaN compares unequal
             // to itself. A model with such a stress would not even match its own copy.
             a.sigma2.x() = std::nan("");
             b.sigma2.x() = std::nan("");
         },
         "stress"},
    };
    for (const auto& c : cases) {
        ModelData a;
        ModelData b;
        fill(a, c.seamsA);
        fill(b, c.seamsB);
        c.change(a, b);
        // A marker text shows that the message is written only on a difference; equal models must
        // leave it as it was.
        QString message = QStringLiteral("untouched");
        const bool same = a.checkGeometryandStress(&b, message);
        EXPECT_EQ(same, c.differences == nullptr) << c.name;
        const QString expected = c.differences == nullptr
                                     ? QStringLiteral("untouched")
                                     : QStringLiteral("Files have different values for ") +
                                           QString::fromLatin1(c.differences) + QLatin1Char('.');
        EXPECT_EQ(message.toStdString(), expected.toStdString()) << c.name;
    }
}

// The search starts at the reference value. A main rock found in the table replaces it, even with
// a higher value, and after that seams can only lower the result. Rows that don't touch the flag
// rely on it being on by default.
TEST(ModelCompare, SmallestYoungsModulusForTheSimplifiedLogic) {
    const auto withSeam = [](ModelData& m, const char* material) {
        auto* seam = new Seam();
        seam->setMaterial(material);
        m.seams.push_back(seam);
    };
    const struct {
        const char* name;
        std::function<void(ModelData&)> setUp;
        double expected;  // Pa
    } cases[] = {
        {"flag off: the reference value", [](ModelData& m) {
             // A main rock of 1 Pa would win if the flag were ignored.
             m.simplifiedUsesSmallestYoungsModulus = false;
             m.rockProperties["main"].youngsModulus = 1.0;
             m.material = "main";
         }, 3.0e9},
        {"flag off in field units: 1000 psi of 6894.757 Pa", [](ModelData& m) {
             m.simplifiedUsesSmallestYoungsModulus = false;
             m.simplifiedReferenceYoungsModulus = 1000.0;
             m.useFieldUnits = true;
         }, 6894757.0},
        {"main rock above the reference replaces it", [](ModelData& m) {
             m.rockProperties["main"].youngsModulus = 9.0e9;
             m.material = "main";
         }, 9.0e9},
        {"main rock missing, seam above the reference: a seam only lowers", [&](ModelData& m) {
             // With no main rock the start stays at 3e9, which the seam's 5e9 cannot raise.
             m.rockProperties["soft"].youngsModulus = 5.0e9;
             withSeam(m, "soft");
         }, 3.0e9},
        {"the softest seam wins, missing seam materials are skipped", [&](ModelData& m) {
             // Traced: 9e9 from the main rock, 2e9 after the first seam, unchanged by the unknown
             // material, 1.5e9 after the last.
             m.rockProperties["main"].youngsModulus = 9.0e9;
             m.rockProperties["soft"].youngsModulus = 2.0e9;
             m.rockProperties["softer"].youngsModulus = 1.5e9;
             m.material = "main";
             withSeam(m, "soft");
             withSeam(m, "nowhere");
             withSeam(m, "softer");
         }, 1.5e9},
        {"names are matched with their case", [](ModelData& m) {
             // Matching without regard to case would find this entry and answer 1.
             m.rockProperties["Main"].youngsModulus = 1.0;
             m.material = "main";
         }, 3.0e9},
    };
    for (const auto& c : cases) {
        ModelData m;
        // Set before the case's own set-up, which may replace it, as the field-unit row does.
        m.simplifiedReferenceYoungsModulus = 3.0e9;
        c.setUp(m);
        EXPECT_NEAR(m.smallestYoungsModulusFromModel(), c.expected, 1e-12 * c.expected) << c.name;
    }
}

TEST(ModelCompare, SmallestYoungsModulusOfTheRockTable) {
    // The search treats 2^64 as its upper limit: a modulus has to be below it to count, and with
    // none below it the answer is 0, as for an empty table. A double holds 2^64 exactly, and the
    // last row lies 4096 below it.
    const double twoTo64 = 18446744073709551616.0;
    const struct {
        const char* name;
        std::vector<double> moduli;
        double expected;
    } cases[] = {
        {"empty table", {}, 0.0},
        {"least of several", {7.0e9, 2.5e9, 4.0e9}, 2.5e9},
        {"negative values count", {1.0, -2.0}, -2.0},
        {"nothing below 2^64 answers 0", {twoTo64, 3.0 * twoTo64}, 0.0},
        {"just below 2^64 is a value", {twoTo64 * (1.0 - std::numeric_limits<double>::epsilon())},
         twoTo64 * (1.0 - std::numeric_limits<double>::epsilon())},
    };
    for (const auto& c : cases) {
        ModelData m;
        m.useFieldUnits = true;  // no conversion whatever the units
        // Numbered names give each modulus its own entry; equal names would overwrite one another.
        for (std::size_t i = 0; i < c.moduli.size(); ++i)
            m.rockProperties["rock" + std::to_string(i)].youngsModulus = c.moduli[i];
        // Exact comparison, as the result is one of the stored numbers or 0 and is not converted
        // despite the field units.
        EXPECT_EQ(m.smallestYoungsModulusFromRockProps(), c.expected) << c.name;
    }
}

}  // namespace modelcompare_test
