// The crack, event and gap items on the radial example's running model: what each draws is
// counted again here from the solver's interfaces, and hover lines, captions, units, stored
// blocks and page pictures are checked against the model.
#include "plotitemtesting.h"
#include "widgetinput.h"

#include "cracks/crackmodel.h"
#include "cracks/plotitemgap.h"
#include "cracks/plotitemsacousticemission.h"
#include "cracks/plotitemsacousticemissionimported.h"
#include "cracks/plotitemsjointtrace.h"
#include "cracks/plotitemsmicrocracks.h"
#include "cracks/plotitemsmicrocracksaverageorientation.h"
#include "cracks/plotitemsmicrocrackscontour.h"
#include "cracks/plotitemsmicrocrackspermtensorfield.h"
#include "fluid/plotitemsproppant.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "facade/aevents.h"
#include "facade/latticeinterface.h"
#include "facade/microseismicevent.h"
#include "fluid/ifjoint.h"
#include "framework/src/controlpanel.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "kernel/kernel.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "setup/zvgui.h"
#include "zvmainwindow.h"
#include "ui_zvgui.h"
#include "sublattice/igrid.h"
#include "wellbore/icluster.h"

#include "ostrel005_64/symtensor.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/range.h"

#include <QDateTimeEdit>
#include <QSignalSpy>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace cracks_test {

using namespace plotitemtest;

using plotitems::exportGrid;
using kavoro::DVect;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

// The CrackItems tests lean on details of this example: its starter flaw is a joint, its cracks
// hold no proppant and it runs without acoustic emission. Choosing another example means checking
// the expected values of those tests again.
constexpr Example kExample = Example::RadialPointInjection;
// Simulated seconds: the whole injection, so that the rim of the flaw has broken.
constexpr double kRunSeconds = 0.01;
// Feet in a metre. Hover positions expected under oil-field units are the solver's metre positions
// times this factor.
constexpr double kFeet = 3.280839895013123;

// The names one plot item goes by. The type name and the keyword must both lead to the same
// registered prototype, display is its title, and menu is the single path under which it is
// offered.
struct Identity {
    const char* type;
    const char* keyword;
    const char* display;
    const char* menu;
};
// This table drives the registry test, the test without a model and the page pictures, so an item
// added here is covered by all three. The keyword also ends the name of the picture written for
// the item.
const Identity kItems[] = {
    {"PlotItemsMicroCracks", "microCracks", "Micro Cracks", "Micro Cracks/Disks"},
    {"PlotItemsMicroCracksAverageOrientation", "microcracksavgorientation", "Micro Cracks Average Orientation",
     "Micro Cracks/Average Orientation"},
    {"PlotItemsMicroCracksPermTensorField", "mcpermtensorfield", "Micro Cracks Permeability Tensor Field",
     "Micro Cracks/Permeability Tensor Field"},
    {"PlotItemsJointTrace", "jointTrace", "Joint Trace", "Joint Trace"},
    {"PlotItemGap", "gap", "Gap", "Monitor/Gap"},
    {"PlotItemsAcousticEmission", "pae", "Predicted Microseismicity", "Microseismicity/Predicted"},
    {"PlotItemsAcousticEmissionImported", "iae", "Imported Microseismic Events", "Microseismicity/Imported"},
    {"PlotItemsMicroCracksContour", "microcrackscontours", "Micro Cracks Contours", "Micro Cracks/Contours"},
};

// Dereferences the running model without a check, so it may be called only once the example has
// been run, as the CrackItems fixture does. The lattice is looked up on each call, so the helper
// keeps no reference to an earlier model.
const ILattice& lattice() { return *global()->L(); }

// The springs of the running model that pass test, in index order.
std::vector<const ISpring*> springsWhere(const std::function<bool(const ISpring&)>& test) {
    std::vector<const ISpring*> found;
    const ILattice& l = lattice();
    // Index order is part of the contract: tests compare element 0 of the result with the hover
    // line of object 0, so the items must number what they draw in this same order. Empty slots of
    // the lattice are passed over.
    for (int i = 0; i < l.getSpringCount(); ++i)
        if (const ISpring* s = l.getSpring(i); s != nullptr && test(*s)) found.push_back(s);
    return found;
}

// Counts the flat-joint contacts whose state is not 0: states 0, 1 and 2 give 2. A spring without
// a flat joint gives 0, because the loop condition tests the pointer before it asks for the
// contact count.
int brokenContacts(const ISpring& s) {
    const auto* flat = s.getFlatJoint();
    int n = 0;
    for (int k = 0; flat != nullptr && k < flat->getContactCount(); ++k) n += flat->getContact(k).getState() != 0;
    return n;
}

// A crack as the disks item shows it with its default joint type "all".
bool isCrack(const ISpring& s) { return s.isBroken() || brokenContacts(s) > 0; }

// The numbers of a text, in order.
std::vector<double> numbersIn(const QString& text) {
    // Matches an optional sign, digits with or without a fraction, and an optional exponent.
    // Digits inside words count too, so "End2" yields 2, and a hyphen directly before a digit is
    // read as a sign, so "05-06" yields 5 and -6. Callers must cut off or step over such digits.
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    std::vector<double> values;
    for (auto it = number.globalMatch(text); it.hasNext();) values.push_back(it.next().captured().toDouble());
    return values;
}

// The allowance is relative above 1 and flat below it: an expected 250 may be off by 0.0025, while
// an expected 0.3 may be off by 0.00001.
void expectNear(double expected, double actual, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-5 * std::max(1.0, std::abs(expected))) << what;
}

// The texts keep the order of the list, so comparing the result with a QStringList checks the
// order as well. Tests that do not care about order put the texts into a std::set first.
QStringList labels(const didodave::AttList& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.text(i);
    return texts;
}

// Sets an attribute by the name it is listed under, which is passed on exactly as spelled, leading
// blanks included, as in "  Component". A failed assertion leaves only this helper: the test is
// marked as failed, but its body carries on.
void set(didodave::PlotItem& item, const char* name, const QVariant& value) {
    didodave::Attribute* a = item.attribute(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    a->setValue(value);
    // Reading the value back catches an attribute that refuses, clamps or converts what it was
    // given. Without this a test could go on with the default value and blame the drawing for the
    // wrong count.
    ASSERT_EQ(a->value(), value) << name;
}

class CrackItems : public PlotItemTest {
protected:
    // The example is run before the base class sets up, so whatever the base prepares is prepared
    // with the model in place. If the run fails, the assertion returns from here and the test
    // framework skips the test body.
    void SetUp() override {
        ASSERT_TRUE(runExample(kExample, kRunSeconds));
        PlotItemTest::SetUp();
    }
};

// ---- identity and the state without a model ----

TEST(CrackItemsRegistry, EveryItemIsRegisteredUnderItsNameKeywordAndMenuPath) {
    // The result is dropped; the call is made for its effect. This is a plain TEST without a
    // fixture, so nothing else brings the window up before the prototypes are looked up.
    window();
    for (const Identity& id : kItems) {
        SCOPED_TRACE(id.type);
        const didodave::PlotItem* byName = prototype(QString::fromLatin1(id.type));
        ASSERT_NE(byName, nullptr);
        // Pointers are compared, not contents: a second prototype registered under the keyword
        // would fail here even if it were of the same type.
        EXPECT_EQ(prototype(QString::fromLatin1(id.keyword)), byName);
        EXPECT_EQ(byName->displayName(), QString::fromLatin1(id.display));
        EXPECT_EQ(byName->treeNames(), QStringList{QString::fromLatin1(id.menu)});
    }
}

// Runs before the example: the window has no running model yet.
TEST_F(PlotItemTest, CrackItemsBeforeAnyModelDrawNothingAndHoverNothing) {
    // This case depends on running before the tests that start the example. With another order or
    // a filter a model may already exist, and then there is nothing to check, so the test is
    // skipped instead of failing.
    if (global() != nullptr) GTEST_SKIP() << "a model is already running";
    for (const Identity& id : kItems) {
        SCOPED_TRACE(id.type);
        didodave::PlotItem* item = add(QString::fromLatin1(id.type));
        ASSERT_NE(item, nullptr);
        regenerate(*item);
        EXPECT_EQ(primitives(*item), Primitives{});
        EXPECT_TRUE(hover(*item, 0).isEmpty());
    }
}

// ---- microcrack disks ----

TEST_F(CrackItems, DisksShowEveryCrackUnderOneLabelWithItsEndNodesInTheHover) {
    auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
    regenerate(*item);
    const auto cracks = springsWhere(isCrack);
    ASSERT_FALSE(cracks.empty());
    const Primitives p = primitives(*item);
    // A disk is one object to pick and is drawn with six triangles, so 50 cracks must give 50
    // picks and 300 triangles.
    EXPECT_EQ(p.picks, int(cracks.size()));
    EXPECT_EQ(p.triangles, 6 * int(cracks.size()));
    EXPECT_EQ(labels(item->colorList()), QStringList{QStringLiteral("Microcracks")});

    const QStringList lines = hover(*item, 0);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("End1 (")));
    const std::vector<double> v = numbersIn(lines[0].mid(4));  // past "End1"
    ASSERT_EQ(v.size(), 7u);  // x y z, the 2 of "End2", x y z
    // The expected ends are read from the solver and not from the item's records, so a record
    // filled from the wrong spring shows up. The same two positions serve for the check in feet
    // further down.
    const DVect a = lattice().getNodePosition(int(cracks[0]->getNode1Index()), false);
    const DVect b = lattice().getNodePosition(int(cracks[0]->getNode2Index()), false);
    for (int k = 0; k < 3; ++k) {
        expectNear(a[k], v[std::size_t(k)], "end 1");
        // Element 3 is the digit of "End2", so x, y and z of the second end are elements 4, 5 and
        // 6.
        expectNear(b[k], v[std::size_t(k) + 4], "end 2");
    }
    EXPECT_TRUE(hover(*item, p.picks).isEmpty()) << "the object number equal to the count has no record";

    // Oil-field units: the same ends in feet.
    UnitsSwitch field(true);
    regenerate(*item);
    // value(0) gives an empty string for an empty list, which holds no numbers. A missing hover
    // line is therefore reported by the size check that follows and does not cause an access past
    // the end.
    const std::vector<double> f = numbersIn(hover(*item, 0).value(0).mid(4));
    ASSERT_EQ(f.size(), 7u);
    for (int k = 0; k < 3; ++k) expectNear(a[k] * kFeet, f[std::size_t(k)], "end 1 in ft");
}

// Covers two different uses of the range: it filters the disks drawn, but the centres handed out
// for the range preview stay complete, so that the preview can also show what the range leaves
// out.
TEST_F(CrackItems, DisksKeepToTheItemsRangeAndHandEveryCentreToThePreview) {
    auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
    ASSERT_TRUE(item->usesRange());
    regenerate(*item);
    const auto cracks = springsWhere(isCrack);
    const QList<DVect> centres = item->getRangePlotItemData().value<QList<DVect>>();
    ASSERT_EQ(centres.size(), qsizetype(cracks.size()));
    // A box over the lower half of the centres' heights keeps the disks of those cracks only.
    std::vector<double> heights;
    for (const DVect& c : centres) heights.push_back(c.z());
    std::sort(heights.begin(), heights.end());
    // The middle height for an odd count, the upper of the two middle ones for an even count.
    // Heights 1, 2, 3, 4 give a cut of 3, and as the count takes z <= cut, three of them lie
    // below.
    const double cut = heights[heights.size() / 2];
    const int below = int(std::count_if(heights.begin(), heights.end(), [cut](double z) { return z <= cut; }));
    // Guards the test's own input. With heights 1, 2, 2, 2 the cut is 2 and all four count as
    // below, so the box would leave nothing out and the checks after it would prove nothing.
    ASSERT_LT(below, int(cracks.size()));
    didodave::ItemRangeElement* box = didodave::ItemRangeElementRegistry::global().create(QStringLiteral("Box"));
    // The bounds in x and y are far outside the model, so that height alone decides. A centre
    // exactly at the cut counts as inside the box, in line with the <= used for the expected
    // number.
    box->attribute(QStringLiteral("Upper Bound"))->setValue(QVariant::fromValue(DVect(1e12, 1e12, cut)));
    item->getRange()->addElement(box);
    item->requestRegeneration();
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, below);
    // Records and picks must shrink together: a hover looks an object up by its number, and a
    // record left over for a disk that is not drawn would shift the numbers.
    EXPECT_EQ(int(item->records().size()), below);
    // The preview still gets every centre; negated, the box keeps the other half.
    EXPECT_EQ(item->getRangePlotItemData().value<QList<DVect>>().size(), centres.size());
    box->setNot(true);
    item->requestRegeneration();
    regenerate(*item);
    // Negating the box must give the exact complement. With 10 cracks of which 6 lie below the
    // cut, 4 disks remain, and a centre on the boundary may not be counted on both sides.
    EXPECT_EQ(primitives(*item).picks, int(cracks.size()) - below);
}

TEST_F(CrackItems, DisksFollowTheCreationTimeWindowAndTheJointType) {
    const auto cracks = springsWhere(isCrack);
    ASSERT_FALSE(cracks.empty());
    // The break time of a real crack, so the window that starts and ends at t0 has at least this
    // one crack to show.
    const double t0 = cracks.front()->getBreakTime();
    double latest = 0.0;
    for (const ISpring* s : cracks) latest = std::max(latest, s->getBreakTime());
    // The expected numbers come from counting the solver's springs with the same condition the
    // item is meant to apply. They are fixed while the table below is built, before an item
    // exists.
    const auto count = [](const std::function<bool(const ISpring&)>& f) { return int(springsWhere(f).size()); };
    // One setting of the creation time window and the joint type. Joint type 0 takes all cracks, 1
    // those with a broken flat-joint contact and 2 those whose spring itself is broken.
    struct Case {
        const char* what;
        double lower, upper;
        int jointType;
        int expected;
    };
    // The first case shows that both limits are inclusive: a window of zero length still holds the
    // cracks that broke at that very time. The second shows that reversed limits give an empty
    // drawing and are not swapped.
    const Case cases[] = {
        {"both limits at one break time", t0, t0, 0,
         count([t0](const ISpring& s) { return isCrack(s) && s.getBreakTime() == t0; })},
        {"lower above upper", latest, t0 - 1.0, 0, 0},
        {"window after the last break", latest + 1.0, 1e30, 0, 0},
        {"flat joints", 0.0, 1e30, 1, count([](const ISpring& s) { return brokenContacts(s) > 0; })},
        {"broken springs", 0.0, 1e30, 2, count([](const ISpring& s) { return s.isBroken(); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new item, so a limit or joint type set by the case before cannot carry
        // over.
        auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
        set(*item, "Min. Creation Time", c.lower);
        set(*item, "Max. Creation Time", c.upper);
        set(*item, "Joint Type", c.jointType);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).picks, c.expected);
        EXPECT_EQ(int(item->records().size()), c.expected);
    }
}

TEST_F(CrackItems, DisksWithTheGapAreColouredByTheApertureOfTheDrawnCracks) {
    auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
    set(*item, "Use gap", true);
    for (const bool field : {false, true}) {
        SCOPED_TRACE(field ? "in" : "m");
        UnitsSwitch units(field);
        regenerate(*item);
        // The starting values lie outside any aperture, so the first crack replaces both. If no
        // crack were found they would stay as they are and fail the comparison with the contour's
        // limits.
        double low = 1e300, high = -1e300;
        for (const ISpring* s : springsWhere(isCrack)) {
            // The flag asks the solver for the aperture in the unit being shown, inches for true
            // and metres for false. The contour limits are thus compared in the displayed unit,
            // without a conversion factor in the test.
            low = std::min(low, s->getAperture(field));
            high = std::max(high, s->getAperture(field));
        }
        expectNear(low, item->gapContour().dataMinimum(), "smallest aperture");
        expectNear(high, item->gapContour().dataMaximum(), "largest aperture");
        const QStringList lines = hover(*item, 0);
        // With the gap in use the hover gains a second line after the one with the end nodes. The
        // blank before the unit is part of the check.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Gap = ")));
        EXPECT_TRUE(lines[1].endsWith(field ? QStringLiteral(" in") : QStringLiteral(" m")));
    }
}

// "Connected" keeps the cracks whose fluid joint a cluster reached, not every crack with an
// active fluid joint: two cracks taken out of their cluster are left out.
TEST_F(CrackItems, ConnectedDisksAreGroupedByTheirClusterAndEveryClusterHasALabel) {
    // Declared first and kept until the end of the test, because the item and the expected counts
    // must both see the two cracks without their clusters.
    const CracksApartFromTheirClusters apart(2, true);
    ASSERT_EQ(apart.count(), 2);
    auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
    set(*item, "Connected", true);
    set(*item, "Group by", 1);  // by cluster: the list is filled with every cluster's name
    const voduzavavedur::ModelData& data = modelData();
    // Built from the model description alone. The index text counts from 1, so the third cluster
    // of the first segment of the second borehole is "2-1-3". A set is used because clusters may
    // share a display name and a name should then be expected once.
    std::set<QString> expected;
    for (std::size_t b = 0; b < data.boreholes.size(); ++b)
        for (std::size_t s = 0; s < data.boreholes[b].segments.size(); ++s)
            for (std::size_t c = 0; c < data.boreholes[b].segments[s].clusters.size(); ++c)
                expected.insert(data.clusterDisplayName(QStringLiteral("%1-%2-%3").arg(b + 1).arg(s + 1).arg(c + 1), 0));
    ASSERT_FALSE(expected.empty());
    // Read before the item is regenerated: choosing the grouping must fill the list by itself,
    // including clusters that have no crack to show.
    const QStringList filled = labels(item->colorList());
    EXPECT_EQ(std::set<QString>(filled.begin(), filled.end()), expected);

    regenerate(*item);
    const auto connected = springsWhere([](const ISpring& s) {
        return isCrack(s) && s.getFJoint() != nullptr && s.getFJoint()->getCluster() != nullptr;
    });
    // The wider group that must not be used for "Connected": cracks whose fluid joint is active,
    // whether or not a cluster reached it.
    const auto withFluid = springsWhere([](const ISpring& s) {
        return isCrack(s) && s.getFJoint() != nullptr && s.getFJoint()->isActive();
    });
    // Makes sure the two groups really differ. The two cracks taken out of their cluster still
    // have active fluid joints, so an item that tested for activity would draw at least two disks
    // too many and fail the next check.
    ASSERT_GE(withFluid.size(), connected.size() + 2);
    EXPECT_EQ(primitives(*item).picks, int(connected.size()));
    for (const ISpring* s : connected) {
        const auto* cluster = s->getFJoint()->getCluster();
        expected.insert(cluster != nullptr ? data.clusterDisplayName(cluster->getPrintableIndex(), 0)
                                           : QStringLiteral("no group"));
    }
    // Drawing may not drop labels that have no crack under them: after regeneration the list must
    // still hold each cluster's name.
    const QStringList built = labels(item->colorList());
    EXPECT_EQ(std::set<QString>(built.begin(), built.end()), expected);
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Connected microcracks by cluster")));

    // A label switched off hides its cracks.
    const int first = item->colorList().find(expected.count(QStringLiteral("no group")) ? QStringLiteral("no group")
                                                                                         : *expected.begin());
    // Cracks are counted by label text and not by cluster, since one label hides the cracks of
    // every cluster shown under that name.
    int under = 0;
    for (const ISpring* s : connected) {
        const auto* cluster = s->getFJoint()->getCluster();
        under += (cluster != nullptr ? data.clusterDisplayName(cluster->getPrintableIndex(), 0)
                                     : QStringLiteral("no group")) == item->colorList().text(first);
    }
    item->colorList().setBool(first, false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, int(connected.size()) - under);
}

// Grouping fills the list with the groups' names: a group the description keeps a colour for
// takes it, and a group it keeps none for is entered with its label's colour, so every other
// item showing that group draws it alike.
TEST_F(CrackItems, GroupLabelsTakeStoredColoursAndEnterTheOthersInTheDescription) {
    window();
    voduzavavedur::ModelData& data = modelData();
    // Starts from a description without stored colours, so each colour found afterwards was
    // entered by the item. The description is not owned by this test, which is why the colours are
    // cleared again at the end.
    data.clusterColors.clear();
    auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
    set(*item, "Connected", true);
    set(*item, "Group by", 1);
    // A reference into the item, so it follows the refills that the grouping changes below cause.
    // The names needed for comparison are copied before that.
    const didodave::AttList& list = item->colorList();
    ASSERT_GT(list.count(), 0);
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.text(i);
        ASSERT_TRUE(data.clusterColors.contains(name)) << name.toStdString();
        const voduzavavedur::ClusterColor c = data.clusterColors.value(name);
        // Compares alpha as well as red, green and blue, so a translucent label must be stored
        // with its transparency.
        EXPECT_EQ(QColor(c.red, c.green, c.blue, c.alpha), list.getColor(i)) << name.toStdString();
    }

    // Colours the description keeps win over the list's own.
    const QStringList names = labels(list);
    set(*item, "Group by", 0);
    // The colours are replaced while the item is not grouped by cluster. Going back to grouping
    // then fills the list anew, and that is the moment when stored colours are looked up.
    for (const QString& name : names) data.clusterColors.insert(name, {10, 20, 30, 255});
    set(*item, "Group by", 1);
    ASSERT_EQ(labels(list), names);
    // A QColor built from three numbers has alpha 255, which matches the fourth number of the
    // stored entry.
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.getColor(i), QColor(10, 20, 30)) << names[i].toStdString();
    data.clusterColors.clear();
}

TEST_F(CrackItems, StoredDisksComeBackWithTheirLabelsAndGrouping) {
    auto* item = addAs<PlotItemsMicroCracks>(QStringLiteral("microCracks"));
    set(*item, "By layer", true);
    set(*item, "Use counter", true);
    set(*item, "Max. Creation Time", 5.0);
    regenerate(*item);
    ASSERT_GT(item->colorList().count(), 0);
    // A colour set by hand, so finding it after the restore shows that it came from the stored
    // block and not from a fresh assignment of label colours.
    item->colorList().setColor(0, QColor(1, 2, 3));
    const std::unique_ptr<didodave::PlotItem> back = roundTrip(*item);
    // Only borrowed: the restored item belongs to back, which must live as long as this pointer is
    // used.
    auto* restored = dynamic_cast<PlotItemsMicroCracks*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(labels(restored->colorList()), labels(item->colorList()));
    EXPECT_EQ(restored->colorList().getColor(0), QColor(1, 2, 3));
}

// ---- zone items ----

// The zones of the export grid with their counted cracks: broken springs with a fluid joint.
struct ZoneCracks {
    const voduzavavedur::IZone* zone;
    std::vector<const ISpring*> cracks;
};
// Zones appear in grid order and those without a counted crack are left out, so the k-th entry
// belongs to the k-th disk, or to the k-th group of three axes, that an item draws. Without an
// export grid the list is empty, which the tests catch before they use it.
std::vector<ZoneCracks> crackedZones() {
    std::vector<ZoneCracks> zones;
    const voduzavavedur::IGrid* grid = exportGrid(global());
    for (int i = 0; grid != nullptr && i < grid->getZoneCount(); ++i) {
        ZoneCracks z{grid->getZone(i), {}};
        for (const ISpring* s : z.zone->getSprings())
            if (s != nullptr && s->isBroken() && s->isFluidNode()) z.cracks.push_back(s);
        if (!z.cracks.empty()) zones.push_back(z);
    }
    return zones;
}

// Points from the first node of the spring to the second. Which end comes first does not matter to
// the caller, which squares the dot product.
DVect unitAlong(const ISpring& s) {
    return (lattice().getNodePosition(int(s.getNode2Index()), false) -
            lattice().getNodePosition(int(s.getNode1Index()), false))
        .unit();
}

TEST_F(CrackItems, AverageOrientationDrawsADiskPerCrackedZoneFacingItsCracks) {
    auto* item = addAs<PlotItemsMicroCracksAverageOrientation>(QStringLiteral("microcracksavgorientation"));
    // Weights by the cubic law of the apertures: the example's cracks hold no proppant, so
    // their conductivity weights are zero.
    set(*item, "Include Open Fractures", true);
    regenerate(*item);
    const auto zones = crackedZones();
    ASSERT_FALSE(zones.empty());
    EXPECT_EQ(primitives(*item).picks, int(zones.size()));
    // These disks have eight triangles each, against six for the disks of single cracks, and again
    // one pick each.
    EXPECT_EQ(primitives(*item).triangles, 8 * int(zones.size()));
    double low = 1e300, high = -1e300;
    for (std::size_t k = 0; k < zones.size(); ++k) {
        // The density is cracks per volume of the zone's box: 3 cracks in a zone of 0.5 by 0.5 by
        // 0.5 m give 3 / 0.125 = 24.
        const DVect size = zones[k].zone->getExtent().size();
        const double density = double(zones[k].cracks.size()) / (size.x() * size.y() * size.z());
        low = std::min(low, density);
        high = std::max(high, density);
        // Each crack adds w (identity - d d) for its spring direction d, w its cubic-law
        // weight, so the disk normal is the direction v that maximises sum w (v.d)^2: no axis
        // and no crack direction of the zone may do better.
        const double zero = 0.0;
        // For a unit vector v the summed tensor gives (sum w) - sum w (v.d)^2, so its direction of
        // least value is where this function is largest. With two cracks of weight 1 along x and
        // one along y, the x axis scores 2 and the y axis 1, and the disk must face x.
        const auto alignment = [&](const DVect& v) {
            double sum = 0.0;
            for (const ISpring* c : zones[k].cracks) {
                const double b = c->getFluidQuantity(false, &zero, 3);
                const double e = lattice().getSpringResolution(*c);
                sum += b * b * b * e * e * std::pow(v.dot(unitAlong(*c)), 2);
            }
            return sum;
        };
        const DVect n = item->records()[k].normal.unit();
        const double best = alignment(n);
        std::vector<DVect> candidates{DVect(1, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1)};
        for (const ISpring* c : zones[k].cracks) candidates.push_back(unitAlong(*c));
        // Where the normal coincides with a candidate the two sums are equal up to rounding, and
        // the factor of one part in a billion keeps such a tie from failing.
        for (const DVect& v : candidates) EXPECT_GE(best * (1.0 + 1e-9), alignment(v)) << "zone " << k;
    }
    expectNear(low, item->contour().dataMinimum(), "least density");
    expectNear(high, item->contour().dataMaximum(), "largest density");
    const QStringList lines = hover(*item, 0);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Dip (")));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Contour Density")));
}

TEST_F(CrackItems, PermeabilityFieldDrawsThreePerpendicularAxesPerZoneInBothUnits) {
    auto* item = addAs<PlotItemsMicroCracksPermTensorField>(QStringLiteral("mcpermtensorfield"));
    set(*item, "Include Open Fractures", true);
    regenerate(*item);
    const auto zones = crackedZones();
    ASSERT_FALSE(zones.empty());
    const Primitives p = primitives(*item);
    EXPECT_EQ(p.lines, 3 * int(zones.size()));
    EXPECT_EQ(p.picks, 3 * int(zones.size()));
    const auto& records = item->records();
    // Records come in runs of three, one run per zone in the order of crackedZones, so axis k of
    // zone z is record 3z + k. The checks below rely on this layout.
    ASSERT_EQ(records.size(), 3 * zones.size());
    EXPECT_EQ(records.front().key, 2);
    // The ordering checks below would also pass if every value were zero, so at least one axis
    // must have a positive permeability.
    EXPECT_GT(std::max_element(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.value < b.value; })
                  ->value,
              0.0f);
    const auto& xyz = item->displayItem().lines().xyz;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        EXPECT_LE(records[3 * z].value, records[3 * z + 1].value) << "least value first";
        EXPECT_LE(records[3 * z + 1].value, records[3 * z + 2].value);
        DVect axes[3];
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = (3 * z + std::size_t(k)) * 6;
            axes[k] = DVect(xyz[at + 3] - xyz[at], xyz[at + 4] - xyz[at + 1], xyz[at + 5] - xyz[at + 2]);
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                // An axis of zero length has no direction, so pairs that include one are left out
                // of the right-angle check.
                if (axes[i].mag() > 0.0 && axes[j].mag() > 0.0) {
                    // The coordinates are stored as float, and subtracting two nearby points loses
                    // digits. The tolerance on the cosine is therefore much wider than double
                    // precision would need.
                    EXPECT_NEAR(axes[i].unit().dot(axes[j].unit()), 0.0, 1e-3) << "zone " << z;
                }
            }
        }
    }
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("(m2)")));
    EXPECT_TRUE(hover(*item, 0).value(0).startsWith(QStringLiteral("Principal permeability:  ")));

    // The values and the line coordinates are copied, because records and xyz refer to the item's
    // own data, which the next regeneration fills anew in oil-field units.
    std::vector<float> si;
    for (const auto& r : records) si.push_back(r.value);
    const std::vector<float> siLines = xyz;
    UnitsSwitch field(true);
    regenerate(*item);
    ASSERT_EQ(item->records().size(), si.size());
    const auto& feet = item->displayItem().lines().xyz;
    ASSERT_EQ(feet.size(), siLines.size());
    // Steps over whole lines and compares the three numbers of each start point. The test asks
    // nothing of the end points here.
    for (std::size_t at = 0; at < feet.size(); at += 6)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(feet[at + c], siLines[at + c] * 3.280839895013123, 1e-3 * std::abs(siLines[at + c]) + 1e-4)
                << "start points in feet";
    // Both are a permeability (the tensor over the zone's volume in cubic metres): mD against m2.
    const double factor = 1.013249966e15;
    // A value of 1e-15 m2 must become about 1.013 mD. Both sides are taken from float records,
    // which is why the comparison is relative and loose.
    for (std::size_t k = 0; k < si.size(); ++k)
        EXPECT_NEAR(item->records()[k].value, si[k] * factor, 1e-4 * std::abs(si[k] * factor) + 1e-30) << k;
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("(mD)")));
}

// ---- joint traces and gaps ----

TEST_F(CrackItems, JointTracesMarkEveryJointSpringUnderItsStateLabel) {
    auto* item = addAs<PlotItemsJointTrace>(QStringLiteral("jointTrace"));
    regenerate(*item);
    const auto joints = springsWhere([](const ISpring& s) { return s.isJoint(); });
    ASSERT_FALSE(joints.empty()) << "the example's starter flaw is a joint";
    EXPECT_EQ(primitives(*item).points, int(joints.size()));
    EXPECT_EQ(labels(item->labelList()), QStringList{QStringLiteral("Joint Set 1")});
    // The hover counts joint sets from 1, in step with the label "Joint Set 1".
    EXPECT_EQ(hover(*item, 0), QStringList{QStringLiteral("Joint 1")});

    // Ties a choice of the "Property" attribute to the spring flag it shows and to the two labels,
    // one for springs with the flag set and one for the rest.
    struct Case {
        int property;
        quint32 bit;
        const char* set;
        const char* clear;
    };
    for (const Case& c : {Case{1, PlotItemsJointTrace::kSlippedFlag, "Has slipped", "Has not slipped"},
                          Case{2, PlotItemsJointTrace::kOpenFlag, "Open", "Closed"}}) {
        SCOPED_TRACE(c.set);
        set(*item, "Property", c.property);
        EXPECT_EQ(item->labelList().count(), 0) << "another property empties the list";
        regenerate(*item);
        int withBit = 0;
        for (const ISpring* s : joints) withBit += (s->getFlags() & c.bit) != 0;
        const QStringList made = labels(item->labelList());
        // A label is made only when some spring falls under it. If all joint springs are open,
        // "Open" appears and "Closed" must not.
        EXPECT_EQ(made.contains(QString::fromLatin1(c.set)), withBit > 0);
        EXPECT_EQ(made.contains(QString::fromLatin1(c.clear)), withBit < int(joints.size()));
        const int clear = item->labelList().find(QString::fromLatin1(c.clear));
        // find answers with a negative index when the label is absent. All joint springs then have
        // the flag, and there is nothing to switch off.
        if (clear < 0) continue;
        item->labelList().setBool(clear, false);
        regenerate(*item);
        // With the label of the unflagged springs switched off, exactly the springs with the flag
        // remain, in the points and in the records alike.
        EXPECT_EQ(primitives(*item).points, withBit);
        EXPECT_EQ(int(item->records().size()), withBit);
    }
    roundTrip(*item);
}

TEST_F(CrackItems, GapMarksFluidSpringsStrictlyBelowTheThreshold) {
    auto* item = addAs<PlotItemGap>(QStringLiteral("gap"));
    regenerate(*item);
    const auto fluid = springsWhere([](const ISpring& s) { return s.getFJoint() != nullptr; });
    ASSERT_FALSE(fluid.empty());
    // Each marker is made of three lines and picked as one object. The threshold is still at its
    // default here, and every spring with a fluid joint must be drawn.
    EXPECT_EQ(primitives(*item).lines, 3 * int(fluid.size()));
    EXPECT_EQ(primitives(*item).picks, int(fluid.size()));
    const std::vector<double> first = numbersIn(hover(*item, 0).value(0));
    ASSERT_EQ(first.size(), 2u);
    // The solver counts ids from 0 and the hover from 1, so the spring with id 0 is shown as 1.
    EXPECT_EQ(first[0], double(fluid[0]->getId() + 1));
    // The hover prints a rounded aperture, so the allowance is a thousandth of the value itself
    // and not a fixed length, which could exceed the aperture.
    EXPECT_NEAR(first[1], fluid[0]->getAperture(false), 1e-3 * fluid[0]->getAperture(false));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Gap (m)")));

    // The threshold at one spring's aperture leaves that spring out.
    std::vector<double> apertures;
    for (const ISpring* s : fluid) apertures.push_back(s->getAperture(false));
    std::sort(apertures.begin(), apertures.end());
    const double threshold = apertures[apertures.size() / 2];
    set(*item, "Gap threshold", threshold);
    regenerate(*item);
    // Counts strictly smaller apertures, so springs that share the threshold's value are left out
    // with it. Apertures 1, 2, 2, 3 give a threshold of 2 and one marker.
    const auto below = std::count_if(apertures.begin(), apertures.end(), [&](double a) { return a < threshold; });
    EXPECT_EQ(primitives(*item).picks, int(below));

    // In oil-field units the threshold is in inches.
    UnitsSwitch field(true);
    set(*item, "Gap threshold", threshold * 39.37007874015748);
    // The same physical threshold in another unit, 0.001 m being 0.03937 in, must leave the same
    // springs, including the decision for the one that sits at the threshold.
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, int(below));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Gap (in)")));
    roundTrip(*item);
}

TEST_F(CrackItems, WithoutAModelDescriptionNothingIsDrawnAndNoUnitLineWritten) {
    const char* types[] = {"PlotItemGap", "PlotItemsMicroCracks", "PlotItemsMicroCracksPermTensorField"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        // The item is added while the description is still there. The scope object after it lives
        // until the end of the loop pass, so the next item is again added with a description
        // present.
        didodave::PlotItem* item = add(QString::fromLatin1(type));
        NoModelDescription none;
        regenerate(*item);
        EXPECT_EQ(primitives(*item), Primitives{});
        for (const QString& line : captionTexts(*item))
            EXPECT_FALSE(line.startsWith(QStringLiteral("Gap (")) || line == QStringLiteral("(m2)")) << line.toStdString();
    }
}

// ---- acoustic emission ----

// The example runs without acoustic emission, so its lattice records no events: while it lives
// this puts two joint-slip and three broken-spring events into the running lattice's lists
// (owned by the scope, taken out again at its end).
class RecordedEvents {
public:
    RecordedEvents() {
        // The event lists can be changed only through the concrete lattice class, not through the
        // interface the tests otherwise use. If the cast fails, the object stays empty and its
        // destructor does nothing; tests notice through their own checks for events.
        lattice_ = dynamic_cast<voduzavavedur::Lattice*>(global()->L());
        if (lattice_ == nullptr) return;
        struct E {
            bool slip;
            double x, magnitude, time;
        };
        // The largest magnitude, 0.5, occurs once among the slips and once among the breaks, so a
        // minimum set to it must find events in both lists. The negative magnitudes make sure that
        // the window is not cut off at zero.
        for (const E& e : {E{true, 1.2, -1.5, 0.002}, E{true, 1.8, 0.5, 0.004}, E{false, 1.5, -10.0, 0.003},
                           E{false, 1.4, 0.5, 0.006}, E{false, 1.6, -0.25, 0.008}}) {
            // The two event classes are brought to their common base by hand, since a conditional
            // expression needs one pointer type for both branches.
            AE* event = e.slip ? static_cast<AE*>(new AESlipJoint) : static_cast<AE*>(new AEBrokenSpring);
            event->setPosition(DVect(e.x, 1.5, 1.5));
            event->setMagnitude(e.magnitude);
            event->setStartTime(e.time);
            (e.slip ? lattice_->jointSlipEvents() : lattice_->brokenSpringEvents()).append(event);
            added_.append(event);
        }
    }
    // Uses the lattice pointer taken at construction, so the model may not be replaced while this
    // object lives. Each event is taken out of the lists before it is deleted, so the lattice is
    // not left with a pointer to freed memory.
    ~RecordedEvents() {
        if (lattice_ == nullptr) return;
        for (AE* event : added_) {
            // The object does not remember which list an event went to. It asks both, and the call
            // on the other list finds nothing and changes nothing.
            lattice_->jointSlipEvents().removeOne(event);
            lattice_->brokenSpringEvents().removeOne(event);
            delete event;
        }
    }
    // Copying is ruled out because two objects holding the same events would each delete them.
    RecordedEvents(const RecordedEvents&) = delete;
    RecordedEvents& operator=(const RecordedEvents&) = delete;

private:
    voduzavavedur::Lattice* lattice_ = nullptr;
    // The events created here, owned by this object. The lattice's lists hold the same pointers
    // only for its lifetime.
    QList<AE*> added_;
};

TEST_F(CrackItems, PredictedEventsFollowTheEmissionTypeAndTheMagnitudeWindow) {
    RecordedEvents recorded;
    const ILattice& l = lattice();
    std::vector<const IAE*> slips, breaks;
    for (int i = 0; i < l.getJointSlipEventCount(); ++i) slips.push_back(l.getJointSlipEvent(i));
    for (int i = 0; i < l.getBrokenSpringEventCount(); ++i) breaks.push_back(l.getBrokenSpringEvent(i));
    // Both kinds must be present, otherwise the cases for a single emission type would compare
    // zero with zero.
    ASSERT_FALSE(slips.empty() || breaks.empty());
    double largest = -1e300;
    for (const auto* list : {&slips, &breaks})
        for (const IAE* e : *list) largest = std::max(largest, e->getMagnitude());

    // One setting of emission type and minimum magnitude. Type 0 takes all events, 1 the joint
    // slips and 2 the broken springs. A null first means that the hover line is not checked for
    // that case.
    struct Case {
        int type;
        double minimum;
        std::size_t expected;
        const IAE* first;
    };
    // With all types shown the slips come before the breaks, so object 0 is the first slip.
    const IAE* firstOfAll = slips.empty() ? breaks.front() : slips.front();
    // The last two cases pin the minimum as inclusive and as compared in double precision. At 0.5
    // the two events of that magnitude are shown; at the next double above it none may be,
    // although that number rounds back to 0.5 as a float.
    const Case cases[] = {
        {0, -30000.0, slips.size() + breaks.size(), firstOfAll},
        {1, -30000.0, slips.size(), slips.empty() ? nullptr : slips.front()},
        {2, -30000.0, breaks.size(), breaks.empty() ? nullptr : breaks.front()},
        {0, largest, std::size_t(std::count_if(slips.begin(), slips.end(),
                                               [&](const IAE* e) { return e->getMagnitude() == largest; }) +
                                 std::count_if(breaks.begin(), breaks.end(),
                                               [&](const IAE* e) { return e->getMagnitude() == largest; })),
         nullptr},
        {0, std::nextafter(largest, 1e300), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " minimum " << c.minimum);
        auto* item = addAs<PlotItemsAcousticEmission>(QStringLiteral("pae"));
        set(*item, "Emission Type", c.type);
        set(*item, "Min. value", c.minimum);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).picks, int(c.expected));
        if (c.first == nullptr) continue;
        // The expected numbers pass through float as the displayed ones do, so both are rounded
        // alike. The first slip event reads "Magnitude = -1.500e+00, Start time = 2.000e-03".
        EXPECT_EQ(hover(*item, 0), QStringList{QStringLiteral("Magnitude = %1, Start time = %2")
                                                   .arg(double(float(c.first->getMagnitude())), 0, 'e', 3)
                                                   .arg(double(float(c.first->getStartTime())), 0, 'e', 3)});
    }
    auto* item = addAs<PlotItemsAcousticEmission>(QStringLiteral("pae"));
    set(*item, "ColorBy", 1);
    regenerate(*item);
    const QStringList captions = captionTexts(*item);
    const auto at = captions.indexOf(QStringLiteral("Color by: start time"));
    // The emission type must stand in the line directly after the colour choice, so the position
    // is needed and not just the presence of the text.
    ASSERT_GE(at, 0);
    EXPECT_EQ(captions.value(at + 1), QStringLiteral("Emission Type: all"));
    roundTrip(*item);
}

TEST_F(CrackItems, ImportedEventsAreColouredByTimeFromTheReferenceOrByStage) {
    // The program's own list, taken by reference. It outlasts the test, so it is cleared at the
    // end to keep these events out of later tests.
    QVector<voduzavavedur::MicroseismicEvent>& events = *kernel().facade().microseismicEvents();
    const QDateTime reference(QDate(2024, 5, 6), QTime(7, 8, 9, 100));
    // The three events rank differently by amplitude, time and stage, giving the ranges 0 to 2, -1
    // to 4 and 1 to 3. Colouring by the wrong quantity therefore cannot pass. One event lies
    // before the reference, to show that negative times are kept.
    events = {
        voduzavavedur::MicroseismicEvent(DVect(0, 0, 0), reference.addMSecs(-1000), 1.0, 3),
        voduzavavedur::MicroseismicEvent(DVect(1, 0, 0), reference.addMSecs(1500), 2.0, 1),
        voduzavavedur::MicroseismicEvent(DVect(0, 2, 0), reference.addMSecs(4000), 0.0, 2),
    };
    auto* item = addAs<PlotItemsAcousticEmissionImported>(QStringLiteral("iae"));
    item->setReferenceDateTime(reference);
    struct Case {
        int colorBy;
        double low, high;
        const char* caption;
    };
    for (const Case& c : {Case{0, 0.0, 2.0, "Color by: amplitude"}, Case{1, -1.0, 4.0, "Color by: date/time-secs"},
                          Case{2, 1.0, 3.0, "Color by: stage"}}) {
        SCOPED_TRACE(c.caption);
        set(*item, "ColorBy", c.colorBy);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).picks, 3);
        // Compared exactly, which works because all the limits are small whole numbers that a
        // float holds without rounding.
        EXPECT_EQ(item->contour().dataMinimum(), c.low);
        EXPECT_EQ(item->contour().dataMaximum(), c.high);
        EXPECT_TRUE(captionTexts(*item).contains(QString::fromLatin1(c.caption)));
    }
    // The event's own time in the item's format: the reference 07:08:09.100 plus 1.5 seconds is
    // 07:08:10.600.
    EXPECT_EQ(hover(*item, 1), QStringList{QStringLiteral("Magnitude = 2.000e+00, Time = 05-06-2024 07:08:10.600")});
    // A later reference moves the colour values, not the times shown.
    item->setReferenceDateTime(reference.addSecs(10));
    set(*item, "ColorBy", 1);
    regenerate(*item);
    // The first event lay 1 second before the old reference, and the new one is 10 seconds later:
    // -1 - 10 = -11.
    EXPECT_EQ(item->contour().dataMinimum(), -11.0);
    EXPECT_EQ(hover(*item, 1), QStringList{QStringLiteral("Magnitude = 2.000e+00, Time = 05-06-2024 07:08:10.600")});
    // The coordinate map moves the spheres, the events stay where they were imported.
    ASSERT_TRUE(item->attribute(QStringLiteral("Map Offset"))->setValue(QVariant::fromValue(DVect(1, 1, 1))));
    regenerate(*item);
    const std::vector<DVect>& picks = item->displayItem().pickPoints();
    ASSERT_EQ(picks.size(), 3u);
    // With an offset of (1, 1, 1) the event at (1, 0, 0) is picked at (2, 1, 1). The right-hand
    // side reads the program's list again, so an item that moved the events themselves would fail
    // as well.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(picks[std::size_t(i)], events[i].pos() + DVect(1, 1, 1)) << i;
    roundTrip(*item);
    events.clear();
}

// Selected in the control panel, the item shows its reference date and time in a date and time
// field in the item's own format; stepping the field's seconds moves the colour values by one
// second, and a reference set elsewhere (a plot file, a command) shows in the field.
TEST_F(CrackItems, TheReferenceDateTimeIsEditedInADateTimeField) {
    QVector<voduzavavedur::MicroseismicEvent>& events = *kernel().facade().microseismicEvents();
    const QDateTime reference(QDate(2024, 5, 6), QTime(7, 8, 9, 100));
    events = {voduzavavedur::MicroseismicEvent(DVect(0, 0, 0), reference.addMSecs(2500), 1.0, 1)};
    auto* item = addAs<PlotItemsAcousticEmissionImported>(QStringLiteral("iae"));
    ASSERT_NE(item, nullptr);
    item->setReferenceDateTime(reference);
    set(*item, "ColorBy", 1);
    regenerate(*item);
    EXPECT_EQ(item->contour().dataMinimum(), 2.5);

    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    didodave::PlotItemList* list = panel->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    // Selecting the item makes the panel show its rows. The pending events are then handled, so
    // that the rows exist before they are looked up by attribute name.
    list->selectObject(item);
    QCoreApplication::processEvents();
    auto* row = panel->findChild<didodave::AttributeWidget*>(QStringLiteral("Date/Time Reference"));
    ASSERT_NE(row, nullptr);
    auto* field = row->findChild<QDateTimeEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->displayFormat(), QStringLiteral("MM-dd-yyyy hh:mm:ss.zzz"));
    EXPECT_EQ(field->dateTime(), reference);
    EXPECT_EQ(field->text(), QStringLiteral("05-06-2024 07:08:09.100"));

    field->setFocus();
    // The up key steps the current section of the field. Without choosing the seconds it would
    // step another part, and in this format the month comes first.
    field->setCurrentSection(QDateTimeEdit::SecondSection);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(item->referenceDateTime(), reference.addSecs(1));
    regenerate(*item);
    // The event lies 2.5 seconds after the old reference. Moving the reference forward by one
    // second leaves 1.5.
    EXPECT_EQ(item->contour().dataMinimum(), 1.5);

    // Set on the item while the field is on show, which tests the way back from the item to the
    // widget.
    item->setReferenceDateTime(reference.addDays(-1));
    EXPECT_EQ(field->dateTime(), reference.addDays(-1));
    events.clear();
}

// The Control Panel rows of the crack contours and the imported events carry the help the
// program gives them: "Use this aperture cap..." shows its text as its tool tip, the cap row and
// the date and time reference have neither tool tip nor what's-this text, the fracture switches
// keep their what's-this texts.
TEST_F(CrackItems, ControlRowsCarryTheirToolTipsAndHelpTexts) {
    struct Case {
        const char* keyword;
        const char* row;
        const char* whatsThis;
        const char* toolTip;
    };
    // Used both as the name by which the row is found and as the expected tool tip, since this row
    // shows its own name as its tip.
    const char* const useThisCap = "Use this aperture cap for conductivity calculation";
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    for (const Case& c : {Case{"microcrackscontours", useThisCap, "", useThisCap},
                          Case{"microcrackscontours", "Aperture cap", "", ""},
                          Case{"microcrackscontours", "Include Natural Fractures", "Include DFN", ""},
                          Case{"microcrackscontours", "Include Open Fractures", "Include open fractures", ""},
                          Case{"iae", "Date/Time Reference", "", ""}}) {
        SCOPED_TRACE(std::string(c.keyword) + " / " + c.row);
        didodave::PlotItem* item = add(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        didodave::PlotItemList* list = panel->itemPane()->listOf(page);
        ASSERT_NE(list, nullptr);
        list->selectObject(item);
        QCoreApplication::processEvents();
        auto* row = panel->findChild<didodave::AttributeWidget*>(QString::fromLatin1(c.row));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->whatsThis(), QString::fromLatin1(c.whatsThis));
        EXPECT_EQ(row->toolTip(), QString::fromLatin1(c.toolTip));
        // Four of the cases add the same kind of item with rows of the same names. Taking each
        // item away keeps a later lookup by name from meeting the rows of an earlier one.
        page->removePlotItem(item);
    }
}

// ---- pictures ----

TEST_F(CrackItems, EveryItemShowsOnAPageOfItsOwn) {
    // Gives the predicted events item something to draw. It lives until the end of the test
    // because every item of the table is drawn in turn.
    RecordedEvents recorded;
    QVector<voduzavavedur::MicroseismicEvent>& events = *kernel().facade().microseismicEvents();
    const QDateTime reference(QDate(2024, 5, 6), QTime(7, 8, 9));
    // Twelve events on a rising circle of radius 0.8 about (1.5, 1.5), from z = 1.0 to 2.1, with
    // stages cycling through 1, 2 and 3.
    for (int i = 0; i < 12; ++i)
        events.append(voduzavavedur::MicroseismicEvent(DVect(1.5 + 0.8 * std::cos(i), 1.5 + 0.8 * std::sin(i), 1.0 + 0.1 * i),
                                                       reference.addSecs(i), 0.5 + 0.1 * i, 1 + i % 3));
    for (const Identity& id : kItems) {
        SCOPED_TRACE(id.type);
        // Each item gets an empty module and a new page, so that its picture shows nothing of the
        // item before. The fixture's page member has to be set again here, as it still names the
        // page from before the clearing.
        module->clearModule();
        page = module->createPlotPage(0, QString(), false);
        ASSERT_NE(page, nullptr);
        page->setActive();
        page->resize(640, 480);
        didodave::PlotItem* item = add(QString::fromLatin1(id.type));
        ASSERT_NE(item, nullptr);
        // Items without this attribute answer with null and are left as they are. The others need
        // it, because cracks without proppant carry no weight in this example and nothing would be
        // drawn.
        if (didodave::Attribute* open = item->attribute(QStringLiteral("Include Open Fractures")))
            open->setValue(true);
        regenerate(*item);
        // Checked before the picture is written: an image of an empty page would still be a valid
        // image and pass the check on it.
        ASSERT_GT(primitives(*item).picks, 0);
        lookAtItems(*page);
        const QImage image = writeImage(*page, QStringLiteral("plotitem_cracks_%1").arg(QLatin1String(id.keyword)));
        ASSERT_FALSE(image.isNull());
    }
    events.clear();
}

// The page's cut planes cut the disks of the cracks and of the zones and the zones' axes, which
// stand for cracks in the rock, and leave the joint-trace points, the gap markers and the event
// spheres whole: a cut plane through the middle of what an item draws, with its normal either
// way, takes pixels of the first and none of the others.
TEST_F(CrackItems, CutPlanesCutTheCrackDisksAndLeaveThePointsMarkersAndEventsWhole) {
    RecordedEvents recorded;
    QVector<voduzavavedur::MicroseismicEvent>& events = *kernel().facade().microseismicEvents();
    const QDateTime reference(QDate(2024, 5, 6), QTime(7, 8, 9));
    // Eight events in a row along x, from 0.6 to 2.35, so a plane through their middle has spheres
    // on both sides.
    for (int i = 0; i < 8; ++i)
        events.append(voduzavavedur::MicroseismicEvent(DVect(0.6 + 0.25 * i, 1.5, 1.5), reference.addSecs(i), 1.0, 1));
    // cut says whether the page's cut planes are expected to take pixels of the item.
    struct Case {
        const char* keyword;
        bool cut;
    };
    for (const Case& c : {Case{"microCracks", true}, Case{"microcracksavgorientation", true},
                          Case{"mcpermtensorfield", true}, Case{"jointTrace", false}, Case{"gap", false},
                          Case{"pae", false}, Case{"iae", false}}) {
        SCOPED_TRACE(c.keyword);
        didodave::PlotItem* item = add(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        if (didodave::Attribute* open = item->attribute(QStringLiteral("Include Open Fractures"))) open->setValue(true);
        expectCutByCutPlanes(pixelsUnderACutPlane(*page, *item), c.cut);
        // Pixels are counted on the page as a whole, so an item left there would add its own to
        // the next count.
        page->removePlotItem(item);
    }
    events.clear();
}

// ---- crack contours ----

TEST_F(CrackItems, CrackContoursGiveEachZoneTheSolversCrackStatisticsPerVolume) {
    auto* item = addAs<PlotItemsMicroCracksContour>(QStringLiteral("microcrackscontours"));
    ASSERT_NE(item, nullptr);
    // Taken as a pointer to a modifiable lattice because the solver's zone statistics are computed
    // through it further down, which the constant reference from the helper would not allow.
    ILattice* l = global()->L();
    const voduzavavedur::IGrid* grid = exportGrid(global());
    ASSERT_NE(grid, nullptr);
    // A choice of variable and component, the units to show it in, and how to read the zone's
    // total from the solver's statistics. The total is divided by the zone's volume later, so the
    // functions must not do so themselves.
    struct Case {
        const char* what;
        int variable, component;
        bool field;
        std::function<double(const voduzavavedur::IZoneData&)> value;
    };
    const double mD = 1.013249966e15;
    // The third case runs in oil-field units but has no conversion in its function: that value
    // must be the same in both unit systems. The last one converts, as a permeability is shown in
    // mD.
    const Case cases[] = {
        {"density", 0, 0, false, [](const auto& d) { return double(d.getCount()); }},
        {"fracture porosity", 1, 0, false, [](const auto& d) { return d.getTotalCrackVolume(); }},
        {"fluid saturarion", 3, 0, true, [](const auto& d) { return d.getTotalScaledCrackVolume(); }},
        {"largest principal permeability", 2, 1, false,
         [](const auto& d) { return d.getPermeabilityTensor().getEigenInfo(nullptr).z(); }},
        {"xx permeability in mD", 2, 4, true, [mD](const auto& d) { return d.getPermeabilityTensor().xx() * mD; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnitsSwitch units(c.field);
        set(*item, "Variable Name", c.variable);
        set(*item, "  Component", c.component);
        regenerate(*item);
        const auto& faces = item->objectMap().records();
        ASSERT_FALSE(faces.empty());
        int nonzero = 0;
        // A zone contributes six face records in a row, so looking at each sixth record visits
        // each zone once; 16 zones would give 96 records.
        for (std::size_t f = 0; f < faces.size(); f += 6) {
            auto* zone = dynamic_cast<voduzavavedur::IZoneExport*>(grid->getZone(int(faces[f].gridIndex)));
            ASSERT_NE(zone, nullptr);
            // The solver's own statistics of the zone, computed afresh with the item's options.
            zone->clearZoneData();
            // A negative cap stands for no cap, the same -1 that the item itself reports while its
            // cap is switched off.
            const double noCap = -1.0;
            const auto* data = zone->computeFluidData(l, 0, false, &noCap, false);
            const DVect size = zone->getExtent().size();
            // Evaluated before the zone's data is cleared again, because data points to what the
            // zone holds.
            const double expected = c.value(*data) / (size.x() * size.y() * size.z());
            EXPECT_NEAR(faces[f].value, expected, 1e-9 * std::abs(expected) + 1e-300) << "zone " << faces[f].gridIndex;
            // Leaves no statistics of this test in the zone, so the next case makes the item
            // compute its own.
            zone->clearZoneData();
            nonzero += expected != 0.0;
        }
        // If all zones were empty, the comparisons above would hold trivially with zeros on both
        // sides. The density must therefore be nonzero somewhere.
        if (c.variable == 0) {
            EXPECT_GT(nonzero, 0) << "some zone holds a crack";
        }
    }
}

// The cap rows of the conductivity items follow the set-up page of the window: its aperture
// switch, its permeability method, its unit switch and its fixed cap.
TEST_F(CrackItems, ApertureCapRowsFollowTheSetupPage) {
    // The page is locked while the example's model exists: its switches are set as the page's
    // own code sets them.
    Ui::ZvGuiClass& ui = window().setupPage()->form();
    // Brings the page to a known state whatever earlier tests left behind. toggle is used only
    // when the state differs, so that the page's signals are sent for a real change.
    if (!ui.allowApertureChangeCbx->isChecked()) ui.allowApertureChangeCbx->toggle();
    if (ui.useFieldUnitsChk->isChecked()) ui.useFieldUnitsChk->toggle();
    auto* item = addAs<PlotItemsMicroCracksContour>(QStringLiteral("microcrackscontours"));
    ASSERT_NE(item, nullptr);
    didodave::Attribute* use = item->attribute(QStringLiteral("Use this aperture cap for conductivity calculation"));
    didodave::Attribute* cap = item->attribute(QStringLiteral("Aperture cap"));
    ASSERT_TRUE(use != nullptr && cap != nullptr);
    // With aperture change allowed the switch row can be used, but the cap row stays locked until
    // the item's own switch is turned on.
    EXPECT_TRUE(use->isEnabled());
    EXPECT_FALSE(cap->isEnabled());  // the cap is off
    EXPECT_EQ(cap->label(), QStringLiteral("Aperture cap (m)"));
    use->setValue(true);
    EXPECT_TRUE(cap->isEnabled());

    ui.allowApertureChangeCbx->toggle();  // aperture change no longer allowed
    EXPECT_FALSE(use->isEnabled());
    EXPECT_FALSE(cap->isEnabled());
    ui.allowApertureChangeCbx->toggle();
    // The item's own switch stayed on while the page had both rows locked, so allowing aperture
    // change again must release both.
    EXPECT_TRUE(use->isEnabled());
    EXPECT_TRUE(cap->isEnabled());
    // A conductivity-curve permeability switches the row off even while aperture change is allowed.
    if (ui.permFunctionStressChk->isChecked()) {
        ui.permFunctionConductivityChk->setChecked(true);
        EXPECT_FALSE(use->isEnabled());
        ui.permFunctionStressChk->setChecked(true);
        EXPECT_TRUE(use->isEnabled());
    }
    // A change of the page's units must reach the label of an item that already exists, without
    // the item being drawn.
    ui.useFieldUnitsChk->toggle();
    EXPECT_EQ(cap->label(), QStringLiteral("Aperture cap (in)"));
    ui.useFieldUnitsChk->toggle();
    EXPECT_EQ(cap->label(), QStringLiteral("Aperture cap (m)"));

    // The fracture conductivity item starts from the page's fixed cap.
    ui.fixedApertureCapDsb->setValue(0.004);
    // Added after the page's cap was set to 0.004, so the value found below can only come from the
    // page. The page's cap is put back to 0 at the end for the tests that follow.
    auto* conductivity = addAs<plotitems::PlotItemFractureConductivity>(QStringLiteral("fractconduct"));
    ASSERT_NE(conductivity, nullptr);
    regenerate(*conductivity);
    EXPECT_EQ(conductivity->attribute(QStringLiteral("Aperture cap"))->toDouble(), 0.004);
    ui.fixedApertureCapDsb->setValue(0.0);
}

// The set-up page's aperture switch and permeability method reach each conductivity item's own
// slot setUseThisCapEnabled, which answers through useThisCapEnabled with the page's aperture
// switch and-ed in; the "use this cap" row follows that answer.  The cap row takes edits from
// when the page's aperture switch or the item's own switch comes on until either goes off.  The
// cap field in the control panel takes 0 to 99.99, kept to six decimals, while the cap itself
// takes any value through its slot and a restore.
TEST_F(CrackItems, CapRowsFollowTheItemsAnswerAndTheCapFieldKeepsItsBounds) {
    Ui::ZvGuiClass& ui = window().setupPage()->form();
    if (!ui.allowApertureChangeCbx->isChecked()) ui.allowApertureChangeCbx->toggle();
    ASSERT_TRUE(ui.allowApertureChangeCbx->isChecked());
    for (const char* keyword : {"microcrackscontours", "fractconduct"}) {
        SCOPED_TRACE(keyword);
        didodave::PlotItem* item = add(QString::fromLatin1(keyword));
        ASSERT_NE(item, nullptr);
        didodave::Attribute* use = item->attribute(QStringLiteral("Use this aperture cap for conductivity calculation"));
        didodave::Attribute* cap = item->attribute(QStringLiteral("Aperture cap"));
        ASSERT_TRUE(use != nullptr && cap != nullptr);
        // The signal is named by its text, so one spy works for both item classes through the base
        // pointer. An item without such a signal makes the spy invalid, which the next line
        // catches.
        QSignalSpy answers(item, SIGNAL(useThisCapEnabled(bool)));
        ASSERT_TRUE(answers.isValid());
        // The latest answer, or an invalid QVariant when the item has not answered since the spy
        // was last cleared.
        const auto lastAnswer = [&answers] { return answers.isEmpty() ? QVariant() : answers.last().value(0); };

        // Aperture change off: both rows off; the permeability method switched while it is off
        // is answered with false.
        ui.allowApertureChangeCbx->toggle();
        EXPECT_EQ(lastAnswer(), QVariant(false));
        EXPECT_FALSE(use->isEnabled());
        EXPECT_FALSE(cap->isEnabled());
        answers.clear();
        // Both method switches are set to the opposite of what they show, so that the method
        // changes whichever of them was on before.
        ui.permFunctionStressChk->setChecked(!ui.permFunctionStressChk->isChecked());
        ui.permFunctionConductivityChk->setChecked(!ui.permFunctionConductivityChk->isChecked());
        ASSERT_FALSE(answers.isEmpty()) << "the permeability method reaches the item's slot";
        // Every single answer is checked, not just the last: with aperture change off, no
        // intermediate one may say true and release the row for a moment.
        for (const QList<QVariant>& answer : answers) EXPECT_EQ(answer.value(0), QVariant(false));
        EXPECT_FALSE(use->isEnabled());
        // Aperture change on again: answered true, and the cap row takes edits even while the
        // item's own switch is off; the item's switch going on and off then drives the cap row.
        if (!ui.permFunctionStressChk->isChecked()) ui.permFunctionStressChk->setChecked(true);
        answers.clear();
        ui.allowApertureChangeCbx->toggle();
        EXPECT_EQ(lastAnswer(), QVariant(true));
        EXPECT_TRUE(use->isEnabled());
        EXPECT_FALSE(use->toBool());
        EXPECT_TRUE(cap->isEnabled());
        use->setValue(false);
        use->setValue(true);
        EXPECT_TRUE(cap->isEnabled());
        use->setValue(false);
        EXPECT_FALSE(cap->isEnabled());

        // The cap field, typed into as the user does.
        use->setValue(true);
        didodave::PlotItemList* list = module->controlPanel()->itemPane()->listOf(page);
        ASSERT_NE(list, nullptr);
        list->selectObject(item);
        QCoreApplication::processEvents();
        didodave::AttributeWidget* row = nullptr;
        // The panel may hold several rows of this name, so the one that is visible is taken.
        // Typing into a hidden one would not test what the user sees.
        for (auto* shown : module->controlPanel()->findChildren<didodave::AttributeWidget*>(QStringLiteral("Aperture cap")))
            if (shown->isVisible()) row = shown;
        ASSERT_NE(row, nullptr);
        auto* field = row->findChild<didodave::DoubleEdit*>();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isEnabled());
        // A text typed into the field, the cap it must lead to and the text shown afterwards. A
        // null shown leaves the displayed text unchecked.
        struct Typed {
            const char* text;
            double value;  // the cap afterwards
            const char* shown;
        };
        const double before = cap->toDouble();
        // 150 and -0.5 lie outside 0 to 99.99 and must leave the cap as it was; they come first,
        // so "before" is still the current value. 0.12345678 is rounded to six decimals, 0.123457,
        // both bounds are accepted, and no trailing zeros are shown.
        for (const Typed& t : {Typed{"150", before, nullptr}, Typed{"-0.5", before, nullptr},
                               Typed{"0.12345678", 0.123457, "0.123457"}, Typed{"99.99", 99.99, "99.99"},
                               Typed{"0.0127", 0.0127, "0.0127"}, Typed{"0", 0.0, "0"}}) {
            SCOPED_TRACE(t.text);
            fraxotest::typeInto(field, QString::fromLatin1(t.text));
            // The text is handed over by the return key, so typing alone is not expected to change
            // the cap.
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_DOUBLE_EQ(cap->toDouble(), t.value);
            if (t.shown != nullptr) {
                EXPECT_EQ(field->text(), QString::fromLatin1(t.shown));
            }
        }
        // The slot and a restore take a cap the field would not.
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "setApertureCap", Q_ARG(double, 150.0)));
        EXPECT_EQ(cap->toDouble(), 150.0);
        std::unique_ptr<didodave::PlotItem> restored = roundTrip(*item);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->attribute(QStringLiteral("Aperture cap"))->toDouble(), 150.0);
        // Ends the selection before the next pass, which adds another item with rows of the same
        // names.
        list->selectObject(nullptr);
    }
}

TEST_F(CrackItems, CrackContourCapIsTypedInInchesUnderOilFieldUnits) {
    auto* item = addAs<PlotItemsMicroCracksContour>(QStringLiteral("microcrackscontours"));
    ASSERT_NE(item, nullptr);
    // stored is the number as typed, in the unit on show; metres is what the item must work with,
    // or -1 while the cap is off.
    struct Case {
        bool use, field;
        double stored, metres;
    };
    for (const Case& c : {Case{false, false, 0.5, -1.0}, Case{false, true, 0.5, -1.0}, Case{true, false, 0.5, 0.5},
                          Case{true, true, 0.5, 0.0127}}) {
        SCOPED_TRACE(testing::Message() << c.use << c.field);
        UnitsSwitch units(c.field);
        set(*item, "Use this aperture cap for conductivity calculation", c.use);
        set(*item, "Aperture cap", c.stored);
        regenerate(*item);
        // With the cap in use and oil-field units on, 0.5 is read as inches: 0.5 * 0.0254 = 0.0127
        // m. With it off the answer is -1 in both units, whatever number is stored.
        EXPECT_DOUBLE_EQ(item->capInMetres(), c.metres);
    }
    set(*item, "Variable Name", 2);
    set(*item, "  Component", 1);
    UnitsSwitch field(true);
    regenerate(*item);
    const QStringList captions = captionTexts(*item);
    // Both pieces must stand in the same caption line, the quantity with its unit and the chosen
    // component, and they must match the displayed text letter for letter. On failure all caption
    // lines are printed, joined by bars.
    EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [](const QString& line) {
        return line.contains(QStringLiteral("permeability tensor(mD)")) && line.contains(QStringLiteral("principal maximun"));
    })) << captions.join(QLatin1Char('|')).toStdString();
    roundTrip(*item);
}

}  // namespace cracks_test
