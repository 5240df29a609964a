// What plot items build on: colour ramps with their registry and the contour that maps values onto them, the
// colour list of named labels with its stream form, solid shapes, points and pick points of a
// display item, the clipping of points, the model read claim and a regeneration refused for
// want of the model, the object under a window point, and the registry's keyword look-up.
#include "plendor005_64/attcontour.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/colorramp.h"
#include "plendor005_64/modelreadguard.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/shapes.h"
#include "plendor005_64/view.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace plotservices_test {

using namespace didodave;
using kavoro::DVect;

// NaN compares unequal even to itself, so what becomes of it is checked through the colour it
// leads to or through a range it must leave untouched, not by comparing values.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- ramps and contour

TEST(ColorRamps, EndsMiddleAndClamping) {
    const ColorRampRainbow rainbow;
    const ColorRampGray gray;
    struct Case {
        const ColorRamp* ramp;
        double f;
        QColor expected;
    };
    // The eighth shows the rounding: 0.125 lies halfway between the blue and cyan stops, so green
    // is 127.5 and becomes 128, as 0.5 does for gray. Fractions outside 0..1 take the colour of
    // the nearer end, and NaN takes the colour of fraction 0 instead of reaching an index
    // computation.
    const Case cases[] = {
        {&rainbow, 0.0, QColor(0, 0, 255)},    {&rainbow, 0.25, QColor(0, 255, 255)},
        {&rainbow, 0.5, QColor(0, 255, 0)},    {&rainbow, 0.75, QColor(255, 255, 0)},
        {&rainbow, 1.0, QColor(255, 0, 0)},    {&rainbow, 0.125, QColor(0, 128, 255)},
        {&rainbow, -3.0, QColor(0, 0, 255)},   {&rainbow, 7.0, QColor(255, 0, 0)},
        {&rainbow, kNaN, QColor(0, 0, 255)},   {&gray, 0.0, QColor(0, 0, 0)},
        {&gray, 0.5, QColor(128, 128, 128)},   {&gray, 1.0, QColor(255, 255, 255)},
        {&gray, -0.5, QColor(0, 0, 0)},        {&gray, 1.5, QColor(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ramp->color(c.f), c.expected) << c.ramp->name().toStdString() << " at " << c.f;
}

// The packed colours the items draw with are the ramps' colours, rounded as std::lround rounds:
// a sweep that lands on every stop and on exact halves (the eighths give x.5 components), and
// fractions beside the halves.
TEST(ColorRamps, PackedColoursAreTheColoursRoundedToTheNearestStep) {
    const ColorRampRainbow rainbow;
    const ColorRampGray gray;
    // The rainbow's stops a quarter apart, linear between neighbours.
    const int stops[5][3] = {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}};
    // Reference computed apart from the ramp. For f = 0.375, x is 1.5, so i is 1 and t is 0.5:
    // halfway from (0, 255, 255) to (0, 255, 0), with blue 127.5 rounded to 128.
    const auto rainbowAt = [&stops](double f) {
        const double x = std::clamp(f, 0.0, 1.0) * 4.0;
        // At f = 1.0, x is 4 and stops[i + 1] would lie past the table. Holding i at 3 makes t
        // equal 1, which gives the last stop exactly.
        const int i = std::min(3, int(x));
        const double t = x - i;
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = int(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * t));
        return qRgb(c[0], c[1], c[2]);
    };
    const auto grayAt = [](double f) {
        const int v = int(std::lround(std::clamp(f, 0.0, 1.0) * 255.0));
        return qRgb(v, v, v);
    };
    std::vector<double> fractions;
    // Dividing by 4096, a power of two, is exact in binary, so the sweep hits the stops (k = 1024
    // gives 0.25) and the halves (k = 512 gives 0.125) without rounding error.
    for (int k = 0; k <= 4096; ++k) fractions.push_back(k / 4096.0);
    // One representable step to either side of a half is where a rounding unlike std::lround would
    // show. The value 0.5 is a half for gray (127.5), the four eighths are halves for the rainbow;
    // both ramps go through the whole list.
    for (double half : {0.125, 0.375, 0.5, 0.625, 0.875}) {
        fractions.push_back(std::nextafter(half, 0.0));
        fractions.push_back(std::nextafter(half, 1.0));
    }
    for (double f : fractions) {
        EXPECT_EQ(rainbow.rgba(f), rainbowAt(f)) << "rainbow at " << f;
        // QColor's comparison takes in the colour model as well as the components, so color() has
        // to answer an RGB colour, not an HSV one that merely looks the same.
        EXPECT_EQ(rainbow.color(f), QColor::fromRgba(rainbowAt(f))) << "rainbow at " << f;
        EXPECT_EQ(gray.rgba(f), grayAt(f)) << "gray at " << f;
        EXPECT_EQ(gray.color(f), QColor::fromRgba(grayAt(f))) << "gray at " << f;
    }
}

// A ramp of a given name that records its deletion.
class NamedRamp : public ColorRamp {
public:
    // The ramp keeps a reference to the caller's flag and writes to it in its destructor, so the
    // flag must outlive the ramp. The flags are therefore declared outside the scope of the
    // registry that deletes the ramps.
    NamedRamp(const QString& name, bool& deleted) : name_(name), deleted_(deleted) {}
    ~NamedRamp() override { deleted_ = true; }
    QString name() const override { return name_; }
    QColor color(double) const override { return QColor(1, 2, 3); }

private:
    QString name_;
    bool& deleted_;
};

// A ramp with only its QColor form packs what that gives, alpha included.
TEST(ColorRamps, ARampWithoutAPackedFormPacksItsColour) {
    // Overrides color() but not rgba(), so calls to rgba() run the base class's fallback. The
    // alpha of 0.5 is there to catch a fallback that packs an opaque colour: it must come out as
    // 128, not 255.
    class HalfOpaque : public ColorRamp {
    public:
        QString name() const override { return QStringLiteral("Half opaque"); }
        QColor color(double f) const override { return QColor::fromHsvF(0.5, 1.0, std::clamp(f, 0.0, 1.0), 0.5); }
    };
    const HalfOpaque ramp;
    for (double f : {0.0, 0.3, 1.0}) EXPECT_EQ(ramp.rgba(f), ramp.color(f).rgba()) << f;
    Entity owner;
    ColorRampRegistry ramps;
    // The contour finds its ramps through the current registry, so the registry and its ramp come
    // before the contour. As the only ramp, this one is the contour's choice without setting the
    // attribute.
    ramps.add(new HalfOpaque);
    AttContour contour(owner);
    contour.include(0.0);
    contour.include(2.0);
    // The included values span 0 to 2, so the value 1.0 is fraction 0.5 of the range and must
    // match the ramp there, through the contour's scale as well as directly.
    EXPECT_EQ(contour.scale().rgba(1.0), ramp.color(0.5).rgba());
    EXPECT_EQ(qAlpha(contour.scale().rgba(1.0)), 128);
}

TEST(ColorRamps, TheRegistryOwnsItsRampsInOrderAndRefusesANameItHolds) {
    bool firstDeleted = false, secondDeleted = false, twinDeleted = false;
    {
        ColorRampRegistry registry;
        EXPECT_EQ(ColorRampRegistry::global_, &registry);
        // add() takes ownership, so these pointers serve only for comparison while the registry
        // lives and are not deleted here.
        auto* first = new NamedRamp(QStringLiteral("Rainbow"), firstDeleted);
        auto* second = new NamedRamp(QStringLiteral("Gray"), secondDeleted);
        EXPECT_TRUE(registry.add(first));
        EXPECT_FALSE(registry.add(nullptr));
        EXPECT_TRUE(registry.add(second));
        // Ownership passes even when add() refuses: the twin is deleted during the call, so a
        // caller must not use or delete a ramp after a refusal. The first flag staying false shows
        // that the newcomer goes, not the ramp already held under that name.
        EXPECT_FALSE(registry.add(new NamedRamp(QStringLiteral("Rainbow"), twinDeleted)));
        EXPECT_TRUE(twinDeleted);
        EXPECT_FALSE(firstDeleted);
        ASSERT_EQ(registry.size(), 2);
        // Indices run from 0 to size() - 1 in the order of adding; one step beyond either end
        // answers null. The names below are matched with case, so "gray" does not find "Gray",
        // unlike the keyword look-up of the plot item registry.
        const struct {
            int index;
            const ColorRamp* expected;
        } gets[] = {{-1, nullptr}, {0, first}, {1, second}, {2, nullptr}};
        for (const auto& c : gets) EXPECT_EQ(registry.get(c.index), c.expected) << "get " << c.index;
        const struct {
            QString name;
            const ColorRamp* expected;
        } finds[] = {{QStringLiteral("Rainbow"), first},
                     {QStringLiteral("Gray"), second},
                     {QStringLiteral("gray"), nullptr},
                     {QString(), nullptr}};
        for (const auto& c : finds) EXPECT_EQ(registry.find(c.name), c.expected) << c.name.toStdString();
    }
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(ColorRampRegistry::global_, nullptr);
}

TEST(ColorRamps, ARegistryNoLongerCurrentLeavesTheProgramsRegistryWhenDestroyed) {
    // Held by pointer so that it can be destroyed first, against the usual reverse order of
    // scopes, while the newer registry is the current one.
    auto older = std::make_unique<ColorRampRegistry>();
    {
        ColorRampRegistry newer;
        EXPECT_EQ(ColorRampRegistry::global_, &newer);
        // The destructor may clear global_ only when it still points to the registry being
        // destroyed. An unconditional reset would leave the program without the newer registry,
        // which is still alive.
        older.reset();
        EXPECT_EQ(ColorRampRegistry::global_, &newer);
    }
    // The end of the current registry leaves null and does not bring back the one before it, which
    // here is already deleted.
    EXPECT_EQ(ColorRampRegistry::global_, nullptr);
}

// Constructing ramps_ makes it the current registry, and the fixture lives for one test. The order
// of adding is relied on: index 0 is the rainbow, which a new contour uses, and index 1 is gray,
// which a test selects with setValue(1).
class Contour : public ::testing::Test {
protected:
    Contour() {
        ramps_.add(new ColorRampRainbow);
        ramps_.add(new ColorRampGray);
    }
    ColorRampRegistry ramps_;
};

TEST_F(Contour, DeclaresItsAttributesOnTheOwner) {
    Entity owner;
    // The prefix goes in front of each attribute name as it stands, so its trailing space is what
    // separates "Stress" from "Ramp". Without a prefix the names are plain, as the other tests
    // look them up.
    const AttContour contour(owner, QStringLiteral("Stress "));
    const Attribute* ramp = owner.attribute(QStringLiteral("Stress Ramp"));
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->choices(), QStringList({QStringLiteral("Rainbow"), QStringLiteral("Gray")}));
    for (const char* name : {"Stress Automatic range", "Stress Minimum", "Stress Maximum", "Stress Legend steps"})
        EXPECT_NE(owner.attribute(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(contour.automatic());
    EXPECT_EQ(contour.steps(), 10);
    // A step count of 40 lies outside what the attribute accepts, and setValue() reports that by
    // answering false.
    EXPECT_FALSE(owner.attribute(QStringLiteral("Stress Legend steps"))->setValue(40));
}

TEST_F(Contour, AutomaticRangeFollowsTheIncludedFiniteValues) {
    Entity owner;
    AttContour contour(owner);
    // Without data the range is 0..1.
    EXPECT_FALSE(contour.hasData());
    EXPECT_EQ(contour.low(), 0.0);
    EXPECT_EQ(contour.high(), 1.0);
    // The NaN and the infinities are mixed in between finite values, because a NaN taken into a
    // minimum or maximum can spoil later comparisons and an infinity would leave no usable width.
    // Only 6, 2 and 10 count.
    for (double v : {6.0, kNaN, 2.0, kInf, 10.0, -kInf}) contour.include(v);
    EXPECT_EQ(contour.low(), 2.0);
    EXPECT_EQ(contour.high(), 10.0);
    struct Case {
        double value;
        QColor expected;
    };
    // With the range 2..10, the value 6 is fraction (6 - 2) / 8 = 0.5, hence green. NaN gets a
    // neutral gray from the contour itself; handed on to the ramp it would come out blue, like the
    // lowest value.
    const Case cases[] = {{2.0, QColor(0, 0, 255)},  {6.0, QColor(0, 255, 0)},     {10.0, QColor(255, 0, 0)},
                          {-5.0, QColor(0, 0, 255)}, {99.0, QColor(255, 0, 0)},    {kNaN, QColor(128, 128, 128)}};
    for (const Case& c : cases) {
        EXPECT_EQ(contour.color(c.value), c.expected) << c.value;
        EXPECT_EQ(contour.scale().rgba(c.value), c.expected.rgba()) << c.value;
    }
    // A new build starts from nothing; one value is a range of zero width: the middle colour.
    contour.resetData();
    EXPECT_FALSE(contour.hasData());
    contour.include(3.0);
    // With low and high both 3 the fraction would be 0 / 0, so the contour has to treat zero width
    // apart and take fraction 0.5.
    EXPECT_EQ(contour.color(3.0), QColor(0, 255, 0));
    EXPECT_EQ(contour.scale().rgba(3.0), qRgb(0, 255, 0));
}

TEST_F(Contour, FixedRangeAndRampChoiceAnnounceAChange) {
    Entity owner;
    AttContour contour(owner);
    contour.include(-100.0);
    contour.include(100.0);
    QSignalSpy changes(&owner, &Entity::changed);
    // Setting a range also switches the automatic one off. The number of announcements is left
    // open, at least one, since more than one attribute changes in this call.
    contour.setRange(0.0, 10.0);
    EXPECT_FALSE(contour.automatic());
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(contour.low(), 0.0);
    EXPECT_EQ(contour.high(), 10.0);
    EXPECT_EQ(contour.color(5.0), QColor(0, 255, 0));
    EXPECT_EQ(contour.color(-100.0), QColor(0, 0, 255));
    EXPECT_EQ(contour.scale().rgba(5.0), qRgb(0, 255, 0));
    owner.attribute(QStringLiteral("Ramp"))->setValue(1);
    EXPECT_EQ(contour.ramp().name(), QStringLiteral("Gray"));
    EXPECT_EQ(contour.color(10.0), QColor(255, 255, 255));
    EXPECT_EQ(contour.scale().rgba(10.0), qRgb(255, 255, 255));
    // The included values survive the fixed range: going back to automatic restores -100..100
    // without a new include(). The value 0 is then fraction 100 / 200 = 0.5, which the gray ramp,
    // still selected, draws as 128.
    contour.setAutomatic(true);
    EXPECT_EQ(contour.low(), -100.0);
    EXPECT_EQ(contour.color(0.0), QColor(128, 128, 128));
}

// An item whose build includes its values in an automatic contour, as the items' builds do.
class ContourItem : public PlotItem {
public:
    // The contour declares its attributes on the item itself, so it is built from *this once the
    // PlotItem base is complete.
    ContourItem() : contour(*this) {}
    QString typeName() const override { return QStringLiteral("TestContourItem"); }
    QString keyword() const override { return QStringLiteral("test-contour"); }
    PlotItem* clone(QObject*) const override { return new ContourItem; }
    std::vector<double> values;
    AttContour contour;

protected:
    void build(DisplayItem&) override {
        // Without the reset the range could only widen from build to build: after 0..2.6e6, the
        // values 5 and 7 would leave it as it was.
        contour.resetData();
        for (double v : values) contour.include(v);
    }
};

// While automatic, the range's ends show what the last build coloured by (not editable, and no
// change of the item's settings); a switch to a fixed range starts from them.
TEST_F(Contour, AnAutomaticRangeShowsItsEndsAfterEachBuildAndAFixedOneStartsFromThem) {
    ContourItem item;
    Attribute* minimum = item.attribute(QStringLiteral("Minimum"));
    Attribute* maximum = item.attribute(QStringLiteral("Maximum"));
    ASSERT_NE(minimum, nullptr);
    ASSERT_NE(maximum, nullptr);
    EXPECT_FALSE(minimum->isEnabled());
    EXPECT_FALSE(maximum->isEnabled());
    // The spy starts after construction, so it counts just what the two builds announce. Writing
    // the ends into the attributes must not count as an edit, or a build would itself ask for the
    // next one.
    QSignalSpy changes(&item, &Entity::changed);
    item.values = {2.6e6, 0.0, 1.2e6};
    item.regenerate();
    EXPECT_EQ(minimum->toDouble(), 0.0);
    EXPECT_EQ(maximum->toDouble(), 2.6e6);
    item.values = {5.0, 7.0};
    item.regenerate();
    EXPECT_EQ(minimum->toDouble(), 5.0);
    EXPECT_EQ(maximum->toDouble(), 7.0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(item.needsRegeneration()) << "showing the range asks for no build";

    // Switching to fixed takes over the ends last shown, 5 and 7, so the colours do not jump. From
    // here on the two attributes are input: the edit to 10 asks for a build, and the next build,
    // with values 1 and 2, must not overwrite them.
    item.attribute(QStringLiteral("Automatic range"))->setValue(false);
    EXPECT_TRUE(minimum->isEnabled());
    EXPECT_TRUE(maximum->isEnabled());
    EXPECT_EQ(item.contour.low(), 5.0);
    EXPECT_EQ(item.contour.high(), 7.0);
    maximum->setValue(10.0);
    EXPECT_TRUE(item.needsRegeneration());
    item.values = {1.0, 2.0};
    item.regenerate();
    EXPECT_EQ(minimum->toDouble(), 5.0) << "a fixed range is the user's";
    EXPECT_EQ(maximum->toDouble(), 10.0);
    EXPECT_EQ(item.contour.high(), 10.0);
}

TEST_F(Contour, LegendBarGradesTheRangeAndShowsASingleValueOnce) {
    Entity owner;
    AttContour contour(owner);
    // Five steps over 0..8 are 8 / (5 - 1) = 2 apart, with both ends included. Entries run from
    // the highest value down, and the unit stands on the first one only.
    owner.attribute(QStringLiteral("Legend steps"))->setValue(5);
    contour.include(0.0);
    contour.include(8.0);
    const QList<AttContour::LegendEntry> bar = contour.legendEntries(QStringLiteral("Pa"));
    ASSERT_EQ(bar.size(), 5);
    const char* texts[] = {"8 Pa", "6", "4", "2", "0"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar[i].text, QString::fromLatin1(texts[i])) << i;
    EXPECT_EQ(bar.first().color, QColor(255, 0, 0));
    EXPECT_EQ(bar.last().color, QColor(0, 0, 255));

    // One value (one material, a field that is zero everywhere): one swatch of that value in
    // the middle colour, with the unit; a fixed range of zero width alike.
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        contour.resetData();
        contour.include(3.5);
        // Two ways to a range of zero width: the single included value 3.5, or equal fixed ends.
        // In the second pass the fixed -2 decides the text, although 3.5 is still included.
        if (fixed) contour.setRange(-2.0, -2.0);
        const QList<AttContour::LegendEntry> single = contour.legendEntries(QStringLiteral("MPa"));
        ASSERT_EQ(single.size(), 1);
        EXPECT_EQ(single[0].text, fixed ? QStringLiteral("-2 MPa") : QStringLiteral("3.5 MPa"));
        EXPECT_EQ(single[0].color, QColor(0, 255, 0));
    }
}

TEST(ContourWithoutRamps, UsesTheRainbow) {
    // A precondition on the tests before it: a registry left current would supply its own ramps,
    // and the case without a registry would not be tried.
    ASSERT_EQ(ColorRampRegistry::global_, nullptr);
    for (const bool emptyRegistry : {false, true}) {
        std::optional<ColorRampRegistry> ramps;
        // One pass has no registry, the other an empty one; both must offer the rainbow as the
        // sole choice. No value is included, so the range is 0..1 and 1.0 is its top, red.
        if (emptyRegistry) ramps.emplace();
        Entity owner;
        const AttContour contour(owner);
        EXPECT_EQ(owner.attribute(QStringLiteral("Ramp"))->choices(), QStringList{QStringLiteral("Rainbow")});
        EXPECT_EQ(contour.ramp().name(), QStringLiteral("Rainbow"));
        EXPECT_EQ(contour.color(1.0), QColor(255, 0, 0));
    }
    // A contour that outlives the registry it chose from colours with the rainbow.
    Entity owner;
    // The optional lets the contour be made inside the registry's scope and live on after it.
    std::optional<AttContour> contour;
    {
        ColorRampRegistry ramps;
        ramps.add(new ColorRampRainbow);
        ramps.add(new ColorRampGray);
        contour.emplace(owner);
        ASSERT_TRUE(owner.attribute(QStringLiteral("Ramp"))->setValue(1));
        EXPECT_EQ(contour->color(1.0), QColor(255, 255, 255));
    }
    // The attribute still says index 1, but the registry has deleted its ramps. The contour must
    // therefore look its ramp up when colouring and fall back to the rainbow; a pointer kept from
    // the time of choosing would dangle.
    EXPECT_EQ(contour->color(1.0), QColor(255, 0, 0));
}

// ---------------------------------------------------------------- colour list

QByteArray saved(const AttList& list) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    list.save(out);
    return buffer.data();
}

TEST(ColorList, FindOrCreateGivesDistinctColoursAndSwitchesAnnounce) {
    AttList list(QStringLiteral("Clusters"));
    QSignalSpy changes(&list, &AttList::changed);
    const int a = list.findOrCreateLabel(QStringLiteral("A"));
    const int b = list.findOrCreateLabel(QStringLiteral("B"));
    const int c = list.findOrCreateLabel(QStringLiteral("C"), Qt::magenta);
    // Asking for a label that exists answers its index and changes nothing. The addLabel() call
    // after this passes false for "A", yet its switch is still on further down. So five calls make
    // three labels and three announcements.
    EXPECT_EQ(list.findOrCreateLabel(QStringLiteral("B")), b);
    EXPECT_EQ(list.addLabel(QStringLiteral("A"), Qt::black, false), a);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_NE(list.getColor(a), list.getColor(b));
    EXPECT_TRUE(list.getColor(a).isValid());
    EXPECT_EQ(list.getColor(c), QColor(Qt::magenta));
    EXPECT_TRUE(list.getBool(a) && list.getBool(b) && list.getBool(c));
    EXPECT_EQ(list.find(QStringLiteral("missing")), -1);

    // An edit announces once; the same value, or an index out of the list, does nothing.
    changes.clear();
    list.setBool(b, false);
    list.setBool(b, false);
    list.setColor(a, Qt::darkGreen);
    list.setColor(a, Qt::darkGreen);
    // Reads out of range answer false, an invalid colour or an empty text, and writes are ignored
    // without an announcement. The two changes counted are the first setBool() and the first
    // setColor().
    list.setBool(7, true);
    list.setColor(-1, Qt::red);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(list.getBool(b));
    EXPECT_EQ(list.getColor(a), QColor(Qt::darkGreen));
    EXPECT_FALSE(list.getBool(7));
    EXPECT_FALSE(list.getColor(7).isValid());
    EXPECT_TRUE(list.text(7).isEmpty());
}

TEST(ColorList, SavedListComesBackAndADamagedOneChangesNothing) {
    AttList source(QStringLiteral("Materials"));
    source.addLabel(QStringLiteral("Sand"), QColor(10, 20, 30, 40), true);
    source.addLabel(QStringLiteral("Shale"), Qt::blue, false);
    const QByteArray bytes = saved(source);

    AttList copy(QStringLiteral("other"));
    // A label held beforehand shows that restoring replaces the contents and the name instead of
    // appending.
    copy.addLabel(QStringLiteral("old"), Qt::red, true);
    {
        QDataStream in(bytes);
        copy.restore(in);
    }
    EXPECT_EQ(saved(copy), bytes);
    EXPECT_EQ(copy.name(), QStringLiteral("Materials"));
    ASSERT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.getColor(0), QColor(10, 20, 30, 40));
    EXPECT_FALSE(copy.getBool(1));

    // Every shortened stream, and a count far beyond the bytes, is refused with the list unchanged.
    QByteArray huge = bytes;
    // QDataStream writes a QString as a 4-byte length and two bytes per character, so the nine
    // letters of the name end at byte 4 + 18 = 22, where the label count starts. Numbers are
    // big-endian by default: 0x7f in the first byte makes the count enormous yet still positive.
    const int countAt = 4 + 2 * int(QStringLiteral("Materials").size());
    huge[countAt] = char(0x7f);
    QList<QByteArray> damaged = {huge};
    // Cutting in steps of three bytes, beginning with an empty stream, ends the data inside fields
    // as well as between them. The full length is left out because it would restore normally.
    for (int n = 0; n < bytes.size(); n += 3) damaged.append(bytes.left(n));
    for (const QByteArray& d : damaged) {
        AttList target(QStringLiteral("kept"));
        target.addLabel(QStringLiteral("x"), Qt::green, false);
        const QByteArray before = saved(target);
        QDataStream in(d);
        // Some of these streams hold a complete name or first label before they break off. To
        // leave the target unchanged, restore() must read the whole list before it replaces
        // anything.
        EXPECT_THROW(target.restore(in), kavoro::Exception) << d.size();
        EXPECT_EQ(saved(target), before);
    }
}

// ---------------------------------------------------------------- shapes and display items

TEST(Shapes, PrimitiveCountsFollowTheirParameters) {
    struct Case {
        const char* what;
        std::function<void(DisplayItem&)> add;
        int lines, triangles, quads;
    };
    const DVect o(1, 2, 3), z(0, 0, 1);
    // A sphere starts at 20 triangles and each level splits every one into four: level 2 gives 20
    // * 16 = 320. Levels above 3 are held at 3, so 9 gives 20 * 64 = 1280, and a disk gets at
    // least three segments. The bounds keep a bad parameter from yielding no surface or a huge
    // one.
    const Case cases[] = {
        {"marker", [&](DisplayItem& d) { addMarker(d, o, 0.5, Qt::red); }, 3, 0, 0},
        {"disk", [&](DisplayItem& d) { addDisk(d, o, z, 1.0, Qt::red, 12); }, 0, 12, 0},
        {"disk of too few", [&](DisplayItem& d) { addDisk(d, o, z, 1.0, Qt::red, 1); }, 0, 3, 0},
        {"sphere 0", [&](DisplayItem& d) { addSphere(d, o, 1.0, Qt::red, 0); }, 0, 20, 0},
        {"sphere 2", [&](DisplayItem& d) { addSphere(d, o, 1.0, Qt::red, 2); }, 0, 320, 0},
        {"sphere beyond 3", [&](DisplayItem& d) { addSphere(d, o, 1.0, Qt::red, 9); }, 0, 1280, 0},
        {"cylinder", [&](DisplayItem& d) { addCylinder(d, o, o + z, 0.2, Qt::red, 6); }, 0, 0, 6},
        {"arrow", [&](DisplayItem& d) { addArrow(d, o, o + z, Qt::red); }, 3, 0, 0},
        {"arrow of no length", [&](DisplayItem& d) { addArrow(d, o, o, Qt::red); }, 1, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayItem d;
        c.add(d);
        // A batch counts vertices, not primitives: two to a line, three to a triangle and four to
        // a quad. All three batches are checked so that a shape cannot add to the wrong one
        // unnoticed.
        EXPECT_EQ(d.lines().vertexCount(), 2 * c.lines) << c.what;
        EXPECT_EQ(d.triangles().vertexCount(), 3 * c.triangles) << c.what;
        EXPECT_EQ(d.quads().vertexCount(), 4 * c.quads) << c.what;
    }
}

TEST(Shapes, SurfacesLieWhereTheirGeometrySaysAndCarryTheirColour) {
    const DVect centre(1, -2, 0.5);
    const DVect normal = DVect(1, 1, 1).unit();
    struct Case {
        const char* what;
        std::function<void(DisplayItem&)> add;
        // Answers the error of one vertex.
        std::function<double(const DVect&)> error;
        bool triangles;
    };
    const DVect a(0, 0, 0), b(0, 3, 4);
    const Case cases[] = {
        {"disk in its plane", [&](DisplayItem& d) { addDisk(d, centre, normal * 5.0, 2.0, Qt::cyan, 8); },
         [&](const DVect& p) {
             // Adds the distance from the disk's plane to any overshoot of the radius. Points
             // nearer than the radius are no error, as a disk's triangles may have vertices inside
             // the rim.
             const double off = std::abs((p - centre).dot(normal));
             const double r = (p - centre).mag();
             return off + (r > 2.0 + 1e-6 ? r - 2.0 : 0.0);
         },
         true},
        {"sphere on its radius", [&](DisplayItem& d) { addSphere(d, centre, 1.5, Qt::cyan, 1); },
         [&](const DVect& p) { return std::abs((p - centre).mag() - 1.5); }, true},
        {"cylinder at its radius", [&](DisplayItem& d) { addCylinder(d, a, b, 0.5, Qt::cyan, 5); },
         [&](const DVect& p) {
             const DVect axis = (b - a).unit();
             // Taking away the part along the axis leaves the vector from the axis to the vertex,
             // whose length must be the radius wherever along the cylinder the vertex lies.
             const DVect radial = p - a - axis * (p - a).dot(axis);
             return std::abs(radial.mag() - 0.5);
         },
         false},
    };
    for (const Case& c : cases) {
        DisplayItem d;
        c.add(d);
        const DisplayItem::Batch& batch = c.triangles ? d.triangles() : d.quads();
        ASSERT_GT(batch.vertexCount(), 0) << c.what;
        for (int i = 0; i < batch.vertexCount(); ++i) {
            const DVect p(batch.xyz[3 * i], batch.xyz[3 * i + 1], batch.xyz[3 * i + 2]);
            EXPECT_LT(c.error(p), 1e-5) << c.what << " vertex " << i;
            // Qt::cyan is (0, 255, 255), so a red of 0 beside a green of 255 also shows that the
            // components are stored in RGBA order, four to a vertex.
            EXPECT_EQ(batch.rgba[4 * i + 1], 255) << c.what;
            EXPECT_EQ(batch.rgba[4 * i], 0) << c.what;
        }
    }
    // The disk covers its circle: its triangles' area is close to pi r^2.
    DisplayItem disk;
    // The 64 segments form a polygon inside the circle with area 0.5 * 64 * 4 * sin(2 pi / 64),
    // about 12.546 against 12.566 for the circle. The gap of 0.02 fits the tolerance of 0.05,
    // while one missing segment, about 0.196, would not.
    addDisk(disk, centre, normal, 2.0, Qt::cyan, 64);
    double area = 0.0;
    const auto& xyz = disk.triangles().xyz;
    // Nine coordinates make one triangle. Half the length of the cross product of two edges is its
    // area, whichever way the triangle is wound, so overlapping triangles would make the sum too
    // large.
    for (std::size_t t = 0; t + 9 <= xyz.size(); t += 9) {
        const DVect p(xyz[t], xyz[t + 1], xyz[t + 2]), q(xyz[t + 3], xyz[t + 4], xyz[t + 5]),
            r(xyz[t + 6], xyz[t + 7], xyz[t + 8]);
        area += 0.5 * (q - p).cross(r - p).mag();
    }
    EXPECT_NEAR(area, 3.14159265 * 4.0, 0.05);
}

// Records begin, vertices and ends; takes batches through the base (so clipping applies).
class PointTarget : public RenderTarget {
public:
    void setColor(const QColor& c) override { colors.push_back(c); }
    void setLineWidth(double) override {}
    void setPointSize(double size) override { pointSize = size; }
    void setLabel(const QString&) override {}
    void begin(Object kind) override { begins.push_back(kind); }
    void setVertex(const DVect& p) override { vertices.push_back(p); }
    void end() override {}
    // Refusing vertex arrays sends the batches through begin(), setVertex() and end(), the calls
    // this target records.
    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return QSize(10, 10); }
    const View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }

    std::vector<Object> begins;
    std::vector<DVect> vertices;
    std::vector<QColor> colors;
    double pointSize = 0.0;
};

TEST(DisplayPoints, AreCountedDrawnLastAtTheirSizeAndClearedWithThePickPoints) {
    DisplayItem d;
    d.addLine(DVect(0, 0, 0), DVect(1, 0, 0), Qt::black);
    d.addPoint(DVect(2, 0, 0), Qt::red);
    d.addPoint(DVect(-1, 0, 0), Qt::blue);
    d.setPointSize(7.0);
    EXPECT_EQ(d.addPickPoint(DVect(0, 0, 0)), 0);
    EXPECT_EQ(d.addPickPoint(DVect(2, 0, 0)), 1);
    // One line and two points; pick points are numbered from 0 on their own and are not
    // primitives.
    EXPECT_EQ(d.primitiveCount(), 3);
    EXPECT_EQ(d.extent().lower().x(), -1.0);
    EXPECT_EQ(d.extent().upper().x(), 2.0);

    PointTarget target;
    d.draw(target);
    // One begin() for the line and one for both points together. The line supplies vertices 0 and
    // 1, so the points follow as 2 and 3 in the order they were added.
    ASSERT_EQ(target.begins.size(), 2u);
    EXPECT_EQ(target.begins.back(), RenderTarget::Points);
    EXPECT_EQ(target.pointSize, 7.0);
    ASSERT_EQ(target.vertices.size(), 4u);
    EXPECT_EQ(target.vertices[3], DVect(-1, 0, 0));
    EXPECT_EQ(target.colors.back(), QColor(Qt::blue));

    d.clear();
    EXPECT_EQ(d.primitiveCount(), 0);
    EXPECT_TRUE(d.pickPoints().empty());
    EXPECT_EQ(d.points().vertexCount(), 0);
}

// Points added in one pass are what adding each point and its pick point in turn gives, after
// what the item held before.
TEST(DisplayPoints, PointsAddedInOnePassAreThePointsAddedOneByOne) {
    const std::vector<DVect> positions = {DVect(1, 2, 3), DVect(-4, 0.5, 9), DVect(0.25, -7, -1)};
    const std::vector<QRgb> colors = {qRgb(255, 0, 0), qRgba(1, 2, 3, 4), qRgb(0, 128, 255)};
    DisplayItem oneByOne, onePass;
    // Both items start with the same contents, so that the one-pass form is seen to append and not
    // to replace. The positions and colours passed to it below are parallel lists of equal length.
    for (DisplayItem* d : {&oneByOne, &onePass}) {
        d->addLine(DVect(0, 0, 0), DVect(1, 1, 1), Qt::black);
        d->addPoint(DVect(5, 5, 5), Qt::green);
        d->addPickPoint(DVect(5, 5, 5));
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        oneByOne.addPoint(positions[i], QColor::fromRgba(colors[i]));
        oneByOne.addPickPoint(positions[i]);
    }
    onePass.addPickedPoints(positions, colors);
    EXPECT_EQ(onePass.points().xyz, oneByOne.points().xyz);
    EXPECT_EQ(onePass.points().rgba, oneByOne.points().rgba);
    EXPECT_EQ(onePass.lines().xyz, oneByOne.lines().xyz);
    EXPECT_EQ(onePass.pickPoints(), oneByOne.pickPoints());
    EXPECT_EQ(onePass.primitiveCount(), 5);
    EXPECT_EQ(onePass.extent().lower(), DVect(-4, -7, -1));
    EXPECT_EQ(onePass.extent().upper(), DVect(5, 5, 9));
    const std::vector<unsigned char> second = {1, 2, 3, 4};
    // Each point takes four colour bytes: the earlier green point has bytes 0 to 3 and the first
    // new one 4 to 7, so the second begins at 8. Its alpha of 4 must arrive with the other
    // components unscaled.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), onePass.points().rgba.begin() + 8));
}

TEST(DisplayPoints, APointOutsideTheClipRegionIsDropped) {
    DisplayItem d;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    const double xs[] = {-1.0, 0.5, 2.0};
    for (int i = 0; i < 3; ++i) d.addPoint(DVect(xs[i], 0, 0), colors[i]);
    PointTarget target;
    // x >= 0 and x <= 1.
    target.setClipRegion({{DVect(1, 0, 0), 0.0}, {DVect(-1, 0, 0), 1.0}});
    d.draw(target);
    ASSERT_EQ(target.vertices.size(), 1u);
    EXPECT_EQ(target.vertices[0], DVect(0.5, 0, 0));
    ASSERT_FALSE(target.colors.empty());
    // The last colour set must belong to the surviving point: a dropped point takes its colour
    // with it, so colours and vertices stay in step.
    EXPECT_EQ(target.colors.back(), QColor(Qt::green));
}

// ---------------------------------------------------------------- model read claims

// A guard whose answer the test sets; counts what it is asked.
class ScriptedGuard : public ModelReadGuard {
public:
    // Installs itself as the program's guard for its lifetime. The destructor puts back null, not
    // an earlier guard, so only one may exist at a time, and later tests run without a guard
    // again.
    ScriptedGuard() { ModelReadGuard::global_ = this; }
    ~ScriptedGuard() override { ModelReadGuard::global_ = nullptr; }
    bool tryAcquire(int timeoutMs) override {
        ++acquires;
        lastTimeout = timeoutMs;
        if (answer) ++held;
        return answer;
    }
    void release() override {
        ++releases;
        --held;
    }
    bool answer = true;
    int acquires = 0, releases = 0, held = 0, lastTimeout = -1;
};

TEST(ModelReadClaims, NestedClaimsAcquireOnceAndFollowTheOuterOne) {
    {
        // Without a guard every claim succeeds.
        const ModelReadClaim claim;
        EXPECT_TRUE(claim.claimed());
    }
    ScriptedGuard guard;
    {
        // Only the outermost claim reaches the guard. The inner claim neither acquires nor
        // releases, so the hold lasts until the outer one ends and the recorded timeout stays the
        // outer one's 120.
        const ModelReadClaim outer(120);
        EXPECT_TRUE(outer.claimed());
        {
            const ModelReadClaim inner;
            EXPECT_TRUE(inner.claimed());
            EXPECT_EQ(guard.held, 1);
        }
        EXPECT_EQ(guard.held, 1);
    }
    EXPECT_EQ(guard.acquires, 1);
    EXPECT_EQ(guard.lastTimeout, 120);
    EXPECT_EQ(guard.releases, 1);
    EXPECT_EQ(guard.held, 0);

    // A refused outer claim refuses the inner ones without asking again, and releases nothing.
    guard.answer = false;
    {
        const ModelReadClaim outer;
        const ModelReadClaim inner;
        EXPECT_FALSE(outer.claimed());
        EXPECT_FALSE(inner.claimed());
    }
    EXPECT_EQ(guard.acquires, 2);
    // The count is still 1 from the first block: a claim that was refused must not release, or
    // held would fall below zero.
    EXPECT_EQ(guard.releases, 1);
    // The next outermost claim asks afresh.
    guard.answer = true;
    {
        const ModelReadClaim claim;
        EXPECT_TRUE(claim.claimed());
    }
    EXPECT_EQ(guard.acquires, 3);
    EXPECT_EQ(guard.held, 0);
}

// Draws one line per point it is given and a pick point for each, with hover texts.
class PointsItem : public PlotItem {
public:
    explicit PointsItem(QObject* parent = nullptr) : PlotItem(parent) {}
    QString typeName() const override { return QStringLiteral("TestPointsItem"); }
    QString keyword() const override { return QStringLiteral("test-points"); }
    PlotItem* clone(QObject* parent) const override { return new PointsItem(parent); }
    QStringList processMouseOver(int n) const override {
        return n >= 0 && n < int(points.size()) ? QStringList{QStringLiteral("point %1").arg(n)} : QStringList();
    }
    std::vector<DVect> points;
    int builds = 0;

protected:
    void build(DisplayItem& display) override {
        ++builds;
        for (const DVect& p : points) {
            display.addLine(p, p + DVect(0.01, 0, 0), Qt::black);
            display.addPickPoint(p);
        }
    }
};

TEST(ModelReadClaims, ARefusedBuildKeepsTheOldPrimitivesAndTriesAgainLater) {
    PointsItem item;
    item.points = {DVect(0, 0, 0)};
    // The first build runs before a guard exists, so it succeeds and leaves one primitive that the
    // refused builds must keep.
    item.regenerateIfNeeded();
    ASSERT_EQ(item.displayItem().primitiveCount(), 1);

    ScriptedGuard guard;
    guard.answer = false;
    item.points.push_back(DVect(1, 0, 0));
    QSignalSpy asks(&item, &PlotItem::regenerateRequired);
    item.requestRegeneration();
    // Each call asks the guard once, which makes two acquires, but build() is not reached and the
    // item stays marked as needing regeneration.
    item.regenerateIfNeeded();
    item.regenerateIfNeeded();  // a second refusal adds no second retry
    EXPECT_EQ(item.builds, 1);
    EXPECT_EQ(item.displayItem().primitiveCount(), 1);
    EXPECT_TRUE(item.needsRegeneration());
    EXPECT_EQ(guard.acquires, 2);

    // About 200 ms later the item asks once more; then the model is free and it rebuilds.
    asks.clear();
    guard.answer = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(asks.wait(2000));
    // The lower bound lies under 200 ms because the clock starts some time after the refusal that
    // set the retry going. It still rules out an item that asks again at once.
    EXPECT_GE(clock.elapsed(), 150);
    // Delivers whatever else is pending, so a second retry left by the second refusal would show
    // in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(asks.count(), 1);
    // The retry is only a request: the signal builds nothing by itself, and the caller still has
    // to ask for the build, which now gets its claim and gives it back afterwards.
    item.regenerateIfNeeded();
    EXPECT_EQ(item.builds, 2);
    EXPECT_EQ(item.displayItem().primitiveCount(), 2);
    EXPECT_FALSE(item.needsRegeneration());
    EXPECT_EQ(guard.held, 0);
}

// ---------------------------------------------------------------- picking and the registry

TEST(Picking, TheNearestPickPointWithinTheToleranceIsTheObject) {
    PointsItem item;
    // One model unit from the middle to the top edge of a 200 by 200 window, seen from the
    // front: (0.5, 0.5) lies at pixel (149.5, 49.5), the origin in the middle.
    item.points = {DVect(0, 0, 0), DVect(0.5, 0.5, 0), DVect(0.5, 0.5, 0), DVect(0.52, 0.5, 0)};
    item.regenerate();
    View view;
    view.setCentre(DVect(0, 0, 0));
    view.setRadius(1.0);
    view.setRotation(QQuaternion());
    const QSize window(200, 200);
    struct Case {
        QPoint at;
        int tolerance;
        int expected;
    };
    // At (160, 50) the nearest point is number 3, about 8.5 pixels away: nothing within 6, found
    // within 12. At (104, 100) the origin is about 4.5 pixels off, beyond the tolerance of 3.
    const Case cases[] = {
        {{100, 100}, 6, 0}, {{99, 99}, 6, 0},   {{150, 50}, 6, 1},  {{152, 50}, 6, 3},
        {{160, 50}, 6, -1}, {{160, 50}, 12, 3}, {{10, 190}, 6, -1}, {{104, 100}, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item.getObjectNumber(view, window, c.at, c.tolerance), c.expected)
            << c.at.x() << "," << c.at.y() << " within " << c.tolerance;
    // A default QSize is invalid and gives no scale to project with, so the answer is -1 even
    // where a point would otherwise be found.
    EXPECT_EQ(item.getObjectNumber(view, QSize(), QPoint(100, 100)), -1);
    PointsItem empty;
    empty.regenerate();
    EXPECT_EQ(empty.getObjectNumber(view, window, QPoint(100, 100)), -1);
}

TEST(Registry, FindsAPrototypeByItsKeywordInAnyCase) {
    PlotItemRegistry registry;
    ASSERT_TRUE(registry.add(new PointsItem));
    for (const char* k : {"test-points", "TEST-POINTS", "Test-Points"})
        EXPECT_EQ(registry.findByKeyword(QString::fromLatin1(k)), registry.find(QStringLiteral("TestPointsItem"))) << k;
    // The whole keyword has to match, not a beginning of it, and the type name is a separate key
    // that serves find() alone.
    EXPECT_EQ(registry.findByKeyword(QStringLiteral("test-point")), nullptr);
    EXPECT_EQ(registry.findByKeyword(QStringLiteral("TestPointsItem")), nullptr);
}

// A second kind whose keyword differs from the first only in case, and whose type name sorts first.
class ShoutingPointsItem : public PointsItem {
public:
    QString typeName() const override { return QStringLiteral("AShoutingPointsItem"); }
    QString keyword() const override { return QStringLiteral("TEST-POINTS"); }
    PlotItem* clone(QObject* parent) const override {
        // Constructors are not inherited here and the implicit one takes no parent, so the parent
        // is set afterwards.
        auto* item = new ShoutingPointsItem;
        item->setParent(parent);
        return item;
    }
};

TEST(Registry, TheExactSpellingOfAKeywordWinsOverAnotherCase) {
    PlotItemRegistry registry;
    ASSERT_TRUE(registry.add(new PointsItem));
    // Added second although its type name sorts first, so the last look-up can tell type-name
    // order from the order of adding.
    ASSERT_TRUE(registry.add(new ShoutingPointsItem));
    EXPECT_EQ(registry.findByKeyword(QStringLiteral("test-points")), registry.find(QStringLiteral("TestPointsItem")));
    EXPECT_EQ(registry.findByKeyword(QStringLiteral("TEST-POINTS")), registry.find(QStringLiteral("AShoutingPointsItem")));
    // Neither spelling: the first in type-name order.
    EXPECT_EQ(registry.findByKeyword(QStringLiteral("Test-Points")), registry.find(QStringLiteral("AShoutingPointsItem")));
    EXPECT_EQ(registry.findByKeyword(QString()), nullptr);
}

}  // namespace plotservices_test
