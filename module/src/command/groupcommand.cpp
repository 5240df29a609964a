#include "groupcommand.h"

namespace kavoro3d {

GroupCommand* GroupCommand::global_ = nullptr;

GroupCommand::~GroupCommand() {
    if (global_ == this) global_ = nullptr;
}

void GroupCommand::addDocumentation() const {
    Command::addDoc(QStringLiteral(":/module/doc/cmd_group.txt"));
    CommandPlugin::addDocumentation();
}

} // namespace kavoro3d
