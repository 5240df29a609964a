/*
 * Splits a path into a folder descriptor and a name, then works on the name with calls relative to
 * that descriptor. Hold fills two process-wide variables, openFolder consults them, and the file
 * operations reach openFolder through folderOf. Whether a path lies in the held folder is decided
 * by comparing cleaned absolute text, not by where its links lead.
 */
#include "pelmar005_64/runfolder.h"

#include "pelmar005_64/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavoro::runfolder {

namespace {

// The held folder: its descriptor and its path as the run names it (absolute and clean).
int heldDescriptor = -1;
// Set and cleared together with the descriptor: -1 goes with an empty path.
QString heldPath;

// Works on the text alone: "/out/a/../b" becomes "/out/b", and links stay unresolved.
QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Closes descriptor without letting the close change errno.
void closeKeepingErrno(int descriptor) {
    const int code = errno;
    ::close(descriptor);
    errno = code;
}

// The descriptor of the folder of path and the file's name in it, as openFolder opens it.
int folderOf(const QString& path, QByteArray& name) {
    const QFileInfo info(cleanAbsolute(path));
    name = QFile::encodeName(info.fileName());
    // Only the root leaves no name, since cleaning drops a trailing slash: "/out/res/" gives the
    // name "res" in "/out".
    if (name.isEmpty()) {
        errno = EISDIR;
        return -1;
    }
    return openFolder(info.absolutePath());
}

} // namespace

Hold::Hold(const QString& folder) {
    if (heldDescriptor >= 0) {
        error_ = QStringLiteral("The folder %1 is held by the run already").arg(heldPath);
        return;
    }
    const QString path = cleanAbsolute(folder);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) {
        error_ = QStringLiteral("It does not exist");
        return;
    }
    // O_NOFOLLOW makes the open fail if the last component has become a link since it was
    // resolved.
    const int descriptor =
        ::open(QFile::encodeName(resolved).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    heldDescriptor = descriptor;
    // The unresolved path is kept because openFolder compares it with paths that are cleaned but
    // not resolved either.
    heldPath = path;
    held_ = true;
}

Hold::~Hold() {
    // A Hold that was refused must not close the descriptor belonging to another.
    if (!held_) return;
    ::close(heldDescriptor);
    heldDescriptor = -1;
    heldPath.clear();
}

int openFolder(const QString& folder) {
    const QString path = cleanAbsolute(folder);
    if (heldDescriptor >= 0) {
        // The caller closes what it gets, so it receives a duplicate and the held descriptor stays
        // open.
        if (path == heldPath) return ::fcntl(heldDescriptor, F_DUPFD_CLOEXEC, 0);
        // The added slash keeps "/out/run2" from counting as inside "/out/run"; a held root
        // already ends in one.
        const QString prefix = heldPath.endsWith(QLatin1Char('/')) ? heldPath : heldPath + QLatin1Char('/');
        if (path.startsWith(prefix)) {
            int current = ::fcntl(heldDescriptor, F_DUPFD_CLOEXEC, 0);
            // With "/out" held, "/out/a/b" opens "a" from the duplicate and then "b" from "a".
            for (const QString& part : path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                if (current < 0) return -1;
                const int next = ::openat(current, QFile::encodeName(part).constData(),
                                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                // The parent is finished with either way; if the open failed, its errno must
                // survive until -1 is returned.
                closeKeepingErrno(current);
                current = next;
            }
            return current;
        }
    }
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool exists(const QString& path) {
    QByteArray name;
    const int folder = folderOf(path, name);
    if (folder < 0) return false;
    struct stat status {};
    // Any failure gives false, not just a missing name.
    const bool found = ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(folder);
    return found;
}

int openForReading(const QString& path) {
    QByteArray name;
    const int folder = folderOf(path, name);
    if (folder < 0) return -1;
    const int descriptor = ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    closeKeepingErrno(folder);
    // Reads of a regular file do not wait anyway; the flag only kept the open from waiting.
    if (descriptor >= 0) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

bool removeFile(const QString& path) {
    QByteArray name;
    const int folder = folderOf(path, name);
    // A missing folder means the file is missing too, which counts as success.
    if (folder < 0) return errno == ENOENT;
    const bool removed = ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT;
    ::close(folder);
    return removed;
}

MadeFolder makeFolder(const QString& folder, const QByteArray& name) {
    const int parent = openFolder(folder);
    if (parent < 0) return MadeFolder::Failed;
    MadeFolder outcome = MadeFolder::Failed;
    // A second look after a mkdir that found the name taken: another process made it meanwhile.
    for (int look = 0; look < 2; ++look) {
        struct stat status {};
        if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // The status is the link's own, so a link to a folder gives IsLink rather than Ready.
            outcome = S_ISLNK(status.st_mode)   ? MadeFolder::IsLink
                      : S_ISDIR(status.st_mode) ? MadeFolder::Ready
                                                : MadeFolder::NotAFolder;
            break;
        }
        if (errno != ENOENT) break;
        if (::mkdirat(parent, name.constData(), 0777) == 0) {
            outcome = MadeFolder::Ready;
            break;
        }
        // Losing the name to another process on both looks ends as Failed.
        if (errno != EEXIST) break;
    }
    ::close(parent);
    return outcome;
}

void noteTemporary(const QString& path) {
    const QFileInfo info(cleanAbsolute(path));
    // Only direct children go by descriptor and name; a file in a deeper folder is noted by its
    // absolute path.
    if (heldDescriptor >= 0 && info.absolutePath() == heldPath)
        temporaryfiles::add(heldDescriptor, QFile::encodeName(info.fileName()));
    else
        temporaryfiles::add(info.absoluteFilePath());
}

void forgetTemporary(const QString& path) {
    const QFileInfo info(cleanAbsolute(path));
    // Makes the same choice as noteTemporary, so both calls pass the same form only if the hold
    // has not changed between them.
    if (heldDescriptor >= 0 && info.absolutePath() == heldPath)
        temporaryfiles::forget(heldDescriptor, QFile::encodeName(info.fileName()));
    else
        temporaryfiles::forget(info.absoluteFilePath());
}

} // namespace kavoro::runfolder
