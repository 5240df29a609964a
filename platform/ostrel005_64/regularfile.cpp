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

} // namespace kavoro
