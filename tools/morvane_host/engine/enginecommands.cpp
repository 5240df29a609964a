#include "enginecommands.h"

#include "hostengine.h"
#include "hostmodel.h"

#include "command/commandlist.h"
#include "core/domain.h"
#include "core/thingdata.h"
#include "core/globals.h"
#include "core/ident.h"
#include "core/settings.h"
#include "io/iodeviceerror.h"
#include "parse/inputstack.h"
#include "parse/macro.h"
#include "parse/parseskev.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/rangelist.h"
#include "skev/skevcalllist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"
#include "store/historylist.h"
#include "store/particletracelist.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>
#include <limits>

namespace morvanehost {

namespace {

using kavoro::IParse;
using kavoro3d::Command;
using kavoro3d::Parse;

// "new" starts a new model; "new project" also starts a new project, asking first when either
// has changed since the last save; "new project force" does so without asking.
class NewCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        const bool project = parse.isKeyword(QStringLiteral("project"), nullptr) == IParse::Ok;
        const bool force = project && parse.isKeyword(QStringLiteral("force"), nullptr) == IParse::Ok;
        noMore(parse);
        if (!force) {
            didodave::InputStack& stack = parse.getStack();
            if (project ? Command::checkModelAndProject(stack) : Command::checkModel(stack)) return;
        }
        // The domain, a model object, leaves its groups and extra values before the groups go.
        struct Blank : kavoro3d::ThingData {
            QString getTypeName() const override { return QString(); }
        } blank;
        kavoro3d::Domain::instance()->copyData(&blank);
        kavoro3d::CommandList& list = *kavoro3d::CommandList::instance();
        if (project) {
            for (const auto& e : list.entries()) e.object->preResetProject();
            for (const auto& e : list.entries()) e.object->resetProject();
        }
        // The pieces go first, each announced to the scripts while the model is whole, with
        // their contacts; then the callbacks, so that no script runs on what the commands tear
        // down after (a group removed while objects still pointed at its memberships).
        kernel_.model().reset();
        kernel_.callbacks().reset();
        for (const auto& e : list.entries()) e.object->preResetModel();
        for (const auto& e : list.entries()) e.object->resetModel();
        kernel_.macros().clear();
        kavoro3d::Globals::instance()->reset();
        kavoro3d::Domain::instance()->reset();
        kernel_.ranges().clear();
        kernel_.namedRanges().clear();
        kernel_.groups().clear();
        kernel_.modelSaved();
        if (project) kernel_.projectSaved();
        parse.information(project ? QStringLiteral("New project.") : QStringLiteral("New model."));
    }
};

// "expect error <command>" announces that the command is to fail: its error is reported and the
// input goes on after it, while a command that succeeds stops the run at the next line read.
class ExpectCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        parse.toKeyword(QStringLiteral("error"));
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        parse.getStack().setErrorExpected(true);
        kernel_.execute();
    }
};

// "call <file> [line <n>] [label <name>]": reads the command file from its line n + 1 on, or
// from the line after the label line ":<name>" (the name compared exactly).
class CallCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        const QString file = parse.toFilename(QStringLiteral("dat"), true);
        int line = 0;
        QString label;
        bool lineGiven = false;
        bool labelGiven = false;
        unsigned which = 0;
        while (parse.isKeyword(QStringLiteral("line,label"), &which) == IParse::Ok) {
            if (which == 1 && !lineGiven) {
                line = parse.toInt(nullptr, 0);
                lineGiven = true;
            } else if (which == 2 && !labelGiven) {
                label = parse.toString();
                labelGiven = true;
            } else {
                parse.decrement();
                break;
            }
        }
        noMore(parse);
        parse.getStack().pushFile(file, line, label);
    }
};

// The model state file: a state archive of the settings, macros, globals, domain and commands,
// written whole through a temporary file, never through a symbolic link.
class SaveCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        QString file = kernel_.stateFile();
        if (parse.isToken()) file = parse.toFilename(QStringLiteral("sav"), false);
        noMore(parse);
        if (file.isEmpty())
            file = parse.getStack().currentInputDirectory().absoluteFilePath(
                kavoro3d::Ident::instance().getDefaultFileName() + QStringLiteral(".sav"));
        if (QFileInfo(file).isSymLink())
            throw kavoro::Exception(QStringLiteral("%1 is a symbolic link: the state is not written through it."),
                                    file);
        kavoro::StateArchive archive;
        kernel_.archiveModel(archive);
        QSaveFile out(file);
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly))
            throw kavoro::Exception(QStringLiteral("Error opening %1."), QFileInfo(file).absoluteFilePath());
        archive.finish(out);
        if (!out.commit())
            throw kavoro::Exception(QStringLiteral("Error writing %1: %2"), QFileInfo(file).absoluteFilePath(),
                                    out.errorString());
        kernel_.setStateFile(file);
        kernel_.modelSaved();
        parse.information(QStringLiteral("Model state saved to %1."), QFileInfo(file).fileName());
    }
};

// Restoring reads the whole file and checks it before anything changes; should a block still
// fail, the state from before the restore is put back, so a refused file changes nothing.
class RestoreCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        const QString file = parse.toFilename(QStringLiteral("sav"), true);
        noMore(parse);
        if (Command::checkModel(parse.getStack())) return;
        kavoro3d::IODeviceError<QFile> in(QFileInfo(file).absoluteFilePath());
        in.open(QIODevice::ReadOnly);
        kavoro::StateArchive archive(in);

        kavoro::StateArchive before;
        kernel_.archiveModel(before);
        const QByteArray snapshot = before.bytes();
        try {
            kernel_.restoreModel(archive);
        } catch (const kavoro::Exception& e) {
            QBuffer buffer;
            buffer.setData(snapshot);
            buffer.open(QIODevice::ReadOnly);
            kavoro::StateArchive back(buffer);
            kernel_.restoreModel(back);
            throw kavoro::Exception(QStringLiteral("%1 was not restored: %2"), QFileInfo(file).fileName(),
                                    e.message());
        }
        kernel_.setStateFile(file);
        kernel_.modelSaved();
        // What the blocks let pass with a warning (a contact model whose plug-in is missing).
        for (const QString& warning : archive.warnings()) parse.warning(warning);
        parse.information(QStringLiteral("Model state restored from %1."), QFileInfo(file).fileName());
    }
};

class QuitCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        noMore(parse);
        kernel_.quit();
    }
};

// "set <switch> <value>": every value is read and the line's end checked before anything is
// set, so that a refused line changes nothing.
class SetCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        kavoro3d::Settings& settings = kavoro3d::Settings::instance();
        kavoro3d::Terminal& terminal = parse.getTerm();
        std::function<void()> apply;
        const unsigned which =
            parse.toKeyword(QStringLiteral("case_sensitivity,log,logfile,echo,cust1,cust2,hist_rep,trace_rep,skev"));
        switch (which) {
        case 1: {
            const bool on = readSwitch(parse);
            apply = [&settings, on] { settings.setCaseSensitivity(on); };
            break;
        }
        case 2: {
            const bool on = readSwitch(parse);
            apply = [&terminal, on] { terminal.setLog(on); };
            break;
        }
        case 3: {
            const QString file = logFile(parse);
            apply = [&terminal, file] { terminal.setLogFileName(file, QIODevice::Append); };
            break;
        }
        case 4: {
            const bool on = readSwitch(parse);
            apply = [&settings, on] { settings.setEcho(on); };
            break;
        }
        case 5:
        case 6: {
            const bool first = which == 5;
            const QString title = parse.toString();
            apply = [&settings, first, title] {
                if (first) settings.setCustomerTitle1(title);
                else settings.setCustomerTitle2(title);
            };
            break;
        }
        case 7:
        case 8: {
            const bool histories = which == 7;
            const unsigned step = parse.toUInt(nullptr, 1, std::numeric_limits<unsigned>::max());
            HostModel& model = kernel_.model();
            apply = [&model, histories, step] {
                if (histories) model.histories().setNStep(step);
                else model.traces().setNStep(step);
            };
            break;
        }
        case 9:
            apply = skevSwitch(parse);
            break;
        }
        noMore(parse);
        apply();
    }

private:
    // A switch's value: a boolean word, or on when the line ends after the switch's name.
    // Any other word is refused as no boolean.
    static bool readSwitch(Parse& parse) {
        if (!parse.isToken()) return true;
        bool on = true;
        parse.checkError(parse.isBool(&on, nullptr, false));
        return on;
    }

    // "set skev <switch> on|off": one of the interpreter's switches.
    static std::function<void()> skevSwitch(Parse& parse) {
        kavoro::ISkev* skev = kavoro3d::SkevProxy::instance();
        if (!skev) throw kavoro::Exception(QStringLiteral("SKEV is not available."));
        const unsigned which = parse.toKeyword(QStringLiteral("case_sensitivity,safe_conversion,autocreate,int_convert"));
        const bool on = readSwitch(parse);
        return [skev, which, on] {
            switch (which) {
            case 1: skev->setCaseSensitivity(on ? 1 : 0); break;
            case 2: skev->setSafeConversion(on); break;
            case 3: skev->setAutoCreate(on); break;
            case 4: skev->setIntToIndex(on); break;
            }
        };
    }

    // The log file a "set logfile" line names ("log" added to a name without an extension):
    // a plain file, there or to be made in a folder that exists, never through a symbolic
    // link; an open log must be able to go on in it.
    static QString logFile(Parse& parse) {
        // The name the token stands for, without its quotes: the text of a script value in its
        // place, which the file name's reader runs once.
        QString typed;
        const QString file = parse.toFilename(QStringLiteral("log"), false, &typed);
        // An empty name would become the extension alone, a hidden file.
        if (typed.trimmed().isEmpty()) throw kavoro::Exception(QStringLiteral("The log file's name is empty."));
        noMore(parse);
        // The file the name stands for, before the extension was added to it (a folder's
        // name, such as ".", a pipe's or a device's), and the file the log would go to.
        const bool extended = QFileInfo(typed).suffix().isEmpty() && file.endsWith(typed + QStringLiteral(".log"));
        const QFileInfo written(extended ? file.chopped(4) : file);
        for (const QFileInfo& info : {written, QFileInfo(file)}) {
            if (info.isSymLink())
                throw kavoro::Exception(QStringLiteral("%1 is a symbolic link: the log is not written through it."),
                                        info.filePath());
            if (info.exists() && !info.isFile())
                throw kavoro::Exception(QStringLiteral("%1 is no regular file: the log is not written there."),
                                        info.filePath());
        }
        if (typed.endsWith(QLatin1Char('/')))
            throw kavoro::Exception(QStringLiteral("%1 names a folder: the log is not written there."), typed);
        const QFileInfo target(file);
        if (!QFileInfo(target.absolutePath()).isDir())
            throw kavoro::Exception(QStringLiteral("The folder of %1 does not exist."), file);
        // A log that is on moves to the file at once: it must open there, or the line is
        // refused and the log stays where it is.
        kavoro3d::Settings& settings = kavoro3d::Settings::instance();
        if (settings.getLog() && target.absoluteFilePath() != QFileInfo(settings.getLogFileName()).absoluteFilePath()) {
            QFile probe(file);
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
                throw kavoro::Exception(QStringLiteral("Error opening %1: %2"), file, probe.errorString());
        }
        return file;
    }
};

class TitleCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        const QString title = parse.toString();
        noMore(parse);
        // The title belongs to the project: a new one leaves the project with unsaved changes.
        if (kavoro3d::Settings::instance().getJobTitle() != title) kernel_.setProjectChanged();
        kavoro3d::Settings::instance().setJobTitle(title);
    }
};

// "macro <name> <tokens...>" defines, "macro remove <name>" removes, "macro list" lists.
class MacroCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        didodave::Macro& macros = kernel_.macros();
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("remove,list"), &which) == IParse::Ok) {
            if (which == 1) {
                const QString name = parse.toString();
                noMore(parse);
                if (!macros.remove(name))
                    throw kavoro::Exception(QStringLiteral("Macro %1 is not defined."), name);
            } else {
                noMore(parse);
                list(parse, macros);
            }
            return;
        }
        const QString name = parse.toString();
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        const int first = parse.getTokenIndex();
        QStringList value;
        while (parse.isToken()) {
            value << parse.getToken();
            parse.increment();
        }
        const QStringList skips = parse.getSkipList().mid(first, value.size() + 1);
        macros.add(name, value, skips);
    }

private:
    static void list(Parse& parse, const didodave::Macro& macros) {
        const QStringList keys = macros.getKeys();
        if (keys.isEmpty()) {
            parse.information(QStringLiteral("No macros are defined."));
            return;
        }
        for (const QString& key : keys)
            parse.information(QStringLiteral("%1 = %2"), key, macros.getValue(key).join(QLatin1Char(' ')));
    }
};

// "skev <line>" runs one line of Skev.  "skev define <name> [(<arguments>)]" reads the
// function's body from the lines that follow, up to its closing "end".
// "skev callback add|remove <event> <function>" attaches a function to a registered event or
// detaches it, "skev callback remove at <point> <function>" takes a cycle-point callback out,
// "skev callback events" names the registered events and "skev callback list" lists the
// callbacks.  A help word at any place lists what may come there.
class SkevCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        parse.addHelp(QStringLiteral("SKEV statement"));
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("define,callback"), &which) == IParse::Ok) {
            if (which == 1)
                define(parse);
            else
                callback(parse);
            return;
        }
        expectValue(parse);
        kavoro3d::skevInlineCommand(restOfLine(parse), parse);
    }

private:
    void callback(Parse& parse) {
        didodave::SkevCallList& list = kernel_.callbacks();
        const unsigned which = parse.toKeyword(QStringLiteral("add,remove,events,list"));
        if (which == 3) {
            noMore(parse);
            parse.information(QStringLiteral("Events: %1"), list.getRegEvents());
            return;
        }
        if (which == 4) {
            noMore(parse);
            list.printSkevCall(parse.getTerm());
            return;
        }
        if (which == 2 && parse.isKeyword(QStringLiteral("at"), nullptr) == IParse::Ok) {
            parse.addHelp(QStringLiteral("cycle point"));
            const QString point = word(parse);
            kavoro::ISkevSymbol* function = functionNamed(parse);
            noMore(parse);
            list.removeSkevCallCycle(point, function);
            return;
        }
        // The help lists the registered events, and "at" for a cycle point's callback.
        if (!parse.isToken() || parse.isHelp()) {
            parse.isKeyword(list.getRegEvents() + (which == 2 ? QStringLiteral(",at") : QString()), nullptr);
            expectValue(parse);
        }
        const QString event = word(parse);
        kavoro::ISkevSymbol* function = functionNamed(parse);
        noMore(parse);
        // An event's index is the position of its name among the registered ones.
        const int index = int(list.getRegEvents().split(QLatin1Char(',')).indexOf(event));
        if (index < 0) throw kavoro::Exception(QStringLiteral("There is no SKEV call event %1."), event);
        if (which == 1) list.addSkevCallEvent(index, function);
        else list.removeSkevCallEvent(index, function);
    }

    // Raises the standard report, with the help collected, when no value stands at the
    // reading position or a help word does.
    static void expectValue(Parse& parse) {
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        if (parse.isHelp()) parse.checkError(IParse::BadConversion);
    }

    static QString word(Parse& parse) {
        expectValue(parse);
        const QString text = parse.getToken();
        parse.increment();
        return text;
    }

    static kavoro::ISkevSymbol* functionNamed(Parse& parse) {
        parse.addHelp(QStringLiteral("SKEV Symbol"));
        const QString name = word(parse);
        kavoro::ISkev* skev = kavoro3d::SkevProxy::instance();
        kavoro::ISkevSymbol* symbol = skev ? skev->findSymbol(QLatin1Char('@') + name) : nullptr;
        if (!symbol || !symbol->isFunction())
            throw kavoro::Exception(QStringLiteral("%1 is no SKEV function."), name);
        return symbol;
    }

    // The tokens from the reading position on, with the delimiters between them, as written.
    static QString restOfLine(Parse& parse) {
        const QStringList skips = parse.getSkipList();
        QString text;
        const int first = parse.getTokenIndex();
        int i = first;
        for (; parse.isToken(); ++i) {
            if (i > first) text += skips.value(i);
            text += parse.getToken();
            parse.increment();
        }
        return text + skips.value(i);
    }

    // The name and the argument names are taken as written: they are no values to evaluate.
    static void define(Parse& parse) {
        parse.addHelp(QStringLiteral("SKEV function name"));
        const QString name = word(parse);
        QStringList arguments;
        while (parse.isToken()) {
            parse.addHelp(QStringLiteral("SKEV argument name"));
            arguments << word(parse);
        }
        kavoro::ISkev* skev = kavoro3d::SkevProxy::instance();
        if (!skev) throw kavoro::Exception(QStringLiteral("SKEV is not available."));
        // A body that does not compile is the line's error, shown once.
        skev->defineFunction(name, arguments, &parse, nullptr);
    }
};

// "plot ..." belongs to the plot pages of the program that loaded the engine: the whole line
// goes there, and the program's error comes back as the command's.  A program without plot
// pages takes it without doing anything.
class PlotCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override { kernel_.channel().plotCommand(parse); }
};

} // namespace

void addEngineCommands(kavoro3d::CommandList& list, HostKernel& kernel) {
    list.add(new NewCommand(kernel, "New", "new"), false);
    list.add(new ExpectCommand(kernel, "Expect", "expect"), false);
    list.add(new CallCommand(kernel, "Call", "call"), false);
    list.add(new SaveCommand(kernel, "Save", "save"), false);
    list.add(new RestoreCommand(kernel, "Restore", "restore"), false);
    list.add(new QuitCommand(kernel, "Quit", "quit"), false);
    list.add(new SetCommand(kernel, "Set", "set"), false);
    list.add(new TitleCommand(kernel, "Title", "title"), false);
    list.add(new MacroCommand(kernel, "Macro", "macro"), false);
    list.add(new SkevCommand(kernel, "Skev", "skev"), false);
    list.add(new PlotCommand(kernel, "Plot", "plot"), false);
}

} // namespace morvanehost
