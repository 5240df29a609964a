// The fluid plot items on the example run: what each builds is checked against the running
// model read through the solver's own interfaces, element by element.

#include "plotitemtesting.h"
#include "widgetinput.h"

#include "fluid/plotitemfjointupstream.h"
#include "fluid/plotitemmatrixcontour.h"
#include "fluid/plotitemmatrixflowratefield.h"
#include "fluid/plotitemsclustersprings.h"
#include "fluid/plotitemsflowrate.h"
#include "fluid/plotitemsfluidinjectionrate.h"
#include "fluid/plotitemsfluidpressure.h"
#include "fluid/plotitemspipes.h"
#include "fluid/plotitemsproppant.h"
#include "fluid/plotitemsspringpoints.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "export/runningmodelview.h"
#include "facade/latticeinterface.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"
#include "wellbore/icluster.h"

#include "framework/src/controlpanel.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "modelmanager.h"
#include "plendor005_64/attributewidget.h"
#include "setup/zvgui.h"
#include "zvmainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace fluiditems_test {

using namespace plotitemtest;
using plotitems::PlotItemsFluidPressure;
using plotitems::PlotItemsPipes;
using plotitems::PlotItemsFlowRate;
using plotitems::PlotItemsFluidInjectionRate;
using plotitems::PlotItemFJointUpstream;
using plotitems::PlotItemsClusterSprings;
using plotitems::PlotItemsProppantConcentration;
using plotitems::PlotItemsProppantStress;
using plotitems::PlotItemFractureConductivity;
using plotitems::PlotItemsTemperature;
using plotitems::PlotItemsPressureMatrix;
using plotitems::PlotItemMatrixFlowRateField;
using plotitems::PlotItemMatrixContour;
using didodave::PlotItem;
using kavoro::DVect;
using voduzavavedur::IFJoint;
using voduzavavedur::IPipe;
using voduzavavedur::RunningModelView;

// Expected values in field units are worked out with these literal factors, not with the solver's
// own conversion, so a fault there cannot hide itself. 1e6 Pa gives about 145.04 psi.
constexpr double kPsiPerPa = 1.450377438972831e-4;
// One foot is 0.3048 m, so 10 m gives about 32.81 ft.
constexpr double kFtPerM = 3.280839895013123;

// Asks the kernel again on each call instead of keeping a view, because a test may drop the
// running model and build another.
RunningModelView view() { return RunningModelView::of(kernel().facade()); }

// Every active fluid joint of the running model, in network order.
std::vector<const IFJoint*> activeJoints() {
    // The order matters: tests match record i of an unfiltered item with joints[i]. The pointers
    // belong to the running model and must not be used after it is dropped.
    std::vector<const IFJoint*> joints;
    const RunningModelView v = view();
    if (v.fluid == nullptr) return joints;
    for (int i = 0; i < v.fluid->getFJointCount(); ++i)
        if (const IFJoint* j = v.fluid->getFJoint(i); j != nullptr && j->isActive()) joints.push_back(j);
    return joints;
}

// Every active pipe with both ends, in network order.
std::vector<const IPipe*> activePipes() {
    // The check for both ends is what lets meanAperture and the tests below follow getFJoint1 and
    // getFJoint2 without a null check of their own.
    std::vector<const IPipe*> pipes;
    const RunningModelView v = view();
    if (v.fluid == nullptr) return pipes;
    for (int i = 0; i < v.fluid->getPipeCount(); ++i)
        if (const IPipe* p = v.fluid->getPipe(i);
            p != nullptr && p->isActive() && p->getFJoint1() != nullptr && p->getFJoint2() != nullptr)
            pipes.push_back(p);
    return pipes;
}

// Needs a pipe with both ends. Apertures of 0.002 and 0.004 give 0.003. This is not the pipe's own
// getAperture, which the common-radius and shear-rate tests use instead.
double meanAperture(const IPipe* p, bool field) {
    return 0.5 * (p->getFJoint1()->getAperture(field) + p->getFJoint2()->getAperture(field));
}

// Callers passing a lambda name T themselves, as in countIf<double>, because T cannot be deduced
// from a lambda for a std::function parameter.
template <class T>
int countIf(const std::vector<T>& v, const std::function<bool(T)>& keep) {
    return int(std::count_if(v.begin(), v.end(), keep));
}

// Looks the attribute up by its name. A false result from setValue still passes if the attribute
// already holds the value, so a loop may set the same value twice. A failed assertion leaves only
// this helper; the calling test goes on.
void setValue(PlotItem& item, const char* attribute, const QVariant& value) {
    didodave::Attribute* a = item.attribute(QString::fromLatin1(attribute));
    ASSERT_NE(a, nullptr) << attribute;
    ASSERT_TRUE(a->setValue(value) || a->value() == value) << attribute;
}

// Each point takes four bytes, of which the fourth is left out here: the colour of point 2 sits in
// bytes 8, 9 and 10.
QColor pointColor(const PlotItem& item, int index) {
    const auto& rgba = item.displayItem().points().rgba;
    const std::size_t k = std::size_t(index) * 4;
    return QColor(rgba[k], rgba[k + 1], rgba[k + 2]);
}

// The items narrow a value to float before they format it, so the expected text must do the same
// or its last digit could differ. 60 gives "6.000e+01".
QString expo(double v) { return QString::number(double(float(v)), 'e', 3); }

// The fixture model, run once for the program: one cluster pumped until a disc of cracks grows.
class FluidItems : public PlotItemTest {
protected:
    // A fatal failure here makes the test framework skip the test's body, so the tests can use
    // view().fluid without checking it again.
    void SetUp() override {
        PlotItemTest::SetUp();
        ASSERT_TRUE(runExample(Example::RadialPointInjection));
        ASSERT_NE(view().fluid, nullptr) << "the example has no fluid network";
    }
};

// ---- identity, registration, no model, pictures ----

struct Identity {
    const char* type;
    const char* keyword;
    const char* display;
    const char* menu;
};

// Each row runs all the EveryFluidItem tests once. The type also serves as the test's name suffix,
// so it must be unique and hold only characters a test name allows.
const Identity kIdentities[] = {
    {"PlotItemsFluidPressure", "fluidPressure", "Fracture Fluid Pressure", "Fluid/Fracture Fluid Pressure"},
    {"PlotItemsPipes", "Pipes", "Pipes", "Fluid/Pipes"},
    {"PlotItemsFlowRate", "flowRate", "Flow Rate", "Fluid/Flow Rate"},
    {"PlotItemsFluidInjectionRate", "fluidinjectionrate", "Fluid Injection Rate", "Fluid/Injection Rate"},
    {"PlotItemFJointUpstream", "fjupstream", "Fluid joint upstream", "Monitor/Fluid Joint Upstream"},
    {"PlotItemsClusterSprings", "springcluster", "Spring Clusters", "Cluster/Springs"},
    {"PlotItemsProppantConcentration", "proppantConc", "Proppant Concentration", "Fluid/Proppant Concentration"},
    {"PlotItemsProppantStress", "proppantstress", "Proppant Stress", "Fluid/Proppant Stress"},
    {"PlotItemFractureConductivity", "fractconduct", "Fracture Conductivity", "Fluid/Propped Fracture Conductivity"},
    {"PlotItemsTemperature", "temperature", "Temperature", "Temperature"},
    {"PlotItemsPressureMatrix", "pressureMatrix", "Matrix Fluid Pressure", "Matrix/Fluid Pressure"},
    {"PlotItemMatrixFlowRateField", "matrixflowratfield", "Matrix Flow Rate Field", "Matrix/Flow Rate Field"},
    {"PlotItemMatrixContour", "matrixcont", "Matrix Contour", "Matrix/Contours"},
};

// Joins the model fixture to the parameter, so SetUp has run the example before each row is
// tested.
class EveryFluidItem : public FluidItems, public ::testing::WithParamInterface<Identity> {};

TEST_P(EveryFluidItem, IsRegisteredUnderItsKeywordNameAndMenuPath) {
    const Identity& id = GetParam();
    const PlotItem* byKeyword = prototype(QString::fromLatin1(id.keyword));
    ASSERT_NE(byKeyword, nullptr);
    // Compares pointers: the keyword and the type name must lead to the same prototype object, not
    // to two equal ones.
    EXPECT_EQ(byKeyword, prototype(QString::fromLatin1(id.type)));
    EXPECT_EQ(byKeyword->typeName(), QString::fromLatin1(id.type));
    EXPECT_EQ(byKeyword->displayName(), QString::fromLatin1(id.display));
    EXPECT_EQ(byKeyword->treeNames(), QStringList{QString::fromLatin1(id.menu)});
}

TEST_P(EveryFluidItem, DrawsNothingAndHoversNothingWithoutAModelDescription) {
    PlotItem* item = add(QString::fromLatin1(GetParam().keyword));
    ASSERT_NE(item, nullptr);
    // Has to exist before regenerate and last through the hover and caption checks, as both are
    // meant to be seen without the description.
    NoModelDescription none;
    regenerate(*item);
    EXPECT_EQ(primitives(*item), Primitives{});
    // Object 0 is the first number an item would give, so a single leftover record would show
    // here.
    EXPECT_TRUE(hover(*item, 0).isEmpty());
    // Unit lines need the description: none of the caption's lines names a unit.
    for (const QString& line : captionTexts(*item))
        for (const char* unit : {"(Pa)", "(psi)", "(m)", "(in)", "m3/s", "Bbl/min", "(kg/m2)", "(m^2.m)"})
            EXPECT_FALSE(line.contains(QString::fromLatin1(unit))) << line.toStdString();
}

TEST_P(EveryFluidItem, RoundTripOfItsSettingsGivesTheSameBytes) {
    PlotItem* item = add(QString::fromLatin1(GetParam().keyword));
    ASSERT_NE(item, nullptr);
    // Every setting off its default (within its range), so the restore has something to carry.
    for (didodave::Attribute* a : item->attributes()) {
        switch (a->kind()) {
        case didodave::Attribute::Bool: a->setValue(!a->toBool()); break;
        case didodave::Attribute::Double: a->setValue(std::clamp(a->toDouble() + 7.5, a->minimum(), a->maximum())); break;
        // The remainder keeps the index in range: with two choices, 0 becomes 1 and 1 goes back to
        // 0.
        case didodave::Attribute::Choice: a->setValue((a->toInt() + 1) % int(a->choices().size())); break;
        default: break;
        }
    }
    const std::unique_ptr<PlotItem> restored = roundTrip(*item);
    ASSERT_NE(restored, nullptr);
    // Matches the attributes by name, so a restored value that ended up in the wrong attribute is
    // named in the failure.
    for (const didodave::Attribute* a : item->attributes())
        EXPECT_EQ(restored->attribute(a->name())->value(), a->value()) << a->name().toStdString();
}

TEST_P(EveryFluidItem, PageShowsTheItemAfterTheExampleRun) {
    PlotItem* item = add(QString::fromLatin1(GetParam().keyword));
    ASSERT_NE(item, nullptr);
    regenerate(*item);
    lookAtItems(*page);
    // The keyword is part of the picture's name, so the rows do not overwrite each other's image.
    // The check below asks only that there is an image; it does not judge what it shows.
    const QImage image = writeImage(*page, QStringLiteral("plotitem-fluid-%1").arg(QString::fromLatin1(GetParam().keyword)));
    ASSERT_FALSE(image.isNull());
}

// Names each instance after its type, so a failure reads as the item's class and not as a row
// number.
INSTANTIATE_TEST_SUITE_P(Fluid, EveryFluidItem, ::testing::ValuesIn(kIdentities),
                         [](const auto& info) { return std::string(info.param.type); });

// The page's cut planes cut the pipes' cylinders and the matrix flow field's arrows and leave
// whole the points, markers, arrows and lines the other fluid items draw for nodes, pipes and
// springs: a cut plane through the middle of what an item draws, with its normal either way,
// takes pixels of the first two and none of the others.
TEST_F(FluidItems, CutPlanesCutThePipesAndTheMatrixFieldAndLeaveTheNodeItemsWhole) {
    struct Case {
        const char* keyword;
        bool cut;
    };
    // Each case gives the keyword and whether a cut plane should take pixels from the item.
    for (const Case& c : {Case{"Pipes", true}, Case{"matrixflowratfield", true}, Case{"fluidPressure", false},
                          Case{"flowRate", false}, Case{"fluidinjectionrate", false}, Case{"fjupstream", false},
                          Case{"springcluster", false}, Case{"proppantConc", false}, Case{"proppantstress", false},
                          Case{"fractconduct", false}, Case{"temperature", false}, Case{"pressureMatrix", false}}) {
        // The comparison happens inside a helper, so without this trace a failure would not say
        // which item it belongs to.
        SCOPED_TRACE(c.keyword);
        PlotItem* item = add(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        expectCutByCutPlanes(pixelsUnderACutPlane(*page, *item), c.cut);
        // Takes the item off the page before the next case, since its pixels would otherwise be
        // counted with the next item's.
        page->removePlotItem(item);
    }
}

// ---- fracture fluid pressure ----

TEST_F(FluidItems, FluidPressureDrawsTheActiveNodesAboveItsThreshold) {
    const std::vector<const IFJoint*> joints = activeJoints();
    ASSERT_FALSE(joints.empty());
    std::vector<double> pressures;
    for (const IFJoint* j : joints) pressures.push_back(j->getPressure(false));
    // These are iterators into pressures, and their offsets serve as object numbers further down.
    // The vector must therefore keep its order, which is why the sort below works on a copy.
    const auto [lowest, highest] = std::minmax_element(pressures.begin(), pressures.end());
    std::vector<double> sorted = pressures;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: of four pressures it takes
    // the third. It is a pressure that occurs, so the exclusive comparison is tested on a real
    // node.
    const double median = sorted[sorted.size() / 2];

    auto* item = addAs<PlotItemsFluidPressure>(QStringLiteral("fluidPressure"));
    ASSERT_NE(item, nullptr);
    // The threshold is exclusive: a node at the threshold is left out.
    for (double threshold : {-1e30, median, *highest}) {
        setValue(*item, "Pressure threshold", threshold);
        regenerate(*item);
        // With the highest pressure as the threshold this gives 0, since no pressure exceeds it,
        // so the loop covers all, some and none of the nodes.
        const int expected = countIf<double>(pressures, [&](double p) { return p > threshold; });
        EXPECT_EQ(primitives(*item).points, expected) << threshold;
        EXPECT_EQ(primitives(*item).picks, expected) << threshold;
        // %L1 writes the count with the locale's digit grouping, so 1234 may read 1,234.
        EXPECT_EQ(captionTexts(*item).value(1), QStringLiteral("Fluid nodes (%L1)").arg(expected));
    }

    // The last step of the loop left no node above the threshold. Without this reset there would
    // be no data range, colour or hover to check.
    setValue(*item, "Pressure threshold", -1e30);
    regenerate(*item);
    EXPECT_DOUBLE_EQ(item->contour().dataMinimum(), *lowest);
    EXPECT_DOUBLE_EQ(item->contour().dataMaximum(), *highest);
    // With every active node drawn, a node's place in the network list is also its object number.
    const int low = int(lowest - pressures.begin()), high = int(highest - pressures.begin());
    // If all pressures are equal, one value would have to take the colours of both ends of the
    // ramp, so the colours are compared only over a real range.
    if (*lowest < *highest) {
        EXPECT_EQ(pointColor(*item, low), item->contour().ramp().color(0.0).toRgb());
        EXPECT_EQ(pointColor(*item, high), item->contour().ramp().color(1.0).toRgb());
    }
    // This item shows the joint's id as it is, while the injection-rate, upstream and
    // proppant-stress hovers show the id plus one.
    EXPECT_EQ(hover(*item, high).value(0),
              QStringLiteral("Id = %1, Pressure %2").arg(joints[std::size_t(high)]->getId()).arg(expo(*highest)));
    // The number just past the last record must give no text.
    EXPECT_TRUE(hover(*item, int(joints.size())).isEmpty());
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Pressure (Pa)")));
}

TEST_F(FluidItems, FluidPressureWithActiveClustersOnlyKeepsTheNodesOfActiveClusters) {
    const std::vector<const IFJoint*> joints = activeJoints();
    // The cluster is checked for null before it is asked whether it is active, as a joint need not
    // belong to one. The pressure condition repeats the item's default threshold.
    const int expected = countIf<const IFJoint*>(joints, [](const IFJoint* j) {
        return j->getCluster() != nullptr && j->getCluster()->isActive() && j->getPressure(false) > -1e30;
    });
    auto* item = addAs<PlotItemsFluidPressure>(QStringLiteral("fluidPressure"));
    setValue(*item, "Active clusters only", true);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).points, expected);
}

TEST_F(FluidItems, FluidPressureFollowsTheUnitsSwitch) {
    const std::vector<const IFJoint*> joints = activeJoints();
    ASSERT_FALSE(joints.empty());
    // Starts from the most negative double. numeric_limits::min() would be the smallest positive
    // normal value and would win over a network of negative pressures.
    double highest = -std::numeric_limits<double>::max();
    for (const IFJoint* j : joints) highest = std::max(highest, j->getPressure(false));
    auto* item = addAs<PlotItemsFluidPressure>(QStringLiteral("fluidPressure"));
    // Must be in place before regenerate. The joints are still read with false below, so the
    // expected figures start from SI values and are converted here in the test.
    UnitsSwitch field(true);
    regenerate(*item);
    // The tolerance is relative, as the two conversions may round differently in their last
    // digits.
    EXPECT_NEAR(item->contour().dataMaximum(), highest * kPsiPerPa, std::fabs(highest) * kPsiPerPa * 1e-12);
    const DVect metres = joints.front()->getPosition(false);
    const DVect feet = item->displayItem().pickPoints().front();
    // The added 1 keeps a usable tolerance for coordinates near zero: at 0 m it is 1e-9 ft, at 100
    // m about 1e-7 ft.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(feet[k], metres[k] * kFtPerM, 1e-9 * (1.0 + std::fabs(metres[k])));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Pressure (psi)")));
}

// ---- pipes ----

TEST_F(FluidItems, PipesDrawTheActivePipesThatPassTheFilters) {
    const std::vector<const IPipe*> pipes = activePipes();
    ASSERT_FALSE(pipes.empty());
    std::vector<double> means;
    for (const IPipe* p : pipes) means.push_back(meanAperture(p, false));
    std::vector<double> sorted = means;
    std::sort(sorted.begin(), sorted.end());
    // Using an aperture that occurs as the lower limit also tests that the limit is inclusive: a
    // pipe with exactly this mean must be drawn.
    const double median = sorted[sorted.size() / 2];
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* name;
        double lower, upper;
        bool permeable, connected;
    };
    const Case cases[] = {
        {"defaults", -1e30, 1e30, false, false},
        {"above the median aperture", median, 1e30, false, false},
        {"lower above upper", 1.0, 0.5, false, false},
        {"permeable only", -1e30, 1e30, true, false},
        {"connected only", -1e30, 1e30, false, true},
    };
    auto* item = addAs<PlotItemsPipes>(QStringLiteral("Pipes"));
    for (const Case& c : cases) {
        // All four settings are written in every case, because the same item is reused and would
        // otherwise keep the filters of the case before.
        setValue(*item, "Lower Limit", c.lower);
        setValue(*item, "Upper Limit", c.upper);
        setValue(*item, "Permeable only", c.permeable);
        setValue(*item, "Connected only", c.connected);
        regenerate(*item);
        int expected = 0;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            const IPipe* p = pipes[i];
            if (c.permeable && p->isImpermeable()) continue;
            // A pipe counts as connected if either end has a cluster, so it is left out only when
            // both have none.
            if (c.connected && p->getFJoint1()->getCluster() == nullptr && p->getFJoint2()->getCluster() == nullptr)
                continue;
            // With the lower limit at 1.0 and the upper at 0.5 no value passes, so that case
            // expects nothing at all.
            if (c.lower <= means[i] && means[i] <= c.upper) ++expected;
        }
        EXPECT_EQ(primitives(*item).picks, expected) << c.name;
        // Each pipe gives one pick and eight quads: 5 pipes make 5 picks and 40 quads.
        EXPECT_EQ(primitives(*item).quads, 8 * expected) << c.name;
    }
    // A NaN limit is refused: the range test keeps working on the limit in force.
    EXPECT_FALSE(item->attribute(QStringLiteral("Lower Limit"))->setValue(nan));
    EXPECT_EQ(item->attribute(QStringLiteral("Lower Limit"))->toDouble(), cases[std::size(cases) - 1].lower);
}

TEST_F(FluidItems, PipesHideUnderTheirLabelOnlyInUniformColour) {
    const int all = int(activePipes().size());
    auto* item = addAs<PlotItemsPipes>(QStringLiteral("Pipes"));
    item->labels().setBool(0, false);
    // Property 0 is the uniform colour, where the switched-off label hides all pipes. Under 1 and
    // 2 the same label has no effect and each active pipe stays.
    for (int property : {0, 1, 2}) {
        setValue(*item, "Property", property);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).picks, property == 0 ? 0 : all) << property;
    }
}

TEST_F(FluidItems, PipesWithTheSameRadiusTakeTheLargestApertureOfTheNetwork) {
    const std::vector<const IPipe*> pipes = activePipes();
    double largest = 0.0;
    // The common radius comes from the pipe's own aperture, not from the mean of its two end nodes
    // that the limits and the hover use.
    for (const IPipe* p : pipes) largest = std::max(largest, p->getAperture(false));
    auto* item = addAs<PlotItemsPipes>(QStringLiteral("Pipes"));
    setValue(*item, "Uses same radius", true);
    // The filtered-out pipes still count for the common radius.
    setValue(*item, "Lower Limit", 1e29);
    regenerate(*item);
    EXPECT_TRUE(item->records().empty());
    setValue(*item, "Lower Limit", -1e30);
    regenerate(*item);
    // Checked before the loop, so that a build with too few records cannot pass with fewer
    // comparisons.
    ASSERT_EQ(item->records().size(), pipes.size());
    for (const auto& r : item->records()) {
        EXPECT_DOUBLE_EQ(r.radius1, largest);
        EXPECT_DOUBLE_EQ(r.radius2, largest);
    }
    // The hover shows the mean end-node aperture and the flow rate, and both ends.
    const IPipe* first = pipes.front();
    const QStringList lines = hover(*item, 0);
    ASSERT_EQ(lines.size(), 2);
    // These two numbers use Qt's default format of six significant digits, not the exponent form
    // of the other items: 0.00123456789 reads 0.00123457.
    EXPECT_EQ(lines[0], QStringLiteral("Aperture %1  FlowRate %2")
                            .arg(QString::number(double(float(meanAperture(first, false)))),
                                 QString::number(double(float(first->getFlowRate(false))))));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("End1 (")));
}

TEST_F(FluidItems, PipesColourByMeanApertureOverTheNetworksRange) {
    const std::vector<const IPipe*> pipes = activePipes();
    auto* item = addAs<PlotItemsPipes>(QStringLiteral("Pipes"));
    UnitsSwitch field(true);
    regenerate(*item);
    // hi is declared after lo in the same statement, so -lo already has its value. The first pipe
    // then replaces both.
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const IPipe* p : pipes) {
        lo = std::min(lo, meanAperture(p, true));
        hi = std::max(hi, meanAperture(p, true));
    }
    EXPECT_DOUBLE_EQ(item->contour().dataMinimum(), lo);
    EXPECT_DOUBLE_EQ(item->contour().dataMaximum(), hi);
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Aperture (in)")));
}

// ---- flow rate ----

TEST_F(FluidItems, FlowRateDrawsAnArrowPerPipeAboveAHundredthOfTheLargestRate) {
    const std::vector<const IPipe*> pipes = activePipes();
    // The same limit serves both properties and is strict: with a largest rate of 0.5, a value
    // must be above 0.005 to be drawn.
    const double largest = view().fluid->getMaxFlowRate();
    auto* item = addAs<PlotItemsFlowRate>(QStringLiteral("flowRate"));
    for (int property : {0, 1}) {
        setValue(*item, "Rate Property", property);
        regenerate(*item);
        int expected = 0;
        double firstLength = -1.0;
        for (const IPipe* p : pipes) {
            const double length = (p->getFJoint1()->getPosition(false) - p->getFJoint2()->getPosition(false)).mag();
            // A pipe whose ends coincide gives an arrow no direction, and its zero length would be
            // a divisor in the shear rate.
            if (length == 0.0) continue;
            const double a = p->getAperture(false);
            // The shear rate is 8Q / (L a a). With Q = 0.001, L = 2 and a = 0.01 this gives 0.008
            // / 0.0002 = 40.
            const double v = property == 0 ? std::fabs(p->getFlowRate(false))
                                           : std::fabs(8.0 * p->getFlowRate(false) / (length * a * a));
            // A zero aperture makes the shear rate infinite, or NaN when the flow is zero too. The
            // comparison drops the NaN and isfinite drops the infinity.
            if (v > largest / 100.0 && std::isfinite(v)) {
                // Object 0 is the first arrow drawn, not the first pipe, so its value is kept for
                // the hover check. A drawn value is not below zero, which leaves -1 free to mean
                // that none was found.
                if (firstLength < 0.0) firstLength = v;
                ++expected;
            }
        }
        EXPECT_EQ(primitives(*item).picks, expected) << property;
        // Each arrow takes three line segments, so 4 arrows make 12 lines and 4 picks.
        EXPECT_EQ(primitives(*item).lines, 3 * expected) << property;
        if (expected > 0) {
            const QString word = property == 0 ? QStringLiteral("Flow Rate") : QStringLiteral("Shear Rate");
            EXPECT_EQ(hover(*item, 0).value(0), QStringLiteral("%1 %2").arg(word, expo(firstLength)));
        }
    }
    item->labels().setBool(0, false);
    regenerate(*item);
    // Compares the whole set of counts, so any leftover lines, points or picks fail as well.
    EXPECT_EQ(primitives(*item), Primitives{});
}

// ---- injection rate ----

TEST_F(FluidItems, InjectionRateMarksEveryActiveNode) {
    const std::vector<const IFJoint*> joints = activeJoints();
    auto* item = addAs<PlotItemsFluidInjectionRate>(QStringLiteral("fluidinjectionrate"));
    for (bool sameSize : {false, true}) {
        setValue(*item, "Uses same size", sameSize);
        regenerate(*item);
        // Also protects the loop below, which reads one marker size for each joint.
        ASSERT_EQ(primitives(*item).picks, int(joints.size()));
        EXPECT_EQ(primitives(*item).lines, 3 * int(joints.size()));
        const std::vector<double>& sizes = item->markerSizes();
        for (std::size_t i = 0; i < joints.size(); ++i) {
            // With the same size on, each marker is compared with the first one, so this proves
            // that they are equal but not how large they are. Otherwise an average length of 3
            // gives a size of 2.
            const double expected = sameSize ? sizes.front() : joints[i]->getAverageLength() / 1.5;
            EXPECT_DOUBLE_EQ(sizes[i], expected);
        }
    }
    // The hover numbers nodes from 1.
    EXPECT_EQ(hover(*item, 0).value(0), QStringLiteral("Id = %1, Injection Rate %2")
                                            .arg(joints.front()->getId() + 1)
                                            .arg(expo(joints.front()->getInjectionRate(false))));
}

// ---- upstream links ----

TEST_F(FluidItems, UpstreamArrowsStartAtEveryNodeWithAnUpstreamNode) {
    // Keeps the network order, so linked[i] belongs to record i of the item.
    std::vector<const IFJoint*> linked;
    for (const IFJoint* j : activeJoints())
        if (j->getUpstreamFJoint() != nullptr) linked.push_back(j);
    auto* item = addAs<PlotItemFJointUpstream>(QStringLiteral("fjupstream"));
    for (bool useScale : {true, false}) {
        setValue(*item, "Use scale", useScale);
        regenerate(*item);
        ASSERT_EQ(primitives(*item).picks, int(linked.size()));
        EXPECT_EQ(captionTexts(*item).value(1), QStringLiteral("Upstream nodes (%L1)").arg(linked.size()));
        for (std::size_t i = 0; i < linked.size(); ++i) {
            // With the scale on, an arrow is as long as the absolute value of its node's pressure;
            // otherwise it has length 1.
            const double expected = useScale ? std::fabs(linked[i]->getPressure(false)) : 1.0;
            const DVect d = linked[i]->getUpstreamFJoint()->getPosition(false) - linked[i]->getPosition(false);
            // Two nodes at the same place give no direction, so their vector has length 0. The
            // tolerance grows with the length: for a pressure of 5e6 it is about 0.005.
            EXPECT_NEAR(item->records()[i].vector.mag(), d.mag() == 0.0 ? 0.0 : expected, 1e-9 * (1.0 + expected));
        }
    }
    if (!linked.empty()) {
        EXPECT_EQ(hover(*item, 0).value(0), QStringLiteral("FJ %1 to %2")
                                                .arg(linked.front()->getId() + 1)
                                                .arg(linked.front()->getUpstreamFJoint()->getId() + 1));
    }
}

// ---- cluster springs ----

TEST_F(FluidItems, ClusterSpringsDrawTheInsideAndCrossingSpringsUnderTheirLabels) {
    const voduzavavedur::ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    // Summed cluster by cluster, so a spring that two clusters list counts twice.
    int inside = 0, crossing = 0;
    for (const voduzavavedur::ICluster* c : lattice->getClusters()) {
        inside += int(c->getSpringsInside().size());
        crossing += int(c->getSpringsIntersecting().size());
    }
    // Without a single spring the comparisons below would all read 0 against 0 and prove nothing.
    ASSERT_GT(inside + crossing, 0);
    auto* item = addAs<PlotItemsClusterSprings>(QStringLiteral("springcluster"));
    // The empty page built its first item to fit the view to it: both kinds are named.
    EXPECT_EQ(item->labels().count(), 2);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).lines, inside + crossing);
    struct Case {
        bool insideOn, crossingOn;
        int expected;
    };
    // The case with both labels on was checked just above, so these are the other three
    // combinations.
    for (const Case& c : {Case{false, true, crossing}, Case{true, false, inside}, Case{false, false, 0}}) {
        // The labels are found by their text, so the test does not depend on the order in which
        // the item added them.
        item->labels().setBool(item->labels().find(QStringLiteral("Inside")), c.insideOn);
        item->labels().setBool(item->labels().find(QStringLiteral("In-Out")), c.crossingOn);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).lines, c.expected);
        EXPECT_EQ(primitives(*item).picks, c.expected);
    }
}

// ---- proppant, stress and conductivity ----

// "Connected" keeps the joints whose crack's fluid joint a cluster reached: two active joints
// taken out of their cluster are left out.
TEST_F(FluidItems, ProppantItemsKeepConnectedCracksOnlyWhenAsked) {
    const RunningModelView v = view();
    // Must come before the list of joints and stay alive for the whole test, because the
    // predicates below read the clusters anew each time they are called.
    const CracksApartFromTheirClusters apart(2, false);
    ASSERT_EQ(apart.count(), 2);
    const std::vector<const IFJoint*> joints = activeJoints();
    // Goes from the joint to its crack, from there to the crack's own fluid joint, and asks that
    // one for the cluster. The cluster of the joint in hand is not consulted.
    auto fluidCrack = [&](const IFJoint* j) {
        return j->getSpring() != nullptr && j->getSpring()->getFJoint() != nullptr &&
               j->getSpring()->getFJoint()->getCluster() != nullptr;
    };
    // The concentration needs the crack's creation time in its window (0 to 1e30) and a value
    // at or above its cut-off (0).
    auto concentrationShown = [&](const IFJoint* j) {
        if (j->getSpring() == nullptr) return false;
        const double t = j->getSpring()->getBreakTime();
        // The areal concentration is fraction times density times aperture: 0.3 x 2650 x 0.002 =
        // 1.59 kg/m2.
        const double value = j->getProppantConcentration() * v.proppantDensity * j->getAperture(false);
        // Written as "not below the cut-off" on purpose of matching NaN: a NaN value passes this
        // form, while value >= 0.0 would refuse it. A value of exactly 0 is shown too.
        return 0.0 <= t && t <= 1e30 && !(0.0 > value);
    };
    struct Case {
        const char* keyword;
        std::function<bool(const IFJoint*)> shown;
    };
    // The stress and the conductivity have no limit of their own here, so every active joint
    // counts for them.
    const Case cases[] = {{"proppantConc", concentrationShown},
                          {"proppantstress", [](const IFJoint*) { return true; }},
                          {"fractconduct", [](const IFJoint*) { return true; }}};
    for (const Case& c : cases) {
        PlotItem* item = add(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        regenerate(*item);
        // Counted first with "Connected" still off, so the second count shows what the filter
        // alone takes away.
        EXPECT_EQ(primitives(*item).points, countIf<const IFJoint*>(joints, c.shown)) << c.keyword;
        setValue(*item, "Connected", true);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).points,
                  countIf<const IFJoint*>(joints, [&](const IFJoint* j) { return c.shown(j) && fluidCrack(j); }))
            << c.keyword;
    }
}

// In the Control Panel, each proppant item shows "By cluster" only while "Connected" is
// ticked, and the concentration item's "Capped by Max Vol Fraction" takes edits only while the
// volume fraction is shown.
TEST_F(FluidItems, ProppantRowsFollowTheSwitchesTheyDependOn) {
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    // Finds a row by its object name, which is the attribute's name. A missing row gives null, so
    // the results are checked before use.
    const auto row = [panel](const char* name) {
        return panel->findChild<didodave::AttributeWidget*>(QString::fromLatin1(name));
    };
    for (const char* keyword : {"proppantConc", "proppantstress", "fractconduct"}) {
        PlotItem* item = add(QString::fromLatin1(keyword));
        ASSERT_NE(item, nullptr);
        didodave::PlotItemList* list = panel->itemPane()->listOf(page);
        ASSERT_NE(list, nullptr);
        list->selectObject(item);
        // Lets the events queued by the selection run before the rows are looked up.
        QCoreApplication::processEvents();
        didodave::AttributeWidget* connected = row("Connected");
        didodave::AttributeWidget* byCluster = row("By cluster");
        ASSERT_TRUE(connected != nullptr && byCluster != nullptr) << keyword;
        // isVisibleTo asks whether the row would show if the panel did, so the result does not
        // depend on the panel itself being on screen.
        EXPECT_FALSE(byCluster->isVisibleTo(panel)) << keyword;
        auto* tick = connected->findChild<QCheckBox*>();
        ASSERT_NE(tick, nullptr);
        // Clicks the box as a user would, so the row must follow through the signals that an edit
        // in the panel sends.
        tick->click();
        EXPECT_TRUE(byCluster->isVisibleTo(panel)) << keyword;
        tick->click();
        EXPECT_FALSE(byCluster->isVisibleTo(panel)) << keyword;
        if (QString::fromLatin1(keyword) == QLatin1String("proppantConc")) {
            didodave::AttributeWidget* cap = row("Capped by Max Vol Fraction");
            // The row is looked up twice to guard against null. If either the row or its combo box
            // is missing, property is null and the assertion below reports it.
            auto* property = row("Property") != nullptr ? row("Property")->findChild<QComboBox*>() : nullptr;
            ASSERT_TRUE(cap != nullptr && property != nullptr);
            EXPECT_FALSE(cap->isEnabled()) << "the areal concentration is shown";
            property->setCurrentIndex(1);
            EXPECT_TRUE(cap->isEnabled()) << "the volume fraction is shown";
            property->setCurrentIndex(0);
            EXPECT_FALSE(cap->isEnabled());
        }
        // The three items share row names. With this one gone, the next lookup of "Connected"
        // cannot find its row.
        page->removePlotItem(item);
    }
}

// The fracture conductivity's "Use this aperture cap..." row shows its text as its tool tip and
// has no what's-this text, and its cap row has neither.
TEST_F(FluidItems, ConductivityCapRowsCarryTheToolTipAlone) {
    // The same text is the row's name for the lookup and the tool tip it must show.
    const QString useThisCap = QStringLiteral("Use this aperture cap for conductivity calculation");
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    PlotItem* item = add(QStringLiteral("fractconduct"));
    ASSERT_NE(item, nullptr);
    didodave::PlotItemList* list = panel->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    list->selectObject(item);
    QCoreApplication::processEvents();
    auto* use = panel->findChild<didodave::AttributeWidget*>(useThisCap);
    auto* cap = panel->findChild<didodave::AttributeWidget*>(QStringLiteral("Aperture cap"));
    ASSERT_TRUE(use != nullptr && cap != nullptr);
    EXPECT_EQ(use->toolTip(), useThisCap);
    EXPECT_EQ(use->whatsThis(), QString());
    EXPECT_EQ(cap->toolTip(), QString());
    EXPECT_EQ(cap->whatsThis(), QString());
    page->removePlotItem(item);
}

TEST_F(FluidItems, ProppantStressShowsItsValuesInPsiWithTheSwitch) {
    const std::vector<const IFJoint*> joints = activeJoints();
    auto* item = addAs<PlotItemsProppantStress>(QStringLiteral("proppantstress"));
    regenerate(*item);
    // No filter is on yet, so there is a record for each active joint and record 0 is
    // joints.front(), as the hover check below expects.
    ASSERT_EQ(item->recordCount(), int(joints.size()));
    EXPECT_EQ(captionTexts(*item).value(1), QStringLiteral("Proppant Stress  (Pa)"));
    EXPECT_EQ(hover(*item, 0).value(0), QStringLiteral("ID = %1 Proppant stress %2")
                                            .arg(joints.front()->getId() + 1)
                                            .arg(expo(joints.front()->getProppantStress())));
    setValue(*item, "Connected", true);
    setValue(*item, "By cluster", true);
    // From here the item gives psi, while getProppantStress takes no unit switch, so the expected
    // value is multiplied by the factor in the test.
    UnitsSwitch field(true);
    regenerate(*item);
    EXPECT_EQ(captionTexts(*item).value(1), QStringLiteral("Connected microcracks by clusterProppant Stress  (psi)"));
    for (int i = 0; i < item->recordCount(); ++i) {
        // The filters may have left joints out, so record i need not be joints[i] and is matched
        // by id. The record holds the plain id; only the hover text adds one.
        const auto it = std::find_if(joints.begin(), joints.end(),
                                     [&](const IFJoint* j) { return j->getId() == item->recordId(i); });
        ASSERT_NE(it, joints.end());
        EXPECT_DOUBLE_EQ(item->recordValue(i), (*it)->getProppantStress() * kPsiPerPa);
    }
}

TEST_F(FluidItems, ProppantConcentrationCutsOffAndWindowsByCreationTime) {
    const std::vector<const IFJoint*> joints = activeJoints();
    std::vector<double> times;
    for (const IFJoint* j : joints)
        if (j->getSpring() != nullptr) times.push_back(j->getSpring()->getBreakTime());
    ASSERT_FALSE(times.empty());
    std::sort(times.begin(), times.end());
    // A time that occurs, so the second and third windows each have a joint exactly on their
    // bound.
    const double middle = times[times.size() / 2];
    auto* item = addAs<PlotItemsProppantConcentration>(QStringLiteral("proppantConc"));
    struct Case {
        double lower, upper;
    };
    // Inclusive bounds; a window upside down draws nothing.
    for (const Case& c : {Case{0.0, 1e30}, Case{middle, 1e30}, Case{0.0, middle}, Case{1.0, 0.5}}) {
        setValue(*item, "Min. Creation Time", c.lower);
        setValue(*item, "Max. Creation Time", c.upper);
        regenerate(*item);
        // Counts by time alone, which holds as long as the default cut-off of 0 removes no joint.
        // The window from 1.0 to 0.5 expects 0.
        const int expected = countIf<double>(times, [&](double t) { return c.lower <= t && t <= c.upper; });
        EXPECT_EQ(item->recordCount(), expected) << c.lower << " " << c.upper;
    }
    // Volume fraction mode: no value above the maximum packing fraction.
    setValue(*item, "Min. Creation Time", 0.0);
    // The last window was upside down and drew nothing. Unless both bounds are opened again, the
    // loop below would have no record to check.
    setValue(*item, "Max. Creation Time", 1e30);
    setValue(*item, "Property", 1);
    regenerate(*item);
    for (int i = 0; i < item->recordCount(); ++i)
        EXPECT_LE(item->recordValue(i), modelData().proppantSettings.maxNoLoadPackingFraction);
    EXPECT_EQ(captionTexts(*item).value(2), QStringLiteral("Volume Fraction"));
    // A cut-off above every value leaves nothing.
    setValue(*item, "Min. Cutoff value", 2.0);
    // A volume fraction does not exceed 1, so a cut-off of 2 lies above each value.
    regenerate(*item);
    EXPECT_EQ(item->recordCount(), 0);
}

// ---- temperature, matrix pore pressure, matrix flow field ----

TEST_F(FluidItems, MatrixPorePressureDrawsAPointForEverySpringWithinTheLimits) {
    const voduzavavedur::ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    std::vector<double> pressures;
    for (int i = 0; i < lattice->getSpringCount(); ++i)
        if (const voduzavavedur::ISpring* s = lattice->getSpring(i)) pressures.push_back(s->getPorePressure(false));
    const int springs = int(pressures.size());
    ASSERT_GT(springs, 0);

    auto* matrix = addAs<PlotItemsPressureMatrix>(QStringLiteral("pressureMatrix"));
    // Taken from the middle of the unsorted list, so it is simply a pressure that occurs. With
    // both limits set to it, at least one spring must remain, which fails if either limit is
    // exclusive.
    const double some = pressures[pressures.size() / 2];
    struct Case {
        double lower, upper;
    };
    // Both limits inclusive.
    for (const Case& c : {Case{-1e30, 1e30}, Case{some, some}, Case{some, 1e30}, Case{1.0, 0.0}}) {
        setValue(*matrix, "Lower Limit", c.lower);
        setValue(*matrix, "Upper Limit", c.upper);
        regenerate(*matrix);
        EXPECT_EQ(primitives(*matrix).points,
                  countIf<double>(pressures, [&](double p) { return c.lower <= p && p <= c.upper; }))
            << c.lower << " " << c.upper;
    }
}

// Every spring is drawn at its middle, whatever the model.  The fixture's model (the example
// has thermal off) gives its springs no temperature: each shows 0, and the legend holds no line
// of the item's own beyond the colour scale.  Built again with "Activate thermal" and the rock
// and the injected fluid at 60 degrees, the model shows every spring at 60.
TEST_F(FluidItems, TemperatureDrawsEverySpringWithOrWithoutThermal) {
    auto* temperature = addAs<PlotItemsTemperature>(QStringLiteral("temperature"));
    regenerate(*temperature);
    {
        // The block ends the life of this lattice pointer before the model it belongs to is
        // dropped.
        const voduzavavedur::ILattice* lattice = view().lattice;
        ASSERT_NE(lattice, nullptr);
        ASSERT_FALSE(modelData().thermalActive);
        const int springs = lattice->getSpringCount();
        ASSERT_GT(springs, 0);
        EXPECT_EQ(primitives(*temperature).points, springs);
        ASSERT_EQ(temperature->recordCount(), springs);
        // Compared exactly, since 0 comes straight from the solver without any arithmetic that
        // could round. The assertion stops at the first wrong spring instead of reporting
        // thousands.
        for (int i = 0; i < springs; ++i) ASSERT_EQ(temperature->recordValue(i), 0.0) << i;
        EXPECT_EQ(hover(*temperature, 0).value(0), QStringLiteral("Temperature 0.000e+00"));
        for (const QString& line : captionTexts(*temperature))
            EXPECT_FALSE(line.contains(QStringLiteral("hermal"), Qt::CaseInsensitive)) << line.toStdString();
    }

    // The user resets the model, switches thermal on the set-up page on and runs again.
    dropRunningModel();
    QWidget& setup = *window().setupPage();
    auto* thermal = fraxotest::child<QCheckBox>(setup, "solutionThermalRb");
    ASSERT_NE(thermal, nullptr);
    ASSERT_FALSE(thermal->isChecked());
    // The box needs the focus first; Space then toggles it as a user's key would, so the page's
    // own handling of the change takes part.
    thermal->setFocus();
    QTest::keyClick(thermal, Qt::Key_Space);
    for (const char* field : {"initRockTempDsp", "initInjectedFluidTempDsp"}) {
        auto* box = fraxotest::child<QDoubleSpinBox>(setup, field);
        ASSERT_NE(box, nullptr);
        fraxotest::typeInto(box, QStringLiteral("60"));
    }
    // Prepared before the action is triggered, because the dialog appears as part of starting the
    // run.
    fraxotest::answerRunDialog(0.0002);
    fraxotest::trigger(window().startSimulationAction);
    // The run goes on after the trigger returns, so nothing of the new model may be read before
    // the manager reports that it has stopped.
    ASSERT_TRUE(fraxotest::waitFor([] { return !window().modelManager()->isRunning(); }, 300000));
    ASSERT_TRUE(modelData().thermalActive);
    // Fetched again, as the earlier lattice went with the dropped model.
    const voduzavavedur::ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    const int springs = lattice->getSpringCount();
    ASSERT_GT(springs, 0);

    regenerate(*temperature);
    EXPECT_EQ(primitives(*temperature).points, springs);
    ASSERT_EQ(temperature->recordCount(), springs);
    // Here the temperature has passed through input and solver, so a small difference is allowed,
    // unlike the exact 0 above.
    for (int i = 0; i < springs; ++i) ASSERT_NEAR(temperature->recordValue(i), 60.0, 1e-9) << i;
    const voduzavavedur::ISpring* first = lattice->getSpring(0);
    // Uses the same sum and the same factor 0.5 in the same order as the item, so the points can
    // be compared for exact equality. No spring is left out, so the first pick point belongs to
    // spring 0.
    const DVect middle = (lattice->getNodePosition(int(first->getNode1Index()), false) +
                          lattice->getNodePosition(int(first->getNode2Index()), false)) * 0.5;
    EXPECT_EQ(temperature->displayItem().pickPoints().front(), middle);
    EXPECT_EQ(hover(*temperature, 0).value(0), QStringLiteral("Temperature 6.000e+01"));
    // The next test builds the fixture's model again from the example, thermal off.
    dropRunningModel();
}

TEST_F(FluidItems, MatrixFlowFieldDrawsAnArrowPerZone) {
    const RunningModelView v = view();
    ASSERT_NE(v.exportGrid, nullptr);
    const int zones = v.exportGrid->getZoneCount();
    ASSERT_GT(zones, 0);
    auto* item = addAs<PlotItemMatrixFlowRateField>(QStringLiteral("matrixflowratfield"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, zones);
    // getZone is not typed as an export zone, so the cast is checked: a zone of another kind gives
    // null and stops the test.
    const auto* zone = dynamic_cast<const voduzavavedur::IZoneExport*>(v.exportGrid->getZone(0));
    ASSERT_NE(zone, nullptr);
    // Every zone has an arrow, so the first pick point belongs to zone 0 and lies at the centre of
    // its extent.
    EXPECT_EQ(item->displayItem().pickPoints().front(), zone->getExtent().centre());
    EXPECT_EQ(hover(*item, 0).value(0),
              QStringLiteral("Matrix Flow Rate (mag):  %1").arg(expo(zone->getMatrixFlowVector(v.lattice, false).mag())));
}

// ---- matrix contour ----

TEST(MatrixContour, ComponentsOfAZoneVector) {
    // Chosen so that the magnitude is a whole number, sqrt(9 + 16 + 144) = 13, and no component
    // equals another. Index 0 asks for the magnitude, 1 to 3 for x, y and z, and an index outside
    // that range gives 0. The test needs no running model.
    const DVect v(3.0, -4.0, 12.0);
    struct Case {
        int component;
        double expected;
    };
    for (const Case& c : {Case{0, 13.0}, Case{1, 3.0}, Case{2, -4.0}, Case{3, 12.0}, Case{4, 0.0}, Case{-1, 0.0}})
        EXPECT_DOUBLE_EQ(PlotItemMatrixContour::componentOf(v, c.component), c.expected) << c.component;
}

TEST_F(FluidItems, MatrixContourColoursEveryZoneByItsMatrixVector) {
    const RunningModelView v = view();
    ASSERT_NE(v.exportGrid, nullptr);
    auto* item = addAs<PlotItemMatrixContour>(QStringLiteral("matrixcont"));
    // With true the labels carry field units; with false they must equal the plain variable names.
    EXPECT_EQ(item->variableLabels(true), QStringLiteral("flow rate (Bbl/min),pressure (psi)"));
    EXPECT_EQ(item->variableLabels(false), item->variableNames());
    struct Case {
        int variable, component;
    };
    // The two cases are the magnitude of the flow vector and the z component of the pressure
    // gradient, so both variables and both ways of reducing a vector are covered.
    for (const Case& c : {Case{0, 0}, Case{1, 3}}) {
        setValue(*item, "Variable Name", c.variable);
        // The two leading spaces are part of the attribute's name; the lookup is given them as
        // they stand.
        setValue(*item, "  Component", c.component);
        regenerate(*item);
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (int i = 0; i < v.exportGrid->getZoneCount(); ++i) {
            const auto* zone = dynamic_cast<const voduzavavedur::IZoneExport*>(v.exportGrid->getZone(i));
            ASSERT_NE(zone, nullptr);
            const DVect vector = c.variable == 0 ? zone->getMatrixFlowVector(v.lattice, false)
                                                 : zone->getPressureGradient(v.lattice, false);
            // Any component other than 0 is read as z here, so a new case for x or y needs this
            // line extended as well.
            const double value = c.component == 0 ? vector.mag() : vector.z();
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
        // Checks the count as well as the range, since a build that skipped zones between the
        // extremes would still show the right minimum and maximum.
        EXPECT_EQ(item->zonesDrawn(), v.exportGrid->getZoneCount());
        EXPECT_DOUBLE_EQ(item->contour().dataMinimum(), lo);
        EXPECT_DOUBLE_EQ(item->contour().dataMaximum(), hi);
    }
}

}  // namespace fluiditems_test
