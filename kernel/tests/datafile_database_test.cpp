// Navigation through a parsed file and the conversions of item values.

#include "datafiletesting.h"

#include <gtest/gtest.h>

namespace datafile_database_test {

using namespace voduzavavedur;
using datafiletesting::parseDocument;
using kavoro::DVect;

// One table holds the shapes the navigation tests need: a group with an attribute, two items that
// share the name "x", and items with and without a type. The "T" and "z" looked up below are
// absent from it, so changing a name here changes which lookups are meant to miss.
const QByteArray navigationDocument(
    "<VERivaderad version=\"2.0.0\">"
    "<table name=\"t\"><group name=\"g\" prototype=\"yes\"/><item name=\"x\" type=\"int\">1</item>"
    "<item name=\"x\">2</item><item name=\"y\">3</item></table>"
    "</VERivaderad>");

TEST(DataBaseNavigation, TheRootHasNoParentAndNoSibling) {
    auto db = parseDocument(navigationDocument);
    // A failed move leaves the position alone: after both refusals the name read is still the
    // root's, and the child "t" can still be entered.
    EXPECT_FALSE(db->goParent());
    EXPECT_FALSE(db->goNext());
    QString name;
    db->getName(name);
    EXPECT_EQ(name, QStringLiteral("VERivaderad"));
    EXPECT_TRUE(db->goChild(QStringLiteral("t")));
    EXPECT_TRUE(db->goParent());
    EXPECT_FALSE(db->goParent());
}

TEST(DataBaseNavigation, ChildrenAreFoundByExactNameAndVisitedOnceByNext) {
    auto db = parseDocument(navigationDocument);
    ASSERT_TRUE(db->goChild(QStringLiteral("t")));
    // The table is "t", so "T" misses, and the path shows the position unmoved. The path leaves
    // the root element out.
    EXPECT_FALSE(db->goChild(QStringLiteral("T")));
    EXPECT_EQ(db->currentPath(), QStringLiteral("t"));

    // Two children share a name: the first is entered.
    ASSERT_TRUE(db->goChild(QStringLiteral("x")));
    QString value, type;
    db->getValue(value);
    db->getType(type);
    EXPECT_EQ(value, QStringLiteral("1"));
    EXPECT_EQ(type, QStringLiteral("int"));
    db->goParent();

    // Reading, then moving on until the move fails, visits each child once and ends on the first.
    ASSERT_TRUE(db->goChild(QStringLiteral("g")));
    QStringList visited;
    // The loop reads before it moves because the failing goNext goes back to the first child;
    // testing the move first would skip "g".
    do {
        QString n;
        db->getName(n);
        visited << n;
    } while (db->goNext());
    EXPECT_EQ(visited, (QStringList{QStringLiteral("g"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y")}));
    QString first;
    db->getName(first);
    EXPECT_EQ(first, QStringLiteral("g"));

    // The template row's attribute is found like an element.
    EXPECT_TRUE(db->goChild(QStringLiteral("prototype")));
    // The attribute was entered as a child of "g", which is where the failed goNext above left the
    // position.
    db->getType(type);
    EXPECT_EQ(type, QStringLiteral("attribute"));
}

TEST(DataBaseNavigation, ItemsAreReadWithoutMoving) {
    auto db = parseDocument(navigationDocument);
    db->goChild(QStringLiteral("t"));
    // Both outputs start with a marker, so a miss that cleared or set either of them would show.
    QString value = QStringLiteral("untouched"), type = QStringLiteral("untouched");
    EXPECT_FALSE(db->getItem(QStringLiteral("z"), value, type));
    EXPECT_EQ(value, QStringLiteral("untouched"));
    EXPECT_TRUE(db->getItem(QStringLiteral("y"), value, type));
    EXPECT_EQ(value, QStringLiteral("3"));
    // The item "y" has no type attribute in the document, and its type then reads as "double".
    EXPECT_EQ(type, QStringLiteral("double"));
    EXPECT_EQ(db->currentPath(), QStringLiteral("t"));
}

TEST(DataBaseConversions, NumbersFlagsAndVectors) {
    DataBase db;
    db.setSourceName(QStringLiteral("model.xml"));
    auto item = [](const char* text) {
        Data d(QStringLiteral("v"), KW::kDouble, QString::fromLatin1(text));
        d.line = 4;
        return d;
    };
    const struct {
        const char* text;
        double value;
    } numbers[] = {{"1.5E+9", 1.5e9}, {" 7.0e-4 ", 7e-4}, {"", 0}, {"-3", -3}};
    // The comparison is exact. It holds when the text and the literal are rounded to the same
    // double, so a conversion that loses the last digit fails here.
    for (const auto& c : numbers) EXPECT_EQ(db.toDouble(item(c.text)), c.value) << c.text;
    // A whole number may carry a zero fraction, as the editors write some of them.
    const struct {
        const char* text;
        int value;
    } wholes[] = {{"10", 10}, {"10.0", 10}, {"0.0", 0}, {"", 0}, {"-3", -3}};
    for (const auto& c : wholes) EXPECT_EQ(db.toInt(item(c.text)), c.value) << c.text;
    EXPECT_EQ(db.toShort(item("-1")), -1);
    EXPECT_EQ(db.toUInt(item("4")), 4u);
    // An empty component counts as 0 and is no error, and a single number fills the first
    // component: "2" gives (2, 0, 0).
    EXPECT_EQ(db.toVect3(item("1,,3")), DVect(1, 0, 3));
    EXPECT_EQ(db.toVect3(item("2")), DVect(2, 0, 0));
    // Errors collect in the DataBase object, so this one check covers each conversion made above
    // it.
    EXPECT_TRUE(db.valueErrors().isEmpty()) << db.valueErrors().join(QLatin1Char('\n')).toStdString();

    // Only the exact text "yes" is true; other texts are no error.
    for (const char* text : {"Yes", "true", "no", "", "1"}) EXPECT_FALSE(DataBase::toBool(item(text))) << text;
    EXPECT_TRUE(DataBase::toBool(item("yes")));
    EXPECT_TRUE(db.valueErrors().isEmpty());
}

TEST(DataBaseConversions, AValueOfTheWrongKindReadsAsZeroAndIsNamed) {
    DataBase db;
    db.setSourceName(QStringLiteral("model.xml"));
    auto item = [](const char* text) {
        Data d(QStringLiteral("spacing"), KW::kDouble, QString::fromLatin1(text));
        d.line = 12;
        return d;
    };
    EXPECT_EQ(db.toDouble(item("abc")), 0.0);
    EXPECT_EQ(db.toInt(item("2.5")), 0);
    // 40000 does not fit a short, whose largest value is 32767. The result is 0 and an error, not
    // a wrapped -25536.
    EXPECT_EQ(db.toShort(item("40000")), 0);
    EXPECT_EQ(db.toUInt(item("-1")), 0u);
    // The unreadable component becomes 0 while its neighbours keep their values.
    EXPECT_EQ(db.toVect3(item("1,b,3")), DVect(1, 0, 3));
    // The number is taken from the item's name here: the value "2" is readable, yet the result is
    // 0 because "0.6x" is not.
    Data calibration(QStringLiteral("0.6x"), KW::kDouble, QStringLiteral("2"));
    calibration.line = 13;
    EXPECT_EQ(db.nameToDouble(calibration), 0.0);
    // The list is compared whole, so the messages must come in the order of the calls above, one
    // for each bad value.
    const QStringList expected{
        QStringLiteral("File 'model.xml', line 12: item 'spacing' holds 'abc', which is not a number."),
        QStringLiteral("File 'model.xml', line 12: item 'spacing' holds '2.5', which is not a whole number."),
        QStringLiteral("File 'model.xml', line 12: item 'spacing' holds '40000', which is not a whole number from -32768 to 32767."),
        QStringLiteral("File 'model.xml', line 12: item 'spacing' holds '-1', which is not a whole number of 0 or more."),
        QStringLiteral("File 'model.xml', line 12: item 'spacing' holds '1,b,3', which is not three numbers separated by commas."),
        QStringLiteral("File 'model.xml', line 13: the item name '0.6x' is not a number."),
    };
    EXPECT_EQ(db.valueErrors(), expected);
}

TEST(DataBaseConversions, ManyBadValuesAreCountedBeyondTheListedOnes) {
    DataBase db;
    const Data bad(QStringLiteral("v"), KW::kDouble, QStringLiteral("x"));
    // Of the 130 failures the first 100 are listed in full and one closing line counts the other
    // 30, hence 101 entries.
    for (int i = 0; i < 130; ++i) db.toDouble(bad);
    const QStringList errors = db.valueErrors();
    ASSERT_EQ(errors.size(), 101);
    // Neither a source name nor a line was set on these objects, so the message starts with "Line
    // ?".
    EXPECT_EQ(errors.first(), QStringLiteral("Line ?: item 'v' holds 'x', which is not a number."));
    EXPECT_EQ(errors.last(), QStringLiteral("30 further values are not numbers where one is needed."));
}

TEST(DataBaseConversions, PointsAndHistoryTypeNames) {
    EXPECT_EQ(parseVertex(QStringLiteral("1.5,2,3.25")), DVect(1.5, 2, 3.25));
    // As a free function parseVertex takes no DataBase to collect errors in; the unreadable
    // component is 0 just like an empty one.
    EXPECT_EQ(parseVertex(QStringLiteral("1,a,3")), DVect(1, 0, 3));
    EXPECT_EQ(parseVertex(QStringLiteral("1,,3")), DVect(1, 0, 3));
    EXPECT_EQ(parseVertex(QStringLiteral("4")), DVect(4, 0, 0));

    const struct {
        const char* name;
        History::HistType type;
    } names[] = {
        {"x-velocity", History::XVelocity},      {"Fluid Pressure", History::FluidPressure},
        {"calibration force", History::CalibrationForce}, {"microcrack area", History::FractureArea},
        {"fracture area", History::FractureArea}, {"stage volume", History::StageVolume},
        {" fluid pressure", History::NoType},    {"", History::NoType},
    };
    // Two names may stand for one type, as both area names do, and a leading blank is not trimmed:
    // " fluid pressure" gives NoType.
    for (const auto& n : names) EXPECT_EQ(historyTypeFromName(QLatin1String(n.name)), n.type) << n.name;
}

}  // namespace datafile_database_test
