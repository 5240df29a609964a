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

void CommandList::archiveModel(kavoro::IArchive& archive) {
    const unsigned v = archive.version(2, "CommandList");
    QDataStream& stream = archive.getDataStream();
    if (archive.isSave()) {
        for (const Entry& e : entries()) {
            if (!e.object->shouldSaveModel()) continue;
            kavoro::checkSave(archive);
            stream << true << e.object->getName();
            e.object->archiveModel(archive);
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
            if (v >= 2 || !keptNoModelState(name)) command->archiveModel(archive);
        }
    } else if (archive.isRemap()) {
        for (const Entry& e : entries())
            if (e.object->needsRemap()) e.object->archiveModel(archive);
    }
}

void CommandList::archiveProject(kavoro::IArchive& archive) {
    archive.version(0, "CommandList");
    QDataStream& stream = archive.getDataStream();
    if (archive.isSave()) {
        for (const Entry& e : entries()) {
            if (!e.object->shouldSaveProject()) continue;
            kavoro::checkSave(archive);
            stream << true << e.object->getName();
            e.object->archiveProject(archive);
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
            command->archiveProject(archive);
        }
    } else if (archive.isRemap()) {
        for (const Entry& e : entries())
            if (e.object->needsRemap()) e.object->archiveProject(archive);
    }
}

} // namespace kavoro3d
