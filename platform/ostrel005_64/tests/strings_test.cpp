/*
 * Checks the helpers that turn values into padded text, parse numbers strictly, match abbreviated
 * keywords and read lines and words from a QDataStream. The parsing and matching tests run a table
 * of cases through one loop, so a new rule is covered by adding a row. The reading tests put raw
 * bytes in a file or buffer and call the readers in sequence. Each call continues where the last
 * one stopped, so the order of the checks is part of the test. At the end of the data both readers
 * are expected to give an empty text.
 */
#include "ostrel005_64/strings.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <limits>

using namespace kavoro;

// A positive width pads on the left and a negative one on the right. A fill of '0' goes between
// the sign and the digits, while another fill goes before the sign: -42 at width 5 gives "-0042"
// with '0' but "##-42" with '#'.
TEST(ToQString, NumbersArePaddedToTheWidth) {
    EXPECT_EQ(toQString(42), "42");
    EXPECT_EQ(toQString(42, 5), "   42");
    EXPECT_EQ(toQString(-42, 5, QLatin1Char('0')), "-0042");
    EXPECT_EQ(toQString(-42, 5, QLatin1Char('#')), "##-42");
    EXPECT_EQ(toQString(42, -5), "42   ");
    EXPECT_EQ(toQString(123456, 3), "123456"); // never truncated
    // The smallest qint64 has no positive counterpart, so formatting that negates the value first
    // would overflow here.
    EXPECT_EQ(toQString(std::numeric_limits<qint64>::min()), "-9223372036854775808");
    EXPECT_EQ(toQString(std::numeric_limits<quint64>::max(), 22), "  18446744073709551615");
    EXPECT_EQ(toQString(4000000000u), "4000000000");
    EXPECT_EQ(toQString(2.5), "2.5");
    // Without a format the real is given to six significant digits: "0.333333" has eight
    // characters, so width 10 adds two blanks.
    EXPECT_EQ(toQString(1.0 / 3.0, 10), "  0.333333");
    EXPECT_EQ(toQString(1234.5678, 12, 'e', 3), "   1.235e+03");
    EXPECT_EQ(toQString(0.5, 6, 'f', 2, QLatin1Char('*')), "**0.50");
    EXPECT_EQ(toQString(-0.5, -7, 'f', 2), "-0.50  ");
}

// The choices are one text with a comma, the word for true first. The width applies to the word
// picked: false with "yes,no" and width 4 gives "no" after two blanks.
TEST(ToQString, BoolsPickTheirChoiceAndTextsPad) {
    EXPECT_EQ(toQString(true), "on");
    EXPECT_EQ(toQString(false), "off");
    EXPECT_EQ(toQString(false, "yes,no", 4), "  no");
    EXPECT_EQ(toQString(true, "true,false", -6), "true  ");
    EXPECT_EQ(toQString(QString("abc")), "abc");
    EXPECT_EQ(toQString(QString("Name"), -10), "Name      ");
    // A literal turns into a bool by a built-in conversion, which C++ ranks above the class
    // conversion to QString, so overloads must take literals directly to keep them out of the bool
    // one.
    EXPECT_EQ(toQString("Name", 6, QLatin1Char('.')), "..Name"); // a literal is text, not a bool
    // The second argument is the largest length kept, counted from the front; a shorter text comes
    // back as it is.
    EXPECT_EQ(clip("keywordlong", 7), "keyword");
    EXPECT_EQ(clip("key", 7), "key");
}

// Runs each text through all four integer parsers, so that the limits of one type are checked
// against the others.
TEST(NumberTests, IntegersOfEachType) {
    struct Case {
        QString text;
        // The four answers are independent: 2147483648 is one too large for int but fits the other
        // three types.
        bool isInt, isLong, isUInt, isULong;
        qint64 value; // the unsigned types expect its bits read as unsigned
    };
    // Blanks around the number are allowed, blanks inside it are not. The signed parsers take a
    // sign; the unsigned ones refuse it even where the value would fit, as in "+7" and "-0".
    // Leading zeros do not mean octal, so "007" is 7.
    const Case cases[] = {
        {"10", true, true, true, true, 10},
        {"   10", true, true, true, true, 10},
        {"\t-7 ", true, true, false, false, -7},
        {"+7", true, true, false, false, 7},
        {"007", true, true, true, true, 7},
        {"2147483647", true, true, true, true, 2147483647},
        {"-2147483648", true, true, false, false, -2147483648LL},
        {"2147483648", false, true, true, true, 2147483648LL},
        {"4294967295", false, true, true, true, 4294967295LL},
        {"4294967296", false, true, false, true, 4294967296LL},
        {"9223372036854775807", false, true, false, true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", false, true, false, false, std::numeric_limits<qint64>::min()},
        // 2^63, written as the qint64 whose bits give it as unsigned
        {"9223372036854775808", false, false, false, true, std::numeric_limits<qint64>::min()},
        {"18446744073709551616", false, false, false, false, 0},
        {"-0", true, true, false, false, 0},
        {"", false, false, false, false, 0},
        {"   ", false, false, false, false, 0},
        {"-", false, false, false, false, 0},
        {"1.5", false, false, false, false, 0},
        {"1e3", false, false, false, false, 0},
        {"12abc", false, false, false, false, 0},
        {"1 2", false, false, false, false, 0},
        {"0x10", false, false, false, false, 0},
        {"- 5", false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const std::string label = c.text.toStdString();
        // No row expects 99 as a parsed value, so a result that is still 99 shows that the parser
        // did not write to it.
        int i = 99;
        qint64 l = 99;
        unsigned u = 99;
        quint64 ul = 99;
        EXPECT_EQ(isInt(c.text, &i), c.isInt) << label;
        EXPECT_EQ(isLong(c.text, &l), c.isLong) << label;
        EXPECT_EQ(isUInt(c.text, &u), c.isUInt) << label;
        EXPECT_EQ(isULong(c.text, &ul), c.isULong) << label;
        EXPECT_EQ(i, c.isInt ? c.value : 99) << label; // untouched on failure
        EXPECT_EQ(l, c.isLong ? c.value : 99) << label;
        // The cast loses nothing here: rows with isUInt set hold values of at most 4294967295.
        EXPECT_EQ(u, c.isUInt ? static_cast<unsigned>(c.value) : 99u) << label;
        EXPECT_EQ(ul, c.isULong ? static_cast<quint64>(c.value) : 99u) << label;
    }
    // This is the largest quint64, 2^64 - 1; the table's 18446744073709551616 is one more and must
    // fail.
    quint64 big = 0;
    EXPECT_TRUE(isULong("18446744073709551615", &big));
    EXPECT_EQ(big, std::numeric_limits<quint64>::max());
    EXPECT_TRUE(isInt("5")); // the pointer may be null
}

// Like the integer test, but out-of-range input is treated differently at each end: too large
// fails, too small succeeds with zero.
TEST(NumberTests, Reals) {
    struct Case {
        QString text;
        bool ok;
        double value;
    };
    // Digits on one side of the point are enough, but an exponent needs at least one digit. Range
    // is judged on the whole number and not on its exponent alone: 123456789e301 is about
    // 1.23e309, above the largest double of about 1.8e308, although 1e301 would fit. Words for
    // infinity and NaN, hexadecimal forms and a decimal comma are refused.
    const Case cases[] = {
        {"1", true, 1.0},
        {"  -2.5  ", true, -2.5},
        {"1e-3", true, 1e-3},
        {"1E+3", true, 1000.0},
        {"-.5", true, -0.5},
        {"+2.", true, 2.0},
        {"6.02214076e23", true, 6.02214076e23},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"1e-320", true, 1e-320}, // subnormal
        {"1e-400", true, 0.0},    // below every double: zero
        {"0.0000001e-400", true, 0.0},
        {"1e400", false, 0},
        {"123456789e301", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1.5x", false, 0},
        {"1.5 2", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-Infinity", false, 0},
        {"0x1p3", false, 0},
        {"1,5", false, 0},
        {"--1", false, 0},
    };
    for (const Case& c : cases) {
        double d = 99.0;
        EXPECT_EQ(isDouble(c.text, &d), c.ok) << c.text.toStdString();
        // The comparison is exact, so the parser must give the same double as the compiler does
        // for the literal in the row.
        EXPECT_EQ(d, c.ok ? c.value : 99.0) << c.text.toStdString();
    }
    // Minus zero equals zero under ==, so the table cannot tell them apart and the sign bit is
    // asked for. Starting from 1.0 makes sure that the sign comes from the call.
    double negZero = 1.0;
    EXPECT_TRUE(isDouble("-1e-400", &negZero));
    EXPECT_TRUE(std::signbit(negZero));
}

// The token must be a beginning of the keyword and at least as long as its marked part, which ends
// at '^' or, without that mark, after the leading capitals.
TEST(Match, AbbreviationRules) {
    struct Case {
        QString keyword, token;
        Qt::CaseSensitivity cs;
        bool matches;
    };
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
    // With "maj^or" the shortest token is three letters, so "maj" and "majo" match but "ma" does
    // not. "GEOmetry" needs three letters likewise, while "RANGE" is all capitals and so needs the
    // whole word. The '^' is not part of the word, and an empty token fails even against an empty
    // keyword.
    const Case cases[] = {
        {"maj^or", "maj", ci, true},
        {"maj^or", "majo", ci, true},
        {"maj^or", "major", ci, true},
        {"maj^or", "MAJOR", ci, true},
        {"maj^or", "ma", ci, false},
        {"maj^or", "majors", ci, false},
        {"maj^or", "mbj", ci, false},
        {"maj^or", "maj^", ci, false},
        {"^any", "a", ci, true},
        {"whole^", "whol", ci, false},
        {"whole^", "whole", ci, true},
        {"GEOmetry", "geo", ci, true},
        {"GEOmetry", "geom", ci, true},
        {"GEOmetry", "geometry", ci, true},
        {"GEOmetry", "ge", ci, false},
        {"GEOmetry", "geometric", ci, false},
        {"GEOmetry", "GEOm", cs, true},
        {"GEOmetry", "geom", cs, false},
        {"range", "range", ci, true},
        {"range", "ran", ci, false}, // no mark: whole word only
        {"RANGE", "range", ci, true},
        {"RANGE", "RAN", ci, false},
        {"range", "Range", cs, false},
        {"dipDir", "dip", ci, false}, // starts in lower case: nothing marked
        {"maj^or", "", ci, false},
        {"", "", ci, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match(c.keyword, c.token, c.cs), c.matches)
            << c.keyword.toStdString() << " / " << c.token.toStdString();
}

TEST(ReadLine, WalksTheLinesOfAFile) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The byte 0xe9 is é in Latin-1 and does not form valid UTF-8 here, so this pins how such
    // bytes are read.
    file.write("first line\r\n\nthird \xe9t\xe9\n  last without end");
    file.close();
    // Closing and opening again lets the stream start at the first byte; the object keeps the same
    // temporary file while it lives.
    ASSERT_TRUE(file.open());
    QDataStream stream(&file);
    // Both kinds of line end are removed, the blank line keeps its place, leading blanks stay, and
    // the last line counts without an end.
    const QStringList expected = {"first line", "", QString::fromUtf8("third été"), "  last without end"};
    QStringList got;
    while (!stream.atEnd()) got << readLine(stream);
    EXPECT_EQ(got, expected);
    // A blank line gives an equal answer, so only atEnd() tells a caller that the data is used up.
    EXPECT_EQ(readLine(stream), QString()); // at the end
    EXPECT_TRUE(stream.atEnd());
}

TEST(ReadLine, LimitLeavesTheRestOfALongLine) {
    QByteArray data("abcdefgh\nabcd\r\nxy\n");
    // QBuffer works on the given array, so data must outlive both the buffer and the stream.
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QDataStream stream(&buffer);
    EXPECT_EQ(readLine(stream, 4), "abcd");
    // If the line end stayed behind, the next call would return an empty text instead of "abcd".
    EXPECT_EQ(readLine(stream, 4), "efgh"); // exactly the limit: its line end goes too
    EXPECT_EQ(readLine(stream, 4), "abcd"); // the same with "\r\n"
    EXPECT_EQ(readLine(stream, 4), "xy");
    EXPECT_TRUE(stream.atEnd());
}

TEST(ReadLine, EmptyStreamOrNoDevice) {
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QDataStream stream(&buffer);
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(readLine(stream), QString());
    // A stream without a device must behave like one at its end, so that loops over words stop.
    QDataStream detached;
    EXPECT_EQ(readLine(detached), QString());
    EXPECT_EQ(readWord(detached), QString());
}

// A run of separators counts as one, so ",," yields no empty word between the commas.
TEST(ReadWord, SkipsBlanksLineEndsAndCommas) {
    QByteArray data("  name\r\n1.5,\t-2 ,,x\n\nlast");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QDataStream stream(&buffer);
    QStringList words;
    // The empty text can serve as the end mark because separators are skipped before a word
    // starts.
    for (QString w = readWord(stream); !w.isEmpty(); w = readWord(stream)) words << w;
    EXPECT_EQ(words, QStringList({"name", "1.5", "-2", "x", "last"}));
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(readWord(stream), QString());
}

TEST(ReadWord, MixedWithReadLineAndLimited) {
    QByteArray data("title of table\n  abcdef  12\n");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QDataStream stream(&buffer);
    EXPECT_EQ(readLine(stream), "title of table");
    EXPECT_EQ(readWord(stream, 4), "abcd");
    // The limit splits the word without dropping the rest, which comes back as the next word.
    EXPECT_EQ(readWord(stream), "ef");
    EXPECT_EQ(readWord(stream), "12");
    // The search for a word consumes the line end, which is why the stream is at its end
    // afterwards.
    EXPECT_EQ(readWord(stream), QString()); // only a line end was left
    EXPECT_TRUE(stream.atEnd());
}
