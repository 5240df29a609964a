/*
 * Holds the one command interface in force in a static pointer and writes file names in the form
 * the engine reads.
 */
#include "consolecommands.h"

#include <QDir>

namespace didodave {

ConsoleCommands* ConsoleCommands::instance_ = nullptr;

ConsoleCommands::~ConsoleCommands() {
    // Only the installed object clears the pointer; destroying one already replaced leaves its
    // successor in force.
    if (instance_ == this) instance_ = nullptr;
}

ConsoleCommands* ConsoleCommands::install(ConsoleCommands* commands) {
    ConsoleCommands* before = instance_;
    instance_ = commands;
    return before;
}

QString ConsoleCommands::quoteFileName(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString ConsoleCommands::quotedRelativePath(const QString& path) {
    return quoteFileName(QDir::current().relativeFilePath(path));
}

} // namespace didodave
