// Keyword matching, the typed readers, the conversions with their standard messages, the
// help on what a command expected, and the delimiter queries of bracketed values.
#include "console.h"

#include "parse/inputstack.h"
#include "parse/parse.h"

#include <limits>

namespace {

using namespace moduletest;
using kavoro3d::Parse;
using RetCode = kavoro::IParse::RetCode;
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
// numeric_limits<double>::min() is the smallest positive normal number, not the most negative one,
// so a reader without limits gets -kDMax as its lower bound.
constexpr double kDMax = std::numeric_limits<double>::max();

class ReadersTest : public ConsoleTest {
protected:
    // Starts a new command of one line.
    void command(const QString& line) {
        parse.clear();
        parse.addTokens(line, nullptr);
    }
    // The message a conversion raises, or "no error".
    template <typename Convert>
    QString messageOf(Convert convert) {
        try {
            convert();
        } catch (const kavoro::Exception& e) {
            return e.message();
        }
        return "no error";
    }
    Parse parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(ReadersTest, KeywordsMatchByPositionSynonymsAndAbbreviation) {
    struct Case {
        const char* list;
        const char* token;
        RetCode code;
        unsigned index;
    };
    // The index is the one-based place of the comma-separated entry; synonyms divided by blanks
    // share it and 0 means no match. An empty entry still counts, so b in "a,,b" gives 3. A caret
    // or leading capitals mark the shortest abbreviation: majo passes for maj^or, ge is too short
    // for GEOmetry. The first entry that fits wins, so ran gives 1 in "RANge,ran" but 2 in
    // "range,ran", where range has no abbreviation.
    const Case cases[] = {
        {"true yes on,false no off", "no", kavoro::IParse::Ok, 2},
        {"true yes on,false no off", "maybe", kavoro::IParse::BadConversion, 0},
        {"true yes on,false no off", "?", kavoro::IParse::BadConversion, 0},
        {"a,,b", "b", kavoro::IParse::Ok, 3},
        {"", "x", kavoro::IParse::BadConversion, 0},
        {"  one   two  ,three ", "two", kavoro::IParse::Ok, 1},
        {"apply -force", "-force", kavoro::IParse::Ok, 1},
        {"maj^or,minor", "majo", kavoro::IParse::Ok, 1},
        {"RANge,ran", "ran", kavoro::IParse::Ok, 1},
        {"range,ran", "ran", kavoro::IParse::Ok, 2},
        {"GEOmetry", "geom", kavoro::IParse::Ok, 1},
        {"GEOmetry", "ge", kavoro::IParse::BadConversion, 0},
    };
    for (const Case& c : cases) {
        command(c.token);
        unsigned index = 0;
        EXPECT_EQ(parse.isKeyword(c.list, &index), c.code) << c.list << " / " << c.token;
        EXPECT_EQ(index, c.index) << c.list << " / " << c.token;
        EXPECT_EQ(parse.isToken(), c.code != kavoro::IParse::Ok) << c.list << " / " << c.token;
    }
    command("");
    EXPECT_EQ(parse.isKeyword("a,b", nullptr), kavoro::IParse::Missing);
    // Under the case rule an upper-case token no longer selects a lower-case keyword.
    settings->setCaseSensitivity(true);
    command("APPLY");
    EXPECT_EQ(parse.isKeyword("apply", nullptr), kavoro::IParse::BadConversion);
}

TEST_F(ReadersTest, ScalarReadersHonourTheirBoundsAndMoveOnlyOnSuccess) {
    int i = 0;
    // 12 lies outside 0 to 10, so the token stays current and i keeps its 0. The same token is
    // then read again with both bounds at 12, which passes because the bounds are inclusive.
    command("12");
    EXPECT_EQ(parse.isInt(&i, nullptr, 0, 10), kavoro::IParse::OutOfRange);
    EXPECT_EQ(parse.getToken(), "12");
    EXPECT_EQ(i, 0);
    EXPECT_EQ(parse.isInt(&i, nullptr, 12, 12), kavoro::IParse::Ok);
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(parse.isToken());

    double d = 0;
    command("abc");
    EXPECT_EQ(parse.isDouble(&d, nullptr, -kDMax, kDMax), kavoro::IParse::BadConversion);
    command("-2.5e1");
    EXPECT_EQ(parse.isDouble(&d, nullptr, -kDMax, kDMax), kavoro::IParse::Ok);
    EXPECT_EQ(d, -25.0);

    unsigned u = 0;
    // A negative number is no unsigned at all: it must neither wrap round to 4294967295, which the
    // bounds would admit, nor count as out of range.
    command("-1");
    EXPECT_EQ(parse.isUInt(&u, nullptr, 0, 4294967295u), kavoro::IParse::BadConversion);
    quint64 big = 0;
    // This is 2^64 - 1. A reader that went through a signed 64-bit integer would overflow, and one
    // that went through a double would round it to 2^64.
    command("18446744073709551615");
    EXPECT_EQ(parse.isUPtr(&big, nullptr, 0, std::numeric_limits<quint64>::max()), kavoro::IParse::Ok);
    EXPECT_EQ(big, std::numeric_limits<quint64>::max());
}

TEST_F(ReadersTest, StringsLoseTheirQuotesAndBooleansMayBeOmitted) {
    struct Case {
        const char* line;
        const char* text;
        bool quoted;
    };
    for (const Case c : {Case{"'abc'", "abc", true}, Case{"'a b'", "a b", true}, Case{"\"\"", "", true},
                         Case{"plain", "plain", false}}) {
        command(c.line);
        QString text;
        // Starts as the opposite of the expected answer, so a reader that forgets to set the flag
        // fails in both directions.
        bool quoted = !c.quoted;
        EXPECT_EQ(parse.isString(&text, nullptr, &quoted), kavoro::IParse::Ok) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
        EXPECT_EQ(quoted, c.quoted) << c.line;
    }

    struct BoolCase {
        const char* line;
        bool canOmit;
        RetCode code;
        bool value;
        bool consumed;
    };
    // With canOmit an absent token, or one that is no boolean such as range, means true and is not
    // consumed, which leaves it to the next reader. A real boolean is still consumed: no gives
    // false. Without canOmit, range is a bad conversion.
    const BoolCase bools[] = {
        {"", true, kavoro::IParse::Ok, true, false},
        {"range", true, kavoro::IParse::Ok, true, false},
        {"off", false, kavoro::IParse::Ok, false, true},
        {"no", true, kavoro::IParse::Ok, false, true},
        {"YES", false, kavoro::IParse::Ok, true, true},
        {"range", false, kavoro::IParse::BadConversion, false, false},
    };
    for (const BoolCase& c : bools) {
        command(c.line);
        bool value = false;
        parse.activateHelp(false);
        EXPECT_EQ(parse.isBool(&value, nullptr, c.canOmit), c.code) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_EQ(parse.isToken(), QString(c.line).size() > 0 && !c.consumed) << c.line;
    }
    command("");
    EXPECT_TRUE(parse.toBool());
    command("false");
    EXPECT_FALSE(parse.toBool());
}

TEST_F(ReadersTest, VectorsReadTheirComponentsOrStepBack) {
    command("(1,2,3)");
    kavoro::Vector3<double> v;
    EXPECT_EQ(parse.isDVect3(&v), kavoro::IParse::Ok);
    EXPECT_EQ(v, kavoro::Vector3<double>(1, 2, 3));

    // x fails only after two components were read. The position must go back to 0, so that the
    // caller can try another reading of the same tokens; running out of tokens does the same but
    // answers Missing.
    command("1 2 x");
    EXPECT_EQ(parse.isDVect3(&v), kavoro::IParse::BadConversion);
    EXPECT_EQ(parse.getTokenIndex(), 0);
    command("1 2");
    EXPECT_EQ(parse.isDVect3(&v), kavoro::IParse::Missing);
    EXPECT_EQ(parse.getToken(), "1");

    command("1 2 3 4 5 x");
    kavoro::SymTensor t;
    EXPECT_EQ(parse.isSymTensor(&t), kavoro::IParse::BadConversion);
    EXPECT_EQ(parse.getTokenIndex(), 0);
    command("1 2 3 4 5 6");
    EXPECT_EQ(parse.isSymTensor(&t), kavoro::IParse::Ok);
    EXPECT_EQ(t.xy(), 4.0);

    command("-1 7");
    EXPECT_EQ(parse.toIVect2(), kavoro::Vector2<int>(-1, 7));
    command("4 5 6");
    EXPECT_EQ(parse.toUVect(), kavoro::Vector3<unsigned>(4, 5, 6));
    command("0.1 0 -0.1");
    const kavoro::AVector3<double> w = parse.toDAVect();
    EXPECT_EQ(kavoro::Vector3<double>(w), kavoro::Vector3<double>(0.1, 0, -0.1));
}

TEST_F(ReadersTest, AVariantTakesTheTypeTheTokensHold) {
    struct Case {
        const char* line;
        const char* typeName;
        int consumed;
    };
    // The widest reading wins: three numbers make a vector even if they are whole, two make a
    // DVect2 and leave word alone, and a single number is an int or, with a fraction, a double. A
    // boolean word is preferred to a string, which is the last resort.
    const Case cases[] = {
        {"3 4 5", "DVect3", 3}, {"1 2 word", "DVect2", 2}, {"3 abc", "int", 1},
        {"7.5", "double", 1},   {"yes", "bool", 1},        {"name", "QString", 1},
    };
    for (const Case& c : cases) {
        command(c.line);
        QVariant value;
        EXPECT_EQ(parse.isVariant(&value), kavoro::IParse::Ok) << c.line;
        // fromName() knows only registered types and gives an invalid one for other names, so the
        // vector names here must be registered before this comparison can pass.
        EXPECT_EQ(QMetaType::fromName(c.typeName), value.metaType()) << c.line << " " << value.typeName();
        EXPECT_EQ(parse.getTokenIndex(), c.consumed) << c.line;
    }
    command("3 4 5");
    EXPECT_EQ(parse.toVariant(QMetaType::fromName("IVect3")).value<kavoro::Vector3<int>>(),
              kavoro::Vector3<int>(3, 4, 5));
    command("");
    QVariant none;
    EXPECT_EQ(parse.isVariant(&none), kavoro::IParse::Missing);
    command("x");
    EXPECT_EQ(messageOf([&] { parse.toVariant(QMetaType(QMetaType::QDate)); }),
              "Cannot parse a variant of type QDate.");
}

TEST_F(ReadersTest, ConversionsRaiseTheStandardMessagesWithTheExpectedTokens) {
    command("set 11 x");
    // Parameter numbers in the messages are the token index plus one: 11 stands at index 1 and is
    // named parameter 2. A failed conversion does not move, so the test steps on by itself after
    // each message.
    parse.increment();
    EXPECT_EQ(messageOf([&] { parse.toInt(nullptr, 1, 10); }),
              "Parameter 2 (11) falls outside of allowed range.\nExpected tokens:\n     integer between 1 and 10");
    EXPECT_EQ(parse.getToken(), "11");
    parse.increment();
    EXPECT_EQ(messageOf([&] { parse.toDouble(nullptr, 0.0); }),
              "Bad conversion of parameter number 3 (x).\nExpected tokens:\n     floating point value >= than 0");
    parse.increment();
    EXPECT_EQ(messageOf([&] { parse.toKeyword("alpha,beta"); }),
              "Missing expected parameter number 4.\nExpected tokens:\n     Keywords: alpha beta ");
    command("set extra");
    parse.increment();
    EXPECT_EQ(messageOf([&] { parse.checkError(kavoro::IParse::ExtraParameter); }),
              "Unused extra parameter 2 (extra) found on command line.");
    // Bad conversion at the end of the tokens is a missing parameter.
    parse.increment();
    EXPECT_EQ(messageOf([&] { parse.checkError(kavoro::IParse::BadConversion); }),
              "Missing expected parameter number 3.\nExpected tokens:");
}

TEST_F(ReadersTest, AHelpWordEndsTheCommandWithWhatWasExpectedThere) {
    command("cmd ?");
    parse.increment();
    int value = 0;
    // Each reader that fails on the help word adds what it would have taken. The repeated integer
    // is listed once, the keywords of both calls merge into one sorted line without duplicates,
    // the caret is dropped and the synonym -hidden is left out. throwError() then raises the
    // collected list.
    EXPECT_EQ(parse.isInt(&value, nullptr, kIntMin, kIntMax), kavoro::IParse::BadConversion);
    EXPECT_EQ(parse.isInt(&value, nullptr, kIntMin, kIntMax), kavoro::IParse::BadConversion);
    EXPECT_EQ(parse.isKeyword("zeta,ab^c,alpha -hidden", nullptr), kavoro::IParse::BadConversion);
    EXPECT_EQ(parse.isKeyword("abc", nullptr), kavoro::IParse::BadConversion);
    EXPECT_EQ(messageOf([&] { parse.throwError(); }),
              "help Expected tokens:\n     integer\n     Keywords: abc alpha zeta ");

    // Help words follow the case rule.
    command("HELP");
    EXPECT_TRUE(parse.isHelp());
    settings->setCaseSensitivity(true);
    command("HELP");
    EXPECT_FALSE(parse.isHelp());
}

TEST_F(ReadersTest, HelpDescribesOnlyThePositionTheCommandStandsAt) {
    command("cmd 5 ?");
    parse.increment();
    // Reading 5 moves the position on, which drops the expectation gathered there: the message
    // below speaks of the unsigned value alone and not of an integer between 0 and 9.
    parse.toInt(nullptr, 0, 9);
    EXPECT_EQ(messageOf([&] { parse.toUInt(nullptr, 5); }),
              "help Expected tokens:\n     unsigned >= than 5");

    // With collection switched off only the composite readers switch it back on.
    command("cmd help");
    parse.activateHelp(false);
    parse.increment();
    EXPECT_EQ(messageOf([&] { parse.toInt(); }), "help Expected tokens:");

    // Long keyword lists wrap before 68 characters, continuing lines with ten blanks.
    command("?");
    QStringList words;
    // Each word and its blank take ten characters. After the ten of the heading, five words reach
    // column 60 and a sixth would reach 70, so twelve words split into 5, 5 and 2.
    for (int i = 0; i < 12; ++i)
        words << QString("keyword%1").arg(i, 2, 10, QLatin1Char('0'));
    parse.isKeyword(words.join(','), nullptr);
    const QStringList help = parse.getHelp();
    ASSERT_EQ(help.size(), 3);
    EXPECT_EQ(help[0], "Keywords: keyword00 keyword01 keyword02 keyword03 keyword04 ");
    EXPECT_EQ(help[1], QString(10, ' ') + "keyword05 keyword06 keyword07 keyword08 keyword09 ");
    EXPECT_EQ(help[2], QString(10, ' ') + "keyword10 keyword11 ");
}

TEST_F(ReadersTest, FileNamesGetTheirExtensionAndDirectory) {
    // The current directory belongs to the whole process. It is kept here and set back at the end,
    // or later tests would run in a temporary folder.
    const QString home = QDir::currentPath();
    QDir(dir.path()).mkdir("input");
    QDir(dir.path()).mkdir("work");
    const QString data = writeFile("input/cmd.dat", "x\n");
    writeFile("work/part.geom", "");
    QDir::setCurrent(path("work"));
    // Makes input/cmd.dat the file being read, so input becomes the folder of the commands while
    // work is the current directory; part.geom exists only in work.
    parse.getStack().pushFile(data);

    command("part");
    // With false the file need not exist: the name gets its extension and the folder of the
    // command file. With true, below, existing files are looked for, and the one in the current
    // directory is found.
    EXPECT_EQ(parse.toFilename("geom", false), path("input/part.geom"));
    command("part");
    EXPECT_EQ(parse.toFilename("geom", true), path("work/part.geom"));
    command("part localdir");
    EXPECT_EQ(parse.toFilename("geom", false), path("work/part.geom"));
    EXPECT_FALSE(parse.isToken());
    command("cmd inputdir");
    EXPECT_EQ(parse.toFilename("geom dat", true), path("input/cmd.dat"));
    // A name found nowhere stays as given.
    command("missing inputdir");
    EXPECT_EQ(parse.toFilename("geom dat", true), path("work/missing"));
    command("?");
    EXPECT_EQ(messageOf([&] { parse.toFilename("geom dat", true); }),
              "help Expected tokens:\n     filename (*.geom) (*.dat)");
    QDir::setCurrent(home);
}

TEST_F(ReadersTest, DelimiterQueriesConsumeFromTheCallersCopy) {
    command("v (1, 2)");
    Parse::IMark* one = parse.createMark(1);
    // The list is the caller's own copy of the delimiters. A successful query takes the delimiter
    // out, so the second one for the same bracket fails until addSkipPre() puts it back, while a
    // fresh list still has it.
    QStringList skip = parse.getSkipList();
    EXPECT_TRUE(parse.checkSkipPre(&skip, '(', one));
    EXPECT_FALSE(parse.checkSkipPre(&skip, '(', one));
    EXPECT_TRUE(parse.checkSkipPost(&skip, ',', one));
    parse.addSkipPre(&skip, '(', one);
    EXPECT_TRUE(parse.checkSkipPre(&skip, '(', one));
    QStringList fresh = parse.getSkipList();
    EXPECT_TRUE(parse.checkSkipPre(&fresh, '(', one));
    Parse::IMark* end = parse.createMark(3);
    EXPECT_FALSE(parse.checkSkipPost(&fresh, ')', end));
    one->destroy();
    end->destroy();

    // A keyword found further on; none found leaves the mark alone.
    command("list a range x b");
    Parse::IMark* found = parse.createMark(0);
    EXPECT_TRUE(parse.findKeyword("range", found));
    EXPECT_EQ(parse.getTokenIndex(found), 2);
    EXPECT_FALSE(parse.findKeyword("group", found));
    EXPECT_EQ(parse.getTokenIndex(found), 2);
    found->destroy();
    command("");
    EXPECT_EQ(kavoro3d::parseFileAttribute(parse), QIODevice::Append);
    command("truncate");
    EXPECT_EQ(kavoro3d::parseFileAttribute(parse), QIODevice::Truncate);
}

TEST_F(ReadersTest, TextWrittenToTheParserReachesItsTerminalWhateverItsStack) {
    parse << "listed " << 2 << Qt::endl;
    parse.setStack(new kavoro3d::InputStack(terminal.get()));
    parse.sendOutput("more\n");
    parse.information("Read %1 lines.", 4);
    EXPECT_EQ(shown(), "listed 2\nmore\n");
    EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Information), QStringList({"Read 4 lines."}));
    EXPECT_STREQ(parse.getType(), "parse");
}

TEST_F(ReadersTest, MarksWalkTheTokensIndependently) {
    command("a bc");
    EXPECT_EQ(parse.getTokenExtent(), kavoro::Vector2<int>(0, 0));
    // A mark past the end is clamped to it: 5 becomes index 2. Extents are inclusive columns, so a
    // is (0,0), and the end stands at column 4, just behind the four characters of the line.
    Parse::IMark* end = parse.createMark(5);
    EXPECT_EQ(parse.getTokenIndex(end), 2);
    EXPECT_EQ(parse.getTokenExtent(end), kavoro::Vector2<int>(4, 4));
    Parse::IMark* copy = parse.createMarkCopy();
    parse.increment(copy);
    EXPECT_EQ(parse.getToken(copy), "bc");
    EXPECT_EQ(parse.getToken(), "a");
    parse.setMark(copy);
    EXPECT_EQ(parse.getToken(), "bc");
    EXPECT_EQ(messageOf([&] { parse.getToken(end); }), "Attempting to retrieve invalid token.");
    end->destroy();
    copy->destroy();
    command("");
    EXPECT_EQ(parse.getTokenIndex(), 0);
    EXPECT_EQ(parse.getLineNumber(), 0);
    EXPECT_EQ(parse.getTokenExtent(), kavoro::Vector2<int>(0, 0));
}

} // namespace
