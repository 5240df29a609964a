/*
 * Gives a command neutral behaviour: a derived class that overrides none of it takes no line,
 * prints nothing, ignores resets and reports an empty extent, yet still counts as worth saving.
 * Beside these defaults stand static helpers for ending a line, registering documents and asking
 * before unsaved changes are lost. The three checks return true when the user declines, so a
 * caller goes on when it gets false. A restore pass sets the remap flag and the remap pass after
 * it clears the flag.
 */
#include "command.h"

#include "docmanagerbase.h"

#include "core/kernelbase.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "parse/resource.h"
#include "parse/terminal.h"
#include "range/rangelist.h"
#include "pelmar005_64/iarchive.h"

#include "ostrel005_64/exception.h"

#include <algorithm>

namespace kavoro3d {

Command::Command(QObject* parent) : QObject(parent) {}

Command::~Command() = default;

// NotProcessed lets the caller offer the same line to another command, as
// CommandPlugin::processCommand does with its sub-commands.
Command::ProcessCode Command::processCommand(Parse&) { return NotProcessed; }
bool Command::setCommand(Parse&) { return false; }
bool Command::printCommand(Parse&) const { return false; }
void Command::printInformation(Terminal&) const {}
bool Command::loadCommand(Parse&) { return false; }
void Command::printVersion(Terminal&) const {}
void Command::addDocumentation() const {}
void Command::preResetModel() {}
void Command::resetModel() {}
void Command::cleanModel() {}
void Command::calmModel() {}
void Command::preResetProject() {}
void Command::resetProject() {}
kavoro::Cube<double> Command::getExtent() const { return emptyExtent(); }
// With this default a command without state is still written by name, and that name must be found
// again on restore.
bool Command::shouldSaveModel() const { return true; }
bool Command::shouldSaveProject() const { return true; }
bool Command::archive(bool) { return false; }

kavoro::Cube<double> Command::emptyExtent() { return kavoro::Cube<double>(); }

void Command::checkLineEnd(const Parse& parse) {
    if (parse.isToken()) {
        // A help word is answered here first; otherwise the next call would report it as an extra
        // parameter.
        parse.isHelp();
        parse.checkError(kavoro::IParse::ExtraParameter);
    }
    // The line is taken: the named ranges its phrases define join their list.
    if (RangeListNamed* named = RangeListNamed::instance()) named->keepLineNames();
}

// One flag serves model and project alike. A save pass leaves it alone, and the command list reads
// it to choose the commands it calls for the remap.
void Command::archiveModel(kavoro::IArchive& archive) {
    if (archive.isRestore()) needsRemap_ = true;
    if (archive.isRemap()) needsRemap_ = false;
}

void Command::archiveProject(kavoro::IArchive& archive) {
    if (archive.isRestore()) needsRemap_ = true;
    if (archive.isRemap()) needsRemap_ = false;
}

void Command::addDoc(const QString& name, const QStringList& lines) {
    if (DocManagerBase* manager = DocManagerBase::instance()) manager->addDocument(name, lines, true);
}

void Command::addDoc(const QString& fileName) {
    DocManagerBase* manager = DocManagerBase::instance();
    // Without a manager the file is not read at all.
    if (!manager) return;
    const QStringList lines = resource::getFileContents(fileName);
    manager->addDocument(fileName, lines, true);
}

namespace {

// Asks question when changed and the input is interactive; true when the answer is the
// second one ("No").
bool declines(bool changed, didodave::InputStack& stack, const QString& question, const QString& answers,
              const QString& keys) {
    if (!changed) return false;
    // Input that is not interactive counts as agreement, so a script is not held up by a question.
    if (!stack.isInteractive()) return false;
    return stack.getTerm().prompt(question, answers, keys, 1, 2) == 2;
}

} // namespace

bool Command::checkModel(didodave::InputStack& stack) {
    return declines(didodave::KernelBase::instance().modelChanged(), stack,
                    QStringLiteral("Model state has changed since the last save.\nDiscard changes?"),
                    QStringLiteral("Discard,No"), QStringLiteral("dn"));
}

bool Command::checkProject(didodave::InputStack& stack) {
    return declines(didodave::KernelBase::instance().projectChanged(), stack,
                    QStringLiteral("Project state changed since last save!\nAre you sure?"), QStringLiteral("Yes,No"),
                    QStringLiteral("yn"));
}

bool Command::checkModelAndProject(didodave::InputStack& stack) {
    const bool model = didodave::KernelBase::instance().modelChanged();
    const bool project = didodave::KernelBase::instance().projectChanged();
    // If just the model changed, the question names "Model". If neither changed, this gives
    // "Project", but declines returns before the text is shown.
    const QString what = model && project ? QStringLiteral("Model and project")
                         : model          ? QStringLiteral("Model")
                                          : QStringLiteral("Project");
    return declines(model || project, stack,
                    kavoro::build(QStringLiteral("%1 state changed since last save!\nAre you sure?"), what),
                    QStringLiteral("Yes,No"), QStringLiteral("yn"));
}

} // namespace kavoro3d
