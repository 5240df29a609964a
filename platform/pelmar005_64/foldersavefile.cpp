#include "pelmar005_64/foldersavefile.h"

#include "pelmar005_64/runfolder.h"
#include "pelmar005_64/temporaryfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavoro {

namespace {

constexpr qsizetype kOutputBufferBytes = 65536;
// A temporary name is the stem, a dot, this many random letters or digits and ".tmp".
constexpr int kRandomLetters = 8;
constexpr char kTemporaryEnd[] = ".tmp";
constexpr qsizetype kTemporaryTailBytes = 1 + kRandomLetters + qsizetype(sizeof kTemporaryEnd) - 1;
constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The reason of a write or a file the system refused; a full disk (or a used-up quota) says so.
QString writeFailureText(int code) {
    if (code == ENOSPC || code == EDQUOT) return QStringLiteral("The disk is full (%1)").arg(systemError(code));
    return systemError(code);
}

bool isTemporaryTail(const char* tail) {
    if (*tail++ != '.') return false;
    for (int i = 0; i < kRandomLetters; ++i, ++tail)
        if (!((*tail >= '0' && *tail <= '9') || (*tail >= 'a' && *tail <= 'z'))) return false;
    return std::strcmp(tail, kTemporaryEnd) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when name in folder is still the file open as descriptor.
bool stillNamed(int folder, const QByteArray& name, int descriptor) {
    struct stat byName {}, open {};
    return ::fstat(descriptor, &open) == 0 && ::fstatat(folder, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(byName, open);
}

// Removes name from folder when it is a leftover of a killed save: a regular file of this
// user, with no other name, that no live save holds locked.  The lock is taken before the
// name is removed, so that a save that has just made the file finds it gone and makes another.
bool removeIfLeftover(int folder, const QByteArray& name) {
    // Looked at before it is opened: opening a device can do something of its own.
    struct stat seen {};
    if (::fstatat(folder, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != ::geteuid() || seen.st_nlink != 1)
        return false;
    int descriptor = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::openat(folder, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    const bool removed = ::fstat(descriptor, &status) == 0 && sameFile(status, seen) &&
                         ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && stillNamed(folder, name, descriptor) &&
                         ::unlinkat(folder, name.constData(), 0) == 0;
    ::close(descriptor);
    return removed;
}

} // namespace

// ---- DescriptorOutput ----

bool DescriptorOutput::attach(int descriptor, QIODevice::OpenMode mode) {
    detach();
    descriptor_ = descriptor;
    failure_ = 0;
    buffer_.reserve(kOutputBufferBytes);
    setErrorString(QString());
    return open((mode & QIODevice::Text) | QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void DescriptorOutput::detach() {
    if (isOpen()) close();
    buffer_.clear();
    descriptor_ = -1;
}

qint64 DescriptorOutput::readData(char*, qint64) { return -1; }

qint64 DescriptorOutput::writeData(const char* data, qint64 size) {
    if (failure_ != 0) return -1;
    if (buffer_.size() + size > kOutputBufferBytes && !flushBuffer()) return -1;
    if (size >= kOutputBufferBytes) return writeOut(data, size) ? size : -1;
    buffer_.append(data, size);
    return size;
}

bool DescriptorOutput::seek(qint64 position) {
    // The buffer goes out at the place it was written for before the place changes.
    if (!flushBuffer() || ::lseek(descriptor_, position, SEEK_SET) != position) return false;
    return QIODevice::seek(position);
}

qint64 DescriptorOutput::size() const {
    struct stat status {};
    const qint64 onDisk = ::fstat(descriptor_, &status) == 0 ? qint64(status.st_size) : 0;
    return std::max(onDisk, pos());
}

bool DescriptorOutput::flushBuffer() {
    if (failure_ != 0) return false;
    const bool written = writeOut(buffer_.constData(), buffer_.size());
    buffer_.resize(0);
    return written;
}

bool DescriptorOutput::writeOut(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor_, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = n < 0 ? errno : EIO;
            setErrorString(writeFailureText(failure_));
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// ---- FolderSaveFile ----

FolderSaveFile::FolderSaveFile(const QString& path) : path_(path) {
    const QFileInfo info(path);
    folder_ = info.absolutePath();
    name_ = QFile::encodeName(info.fileName());
}

FolderSaveFile::~FolderSaveFile() { cancel(); }

void FolderSaveFile::fail(const QString& why) { error_ = why; }

bool FolderSaveFile::openFolder() {
    if (name_.isEmpty() || name_ == "." || name_ == ".." || name_.contains('\0')) {
        fail(QStringLiteral("It names no file"));
        return false;
    }
    folderDescriptor_ = runfolder::openFolder(folder_);
    if (folderDescriptor_ < 0) {
        fail(QStringLiteral("Its folder %1 cannot be opened: %2").arg(folder_, systemError(errno)));
        return false;
    }
    return true;
}

void FolderSaveFile::closeFolder() {
    if (folderDescriptor_ >= 0) ::close(folderDescriptor_);
    folderDescriptor_ = -1;
}

QString FolderSaveFile::targetRefusal(unsigned* permissions) const {
    struct stat st {};
    if (::fstatat(folderDescriptor_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return systemError(errno);
    }
    if (S_ISLNK(st.st_mode)) return QStringLiteral("It is a symbolic link, and nothing is written through a link");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("It exists and is not a regular file; it is left as it is");
    if (const QString refusal = unwritableRefusal(st); !refusal.isEmpty()) return refusal;
    if (permissions != nullptr) *permissions = st.st_mode & 07777;
    return {};
}

QString FolderSaveFile::unwritableRefusal(const struct stat& st) const {
    // A rename in the folder would replace a file whatever its own permissions say: the user
    // who may not write it, or who took the write permission away from everyone (as root
    // may, whom the system lets write anything), keeps it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        (::faccessat(folderDescriptor_, name_.constData(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)))
        return QStringLiteral("Existing file %1 is not writable").arg(path_);
    return {};
}

QByteArray FolderSaveFile::temporaryStem() const {
    const long limit = ::fpathconf(folderDescriptor_, _PC_NAME_MAX);
    const qsizetype nameMax = limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
    qsizetype keep = std::min(name_.size(), nameMax - kTemporaryTailBytes);
    // Cut before a character, not inside one of UTF-8's several bytes.
    while (keep > 0 && keep < name_.size() && (static_cast<unsigned char>(name_[keep]) & 0xC0) == 0x80) --keep;
    return name_.left(keep);
}

int FolderSaveFile::removeLeftoversInFolder() const {
    const int listed = ::openat(folderDescriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return 0;
    DIR* folder = ::fdopendir(listed);
    if (folder == nullptr) {
        ::close(listed);
        return 0;
    }
    const QByteArray stem = temporaryStem();
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(folder)) {
        const qsizetype length = qsizetype(std::strlen(entry->d_name));
        if (length == stem.size() + kTemporaryTailBytes && std::strncmp(entry->d_name, stem.constData(), stem.size()) == 0 &&
            isTemporaryTail(entry->d_name + stem.size()))
            candidates << QByteArray(entry->d_name, length);
    }
    ::closedir(folder);
    int removed = 0;
    for (const QByteArray& name : std::as_const(candidates))
        if (removeIfLeftover(folderDescriptor_, name)) ++removed;
    return removed;
}

bool FolderSaveFile::open(QIODevice::OpenMode mode) {
    cancel();
    error_.clear();
    inPlace_ = false;
    if (!openFolder()) return false;
    unsigned permissions = 0;
    if (const QString refusal = targetRefusal(&permissions); !refusal.isEmpty()) {
        fail(refusal);
        closeFolder();
        return false;
    }
    removeLeftoversInFolder();
    const QByteArray stem = temporaryStem();
    int descriptor = -1;
    int code = 0;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        QByteArray letters(kRandomLetters, '0');
        for (char& letter : letters) letter = kLetters[QRandomGenerator::global()->bounded(36)];
        temporary_ = stem + '.' + letters + kTemporaryEnd;
        // Noted before it is made, so that a signal that ends the program while it exists
        // removes it too; a name taken already is forgotten again at once.
        temporaryfiles::add(folderDescriptor_, temporary_);
        descriptor = ::openat(folderDescriptor_, temporary_.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        code = errno;
        if (descriptor >= 0) {
            // Locked at once, so that another save's removal of leftovers leaves it alone; one
            // that came first removes the file, and another is made.  Where the file system
            // has no locks the file is written unlocked, and is never taken for a leftover.
            const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
            if (!locked && errno != EWOULDBLOCK) break;
            if (locked && stillNamed(folderDescriptor_, temporary_, descriptor)) break;
            ::close(descriptor);
            descriptor = -1;
            code = EEXIST;
        }
        temporaryfiles::forget(folderDescriptor_, temporary_);
        if (code != EEXIST) break;
    }
    if (descriptor < 0) {
        fail(QStringLiteral("No file can be made in its folder %1: %2").arg(folder_, writeFailureText(code)));
        temporary_.clear();
        closeFolder();
        return false;
    }
    // The file that replaces another keeps its permissions.
    if (permissions != 0) ::fchmod(descriptor, permissions);
    return adopt(descriptor, mode);
}

bool FolderSaveFile::openInPlace(QIODevice::OpenMode mode) {
    cancel();
    error_.clear();
    inPlace_ = true;
    if (!openFolder()) return false;
    if (const QString refusal = targetRefusal(); !refusal.isEmpty()) {
        fail(refusal);
        closeFolder();
        return false;
    }
    // Not truncated before it is known to be a regular file; a FIFO put in its place since
    // the check is not waited on.
    const int descriptor = ::openat(folderDescriptor_, name_.constData(),
                                    O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(descriptor, 0) != 0 ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int code = errno;
        fail(descriptor >= 0 && !S_ISREG(st.st_mode)
                 ? QStringLiteral("It exists and is not a regular file; it is left as it is")
                 : code == ELOOP ? QStringLiteral("It is a symbolic link, and nothing is written through a link")
                                 : writeFailureText(code));
        if (descriptor >= 0) ::close(descriptor);
        closeFolder();
        return false;
    }
    return adopt(descriptor, mode);
}

bool FolderSaveFile::adopt(int descriptor, QIODevice::OpenMode mode) {
    descriptor_ = descriptor;
    if (output_.attach(descriptor, mode)) return true;
    fail(output_.errorString());
    cancel();
    return false;
}

QString FolderSaveFile::writeError() const {
    return output_.failure() != 0 ? writeFailureText(output_.failure()) : QString();
}

bool FolderSaveFile::commit() {
    if (!output_.isOpen()) {
        if (error_.isEmpty()) fail(QStringLiteral("The file is not open"));
        cancel();
        return false;
    }
    // A file system may tell of a full disk only when the bytes reach it, or at the close.
    int code = 0;
    if (!output_.flushBuffer())
        code = output_.failure();
    else if (::fsync(descriptor_) != 0)
        code = errno;
    output_.detach();
    if (::close(descriptor_) != 0 && code == 0 && errno != EINTR) code = errno;
    descriptor_ = -1;
    if (code != 0) {
        fail(writeFailureText(code));
        cancel();
        return false;
    }
    if (inPlace_) {
        closeFolder();
        return true;
    }
    // The target as it is now: a link or anything else put there meanwhile is left alone.
    if (const QString refusal = targetRefusal(); !refusal.isEmpty()) {
        fail(refusal);
        cancel();
        return false;
    }
    if (::renameat(folderDescriptor_, temporary_.constData(), folderDescriptor_, name_.constData()) != 0) {
        fail(systemError(errno));
        cancel();
        return false;
    }
    temporaryfiles::forget(folderDescriptor_, temporary_);
    temporary_.clear();
    closeFolder();
    return true;
}

void FolderSaveFile::cancel() {
    output_.detach();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.isEmpty() && folderDescriptor_ >= 0) {
        ::unlinkat(folderDescriptor_, temporary_.constData(), 0);
        temporaryfiles::forget(folderDescriptor_, temporary_);
    }
    temporary_.clear();
    closeFolder();
}

QString FolderSaveFile::writeRefusal(const QString& path) {
    FolderSaveFile file(path);
    if (!file.openFolder()) return {};
    struct stat st {};
    const bool regular = ::fstatat(file.folderDescriptor_, file.name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(st.st_mode);
    QString refusal = regular ? file.unwritableRefusal(st) : QString();
    file.closeFolder();
    return refusal;
}

int FolderSaveFile::removeLeftovers(const QString& path) {
    FolderSaveFile file(path);
    if (!file.openFolder()) return 0;
    const int removed = file.removeLeftoversInFolder();
    file.closeFolder();
    return removed;
}

} // namespace kavoro
