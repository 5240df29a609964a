#pragma once
// Reading only from regular files.  A FIFO, a device or a socket in the place of a file that a
// dataset or a dialog names would make the open or the reads wait without end, deaf to the
// user's cancel and the process's signals; a folder cannot be read at all.

#include <QFile>
#include <QString>

namespace kavoro {

// True when path names a regular file or a link to one (or a file built into the program).
bool isRegularFile(const QString& path);

// Opens file, by its name, with mode (which must read) when the name is a regular file; false
// with the file left closed otherwise.
bool openRegularFile(QFile& file, QIODevice::OpenMode mode);

// Why openRegularFile left file closed: that there is no such file (or only a link to none),
// that it is no regular file, or the open's own error; without a full stop.
QString openFailure(const QFile& file);

} // namespace kavoro
