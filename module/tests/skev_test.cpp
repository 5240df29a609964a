// The glue to the Skev interpreter: the proxy that loads it, intrinsic libraries, the value
// wrappers with their archive, and Skev values read from command lines.
#include "console.h"

#include "parse/inputstack.h"
#include "parse/parseskev.h"
#include "skev/skevparam.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QCoreApplication>

#include <functional>
#include <limits>

namespace {

using namespace moduletest;
using kavoro::Exception;
using kavoro::IParse;
using kavoro3d::ParseSkev;
using kavoro3d::SkevProxy;

template <typename F>
QString messageOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// A library that counts how often the interpreter took it and disposed of it; its destroy()
// does not delete it, so that it can live on the stack.
struct CountedLibrary : kavoro3d::SkevLibrary {
    CountedLibrary() : SkevLibrary(1, "lib", 0, true, "", "") {}
    QStringList createIntrinsics(kavoro::ISkev*) override {
        ++registrations;
        return {};
    }
    void callIntrinsic(const QString&, const kavoro::ISkevArguments&, kavoro::ISkevParam&) override {}
    QString getFunctionDesc(const QString&) const override { return {}; }
    void destroy() override { ++destructions; }
    int registrations = 0;
    int destructions = 0;
};

class SkevGlueTest : public ConsoleTest {
protected:
    SkevGlueTest() {
        // The plugin folder is added before the proxy exists, since the proxy needs it to find and
        // load the interpreter.
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        proxy = std::make_unique<SkevProxy>();
    }
    // Members are destroyed in reverse order, which would take parse down before proxy. The reset
    // in the body turns this round: the interpreter goes while the parser still exists.
    ~SkevGlueTest() override { proxy.reset(); }

    kavoro::ISkev* skev() { return SkevProxy::instance(); }
    // Runs one line of Skev as the command line's inline path does.
    void run(const QString& line) { kavoro3d::skevInlineCommand(line, parse); }
    // Defines a Skev function from the lines of its body. The body is passed by value because the
    // closing end is appended to it here; io serves as both interface arguments and lives only for
    // the call.
    void define(const QString& name, const QStringList& args, QStringList body) {
        body << "end";
        kavoro3d::TempSkevIO io(parse, body);
        skev()->defineFunction(name, args, &io, &io);
    }
    void command(const QString& line) {
        parse.clear();
        parse.addTokens(line, nullptr);
    }

    std::unique_ptr<SkevProxy> proxy;
    ParseSkev parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(SkevGlueTest, OneProxyHoldsTheInterpreter) {
    kavoro::ISkev* first = skev();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SkevProxy::proxyInstance(), proxy.get());
    // The constructor of the second proxy throws, so its destructor never runs and cannot clear
    // the instance of the first; the checks that follow confirm that the first one is still in
    // place.
    EXPECT_EQ(messageOf([] { SkevProxy second; }), QStringLiteral("Multiple Skev objects constructed!"));
    EXPECT_EQ(skev(), first);
    EXPECT_EQ(SkevProxy::proxyInstance(), proxy.get());
    proxy.reset();
    EXPECT_EQ(skev(), nullptr);
    EXPECT_EQ(SkevProxy::proxyInstance(), nullptr);
    // Without an interpreter a library is neither taken nor destroyed.
    CountedLibrary lib;
    SkevProxy::registerLibrary(&lib);
    SkevProxy::unregisterLibrary("lib");
    EXPECT_EQ(lib.registrations, 0);
    EXPECT_EQ(lib.destructions, 0);
}

// The interpreter owns a library it takes: it asks for the library's functions when the
// library is registered and disposes of it through destroy() when it is unregistered, or when
// a library of the same name takes its place.  (The library here counts instead of deleting
// itself, so that it can live on the stack.)
TEST_F(SkevGlueTest, AnInterpreterTakesALibraryAndDisposesOfItWhenUnregistered) {
    // Both objects live on the stack and carry the name lib. Registering the second disposes of
    // the first, and the second must be unregistered before the test returns, since the
    // interpreter outlives the test body and would keep a dangling pointer.
    CountedLibrary first, second;
    SkevProxy::registerLibrary(&first);
    EXPECT_EQ(first.registrations, 1);
    SkevProxy::registerLibrary(&second);
    EXPECT_EQ(first.destructions, 1);
    EXPECT_EQ(second.registrations, 1);
    EXPECT_EQ(second.destructions, 0);
    SkevProxy::unregisterLibrary("lib");
    EXPECT_EQ(second.destructions, 1);
    SkevProxy::unregisterLibrary("lib");
    EXPECT_EQ(second.destructions, 1);
}

// A library of two functions: vec(v [, dof]) answers the vector or one component, and
// pick(x [, selector]) answers x for selector 1 or none, -x for selector 2.
class VectorLibrary : public kavoro3d::SkevLibrary {
public:
    VectorLibrary() : SkevLibrary(7, "vectors", 2, true, "vector", "vector [dof]") {}
    QStringList createIntrinsics(kavoro::ISkev*) override { return {"vec", "pick"}; }
    void callIntrinsic(const QString& function, const kavoro::ISkevArguments& args,
                       kavoro::ISkevParam& result) override {
        if (function == "vec") {
            int next = 0;
            // argToVect() takes either one vector or three numbers from position 0 and sets next
            // to the first argument it did not use: 1 for vec(vec3(1, 2, 3), 2), 3 for vec(4, 5,
            // 6, 3). setDOF() looks for the optional component there, so the two calls must agree
            // on next.
            const kavoro::DVect v = argToVect(args, 0, &next);
            setDOF(args, result, v, next);
        } else {
            const bool plus = getVDof(args, 1);
            const double x = args.get(0)->toDouble();
            result.setDouble(plus ? x : -x);
        }
    }
    QString getFunctionDesc(const QString&) const override { return {}; }
};

TEST_F(SkevGlueTest, LibraryFunctionsReadOptionalDegreeOfFreedomAndSelector) {
    SkevProxy::registerLibrary(new VectorLibrary);
    struct Case {
        const char* line;
        const char* result;
    };
    const Case cases[] = {
        {"vec(vec3(1, 2, 3))", "(1,2,3)"},
        {"vec(vec3(1, 2, 3), 2)", "2"},
        {"vec(4, 5, 6, 3)", "6"},
        {"vec(vec3(1, 2, 3), 2, 1)", "Too many arguments to function vectors."},
        {"vec(vec3(1, 2, 3), 4)", "SKEV integer 4 is outside of the range 1 to 3."},
        {"pick(3)", "3"},
        {"pick(3, 1)", "3"},
        {"pick(3, 2)", "-3"},
        {"pick(3, 1, 1)", "Too many arguments to function."},
        {"pick()", "Too few arguments to function."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line assigns to r, which a failing line may leave with the value of an earlier
        // case; so r is looked at only when no error was raised.
        const QString error = messageOf([&] { run(QStringLiteral("r = ") + c.line); });
        if (error == "no error")
            EXPECT_EQ(skev()->findSymbol("r")->getValue()->toQString(), c.result);
        else
            EXPECT_EQ(error, c.result);
    }
}

// Runs routine on an archive that saves and returns the bytes. finish() has to come after the
// routine, as it writes what was gathered to the buffer.
QByteArray saved(const std::function<void(kavoro::IArchive&)>& routine) {
    kavoro::StateArchive save;
    routine(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    return buffer.data();
}

// Restoring takes two passes over the same routine: the first reads the data, the second runs
// between remap() and endRemap(). The routine must therefore stand being called twice on the same
// object.
void restored(const QByteArray& bytes, const std::function<void(kavoro::IArchive&)>& routine) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    routine(restore);
    restore.remap();
    routine(restore);
    restore.endRemap();
}

TEST_F(SkevGlueTest, SkevParamFillsItselfOnFirstUseAndArchives) {
    kavoro3d::SkevParam empty;
    EXPECT_EQ(empty.getName(), "Null");
    EXPECT_FALSE(empty.isInt());
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_THROW(empty.toInt(), Exception); // a null value is no integer, but now there is one
    EXPECT_NE(empty.get(), nullptr);

    kavoro3d::SkevParam p;
    p = kavoro::DVect(1, 2, 3);
    EXPECT_TRUE(p.isVect3());
    // 2^40 fits 64 bits but not 32, so toInt() gives it back whole and toInt32() must throw
    // instead of cutting it off.
    p = qint64(1) << 40;
    EXPECT_EQ(p.toInt(), qint64(1) << 40);
    EXPECT_THROW(p.toInt32(), Exception);
    p.makeIndex(12, 0);
    EXPECT_EQ(p.toIndex(0), 12u);

    // A wrapper of someone else's value leaves it alone.
    kavoro::ISkevParam* outside = skev()->createParam(0, 0);
    outside->setString("kept");
    { kavoro3d::SkevParam view(outside); }
    EXPECT_EQ(outside->toQString(), "kept");
    outside->destroy();

    kavoro3d::SkevParam s;
    s = QStringLiteral("text");
    // The extra number is stored beside the value and has to survive the round trip. Saving the
    // restored wrapper must then give identical bytes, which would show a loss that the checks of
    // text and number miss.
    s.setExtra(77);
    const QByteArray first = saved([&](kavoro::IArchive& a) { s.archive(a); });
    kavoro3d::SkevParam back;
    restored(first, [&](kavoro::IArchive& a) { back.archive(a); });
    EXPECT_EQ(back.toQString(), "text");
    EXPECT_EQ(back.getExtra(), 77u);
    EXPECT_EQ(saved([&](kavoro::IArchive& a) { back.archive(a); }), first);
    // A block without a value empties the wrapper.
    kavoro3d::SkevParam none;
    // back still holds text here, so a restore that merely skipped a missing value would leave the
    // old one in place.
    restored(saved([&](kavoro::IArchive& a) { none.archive(a); }), [&](kavoro::IArchive& a) { back.archive(a); });
    EXPECT_EQ(back.get(), nullptr);
}

TEST_F(SkevGlueTest, SkevParamTakesAndGivesTheBaseLibrarysVariants) {
    using kavoro::Variant;
    struct Case {
        Variant in;
        QString kind;
        Variant out;
    };
    const quint64 huge = std::numeric_limits<quint64>::max();
    // What comes back may be wider than what went in: int 7 returns as a 64-bit integer, and IVect
    // as DVect. An unsigned value becomes an integer as long as it fits the signed range; 2^64 - 1
    // does not and turns into the real number 2^64, the nearest double.
    const Case cases[] = {
        {Variant(), "Null", Variant()},
        {Variant(true), "Boolean", Variant(true)},
        {Variant(7), "Integer", Variant(qint64(7))},
        {Variant(qint64(1) << 40), "Integer", Variant(qint64(1) << 40)},
        {Variant(quint64(9)), "Integer", Variant(qint64(9))},
        {Variant(huge), "Real", Variant(double(huge))},
        {Variant(2.5), "Real", Variant(2.5)},
        {Variant("abc"), "String", Variant("abc")},
        {Variant(kavoro::DVect2(1, 2)), "Vector2", Variant(kavoro::DVect2(1, 2))},
        {Variant(kavoro::IVect(1, 2, 3)), "Vector3", Variant(kavoro::DVect(1, 2, 3))},
    };
    for (const Case& c : cases) {
        kavoro3d::SkevParam p;
        p = 1.0; // every case replaces what the value held
        p.makeVariant(c.in);
        EXPECT_EQ(p.getName(), c.kind) << c.in.toQString().toStdString();
        EXPECT_EQ(p.toVariant(), c.out)
            << c.in.toQString().toStdString() << " gave " << p.toVariant().toQString().toStdString();
    }
    // An empty wrapper makes its value first: a null one.
    kavoro3d::SkevParam empty;
    EXPECT_TRUE(empty.toVariant().isNull());
    EXPECT_NE(empty.get(), nullptr);
}

TEST_F(SkevGlueTest, SkevExtraHoldsUpTo128ValuesAndArchives) {
    kavoro3d::SkevExtra extra;
    EXPECT_EQ(extra.size(), 0u);
    EXPECT_EQ(extra.value(0), nullptr);
    // Asking for index 127 creates the values up to it, so the size jumps from 0 to 128, the
    // limit. Index 128 and size 129 are both one too many; the refused calls must leave the size
    // as it was.
    kavoro::ISkevParam* last = extra.getOrCreate(127);
    EXPECT_EQ(extra.size(), 128u);
    EXPECT_EQ(last, extra.get(127));
    EXPECT_EQ(messageOf([&] { extra.getOrCreate(128); }), "Index (128) greater than limit of 128.");
    EXPECT_EQ(messageOf([&] { extra.resize(129); }), "Index (129) greater than limit of 128.");
    EXPECT_EQ(extra.size(), 128u);
    // Size 0 gives up the underlying object too, which is why getISkevExtra() is null again.
    extra.resize(0);
    EXPECT_EQ(extra.size(), 0u);
    EXPECT_EQ(extra.getISkevExtra(), nullptr);

    kavoro3d::SkevExtra three;
    for (unsigned i = 0; i < 3; ++i) three.getOrCreate(i)->setInt(10 + i);
    EXPECT_EQ(three.value(5), nullptr);
    kavoro3d::SkevExtra ten;
    // ten is made larger than the source first, so the assignment has to shrink it from 10 to 3
    // and not only overwrite the first values.
    ten.resize(10);
    ten = three;
    ASSERT_EQ(ten.size(), 3u);
    EXPECT_EQ(ten.get(2)->toInt(), 12);
    three.get(2)->setInt(0);
    EXPECT_EQ(ten.get(2)->toInt(), 12); // a copy, value by value
    ten = kavoro3d::SkevExtra();
    EXPECT_EQ(ten.getISkevExtra(), nullptr);

    // Save, restore, save: the same bytes; a save without values restores as none.
    three.get(1)->setString("s");
    const QByteArray first = saved([&](kavoro::IArchive& a) { three.archive(a); });
    kavoro3d::SkevExtra back;
    restored(first, [&](kavoro::IArchive& a) { back.archive(a); });
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.get(1)->toQString(), "s");
    EXPECT_EQ(saved([&](kavoro::IArchive& a) { back.archive(a); }), first);
    kavoro3d::SkevExtra nothing;
    restored(saved([&](kavoro::IArchive& a) { nothing.archive(a); }), [&](kavoro::IArchive& a) { back.archive(a); });
    EXPECT_EQ(back.size(), 0u);

    // first was saved while the interpreter existed. Without one both resizing and restoring must
    // fail with an exception; each has its own message, SKEV in one and Skev in the other.
    proxy.reset();
    kavoro3d::SkevExtra orphan;
    EXPECT_EQ(messageOf([&] { orphan.resize(2); }), "SKEV is not available.");
    EXPECT_EQ(messageOf([&] { restored(first, [&](kavoro::IArchive& a) { orphan.archive(a); }); }),
              "Skev is not available.");
}

TEST_F(SkevGlueTest, TypedReadersTakeSkevValues) {
    run("global five, minus, yes, name, v3, v2, half, ix");
    run("five = 5");
    run("minus = -1");
    run("yes = true");
    run("name = 'abc'");
    run("v3 = vec3(1, 2, 3)");
    run("v2 = vec2(4, 5)");
    run("half = 0.5");
    run("ix = index(8, 0)");
    // Each reading stores what it read into got; on a failure got stays at -99.
    double got = -99;
    // got is captured by reference and the bounds by value: min and max are parameters of the
    // outer call and are gone by the time the returned reader runs.
    auto I = [&](int min, int max) {
        return [&got, min, max](const ParseSkev& p) {
            int v = 0;
            const auto c = p.isInt(&v, nullptr, min, max);
            if (c == IParse::Ok) got = v;
            return c;
        };
    };
    auto L = [&](qint64 min, qint64 max) {
        return [&got, min, max](const ParseSkev& p) {
            qint64 v = 0;
            const auto c = p.isLong(&v, nullptr, min, max);
            if (c == IParse::Ok) got = double(v);
            return c;
        };
    };
    auto U = [&](const ParseSkev& p) {
        unsigned v = 0;
        const auto c = p.isUInt(&v, nullptr, 0, 10);
        if (c == IParse::Ok) got = v;
        return c;
    };
    auto UL = [&](const ParseSkev& p) {
        quint64 v = 0;
        const auto c = p.isULong(&v, nullptr, 0, 10);
        if (c == IParse::Ok) got = double(v);
        return c;
    };
    auto D = [&](double min, double max) {
        return [&got, min, max](const ParseSkev& p) {
            double v = 0;
            const auto c = p.isDouble(&v, nullptr, min, max);
            if (c == IParse::Ok) got = v;
            return c;
        };
    };
    auto B = [&](const ParseSkev& p) {
        bool v = false;
        const auto c = p.isBool(&v, nullptr, false);
        if (c == IParse::Ok) got = v ? 1 : 0;
        return c;
    };
    struct Case {
        const char* line;
        std::function<IParse::RetCode(const ParseSkev&)> read;
        IParse::RetCode code;
        double value;
        int position; // token index after the reading
    };
    // A symbol that holds true reads as 1, and the bounds are not applied to it: yes passes for 5
    // to 10. An index such as ix is checked, so 8 fails for 0 to 7. Negative values are bad
    // conversions for unsigned readers. [7/2] is 3.5, a real number, which the integer reader
    // refuses and the real one takes.
    const Case cases[] = {
        {"five", I(0, 10), IParse::Ok, 5, 1},
        {"five", I(6, 10), IParse::OutOfRange, -99, 0},
        {"yes", I(5, 10), IParse::Ok, 1, 1},
        {"ix", I(0, 7), IParse::OutOfRange, -99, 0},
        {"ix", L(0, 8), IParse::Ok, 8, 1},
        {"minus", U, IParse::BadConversion, -99, 0},
        {"minus", UL, IParse::BadConversion, -99, 0},
        {"minus", L(-1, 0), IParse::Ok, -1, 1},
        {"five", D(0, 10), IParse::Ok, 5, 1},
        {"half", D(1, 10), IParse::OutOfRange, -99, 0},
        {"half", B, IParse::BadConversion, -99, 0},
        {"yes", B, IParse::Ok, 1, 1},
        {"[2*3]", I(0, 10), IParse::Ok, 6, 1},
        {"[7/2]", I(0, 10), IParse::BadConversion, -99, 0},
        {"[7/2]", D(0, 10), IParse::Ok, 3.5, 1},
        {"plain", I(0, 10), IParse::BadConversion, -99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        command(c.line);
        got = -99;
        EXPECT_EQ(c.read(parse), c.code);
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(parse.getTokenIndex(), c.position);
    }
    command("five");
    EXPECT_EQ(parse.toInt(nullptr, 0, 10), 5);
    command("[2*3]");
    EXPECT_EQ(parse.toInt(nullptr, 0, 10), 6);
    command("yes");
    EXPECT_EQ(parse.toInt(nullptr, 5, 10), 1);
    command("ix");
    EXPECT_EQ(parse.toULong(), 8u);
    command("v3");
    EXPECT_EQ(parse.toDVect3(), kavoro::DVect(1, 2, 3));
    command("v2");
    EXPECT_EQ(parse.toDVect2(), kavoro::DVect2(4, 5));
    bool quoted = true;
    command("v3");
    EXPECT_EQ(parse.toString(nullptr, &quoted), "(1,2,3)");
    EXPECT_FALSE(quoted);
}

TEST_F(SkevGlueTest, FailedConversionsExplainThemselvesInTheHelp) {
    run("name = 'abc'");
    run("v2 = vec2(1, 2)");
    command("name");
    const QString message = messageOf([&] { parse.toDouble(nullptr, 0, 10); });
    EXPECT_TRUE(message.startsWith("Bad conversion of parameter number 1 (name).")) << message.toStdString();
    EXPECT_TRUE(message.contains("\n    Failed to convert SKEV parameter of type String to real.")) << message.toStdString();
    command("name");
    EXPECT_EQ(messageOf([&] { parse.toInt(nullptr, 0, 10); }).count("Failed to convert SKEV parameter"), 1);
    command("five");
    // Not a symbol: the plain base message, no Skev help.
    EXPECT_FALSE(messageOf([&] { parse.toInt(nullptr, 0, 10); }).contains("SKEV"));
    // The command is split into tokens before five exists. It still reads as 5 afterwards, because
    // the symbol is looked up when the token is read, and the message names the token, not its
    // value.
    command("five");
    run("five = 5");
    EXPECT_EQ(messageOf([&] { parse.toInt(nullptr, 6, 10); }).section('\n', 0, 0),
              "Parameter 1 (five) falls outside of allowed range.");
    run("minus = -3");
    command("minus");
    EXPECT_EQ(messageOf([&] { parse.toUInt(nullptr, 0, 10); }).section('\n', 0, 0),
              "Bad conversion of parameter number 1 (minus).");
    // The leading @ asks for a symbol explicitly. An unknown name is then an error of its own
    // rather than a word that fails to convert, as five did above.
    command("@nothing");
    EXPECT_EQ(messageOf([&] { parse.toInt(nullptr, 0, 10); }), "SKEV symbol 'nothing' not found.");
    EXPECT_EQ(parse.isStringCharStart('['), 3);
    EXPECT_EQ(parse.isStringCharEnd(']'), 3);
    EXPECT_STREQ(parse.getType(), "parse_skev");
}

TEST_F(SkevGlueTest, FunctionArgumentsAndArrayIndicesOnTheCommandLine) {
    // A function answers by assigning to its own name: f(1,2) is 1 * 10 + 2 = 12, which shows that
    // the arguments arrive in order.
    define("f", {"a", "b"}, {"f = a * 10 + b"});
    run("global a");
    run("a = array(4, 5)");
    run("a[{2, 3}] = 'picked'");
    int i = 0;
    command("f(1,2)");
    const kavoro::ISkevSymbol* f = kavoro3d::readSymbolToken(parse, nullptr).symbol();
    ASSERT_NE(f, nullptr);
    QString text;
    // readSymbolToken() took only the name; getSymbolValue() reads the arguments from the tokens
    // that follow and returns their text in text.
    EXPECT_EQ(kavoro3d::getSymbolValue(parse, f, nullptr, &text, nullptr)->toInt(), 12);
    EXPECT_EQ(text, "(1,2)");
    // An argument may itself be a bracketed expression: 3 * 10 + 4 = 34.
    command("f(3,[2*2])");
    EXPECT_EQ(parse.isInt(&i, nullptr, 0, 100), IParse::Ok);
    EXPECT_EQ(i, 34);
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"f(1)", "SKEV function arguments must be separated by ',' characters."},
        {"f 1,2", "SKEV function f requires 2 arguments, which must be preceded by a '(' character."},
        {"f(1,", "Skev function f requires 2 arguments."},
        {"f(1,2 3", "SKEV function arguments must end with a closing ')' character."},
        {"a(2 3)", "SKEV array indices must be separated by a ','."},
        {"a(2,3", "SKEV array indices must the closed by a ')'."},
        {"a(5,1)", "Parameter 2 (5) falls outside of allowed range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        command(c.line);
        // The list of expected tokens may follow, so only the first line is compared. In the last
        // case 5 exceeds the first dimension, 4, and is parameter 2 because a counts as parameter
        // 1.
        EXPECT_EQ(messageOf([&] { parse.toString(); }).section('\n', 0, 0), c.message);
    }
    command("a(2,3)");
    EXPECT_EQ(parse.toString(), "picked");
    command("a");
    const kavoro::ISkevSymbol* a = kavoro3d::readSymbolToken(parse, nullptr).symbol();
    EXPECT_TRUE(kavoro3d::getSymbolValue(parse, a, nullptr, nullptr, nullptr)->isPoint());
}

TEST_F(SkevGlueTest, ParametersReadAsVectorsNumbersSymbolsOrText) {
    run("global s");
    run("s = 'sym'");
    struct Case {
        const char* line;
        const char* kind;
        const char* text;
    };
    // Brackets round a single number do not make a vector: (5) is an integer. A word that names a
    // symbol gives the symbol's value, and any other word is taken as text.
    const Case cases[] = {
        {"(1,2)", "Vector2", "(1,2)"}, {"(1,2,3)", "Vector3", "(1,2,3)"}, {"(5)", "Integer", "5"},
        {"2.5", "Real", "2.5"},        {"s", "String", "sym"},             {"word", "String", "word"},
        {"[1+2]", "Integer", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        command(c.line);
        // These values are released through destroy(), not delete, so the pointer carries its own
        // deleter.
        std::unique_ptr<kavoro::ISkevParam, void (*)(kavoro::ISkevParam*)> v(kavoro3d::toParam(parse, nullptr),
                                                                           [](kavoro::ISkevParam* p) { p->destroy(); });
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getName(), c.kind);
        EXPECT_EQ(v->toQString(), c.text);
    }
    command("(1,2,3");
    EXPECT_EQ(messageOf([&] { kavoro3d::toParam(parse, nullptr)->destroy(); }),
              "Error in vector specification syntax at parameter number 3 (3).");
    command("");
    kavoro::ISkevParam* v = skev()->createParam(0, 0);
    v->setInt(9);
    // Without a token the value passed in must stay as it is, so a caller can preset a default.
    EXPECT_EQ(kavoro3d::isParam(parse, v, nullptr, nullptr), IParse::Missing);
    EXPECT_EQ(v->toInt(), 9);
    v->destroy();
}

TEST_F(SkevGlueTest, BracketedTokensTakeTemporarySlotsWhileTheyAreRead) {
    command("[1+1] [2+2]");
    {
        // Each bracketed token holds one slot as long as its holder lives. The first is still
        // alive when the second is read, so the second must take slot 1; sharing slot 0 would
        // overwrite the first expression.
        const kavoro3d::TempSymbolHolder first = kavoro3d::readSymbolToken(parse, nullptr);
        const kavoro3d::TempSymbolHolder second = kavoro3d::readSymbolToken(parse, nullptr);
        EXPECT_EQ(first.slot(), 0);
        EXPECT_EQ(second.slot(), 1);
        EXPECT_EQ(first.symbol()->getName(), kavoro3d::tempSymbolName(0));
        EXPECT_EQ(kavoro3d::tempSymbolUseCounts().mid(0, 2), QList<int>({1, 1}));
        first.symbol()->execute();
        second.symbol()->execute();
        EXPECT_EQ(first.symbol()->getValue()->toInt(), 2);
        EXPECT_EQ(second.symbol()->getValue()->toInt(), 4);
    }
    // Both holders ended with the block, so their slots are free and the next bracket starts at 0
    // again.
    EXPECT_EQ(kavoro3d::tempSymbolUseCounts().mid(0, 2), QList<int>({0, 0}));
    command("[3+3]");
    const kavoro3d::TempSymbolHolder again = kavoro3d::readSymbolToken(parse, nullptr);
    EXPECT_EQ(again.slot(), 0);
}

TEST_F(SkevGlueTest, InlineLinesRunAsAssignmentsOrAsWritten) {
    run("x = 3");
    EXPECT_EQ(skev()->findSymbol("x")->getValue()->toInt(), 3);
    // Without an assignment the value goes to the temporary symbol of slot 0, which can still be
    // read after the line has finished.
    run("x * 2");
    EXPECT_EQ(skev()->findSymbol(kavoro3d::tempSymbolName(0))->getValue()->toInt(), 6);
    // Leading blanks, an upper-case GLOBAL and a $ in the name are accepted; x is still 3 from the
    // first line, so the result is 4.
    run("   GLOBAL g$1 = x + 1");
    EXPECT_EQ(skev()->findSymbol("g$1")->getValue()->toInt(), 4);
    EXPECT_EQ(kavoro3d::tempSymbolUseCounts().value(0), 0);
    // A line that fails must give its slot back as well, or slots would be used up one by one.
    EXPECT_THROW(run("x = = 1"), Exception);
    EXPECT_EQ(kavoro3d::tempSymbolUseCounts().value(0), 0);
}

} // namespace
