#pragma once
// The host's commands on the model's stores: "history ...", "trace ..." and "table ...".

namespace kavoro3d {
class CommandList;
}

namespace morvanehost {

class HostKernel;

// Adds "history ...", "trace ..." and "table ..." to the commands.
void addStoreCommands(kavoro3d::CommandList& list, HostKernel& kernel);

} // namespace morvanehost
