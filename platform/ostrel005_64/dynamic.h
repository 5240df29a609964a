#pragma once
// Loading plug-in libraries.  A plug-in of a type and major version is a shared library
// named lib<type><part>_<version>.so, where <part> tells plug-ins of one type apart, and
// it exports
//     extern "C" void* kavoro_create_<type>(unsigned major, unsigned minor, const char* extra);
// which returns its object, or null when it cannot serve that version.
// Libraries load only from the registered plug-in folders.

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace kavoro::dynamic {

// The file-name pattern of plug-ins of the type and version, with "%1" for the variable
// part: ("smodel", 1) gives "libsmodel%1_1.so".
QString getPattern(const QString& type, unsigned version);

// The variable part of fileName (a plain name, no folder) when it fits the pattern of the
// type and version; empty when it does not fit, when the part is empty, or when the part
// holds a path separator or "..".
QString checkPattern(const QString& fileName, const QString& type, unsigned version);

// The file name of the plug-in with the given variable part.  A part that is already a
// path whose file name fits the pattern (as a folder scan hands it on) comes back as it is.
QString expandPattern(const QString& part, const QString& type, unsigned version);

// Adds a folder (absolute path) from which plug-ins may load; later lookups of relative
// names try the folders in the order they were added.  Throws Exception for a relative path.
void addPluginFolder(const QString& absoluteDir);
// Forgets every registered folder.
void clearPluginFolders();
// The registered folders, in the order they were added.
QStringList pluginFolders();

// The environment variable through which the test suite names the folder of its own plug-ins.
// A program run by a user does not have it, and loads only the plug-ins the product ships.
inline constexpr const char* kTestPluginsVariable = "FRAXO_TEST_PLUGINS";

// The folders from which the running program loads plug-ins of one kind (a folder name below
// "plugins", such as "commands" or "smodels"), each registered with the loader, in this order:
// plugins/<kind> beside the program, then <tests' folder>/<kind> when kTestPluginsVariable
// names an absolute folder.  Only folders that exist are answered.
QStringList programPluginFolders(const QString& kind);
// The path of the plug-in file fileName (a plain name) in the first of programPluginFolders(kind)
// that holds it; empty when none does.
QString programPluginFile(const QString& kind, const QString& fileName);

// Loads the plug-in library and returns the object its create function gives for the
// versions and the extra text.  A relative file (a plain name) is looked up in the
// registered folders in order; an absolute one must lie inside one of them once every
// symbolic link is resolved.  The file name must fit the type's pattern (an empty
// variable part, as for the single library of a type, is allowed here).  Throws
// Exception naming the file when the file is refused or missing, cannot be loaded, has
// no create function of the type, or refuses the version; the library is then unloaded.
// A loaded library stays loaded for the life of the process, since its objects live on.
void* createInstance(const QFileInfo& file, const QString& type, unsigned major, unsigned minor,
                     const QString& extra);

} // namespace kavoro::dynamic
