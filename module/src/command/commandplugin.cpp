/*
 * Routes a line, once its keyword has matched, through the plug-in's own hook and then through its
 * sub-commands until one of them takes it. The executing path has one more stage, defaultCommand,
 * and a line that nobody takes ends in reportBadLine. Resets, listings, documentation and extents
 * are passed on to the sub-commands in list order. Archiving writes the sub-commands by name and
 * finds them by name again on restore, so the list must be filled before an archive is read.
 */
#include "commandplugin.h"

#include "parse/parse.h"
#include "pelmar005_64/iarchive.h"

#include "ostrel005_64/exception.h"

namespace kavoro3d {

CommandPlugin::CommandPlugin(QObject* parent) : Command(parent) {}

CommandPlugin::~CommandPlugin() = default;

// This hook and those below decline by default, so a plug-in that overrides none of them works
// through its sub-commands alone and takes no setting, listing or loading verb.
Command::ProcessCode CommandPlugin::defaultCommand(Parse&) { return NotProcessed; }
bool CommandPlugin::processCommandKeyword(Parse&) { return false; }
bool CommandPlugin::usesSetCommand() const { return false; }
bool CommandPlugin::setCommandKeyword(Parse&) { return false; }
bool CommandPlugin::usesPrintCommand() const { return false; }
bool CommandPlugin::printCommandKeyword(Parse&) const { return false; }
bool CommandPlugin::usesLoadCommand() const { return false; }
bool CommandPlugin::loadCommandKeyword(Parse&) { return false; }

// A token that is still there was not understood, which gives BadConversion; a line that ended
// after the keyword gives Missing.
void CommandPlugin::reportBadLine(Parse& parse) const {
    parse.checkError(parse.isToken() ? kavoro::IParse::BadConversion : kavoro::IParse::Missing);
}

Command::ProcessCode CommandPlugin::processCommand(Parse& parse) {
    // A different keyword is no error here: the line may belong to another command, so nothing is
    // reported.
    if (parse.isKeyword(getKeyword(), nullptr) != kavoro::IParse::Ok) return NotProcessed;
    if (processCommandKeyword(parse)) return Processed;
    // The first sub-command that returns Processed ends the search, so the plug-in's own hook
    // takes precedence over a sub-command, and an earlier sub-command over a later one.
    for (const auto& e : list_.entries())
        if (e.object->processCommand(parse) == Processed) return Processed;
    if (defaultCommand(parse) == Processed) return Processed;
    reportBadLine(parse);
    return NotProcessed;
}

bool CommandPlugin::setCommand(Parse& parse) {
    // Tested before the keyword, so that a plug-in without this verb leaves the line untouched and
    // reports nothing.
    if (!usesSetCommand()) return false;
    if (parse.isKeyword(getKeyword(), nullptr) != kavoro::IParse::Ok) return false;
    if (setCommandKeyword(parse)) return true;
    for (const auto& e : list_.entries())
        if (e.object->setCommand(parse)) return true;
    reportBadLine(parse);
    return false;
}

bool CommandPlugin::printCommand(Parse& parse) const {
    if (!usesPrintCommand()) return false;
    if (parse.isKeyword(getKeyword(), nullptr) != kavoro::IParse::Ok) return false;
    if (printCommandKeyword(parse)) return true;
    for (const auto& e : list_.entries())
        if (e.object->printCommand(parse)) return true;
    reportBadLine(parse);
    return false;
}

bool CommandPlugin::loadCommand(Parse& parse) {
    if (!usesLoadCommand()) return false;
    if (parse.isKeyword(getKeyword(), nullptr) != kavoro::IParse::Ok) return false;
    if (loadCommandKeyword(parse)) return true;
    for (const auto& e : list_.entries())
        if (e.object->loadCommand(parse)) return true;
    reportBadLine(parse);
    return false;
}

void CommandPlugin::printInformation(Terminal& terminal) const {
    for (const auto& e : list_.entries()) e.object->printInformation(terminal);
}
void CommandPlugin::printVersion(Terminal& terminal) const {
    for (const auto& e : list_.entries()) e.object->printVersion(terminal);
}
// Runs when the command list adds the plug-in, so a sub-command has to be in the list by then for
// this call to reach it.
void CommandPlugin::addDocumentation() const {
    for (const auto& e : list_.entries()) e.object->addDocumentation();
}
void CommandPlugin::preResetModel() {
    for (const auto& e : list_.entries()) e.object->preResetModel();
}
void CommandPlugin::resetModel() {
    for (const auto& e : list_.entries()) e.object->resetModel();
}
void CommandPlugin::cleanModel() {
    for (const auto& e : list_.entries()) e.object->cleanModel();
}
void CommandPlugin::calmModel() {
    for (const auto& e : list_.entries()) e.object->calmModel();
}
void CommandPlugin::preResetProject() {
    for (const auto& e : list_.entries()) e.object->preResetProject();
}
void CommandPlugin::resetProject() {
    for (const auto& e : list_.entries()) e.object->resetProject();
}

// Starts from the empty box, which takes on the bounds of whatever is merged into it; without
// sub-commands the result stays empty.
kavoro::Cube<double> CommandPlugin::getExtent() const {
    kavoro::Cube<double> box = emptyExtent();
    for (const auto& e : list_.entries()) {
        const kavoro::Cube<double> sub = e.object->getExtent();
        // Even indexes hold lower bounds and the odd ones after them upper bounds. Lower bounds 2
        // and -1 merge to -1, upper bounds 5 and 3 to 5.
        for (int i = 0; i < 6; i += 2) {
            box[i] = std::min(box[i], sub[i]);
            box[i + 1] = std::max(box[i + 1], sub[i + 1]);
        }
    }
    return box;
}

namespace {

// The block "CommandPlugin" of the sub-commands, for the model (project false) or the project.
void archiveSubCommands(kavoro::IArchive& archive, const kavoro::PluginList<Command>& list, const QString& owner,
                        bool project) {
    // Comes before the entries in all passes, so that saving and restoring go through the stream
    // in the same order.
    archive.version(0, "CommandPlugin");
    QDataStream& stream = archive.getDataStream();
    auto pass = [project, &archive](Command* c) { project ? c->archiveProject(archive) : c->archiveModel(archive); };
    if (archive.isRestore()) {
        for (;;) {
            kavoro::checkRestore(archive);
            bool more = false;
            stream >> more;
            kavoro::checkRestore(archive);
            // The flag stands before each entry: two saved sub-commands give true, name, state,
            // true, name, state, false. The closing false ends the loop, so no count is stored.
            if (!more) break;
            QString name;
            archive & name;
            Command* command = list.find(name, true);
            // The entry carries no length by which its state could be stepped over, so an unknown
            // name ends the restore.
            if (!command)
                throw kavoro::Exception(QStringLiteral("Command %1 not found as a plugin of command %2."), name, owner);
            pass(command);
        }
    } else if (archive.isSave()) {
        for (const auto& e : list.entries()) {
            if (!(project ? e.object->shouldSaveProject() : e.object->shouldSaveModel())) continue;
            kavoro::checkSave(archive);
            stream << true;
            kavoro::checkSave(archive);
            stream << e.object->getName();
            pass(e.object);
        }
        kavoro::checkSave(archive);
        stream << false;
    } else {
        // The remaining pass, the remap, uses no names or flags from the stream and goes straight
        // through the list.
        for (const auto& e : list.entries()) pass(e.object);
    }
}

} // namespace

void CommandPlugin::archiveModel(kavoro::IArchive& archive) {
    archiveSubCommands(archive, list_, getName(), false);
    // Called last, so that needsRemap keeps its old value while the sub-commands are archived.
    Command::archiveModel(archive);
}

void CommandPlugin::archiveProject(kavoro::IArchive& archive) {
    archiveSubCommands(archive, list_, getName(), true);
}

} // namespace kavoro3d
