// Tables as functions of x, their points, text file and listing, and the table list's
// look-ups, notices and archive.
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/textstream.h"
#include "store/tablelist.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kavoro::Vector2;
using kavoro3d::Table;
using kavoro3d::TableList;

Vector2<double> pt(double x, double y) { return Vector2<double>(x, y); }

QVector<Vector2<double>> points(std::initializer_list<std::pair<double, double>> list) {
    QVector<Vector2<double>> out;
    for (const auto& [x, y] : list) out.append(pt(x, y));
    return out;
}

// Each expected pair follows from the triangle (0,0), (1,10), (2,0). At 1.5 the value is 10 - 10 *
// 0.5 = 5 with slope -10, and at 7 the last y, 0, holds with slope 0.
TEST(TableTest, ValuesAndSlopesArePiecewiseLinearAndConstantBeyondTheEnds) {
    Table t;
    for (const auto& p : points({{0, 0}, {1, 10}, {2, 0}})) t.add(p);
    struct Case {
        double x, value, slope;
    };
    // The slope at an inner point is the segment's to its right; at the last point 0.
    for (const Case& c : {Case{0.5, 5, 10}, Case{-3, 0, 0}, Case{7, 0, 0}, Case{1, 10, -10}, Case{2, 0, 0},
                          Case{1.5, 5, -10}, Case{0, 0, 10}}) {
        EXPECT_DOUBLE_EQ(t.getValue(c.x), c.value) << c.x;
        EXPECT_DOUBLE_EQ(t.getSlope(c.x), c.slope) << c.x;
    }
    // With one point there is no interval to interpolate in, so its y answers for x below, at and
    // above it.
    Table one;
    one.add(pt(4, 7));
    for (double x : {-1.0, 4.0, 9.0}) {
        EXPECT_EQ(one.getValue(x), 7.0);
        EXPECT_EQ(one.getSlope(x), 0.0);
    }
    Table empty;
    EXPECT_EQ(empty.getValue(1.0), 0.0);
    EXPECT_EQ(empty.getSlope(1.0), 0.0);
    // Valid indices here are 0 to 2. The (0, 0) answered at 3 differs from the last point (2, 0),
    // so an index past the end is not clamped to the last point.
    EXPECT_EQ(t.get(-1), pt(0, 0));
    EXPECT_EQ(t.get(3), pt(0, 0));
    // The arguments run low x, high x, low y, high y. An empty table gives the inverted extremes,
    // lows at the largest double and highs at its negative.
    EXPECT_EQ(t.getTableExtent(), kavoro::Rectangle<double>(0, 2, 0, 10));
    constexpr double big = std::numeric_limits<double>::max();
    EXPECT_EQ(empty.getTableExtent(), kavoro::Rectangle<double>(big, -big, big, -big));
}

// Equal abscissae: the search stops at the last of them; a NaN x answers from where the
// last search ended, the mean of an interval of equal abscissae with the largest slope.
TEST(TableTest, EqualAbscissaeAndNanAnswerFromTheLastOfThem) {
    Table t;
    // put() at an index equal to the current size extends the table, so these two calls build it
    // from empty.
    t.put(0, pt(1, 5));
    t.put(1, pt(1, 9));
    EXPECT_EQ(t.getValue(1), 9.0);
    EXPECT_EQ(t.getValue(0), 5.0);
    t.add(pt(3, 0));
    EXPECT_EQ(t.getValue(1), 9.0);
    // Halfway between (1, 9) and (3, 0) gives 4.5; starting from the earlier point (1, 5) would
    // give 2.5.
    EXPECT_EQ(t.getValue(2), 4.5);
    // The order of calls matters from here on: getValue() remembers where its search ended, and
    // comparisons with NaN are false, so a NaN lookup stays at the place the previous call left.
    t.getValue(0); // the search ends below the first point
    EXPECT_EQ(t.getValue(std::nan("")), 5.0);
    t.getValue(5); // at the last point
    EXPECT_EQ(t.getValue(std::nan("")), 0.0);
    t.getValue(1.5); // inside (1, 9)-(3, 0)
    EXPECT_TRUE(std::isnan(t.getValue(std::nan(""))));
    // Moved under the cursor, the interval's abscissae become equal.
    Table pair;
    for (const auto& p : points({{0, 0}, {1, 10}, {2, 0}})) pair.add(p);
    // This lookup leaves the search in the interval (0,0)-(1,10) and has to come before putx().
    // Moving the second point to x = 0 then makes the interval zero wide, and the value is (0 +
    // 10) / 2 = 5.
    pair.getValue(0.5);
    pair.putx(1, 0);
    EXPECT_EQ(pair.getValue(std::nan("")), 5.0);
    EXPECT_EQ(pair.getSlope(std::nan("")), std::numeric_limits<double>::max());
}

TEST(TableTest, InsertKeepsAscendingXAndReplacesAPointAtTheSameX) {
    Table t;
    // The order covers an insertion into an empty table, two at the front, one in the middle and
    // one at the end.
    for (const auto& p : points({{2, 20}, {0, 0}, {1, 10}, {3, 30}, {-1, -10}})) t.insert(p);
    EXPECT_EQ(t.getAll(), points({{-1, -10}, {0, 0}, {1, 10}, {2, 20}, {3, 30}}));
    t.insert(pt(1, 11));
    t.insert(pt(-1, -11));
    EXPECT_EQ(t.getAll(), points({{-1, -11}, {0, 0}, {1, 11}, {2, 20}, {3, 30}}));
    // The y values now run from -11 to 30, and 30 is the largest in size.
    EXPECT_EQ(t.magnitude(), 30.0);
    Table u;
    // Unlike insert(), add() appends wherever x falls, so 5 stays after 10 until sort() is called.
    for (const auto& p : points({{0, 0}, {10, 0}, {5, 1}})) u.add(p);
    EXPECT_EQ(u.getAll(), points({{0, 0}, {10, 0}, {5, 1}}));
    u.sort();
    EXPECT_EQ(u.getAll(), points({{0, 0}, {5, 1}, {10, 0}}));
    u.setName("kept");
    u.clear();
    EXPECT_EQ(u.getSize(), 0);
    EXPECT_EQ(u.getName(), "kept");
    EXPECT_EQ(u.magnitude(), 0.0);
}

QString written(const Table& t) {
    QString text;
    QTextStream s(&text);
    t.write(s);
    s.flush();
    return text;
}

void readInto(Table& t, const QByteArray& bytes) {
    QBuffer buffer;
    // QBuffer ignores setData() while it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream s(&buffer);
    t.read(s);
}

TEST(TableTest, TheTextFileWritesAndReadsBack) {
    Table ramp;
    ramp.setName("ramp");
    ramp.add(pt(0, 0));
    ramp.add(pt(1, 2.5));
    const QString text = written(ramp);
    // The second line holds the point count and the step. A step of 0.0 means that each following
    // line carries both x and y.
    EXPECT_EQ(text, "ramp\n2 0.0\n 0.00000000e+00  0.00000000e+00\n 1.00000000e+00  2.50000000e+00\n");
    Table back;
    readInto(back, text.toLatin1());
    EXPECT_EQ(back.getName(), "ramp");
    // Exact equality holds because 0, 1 and 2.5 survive the eight written decimals; a value
    // needing more digits would come back rounded.
    EXPECT_EQ(back.getAll(), ramp.getAll());
    EXPECT_EQ(written(back), text);

    // A step gives the abscissae; points are appended to those held; commas separate too.
    Table stepped;
    stepped.add(pt(-5, -5));
    // With count 3 and step 0.5 the file holds only y values, and x runs 0, 0.5, 1 from zero, not
    // onward from the -5 already held.
    readInto(stepped, "steps\n3, 0.5\n1\t2\r\n3\n");
    EXPECT_EQ(stepped.getName(), "steps");
    EXPECT_EQ(stepped.getAll(), points({{-5, -5}, {0, 1}, {0.5, 2}, {1, 3}}));
}

TEST(TableTest, ABadWordIsAFormatError) {
    // In turn: a count that is no number, a step that is no number, a second point without y, a
    // NaN y, no header line, and a step whose third abscissa, 2 * 1e308, overflows a double.
    for (const char* bytes : {"bad\nx 0.0\n", "bad\n2 zero\n1 1\n", "bad\n2 0.0\n1 1\n2\n", "bad\n2 0.0\n1 nan 2 2\n",
                              "bad\n", "bad\n3 1e308\n1 2 3\n"}) {
        Table t;
        try {
            readInto(t, bytes);
            // ADD_FAILURE() records the failure without leaving the loop, so the remaining inputs
            // are still tried.
            ADD_FAILURE() << "read " << bytes;
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), "Format error reading file.") << bytes;
        }
        EXPECT_EQ(t.getName(), "bad"); // the name was read before the error
    }
}

TEST(TableTest, TheListingShowsEachPointInScientificNotation) {
    Table t(3);
    t.setName("ramp");
    t.add(pt(1, -2.5));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    kavoro::TextStream s;
    s.setDevice(&buffer);
    t.print(s);
    s.flush();
    // Entries are numbered from 1, although get() counts from 0. A positive number keeps a blank
    // where the minus sign would stand, which keeps the columns aligned.
    EXPECT_EQ(QString::fromLatin1(buffer.data()), "Table 3\\ramp\n"
                                                  " Entry         X               Y\n"
                                                  " -----  --------------- ---------------\n"
                                                  "     1 ( 1.00000000e+00,-2.50000000e+00)\n");
}

class TableListTest : public ::testing::Test {
protected:
    // Declared before the list, the manager is built first and destroyed last, so it exists for as
    // long as the tables that take notices from it.
    kavoro3d::NoticeManager notices;
    TableList list;
};

TEST_F(TableListTest, TablesAreFoundOrMadeByIdAndByNameWithoutCase) {
    EXPECT_EQ(list.getFirst(), nullptr);
    EXPECT_EQ(list.lookupOrCreateWithID(7)->getID(), 7u);
    EXPECT_EQ(list.getNextID(), 8u);
    Table* pressure = list.lookupOrCreateWithName("Pressure");
    EXPECT_EQ(pressure->getID(), 8u);
    EXPECT_EQ(list.lookupOrCreateWithID(3)->getID(), 3u);
    // Asking for the lower id 3 does not pull the next id back; it stays one above the highest, 8.
    EXPECT_EQ(list.getNextID(), 9u);
    EXPECT_EQ(list.lookupWithName("PRESSURE"), pressure);
    EXPECT_EQ(list.findWithName("PRESSURE", Qt::CaseSensitive), nullptr);
    EXPECT_EQ(list.lookupOrCreateWithName("pressure"), pressure);
    EXPECT_EQ(pressure->getName(), "Pressure");
    // Tables keep the order of their creation, so 7 remains first although 3 has a lower id.
    EXPECT_EQ(list.lookupWithID(7), list.getFirst());
    EXPECT_EQ(list.lookupWithID(4), nullptr);
    EXPECT_EQ(list.size(), 3u);
    // An empty name finds the first table without one.
    EXPECT_EQ(list.lookupOrCreateWithName(""), list.getFirst());
}

TEST_F(TableListTest, ATableNoticeIsNamedAfterItsIdAndTaggedByChanges) {
    Table* t = list.lookupOrCreateWithID(12);
    const unsigned n = t->getNotice();
    EXPECT_EQ(notices.find("table 12"), n);
    EXPECT_EQ(t->getNotice(), n);
    // notify() clears the tags left by creating the table, so the tag seen below can only come
    // from add().
    notices.notify();
    EXPECT_FALSE(notices.isAnyTagged());
    t->add(pt(1, 1));
    EXPECT_TRUE(notices.isAnyTagged());
}

TEST_F(TableListTest, ARestoreReplacesTheTablesWithTheSavedOnesAndSavesTheSameBytes) {
    Table* a = list.lookupOrCreateWithName("a");
    a->insert(pt(1, 100));
    a->insert(pt(0, -3));
    list.lookupOrCreateWithID(5);
    kavoro::StateArchive save;
    list.archive(save);
    const QByteArray bytes = save.bytes();

    list.clear();
    // A table that is not in the archive is present before the restore, so the size of 2 below
    // shows that it was dropped rather than merged.
    list.lookupOrCreateWithName("other")->add(pt(9, 9));
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    {
        kavoro::StateArchive restore(in);
        // A restore calls archive() twice on the same archive, once to read and once between
        // remap() and endRemap(); both calls must reach the same list.
        list.archive(restore);
        restore.remap();
        list.archive(restore);
        restore.endRemap();
    }
    ASSERT_EQ(list.size(), 2u);
    const Table* first = list.getFirst();
    EXPECT_EQ(first->getName(), "a");
    EXPECT_EQ(first->getAll(), points({{0, -3}, {1, 100}}));
    EXPECT_EQ(first->magnitude(), 100.0);
    EXPECT_EQ(first->getNextTable()->getID(), 5u);
    EXPECT_EQ(first->getNextTable()->getSize(), 0);
    EXPECT_EQ(list.getNextID(), 6u);
    kavoro::StateArchive again;
    list.archive(again);
    EXPECT_EQ(again.bytes(), bytes);
}

TEST_F(TableListTest, ARestoreIntoAnEmptyListTagsTheListsNotice) {
    list.lookupOrCreateWithName("a")->add(pt(1, 2));
    kavoro::StateArchive save;
    list.archive(save);
    list.clear();
    // This comes after clear() so that a tag from emptying the list cannot be mistaken for one set
    // by the restore.
    notices.notify();
    QBuffer in;
    in.setData(save.bytes());
    in.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(in);
    // The restored tables enter without the membership hook, which would tag the notice.
    list.archive(restore);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(notices.isAnyTagged());
}

} // namespace
