#include "io/iodeviceerror.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kavoro3d {

void unlinkOpenTemporaryFile(QTemporaryFile& file) {
    const int descriptor = file.handle();
    if (descriptor < 0) return;
    // The name goes, so the destructor has none to remove.
    file.setAutoRemove(false);
    const QByteArray name = QFile::encodeName(file.fileName());
    struct stat held = {}, named = {};
    if (::fstat(descriptor, &held) != 0 || ::lstat(name.constData(), &named) != 0) return;
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) ::unlink(name.constData());
}

template class IODeviceError<QFile>;
template class IODeviceError<QTemporaryFile>;
template class IODeviceError<QSaveFile>;

} // namespace kavoro3d
