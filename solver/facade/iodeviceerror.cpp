/*
 * Wraps QFile so that a failing base call surfaces as an exception naming the file, except while
 * the object is being destroyed.
 */
#include "iodeviceerror.h"

#include "pelmar005_64/fileexception.h"

namespace voduzavavedur {

IODeviceError::IODeviceError(const QString& fileName) : QFile(fileName) {}

IODeviceError::~IODeviceError() {
    // Must be set before close(), so that a read or write failing during the close returns its
    // code instead of throwing out of the destructor.
    quiet_ = true;
    close();
}

bool IODeviceError::open(OpenMode mode) {
    if (!QFile::open(mode)) throw kavoro::FileException(QStringLiteral("Error opening %1."), fileName());
    return true;
}

bool IODeviceError::seek(qint64 pos) {
    if (!QFile::seek(pos)) throw kavoro::FileException(QStringLiteral("Error accessing (seek) %1."), fileName());
    return true;
}

qint64 IODeviceError::readData(char* data, qint64 maxSize) {
    const qint64 got = QFile::readData(data, maxSize);
    // Only a negative count is a failure; zero or a short count goes back to the caller.
    if (got < 0 && !quiet_) throw kavoro::FileException(QStringLiteral("Error reading from %1."), fileName());
    return got;
}

qint64 IODeviceError::readLineData(char* data, qint64 maxSize) {
    // The base returns -1 both at the end of the file and on failure; only the error state
    // tells them apart.
    unsetError();
    const qint64 got = QFile::readLineData(data, maxSize);
    // Without the reset above, an error left by an earlier call would turn a plain end of file
    // into a throw.
    if (got < 0 && error() != QFileDevice::NoError && !quiet_)
        throw kavoro::FileException(QStringLiteral("Error reading from %1."), fileName());
    return got;
}

qint64 IODeviceError::writeData(const char* data, qint64 maxSize) {
    const qint64 written = QFile::writeData(data, maxSize);
    if (written < 0 && !quiet_) throw kavoro::FileException(QStringLiteral("Error writing to %1."), fileName());
    return written;
}

} // namespace voduzavavedur
