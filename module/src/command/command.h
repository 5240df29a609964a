#pragma once
// The base of every command of the command language.  A command owns one keyword family: it
// recognises a line that begins with its keyword and executes it, answers the setting, listing
// and loading verbs for its keyword, registers its grammar document, takes part in model and
// project resets, reports the extent of what it manages, and saves and restores its share of
// the model and project state.

#include "ostrel005_64/cube.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace kavoro {
class IArchive;
}

namespace didodave {
class InputStack;
}

namespace kavoro3d {

class Parse;
class Terminal;

class Command : public QObject {
public:
    enum ProcessCode { Processed = 0, NotProcessed = 1 };

    explicit Command(QObject* parent = nullptr);
    ~Command() override;

    // The plug-in files of commands: their prefix, folder and major version.
    static const char* getPluginPrefix() { return "command"; }
    static const char* getPluginDirectory() { return "commands"; }
    static unsigned getMajorVersion() { return 5; }

    // The command's name: the key under which lists hold it and archives name it.
    virtual QString getName() const = 0;
    // Executes the line when it starts with the command's keyword (the parser's mark stands
    // there); NotProcessed leaves the mark where it was.
    virtual ProcessCode processCommand(Parse& parse);
    // The setting, listing and loading verbs: true when the line was this command's.
    virtual bool setCommand(Parse& parse);
    virtual bool printCommand(Parse& parse) const;
    virtual void printInformation(Terminal& terminal) const;
    virtual bool loadCommand(Parse& parse);
    virtual void printVersion(Terminal& terminal) const;
    // Registers the command's grammar document; called once when the command is listed.
    virtual void addDocumentation() const;
    // Notifications of the phases of a model or project reset.
    virtual void preResetModel();
    virtual void resetModel();
    virtual void cleanModel();
    virtual void calmModel();
    virtual void preResetProject();
    virtual void resetProject();
    // The box around the objects the command manages; the empty box when it manages none.
    virtual kavoro::Cube<double> getExtent() const;
    // Whether the command list writes this command into a model or project archive.
    virtual bool shouldSaveModel() const;
    // Saves, restores or remaps the command's model state; overrides call the base last.
    virtual void archiveModel(kavoro::IArchive& archive);
    virtual bool shouldSaveProject() const;
    virtual void archiveProject(kavoro::IArchive& archive);
    virtual bool archive(bool flag);

    // True from a restore pass that reached the command until the remap pass after it.
    bool needsRemap() const { return needsRemap_; }

    // Registers a grammar document with the documentation manager, when there is one.
    static void addDoc(const QString& name, const QStringList& lines);
    // Registers the document read from a file or resource path, under that path.
    static void addDoc(const QString& fileName);
    // True when the user, asked through the input stack's terminal, declines to lose the
    // model's (project's, either's) unsaved changes; false when nothing changed, the input is
    // not interactive, or the user agreed.
    static bool checkModel(didodave::InputStack& stack);
    static bool checkProject(didodave::InputStack& stack);
    static bool checkModelAndProject(didodave::InputStack& stack);

    // The box that merges with any box to give that box.
    static kavoro::Cube<double> emptyExtent();

    // Refuses a line that goes on after the command's last parameter: a help word there
    // lists what the readers expected, any other word is the unused extra parameter.  A
    // command calls it once its line is read and before it changes anything; the named
    // ranges that the line defines join their list then (see RangeList::LineScope).
    static void checkLineEnd(const Parse& parse);

private:
    bool needsRemap_ = false;
};

} // namespace kavoro3d
