#pragma once
// The process-wide list of the top-level commands.  The host creates it once; commands enter
// through add (the host's own) and through load and loadAll (command plug-in files).  It also
// writes and reads the block of a model or project archive that holds every command's state.

#include "command.h"
#include "pluginlist.h"

#include <functional>

namespace kavoro3d {

class CommandList : public kavoro::PluginList<Command> {
public:
    CommandList();
    ~CommandList() override;

    static CommandList* instance() { return global_; }

    // Lists the command and has it register its grammar document; null when refused.
    Command* add(Command* command, bool fromPlugin) override;
    // The block "CommandList": each command that wants to be saved, by name, with its state.
    void archiveModel(kavoro::IArchive& archive);
    void archiveProject(kavoro::IArchive& archive);

private:
    void archiveCommands(kavoro::IArchive& archive, bool (Command::*wants)() const,
                         void (Command::*archiveState)(kavoro::IArchive&),
                         const std::function<bool(const QString&)>& restoreState);

    static CommandList* global_;
};

} // namespace kavoro3d
