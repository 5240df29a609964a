// The Skev interpreter as its callers use it: loaded as the plug-in, driven through ISkev.

#include "skev/iskev.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/itextinput.h"
#include "pelmar005_64/itextoutput.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/thing.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

using namespace kavoro;

namespace {

// Makes a new interpreter at each call, so a test can hold two side by side. The caller ends it
// with destroy(). The cast is unchecked, so the name given has to create an object that is an
// ISkev.
ISkev* loadSkev() {
    dynamic::addPluginFolder(QStringLiteral(SKEV_PLUGIN_DIR));
    return static_cast<ISkev*>(dynamic::createInstance(QFileInfo(dynamic::expandPattern("skev", QString(), 5)),
                                                       QStringLiteral("skev"), 5, 15, QString()));
}

// Hands out its lines one at a time and uses them up, so one object serves one definition. After
// the last line it answers a null QString, which is what a body without its closing "end" runs
// into.
class Lines : public ITextInput {
public:
    explicit Lines(QStringList lines) : lines_(std::move(lines)) {}
    QString getSource() const override { return QStringLiteral("test"); }
    int getLine() const override { return 0; }
    QString getInput(const QString&, const QString&, bool) override {
        return lines_.isEmpty() ? QString() : lines_.takeFirst();
    }

private:
    QStringList lines_;
};

// Gathers what is sent to it in text, which nothing here clears: a test that compares the whole
// text counts on no earlier output of its own.
class Recorder : public ITextOutput {
public:
    QString text;
    void setLocalPaginationOn(const QString&) override {}
    void setLocalPaginationOff() override {}
    void setRecordHeader(bool) override {}
    void setHeader(const QString&) override {}
    void sendOutput(const QString& t) override { text += t; }
    QIODevice* getDevice() override { return nullptr; }
};

// Each test gets its own interpreter and recorder. A test may destroy skev_ itself if it then
// loads another or sets it to null, as TearDown destroys what it finds there.
class SkevTest : public ::testing::Test {
protected:
    void SetUp() override {
        skev_ = loadSkev();
        // A fatal failure here keeps the test body from running, so the tests use skev_ without
        // asking for null. TearDown still runs, hence its own test of the pointer.
        ASSERT_NE(skev_, nullptr);
        skev_->setOutput(&out_);
    }
    void TearDown() override {
        if (skev_) skev_->destroy();
    }

    // Adds the function's closing "end", so bodies are written without it but with the "end" of
    // each inner block. The reader lives on this stack frame and is gone once the symbol is
    // returned. Compile messages are not collected, as the output passed is null.
    ISkevSymbol* define(const QString& name, const QStringList& args, QStringList body) {
        body.append(QStringLiteral("end"));
        Lines in(body);
        return skev_->defineFunction(name, args, &in, nullptr);
    }
    // The value of a one-line function "t = <expression>" after running it.
    const ISkevParam* eval(const QString& expression) {
        // Each call defines t anew, so a result should be read before the next eval, as the tests
        // do. An error of the expression leaves through execute and this function as an exception.
        ISkevSymbol* t = define(QStringLiteral("t"), {}, {QStringLiteral("t = ") + expression});
        t->execute();
        return t->getValue();
    }

    ISkev* skev_ = nullptr;
    Recorder out_;
};

TEST_F(SkevTest, ExpressionsGiveValuesOfTheirKind) {
    struct Case {
        const char* expression;
        const char* kind;
        const char* text;
    };
    // Kind and text are compared apart because the text alone can hide the kind: 2.0*3 is a Real
    // that prints as "6". The smallest integer is written as a subtraction, since
    // 9223372036854775808 does not fit Lua's integers and would be read as a float.
    const Case cases[] = {
        {"2*3", "Integer", "6"},
        {"7/2", "Real", "3.5"},
        {"7//2", "Integer", "3"},
        {"2.0*3", "Real", "6"},
        {"-9223372036854775807 - 1", "Integer", "-9223372036854775808"},
        {"'ab' .. 'c'", "String", "abc"},
        {"1 < 2", "Boolean", "true"},
        {"vec2(1, 2.5)", "Vector2", "(1,2.5)"},
        {"vec3(1,2,3) + vec3(1,1,1) * 2", "Vector3", "(3,4,5)"},
        {"-vec2(1,2)", "Vector2", "(-1,-2)"},
        {"vec3(1,2,3).y", "Real", "2"},
        {"index(42, 7)", "Index", "Index(42,7)"},
        {"nil", "Null", "null"},
        {"math.floor(2.5)", "Integer", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const ISkevParam* v = eval(QString::fromLatin1(c.expression));
        EXPECT_EQ(v->getName(), QString::fromLatin1(c.kind));
        EXPECT_EQ(v->toQString(), QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(eval("2*3")->isInt());
    EXPECT_FALSE(eval("7/2")->isInt());
    EXPECT_TRUE(eval("7/2")->isNumber());
    // An index carries a type beside its number: it answers 42 when asked for type 7, and is no
    // index of type 0.
    EXPECT_EQ(eval("index(42, 7)")->toIndex(7), 42u);
    EXPECT_TRUE(eval("index(42, 7)")->isIndex(7));
    EXPECT_FALSE(eval("index(42, 7)")->isIndex(0));
}

TEST_F(SkevTest, ConversionsKeepKindsApartAndCheckBounds) {
    ISkevParam* p = skev_->createParam(0, 0);
    p->setInt(5);
    EXPECT_EQ(p->toInt(0, 10), 5);
    // The value is 5, below the lower bound 6. Being out of bounds raises; the value is not moved
    // to the nearest bound.
    EXPECT_THROW(p->toInt(6, 10), Exception);
    EXPECT_DOUBLE_EQ(p->toDouble(), 5.0);
    EXPECT_TRUE(p->toBool());
    p->setDouble(2.5);
    // A Real with a fraction is refused as an integer rather than cut to 2.
    EXPECT_THROW(p->toInt(), Exception);
    EXPECT_THROW(p->toDouble(3.0, 4.0), Exception);
    p->setString(QStringLiteral("text"));
    EXPECT_THROW(p->toDouble(), Exception);
    EXPECT_THROW(p->toDVect3(), Exception);
    EXPECT_EQ(p->toString(), std::u16string(u"text"));
    QString printed;
    QTextStream s(&printed);
    p->print(s, true);
    s.flush();
    EXPECT_EQ(printed, QStringLiteral("\"text\""));
    p->makeIndex(9, 3);
    EXPECT_THROW(p->toIndex(0), Exception);
    EXPECT_EQ(p->toIndexType(), 3u);
    ISkevParam* q = skev_->createParam(0, 0);
    // The copy has to keep the index type as well as the number, or asking for type 3 below would
    // raise.
    q->assign(*p);
    EXPECT_EQ(q->toIndex(3), 9u);
    p->destroy();
    q->destroy();
}

TEST_F(SkevTest, FunctionsTakeArgumentsAndReturnThroughTheirName) {
    // A function returns what it assigns to its own name, and 'b$' shows that a '$' may stand in
    // an argument's name.
    ISkevSymbol* f = define("f", {"a", "b$"}, {"local s = a + b$", "if s > 10 then", "  f = s * 10", "else",
                                              "  f = s", "end"});
    ASSERT_TRUE(f->isFunction());
    EXPECT_EQ(f->argumentCount(), 2);
    ISkevParam* a = skev_->createParam(0, 0);
    a->setInt(3);
    f->setArgument(0, *a);
    // The same parameter object is changed and used again for the second argument. The result 3 +
    // 4 = 7 holds only if setArgument took the value 3 at the earlier call; a kept pointer would
    // give 8.
    a->setInt(4);
    f->setArgument(1, *a);
    f->execute();
    EXPECT_EQ(f->getValue()->toInt(), 7);
    // Just the second argument is set anew, so the first has to outlast the run: 3 + 9 = 12 is
    // above 10 and gives 120.
    a->setInt(9);
    f->setArgument(1, *a);
    f->execute();
    EXPECT_EQ(f->getValue()->toInt(), 120);
    a->destroy();

    // Called from another function, and a function without arguments read as a name.
    define("seven", {}, {"seven = 7"});
    // f(1, 2) gives 3, which is not above 10, and seven adds 7.
    ISkevSymbol* g = define("g", {}, {"g = f(1, 2) + seven"});
    g->execute();
    EXPECT_EQ(g->getValue()->toInt(), 10);
    // A call with too few arguments compiles; the error comes when the function runs.
    ISkevSymbol* wrong = define("w", {}, {"w = f(1)"});
    EXPECT_THROW(wrong->execute(), Exception);
}

TEST_F(SkevTest, GlobalsAndNamesWithDollarAndAt) {
    ISkevSymbol* f = define("setter", {}, {"global count$all, @other", "count$all = 5", "@other = count$all + 1",
                                            "plain = 2"});
    // "global" makes the symbols when the function is defined.
    ASSERT_NE(skev_->findSymbol("count$all"), nullptr);
    // Declared but not yet run: the symbol exists and holds null. The undeclared 'plain' has no
    // symbol until the run assigns it.
    EXPECT_TRUE(skev_->findSymbol("@other")->getValue()->isNull());
    EXPECT_EQ(skev_->findSymbol("plain"), nullptr);
    f->execute();
    // A leading '@' makes no difference to the look-up: 'count$all' is found with one, and
    // '@other' below without. The symbol's own name has none.
    EXPECT_EQ(skev_->findSymbol("@count$all")->getValue()->toInt(), 5);
    EXPECT_EQ(skev_->findSymbol("other")->getValue()->toInt(), 6);
    EXPECT_EQ(skev_->findSymbol("plain")->getValue()->toInt(), 2);
    EXPECT_EQ(skev_->findSymbol("other")->getName(), QStringLiteral("other"));
    // "global x = ..." declares and assigns; a '$' inside a string stays text.
    define("g2", {}, {"global total = 'a$b'"})->execute();
    EXPECT_EQ(skev_->findSymbol("total")->getValue()->toQString(), QStringLiteral("a$b"));
    // Look-ups answer from Skev's own symbols only.
    for (const char* name : {"math", "print", "string", "_G", "io", "pairs"}) EXPECT_EQ(skev_->findSymbol(name), nullptr) << name;
}

// The switches start as the interpreter behaves by default; automatic creation off lets only
// existing globals take values, and integers count as indices only while their switch is on.
TEST_F(SkevTest, TheSwitchesGovernGlobalCreationAndIntegersAsIndices) {
    EXPECT_EQ(skev_->caseSensitivity(), 0);
    EXPECT_FALSE(skev_->safeConversion());
    EXPECT_TRUE(skev_->autoCreate());
    EXPECT_FALSE(skev_->intToIndex());
    EXPECT_FALSE(eval("5")->isIndex(3));
    EXPECT_THROW(eval("5")->toIndex(0), Exception);

    skev_->setAutoCreate(false);
    define("known", {}, {"global kept", "kept = 1"})->execute();
    EXPECT_EQ(skev_->findSymbol("kept")->getValue()->toInt(), 1) << "a declared global still takes its value";
    // The failure line after execute catches a run that raises nothing, which a bare try would let
    // pass unnoticed.
    try {
        define("fresh", {}, {"unknown = 2"})->execute();
        ADD_FAILURE() << "an unknown name was created";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'unknown' is not defined"))) << e.message().toStdString();
    }
    EXPECT_EQ(skev_->findSymbol("unknown"), nullptr);
    skev_->setAutoCreate(true);
    // The same body as above, defined again: the switch alone decides between the error and a new
    // global.
    define("fresh", {}, {"unknown = 2"})->execute();
    EXPECT_EQ(skev_->findSymbol("unknown")->getValue()->toInt(), 2);

    // With the switch on, 5 counts as an index of type 3, while -1 and 2.5 still do not, and a
    // real index keeps its own type.
    skev_->setIntToIndex(true);
    EXPECT_TRUE(eval("5")->isIndex(3));
    EXPECT_EQ(eval("5")->toIndex(3), 5u);
    EXPECT_FALSE(eval("-1")->isIndex(0)) << "no negative index";
    EXPECT_FALSE(eval("2.5")->isIndex(0));
    EXPECT_EQ(eval("index(42, 7)")->toIndex(7), 42u);
    // A new interpreter starts with the switch off again.
    skev_->destroy();
    // The new interpreter replaces the destroyed one in skev_, so TearDown ends it. The recorder
    // is not connected to it, which does no harm as nothing is printed from here on.
    skev_ = loadSkev();
    ASSERT_NE(skev_, nullptr);
    EXPECT_FALSE(skev_->intToIndex());
    EXPECT_FALSE(eval("5")->isIndex(0));
}

TEST_F(SkevTest, ArraysOfOneToThreeDimensions) {
    define("mk", {}, {"global a1, a2, a3", "a1 = array(3)", "a1[2] = 'two'", "a2 = array(4, 5)",
                      "a2[{2, 3}] = 23", "a3 = array(2, 2, 2)", "a3[{2, 1, 2}] = vec3(1, 2, 3)",
                      "mk = a2(2, 3) + #a1"})
        ->execute();
    // a2(2, 3) reads the same element as a2[{2, 3}], which is 23, and #a1 adds the size 3.
    EXPECT_EQ(skev_->findSymbol("mk")->getValue()->toInt(), 26);
    struct Case {
        const char* name;
        QList<int> sizes;
        QList<int> index;
        const char* text;
    };
    // Scripts count from 1 and element() from 0, so a2[{2, 3}] is looked up here as {1, 2}.
    const Case cases[] = {{"a1", {3}, {1}, "two"}, {"a2", {4, 5}, {1, 2}, "23"}, {"a3", {2, 2, 2}, {1, 0, 1}, "(1,2,3)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ISkevParam* v = skev_->findSymbol(c.name)->getValue();
        ASSERT_TRUE(v->isPoint());
        auto* a = static_cast<ISkevArray*>(v->toPoint()->convertToType(ISkevArray::typeId));
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->numDimensions(), c.sizes.size());
        for (int d = 0; d < c.sizes.size(); ++d) EXPECT_EQ(a->dimensionSize(d), c.sizes[d]);
        EXPECT_EQ(a->element(c.index)->toQString(), QString::fromLatin1(c.text));
        // The first index is set to the size itself, one past the last element. element() answers
        // null for it, whereas a script's access out of range raises, as tested below.
        QList<int> outside = c.index;
        outside[0] = c.sizes[0];
        EXPECT_EQ(a->element(outside), nullptr);
    }
    // In order: an index past the first size, a size of 0, four dimensions, an index of 0, and
    // 2048 * 1024 = 2097152 elements. The arrays of 'many' have half as many, and there it is
    // memory that runs out.
    for (const char* bad : {"x = a2[{5, 1}]", "x = array(0)", "x = array(1,1,1,1)", "x = a1[0]", "x = array(2048, 1024)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(define("bad", {}, {bad})->execute(), Exception);
    }
    // Arrays live outside Lua's allocator, and count against the scripts' memory limit all the same.
    define("many", {}, {"local keep = {}", "for i = 1, 8 do keep[i] = array(1024, 1024) end"});
    try {
        skev_->findSymbol("many")->execute();
        ADD_FAILURE() << "no limit";
    } catch (const Exception& e) {
        // Compares just the start of the message, so the wording that follows may change without
        // breaking the test.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The SKEV scripts' memory limit of 256 MB cannot hold an array")))
            << e.message().toStdString();
    }
}

TEST_F(SkevTest, ScriptsReachNoFileProcessOrSystem) {
    const QString probe = QDir::temp().filePath(QStringLiteral("skev_sandbox_probe.txt"));
    // A file left by an earlier run would make the check after the loop fail, so it is removed
    // first.
    QFile::remove(probe);
    const QString quoted = QLatin1Char('\'') + probe + QLatin1Char('\'');
    const QStringList attempts = {
        "io.open(" + quoted + ", 'w')",
        "os.execute('touch " + probe + "')",
        "os.remove(" + quoted + ")",
        "require('io')",
        "dofile(" + quoted + ")",
        "loadfile(" + quoted + ")",
        "package.loadlib('libc.so.6', 'system')",
        "debug.getinfo(1)",
        "collectgarbage()",
        "string.dump(print)",
        "(''):dump()",
        "load(string.char(27) .. 'Lua')()",
        "getmetatable('').__index.dump(print)",
        "_G.io",
    };
    for (const QString& line : attempts) {
        SCOPED_TRACE(line.toStdString());
        // Defined outside EXPECT_THROW, so each attempt has to compile; the refusal must come from
        // running it.
        ISkevSymbol* f = define("try", {}, {"x = " + line});
        EXPECT_THROW(f->execute(), Exception);
    }
    // An exception alone would not show that nothing happened before it, so the file itself is
    // looked for.
    EXPECT_FALSE(QFileInfo::exists(probe));
    // What scripts do get still works, print included.
    define("ok", {}, {"print('n', #('abc'), string.format('%d', 7), table.concat({1, 2}, '-'), utf8.char(65))"})
        ->execute();
    // print puts a tab between its arguments and a newline after them. The comparison covers the
    // whole recorded text, so it also shows that none of the refused attempts printed anything.
    EXPECT_EQ(out_.text, QStringLiteral("n\t3\t7\t1-2\tA\n"));
    // 1 << 30 characters are 1 GB, four times the limit of 256 MB that the array test reads from
    // its message.
    define("mem", {}, {"x = string.rep('x', 1 << 30)"});
    EXPECT_THROW(skev_->findSymbol("mem")->execute(), Exception);
}

// An interrupt check that lets limit - 1 calls pass and throws at each one after. It goes on
// throwing because a script may catch the first stop with pcall and loop again.
struct StopAfter {
    int calls = 0;
    int limit;
    static void check(void* self) {
        auto* s = static_cast<StopAfter*>(self);
        if (++s->calls >= s->limit)
            throw InterruptException(QStringLiteral("Stopped."), QString(), false);
    }
};

TEST_F(SkevTest, EndlessLoopStopsAtTheInterruptCheck) {
    // Twelve repetitions over 5000 letters can be divided in a vast number of ways, and the
    // missing 'b' makes the matcher try them. Twelve nested levels stay far below maxMatchDepth,
    // so the step count has to end it, not "pattern too complex". In the last, plain search each
    // comparison of 1 << 23 characters costs 131073 steps, enough for a check each time.
    const char* const bodies[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        // Lua runs a message handler for an error raised in the hook with hooks off.
        "xpcall(function() while true do end end, function(e) while true do end end)",
        // The text of an error object, asked of its own __tostring.
        "error(setmetatable({}, {__tostring = function() while true do end end}))",
        // Patterns that backtrack for hours, in the matcher, unhooked in Lua's own.
        "x = string.find(string.rep('a', 5000), string.rep('a-', 12) .. 'b')",
        "x = string.match(string.rep('a', 5000), '^' .. string.rep('a*', 12) .. 'b')",
        "x = string.gsub(string.rep('a', 5000), string.rep('a-', 12) .. 'b', '')",
        "for w in string.gmatch(string.rep('a', 5000), string.rep('a-', 12) .. 'b') do end",
        "x = pcall(string.find, string.rep('a', 5000), string.rep('a-', 12) .. 'b')",
        "x = string.find(string.rep('a', 1 << 24), string.rep('a', 1 << 23) .. 'b', 1, true)",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // The limit is 5 rather than 1, so the checks must keep coming after the first four have
        // returned.
        StopAfter stop{0, 5};
        skev_->setInterruptCheck(&StopAfter::check, &stop);
        ISkevSymbol* f = define("loop", {}, {body});
        // The exception's own type has to come out of execute, through pcall and xpcall as well;
        // an ordinary Exception or a normal end fails.
        EXPECT_THROW(f->execute(), InterruptException);
        EXPECT_GE(stop.calls, 5);
    }
    // The next run starts afresh.
    StopAfter never{0, 1 << 30};
    // Replaces the check whose data pointer still leads to the stop of the last turn, which no
    // longer exists.
    skev_->setInterruptCheck(&StopAfter::check, &never);
    EXPECT_EQ(eval("1 + 1")->toInt(), 2);
}

// Loops of the string and table libraries that Lua runs in C, and that no interrupt reaches:
// each answers at once or is refused.
TEST_F(SkevTest, LibraryLoopsInCAreBounded) {
    // An n of 1 << 60 would keep a copying loop busy for ages without using any memory, so the
    // memory limit could not end it. The next line gives the empty separator outright.
    EXPECT_EQ(eval("string.rep('', 1 << 60)")->toQString(), QString());
    EXPECT_EQ(eval("string.rep('', 1 << 60, '')")->toQString(), QString());
    // The two moves take the two arms of the range test: a start of 1 and a start below 1. The
    // others claim lengths or elements through a metatable, and the concat joins empty texts,
    // which again would use no memory.
    for (const char* refused : {"table.move({}, 1, 1 << 40, 2)", "table.move({}, -(1 << 40), 0, 1)",
                                "table.insert(setmetatable({}, {__len = function() return 1 << 40 end}), 1, 0)",
                                "table.remove(setmetatable({}, {__len = function() return 1 << 40 end}), 1)",
                                "table.sort(setmetatable({}, {__len = function() return 1 << 30 end}))",
                                "table.concat(setmetatable({}, {__index = function() return '' end}), '', 1, 1 << 40)"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(eval(refused), Exception);
    }
    // Plain tables are the libraries' as before.
    EXPECT_EQ(eval("(function() local t = {3, 1, 2} table.sort(t) table.insert(t, 4) table.remove(t, 1) "
                   "return table.concat(table.move(t, 1, 3, 2), ',') end)()")
                  ->toQString(),
              QStringLiteral("2,2,3,4"));
}

// Runs expression in a plain Lua state with Lua's own string library, answering its results
// as text joined by ',', or "error: <message>".
QString referenceResults(const QString& expression) {
    lua_State* L = luaL_newstate();
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, "string", luaopen_string, 1);
    luaL_requiref(L, "table", luaopen_table, 1);
    // luaL_requiref leaves a copy of each library on the stack; clearing them leaves the chunk's
    // result or error message alone there.
    lua_settop(L, 0);
    const QByteArray code = ("return " + expression).toUtf8();
    QString out;
    if (luaL_dostring(L, code.constData()) == LUA_OK)
        out = QString::fromUtf8(lua_tostring(L, -1));
    else
        out = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(L, -1));
    // Closed after the text was copied into out, since the pointer from lua_tostring ends with the
    // state.
    lua_close(L);
    return out;
}

// The pattern functions, written again with a step count, answer what Lua's own answer.
TEST_F(SkevTest, PatternFunctionsAnswerAsLuasOwn) {
    // Ordinary matches come first and refused calls last. They cover empty matches, positions out
    // of range, zeros in the texts, captures of positions and each kind of replacement.
    const char* const calls[] = {
        "string.find('hello world', 'o w')", "string.find('hello', 'l+')", "string.find('hello', 'xyz')",
        "string.find('a.b', '.', 1, true)", "string.find('a.b', '%.')", "string.find('abc', 'c', -1)",
        "string.find('abc', 'b', 10)", "string.find('abc', '', 4)", "string.find('abc', '', 5)",
        "string.find('aXb', '%u')", "string.find('a+b', '+', 1, true)", "string.find('hello', '(l)(l)')",
        "string.find('hello', '()ll()')", "string.find('abc', 'b', -10)", "string.find('a\\0b', '\\0')",
        "string.match('key = val', '(%w+)%s*=%s*(%w+)')", "string.match('  trim  ', '^%s*(.-)%s*$')",
        "string.match('THE (quick) fox', '%((%a+)%)')", "string.match('f(a(b)c)d', '%b()')",
        "string.match('THE (quick) fox', '%f[%a]%a+', 5)", "string.match('abab', '(ab)%1')",
        "string.match('x=1,y=22', 'y=(%d+)')", "string.match('[a-c]', '[%[%]]')", "string.match('abc123', '[^%d]+')",
        "string.match('a-b', '[a%-]+')", "string.match('2024-01-05', '(%d+)-(%d+)-(%d+)')",
        "string.match('hello', 'h?ello')", "string.match('ello', 'h?ello')", "string.match('aaa', 'a-$')",
        "string.match('aaab', 'a*b')", "string.match('', '.*')", "string.match('abc', '^(a)(b)(c)$')",
        "string.match('a$b', 'a$b')", "string.match('abc', '[b-]')", "string.match('x', '[]')",
        "string.match('hello', '.-(l+)(.*)')", "string.match(' \t x', '%S')", "string.match('ab12', '%x+')",
        "string.gsub('hello world', '(%w+)', '<%1>')", "string.gsub('abc', '', '-')",
        "string.gsub('hello', 'l', {l = 'L'})", "string.gsub('x = 1', '%d', function(d) return d + 1 end)",
        "string.gsub('abc', 'b', '%%')", "string.gsub('aaa', 'a', 'b', 2)", "string.gsub('abc', '^a', 'x')",
        "string.gsub('abc', '%w', '%0%0')", "string.gsub('abc', '(b)', function() return false end)",
        "string.gsub('hello world', 'o', 0)", "string.gsub('a,b,,c', ',', ';')", "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', 'x*', '-')", "string.rep('ab', 3, ',')",
        "(function() local r = {} for w in string.gmatch('one two three', '%a+') do r[#r + 1] = w end "
        "return table.concat(r, '|') end)()",
        "(function() local r = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do r[#r + 1] = k .. v end "
        "return table.concat(r, '|') end)()",
        "(function() local n = 0 for w in string.gmatch('abc', 'x*') do n = n + 1 end return n end)()",
        "(function() local r = {} for w in string.gmatch('abcabc', 'b', 3) do r[#r + 1] = w end "
        "return #r end)()",
        "string.find('a', '%')", "string.match('a', '[a')", "string.gsub('a', 'a', '%2')", "string.match('a', '(a')",
        "string.match('a', 'a)')", "string.match(string.rep('a', 300), string.rep('a?', 300))",
        "string.find('a', '%f')", "string.gsub('a', 'a', '%x')", "string.match('a', '%b')",
        "string.gsub('a', 'a', true)", "string.gsub('a', '(a)', {a = true})", "string.match('a', '%1')",
        "string.find('a', string.rep('()', 33))",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // Every result as text: the same wrapper in both.
        const QString joined = QStringLiteral("(function(...) local t = table.pack(...) for i = 1, t.n do "
                                              "t[i] = tostring(t[i]) end return table.concat(t, ',') end)(") +
                               QString::fromLatin1(call) + QLatin1Char(')');
        // A fresh plain state for each call, so no call can change what a later one answers. The
        // expected text is Lua's own result, never one written out by hand.
        const QString expected = referenceResults(joined);
        QString got;
        try {
            // An error arrives here as an exception; it is turned into the same "error: " form, so
            // that both sides can be compared as texts.
            got = eval(joined)->toQString();
        } catch (const Exception& e) {
            got = QStringLiteral("error: ") + e.message();
        }
        if (expected.startsWith(QStringLiteral("error: "))) {
            EXPECT_TRUE(got.startsWith(QStringLiteral("error: "))) << got.toStdString();
            // Lua's message names its chunk; the rest is the matcher's.
            const QString message = expected.mid(expected.indexOf(QStringLiteral(": "), 7) + 2);
            // Compares the ends, because the interpreter puts its own words before the message.
            EXPECT_TRUE(got.endsWith(message)) << got.toStdString() << " / " << expected.toStdString();
        } else {
            EXPECT_EQ(got, expected);
        }
    }
}

// Scripts see no address: neither in the texts of tables and functions nor through the
// metatables of values, which getmetatable does not hand out.
TEST_F(SkevTest, ScriptsGetNoAddresses) {
    // A function of the scripts, so that the cases can ask for its text and its metatable.
    define("f", {"x"}, {"f = x"});
    struct Case {
        const char* expression;
        const char* text;
    };
    // The width in '%10s' works on the replaced text: "function" has 8 letters and gets two
    // spaces. A __name does not change the word "table", while the text of a script's own
    // __tostring is taken as it is.
    const Case cases[] = {
        {"tostring({})", "table"},
        {"tostring(print)", "function"},
        {"tostring(function() end)", "function"},
        {"tostring(f)", "Function f"},
        {"tostring(string)", "userdata"},
        {"tostring(_ENV)", "userdata"},
        {"string.format('%s|%10s|%s', {}, print, vec2(1, 2))", "table|  function|(1,2)"},
        {"tostring(setmetatable({}, {__name = 'named'}))", "table"},
        {"tostring(setmetatable({}, {__tostring = function() return 'own' end}))", "own"},
        {"getmetatable(vec2(1, 2))", "skev"},
        {"getmetatable(array(2))", "skev"},
        {"getmetatable(index(1, 2))", "skev"},
        {"getmetatable(f)", "skev"},
        {"getmetatable('')", "skev"},
        {"getmetatable(string)", "skev"},
        {"getmetatable(_ENV)", "skev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(QString::fromLatin1(c.expression))->toQString(), QString::fromLatin1(c.text));
    }
    define("p", {}, {"print({}, print, f)"})->execute();
    EXPECT_EQ(out_.text, QStringLiteral("table\tfunction\tFunction f\n"));
    // '%p' would print an address, so it is refused with flags, width and precision too, and when
    // format is called as a method of the text.
    for (const char* refused : {"string.format('%p', {})", "string.format('%-10p', 1)", "('%p'):format(print)",
                                "string.format('%5.1p', {})"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(eval(refused), Exception);
    }
    // Metamethods called with values of another kind.
    for (const char* refused : {"vec2(1, 2) + {}", "{} - vec3(1, 2, 3)", "vec2(1, 2) * {}", "vec2(1, 2) + 1",
                                "array(2) + 1", "f + 1", "vec2(1, 2) < vec2(1, 2)"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(eval(refused), Exception);
    }
    try {
        define("e", {}, {"error({})"})->execute();
        FAIL();
    } catch (const Exception& e) {
        // An error object without a text of its own is named by its kind, after the name of the
        // function that failed.
        EXPECT_EQ(e.message(), QStringLiteral("Error in SKEV function e: table"));
    }
}

// An error object whose own text fails gives an error all the same.
TEST_F(SkevTest, AnErrorObjectWithoutTextStillGivesTheError) {
    struct Case {
        const char* body;
        const char* message;
    };
    // A __tostring that raises and one that answers no string end in the same message; a string it
    // answers becomes the message.
    const Case cases[] = {
        {"error(setmetatable({}, {__tostring = function() error('again') end}))",
         "Error in SKEV function e: (error object is not a string)"},
        {"error(setmetatable({}, {__tostring = function() return {} end}))",
         "Error in SKEV function e: (error object is not a string)"},
        {"error(setmetatable({}, {__tostring = function() return 'told' end}))", "Error in SKEV function e: told"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            define("e", {}, {c.body})->execute();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // The interpreter still works after a failure inside the making of an error message.
    EXPECT_EQ(eval("1 + 1")->toInt(), 2);
}

// No Lua value of a script is kept past its run: the environment and the libraries take no
// fields, so no function or array of before a restore can be reached after it.
TEST_F(SkevTest, NothingOfAScriptOutlivesItsRun) {
    // A script function to be kept: the attempts below try to store it, a table or a library
    // function where a later run would find it.
    define("inc", {"x"}, {"inc = x + 1"});
    // Plain assignment and rawset are both tried, as rawset passes by a metatable's __newindex.
    // The last three assign to a global, which takes no function and no table.
    for (const char* attempt : {"rawset(_ENV, 'keep', inc)", "string.keep = inc", "rawset(string, 'keep', inc)",
                                "math.pi = 3", "table.insert = print", "getmetatable('').__index.keep = inc",
                                "setmetatable(_ENV, {})", "keep = inc", "keep = {}", "keep = print"}) {
        SCOPED_TRACE(attempt);
        EXPECT_THROW(define("try", {}, {attempt})->execute(), Exception);
    }
    EXPECT_EQ(skev_->findSymbol("keep"), nullptr);
    // The libraries are still whole after the refused changes: 'A', 2, 'B' and the length 2 make
    // "A2B2".
    EXPECT_EQ(eval("string.upper('a') .. math.floor(2.5) .. utf8.char(66) .. #table.pack(1, 2)")->toQString(),
              QStringLiteral("A2B2"));
}

// Tables take no finalizer: it would run where the interrupt check cannot reach it, up to the
// end of the interpreter.
TEST_F(SkevTest, TablesTakeNoFinalizer) {
    EXPECT_THROW(define("f", {}, {"x = setmetatable({}, {__gc = function() print('late') end})"})->execute(),
                 Exception);
    // A __gc put into a metatable after it was set is none: Lua marks an object when its
    // metatable is set.
    define("g", {}, {"local mt = {}", "local t = setmetatable({}, mt)", "mt.__gc = function() print('late') end"})
        ->execute();
    // Destroyed inside the test, because a finalizer would run at this point at the latest. skev_
    // is set to null so that TearDown does not destroy it again, and out_ is still there to record
    // a late print.
    skev_->destroy();
    skev_ = nullptr;
    EXPECT_FALSE(out_.text.contains(QStringLiteral("late")));
}

// Texts that Skev values hold count against the scripts' memory limit, and free their room
// when they go.
TEST_F(SkevTest, TheMemoryLimitCountsTheTextsValuesHold) {
    // Each text has 1 << 25 = 33554432 characters. Which of the four is refused is left open; the
    // run must not get through them all.
    define("fill", {}, {"global a, b, c, d", "a = string.rep('a', 1 << 25)", "b = string.rep('b', 1 << 25)",
                        "c = string.rep('c', 1 << 25)", "d = string.rep('d', 1 << 25)"});
    try {
        skev_->findSymbol("fill")->execute();
        ADD_FAILURE() << "no limit";
    } catch (const Exception& e) {
        // Refused as the Lua text is made, or as the value copies it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("memory"))) << e.message().toStdString();
    }
    // Three of them fit in the room the four left.
    define("empty", {}, {"a = nil", "b = nil", "c = nil", "d = nil"})->execute();
    // Runs after the globals were set to nil. If their texts still counted, these three would meet
    // the same limit.
    define("three", {}, {"a = string.rep('a', 1 << 25)", "b = string.rep('b', 1 << 25)",
                         "c = string.rep('c', 1 << 25)"})
        ->execute();
    EXPECT_EQ(skev_->findSymbol("c")->getValue()->toQString().size(), 1 << 25);
}

TEST_F(SkevTest, CompileErrorsRaiseAndKeepTheEarlierDefinition) {
    ISkevSymbol* f = define("f", {}, {"f = 1"});
    // Passed to defineFunction directly, as define would give no place for the messages. The
    // closing "end" is therefore written out here.
    Lines in({"f = = 2", "end"});
    Recorder messages;
    EXPECT_THROW(skev_->defineFunction("f", {}, &in, &messages), Exception);
    EXPECT_TRUE(messages.text.contains(QStringLiteral("Unable to compile SKEV function f")));
    // The symbol got before the failed definition has to stay valid and keep its earlier body.
    f->execute();
    EXPECT_EQ(f->getValue()->toInt(), 1);
    // A body that never reaches its "end" is refused rather than read forever.
    Lines open({"if true then", "end"});
    // The single "end" closes the "if", so the function's own is missing and the reader gets null
    // texts from there on.
    EXPECT_THROW(skev_->defineFunction("g", {}, &open, nullptr), Exception);
    // Runtime errors come back as exceptions naming the function.
    try {
        // An unknown name is no compile error: the definition succeeds and execute raises, with
        // the name in the message.
        define("h", {}, {"h = nosuch + 1"})->execute();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuch"))) << e.message().toStdString();
    }
}

TEST_F(SkevTest, CallatRegistersTheFunctionAtItsPoint) {
    // The spy stores a signal's arguments as QVariants, which needs the pointer type registered
    // under the name used in the signature.
    qRegisterMetaType<ISkevSymbol*>("ISkevSymbol*");
    // Connected by signature, as the library connects to the interpreter.
    QSignalSpy spy(skev_->getQObject(), SIGNAL(addSkevCall(QString,ISkevSymbol*)));
    // A signature given as text is checked at run time. With a misspelt one the spy would record
    // nothing, so this is tested before the count.
    ASSERT_TRUE(spy.isValid());
    ISkevSymbol* f = define("atcycle", {}, {"callat 10.5", "atcycle = 1"});
    // Nothing has been executed yet: the signal comes while the function is being defined, and
    // just once.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("10.5"));
    // The signal carries the same symbol that defineFunction returned, so a receiver can keep it
    // and run it later.
    EXPECT_EQ(spy.at(0).at(1).value<ISkevSymbol*>(), f);
    // "callat" is no statement: the body runs without it.
    f->execute();
    EXPECT_EQ(f->getValue()->toInt(), 1);
}

} // namespace

namespace {

// An intrinsic library: twice(x) doubles a number, argc() answers the argument count the
// interpreter reports for the running call.
class Doubler : public ISkevLibrary {
public:
    // The flag belongs to the test and has to outlive the library, which writes to it when it is
    // destroyed.
    explicit Doubler(bool* destroyed) : destroyed_(destroyed) {}
    // The names returned become callable in scripts. The interpreter is kept because argc asks it
    // about the running call.
    QStringList createIntrinsics(ISkev* skev) override {
        skev_ = skev;
        return {QStringLiteral("twice"), QStringLiteral("argc")};
    }
    void callIntrinsic(const QString& function, const ISkevArguments& args, ISkevParam& result) override {
        if (function == QLatin1String("twice")) {
            // The library checks the number of arguments itself; its exception reaches the caller
            // of execute.
            if (args.size() != 1) throw Exception(QStringLiteral("twice takes one argument."));
            // Keeps the kind of the number: twice(21) is the integer 42 and twice(1.25) the Real
            // 2.5.
            if (args.get(0)->isInt())
                result.setInt(2 * args.get(0)->toInt());
            else
                result.setDouble(2 * args.get(0)->toDouble());
        } else {
            // Counts upwards until argument() answers null, without looking at args, so the test
            // compares the interpreter's own account of the call.
            int n = 0;
            while (skev_->argument(n)) ++n;
            result.setInt(n);
        }
    }
    QString getFunctionDesc(const QString&) const override { return QString(); }
    quint32 getID() const override { return 1; }
    QString getName() const override { return QStringLiteral("doubler"); }
    bool getReadOnly() const override { return true; }
    int getNumArguments() const override { return 1; }
    QString getReturnDesc() const override { return QString(); }
    QString getArgumentDesc() const override { return QString(); }
    bool willSave() const override { return false; }
    void archiveLibrary(IArchive&) override {}
    void reset() override {}
    // The flag is written before the object is deleted, as destroyed_ is a member. The object must
    // come from new.
    void destroy() override {
        *destroyed_ = true;
        delete this;
    }
    QStringList createTypes(ISkev*) override { return {}; }

private:
    bool* destroyed_;
    ISkev* skev_ = nullptr;
};

TEST_F(SkevTest, IntrinsicLibrariesAreCallableUntilUnregistered) {
    bool destroyed = false;
    // The test hands the library over and never deletes it; its end is reported through destroyed.
    EXPECT_EQ(skev_->registerLibrary(new Doubler(&destroyed)), QStringList({"twice", "argc"}));
    EXPECT_EQ(eval("twice(21)")->toInt(), 42);
    EXPECT_EQ(eval("twice(1.25)")->toQString(), QStringLiteral("2.5"));
    EXPECT_EQ(eval("argc(1, 'a', vec2(1,2))")->toInt(), 3);
    EXPECT_THROW(eval("twice()"), Exception);
    // An intrinsic can be called by scripts but is no symbol, so the look-up answers null.
    EXPECT_EQ(skev_->findSymbol("twice"), nullptr);
    skev_->unregisterLibrary(QStringLiteral("doubler"));
    // The library has to be gone when unregisterLibrary returns, not at the end of the
    // interpreter.
    EXPECT_TRUE(destroyed);
    EXPECT_THROW(eval("twice(1)"), Exception);
}

// A StateArchive made without a device collects what the interpreter writes, and finish puts the
// bytes into the buffer. The array returned shares or copies them, so it outlives the buffer.
QByteArray saveState(ISkev* skev) {
    StateArchive save;
    skev->archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    return buffer.data();
}

// Restoring goes over the interpreter twice with the same archive, with remap between the passes
// and endRemap after them. An exception leaves at the step that raised it, and the later ones do
// not run.
void restoreState(ISkev* skev, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive restore(buffer);
    skev->archive(restore);
    restore.remap();
    skev->archive(restore);
    restore.endRemap();
}

TEST_F(SkevTest, ArchiveRestoresSymbolsValuesAndFunctions) {
    // One global of each kind. The array holds a pointer to itself, so its restoring has to cope
    // with a reference that leads back to the object being read.
    define("setup", {}, {"global i, r, s, v2, v3, ix, arr, flag", "i = 2*3", "r = 7/2", "s = 'text'",
                         "v2 = vec2(1, 2)", "v3 = vec3(1, 2, 3)", "ix = index(99, 4)", "arr = array(2, 3)",
                         "arr[{2, 3}] = 'corner'", "arr[{1, 1}] = arr", "flag = true"})
        ->execute();
    define("scale", {"k"}, {"scale = i * k"});
    const QByteArray first = saveState(skev_);

    ISkev* other = loadSkev();
    qRegisterMetaType<ISkevSymbol*>("ISkevSymbol*");
    QSignalSpy remapped(other->getQObject(), SIGNAL(remapOccurred()));
    // Exists in the second interpreter alone; the restore has to replace the symbols, not add to
    // them.
    other->createSymbol("stale", 0);
    restoreState(other, first);
    // The signal comes once for the whole restore, although archive is called twice.
    EXPECT_EQ(remapped.count(), 1);
    EXPECT_EQ(other->findSymbol("stale"), nullptr);

    struct Case {
        const char* name;
        const char* kind;
        const char* text;
    };
    const Case cases[] = {{"i", "Integer", "6"},        {"r", "Real", "3.5"},        {"s", "String", "text"},
                          {"v2", "Vector2", "(1,2)"},   {"v3", "Vector3", "(1,2,3)"}, {"ix", "Index", "Index(99,4)"},
                          {"arr", "Pointer", "Array(2,3)"}, {"flag", "Boolean", "true"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(other->findSymbol(c.name), nullptr);
        EXPECT_EQ(other->findSymbol(c.name)->getValue()->getName(), QString::fromLatin1(c.kind));
        EXPECT_EQ(other->findSymbol(c.name)->getValue()->toQString(), QString::fromLatin1(c.text));
    }
    // The array came back with its elements, and its pointer to itself points at the copy.
    IThing* arr = other->findSymbol("arr")->getValue()->toPoint();
    auto* a = static_cast<ISkevArray*>(arr->convertToType(ISkevArray::typeId));
    EXPECT_EQ(a->element({1, 2})->toQString(), QStringLiteral("corner"));
    // The first interpreter and its array are still alive, so a pointer left to the old object
    // would show here as a different address.
    EXPECT_EQ(a->element({0, 0})->toPoint(), arr);
    // Saved again before anything changes: the same bytes.
    EXPECT_EQ(saveState(other), first);
    // The functions were compiled again.
    ISkevSymbol* scale = other->findSymbol("scale");
    ASSERT_TRUE(scale->isFunction());
    ISkevParam* k = other->createParam(0, 0);
    k->setInt(7);
    scale->setArgument(0, *k);
    // scale multiplies the restored global i by its argument, 6 * 7 = 42, so the function compiled
    // again also has to find the restored values.
    scale->execute();
    EXPECT_EQ(scale->getValue()->toInt(), 42);
    // The parameter is released before the interpreter that made it. The second interpreter is not
    // known to TearDown and has to be destroyed here.
    k->destroy();
    other->destroy();
}

TEST_F(SkevTest, DamagedArchivesLeaveTheInterpreterAsItWas) {
    define("setup", {}, {"global a", "a = array(3)", "a[1] = 5"})->execute();
    define("f", {}, {"f = 1"});
    const QByteArray bytes = saveState(skev_);
    ISkev* other = loadSkev();
    // A symbol from before the attempts, to show that a refused restore removes nothing.
    other->createSymbol("kept", 0);
    // Truncated archives are refused before anything is read.
    for (int cut : {1, 20, int(bytes.size()) - 1}) {
        SCOPED_TRACE(cut);
        // The cuts keep the first byte, the first 20, and everything but the last byte, so an
        // archive that is nearly whole has to be refused as well.
        EXPECT_THROW(restoreState(other, bytes.left(cut)), Exception);
        EXPECT_NE(other->findSymbol("kept"), nullptr);
        // 'a' is in the archive but not in this interpreter, so finding it would mean that part of
        // the archive was taken in.
        EXPECT_EQ(other->findSymbol("a"), nullptr);
    }
    other->destroy();
}

} // namespace
