#pragma once
// The host's commands on the model's stores: "history ...", "trace ..." and "table ...", and
// "document ..." on the documents registered with the host.

namespace kavoro3d {
class CommandList;
}

namespace morvanehost {

class HostKernel;

// Adds "history ...", "trace ...", "table ..." and "document ..." to the commands.
void addStoreCommands(kavoro3d::CommandList& list, HostKernel& kernel);

} // namespace morvanehost
