/*
 * Decides whether a folder is protected by comparing its cleaned absolute path with fixed system
 * trees, then with the application's folders, and last by asking the file system. The first match
 * answers true, so write permission matters only for paths outside those trees.
 */
#include "directories.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kavoro {

namespace {

bool isSameOrBelow(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    if (folder == QLatin1String("/")) return true;
    // The added slash keeps the match on whole names: /usr/share lies below /usr, /usrdata does
    // not.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool isDirectoryProtected(const QDir& dir, const QString& engineDirectory) {
    const QString path = QDir::cleanPath(dir.absolutePath());
    if (path == QLatin1String("/")) return true;
    static const char* const systemTrees[] = {"/usr", "/etc", "/boot", "/proc", "/sys", "/dev", "/bin",
                                              "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/run", "/var/lib"};
    for (const char* tree : systemTrees)
        if (isSameOrBelow(path, QString::fromLatin1(tree))) return true;
    if (QCoreApplication::instance() != nullptr) {
        const QString application = QDir::cleanPath(QCoreApplication::applicationDirPath());
        if (isSameOrBelow(path, application)) return true;
        if (!engineDirectory.isEmpty() &&
            isSameOrBelow(path, QDir::cleanPath(application + QLatin1Char('/') + engineDirectory)))
            return true;
    }
    // The nearest folder that exists decides whether the user can write here.
    QString existing = path;
    // For /home/u/a/b with only /home/u present, the climb stops at /home/u; the parent test ends
    // it where the path no longer shortens.
    while (!QFileInfo(existing).exists()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing) break;
        existing = parent;
    }
    const QFileInfo info(existing);
    return !info.isDir() || !info.isWritable();
}

} // namespace kavoro
