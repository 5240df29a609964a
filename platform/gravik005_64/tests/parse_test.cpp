// The command-line parser: tokens and quotes, keyword lists with synonyms, marks and the
// shortening rule, the readers, their error texts.
#include "gravik005_64/parse.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace parse_test {

using didodave::Parse;

// The error text a call throws, empty when it throws nothing.
template <class F>
QString errorOf(F&& f) {
    try {
        f();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return {};
}

const QString kList = QStringLiteral("copy  , create    , current, clear, hardcopy print, cl^ip, cut");

TEST(Parse, TokensKeepQuotedPartsTogether) {
    EXPECT_EQ(Parse::tokenize(QStringLiteral("  plot  rename \"two words\" 'it''s' x")),
              (QStringList{"plot", "rename", "\"two words\"", "'it''s'", "x"}));
    EXPECT_EQ(Parse::unquote(QStringLiteral("\"a b\"")), QStringLiteral("a b"));
    EXPECT_EQ(Parse::unquote(QStringLiteral("\"a'")), QStringLiteral("\"a'"));
    EXPECT_EQ(Parse::unquote(QStringLiteral("\"")), QStringLiteral("\""));
}

TEST(Parse, KeywordsMatchWholeWordsSynonymsAndUniqueAbbreviations) {
    struct Case {
        const char* token;
        int code;
        unsigned entry;
    };
    const Case cases[] = {
        {"copy", 0, 1},     {"co", 0, 1},       {"COPY", 0, 1},     // shortest unique form, any case
        {"cr", 0, 2},       {"cur", 0, 3},      {"cu", 2, 0},       // cu: current or cut
        {"cut", 0, 7},      {"cle", 0, 4},      {"cl", 0, 6},       // "cl^ip" accepts cl although clear shares it
        {"c", 2, 0},        {"print", 0, 5},    {"hard", 0, 5},     // synonyms share their entry
        {"copyx", 2, 0},    {"x", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Parse parser(QString::fromLatin1(c.token));
        unsigned entry = 0;
        EXPECT_EQ(parser.isKeyword(kList, &entry), c.code);
        if (c.code == 0) {
            EXPECT_EQ(entry, c.entry);
            EXPECT_FALSE(parser.isToken());  // consumed
        } else {
            EXPECT_EQ(parser.getToken(), QString::fromLatin1(c.token));  // left in place
        }
    }
    Parse empty(QString{});
    EXPECT_EQ(empty.isKeyword(kList), 1);
}

TEST(Parse, ReadersConsumeOnlyWhatFits) {
    Parse parser(QStringLiteral("12 -3 2.5e1 off maybe (1,2,3) 4 5 6 \"a b\" name"));
    unsigned u = 0;
    int i = 0;
    double d = 0.0;
    bool b = true;
    EXPECT_EQ(parser.isUInt(&u), 0);
    EXPECT_EQ(u, 12u);
    EXPECT_EQ(parser.isUInt(&u), 2);  // -3 is no unsigned number and stays
    EXPECT_EQ(parser.isInt(&i, 0, 10), 3);
    EXPECT_EQ(parser.toInt(), -3);
    EXPECT_EQ(parser.isDouble(&d), 0);
    EXPECT_DOUBLE_EQ(d, 25.0);
    EXPECT_EQ(parser.isBool(&b), 0);
    EXPECT_FALSE(b);
    // An optional boolean word that is not one is left in place and counts as true.
    EXPECT_TRUE(parser.toBool());
    EXPECT_EQ(parser.getToken(), QStringLiteral("maybe"));
    parser.increment();
    EXPECT_EQ(parser.toDVect3(), kavoro::DVect(1, 2, 3));
    EXPECT_EQ(parser.toDVect3(), kavoro::DVect(4, 5, 6));
    EXPECT_EQ(parser.toString(), QStringLiteral("a b"));
    EXPECT_EQ(parser.toFilename(QStringLiteral("png")), QStringLiteral("name.png"));
    EXPECT_TRUE(parser.toBool());  // nothing left
}

TEST(Parse, RequiredReadersThrowTheParserErrors) {
    struct Case {
        const char* line;
        std::function<void(Parse&)> read;
        const char* start;  // the error text's beginning
    };
    const Case cases[] = {
        {"", [](Parse& p) { p.toInt(); }, "Missing expected parameter number 0."},
        {"abc", [](Parse& p) { p.toDouble(); }, "Bad conversion of parameter number 0 (abc)."},
        {"7", [](Parse& p) { p.toInt(1, 5); }, "Parameter 0 (7) falls outside of allowed range."},
        {"1 2", [](Parse& p) { p.toDVect3(); }, "Missing expected parameter number 2."},
        {"(1,x,3)", [](Parse& p) { p.toDVect3(); }, "Bad conversion of parameter number 0 ((1,x,3))."},
        {"extra", [](Parse& p) { p.checkEnd(); }, "Unused extra parameter 0 (extra) found on command line."},
        {"zap", [](Parse& p) { p.toKeyword(QStringLiteral("copy,cut")); }, "Bad conversion of parameter number 0 (zap)."},
        {"?", [](Parse& p) { p.toKeyword(QStringLiteral("copy,cut")); }, "Command: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Parse parser(QString::fromLatin1(c.line));
        const QString error = errorOf([&] { c.read(parser); });
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.start))) << error.toStdString();
    }
    // Help names the keywords of the list it was asked at.
    Parse help(QStringLiteral("?"));
    EXPECT_TRUE(errorOf([&] { help.toKeyword(QStringLiteral("co^py, c^ut")); }).contains(QStringLiteral("copy, cut")));
}

}  // namespace parse_test
