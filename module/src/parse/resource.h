#pragma once
// Whole texts read line by line: from a stream, a device, a file or built-in resource, and
// from the documentation folder of a resource tree.  Lines come back as written, without
// their line ends; nothing is trimmed or skipped.

#include <QString>
#include <QStringList>

class QIODevice;
class QTextStream;

namespace kavoro3d::resource {

// The lines from the stream's position to its end.
QStringList getFileContents(QTextStream& stream);
// The lines of a device open for reading; none when it is not open.
QStringList getFileContents(QIODevice* device);
// The lines of a file or ":/" resource.  Raises "Error opening %1." (the absolute path) when
// it cannot be opened and "Error reading from %1." when a read fails.
QStringList getFileContents(const QString& path);
// The lines of ":/<dir>/doc/<name>".
QStringList getResourceContents(const QString& dir, const QString& name);
// The lines of ":/<program name>/doc/<name>".
QStringList getCodeResourceContents(const QString& name);

} // namespace kavoro3d::resource
