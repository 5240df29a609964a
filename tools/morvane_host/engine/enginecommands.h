#pragma once
// The commands that no library class owns: "new", "call", "save", "restore", "quit", "set",
// "title" and "macro".  Each is a command of its own in the command list.

namespace kavoro3d {
class CommandList;
}

namespace morvanehost {

class HostKernel;

// Adds the engine's commands to the list.
void addEngineCommands(kavoro3d::CommandList& list, HostKernel& kernel);

} // namespace morvanehost
