// The tokenizer and line expansion: tokens with their positions and delimiter texts,
// comments, quotes and escapes, continuation lines, macros and percent references.
#include "console.h"

#include "parse/inputstack.h"
#include "parse/macro.h"
#include "parse/parse.h"

#include <QSettings>

namespace {

using namespace moduletest;
using kavoro3d::Parse;

// Gives each test a parser of its own and an empty macro table, which is handed to addTokens only
// where expansion is wanted; with nullptr there a line is read without macros.
class TokenizerTest : public ConsoleTest {
protected:
    // Reads all tokens by index through marks, not through the parser's reading position. Each
    // mark is destroyed as soon as its text has been taken.
    QStringList texts() const {
        QStringList t;
        for (int i = 0; i < parse.getNumTokens(); ++i) {
            Parse::IMark* m = parse.createMark(i);
            t << parse.getToken(m);
            m->destroy();
        }
        return t;
    }
    // This initializer runs while the fixture is being built, after the ConsoleTest constructor
    // and before SetUp(), so terminal must already be set by then.
    Parse parse{new kavoro3d::InputStack(terminal.get())};
    kavoro3d::Macro macros;
};

// The delimiter list is one longer than the token list: entry i stands before token i and the last
// one after the final token. A line without tokens therefore still has one entry.
TEST_F(TokenizerTest, SplitsALineIntoTokensAndTheDelimitersAroundThem) {
    struct Case {
        const char* line;
        QStringList tokens;
        QStringList skips;
    };
    // A comment is dropped, but the blank before its semicolon stays as a delimiter. An unclosed
    // quote is closed with its own sign. Escapes are resolved only inside quotes: the bare a\tb
    // keeps its backslash, while the quoted \t becomes a tab. A quote inside a word keeps the
    // blank in ab'c d' from splitting it.
    const Case cases[] = {
        {"", {}, {""}},
        {" ,( ", {}, {" ,( "}},
        {"; all comment", {}, {""}},
        {"a=b,c", {"a", "b", "c"}, {"", "=", ",", ""}},
        {"(1, 2)", {"1", "2"}, {"(", ", ", ")"}},
        {"word ; comment", {"word"}, {"", " "}},
        {"say \"a b; c\"", {"say", "\"a b; c\""}, {"", " ", ""}},
        {"'open", {"'open'"}, {"", ""}},
        {"\"q\"tail", {"\"q\"", "tail"}, {"", "", ""}},
        {"a\\tb \"x\\ty\\\"z\\\\\"", {"a\\tb", "\"x\ty\"z\\\""}, {"", " ", ""}},
        {"ab'c d'", {"ab'c d'"}, {"", ""}},
    };
    for (const Case& c : cases) {
        QList<Parse::Token> tokens;
        QStringList skips;
        parse.tokenize(c.line, tokens, skips);
        QStringList got;
        for (const Parse::Token& t : tokens)
            got << t.text;
        EXPECT_EQ(got, c.tokens) << c.line;
        EXPECT_EQ(skips, c.skips) << c.line;
    }
}

// Positions count from 0 and end is the last character itself, not one past it. The quoted token
// begins at its quote on 4 and ends at the closing one on 8. The quote added to 'e is not in the
// line, so that token has three characters but ends at 11.
TEST_F(TokenizerTest, RecordsWhereEachTokenStandsInItsLine) {
    QList<Parse::Token> tokens;
    QStringList skips;
    parse.tokenize("ab  \"c d\" 'e", tokens, skips);
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[0].start, 0);
    EXPECT_EQ(tokens[0].end, 1);
    EXPECT_EQ(tokens[1].start, 4);
    EXPECT_EQ(tokens[1].end, 8);
    EXPECT_EQ(tokens[2].text, "'e'");
    EXPECT_EQ(tokens[2].start, 10);
    EXPECT_EQ(tokens[2].end, 11);
    EXPECT_EQ(tokens[2].index, 2);
}

// addTokens answers true while the command is still open, which takes & or ... as a word of its
// own at the end of the line. In "c& d" the sign belongs to a word, so the command is complete.
TEST_F(TokenizerTest, JoinsContinuationLinesIntoOneCommand) {
    EXPECT_TRUE(parse.addTokens("set a 1 &", nullptr));
    EXPECT_TRUE(parse.addTokens("  b ...", nullptr));
    EXPECT_FALSE(parse.addTokens("c& d", nullptr));
    EXPECT_EQ(texts(), QStringList({"set", "a", "1", "b", "c&", "d"}));
    // Where lines join, their delimiters join too: one blank before the & and two at the start of
    // the next line make the three between 1 and b.
    EXPECT_EQ(parse.getSkipList(), QStringList({"", " ", " ", "   ", " ", " ", ""}));
    Parse::IMark* b = parse.createMark(3);
    EXPECT_EQ(parse.getTokenIndex(b), 3);
    EXPECT_EQ(parse.getLineNumber(b), 1);
    b->destroy();
    EXPECT_EQ(parse.getOriginalInput(), QStringList({"set a 1 &", "  b ...", "c& d"}));

    // A line of nothing but the continuation word adds no token; an empty line adds none either.
    parse.clear();
    EXPECT_TRUE(parse.addTokens("&", nullptr));
    EXPECT_EQ(parse.getNumTokens(), 0);
    EXPECT_FALSE(parse.addTokens("", nullptr));
    EXPECT_FALSE(parse.addTokens("x", nullptr));
    Parse::IMark* x = parse.createMark(0);
    EXPECT_EQ(parse.getLineNumber(x), 2);
    EXPECT_EQ(parse.getTokenIndex(x), 0);
    x->destroy();
    EXPECT_EQ(parse.getOriginalInput().size(), 3);
}

// Tokens that come from a macro keep the index of the word that named it, so x, y and z all report
// 1 and tail reports 2, although it is the fifth token.
TEST_F(TokenizerTest, ExpandsMacrosWhereTheirNamesStand) {
    macros.add("three", {"x", "y", "z"}, {"", " ", " ", ""});
    macros.add("#vec", {"1", "2"}, {"(", ",", ")"});
    parse.addTokens("cmd #three tail", &macros);
    EXPECT_EQ(texts(), QStringList({"cmd", "x", "y", "z", "tail"}));
    for (int i = 1; i <= 3; ++i) {
        Parse::IMark* m = parse.createMark(i);
        EXPECT_EQ(parse.getTokenIndex(m), 1) << i;
        m->destroy();
    }
    Parse::IMark* tail = parse.createMark(4);
    EXPECT_EQ(parse.getTokenIndex(tail), 2);
    tail->destroy();
    EXPECT_EQ(parse.getSkipList().size(), 6);

    // Every token keeps the delimiters before and after it: the macro's own join the line's.
    parse.clear();
    // The line alone has the delimiters "", " ", "=" and "". The blank meets the macro's "(" to
    // give " (", and the macro's ")" meets "=" to give ")=".
    parse.addTokens("at #vec=5", &macros);
    EXPECT_EQ(texts(), QStringList({"at", "1", "2", "5"}));
    EXPECT_EQ(parse.getSkipList(), QStringList({"", " (", ",", ")=", ""}));

    // With safe conversion on, only "#" names a macro.
    parse.clear();
    parse.addTokens("three", &macros);
    EXPECT_EQ(texts(), QStringList({"three"}));
    settings->setSafeConversion(false);
    parse.clear();
    // With the setting off, the bare name is enough, and its case does not matter.
    parse.addTokens("THREE", &macros);
    EXPECT_EQ(texts(), QStringList({"x", "y", "z"}));
}

// A refused line must leave no trace: neither its first token "a" nor its text may stay behind the
// line read before it.
TEST_F(TokenizerTest, RefusesAMacroThatExpandsIntoItself) {
    macros.add("loop", {"#loop"}, {"", ""});
    parse.addTokens("kept", nullptr);
    try {
        parse.addTokens("a #loop", &macros);
        FAIL() << "a recursive macro expanded";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "Macro recursion error");
    }
    EXPECT_EQ(texts(), QStringList({"kept"}));
    EXPECT_EQ(parse.getOriginalInput(), QStringList({"kept"}));

    // Twenty nested expansions are allowed, the twenty-first is not.
    for (int i = 0; i < 20; ++i)
        macros.add(QString("m%1").arg(i), {QString("#m%1").arg(i + 1)}, {"", ""});
    // Ends the chain: from #m1 the macros m1 to m20 make twenty expansions, and starting at #m0
    // adds one more.
    macros.add("m20", {"done"}, {"", ""});
    parse.clear();
    parse.addTokens("#m1", &macros);
    EXPECT_EQ(texts(), QStringList({"done"}));
    parse.clear();
    EXPECT_THROW(parse.addTokens("#m0", &macros), kavoro::Exception);

    // Macros that each name the next ten times would grow to 10^10 tokens within the allowed
    // depth: the line is refused before it takes the memory.
    macros.clear();
    for (int i = 0; i < 10; ++i)
        macros.add(QString("w%1").arg(i), QStringList(10, QString("#w%1").arg(i + 1)), QStringList(11, " "));
    // The chain is only ten macros deep, so the depth limit does not stop it; a limit on the
    // amount of tokens has to.
    parse.clear();
    EXPECT_THROW(parse.addTokens("#w0", &macros), kavoro::Exception);
}

TEST_F(TokenizerTest, ReplacesPercentReferencesFromTheEnvironmentOrTheUsersSettings) {
    qputenv("FRAXO_TEST_DIR", "/data/run");
    qunsetenv("FRAXO_TEST_UNSET");
    {
        // The inner block destroys the QSettings object, which writes its changes out, before the
        // parser looks the value up.
        QSettings store("kavoro", ident.getRegistryString());
        store.setValue("environment/FRAXO_TEST_STORED", "stored");
    }
    struct Case {
        const char* token;
        const char* expanded;
    };
    // A name that is found nowhere stays as written, percent signs included, and so do a lone %
    // and a %%. A backslash before the first % keeps the reference literal and is itself dropped.
    // Two references side by side are replaced one by one.
    const Case cases[] = {
        {"%FRAXO_TEST_DIR%/a.dat", "/data/run/a.dat"},
        {"x%FRAXO_TEST_STORED%y", "xstoredy"},
        {"%FRAXO_TEST_UNSET%", "%FRAXO_TEST_UNSET%"},
        {"100%%", "100%%"},
        {"a%", "a%"},
        {"\\%FRAXO_TEST_DIR%", "%FRAXO_TEST_DIR%"},
        {"%FRAXO_TEST_DIR%%FRAXO_TEST_STORED%", "/data/runstored"},
    };
    for (const Case& c : cases) {
        parse.clear();
        parse.addTokens(c.token, nullptr);
        EXPECT_EQ(texts(), QStringList({c.expanded})) << c.token;
    }
    // The environment belongs to the whole process, so the variable would otherwise be seen by
    // tests that run later.
    qunsetenv("FRAXO_TEST_DIR");
}

TEST_F(TokenizerTest, QuotesATextSoThatItReadsBackUnchanged) {
    // Holds what would break a plain token: blanks, quotes, a line end, a tab, a backslash and a
    // semicolon that would start a comment.
    const QString text = "say \"hi\"\nand\t\\leave; now";
    const QString quoted = parse.convertToDelimited(text);
    parse.addTokens("echo " + quoted, nullptr);
    ASSERT_EQ(parse.getNumTokens(), 2);
    Parse::IMark* m = parse.createMark(1);
    QString read;
    EXPECT_EQ(parse.isString(&read, m), kavoro::IParse::Ok);
    EXPECT_EQ(read, text);
    m->destroy();
}

// The strip takes the tokens from the first mark up to, but not including, the second: with marks
// on 2 and 5, "range x 1" goes and b stays. The reading position and the mark keep, both before
// the gap, still give "a" afterwards.
TEST_F(TokenizerTest, StripsAReadPhraseAndKeepsTheMarksNumbers) {
    parse.addTokens("list a range x 1 b", nullptr);
    Parse::IMark* from = parse.createMark(2);
    Parse::IMark* to = parse.createMark(5);
    Parse::IMark* keep = parse.createMark(1);
    parse.increment();
    parse.stripTokens(from, to, keep);
    EXPECT_EQ(texts(), QStringList({"list", "a", "b"}));
    EXPECT_EQ(parse.getSkipList(), QStringList({"", " ", " ", ""}));
    EXPECT_EQ(parse.getToken(), "a");
    EXPECT_EQ(parse.getToken(keep), "a");
    from->destroy();
    to->destroy();
    keep->destroy();
}

} // namespace
