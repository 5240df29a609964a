#include "commandline.h"

#include <QDir>
#include <QFileInfo>

StartupCommandLine parseStartupCommandLine(const QStringList& arguments) {
    StartupCommandLine line;
    bool options = true;
    QStringList files;
    for (const QString& a : arguments) {
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && (a == QLatin1String("-h") || a == QLatin1String("--help"))) {
            line.help = true;
        } else if (options && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            if (line.error.isEmpty()) line.error = QStringLiteral("unknown option '%1'").arg(a);
        } else if (a.isEmpty()) {
            if (line.error.isEmpty()) line.error = QStringLiteral("an empty file name");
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
        "  --           ends the options (for a file whose name begins with '-')\n");
}
