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
    // A file that openRegularFile left alone was never opened, and its error text would say
    // only "Unknown error": what is wrong with the name is said instead.  Texts in the form of
    // the open's own, without a full stop, as the callers frame them.
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("It is a link to a file that does not exist")
                                : QStringLiteral("There is no such file");
    if (!isRegularFile(file.fileName())) return QStringLiteral("It is not a regular file");
    return file.errorString();
}

} // namespace kavoro
