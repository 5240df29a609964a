#pragma once
// Where the console's command lines go: the engine behind the kernel bridge.  The bridge
// implements this interface and installs itself while it runs; while none is installed there
// is no engine and nothing is sent.  A command is a list of words; a whole command line is a
// list of one.

#include <QString>
#include <QStringList>

namespace didodave {

class ConsoleCommands {
public:
    virtual ~ConsoleCommands();

    // Queues the command for the engine and returns at once.
    virtual void pushCommand(const QStringList& words) = 0;
    // Runs the command and returns the engine's reply; a non-empty reply is a failure.
    virtual QString sendCommand(const QStringList& words) = 0;
    // Answers a pause of paged output: go on, or abort the listing.
    virtual void paginationResponse(bool aborted) = 0;

    // The engine's commands in force (borrowed), or null without an engine.
    static ConsoleCommands* instance() { return instance_; }
    // Installs commands (null: none) and returns the ones before.
    static ConsoleCommands* install(ConsoleCommands* commands);

    // A file name as the engine reads it: between double quotes, every backslash doubled.
    static QString quoteFileName(const QString& text);
    // path relative to the current directory, quoted.
    static QString quotedRelativePath(const QString& path);

private:
    static ConsoleCommands* instance_;
};

} // namespace didodave
