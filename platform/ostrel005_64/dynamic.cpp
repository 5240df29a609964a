/*
 * Ties plug-in types and versions to library file names, keeps the process-wide list of folders
 * that may hold them, and turns a file into an object by calling the library's create function.
 * Creation checks the type and name first, then finds the file, then compares its link-resolved
 * path with the folders, and opens the library only when all of that passes. The folder list is
 * shared behind one mutex; readers get a copy, so the lock is not held while files are examined or
 * plug-in code runs. Folders must be registered before an instance is created, since an empty list
 * refuses every file.
 */
#include "dynamic.h"

#include "exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace kavoro::dynamic {

namespace {

struct FolderRegistry {
    QMutex mutex;
    QStringList folders; // absolute, cleaned, in the order added
};

FolderRegistry& registry() {
    static FolderRegistry r;
    return r;
}

QString prefixOf(const QString& type) { return QStringLiteral("lib") + type; }
QString suffixOf(unsigned version) { return QLatin1Char('_') + QString::number(version) + QStringLiteral(".so"); }

bool hasPathParts(const QString& text) {
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text.contains(QStringLiteral(".."));
}

// True when the file name fits the pattern; its variable part, possibly empty, goes to part.
bool fitsPattern(const QString& fileName, const QString& type, unsigned version, QString* part = nullptr) {
    const QString prefix = prefixOf(type);
    const QString suffix = suffixOf(version);
    // Keeps prefix and suffix from sharing characters: for type "a_1" and version 1, "liba_1.so"
    // starts with "liba_1" and ends with "_1.so", but its 9 characters are fewer than the 11
    // needed.
    if (fileName.size() < prefix.size() + suffix.size()) return false;
    if (!fileName.startsWith(prefix) || !fileName.endsWith(suffix)) return false;
    const QString middle = fileName.mid(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    if (hasPathParts(middle)) return false;
    if (part) *part = middle;
    return true;
}

// ASCII only, so that the type survives toLatin1 unchanged in the symbol name; a leading digit is
// fine there because "kavoro_create_" precedes it.
bool isIdentifier(const QString& type) {
    if (type.isEmpty()) return false;
    for (const QChar c : type) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok) return false;
    }
    return true;
}

// The canonical path of the file when, after resolving every link, it lies inside one of
// the folders; empty otherwise.
QString canonicalInside(const QString& path, const QStringList& folders) {
    const QString file = QFileInfo(path).canonicalFilePath();
    // Qt gives an empty canonical path for a file that does not exist, which includes a dangling
    // link.
    if (file.isEmpty()) return QString();
    for (const QString& folder : folders) {
        const QString dir = QFileInfo(folder).canonicalFilePath();
        // The added slash makes the match end at a folder boundary: "/opt/plugins2/x.so" does not
        // count as inside "/opt/plugins". The folder is resolved too, so one registered through a
        // link still matches.
        if (!dir.isEmpty() && file.startsWith(dir + QLatin1Char('/'))) return file;
    }
    return QString();
}

using CreateFunction = void* (*)(unsigned, unsigned, const char*);

} // namespace

QString getPattern(const QString& type, unsigned version) { return prefixOf(type) + QStringLiteral("%1") + suffixOf(version); }

QString checkPattern(const QString& fileName, const QString& type, unsigned version) {
    QString part;
    // A misfit and an empty variable part look the same to the caller; createInstance needs the
    // difference and so calls fitsPattern itself.
    return fitsPattern(fileName, type, version, &part) ? part : QString();
}

QString expandPattern(const QString& part, const QString& type, unsigned version) {
    if (part.contains(QLatin1Char('/'))) {
        const QString name = QFileInfo(part).fileName();
        if (fitsPattern(name, type, version)) return part;
    }
    return prefixOf(type) + part + suffixOf(version);
}

void addPluginFolder(const QString& absoluteDir) {
    if (!QDir::isAbsolutePath(absoluteDir))
        throw Exception(QStringLiteral("Plug-in folder %1 is not an absolute path."), absoluteDir);
    FolderRegistry& r = registry();
    const QMutexLocker lock(&r.mutex);
    // Cleaning comes before the duplicate test, so "/a/b/" and "/a/b" are one entry, which keeps
    // its first place in the search order. Links are not resolved here.
    const QString clean = QDir::cleanPath(absoluteDir);
    if (!r.folders.contains(clean)) r.folders.append(clean);
}

void clearPluginFolders() {
    FolderRegistry& r = registry();
    const QMutexLocker lock(&r.mutex);
    r.folders.clear();
}

QStringList pluginFolders() {
    FolderRegistry& r = registry();
    const QMutexLocker lock(&r.mutex);
    return r.folders;
}

QStringList programPluginFolders(const QString& kind) {
    QStringList roots{QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("plugins"))};
    const QString tests = qEnvironmentVariable(kTestPluginsVariable);
    // A relative value is skipped quietly; passed on, it would make addPluginFolder throw.
    if (!tests.isEmpty() && QDir::isAbsolutePath(tests)) roots << tests;
    QStringList folders;
    for (const QString& root : roots) {
        const QString folder = QDir::cleanPath(root + QLatin1Char('/') + kind);
        // The second test drops a repeat when both roots name the same folder.
        if (!QFileInfo(folder).isDir() || folders.contains(folder)) continue;
        addPluginFolder(folder);
        folders << folder;
    }
    return folders;
}

QString programPluginFile(const QString& kind, const QString& fileName) {
    // Listing the folders also registers them, so the folder of a returned path is already known
    // to createInstance.
    for (const QString& folder : programPluginFolders(kind)) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

void* createInstance(const QFileInfo& file, const QString& type, unsigned major, unsigned minor,
                     const QString& extra) {
    const QString given = file.filePath();
    if (!isIdentifier(type))
        throw Exception(QStringLiteral("Cannot load %1: \"%2\" is not a valid plug-in type."), given, type);
    const QString name = file.fileName();
    if (!fitsPattern(name, type, major))
        throw Exception(QStringLiteral("Cannot load %1: the name does not fit the plug-in file names %2."), given,
                        getPattern(type, major).arg(QStringLiteral("*")));

    const QStringList folders = pluginFolders();
    QString path;
    if (file.isRelative()) {
        if (given != name || hasPathParts(given))
            throw Exception(QStringLiteral("Cannot load %1: a plug-in is named without a folder."), given);
        // The first folder that holds the name wins; if that file is then refused, later folders
        // are not tried.
        for (const QString& folder : folders) {
            const QString candidate = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        }
        if (path.isEmpty())
            throw Exception(QStringLiteral("Plug-in %1 was not found in the plug-in folders (%2)."), given,
                            folders.join(QStringLiteral(", ")));
    } else {
        // Compares whole path components, so a folder called "a..b" passes while "/p/a/../x.so" is
        // refused.
        if (QDir::fromNativeSeparators(given).split(QLatin1Char('/')).contains(QStringLiteral("..")))
            throw Exception(QStringLiteral("Cannot load %1: the path leaves its folder through \"..\"."), given);
        if (!file.exists()) throw Exception(QStringLiteral("Plug-in %1 does not exist."), given);
        path = given;
    }

    const QString canonical = canonicalInside(path, folders);
    if (canonical.isEmpty())
        throw Exception(QStringLiteral("Cannot load %1: the file does not lie inside a plug-in folder."), given);

    // Opens the resolved path that was compared with the folders, not the name as given.
    QLibrary library(canonical);
    if (!library.load())
        throw Exception(QStringLiteral("Cannot load plug-in %1: %2"), given, library.errorString());
    const QByteArray symbol = QByteArrayLiteral("kavoro_create_") + type.toLatin1();
    const auto create = reinterpret_cast<CreateFunction>(library.resolve(symbol.constData()));
    if (!create) {
        // Destroying a QLibrary does not unload it, so each failure after load has to do so
        // explicitly. This gives back only this object's load; a library still held by an earlier
        // instance stays.
        library.unload();
        throw Exception(QStringLiteral("%1 is not a plug-in of type %2."), given, type);
    }
    // Held in a named variable because the pointer handed to create must stay valid during the
    // call.
    const QByteArray extraText = extra.toUtf8();
    void* instance = create(major, minor, extraText.constData());
    if (!instance) {
        library.unload();
        throw Exception(QStringLiteral("%1 refused version %2.%3."), given, major, minor);
    }
    // The QLibrary object goes, the library stays loaded: nothing calls unload again.
    return instance;
}

} // namespace kavoro::dynamic
