#pragma once
// A named collection of objects of one kind, some brought in from plug-in files in a folder
// beside the application.  It owns its objects, refuses a second object whose name equals a
// listed one without regard to case, finds objects by name, and walks them in the QString
// order of their names.
//
// T provides a virtual getName() const, a virtual destructor, and the static constants
// getPluginPrefix(), getPluginDirectory() and getMajorVersion().

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>

namespace kavoro {

template <typename T>
class PluginList {
public:
    struct Entry {
        T* object = nullptr;
        bool fromPlugin = false;
    };
    using Map = QMap<QString, Entry>;

    PluginList() = default;
    PluginList(const PluginList&) = delete;
    PluginList& operator=(const PluginList&) = delete;
    virtual ~PluginList() {
        byLowerName_.clear();
        Map objects;
        objects.swap(byName_);
        for (const Entry& e : objects) delete e.object;
    }

    // Takes ownership of object; null (and the object deleted) when its name is listed already.
    virtual T* add(T* object, bool fromPlugin) {
        const QString key = keyOf(object);
        const QString lower = key.toLower();
        if (byLowerName_.contains(lower)) {
            delete object;
            return nullptr;
        }
        byName_.insert(key, Entry{object, fromPlugin});
        byLowerName_.insert(lower, Entry{object, fromPlugin});
        return object;
    }
    // Takes the object's name out of the list without deleting anything; the object given, or
    // null when its name is not listed.
    virtual T* take(T* object) {
        const QString key = keyOf(object);
        const auto it = byName_.find(key);
        if (it == byName_.end()) return nullptr;
        byName_.erase(it);
        byLowerName_.remove(key.toLower());
        return object;
    }
    // take, then deletes the object; false when its name was not listed.
    virtual bool remove(T* object) {
        T* taken = take(object);
        if (!taken) return false;
        delete taken;
        return true;
    }
    // Loads one plug-in file by name (a plain name, or a path as loadAll hands it on) and lists
    // its object.  The new object, or null; the report goes to *message when it is given.
    virtual T* load(const QString& name, unsigned flags, QString* message) {
        QString text;
        QString shown;
        T* result = nullptr;
        const QString prefix = QString::fromLatin1(T::getPluginPrefix());
        try {
            // A plain name is looked up in lower case; a path (as loadAll hands on) stays as the
            // folder scan found it, since file names on this system are case-sensitive.
            const bool path = name.contains(QLatin1Char('/'));
            const QString file = dynamic::expandPattern(path ? name : name.toLower(), prefix, T::getMajorVersion());
            result = static_cast<T*>(
                dynamic::createInstance(QFileInfo(file), prefix, T::getMajorVersion(), flags, QString()));
            if (!result) throw Exception(QStringLiteral("%1 gave no object."), file);
            shown = toQString(result->getName(), 0, QLatin1Char(' '));
            if (!add(result, true)) {
                text = build(QStringLiteral("%1 plugin %2 already loaded."), prefix, shown);
                result = nullptr;
            }
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
            result = nullptr;
        }
        if (result && text.isEmpty()) text = build(QStringLiteral("%1 plugin %2 loaded."), prefix, shown);
        if (message) *message = text;
        return result;
    }
    // Loads every plug-in file of the plug-in folders (plugins/<directory> beside the
    // application, then the tests' own folder of that name when the test suite names one),
    // subfolders included: one line per file tried, "I" and the report for a file loaded, "W"
    // and the reason for one refused.
    virtual QStringList loadAll() {
        QStringList lines;
        const QString prefix = QString::fromLatin1(T::getPluginPrefix());
        const QString pattern = build(dynamic::getPattern(prefix, T::getMajorVersion()), QStringLiteral("*"));
        for (const QString& folder : dynamic::programPluginFolders(QString::fromLatin1(T::getPluginDirectory()))) {
            QDirIterator it(folder, QStringList{pattern}, QDir::Files, QDirIterator::Subdirectories);
            // Sorted, so that the report and the order of loading do not depend on the file system.
            QStringList files;
            while (it.hasNext()) files.append(it.next());
            files.sort();
            for (const QString& path : files) {
                const QFileInfo info(path);
                if (dynamic::checkPattern(info.fileName(), prefix, T::getMajorVersion()).isEmpty()) continue;
                QString text;
                if (load(info.absoluteFilePath(), 0, &text))
                    lines.append(QStringLiteral("I") + text);
                else
                    lines.append(QStringLiteral("W") + text);
            }
        }
        return lines;
    }

    // The object listed under exactly name, or (exact false) under name without regard to
    // case; null when there is none.
    T* find(const QString& name, bool exact) const {
        if (exact) return byName_.value(name).object;
        return byLowerName_.value(name.toLower()).object;
    }

    // The listed object of the name, loading its plug-in when none is listed yet; throws
    // Exception with the loader's report when the plug-in cannot be loaded.  Null when the
    // plug-in lists its object under a name that does not match.
    T* findOrLoad(const QString& name, Qt::CaseSensitivity cs) {
        if (T* found = find(name, cs == Qt::CaseSensitive)) return found;
        QString message;
        if (!load(name, 0, &message)) throw Exception(message);
        return find(name, cs == Qt::CaseSensitive);
    }

    // The entries in the QString order of the names.
    const Map& entries() const { return byName_; }
    bool isEmpty() const { return byName_.isEmpty(); }
    qsizetype size() const { return byName_.size(); }

private:
    static QString keyOf(const T* object) { return toQString(object->getName(), 0, QLatin1Char(' ')); }

    Map byName_;
    Map byLowerName_;
};

} // namespace kavoro
