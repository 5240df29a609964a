#pragma once
// The program's current directory, the base of the relative file names of commands.

#include <QDir>

namespace kavoro {

// The program's current directory, as an absolute path.
inline QDir getCurrentDirectoryObject() { return QDir(QDir::currentPath()); }

} // namespace kavoro
