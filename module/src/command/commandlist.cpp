#include "commandlist.h"

#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

CommandList* CommandList::global_ = nullptr;

CommandList::CommandList() { global_ = this; }

CommandList::~CommandList() {
    if (global_ == this) global_ = nullptr;
}

Command* CommandList::add(Command* command, bool fromPlugin) {
    Command* added = PluginList<Command>::add(command, fromPlugin);
    if (added) added->addDocumentation();
    return added;
}

namespace {

// Commands whose model state archives of versions 0 and 1 did not hold.
bool keptNoModelState(const QString& name) {
    return name == QLatin1String("UDScalar") || name == QLatin1String("UDVector") ||
           name == QLatin1String("UDTensor") || name == QLatin1String("Process");
}

} // namespace

// The block of one archive kind: each listed command that wants to be kept (wants), by name,
// with the state that its member archive writes; a restore finds each command by name, and
// restoreState says whether the stored command kept state of its own to be read.
void CommandList::archiveCommands(kavoro::IArchive& archive, bool (Command::*wants)() const,
                                  void (Command::*archiveState)(kavoro::IArchive&),
                                  const std::function<bool(const QString&)>& restoreState) {
    QDataStream& stream = archive.getDataStream();
    if (archive.isSave()) {
        for (const Entry& e : entries()) {
            if (!(e.object->*wants)()) continue;
            kavoro::checkSave(archive);
            stream << true << e.object->getName();
            (e.object->*archiveState)(archive);
        }
        kavoro::checkSave(archive);
        stream << false;
    } else if (archive.isRestore()) {
        for (;;) {
            kavoro::checkRestore(archive);
            bool more = false;
            stream >> more;
            kavoro::checkRestore(archive);
            if (!more) break;
            QString name;
            archive & name;
            Command* command = find(name, true);
            if (!command)
                throw kavoro::Exception(QStringLiteral("Command plugin %1 not found, cannot restore."), name);
            if (restoreState(name)) (command->*archiveState)(archive);
        }
    } else if (archive.isRemap()) {
        for (const Entry& e : entries())
            if (e.object->needsRemap()) (e.object->*archiveState)(archive);
    }
}

void CommandList::archiveModel(kavoro::IArchive& archive) {
    const unsigned v = archive.version(2, "CommandList");
    archiveCommands(archive, &Command::shouldSaveModel, &Command::archiveModel,
                    [v](const QString& name) { return v >= 2 || !keptNoModelState(name); });
}

void CommandList::archiveProject(kavoro::IArchive& archive) {
    archive.version(0, "CommandList");
    archiveCommands(archive, &Command::shouldSaveProject, &Command::archiveProject,
                    [](const QString&) { return true; });
}

} // namespace kavoro3d
