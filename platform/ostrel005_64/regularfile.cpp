#include "regularfile.h"

#include <QFileInfo>

namespace kavoro {

bool isRegularFile(const QString& path) {
    // QFileInfo follows links and calls FIFOs, devices and sockets no files.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool openRegularFile(QFile& file, QIODevice::OpenMode mode) {
    if (!isRegularFile(file.fileName())) return false;
    return file.open(mode);
}

QString openFailure(const QFile& file) {
    if (QFileInfo::exists(file.fileName()) && !isRegularFile(file.fileName()))
        return QStringLiteral("It is not a regular file.");
    return file.errorString();
}

} // namespace kavoro
