// Commands: the base's remap flag, the plug-in list's names, the command list's archive block,
// a plug-in command's dispatch and archive, documentation and the questions before state is lost.
#include "console.h"

#include "command/commandlist.h"
#include "command/commandplugin.h"
#include "command/docmanagerbase.h"
#include "contact/cmatcommand.h"
#include "core/kernelbase.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

#include <functional>
#include <map>

namespace {

using namespace moduletest;
using kavoro3d::Command;
using kavoro3d::Parse;

// A command with a name and a keyword that records what reached it; its model state is one
// number.
class Probe : public Command {
public:
    // Neither pointer is owned or deleted: the log and the counter must outlive the probe, so the
    // tests declare them ahead of the list that holds it. A null pointer switches that recording
    // off.
    Probe(const QString& name, QStringList* log = nullptr, int* deleted = nullptr)
        : name_(name), log_(log), deleted_(deleted) {}
    ~Probe() override {
        // Lets a test count how many probes a list has destroyed, including one it refused to
        // take.
        if (deleted_) ++*deleted_;
    }
    QString getName() const override { return name_; }
    ProcessCode processCommand(Parse& parse) override {
        // The name is logged only after the keyword matched, so the log lists the takers of lines
        // and not the commands that were merely asked.
        if (parse.isKeyword(keyword, nullptr) != kavoro::IParse::Ok) return NotProcessed;
        if (log_) *log_ << name_;
        return Processed;
    }
    bool setCommand(Parse& parse) override { return parse.isKeyword(keyword, nullptr) == kavoro::IParse::Ok; }
    bool shouldSaveModel() const override { return save; }
    void archiveModel(kavoro::IArchive& archive) override {
        // The same statements serve the save, restore and remap passes, so their order is also the
        // layout of the block: header, value, base part. The log entry comes after the header, so
        // a restore that fails on a missing header leaves no trace in the log.
        archive.version(0, "Probe");
        if (log_) *log_ << name_ + (archive.isSave() ? ":save" : archive.isRestore() ? ":restore" : ":remap");
        archive & value;
        Command::archiveModel(archive);
    }
    kavoro::Cube<double> getExtent() const override { return extent; }

    QString keyword = QStringLiteral("probe");
    // The list asks for this through shouldSaveModel() when it saves; false keeps the command's
    // name and state out of the block.
    bool save = true;
    qint32 value = 0;
    kavoro::Cube<double> extent;

private:
    QString name_;
    QStringList* log_;
    int* deleted_;
};

class Plugin : public kavoro3d::CommandPlugin {
public:
    QString getName() const override { return QStringLiteral("Plug"); }
    // Input need not repeat this spelling: the dispatch test reaches the plug-in with "plug" and
    // with the shortened "PLU".
    QString getKeyword() const override { return QStringLiteral("PLug"); }
    // Runs only when no sub-command took the line. Its NotProcessed does not reach the caller as
    // such: the plug-in turns it into the exception checked for "plug nonsense".
    ProcessCode defaultCommand(Parse& parse) override {
        if (parse.isKeyword(QStringLiteral("fallback"), nullptr) != kavoro::IParse::Ok) return NotProcessed;
        defaults++;
        return Processed;
    }
    int defaults = 0;
};

// An archive built without a device saves into memory, and bytes() hands over what the routine
// wrote.
QByteArray savedBlock(const std::function<void(kavoro::IArchive&)>& routine) {
    kavoro::StateArchive a;
    routine(a);
    return a.bytes();
}

// Runs the routine twice on one archive, first to restore and then, after remap(), for the remap
// pass. An exception in the first run skips the second. The buffer is declared before the archive
// that reads from it, so it is destroyed after it.
void restoredBlock(const QByteArray& bytes, const std::function<void(kavoro::IArchive&)>& routine) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive a(buffer);
    routine(a);
    a.remap();
    routine(a);
}

// An empty result stands for "nothing was thrown", so an exception with an empty message would
// look like success. Exceptions of other types pass through and fail the test.
QString commandFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return QString();
}

class CommandTest : public ConsoleTest {
protected:
    // Reads line into the parser as the host does before it offers the line to the commands.
    Parse& line(const QString& text) {
        // The parser is shared by all calls within a test, so the tokens of the line before must
        // go first. The returned reference is that same member: a later call changes what an
        // earlier reference sees.
        parse.clear();
        parse.addTokens(text, nullptr);
        return parse;
    }
    // Takes the terminal that the ConsoleTest constructor has already made. As a member of the
    // derived class, the parser is also destroyed before the base's destructor resets that
    // terminal.
    Parse parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(CommandTest, TheBaseTakesNoLineAndKeepsItsRemapFlagAcrossThePasses) {
    Probe probe("p");
    // Probe overrides processCommand, archiveModel and getExtent, so the qualified calls below are
    // what reaches the base's versions; a plain call through this reference would still land in
    // Probe.
    Command& base = probe;
    EXPECT_FALSE(base.needsRemap());
    Parse& p = line("anything at all");
    EXPECT_EQ(base.Command::processCommand(p), Command::NotProcessed);
    // A refused line must stay unread, so that the next command asked starts at its first token.
    EXPECT_EQ(p.getTokenIndex(), 0);

    const QByteArray bytes = savedBlock([&](kavoro::IArchive& a) { base.Command::archiveModel(a); });
    EXPECT_FALSE(base.needsRemap()); // a save leaves the flag
    // The two passes are written out here instead of using restoredBlock, because the flag has to
    // be checked between them: set after the restore, cleared by the remap pass.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive a(buffer);
    base.Command::archiveModel(a);
    EXPECT_TRUE(base.needsRemap());
    a.remap();
    base.Command::archiveModel(a);
    EXPECT_FALSE(base.needsRemap());

    // The empty box merges with any box to give that box.
    kavoro::Cube<double> box(1, 2, 3, 4, 5, 6);
    const kavoro::Cube<double> empty = base.Command::getExtent();
    // Even indices hold lower bounds and odd ones upper bounds. For the first axis, 1 to 2, the
    // box survives only if empty[0] is at least 1 and empty[1] at most 2.
    for (int i = 0; i < 6; i += 2) {
        box[i] = std::min(box[i], empty[i]);
        box[i + 1] = std::max(box[i + 1], empty[i + 1]);
    }
    EXPECT_EQ(box, kavoro::Cube<double>(1, 2, 3, 4, 5, 6));
}

TEST_F(CommandTest, TheListRefusesANameThatDiffersOnlyInCase) {
    int deleted = 0;
    kavoro3d::CommandList list;
    // Constructing a list is enough to make it the instance; no separate registration is needed.
    EXPECT_EQ(kavoro3d::CommandList::instance(), &list);
    auto* first = new Probe("zone", nullptr, &deleted);
    EXPECT_EQ(list.add(first, false), first);
    // The list owns what it is given even when it refuses it: the second probe is destroyed inside
    // add, so the counter is 1 and the caller must not use its pointer again.
    EXPECT_EQ(list.add(new Probe("Zone", nullptr, &deleted), false), nullptr);
    EXPECT_EQ(deleted, 1);
    // The second argument asks for an exact match of case; with false, "ZONE" finds "zone".
    EXPECT_EQ(list.find("ZONE", false), first);
    EXPECT_EQ(list.find("ZONE", true), nullptr);
    EXPECT_EQ(list.find("zone", true), first);

    // This probe lives on the stack and was never added. Both take and remove must report that and
    // leave it alone, since deleting it would be undefined behaviour.
    Probe stranger("ball");
    EXPECT_EQ(list.take(&stranger), nullptr);
    EXPECT_EQ(list.size(), 1);
    // Removing a held command also destroys it, which brings the counter from 1 to 2.
    EXPECT_TRUE(list.remove(first));
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(list.remove(&stranger));
}

TEST_F(CommandTest, TheListArchivesItsCommandsInNameOrderAndRestoresThemByName) {
    QStringList log;
    kavoro3d::CommandList list;
    // The downcast relies on add returning the very object passed in. A name already in the list
    // would give null here.
    auto* ball = static_cast<Probe*>(list.add(new Probe("ball", &log), false));
    auto* zone = static_cast<Probe*>(list.add(new Probe("Zone", &log), false));
    auto* quiet = static_cast<Probe*>(list.add(new Probe("quiet", &log), false));
    quiet->save = false;
    ball->value = 7;
    zone->value = -3;
    const QByteArray first = savedBlock([&](kavoro::IArchive& a) { list.archiveModel(a); });
    // Upper case sorts first; a command that is not to be saved writes not even its name.
    EXPECT_EQ(log, QStringList({"Zone:save", "ball:save"}));

    // Zeroed so that the 7 and -3 expected below can only come from the block; the log is cleared
    // so that it shows the two restoring passes alone.
    ball->value = zone->value = 0;
    log.clear();
    restoredBlock(first, [&](kavoro::IArchive& a) { list.archiveModel(a); });
    EXPECT_EQ(ball->value, 7);
    EXPECT_EQ(zone->value, -3);
    // The remap pass reaches only what the restore pass reached, in name order.
    EXPECT_EQ(log, QStringList({"Zone:restore", "ball:restore", "Zone:remap", "ball:remap"}));
    // Saving again after the restore must give identical bytes, so neither the order nor the
    // content may depend on what happened to the list in between.
    EXPECT_EQ(savedBlock([&](kavoro::IArchive& a) { list.archiveModel(a); }), first);

    // An empty list writes the block with a single false.
    kavoro3d::CommandList other;
    const QByteArray empty = savedBlock([&](kavoro::IArchive& a) { other.archiveModel(a); });
    EXPECT_EQ(commandFailure([&] { restoredBlock(empty, [&](kavoro::IArchive& a) { other.archiveModel(a); }); }), QString());
    // The first name in the block is "Zone", since upper case sorts first, so that is the command
    // the empty list fails on.
    EXPECT_EQ(commandFailure([&] { restoredBlock(first, [&](kavoro::IArchive& a) { other.archiveModel(a); }); }),
              "Command plugin Zone not found, cannot restore.");
}

TEST_F(CommandTest, OldListBlocksHoldNoStateOfTheFourValueCommands) {
    QStringList log;
    kavoro3d::CommandList list;
    list.add(new Probe("Process", &log), false);
    // A block of version 1 that names "Process" and then ends.
    auto oldBlock = [](unsigned version) {
        kavoro::StateArchive a;
        // The header is built by hand: the length 11, then the 11 characters of "CommandList"
        // without a terminating zero, then the version. Each entry is a true followed by the name,
        // and a false ends the list.
        a.getDataStream() << quint32(11);
        a.getDataStream().writeRawData("CommandList", 11);
        a.getDataStream() << quint32(version) << true << QStringLiteral("Process") << false;
        return a.bytes();
    };
    // In a version 1 block the closing false directly follows the name. The list must accept the
    // name without calling the command's archiveModel in either pass, hence the empty log.
    EXPECT_EQ(commandFailure([&] { restoredBlock(oldBlock(1), [&](kavoro::IArchive& a) { list.archiveModel(a); }); }), QString());
    EXPECT_TRUE(log.isEmpty());
    // From version 2 on the command reads its own block, here missing.
    EXPECT_EQ(commandFailure([&] { restoredBlock(oldBlock(2), [&](kavoro::IArchive& a) { list.archiveModel(a); }); }),
              "State archive damaged where block \"Probe\" should begin.");
}

TEST_F(CommandTest, APlugInOffersItsLinesToItselfThenItsSubCommandsThenItsDefault) {
    QStringList log;
    Plugin plugin;
    auto* b = static_cast<Probe*>(plugin.getList().add(new Probe("b", &log), false));
    auto* a = static_cast<Probe*>(plugin.getList().add(new Probe("a", &log), false));
    // "b" was added before "a", and both accept "both", so the "a" in the log shows that the order
    // asked is by name and not by insertion.
    a->keyword = b->keyword = "both";
    plugin.getList().add(new Probe("c", &log), false);
    static_cast<Probe*>(plugin.getList().find("c", true))->keyword = "only";

    // The second token would suit two sub-commands, but they are not asked because the first token
    // is not the plug-in's keyword.
    EXPECT_EQ(plugin.processCommand(line("other both")), Command::NotProcessed);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(parse.getTokenIndex(), 0);
    EXPECT_EQ(plugin.processCommand(line("plug both")), Command::Processed);
    EXPECT_EQ(plugin.processCommand(line("PLU only")), Command::Processed);
    EXPECT_EQ(log, QStringList({"a", "c"})); // of two takers the first by name
    // No sub-command has this keyword, so the line passes all three and reaches defaultCommand.
    EXPECT_EQ(plugin.processCommand(line("plug fallback")), Command::Processed);
    EXPECT_EQ(plugin.defaults, 1);

    // Only the first line of the message is compared. Parameters count from one with the plug-in's
    // keyword as number 1, so the missing word after "plug" is number 2.
    EXPECT_EQ(commandFailure([&] { plugin.processCommand(line("plug")); }).section('\n', 0, 0),
              "Missing expected parameter number 2.");
    // Once its own keyword has matched, the plug-in reports an unknown word as an error and does
    // not return NotProcessed.
    EXPECT_EQ(commandFailure([&] { plugin.processCommand(line("plug nonsense")); }).section('\n', 0, 0),
              "Bad conversion of parameter number 2 (nonsense).");
    // The setting verb is off for this plug-in: not even its keyword is looked at.
    EXPECT_FALSE(plugin.setCommand(line("plug both")));
    EXPECT_EQ(parse.getTokenIndex(), 0);
}

TEST_F(CommandTest, APlugInsExtentEnclosesItsSubCommandsAndItsBlockNamesThem) {
    QStringList log;
    Plugin plugin;
    // With no sub-commands there is nothing to merge, and the empty box itself comes back.
    EXPECT_EQ(plugin.getExtent(), Command::emptyExtent());
    auto* one = static_cast<Probe*>(plugin.getList().add(new Probe("one", &log), false));
    auto* two = static_cast<Probe*>(plugin.getList().add(new Probe("two", &log), false));
    one->extent = kavoro::Cube<double>(0, 1, 0, 1, 0, 1);
    two->extent = kavoro::Cube<double>(-2, 0.5, 3, 4, 0.5, 0.75);
    // Each axis takes the smaller lower and the larger upper bound: min(0, -2) to max(1, 0.5)
    // gives -2 to 1, then 0 to 4, then 0 to 1.
    EXPECT_EQ(plugin.getExtent(), kavoro::Cube<double>(-2, 1, 0, 4, 0, 1));

    one->value = 11;
    // Keeps "two" out of the block, so it gets a remap pass without a restore before it. A
    // sub-command's archiveModel has to cope with that.
    two->save = false;
    const QByteArray bytes = savedBlock([&](kavoro::IArchive& a) { plugin.archiveModel(a); });
    EXPECT_EQ(log, QStringList({"one:save"}));
    one->value = 0;
    log.clear();
    restoredBlock(bytes, [&](kavoro::IArchive& a) { plugin.archiveModel(a); });
    EXPECT_EQ(one->value, 11);
    // The remap pass goes to every sub-command.
    EXPECT_EQ(log, QStringList({"one:restore", "one:remap", "two:remap"}));
    EXPECT_FALSE(plugin.needsRemap());

    // This plug-in has the same name but no sub-commands, so the name "one" in the block finds no
    // match and the restore stops with an error.
    Plugin empty;
    EXPECT_EQ(commandFailure([&] { restoredBlock(bytes, [&](kavoro::IArchive& a) { empty.archiveModel(a); }); }),
              "Command one not found as a plugin of command Plug.");
}

class Manager : public kavoro3d::DocManagerBase {
public:
    // Documents are kept by name, and a second one under the same name replaces the first. Every
    // document sent during the test must arrive with the flag set.
    void addDocument(const QString& name, const QStringList& lines, bool flag) override {
        documents[name] = lines;
        EXPECT_TRUE(flag);
    }
    std::map<QString, QStringList> documents;
};

TEST_F(CommandTest, DocumentsReachTheManagerWhenThereIsOne) {
    // The test needs a start without a manager; one still registered would make the checks that
    // follow meaningless, so this ends the test.
    ASSERT_EQ(kavoro3d::DocManagerBase::instance(), nullptr);
    // Without a manager a missing file goes unnoticed; the same call throws further down, once a
    // manager exists.
    EXPECT_NO_THROW(Command::addDoc(path("missing.txt")));
    {
        // The inner scope ends the manager's life before the last check, which expects the
        // instance to be null again.
        Manager manager;
        EXPECT_EQ(kavoro3d::DocManagerBase::instance(), &manager);
        Manager copy(manager); // a copy is never the manager
        EXPECT_EQ(kavoro3d::DocManagerBase::instance(), &manager);
        // The group command's and the group element's grammar documents, byte for byte: CRLF
        // line ends, the group command's last line with two blanks and no line end.  The group
        // command's also names the words of other modules' group commands (clean, change,
        // owner), which the command hands on to its default command.
        const struct {
            const char* name;
            QStringList lines;
            bool lastLineEnded;
            // The size of the whole file. For cmd_group.txt, 8 lines hold 125 characters and the 7
            // CRLF pairs between them add 14, which gives 139.
            qint64 bytes;
        } grammars[] = {
            {"cmd_group.txt",
             {"GRoup [ANY]", "  [+] CReate /string/ <Owner /string/>", "  [+] CLean", "  [+] CHange /string/ /string/",
              "  [+] List", "  [+] (group)", "  [.]", "% EOF  "},
             false,
             139},
            {"cmd_relem_group.txt",
             {"[DEFINE] (range_elem) = GRoup /string/ <[ANY]>", "  [+] SLOT [ONE]", "    [1] /i/", "    [2] ANy",
              "    [.]", "  [+] OR /string/", "  [.]", "% EOF"},
             true,
             134},
        };
        for (const auto& g : grammars) {
            const QString resource = QStringLiteral(":/module/doc/") + g.name;
            QFile raw(resource);
            // Opened without text mode, so the carriage returns stay in the data and the byte
            // counts hold.
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << g.name;
            const QByteArray bytes = raw.readAll();
            EXPECT_EQ(bytes.size(), g.bytes) << g.name;
            EXPECT_EQ(bytes, (g.lines.join("\r\n") + (g.lastLineEnded ? "\r\n" : "")).toLatin1()) << g.name;
            Command::addDoc(resource);
            // The manager gets lines without their ends. The closing CRLF of cmd_relem_group.txt
            // must not produce a ninth, empty line.
            EXPECT_EQ(manager.documents[resource], g.lines) << g.name;
        }
        // The cmat command's text: 50 lines with CRLF ends (none after the last), its
        // trailing blanks kept.
        kavoro3d::CMATCommand cmat;
        EXPECT_EQ(kavoro3d::CMATCommand::instance(), &cmat);
        cmat.addDocumentation();
        const QStringList text = manager.documents[":/module/doc/cmd_cmat.txt"];
        // An assertion that ends the test, because the fixed indices below would run past a
        // shorter list.
        ASSERT_EQ(text.size(), 50);
        EXPECT_EQ(text.first(), "[DEFINE] (cmat_entry) = <[ANY]> ");
        EXPECT_EQ(text[10], "CMat [ONE]");
        EXPECT_EQ(text[19], "  ");
        EXPECT_EQ(text[20], "  [1] ADd </int/> (cmat_entry) ");
        EXPECT_EQ(text[38], "      % Modifies slot with index /int/ of the CMAT. If index is not valid then an exception is thrown.   ");
        EXPECT_EQ(text.last(), "  [.]");
        QFile raw(QStringLiteral(":/module/doc/cmd_cmat.txt"));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        EXPECT_EQ(bytes.count("\r\n"), 49);
        // The same count as for CRLF shows that no line ends in a bare line feed; 50 lines without
        // a final end have 49 of them.
        EXPECT_EQ(bytes.count('\n'), 49);
        EXPECT_TRUE(bytes.endsWith("  [.]"));
        // The geometry grammar is the help text of its 87 lines, the last one two blanks.
        const QString geometry = QStringLiteral(":/module/doc/cmd_geometry.txt");
        Command::addDoc(geometry);
        // Checked with count first, because operator[] on the map would quietly add an empty entry
        // for a name that is not there.
        ASSERT_EQ(manager.documents.count(geometry), 1u);
        EXPECT_EQ(manager.documents[geometry].size(), 87);
        EXPECT_EQ(manager.documents[geometry].first(), "GEOmetry <SEt /str/> (geometry)");
        EXPECT_EQ(manager.documents[geometry].value(44), "  [8] GRoup (geometrygroup) [ANY] <(range)>");
        EXPECT_EQ(manager.documents[geometry].last(), "  ");
        // This overload takes the lines directly, so the name need not be that of a file.
        Command::addDoc("generated", {"LINE one", "% EOF"});
        EXPECT_EQ(manager.documents["generated"], QStringList({"LINE one", "% EOF"}));
        // With a manager present the missing file throws, and nothing may have been stored under
        // its name by then.
        EXPECT_FALSE(commandFailure([&] { Command::addDoc(path("missing.txt")); }).isEmpty());
        EXPECT_EQ(manager.documents.count(path("missing.txt")), 0u);
    }
    EXPECT_EQ(kavoro3d::DocManagerBase::instance(), nullptr);
}

TEST_F(CommandTest, UnsavedStateIsLostOnlyAfterTheUserAgrees) {
    didodave::KernelBase kernel(&console);
    auto& stack = parse.getStack();
    // Nothing changed: no question.
    EXPECT_FALSE(Command::checkModel(stack));
    EXPECT_FALSE(Command::checkModelAndProject(stack));
    EXPECT_TRUE(console.questions.isEmpty());

    kernel.setProjectChanged();
    // Answers number the choices from one, so 2 is "No". The check then returns true, meaning that
    // the state is to be kept; false means that the command may go on.
    console.answers = {2u};
    EXPECT_TRUE(Command::checkModelAndProject(stack));
    ASSERT_EQ(console.questions.size(), 1);
    EXPECT_EQ(console.questions[0], "Project state changed since last save!\nAre you sure?|Yes,No|yn");

    // The project is still marked as changed from above. checkModel asks about the model alone,
    // while the combined check now names both.
    kernel.setModelChanged();
    console.answers = {1u, 2u};
    EXPECT_FALSE(Command::checkModel(stack)); // "Discard"
    EXPECT_TRUE(Command::checkModelAndProject(stack));
    EXPECT_EQ(console.questions[1], "Model state has changed since the last save.\nDiscard changes?|Discard,No|dn");
    EXPECT_EQ(console.questions[2], "Model and project state changed since last save!\nAre you sure?|Yes,No|yn");

    // Input from a command file is not asked.
    stack.pushStringList({"line"}, "commands");
    // A "No" is left waiting on purpose: if either check asked after all, it would return true.
    // The count of questions staying at 3 confirms it.
    console.answers = {2u};
    EXPECT_FALSE(Command::checkModel(stack));
    EXPECT_FALSE(Command::checkProject(stack));
    EXPECT_EQ(console.questions.size(), 3);
}

} // namespace

namespace {

// Objects of a plug-in kind whose folder does not exist.
class Gadget {
public:
    virtual ~Gadget() = default;
    virtual QString getName() const { return QStringLiteral("Gadget"); }
    // The prefix and the major version make up the file name pattern libgadget*_1.so that the
    // refusal message quotes.
    static const char* getPluginPrefix() { return "gadget"; }
    static const char* getPluginDirectory() { return "/nonexistent/folder/of/gadgets"; }
    static unsigned getMajorVersion() { return 1; }
};

TEST(PluginList, LoadsOnlyPlainNamesFromThePlugInFolders) {
    kavoro::PluginList<Gadget> list;
    // A plug-in folder that does not exist is no error; there is simply nothing to load.
    EXPECT_TRUE(list.loadAll().isEmpty());
    // A file with a plug-in's name outside the plug-in folders; its path keeps its case.
    QTemporaryDir elsewhere;
    // The name fits the pattern, with "x" in place of the star, so only the check of the folder
    // can refuse it. The file is really created, which rules out a refusal because it is missing.
    const QString outside = elsewhere.filePath("libgadgetx_1.so");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString name;
        QString message;
    };
    const Case cases[] = {
        {"../elsewhere",
         "Cannot load libgadget../elsewhere_1.so: the name does not fit the plug-in file names libgadget*_1.so."},
        {outside, "Cannot load " + outside + ": the file does not lie inside a plug-in folder."},
    };
    // Each refusal must return null, explain itself through the message pointer and leave the list
    // empty. The first name is put into the pattern as it stands, and its path separator makes it
    // unfit.
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(list.load(c.name, 0, &message), nullptr) << c.name.toStdString();
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(list.isEmpty());
    }
}

} // namespace
