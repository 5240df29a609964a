// Plot items from plug-in libraries of the program's own plug-in folder.

#include "plotitem.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace didodave {

namespace {

const QString kPluginType = QStringLiteral("plotitem");

// The canonical path has its links resolved, so it can be compared with other canonical paths; it
// is empty when the folder does not exist.
QString programFolder() { return QDir(QCoreApplication::applicationDirPath()).canonicalPath(); }

// Whether path (canonical) is folder or lies below it.
bool isInside(const QString& path, const QString& folder) {
    // The added slash keeps out neighbours that merely share the beginning: "/app/plugins2" is not
    // inside "/app/plugins". An empty folder is refused first, since with it the prefix would be
    // "/" and fit any absolute path.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

} // namespace

QString PlotItemRegistry::pluginFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("plugins/plotitems"));
}

// Returns an empty string on success and otherwise the text to show; a kavoro::Exception from
// loading is turned into that text too.
QString PlotItemRegistry::loadPlotItem(const QString& name, unsigned number) {
    // A plain name only: nothing that could lead the loader to another folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return QStringLiteral("Plot-item plug-in names are plain names without a folder: %1.").arg(name);
    const QString fileName = kavoro::dynamic::expandPattern(name, kPluginType, kPluginVersion);
    QString file = kavoro::dynamic::programPluginFile(QStringLiteral("plotitems"), fileName);
    if (file.isEmpty()) {
        // Not found: the loader's report names the program's own folder.
        const QString folder = QFileInfo(pluginFolder()).canonicalFilePath();
        // canonicalFilePath is empty for a folder that does not exist, which gets a message of its
        // own.
        if (folder.isEmpty())
            return QStringLiteral("Unable to load plot-item plug-in %1: the program has no plug-in folder %2.")
                .arg(name, pluginFolder());
        file = folder + QLatin1Char('/') + fileName;
    }
    try {
        void* object = kavoro::dynamic::createInstance(QFileInfo(file), kPluginType, kPluginVersion, number, QString());
        // The loader returns a void pointer, so this cast holds only if the plug-in made that
        // pointer from a PlotItem*.
        auto* prototype = static_cast<PlotItem*>(object);
        if (prototype == nullptr) return QStringLiteral("Unable to load plot-item plug-in %1.").arg(name);
        // The name is copied before add, so the message below does not depend on what becomes of a
        // refused prototype.
        const QString type = prototype->typeName();
        if (!add(prototype)) return QStringLiteral("Plot item %1 of plug-in %2 is already registered.").arg(type, name);
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return {};
}

QStringList PlotItemRegistry::loadAllPlotItems(const QString& folder) {
    const QString root = programFolder();
    const QString plugins = QDir::cleanPath(root + QStringLiteral("/plugins"));
    // With the program in "/app", "plugins/plotitems" becomes "/app/plugins/plotitems", while
    // "plugins/../other" is cleaned to "/app/other" and fails the test below.
    const QString asked = QDir::cleanPath(QDir(root).absoluteFilePath(folder));
    // The folder named below the program's plug-in folder, and its counterpart among the tests'
    // plug-ins when the test suite names them; one that leads elsewhere, by name or by a link,
    // is refused.
    QStringList folders;
    if (!QDir::isAbsolutePath(folder) && isInside(asked, plugins)) {
        const QString canonical = QFileInfo(asked).canonicalFilePath();
        // An empty canonical path means that the folder does not exist here; the name is still
        // passed on, as the lookup may find its counterpart elsewhere.
        if (canonical.isEmpty() || isInside(canonical, QFileInfo(plugins).canonicalFilePath())) {
            try {
                folders = kavoro::dynamic::programPluginFolders(QDir(plugins).relativeFilePath(asked));
            } catch (const kavoro::Exception& e) {
                return {QLatin1Char('W') + e.message()};
            }
        }
    }
    if (folders.isEmpty())
        return {QStringLiteral("WPlot-item plug-ins load only from a folder inside the program's plug-in folder "
                               "%1, not from %2.")
                    .arg(QDir(root).absoluteFilePath(QStringLiteral("plugins")), folder)};
    QStringList messages;
    const QString pattern = kavoro::dynamic::getPattern(kPluginType, kPluginVersion).arg(QStringLiteral("*"));
    // A std::function rather than a plain lambda, because the body calls itself for subfolders.
    const std::function<void(const QDir&)> scan = [&](const QDir& dir) {
        // AllDirs exempts folders from the name pattern; without it, subfolders whose names do not
        // match would not be visited.
        const QFileInfoList entries =
            dir.entryInfoList({pattern}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // A link leads outside the folder: neither followed nor loaded.
            if (entry.isSymLink()) continue;
            if (entry.isDir()) {
                scan(QDir(entry.filePath()));
                continue;
            }
            if (kavoro::dynamic::checkPattern(entry.fileName(), kPluginType, kPluginVersion).isEmpty()) continue;
            // The try block sits inside the loop, so a plug-in that throws adds a warning and the
            // scan goes on with the next entry.
            try {
                auto* prototype = static_cast<PlotItem*>(kavoro::dynamic::createInstance(
                    entry, kPluginType, kPluginVersion, 0, QString()));
                if (prototype == nullptr) {
                    messages << QStringLiteral("WUnable to load plot-item plug-in %1.").arg(entry.fileName());
                    continue;
                }
                const QString type = prototype->typeName();
                if (add(prototype)) messages << QStringLiteral("ILoaded plot item %1 from %2.").arg(type, entry.fileName());
                else messages << QStringLiteral("WPlot item %1 of %2 is already registered.").arg(type, entry.fileName());
            } catch (const kavoro::Exception& e) {
                messages << QLatin1Char('W') + e.message();
            }
        }
    };
    for (const QString& found : folders) scan(QDir(found));
    return messages;
}

} // namespace didodave
