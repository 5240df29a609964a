#pragma once
// Whether a folder is one the user should not write into: the system's own folders, the
// program's folder, and folders the user cannot write.

#include <QDir>
#include <QString>

namespace kavoro {

// True for the root and the system folders (and anything below /usr, /etc, /boot, /proc, /sys,
// /dev and the binary and library folders), for the application's folder and anything below
// it, and for a folder that the user cannot write.  A folder that does not exist yet is judged
// by its nearest existing parent.  engineDirectory names the engine's data folder inside the
// application folder; it is protected with it.
bool isDirectoryProtected(const QDir& dir, const QString& engineDirectory);

} // namespace kavoro
