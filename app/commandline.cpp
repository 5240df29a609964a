/*
 * Sorts the words of the command line into a StartupCommandLine in one pass from left to right. A
 * word goes to Qt's list, the help switch, the file list or an error, and a plain "--" turns
 * option reading off for the words behind it. Later errors do not replace the first one. The file
 * is filled in at the end, when there is no error and exactly one name was given.
 */
#include "commandline.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Qt's own options, which the application takes off the line: those that take the next word
// (or "=value") as their value, and those that stand alone.  Qt accepts each with one dash or two.
const QStringList kQtValueOptions{
    QStringLiteral("platform"),       QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),         QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),   QStringLiteral("session"),            QStringLiteral("display"),
    QStringLiteral("geometry"),       QStringLiteral("style"),              QStringLiteral("stylesheet")};
const QStringList kQtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount")};

// The option's name without its dashes and value ("--style=fusion" gives "style"); empty for a
// word that is no option.
QString optionName(const QString& word) {
    // A lone "-" gives no name either, so the parser takes it as a file.
    if (word.size() < 2 || !word.startsWith(QLatin1Char('-'))) return {};
    QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) name.truncate(equals);
    return name;
}

} // namespace

StartupCommandLine parseStartupCommandLine(const QStringList& arguments) {
    StartupCommandLine line;
    bool options = true;
    QStringList files;
    const auto fail = [&line](const QString& error) {
        if (line.error.isEmpty()) line.error = error;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString name = options ? optionName(a) : QString();
        // Tested before the tables because "--" gives an empty name and would otherwise end up
        // among the files.
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && (a == QLatin1String("-h") || a == QLatin1String("--help"))) {
            // Reading goes on, so a later word can still set an error beside the help request.
            line.help = true;
        } else if (!name.isEmpty() && kQtValueOptions.contains(name)) {
            line.qtArguments << a;
            // With "=value" the word is complete: "-style=fusion" uses one word, "-style fusion"
            // two.
            if (a.contains(QLatin1Char('='))) continue;
            if (i + 1 >= arguments.size()) {
                fail(QStringLiteral("option '%1' needs a value").arg(a));
                continue;
            }
            // The next word is the value whatever it looks like, even "--" or "-h"; stepping the
            // index keeps it from being read again.
            line.qtArguments << arguments[++i];
        } else if (!name.isEmpty() && kQtFlags.contains(name) && !a.contains(QLatin1Char('='))) {
            line.qtArguments << a;
        } else if (!name.isEmpty()) {
            // A flag given a value, such as "-reverse=1", also ends here.
            fail(QStringLiteral("unknown option '%1'").arg(a));
        } else if (a.isEmpty()) {
            fail(QStringLiteral("an empty file name"));
        } else {
            files << a;
        }
    }
    if (line.error.isEmpty() && files.size() > 1)
        line.error = QStringLiteral("%1 files named (%2), but one opens at a time")
                         .arg(files.size())
                         .arg(files.join(QStringLiteral(", ")));
    if (line.error.isEmpty() && files.size() == 1)
        line.file = QDir::cleanPath(QFileInfo(files.first()).absoluteFilePath());
    return line;
}

QString startupUsage() {
    return QStringLiteral(
        "usage: fraxo300 [file]\n"
        "Starts the desktop program; with a file, opens it in place of the start-up question:\n"
        "  a dataset (.xml), or the page state of one (.prj), which opens the dataset beside it\n"
        "  with its plot pages.\n"
        "  -h, --help   shows this text\n"
        "  --           ends the options: every word after it is a file\n"
        "Qt's own options (-platform, -display, -style, -reverse, ...) go to Qt.\n");
}
