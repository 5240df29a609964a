// Range phrases over groups: the group element read from command lines, its test of objects'
// memberships, its words and record; the named range list with its phrases and merge.
#include "console.h"

#include "command/groupcommand.h"
#include "core/thingdata.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "range/grouplist.h"
#include "range/rangeelementgroup.h"
#include "range/rangeelementregistry.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/igrouplist.h"
#include "pelmar005_64/interfacetable.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

#include <functional>
#include <map>

namespace {

using kavoro::IParse;
using kavoro::IThing;
using kavoro::StateArchive;
using kavoro3d::GroupList;
using kavoro3d::GroupObject;
using kavoro3d::Range;
using kavoro3d::RangeElementGroup;
using kavoro3d::RangeListNamed;

// The program the elements ask for the group list.
class Program : public kavoro::IProgram {
public:
    kavoro::IEngineKernel* kernel() override { return nullptr; }
    const kavoro::IEngineKernel* kernel() const override { return nullptr; }
    // An unregistered type name gives null instead of an error. A Program with an empty table
    // therefore tells a group element that no group list exists, which the bare program in a later
    // test relies on.
    void* findInterface(const QString& typeName) const override {
        const auto it = table.find(typeName);
        return it == table.end() ? nullptr : it->second;
    }
    void registerInterface(const QString& typeName, void* object) override { table[typeName] = object; }
    void* kernelObject() const override { return nullptr; }
    void destroy() override {}
    std::map<QString, void*> table;
};

class Rock : public kavoro3d::ThingData {
public:
    explicit Rock(quint64 id) : ThingData(id) {}
    QString getTypeName() const override { return QStringLiteral("Rock"); }
};

class RangeGroupTest : public moduletest::ConsoleTest {
protected:
    // Case sensitivity is switched on here, so "group A" does not match a group called "a". The
    // group list is offered under its interface type because elements reach it through the program
    // and not through a direct pointer.
    RangeGroupTest() {
        settings->setCaseSensitivity(true);
        program.offer<kavoro::IGroupList>(&groups);
        registry.add(new RangeElementGroup(&program, nullptr));
    }
    // The body runs before members are destroyed, so the mark is released while the parser that
    // made it still exists. Objects local to a test are already gone when the groups are cleared.
    ~RangeGroupTest() override {
        GroupObject::clearAll();
        if (mark) mark->destroy();
    }
    // Replaces the parser's line and returns a fresh mark at its start. The fixture owns the mark:
    // the pointer is valid only until the next call, which destroys it. Reading through the mark
    // moves it, so tests look at the member afterwards to see which word comes next.
    kavoro::IParse::IMark* command(const QString& line) {
        parse.clear();
        parse.addTokens(line, nullptr);
        if (mark) mark->destroy();
        mark = parse.createMark(0);
        return mark;
    }
    // The range read from the phrase after "range" in the line.
    void read(Range& range, const QString& phrase) { named.parse(&range, parse, QString(), command(phrase)); }
    // Returns the first line of the exception's message, or "no error" when nothing is thrown, so
    // a comparison with an expected message also fails if the call succeeds. Exceptions of other
    // types pass through.
    QString failure(const std::function<void()>& run) {
        try {
            run();
        } catch (const kavoro::Exception& e) {
            return e.message().section('\n', 0, 0);
        }
        return "no error";
    }
    QString printed(const kavoro3d::RangeElement& e) {
        QString text;
        QTextStream s(&text);
        e.print(s);
        s.flush();
        return text;
    }

    // Members are destroyed in reverse order, so the program and the group list outlive the
    // registry, whose group element was given a pointer to the program.
    Program program;
    GroupList groups;
    kavoro3d::RangeElementRegistry registry;
    RangeListNamed named;
    kavoro3d::Parse parse{new kavoro3d::InputStack(terminal.get())};
    // Null until the first command(), hence the checks before destroy().
    kavoro::IParse::IMark* mark = nullptr;
};

// Slots count from 1 in a phrase and from 0 in the element: "slot 3" is stored as 2 and written
// back as "slot 3". In a range phrase, 0 means the same as "any". Names come back sorted and
// without duplicates, and a repeated slot replaces the earlier one, so "slot 2 slot 5" stores 4.
TEST_F(RangeGroupTest, GroupPhrasesGiveNamesSlotAndWords) {
    struct Case {
        QString phrase;
        QStringList names;
        unsigned slot;
        QStringList words;
        QString left;
    };
    const std::vector<Case> cases = {
        {"group b or a slot 3", {"a", "b"}, 2, {"group \"a\"", "or \"b\"", "slot 3"}, ""},
        {"group a slot any", {"a"}, IThing::anySlot, {"group \"a\"", "slot any"}, ""},
        {"group a slot 0", {"a"}, IThing::anySlot, {"group \"a\"", "slot any"}, ""},
        {"group a slot 2 slot 5 model", {"a"}, 4, {"group \"a\"", "slot 5"}, "model"},
        {"group a or a", {"a"}, IThing::anySlot, {"group \"a\"", "slot any"}, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<kavoro3d::RangeElement> e(registry.createByParse(parse, command(c.phrase)));
        ASSERT_TRUE(e) << c.phrase.toStdString();
        // The cast is unchecked. It holds because each phrase starts with "group", the word taken
        // by the element the fixture registered.
        const auto* group = static_cast<const RangeElementGroup*>(e.get());
        EXPECT_EQ(group->getGroupNames(), c.names) << c.phrase.toStdString();
        EXPECT_EQ(group->getSlot(), c.slot) << c.phrase.toStdString();
        EXPECT_EQ(e->getCommandSwitches(), c.words) << c.phrase.toStdString();
        // The mark now stands behind the last word the element took. For "group a slot 2 slot 5
        // model" that is "model"; at the end of the line there is no token, which is compared as
        // an empty string.
        EXPECT_EQ(parse.isToken(mark) ? parse.getToken(mark) : QString(), c.left) << c.phrase.toStdString();
    }
    std::unique_ptr<kavoro3d::RangeElement> e(registry.createByParse(parse, command("group b or a slot 2")));
    EXPECT_EQ(printed(*e), "    Group a or b in slot 2");
    // Parameters are counted from 1 with "group" itself included, so 129 is the fourth. The
    // highest slot a phrase accepts is 128, stored as 127.
    EXPECT_EQ(failure([&] { registry.createByParse(parse, command("group a slot 129")); }),
              "Parameter 4 (129) falls outside of allowed range.");
    EXPECT_EQ(failure([&] { registry.createByParse(parse, command("group")); }), "Missing expected parameter number 2.");
}

// Slot 0 here is "slot 1" in a phrase. The rock thus passes "group a slot 1" and plain "group a",
// which accepts any slot, but fails "group a slot 2". With several names, membership in one of
// them is enough.
TEST_F(RangeGroupTest, AnObjectPassesWhenInANamedGroupInTheSlot) {
    Rock rock(1), other(2);
    rock.addGroup(QStringLiteral("a"), 0);
    other.addGroup(QStringLiteral("b"), 1);
    const std::vector<std::tuple<QString, bool, bool>> cases = {
        {"group a slot 1", true, false}, {"group a", true, false},     {"group a slot 2", false, false},
        {"group b or a", true, true},    {"group b slot 2", false, true}, {"group A", false, false},
        {"group zz", false, false},
    };
    for (const auto& [phrase, inRock, inOther] : cases) {
        std::unique_ptr<kavoro3d::RangeElement> e(registry.createByParse(parse, command(phrase)));
        EXPECT_EQ(e->isIn(kavoro3d::DVect3(), &rock), inRock) << phrase.toStdString();
        EXPECT_EQ(e->isIn(kavoro3d::DVect3(), &other), inOther) << phrase.toStdString();
        // A null object passes whatever the phrase says, even "group zz", which neither object
        // matches: without an object there is no membership to test, and the element does not
        // exclude the point.
        EXPECT_TRUE(e->isIn(kavoro3d::DVect3(), nullptr)) << phrase.toStdString();
    }
    // A group made after the element was read is found by its name.
    std::unique_ptr<kavoro3d::RangeElement> later(registry.createByParse(parse, command("group c")));
    EXPECT_FALSE(later->isIn(kavoro3d::DVect3(), &rock));
    rock.addGroup(QStringLiteral("c"), 3);
    EXPECT_TRUE(later->isIn(kavoro3d::DVect3(), &rock));
}

TEST_F(RangeGroupTest, NamesAndSlotChangeOnlyWhenTheyDiffer) {
    RangeElementGroup e(&program, nullptr);
    int changes = 0;
    QObject::connect(&e, &kavoro3d::RangeElement::changed, [&] { ++changes; });
    e.removeGroupName("a");
    e.addGroupName("a");
    e.addGroupName("a");
    e.removeGroupName("b");
    // Only the first add counts. Removing a name that is not held and adding one twice leave the
    // element as it was, so no signal is sent.
    EXPECT_EQ(changes, 1);
    // Too large a slot is clamped to 127 here, whereas a phrase with "slot 129" is refused.
    // Setting 127 afterwards is no change, so the pair adds one signal.
    e.setSlot(500);
    EXPECT_EQ(e.getSlot(), 127u);
    e.setSlot(127);
    EXPECT_EQ(changes, 2);
    e.addGroupName("b");
    // Clearing drops the names but keeps the slot. The count goes from 2 to 3 with the add of "b",
    // then to 5 as the two held names go.
    e.clear();
    EXPECT_TRUE(e.getGroupNames().isEmpty());
    EXPECT_EQ(e.getSlot(), 127u);
    EXPECT_EQ(changes, 5);
}

TEST_F(RangeGroupTest, WithoutAGroupListTheWordGroupIsNoElement) {
    Program bare;
    RangeElementGroup prototype(&bare, nullptr);
    // With no group list to ask, parse() returns null instead of throwing and leaves the mark on
    // "group", so the word is still there to be read by something else.
    EXPECT_EQ(prototype.parse(parse, command("group a")), nullptr);
    EXPECT_EQ(parse.getToken(mark), "group");
}

// The words "not" and "any" set flags on the element, while "union" sets one on the whole range.
// The two "not" words do not cancel out: the element still ends up negated.
TEST_F(RangeGroupTest, PhrasesApplyModifiersToTheElementBeforeThem) {
    Range range;
    read(range, "not group a not any union");
    ASSERT_EQ(range.getNumberOfElements(), 1);
    EXPECT_TRUE(range.getElement(0)->isNot());
    EXPECT_TRUE(range.getElement(0)->isAny());
    EXPECT_TRUE(range.isUnion());
    EXPECT_TRUE(range.getName().isEmpty());
    // Parsing starts the range afresh, so an empty phrase removes the earlier element and the
    // union flag. This lets one Range be reused for several phrases.
    read(range, "");
    EXPECT_EQ(range.getNumberOfElements(), 0);
    EXPECT_FALSE(range.isUnion());
    EXPECT_EQ(failure([&] { read(range, "group a extent"); }),
              "Range element Group is not a geometric range element. Keyword 'extent' is not valid for this type of "
              "element.");
    // None of these phrases gave a name, so nothing was stored in the named list.
    EXPECT_EQ(named.getSize(), 0u);
}

// Reading a phrase with "name" fills the caller's range and also stores a copy in the list. A
// second "east" replaces the stored copy, so the size stays 1, while the first caller's range
// keeps group "a".
TEST_F(RangeGroupTest, ANamedPhraseKeepsOneCopyUnderItsName) {
    Range first, second;
    read(first, "name east group a");
    ASSERT_EQ(named.getSize(), 1u);
    read(second, "name east group b slot 2");
    ASSERT_EQ(named.getSize(), 1u);
    const Range* kept = named.findRangeWithName("east");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getCommandSwitches(), second.getCommandSwitches());
    EXPECT_NE(first.getCommandSwitches(), second.getCommandSwitches());
    EXPECT_EQ(static_cast<const RangeElementGroup*>(first.getElement(0))->getGroupNames(), QStringList{"a"});
}

TEST_F(RangeGroupTest, FindAndParseCutsThePhraseOutOfTheLine) {
    Range range;
    command("stone list range group a model linear");
    parse.increment();
    parse.increment();
    // The last argument tells whether words may follow the phrase. With false, "model", the sixth
    // word of the line, is an error; with true, parsing stops before it and the words from "range"
    // to "a" are skipped, so "model" is the current token.
    EXPECT_EQ(failure([&] { named.findAndParse(&range, parse, QString(), nullptr, false); }),
              "Bad conversion of parameter number 6 (model).");
    command("stone list range group a model linear");
    parse.increment();
    parse.increment();
    EXPECT_TRUE(named.findAndParse(&range, parse, QString(), nullptr, true));
    EXPECT_EQ(parse.getToken(), "model");
    parse.increment();
    EXPECT_EQ(parse.getToken(), "linear");
    command("stone list model");
    // Without the word "range" the result is false and the parser stays where it was, so the
    // caller can go on reading the line.
    EXPECT_FALSE(named.findAndParse(&range, parse, QString(), nullptr, false));
    EXPECT_EQ(parse.getToken(), "stone");
}

// The callback runs twice over the same bytes, once before and once after remap(), so what it
// reads must bear being read again: a named list must not gain second copies of its ranges. The
// buffer is declared first because the archive refers to it.
void restore(const QByteArray& bytes, const std::function<void(StateArchive&)>& read) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    read(archive);
    archive.remap();
    read(archive);
    archive.endRemap();
}

TEST_F(RangeGroupTest, RestoredNamedRangesMergeIntoThePresentOnes) {
    Range scratch;
    read(scratch, "name a group a");
    read(scratch, "name b group b slot 3");
    read(scratch, "name c group c or d");
    // One function serves both directions. An archive made without a device collects data for
    // saving, and one made on a buffer reads it back.
    const auto archive = [&](StateArchive& ar) { named.modelArchive(ar); };
    StateArchive saving;
    named.modelArchive(saving);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    saving.finish(file);
    const QByteArray bytes = file.data();

    named.clear();
    // This puts a different range under a name that is also in the saved bytes. On restore the
    // present "a" wins and keeps group "z", while "b" and "c" are added from the archive.
    read(scratch, "name a group z");
    restore(bytes, archive);
    EXPECT_EQ(named.getAllNames(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(static_cast<const RangeElementGroup*>(named.findRangeWithName("a")->getElement(0))->getGroupNames(),
              QStringList{"z"});
    const Range* b = named.findRangeWithName("b");
    EXPECT_EQ(b->getCommandSwitches(), (QStringList{"name=", "'b'", "group \"b\"", "slot 3"}));

    // Into an empty list the ranges come back as they were, and save to the same bytes.
    named.clear();
    restore(bytes, archive);
    EXPECT_EQ(named.getAllNames(), (QStringList{"a", "b", "c"}));
    StateArchive again;
    named.modelArchive(again);
    QBuffer second;
    second.open(QIODevice::WriteOnly);
    again.finish(second);
    // Equal bytes show that the round trip lost nothing and that the order of the saved ranges is
    // stable.
    EXPECT_EQ(second.data(), bytes);
}

} // namespace

namespace {

using kavoro3d::GroupCommand;

class GroupOperationTest : public RangeGroupTest {
protected:
    // The operation read from the words, and the word left after it.
    QString parsed(GroupCommand::Operation& op, const QString& words) {
        // The operation reads from the parser's own position, not from the mark command() also
        // makes. The words start with the group name, without "group" before it.
        command(words);
        op.parse(parse);
        return parse.isToken() ? parse.getToken() : QString();
    }
    // The last information or warning that reached the output sink.
    QString lastReport(kavoro::RecordingOutput::Kind kind) {
        // Messages may still be waiting in the terminal, so they are flushed before the sink is
        // asked for its texts.
        terminal->flush();
        const QStringList texts = output.texts(kind);
        return texts.isEmpty() ? QString() : texts.last();
    }
};

// With no slot word the operation uses slot 0, the first, and "add" selects any slot. The word
// "remove" is taken only if the constructor allowed it and no slot was given; otherwise it stays
// unread, as after "Rock slot 1 remove".
TEST_F(GroupOperationTest, ReadsTheGroupAndItsSlotOrRemove) {
    struct Case {
        bool allowRemove;
        QString words;
        unsigned slot;
        bool remove;
        QString left;
    };
    const std::vector<Case> cases = {
        {true, "Rock slot 2", 1, false, ""},     {true, "Rock slot 128", 127, false, ""},
        {true, "Rock add", IThing::anySlot, false, ""}, {true, "Rock remove", 0, true, ""},
        {false, "Rock remove", 0, false, "remove"},     {true, "Rock slot 1 remove", 0, false, "remove"},
    };
    for (const Case& c : cases) {
        GroupCommand::Operation op(c.allowRemove);
        EXPECT_EQ(parsed(op, c.words), c.left) << c.words.toStdString();
        EXPECT_EQ(op.slot(), c.slot) << c.words.toStdString();
        EXPECT_EQ(op.isRemove(), c.remove) << c.words.toStdString();
        EXPECT_EQ(op.group(), groups.findGroupWithName("Rock", Qt::CaseSensitive)) << c.words.toStdString();
    }
    GroupCommand::Operation none;
    parsed(none, "None slot 3");
    EXPECT_EQ(none.group(), nullptr);
    // Unlike in a range phrase, slot 0 is out of range here and does not mean any slot.
    EXPECT_EQ(failure([&] { parsed(none, "Rock slot 0"); }), "Parameter 3 (0) falls outside of allowed range.");

    struct SlotCase {
        QString words;
        bool add;
        unsigned slot;
    };
    // The flag decides what a missing slot means: any slot when false, the first slot when true.
    // With true, the word "add" gives any slot, and an unrelated word such as "other" counts as no
    // slot.
    for (const SlotCase& c : std::vector<SlotCase>{{"slot 1", false, 0},
                                                   {"slot 128", true, 127},
                                                   {"", false, IThing::anySlot},
                                                   {"add", true, IThing::anySlot},
                                                   {"other", true, 0}}) {
        command(c.words);
        EXPECT_EQ(GroupCommand::parseSlot(parse, c.add), c.slot) << c.words.toStdString();
    }
    command("Sand slot 4");
    const auto [group, slot] = GroupCommand::parseGroupSlot(parse, true);
    EXPECT_EQ(group, groups.findGroupWithName("Sand", Qt::CaseSensitive));
    EXPECT_EQ(slot, 3u);
}

TEST_F(GroupOperationTest, CountsTheObjectsItChangedAndReportsThem) {
    Rock a(1), b(2), c(3);
    c.addGroup(QStringLiteral("Rock"), 1);
    GroupCommand::Operation op;
    parsed(op, "Rock slot 2");
    // The third object already has the group in that slot. apply() still returns true for it, but
    // it is not counted, so three calls give a count of 2.
    for (Rock* r : {&a, &b, &c}) EXPECT_TRUE(op.apply(r));
    EXPECT_EQ(op.count(), 2u);
    using Kind = kavoro::RecordingOutput::Kind;
    op.info(*terminal, "zone", QString());
    EXPECT_EQ(lastReport(Kind::Information), "Group Rock assigned to 2 zones.");

    // Parsing again starts a new count: the result below is 1, not 3. The report takes the
    // singular for one object and appends the text passed as its last argument.
    parsed(op, "Rock remove");
    EXPECT_TRUE(op.apply(&a));
    EXPECT_EQ(op.count(), 1u);
    op.info(*terminal, "zone", "in range");
    EXPECT_EQ(lastReport(Kind::Information), "Group Rock removed from 1 zone in range.");

    parsed(op, "Rock remove");
    // The object left the group in the previous operation, so the count stays 0 and info() sends a
    // warning instead of an information message.
    op.apply(&a);
    EXPECT_TRUE(output.texts(Kind::Warning).isEmpty());
    op.info(*terminal, "zone", QString());
    EXPECT_EQ(lastReport(Kind::Warning), "No group changes applied.");
}

// A command of another module that takes "group colour <name>" lines, and says when it goes.
class ColourCommand : public kavoro3d::Command {
public:
    // The flag is written in the destructor, so it must outlive the command.
    explicit ColourCommand(bool* gone) : gone_(gone) {}
    ~ColourCommand() override { *gone_ = true; }
    QString getName() const override { return QStringLiteral("Colour"); }
    ProcessCode processCommand(kavoro3d::Parse& parse) override {
        // By now the group command has taken "group", so the current word is the one after it.
        // Returning NotProcessed for another word leaves it to the caller to report.
        if (parse.isKeyword(QStringLiteral("colour"), nullptr) != IParse::Ok) return NotProcessed;
        colours << parse.toString();
        return Processed;
    }
    QStringList colours;

private:
    bool* gone_;
};

// Lines after "group" that neither the group command nor its sub-commands take go to the
// default command; that command stays its installer's, so the group command never deletes it.
TEST_F(GroupOperationTest, TheDefaultCommandTakesWhatIsLeftAndStaysItsInstallers) {
    bool gone = false;
    auto* colour = new ColourCommand(&gone);
    {
        GroupCommand group;
        command("group colour red");
        EXPECT_EQ(failure([&] { group.processCommand(parse); }), "Bad conversion of parameter number 2 (colour).");
        group.setDefaultCommand(colour);
        command("group colour red");
        EXPECT_EQ(group.processCommand(parse), kavoro3d::Command::Processed);
        command("group create Clay");
        EXPECT_EQ(group.processCommand(parse), kavoro3d::Command::Processed);
        // "create" was taken by the group command's own sub-command, so the default command was
        // not given that line and still holds only "red".
        EXPECT_EQ(colour->colours, QStringList{QStringLiteral("red")});
        EXPECT_NE(groups.findGroupWithName("Clay", Qt::CaseSensitive), nullptr);
        command("zone colour red");
        // A line that does not start with "group" is declined outright. The default command is not
        // tried, although "colour" follows.
        EXPECT_EQ(group.processCommand(parse), kavoro3d::Command::NotProcessed);
        group.setDefaultCommand(nullptr);
        command("group colour blue");
        EXPECT_THROW(group.processCommand(parse), kavoro::Exception);
        group.setDefaultCommand(colour); // still set when the group command goes
    }
    EXPECT_FALSE(gone);
    // The check avoids a second delete should the expectation above fail.
    if (!gone) delete colour;
    EXPECT_TRUE(gone);
}

} // namespace
