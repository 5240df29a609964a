#pragma once
// The commands on the host's model: "cycle", "solve", "process", "piece", "spring" and "list".

namespace kavoro3d {
class CommandList;
}

namespace morvanehost {

class HostKernel;

void addModelCommands(kavoro3d::CommandList& list, HostKernel& kernel);

} // namespace morvanehost
