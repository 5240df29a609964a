/*
 * Supplies the dialog title, the path of the test log and recursive copying and measuring of
 * folders. A copy runs from copyDirectories to copyDirectoryContents, which calls itself for
 * subfolders and copyFile for files; the first false travels straight back up and ends the whole
 * copy. Symbolic links found in a source folder are skipped, and a link in the target's place is
 * refused.
 */
#include "application.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace didodave {

namespace {
// Held inside a function so that the string is made at first use and does not depend on the order
// in which the program's globals are set up.
QString& dialogTitle() {
    static QString title;
    return title;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

namespace {
// Taken while the program loads, before anything can change the current folder.
const QString autotestLog = QDir::currentPath() + QStringLiteral("//autotest.log");
} // namespace

QString Application::autotestLogPath() { return autotestLog; }

QString Application::getDialogTitle() {
    if (!dialogTitle().isEmpty()) return dialogTitle();
    return QCoreApplication::applicationName();
}

// Setting an empty title brings back the application name.
void Application::setDialogTitle(const QString& title) { dialogTitle() = title; }

bool Application::copyDirectories(const QList<QDir>& folders, const QDir& target, const QString& message) {
    Q_UNUSED(message);
    for (const QDir& folder : folders) {
        if (!folder.exists()) return false;
        const QString name = folder.dirName();
        // The root folder has no name, and "." or ".." would make the copy land in target itself
        // or in its parent.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
        if (!copyDirectoryContents(folder, QDir(target.absoluteFilePath(name)))) return false;
    }
    return true;
}

qint64 Application::sizeOfDirectory(const QDir& folder) {
    qint64 bytes = 0;
    // Subfolders are walked although only files are returned; a folder that does not exist adds up
    // to 0.
    QDirIterator it(folder.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

bool Application::copyDirectoryContents(const QDir& folder, const QDir& target) {
    const QFileInfo targetInfo(target.absolutePath());
    // Asked before exists(), which follows links and reports a dangling one as absent.
    if (targetInfo.isSymLink()) return false;
    if (!targetInfo.exists() && !QDir().mkpath(target.absolutePath())) return false;
    // Queried anew, because targetInfo may still hold the state from before mkpath.
    if (!QFileInfo(target.absolutePath()).isDir()) return false;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) continue;  // a link could lead anywhere: it is not copied
        const QString to = target.absoluteFilePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyDirectoryContents(QDir(entry.absoluteFilePath()), QDir(to))) return false;
        } else if (entry.isFile()) {
            if (!copyFile(entry.absoluteFilePath(), to)) return false;
        }
    }
    return true;
}

bool Application::copyFile(const QString& source, const QString& target) {
    const QFileInfo to(target);
    if (to.isSymLink() || (to.exists() && !to.isFile())) return false;
    // QFile::copy does not overwrite, so the old file has to go first.
    if (to.exists() && !QFile::remove(target)) return false;
    return QFile::copy(source, target);
}

} // namespace didodave
