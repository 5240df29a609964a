// Range elements: the modifiers and their signals, the registry of kinds, and the bases for
// values, identifiers and lists, driven through the real parser and the state archive.
#include "console.h"

#include "command/docmanagerbase.h"
#include "core/thingindexstorage.h"
#include "range/range.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "range/rangeelementlist.h"
#include "range/rangeelementreal.h"
#include "range/rangeelementregistry.h"
#include "range/rangelist.h"
#include "testrangeelements.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/thing.h"

#include <QBuffer>
#include <QSignalSpy>

#include <functional>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace moduletest;
using kavoro::IArchive;
using kavoro::StateArchive;
using kavoro3d::DVect3;
using kavoro3d::RangeElement;
using kavoro3d::RangeElementRegistry;

// A kind with no data of its own, whose name and keyword the test chooses.
class FlagElement : public RangeElement {
public:
    // The default type 900001 is what the registry test looks up and what the unknown-kind message
    // in the round-trip test quotes, so changing it breaks both.
    explicit FlagElement(QString name = "Flag", QString keyword = "flag", unsigned type = 900001)
        : RangeElement(nullptr, nullptr), name_(std::move(name)), keyword_(std::move(keyword)), type_(type) {}
    unsigned getType() const override { return type_; }
    QString getName() const override { return name_; }
    Category getCategory() const override { return CategoryGeneral; }
    bool isGeometric() const override { return true; }
    QStringList getHelp() const override { return {"FLAG", "% EOF"}; }
    // Passes on name, keyword and type but no modifiers: a clone of an element with not set starts
    // without it. Whoever needs the modifiers as well calls copy() on the clone.
    FlagElement* clone() const override { return new FlagElement(name_, keyword_, type_); }
    bool isIn(const DVect3&, const kavoro::IThing*) const override { return true; }
    // Returns a new element that the caller owns, or null when the token at the mark is another
    // keyword, which lets the registry go on to the next kind. On a match the mark ends up past
    // the keyword.
    RangeElement* parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const override {
        return parser.isKeyword(keyword_, nullptr, mark) == kavoro::IParse::Ok ? clone() : nullptr;
    }
    // Adds nothing of its own to the base's answer, so tests on this kind see the modifier
    // switches alone.
    QStringList getCommandSwitches() const override { return RangeElement::getCommandSwitches(); }

private:
    QString name_, keyword_;
    unsigned type_;
};

// Records the signals of an element in the order they come.
struct SignalLog {
    QStringList events;
    // The lambdas hold a pointer to this log and are connected without a receiver object, so Qt
    // does not disconnect them when the log goes away. The log must stay where it is for as long
    // as the element can signal. arg() writes a bool as 1 or 0, so setNot(true) is logged as "not
    // 1".
    void watch(RangeElement& e) {
        QObject::connect(&e, &RangeElement::notChanged, [this](bool b) { events << QString("not %1").arg(b); });
        QObject::connect(&e, &RangeElement::anyChanged, [this](bool b) { events << QString("any %1").arg(b); });
        QObject::connect(&e, &RangeElement::extentChanged, [this](bool b) { events << QString("extent %1").arg(b); });
        QObject::connect(&e, &RangeElement::changed, [this] { events << "changed"; });
    }
};

// Returns the text exactly as printed, with its leading and trailing blanks, which the
// expectations compare too.
QString printed(const RangeElement& e) {
    QString text;
    QTextStream s(&text);
    e.print(s);
    s.flush();
    return text;
}

// Takes a callback instead of an element, so a test can also write a block by hand, such as one
// with an old version number or a false count. The bytes reach the buffer in finish().
QByteArray elementBytes(const std::function<void(IArchive&)>& write) {
    StateArchive archive;
    write(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

// The callback runs twice on the same archive: first to load the values, then between remap() and
// endRemap() for the remapping pass. It must therefore call the same archive() on the same target
// both times and do nothing that counts its calls.
void restoreElement(const QByteArray& bytes, const std::function<void(IArchive&)>& read) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    read(archive);
    archive.remap();
    read(archive);
    archive.endRemap();
}

// Gives each test a parser on the base fixture's terminal and one mark into the current line. A
// test hands command(line) to a prototype's parse() and then asks rest() what was left unread.
class RangeElementTest : public ConsoleTest {
protected:
    // Starts a new command of one line, with a mark on its first token.
    kavoro::IParse::IMark* command(const QString& line) {
        parse.clear();
        parse.addTokens(line, nullptr);
        // The fixture owns a single mark. Each call destroys the last one, so a pointer returned
        // by an earlier command() must not be used after the next.
        if (mark) mark->destroy();
        mark = parse.createMark(0);
        return mark;
    }
    QString rest() const {
        QStringList tokens;
        // Reads through a copy, so asking for the rest does not move the fixture's mark and can be
        // repeated. An empty result means the phrase used up the whole line.
        kavoro::IParse::IMark* m = parse.createMarkCopy(mark);
        while (parse.isToken(m)) {
            tokens << parse.getToken(m);
            parse.increment(m);
        }
        m->destroy();
        return tokens.join(' ');
    }
    // The first line of the message that reading raises, or "no error".
    template <typename Read>
    QString failure(Read read) {
        // Only kavoro::Exception is turned into text; an exception of another kind passes through
        // and fails the test. Text after the first line break is cut off, so expectations need
        // only the first line.
        try {
            read();
        } catch (const kavoro::Exception& e) {
            return e.message().section('\n', 0, 0);
        }
        return "no error";
    }
    ~RangeElementTest() override {
        // The destructor body runs before the members are destroyed, so the mark is given back
        // while its parser still exists.
        if (mark) mark->destroy();
    }

    // Default member initializers run after the base class is constructed, so the terminal is
    // already there when the parser is built.
    kavoro3d::Parse parse{new kavoro3d::InputStack(terminal.get())};
    // Null until the first command(), which is why both places that destroy it test it first.
    kavoro::IParse::IMark* mark = nullptr;
};

TEST_F(RangeElementTest, ModifiersAnnounceOnlyChangesEachAlsoAsChanged) {
    FlagElement e;
    SignalLog log;
    log.watch(e);
    // Each setter is called twice with the same value; the second call must add nothing to the
    // log.
    e.setNot(true);
    e.setNot(true);
    e.setAny(true);
    e.setAny(true);
    e.setExtent(true);
    e.setExtent(true);
    // changed() was connected first, in the constructor, so it comes before the test's slot.
    EXPECT_EQ(log.events, QStringList({"changed", "not 1", "changed", "any 1", "changed", "extent 1"}));

    FlagElement copy;
    SignalLog copyLog;
    copyLog.watch(copy);
    // The new element has all three modifiers off and the source has them on, so copy() announces
    // three differences, in the same order as the setters did.
    copy.copy(&e);
    EXPECT_EQ(copyLog.events, QStringList({"changed", "not 1", "changed", "any 1", "changed", "extent 1"}));
    EXPECT_TRUE(copy.isNot() && copy.isAny() && copy.isExtent());
}

TEST_F(RangeElementTest, PrintsAndWritesBackItsModifiers) {
    FlagElement e("Group");
    EXPECT_EQ(printed(e), "    Group ");
    EXPECT_TRUE(e.getCommandSwitches().isEmpty());
    e.setNot(true);
    e.setAny(true);
    e.setExtent(true);
    // In print the modifiers come before the name, always in the order not, any, extent, whatever
    // the order of the setter calls. The switches use the same order in lower case.
    EXPECT_EQ(printed(e), "    NOT ANY EXTENT Group ");
    EXPECT_EQ(e.getCommandSwitches(), QStringList({"not", "any", "extent"}));
}

TEST_F(RangeElementTest, AnswersItsTypesAndInterfaceNames) {
    XElement x;
    // With several base classes, the interface part of an object may lie at another address than
    // the object itself. The casts to void pointers below do not adjust an address, so each
    // expected pointer is first converted to the right base.
    const kavoro3d::IRangeElement* face = &x;
    EXPECT_EQ(x.convertToType(1283546011), static_cast<const void*>(&x));
    EXPECT_EQ(x.convertToType(1283546012), static_cast<const void*>(face));
    EXPECT_EQ(x.convertToType(1283546013), static_cast<const void*>(&x));
    EXPECT_EQ(x.convertToType(1283546014), static_cast<const void*>(static_cast<kavoro3d::IRangeElementReal*>(&x)));
    EXPECT_EQ(x.convertToType(1283546015), nullptr);
    EXPECT_EQ(x.convertToType(1283546016), nullptr);
    // The meta object names the nearest class that declares Q_OBJECT, so the test's own subclass
    // reports the class of the library it derives from.
    EXPECT_STREQ(x.metaObject()->className(), "didodave::RangeElementReal");
    EXPECT_EQ(x.qt_metacast("IRangeElement"), static_cast<void*>(static_cast<kavoro3d::IRangeElement*>(&x)));
    EXPECT_EQ(x.qt_metacast("IRangeElementReal"),
              static_cast<void*>(static_cast<kavoro3d::IRangeElementReal*>(&x)));
    EXPECT_EQ(x.getExtension()->getIRangeElement(), face);

    IdListElement list;
    EXPECT_EQ(list.convertToType(1283546018),
              static_cast<const void*>(static_cast<kavoro3d::IRangeElementUIntPtrList*>(&list)));
    // The number that made the real element answer with itself gets null here: a list must not
    // pass for a real interval.
    EXPECT_EQ(list.convertToType(1283546013), nullptr);
    EXPECT_STREQ(list.metaObject()->className(), "didodave::RangeElementUIntPtrList");
    EXPECT_EQ(list.getCategory(), 1);
}

TEST_F(RangeElementTest, ArchiveKeepsModifiersAndReadsTheOldBlockWithoutExtent) {
    FlagElement e;
    e.setNot(true);
    e.setExtent(true);
    const QByteArray bytes = elementBytes([&](IArchive& a) { e.archive(a); });
    FlagElement back;
    SignalLog log;
    log.watch(back);
    restoreElement(bytes, [&](IArchive& a) { back.archive(a); });
    EXPECT_TRUE(back.isNot());
    EXPECT_FALSE(back.isAny());
    EXPECT_TRUE(back.isExtent());
    // Restoring sets the modifiers without signals, although two of them differ from the values
    // the new element had.
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(elementBytes([&](IArchive& a) { back.archive(a); }), bytes);

    // A version-0 block holds not and any only.
    const QByteArray old = elementBytes([](IArchive& a) {
        // Builds the block by hand: the version header with 0, then the two flags in the order
        // they are read. The name must be the one the element asks for when it restores.
        a.version(0, "RangeElement");
        bool no = false, any = true;
        a & no;
        a & any;
    });
    FlagElement fromOld;
    restoreElement(old, [&](IArchive& a) { fromOld.archive(a); });
    EXPECT_FALSE(fromOld.isNot());
    EXPECT_TRUE(fromOld.isAny());
    // The block has no extent to read, so the flag stays off as in a new element.
    EXPECT_FALSE(fromOld.isExtent());
}

class RecordingManager : public kavoro3d::DocManagerBase {
public:
    // Documents are kept by name, so a second one with the same name would replace the first.
    void addDocument(const QString& name, const QStringList& lines, bool) override { documents[name] = lines; }
    std::map<QString, QStringList> documents;
};

TEST_F(RangeElementTest, RegistryFindsKindsByNameTypeAndPhraseInRegistrationOrder) {
    // Instance() follows the lifetime of a registry: null before one exists, the live one inside
    // the block below, and null again after its destruction. A registry left over from another
    // test would fail this first line.
    EXPECT_EQ(RangeElementRegistry::instance(), nullptr);
    // Declared outside the registry's block and passed to nobody here, yet the documents recorded
    // at the end show that the registry reached it while kinds were added. It has to exist before
    // the first add().
    RecordingManager manager;
    {
        RangeElementRegistry registry;
        EXPECT_EQ(RangeElementRegistry::instance(), &registry);
        command("flag");
        EXPECT_EQ(registry.createByType(900001), nullptr);
        EXPECT_EQ(registry.createByParse(parse, mark), nullptr);

        auto* group = new FlagElement("Group", "flag", 900001);
        registry.add(group);
        // A null element is ignored: the size below is 2, for "Group" and "group".
        registry.add(nullptr);
        // Only the name has to be unique: this one is refused although its keyword and type are
        // new. The refused element stays with the caller, so a unique_ptr frees it.
        auto duplicate = std::make_unique<FlagElement>("Group", "other", 900009);
        EXPECT_EQ(failure([&] { registry.add(duplicate.get()); }), "RangeElement Group already exists!");
        // Names are compared with their case, so "group" can stand beside "Group", and "GROUP"
        // finds neither.
        auto* lower = new FlagElement("group", "flag", 900007);
        registry.add(lower);
        EXPECT_EQ(registry.getSize(), 2);
        EXPECT_EQ(registry.getByName("Group"), group);
        EXPECT_EQ(registry.getByName("group"), lower);
        EXPECT_EQ(registry.getByName("GROUP"), nullptr);
        EXPECT_EQ(registry.getByIndex(1), lower);
        EXPECT_EQ(registry.getByIndex(2), nullptr);
        EXPECT_EQ(registry.getByIndex(-1), nullptr);
        const kavoro3d::IRangeElementRegistry& face = registry;
        EXPECT_EQ(face.getByName("group"), static_cast<const kavoro3d::IRangeElement*>(lower));

        // Both kinds accept "flag": the one registered first claims it.
        std::unique_ptr<RangeElement> parsed(registry.createByParse(parse, mark));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->getType(), 900001u);
        EXPECT_FALSE(parse.isToken(mark));
        // Looks up by type instead of keyword: 900007 gives the kind registered second, which the
        // phrase "flag" could not reach.
        std::unique_ptr<RangeElement> made(registry.createByType(900007));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getName(), "group");
        EXPECT_EQ(registry.createByType(1), nullptr);
        EXPECT_EQ(manager.documents.count("RangeElement Group"), 1u);
        EXPECT_EQ(manager.documents["RangeElement group"], QStringList({"FLAG", "% EOF"}));
    }
    EXPECT_EQ(RangeElementRegistry::instance(), nullptr);
}

TEST_F(RangeElementTest, RealIntervalsAndTolerances) {
    XElement x;
    // A new element is the tolerance form around 0 with width 0, so switching to an interval
    // already changes the flag.
    EXPECT_TRUE(x.wasTolerance());
    EXPECT_EQ(printed(x), "    X at 0.0000000e+00 with a tolerance of 0.0000000e+00");
    QStringList events;
    QObject::connect(&x, &XElement::valueChanged,
                     [&](const kavoro::Vector2<double>& r) { events << QString("value %1 %2").arg(r.x()).arg(r.y()); });
    QObject::connect(&x, &XElement::toleranceChanged, [&](bool b) { events << QString("tolerance %1").arg(b); });
    // Bounds are sorted, so 5, 1 becomes 1 to 5 and clears the tolerance flag; the same interval
    // given in order on the next line is silent.
    x.setRange(5, 1);
    x.setRange(1, 5);
    // The sign of the tolerance does not matter: 2 with -0.5 gives 2 - 0.5 = 1.5 to 2 + 0.5 = 2.5.
    // The next call sets the same bounds as an interval, so only the flag changes and no value
    // signal comes.
    x.setTolerance(2, -0.5);
    x.setRange(1.5, 2.5);
    EXPECT_EQ(events, QStringList({"value 1 5", "tolerance 0", "value 1.5 2.5", "tolerance 1", "tolerance 0"}));
    // Both bounds belong to the interval.
    EXPECT_TRUE(x.isIn(DVect3(1.5, 0, 0), nullptr));
    EXPECT_TRUE(x.isIn(DVect3(2.5, 0, 0), nullptr));
    EXPECT_FALSE(x.isIn(DVect3(2.5000001, 0, 0), nullptr));
    // A NaN coordinate counts as inside. Comparisons with NaN are false, so this holds for a test
    // that refuses x < low or x > high, and would flip if it were written as low <= x && x <=
    // high.
    EXPECT_TRUE(x.isIn(DVect3(std::nan(""), 0, 0), nullptr));
    EXPECT_EQ(printed(x), "    X between 1.5000000e+00 and 2.5000000e+00");
    x.setRange(0.1, 0.25);
    EXPECT_EQ(x.getCommandSwitches(), QStringList({"x", "0.1", "0.25"}));
    // The switches give back centre and tolerance, not the bounds 2.9 and 3.1. Modifiers follow
    // the values here, while in print they come before the name.
    x.setTolerance(3, 0.1);
    x.setNot(true);
    EXPECT_EQ(x.getCommandSwitches(), QStringList({"x", "3", "tolerance", "0.1", "not"}));
}

TEST_F(RangeElementTest, RealPhrases) {
    // 2^-23 is about 1.19e-7. A single value v stands for v plus or minus |v| * 2^-23, so "x 3"
    // spans about 2.99999964 to 3.00000036. At 0 that width would vanish, and 2^-23 itself is
    // used.
    const double e23 = std::ldexp(1.0, -23);
    struct Case {
        const char* line;
        double low, high;
        bool tolerance;
        // The tokens the phrase must leave unread for whatever follows it.
        const char* left;
    };
    // A second number makes an interval, sorted as in setRange: "x 3 1" is 1 to 3. A word that is
    // neither a number nor "tolerance" ends the phrase without an error, as in "x -2 id 4".
    const Case cases[] = {
        {"x 3", 3 - 3 * e23, 3 + 3 * e23, true, ""},
        {"x 0", -e23, e23, true, ""},
        {"x 3 1", 1, 3, false, ""},
        {"x 3 tolerance 0.1", 2.9, 3.1, true, ""},
        {"x -2 id 4", -2 - 2 * e23, -2 + 2 * e23, true, "id 4"},
    };
    XElement prototype;
    for (const Case& c : cases) {
        std::unique_ptr<RangeElement> e(prototype.parse(parse, command(c.line)));
        ASSERT_TRUE(e) << c.line;
        auto* real = static_cast<XElement*>(e.get());
        EXPECT_DOUBLE_EQ(real->getLow(), c.low) << c.line;
        EXPECT_DOUBLE_EQ(real->getHigh(), c.high) << c.line;
        EXPECT_EQ(real->wasTolerance(), c.tolerance) << c.line;
        EXPECT_EQ(rest(), c.left) << c.line;
    }
    // With another keyword the answer is null and the mark has not moved, so the next kind can try
    // the same token.
    EXPECT_EQ(prototype.parse(parse, command("id 3")), nullptr);
    EXPECT_EQ(rest(), "id 3");
    // Parameters are counted from 1 with the keyword included: x is 1, 3 is 2, tolerance is 3, so
    // the missing number is 4. The delete frees the element should parse() return one instead of
    // raising.
    EXPECT_EQ(failure([&] { delete prototype.parse(parse, command("x 3 tolerance")); }),
              "Missing expected parameter number 4.");
    EXPECT_EQ(failure([&] { delete prototype.parse(parse, command("x high")); }),
              "Bad conversion of parameter number 2 (high).");
    // The prototype is never changed by a parse.
    EXPECT_EQ(prototype.getLow(), 0.0);
}

TEST_F(RangeElementTest, IdentifierPhrasesAndTests) {
    struct Case {
        const char* line;
        quint64 first, second;
        const char* left;
    };
    // A second number is taken only when it is not below the first: "id 7 3" selects 7 alone and
    // leaves the 3 unread. This differs from setRange(), which sorts its bounds, and from the real
    // phrase "x 3 1".
    const Case cases[] = {
        {"id 7", 7, 7, ""},
        {"id 3 7", 3, 7, ""},
        {"id 7 3", 7, 7, "3"},
        {"id 2 x 1", 2, 2, "x 1"},
    };
    IdElement prototype;
    for (const Case& c : cases) {
        std::unique_ptr<RangeElement> e(prototype.parse(parse, command(c.line)));
        ASSERT_TRUE(e) << c.line;
        auto* id = static_cast<IdElement*>(e.get());
        EXPECT_EQ(id->getFirst(), c.first) << c.line;
        EXPECT_EQ(id->getSecond(), c.second) << c.line;
        EXPECT_EQ(rest(), c.left) << c.line;
    }
    EXPECT_EQ(failure([&] { delete prototype.parse(parse, command("id 0")); }),
              "Parameter 2 (0) falls outside of allowed range.");

    IdElement e;
    QStringList events;
    QObject::connect(&e, &IdElement::firstChanged, [&](quintptr v) { events << QString("first %1").arg(v); });
    QObject::connect(&e, &IdElement::secondChanged, [&](quintptr v) { events << QString("second %1").arg(v); });
    QObject::connect(&e, &RangeElement::changed, [&] { events << "changed"; });
    // Sorted to 4 and 9. Each bound that changes sends its own signal after a changed(), so one
    // call may send changed() twice, and listeners can run between the two.
    e.setRange(9, 4);
    e.setRange(4, 9);
    EXPECT_EQ(events, QStringList({"changed", "first 4", "changed", "second 9"}));
    EXPECT_EQ(printed(e), "    Id from 4 to 9");
    kavoro::ThingID four(4), ten(10);
    EXPECT_TRUE(e.isIn(DVect3(), &four));
    EXPECT_FALSE(e.isIn(DVect3(), &ten));
    e.setRange(5, 5);
    // Print shortens equal bounds to one number, while the switches still write both, in a single
    // string with a trailing blank.
    EXPECT_EQ(printed(e), "    Id 5");
    EXPECT_EQ(e.getCommandSwitches(), QStringList({"id 5 5 "}));

    // Identifiers are compared as unsigned 64-bit numbers, so -1 is 2^64 - 1, which is top. It
    // lies outside the interval made of top - 1 alone and inside 1 to top.
    const quint64 top = std::numeric_limits<quint64>::max();
    e.setRange(top - 1, top - 1);
    EXPECT_FALSE(e.isIn(-1));
    e.setRange(1, top);
    EXPECT_TRUE(e.isIn(-1));
    // 4294967295 is 2^32 - 1, the value -1 would have if it were cut to 32 bits. The two must stay
    // different.
    e.setRange(4294967295u, 4294967295u);
    EXPECT_TRUE(e.isIn(4294967295u));
    EXPECT_FALSE(e.isIn(-1));
}

TEST_F(RangeElementTest, ValueElementsRoundTripAndCopy) {
    XElement x;
    x.setRange(-1.25, 4);
    x.setAny(true);
    const QByteArray bytes = elementBytes([&](IArchive& a) { x.archive(a); });
    XElement back;
    restoreElement(bytes, [&](IArchive& a) { back.archive(a); });
    EXPECT_EQ(back.getLow(), -1.25);
    EXPECT_EQ(back.getHigh(), 4.0);
    // A new element reports true here, so false shows that the flag was read from the archive.
    EXPECT_FALSE(back.wasTolerance());
    EXPECT_TRUE(back.isAny());
    EXPECT_EQ(elementBytes([&](IArchive& a) { back.archive(a); }), bytes);

    XElement copied;
    // 1 with tolerance 0.5 gives the bounds 0.5 and 1.5, and copy() must carry the flag along with
    // them.
    x.setTolerance(1, 0.5);
    copied.copy(&x);
    EXPECT_EQ(copied.getLow(), 0.5);
    EXPECT_EQ(copied.getHigh(), 1.5);
    EXPECT_TRUE(copied.wasTolerance());

    IdElement id;
    id.setRange(3, 11);
    IdElement idBack;
    restoreElement(elementBytes([&](IArchive& a) { id.archive(a); }), [&](IArchive& a) { idBack.archive(a); });
    EXPECT_EQ(idBack.getFirst(), 3u);
    EXPECT_EQ(idBack.getSecond(), 11u);
}

TEST_F(RangeElementTest, ListEntriesAreOnOrOffAndOnlyOnEntriesSelect) {
    IdListElement list;
    QStringList events;
    QObject::connect(&list, &IdListElement::entryAdded,
                     [&](quintptr v, bool s, qint64 n) { events << QString("added %1 %2 %3").arg(v).arg(s).arg(n); });
    QObject::connect(&list, &IdListElement::entryStateChanged,
                     [&](quintptr v, bool s, qint64 n) { events << QString("state %1 %2 %3").arg(v).arg(s).arg(n); });
    // The answer is false for an identifier the list did not hold before.
    EXPECT_FALSE(list.addEntry(4, true));
    list.addEntry(9, false);
    // Adding a held identifier in the same state is silent, and setting the state of 12, which the
    // list does not hold, neither adds it nor signals.
    list.addEntry(9, false);
    list.setEntryState(12, true);
    // Adding a held identifier in another state switches that state instead of adding, so the
    // signal is a state change and the count stays at 2.
    list.addEntry(4, false);
    list.setEntryState(4, true);
    EXPECT_EQ(events, QStringList({"added 4 1 1", "added 9 0 2", "state 4 0 2", "state 4 1 2"}));
    // The argument asks for on entries only: false counts 4 and 9, true counts 4 alone. The count
    // sent with the signals includes the off entries.
    EXPECT_EQ(list.getNumberOfEntries(false), 2);
    EXPECT_EQ(list.getNumberOfEntries(true), 1);
    // An identifier that is not held reads as off, just like one that is; getAllEntries(false)
    // tells them apart.
    EXPECT_FALSE(list.getEntryState(12));
    EXPECT_FALSE(list.getEntryState(9));
    kavoro::ThingID four(4), nine(9);
    EXPECT_TRUE(list.isIn(DVect3(), &four));
    EXPECT_FALSE(list.isIn(DVect3(), &nine));
    EXPECT_EQ(printed(list), "    IdList 4 ");
    EXPECT_EQ(list.getCommandSwitches(), QStringList({"list", "4"}));
    list.addEntry(10, true);
    list.addEntry(2, true);
    list.addEntry(7, true);
    // Entries come back in ascending order, not in the order they were added. Of these five only 9
    // is off, so four are on.
    EXPECT_EQ(list.getAllEntries(false), QVector<quint64>({2, 4, 7, 9, 10}));
    EXPECT_EQ(list.getAllEntries(true).size(), 4);
    list.addEntry(std::numeric_limits<quint64>::max(), true);
    EXPECT_TRUE(list.isIn(-1));

    // Off entries survive the archive with their state; the on-set is rebuilt.
    IdListElement back;
    const QByteArray bytes = elementBytes([&](IArchive& a) { list.archive(a); });
    restoreElement(bytes, [&](IArchive& a) { back.archive(a); });
    EXPECT_EQ(back.getAllEntries(false), list.getAllEntries(false));
    EXPECT_FALSE(back.getEntryState(9));
    EXPECT_TRUE(back.isIn(DVect3(), &four));
    EXPECT_FALSE(back.isIn(DVect3(), &nine));
    EXPECT_EQ(elementBytes([&](IArchive& a) { back.archive(a); }), bytes);

    // copy announces the whole content even when nothing differs.
    int all = 0;
    QObject::connect(&back, &IdListElement::allChanged, [&] { ++all; });
    back.copy(&list);
    EXPECT_EQ(all, 1);
}

TEST_F(RangeElementTest, ListPhrases) {
    IdListElement ids;
    // A 0 ends the list and stays on the line, where "id 0" raises an error.
    std::unique_ptr<RangeElement> e(ids.parse(parse, command("list 3 5 0")));
    ASSERT_TRUE(e);
    EXPECT_EQ(static_cast<IdListElement*>(e.get())->getAllEntries(false), QVector<quint64>({3, 5}));
    EXPECT_EQ(rest(), "0");
    // The keyword alone is enough for an element: with no identifier after it the result is an
    // empty list, not null.
    e.reset(ids.parse(parse, command("list word")));
    ASSERT_TRUE(e);
    EXPECT_EQ(static_cast<IdListElement*>(e.get())->getNumberOfEntries(false), 0);
    EXPECT_EQ(rest(), "word");
    EXPECT_EQ(ids.parse(parse, command("name 3")), nullptr);

    NameListElement names;
    e.reset(names.parse(parse, command("name a b A c")));
    ASSERT_TRUE(e);
    auto* list = static_cast<NameListElement*>(e.get());
    // Names differ by case, and capitals sort before small letters, so "A" leads although it was
    // given third.
    EXPECT_EQ(list->getAllEntries(false), QStringList({"A", "a", "b", "c"}));
    EXPECT_EQ(rest(), "");
    kavoro::ThingID plain;
    EXPECT_FALSE(list->isIn(DVect3(), &plain));
    list->setEntryState("b", false);
    NameListElement back;
    restoreElement(elementBytes([&](IArchive& a) { list->archive(a); }), [&](IArchive& a) { back.archive(a); });
    EXPECT_EQ(back.getAllEntries(false), QStringList({"A", "a", "b", "c"}));
    EXPECT_EQ(back.getNumberOfEntries(true), 3);
    EXPECT_FALSE(back.getEntryState("b"));
}

TEST_F(RangeElementTest, DamagedListCountIsRefused) {
    const QByteArray bytes = elementBytes([](IArchive& a) {
        // The qualified call writes the base block only, which is how a list's data begins. After
        // it come the list's own header and a count of 1000000 with no entries behind it, so
        // reading must raise instead of believing the count. The message is left open.
        FlagElement().RangeElement::archive(a);
        a.version(1, "RangeElementUIntPtrList");
        kavoro::checkSave(a);
        a.getDataStream() << qint32(1000000);
    });
    IdListElement back;
    back.addEntry(5, true);
    EXPECT_NE(failure([&] { restoreElement(bytes, [&](IArchive& a) { back.archive(a); }); }), "no error");
}

// An identifier element that raises for one identifier, and one that refers to a named range.
class RaisingIdElement : public IdElement {
public:
    bool isIn(const DVect3& position, const kavoro::IThing* object) const override {
        // Raised before the interval is looked at, so 13 raises whether or not it lies inside. The
        // object is used at once, so this kind needs a call that supplies one.
        if (object->getID() == 13) throw kavoro::Exception("unlucky");
        return IdElement::isIn(position, object);
    }
};

class RefElement : public FlagElement {
public:
    // The inherited clone() would build a plain FlagElement and lose the target. Tests in which a
    // range is copied use CopiedRefElement instead.
    explicit RefElement(QString target) : FlagElement("Ref", "ref", 900006), target_(std::move(target)) {}
    bool recursionCheck(const QString& name) const override { return name == target_; }

private:
    QString target_;
};

class IndexProxy : public kavoro3d::ThingIndex {
public:
    // The number under which the storage keeps this proxy; the range tests pass the same 77 along
    // with an identifier.
    kavoro::TType getType() const override { return 77; }
    ThingIndex* create() const override { return new IndexProxy; }
};

using kavoro3d::Range;

// Sets the modifiers before the element joins a range, so the range has nothing to announce for
// them. The range it is added to takes the element over.
IdElement* idElement(quint64 a, quint64 b, bool no = false, bool any = false) {
    auto* e = new IdElement;
    e->setRange(a, b);
    e->setNot(no);
    e->setAny(any);
    return e;
}

TEST_F(RangeElementTest, RangeCombinesItsElementsByModeNotAndAny) {
    struct Element {
        quint64 a, b;
        bool no, any;
    };
    struct Case {
        const char* what;
        bool unite;
        std::vector<Element> elements;
        quint64 id;
        bool in;
    };
    // Not is applied first, then any, then the mode. An element with any that passes admits the
    // object at once: for 5, "1 to 2" fails but "5 to 5" with any still lets it in. An any element
    // that fails counts as an ordinary failure, so "1 to 2" with any followed by a passing "5 to
    // 5" refuses 5 in an intersection.
    const Case cases[] = {
        {"empty", false, {}, 5, true},
        {"union, both fail", true, {{1, 2, false, false}, {8, 9, false, false}}, 5, false},
        {"union, second passes", true, {{1, 2, false, false}, {5, 5, false, false}}, 5, true},
        {"intersection, both pass", false, {{1, 9, false, false}, {5, 6, false, false}}, 5, true},
        {"intersection, one fails", false, {{1, 9, false, false}, {6, 7, false, false}}, 5, false},
        {"failing, then passing with any", false, {{1, 2, false, false}, {5, 5, false, true}}, 5, true},
        {"failing with any, then passing", false, {{1, 2, false, true}, {5, 5, false, false}}, 5, false},
        {"not admits what fails", false, {{1, 2, true, false}}, 5, true},
        {"not refuses what passes", false, {{5, 5, true, false}}, 5, false},
        {"not and any admit what fails", false, {{1, 2, true, true}, {9, 9, false, false}}, 5, true},
    };
    for (const Case& c : cases) {
        Range range;
        range.setUnion(c.unite);
        for (const Element& e : c.elements) range.addElement(idElement(e.a, e.b, e.no, e.any));
        kavoro::ThingID object(c.id);
        EXPECT_EQ(range.isIn(&object), c.in) << c.what;
    }
    Range empty;
    EXPECT_TRUE(empty.isIn(DVect3(1, 2, 3)));
}

TEST_F(RangeElementTest, RangeTestsPointsAndObjectsKnownByIdentifierThroughThePool) {
    kavoro3d::ThingIndexStorage storage;
    // Must come before the tests by identifier: the range borrows a proxy of type 77 from this
    // storage, gives it the identifier and tests that object.
    storage.addType(new IndexProxy);
    Range range;
    auto* x = new XElement;
    x->setRange(0, 1);
    range.addElement(x);
    EXPECT_TRUE(range.isIn(DVect3(0.5, 7, 7)));
    EXPECT_FALSE(range.isIn(DVect3(1.5, 0, 0)));

    Range byId;
    auto* id = new RaisingIdElement;
    id->setRange(4, 20);
    byId.addElement(id);
    EXPECT_TRUE(byId.isIn(qint64(4), 77));
    // Claimed and put straight back, only to learn which proxy the pool serves, so it can be
    // recognised after the exception.
    kavoro3d::ThingIndex* proxy = storage.claim(77);
    storage.restore(proxy);
    EXPECT_FALSE(byId.isIn(qint64(21), 77));
    EXPECT_EQ(failure([&] { byId.isIn(qint64(13), 77); }), "unlucky");
    // The proxy was given back also when the test raised: the pool serves it again.
    EXPECT_EQ(storage.claim(77), proxy);
    // The identifier 13 is still on it, which shows that this was the proxy in use when the
    // element raised.
    EXPECT_EQ(proxy->getID(), 13u);
    storage.restore(proxy);
}

TEST_F(RangeElementTest, RangeAnnouncesItsChanges) {
    Range source;
    source.setName("r1");
    source.addElement(idElement(1, 2));
    source.addElement(idElement(3, 4, true));
    Range copy;
    QStringList events;
    QObject::connect(&copy, &Range::listChanged, [&](int n) { events << QString("list %1").arg(n); });
    QObject::connect(&copy, &Range::nameChanged, [&](const QString& n) { events << "name " + n; });
    QObject::connect(&copy, &Range::unionChanged, [&](bool b) { events << QString("union %1").arg(b); });
    QObject::connect(&copy, &Range::elementChanged,
                     [&](kavoro3d::IRangeElement*, int i) { events << QString("element %1").arg(i); });
    QObject::connect(&copy, &Range::notChanged,
                     [&](kavoro3d::IRangeElement*, bool b) { events << QString("not %1").arg(b); });
    // Assignment sends listChanged for each added element and once more at the end, hence 1, 2, 2.
    // The union mode is equal on both sides and stays silent, and the not of the second element
    // arrives without a signal.
    copy = source;
    EXPECT_EQ(events, QStringList({"name r1", "list 1", "list 2", "list 2"}));
    ASSERT_EQ(copy.getNumberOfElements(), 2);
    // The elements are copies, so editing one range leaves the other as it was.
    EXPECT_NE(copy.getElement(1), source.getElement(1));
    EXPECT_TRUE(copy.getElement(1)->isNot());
    events.clear();
    copy.getElement(0)->setNot(true);
    copy.getElement(1)->setAny(true);
    copy.setUnion(true);
    copy.setUnion(true);
    // An index past the end or below zero is ignored and sends nothing. With two elements the
    // valid ones are 0 and 1.
    copy.removeElement(2);
    copy.removeElement(-1);
    EXPECT_EQ(events, QStringList({"element 0", "not 1", "element 1", "union 1"}));
    EXPECT_EQ(copy.getCommandSwitches(),
              QStringList({"name=", "'r1'", "union", "id 1 2 ", "not", "id 3 4 ", "not", "any"}));
    // Despite its name, clone() makes an empty range of the same class; the definition is copied
    // by assignment.
    std::unique_ptr<Range> fresh(copy.clone());
    EXPECT_TRUE(fresh->getName().isEmpty());
    EXPECT_FALSE(fresh->isUnion());
    EXPECT_EQ(fresh->getNumberOfElements(), 0);
    events.clear();
    copy.clear();
    EXPECT_EQ(events, QStringList({"union 0", "name ", "list 0"}));
    events.clear();
    // Nothing is left to change, so the second clear() is silent.
    copy.clear();
    EXPECT_TRUE(events.isEmpty());
}

// A range control holds only the interfaces: it finds the range through the range list, edits
// its elements by kind name and through their kind faces, and follows it by its signals.
TEST_F(RangeElementTest, ARangeIsEditedAndFollowedThroughItsInterfaceAlone) {
    // QSignalSpy stores arguments as QVariant, so this pointer type has to be registered before
    // the spies on signals that carry it are made.
    qRegisterMetaType<kavoro3d::IRangeElement*>();
    RangeElementRegistry registry;
    // The range creates elements by kind name through the registry. Without this entry, "Id" would
    // be as unknown as "Nothing" and add no element.
    registry.add(new IdElement);
    kavoro3d::RangeListNamed named;
    kavoro3d::IRangeList& list = named;
    kavoro3d::IRange* range = list.createRange(nullptr);
    ASSERT_TRUE(range);
    QObject* object = range->getQObject();
    EXPECT_EQ(qobject_cast<kavoro3d::IRange*>(object), range);
    // Only a QObject pointer is at hand, so the signals are named by text. Their signatures are
    // matched at run time, and a changed argument type shows up as a failing test, not as a
    // compile error.
    QSignalSpy lists(object, SIGNAL(listChanged(int)));
    QSignalSpy names(object, SIGNAL(nameChanged(QString)));
    QSignalSpy modes(object, SIGNAL(unionChanged(bool)));
    QSignalSpy elements(object, SIGNAL(elementChanged(kavoro3d::IRangeElement*,int)));
    QSignalSpy nots(object, SIGNAL(notChanged(kavoro3d::IRangeElement*,bool)));

    range->addElement("Id");
    // An unknown kind adds no element and sends no signal, so the third call gives index 1.
    range->addElement("Nothing");
    range->addElement("Id");
    ASSERT_EQ(range->getNumberOfElements(), 2);
    EXPECT_EQ(lists.count(), 2);
    kavoro3d::IRangeElement* first = range->getElement(0);
    kavoro3d::IRangeElement* second = range->getElement(1);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(range->getElement(2));
    // A cast across to the interface of the kind: null if the element is not one that holds a pair
    // of identifiers.
    auto* ids = dynamic_cast<kavoro3d::IRangeElementUIntPtr*>(first->getExtension());
    ASSERT_TRUE(ids);
    ids->setRange(7, 3);
    second->setNot(true);
    ASSERT_EQ(elements.count(), 3); // first and second bound of the first element, then the second
    EXPECT_EQ(elements.at(0).at(1).toInt(), 0);
    EXPECT_EQ(elements.at(2).at(1).toInt(), 1);
    ASSERT_EQ(nots.count(), 1);
    EXPECT_EQ(nots.at(0).at(1).toBool(), true);
    range->setName("r1");
    range->setUnion(true);
    range->setUnion(true);
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(range->getCommandSwitches(), QStringList({"name=", "'r1'", "union", "id 3 7 ", "id 1 1 ", "not"}));
    EXPECT_FALSE(range->recursionCheck());
    // The union is "3 to 7" or "not 1". 5 passes the first element; 1 lies outside 3 to 7 and is
    // refused by the second; 9 fails the first but passes the second because it is not 1.
    kavoro::ThingID five(5), one(1), nine(9);
    EXPECT_TRUE(range->isIn(&five));
    EXPECT_FALSE(range->isIn(&one));
    EXPECT_TRUE(range->isIn(&nine));

    // Kept in the list under its name, the list's copy leads on to the next named range.
    kavoro3d::IRange* kept = list.add(*range);
    // The clone belongs to the test, which ends it with destroy(); the list keeps a copy of its
    // own.
    kavoro3d::IRange* other = range->clone();
    other->setName("r2");
    kavoro3d::IRange* keptOther = list.add(*other);
    EXPECT_NE(kept, range);
    EXPECT_EQ(kept->getNext(), keptOther);
    EXPECT_EQ(keptOther->getNext(), nullptr);
    EXPECT_EQ(kept->getIThing()->getID(), 1u);

    // A clone is empty; assigning through the face copies the definition.
    EXPECT_EQ(other->getNumberOfElements(), 0);
    *other = *range;
    EXPECT_EQ(other->getCommandSwitches(), range->getCommandSwitches());
    EXPECT_NE(other->getElement(0), range->getElement(0));
    // Removing index 0 leaves "id 1 1" with its not; index 5 does not exist and is ignored.
    other->removeElement(0);
    other->removeElement(5);
    EXPECT_EQ(other->getCommandSwitches(), QStringList({"name=", "'r1'", "union", "id 1 1 ", "not"}));
    other->destroy();

    lists.clear();
    names.clear();
    range->clear();
    EXPECT_EQ(range->getNumberOfElements(), 0);
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(names.count(), 1);
    // The identifier refused above is admitted now, since a range without elements restricts
    // nothing.
    EXPECT_TRUE(range->isIn(&one));
    range->destroy();
}

TEST_F(RangeElementTest, NamedRangeRefusesAnElementThatRefersBackToIt) {
    Range unnamed;
    // A range without a name cannot be referred to, so this reference is accepted.
    unnamed.addElement(new RefElement("r1"));
    EXPECT_EQ(unnamed.getNumberOfElements(), 1);
    Range named;
    named.setName("r1");
    EXPECT_EQ(failure([&] { named.addElement(new RefElement("r1")); }), "Recursive use of named range r1.");
    EXPECT_EQ(named.getNumberOfElements(), 0);
    named.addElement(new RefElement("r2"));
    // With a name, recursionCheck() asks whether the elements refer to that name; without one it
    // asks about the range's own, here r1.
    EXPECT_TRUE(named.recursionCheck("r2"));
    EXPECT_FALSE(named.recursionCheck());
}

// An element that refers to one named range and keeps that name through a copy.
class CopiedRefElement : public FlagElement {
public:
    explicit CopiedRefElement(QString target = {}) : FlagElement("CopiedRef", "cref", 900007), target_(std::move(target)) {}
    // Gives a blank element; copy() then brings modifiers and target. Both steps are needed for a
    // reference to survive when a range is copied.
    CopiedRefElement* clone() const override { return new CopiedRefElement; }
    // The cast is unchecked, so the source must be of this same class.
    void copy(const kavoro3d::IRangeElement* other) override {
        FlagElement::copy(other);
        target_ = static_cast<const CopiedRefElement*>(other)->target_;
    }
    bool recursionCheck(const QString& name) const override { return name == target_; }

private:
    QString target_;
};

TEST_F(RangeElementTest, NamedRangeListRefusesARecursiveRangeAndKeepsWhatItHeld) {
    kavoro3d::RangeList ranges;
    kavoro3d::IRangeList& list = ranges;
    Range good;
    good.setName("r1");
    good.addElement(new FlagElement);
    good.getElement(0)->setNot(true);
    ASSERT_TRUE(list.add(good));

    struct Case {
        const char* what;
        QString name;
    };
    const Case cases[] = {{"replaces a kept range", "r1"}, {"would be a new range", "r2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Range bad;
        // The reference goes in while the range has no name; in the other order addElement() would
        // raise, as the test above shows. This leaves the refusal to the list's add().
        bad.addElement(new CopiedRefElement(c.name));
        bad.setName(c.name);
        EXPECT_EQ(failure([&] { list.add(bad); }), QString("Recursive use of named range %1.").arg(c.name));
        // Holds for both cases: the refused range has not replaced r1, and no half-made r2 is left
        // behind.
        EXPECT_EQ(list.getAllNames(), QStringList{"r1"});
        const kavoro3d::IRange* kept = list.findRangeWithName("r1");
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->getNumberOfElements(), 1);
        // The not set on the good range's element is still there, so the kept content was not
        // overwritten before the refusal.
        EXPECT_TRUE(kept->getElement(0)->isNot());
    }

    // A range that refers only to other names is kept, its reference with it.
    Range fine;
    fine.addElement(new CopiedRefElement("r1"));
    fine.setName("r3");
    const kavoro3d::IRange* kept = list.add(fine);
    ASSERT_TRUE(kept);
    EXPECT_EQ(list.getAllNames(), QStringList({"r1", "r3"}));
    ASSERT_EQ(kept->getNumberOfElements(), 1);
    EXPECT_FALSE(kept->recursionCheck());
    // The kept copy still knows its target, so the recursion check in add() sees the references of
    // the range it was given.
    EXPECT_TRUE(static_cast<const Range*>(kept)->recursionCheck("r1"));
}

TEST_F(RangeElementTest, RangeRoundTripsItsElementsByKind) {
    RangeElementRegistry registry;
    // Elements are stored with their type number and made again through the registry, so every
    // kind in the range must be registered before reading.
    registry.add(new IdElement);
    registry.add(new XElement);
    Range range;
    range.setName("r1");
    range.addElement(idElement(3, 9, true));
    range.addElement("X");
    range.addElement("Nothing");
    // "Nothing" added no element, so index 1 is the X element and the cast holds.
    static_cast<XElement*>(range.getElement(1))->setRange(-1, 2);
    const QByteArray bytes = elementBytes([&](IArchive& a) { range.archive(a); });
    Range back;
    // Gives the target an element beforehand. The equal switches and bytes below show that
    // restoring replaces the old content instead of adding to it.
    back.addElement(idElement(1, 1));
    int lists = 0;
    QObject::connect(&back, &Range::listChanged, [&] { ++lists; });
    restoreElement(bytes, [&](IArchive& a) { back.archive(a); });
    EXPECT_EQ(lists, 3); // one per element added, and one at the end
    EXPECT_EQ(back.getName(), "r1");
    EXPECT_EQ(back.getCommandSwitches(), range.getCommandSwitches());
    EXPECT_EQ(elementBytes([&](IArchive& a) { back.archive(a); }), bytes);

    // A kind that is no longer registered.
    Range other;
    // Writing needs no registered kind; the lookup happens when the element is read back, so the
    // error comes from the restore.
    other.addElement(new FlagElement);
    const QByteArray unknown = elementBytes([&](IArchive& a) { other.archive(a); });
    Range target;
    EXPECT_EQ(failure([&] { restoreElement(unknown, [&](IArchive& a) { target.archive(a); }); }),
              "Attempt to restore an unknown RangeElement type (900001)");
}

} // namespace
