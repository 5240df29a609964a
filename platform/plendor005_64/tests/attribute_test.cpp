// Attributes of plot items: what each kind accepts, an accepted change announced once and
// regenerating the item, the values written in the item's block and read back, damaged or
// out-of-range values refused without changing the item, and clones taking the values over.
#include "plendor005_64/attribute.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace attribute_test {

using namespace didodave;

// An item with one attribute of each kind; it draws nothing.
class Settings : public PlotItem {
public:
    explicit Settings(QObject* parent = nullptr) : PlotItem(parent) {
        // The tests below depend on these defaults, ranges and their order. The help lists the
        // settings in the order they are added, and the damage test finds the attribute count by
        // searching for the bytes 00 00 00 07. Adding or removing a setting here means changing
        // that pattern and the expected help lines.
        addBool(QStringLiteral("Show"), true);
        addInt(QStringLiteral("Count"), 3, 1, 10);
        addDouble(QStringLiteral("Size"), 0.5, 0.0, 2.0);
        addText(QStringLiteral("Title"), QStringLiteral("none"));
        addChoice(QStringLiteral("Style"), {QStringLiteral("Solid"), QStringLiteral("Dashed")}, 0);
        addColor(QStringLiteral("Colour"), Qt::red);
        addVector(QStringLiteral("Offset"), kavoro::DVect(0, 0, 0));
    }
    QString typeName() const override { return QStringLiteral("settings"); }
    // The new object already has the seven attributes at their defaults from the constructor, so
    // copyCommon only has to bring the values over. With a null parent the caller owns the result.
    PlotItem* clone(QObject* parent) const override {
        auto* copy = new Settings(parent);
        copy->copyCommon(*this);
        return copy;
    }

protected:
    void build(DisplayItem&) override {}
};

// The stream version decides how Qt types are encoded, so it must be the same here, in restore and
// in countValueOffset; otherwise the bytes would not match. The returned array is a value of its
// own and outlives the local buffer.
QByteArray saved(const PlotItem& item) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    item.save(out);
    return buffer.data();
}

// Takes the bytes by value because QBuffer needs a non-const array to point at; the caller's block
// stays as it was and can be used again. An exception from the item's restore passes straight
// through to the test.
void restore(PlotItem& item, QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_8);
    item.restore(in);
}

// Without a grammar of its own an item's help defines its keyword with each setting's keyword
// and the form of its value, then the switches every item takes, but for a word that one of
// its settings already has.
TEST(Attributes, TheHelpListsEachSettingsKeywordAndValueForm) {
    const QStringList switches{"  [+] ACTIVE /bool/", "  [+] CAPTION /bool/", "  [+] LABEL /string/", "  [.]"};
    Settings item;
    EXPECT_EQ(item.getHelp(), QStringList({"[DEFINE] (plotitem) = SETTINGS [ANY]", "  [+] SHOW /bool/",
                                           "  [+] COUNT /int/", "  [+] SIZE /float/", "  [+] TITLE /string/",
                                           "  [+] STYLE SOLID | DASHED", "  [+] COLOUR /color/",
                                           "  [+] OFFSET /vector/"}) +
                                  switches);
    // The base constructor runs first, so the seven inherited settings come before the two added
    // here. Names with a space check the underscore form, and the lower-case "caption" checks that
    // a clash with a switch is found on the keyword and not on the spelling of the name.
    class Captioned : public Settings {
    public:
        Captioned() { addChoice(QStringLiteral("Caption Place"), {QStringLiteral("Top left"), QStringLiteral("Off")}, 0);
                      addBool(QStringLiteral("caption"), false); }
        QString keyword() const override { return QStringLiteral("Captioned Settings"); }
    } captioned;
    const QStringList help = captioned.getHelp();
    // 13 lines: the header, 7 inherited settings, 2 added ones, the 2 remaining switches and the
    // closing line. CAPTION appears once, among the settings, because the setting displaces the
    // switch of that name.
    ASSERT_EQ(help.size(), 13);
    EXPECT_EQ(help.first(), QStringLiteral("[DEFINE] (plotitem) = CAPTIONED_SETTINGS [ANY]"));
    EXPECT_EQ(help.mid(8), QStringList({"  [+] CAPTION_PLACE TOP_LEFT | OFF", "  [+] CAPTION /bool/",
                                       "  [+] ACTIVE /bool/", "  [+] LABEL /string/", "  [.]"}));
}

TEST(Attributes, EachKindAcceptsItsValuesInsideItsRange) {
    Settings item;
    // NaN compares false with every number, so a check of the form "below minimum or above
    // maximum" would let it through. The cases with it require an explicit refusal, for a single
    // number and for one component of a vector.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* attribute;
        QVariant value;
        bool accepted;
    };
    // The cases run in order on one item, so an accepted value stays in place for those after it.
    // Count becomes 10 first; 11, 0 and "seven" must then each leave it at 10, which is also what
    // the check after the loop expects.
    const Case cases[] = {
        {"Count", 10, true},
        {"Count", 11, false},
        {"Count", 0, false},
        {"Count", QStringLiteral("seven"), false},
        {"Size", 2.0, true},
        {"Size", -0.1, false},
        {"Size", nan, false},
        {"Style", 1, true},
        {"Style", 2, false},
        {"Style", -1, false},
        {"Colour", QVariant::fromValue(QColor(Qt::blue)), true},
        {"Colour", QVariant::fromValue(QColor()), false},
        {"Offset", QVariant::fromValue(kavoro::DVect(1, -2, 3)), true},
        {"Offset", QVariant::fromValue(kavoro::DVect(1, nan, 3)), false},
        {"Title", QStringLiteral("Pressure"), true},
        {"Show", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.value.toString().toStdString());
        Attribute* a = item.attribute(QString::fromLatin1(c.attribute));
        ASSERT_NE(a, nullptr);
        const QVariant before = a->value();
        EXPECT_EQ(a->setValue(c.value), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(a->value(), before);
        }
    }
    EXPECT_EQ(item.attribute(QStringLiteral("Count"))->toInt(), 10);
    EXPECT_EQ(item.attribute(QStringLiteral("Offset"))->toDVect(), kavoro::DVect(1, -2, 3));
    EXPECT_EQ(item.attribute(QStringLiteral("Nothing")), nullptr);
}

TEST(Attributes, AChangeIsAnnouncedOnceAndRegeneratesTheItem) {
    Settings item;
    // Regenerating first clears the flag. If it were still set, the last check of this test would
    // pass without any change having happened. The spies are attached afterwards, so they count
    // only what setValue causes.
    item.regenerate();
    ASSERT_FALSE(item.needsRegeneration());
    Attribute* size = item.attribute(QStringLiteral("Size"));
    QSignalSpy values(size, &Attribute::valueChanged);
    QSignalSpy changed(&item, &Entity::changed);
    QSignalSpy regenerate(&item, &PlotItem::regenerateRequired);
    size->setValue(1.25);
    size->setValue(1.25);  // the same value again: nothing
    ASSERT_EQ(values.count(), 1);
    EXPECT_DOUBLE_EQ(values.first().first().toDouble(), 1.25);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(regenerate.count(), 1);
    EXPECT_TRUE(item.needsRegeneration());
}

// Whether a setting's row shows is no value: it is announced once per change, and neither
// changes the item nor asks for a regeneration.
TEST(Attributes, ShowingARowIsAnnouncedButChangesNothing) {
    Settings item;
    item.regenerate();
    Attribute* size = item.attribute(QStringLiteral("Size"));
    ASSERT_TRUE(size->isShown());
    QSignalSpy shown(size, &Attribute::shownChanged);
    QSignalSpy changed(&item, &Entity::changed);
    // The second identical call must stay silent, so the count is 1 here and reaches 2 only when
    // the row is shown again.
    size->setShown(false);
    size->setShown(false);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_FALSE(shown.first().first().toBool());
    EXPECT_FALSE(size->isShown());
    size->setShown(true);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(item.needsRegeneration());
}

TEST(Attributes, ValuesTravelThroughTheItemsBlockAndToClones) {
    Settings item;
    // Each value differs from its default in the constructor, for example Count 7 instead of 3. A
    // value that was not carried over would otherwise go unnoticed, since a new item starts with
    // the same defaults. The colour has an alpha of 40 so that transparency has to travel too.
    item.attribute(QStringLiteral("Show"))->setValue(false);
    item.attribute(QStringLiteral("Count"))->setValue(7);
    item.attribute(QStringLiteral("Size"))->setValue(1.5);
    item.attribute(QStringLiteral("Title"))->setValue(QStringLiteral("Fluid pressure"));
    item.attribute(QStringLiteral("Style"))->setValue(1);
    item.attribute(QStringLiteral("Colour"))->setValue(QVariant::fromValue(QColor(10, 20, 30, 40)));
    item.attribute(QStringLiteral("Offset"))->setValue(QVariant::fromValue(kavoro::DVect(1.5, -2, 1e-9)));
    const QByteArray bytes = saved(item);

    Settings read;
    restore(read, bytes);
    std::unique_ptr<PlotItem> copy(item.clone(nullptr));
    // Two separate routes are compared with the source: one item filled from the stream, the other
    // made by clone without any stream. The list holds plain pointers; the unique_ptr keeps owning
    // the clone.
    const std::vector<const PlotItem*> others = {&read, copy.get()};
    for (const PlotItem* other : others)
        for (const Attribute* a : item.attributes()) {
            SCOPED_TRACE(a->name().toStdString());
            const Attribute* b = other->attribute(a->name());
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->kind(), a->kind());
            // Vectors and colours are compared through their typed getters, so the types' own
            // equality decides and not the way QVariant compares the values it holds.
            if (a->kind() == Attribute::Vector) {
                EXPECT_EQ(b->toDVect(), a->toDVect());
            } else if (a->kind() == Attribute::Color) {
                EXPECT_EQ(b->toColor(), a->toColor());
            } else {
                EXPECT_EQ(b->value(), a->value());
            }
        }
    // Written again, the read item gives the same bytes.
    EXPECT_EQ(saved(read), bytes);
}

// The byte offset of the value of the attribute "Count" inside a saved block of Settings.
qsizetype countValueOffset(const QByteArray& bytes) {
    // Builds the bytes that precede the value, the name and then the kind as a 32-bit number, and
    // looks for them in the block. For "Count" that is 4 bytes of length, 10 of UTF-16 text and 4
    // of kind, so the value starts 18 bytes after the match. The result is -1 if nothing matches,
    // which the caller's assertion catches.
    QByteArray name;
    QDataStream s(&name, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    s << QStringLiteral("Count") << qint32(Attribute::Int);
    const qsizetype at = bytes.indexOf(name);
    return at < 0 ? -1 : at + name.size();
}

TEST(Attributes, DamagedOrOutOfRangeValuesLeaveTheItemUnchanged) {
    Settings written;
    // The block holds Size 1.0 while each item under test is set to 0.25. A restore that assigned
    // values while still reading could leave 1.0 behind.
    written.attribute(QStringLiteral("Size"))->setValue(1.0);
    const QByteArray good = saved(written);
    const qsizetype count = countValueOffset(good);
    ASSERT_GT(count, 0);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // QByteArray shares its data until one copy is written to, so changing a byte in this copy
    // leaves the good block intact for the next one.
    QByteArray outOfRange = good;
    // QDataStream writes big-endian by default, so the lowest byte of the 32-bit value is the
    // fourth: 00 00 00 03 becomes 00 00 00 63.
    outOfRange[count + 3] = char(99);  // Count 99, above its maximum 10
    QByteArray unknownKind = good;
    // The byte just before the value is the lowest byte of the attribute's kind.
    unknownKind[count - 1] = char(42);
    QByteArray hugeCount = good;
    // The attribute count follows the label; make it larger than the block can hold.
    const qsizetype countAt = good.indexOf(QByteArray::fromHex("00000007"));
    ASSERT_GT(countAt, 0);
    // Changing the highest byte turns 7 into 0x7f000007, about 2.1 billion, which is still
    // positive as a signed number.
    hugeCount[countAt] = char(0x7f);
    const Case cases[] = {
        {"value out of range", outOfRange},
        {"unknown attribute type", unknownKind},
        {"attribute count beyond the data", hugeCount},
        {"cut short", good.left(good.size() - 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item for each case, so that one failed restore cannot influence the next.
        Settings item;
        item.attribute(QStringLiteral("Size"))->setValue(0.25);
        EXPECT_THROW(restore(item, c.bytes), kavoro::Exception);
        EXPECT_DOUBLE_EQ(item.attribute(QStringLiteral("Size"))->toDouble(), 0.25);
        EXPECT_EQ(item.attribute(QStringLiteral("Count"))->toInt(), 3);
    }
}

}  // namespace attribute_test
