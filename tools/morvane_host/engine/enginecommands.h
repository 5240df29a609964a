#pragma once
// The commands that no library class owns: "new", "call", "save", "restore", "quit", "set",
// "title" and "macro".  Each is a command of its own in the command list.

#include "command/command.h"
#include "parse/parse.h"

#include <QString>

namespace kavoro3d {
class CommandList;
}

namespace morvanehost {

class HostKernel;

// A command of the host: its name, the keyword that starts its lines, and the work after it.
// Such commands keep no state in the command list's blocks: what they change travels with the
// kernel's own blocks.
class EngineCommand : public kavoro3d::Command {
public:
    EngineCommand(HostKernel& kernel, const char* name, const char* keyword)
        : kernel_(kernel), name_(QString::fromLatin1(name)), keyword_(QString::fromLatin1(keyword)) {}
    QString getName() const override { return name_; }
    ProcessCode processCommand(kavoro3d::Parse& parse) override {
        if (parse.isKeyword(keyword_, nullptr) != kavoro::IParse::Ok) return NotProcessed;
        run(parse);
        return Processed;
    }
    bool shouldSaveModel() const override { return false; }
    bool shouldSaveProject() const override { return false; }

protected:
    virtual void run(kavoro3d::Parse& parse) = 0;
    // Raises the standard report when tokens are left after the command's parameters; a help
    // word there lists what may still come (the help collected at its place).
    static void noMore(kavoro3d::Parse& parse) {
        if (!parse.isToken()) return;
        parse.isHelp();
        parse.checkError(kavoro::IParse::ExtraParameter);
    }

    HostKernel& kernel_;

private:
    QString name_;
    QString keyword_;
};

// Adds the engine's commands to the list.
void addEngineCommands(kavoro3d::CommandList& list, HostKernel& kernel);

} // namespace morvanehost
