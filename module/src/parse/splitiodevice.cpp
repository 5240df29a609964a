#include "parse/splitiodevice.h"

#include "core/settings.h"

namespace kavoro3d::terminal {

SplitIODevice::~SplitIODevice() = default;

bool SplitIODevice::open(OpenMode mode) {
    QIODevice::open(mode);
    QIODevice* screen = dev();
    return screen && (screen->isOpen() || screen->open(mode));
}

void SplitIODevice::close() {
    QIODevice::close();
    if (QIODevice* screen = dev())
        screen->close();
}

bool SplitIODevice::reset() {
    QIODevice::reset();
    QIODevice* screen = dev();
    return screen && screen->reset();
}

bool SplitIODevice::isSequential() const {
    QIODevice* screen = dev();
    return !screen || screen->isSequential();
}

qint64 SplitIODevice::pos() const {
    QIODevice* screen = dev();
    return screen ? screen->pos() : 0;
}

qint64 SplitIODevice::size() const {
    QIODevice* screen = dev();
    return screen ? screen->size() : 0;
}

bool SplitIODevice::seek(qint64 pos) {
    QIODevice* screen = dev();
    return screen && screen->seek(pos);
}

qint64 SplitIODevice::bytesAvailable() const {
    QIODevice* screen = dev();
    return screen ? screen->bytesAvailable() : 0;
}

qint64 SplitIODevice::bytesToWrite() const {
    QIODevice* screen = dev();
    return screen ? screen->bytesToWrite() : 0;
}

bool SplitIODevice::canReadLine() const {
    QIODevice* screen = dev();
    return screen && screen->canReadLine();
}

bool SplitIODevice::waitForReadyRead(int msecs) {
    QIODevice* screen = dev();
    return screen && screen->waitForReadyRead(msecs);
}

bool SplitIODevice::waitForBytesWritten(int msecs) {
    QIODevice* screen = dev();
    return screen && screen->waitForBytesWritten(msecs);
}

void SplitIODevice::setLocalPaginationOn(const QString& header) {
    if (screen_)
        screen_->setLocalPaginationOn(header);
}

void SplitIODevice::setLocalPaginationOff() {
    if (screen_)
        screen_->setLocalPaginationOff();
}

void SplitIODevice::setRecordHeader(bool on) {
    if (screen_)
        screen_->setRecordHeader(on);
}

void SplitIODevice::setHeader(const QString& header) {
    if (screen_)
        screen_->setHeader(header);
}

qint64 SplitIODevice::readData(char* data, qint64 maxSize) {
    QIODevice* screen = dev();
    return screen ? screen->read(data, maxSize) : -1;
}

qint64 SplitIODevice::writeData(const char* data, qint64 size) {
    if (!screen_)
        return 0;
    const qint64 written = screen_->getDevice()->write(data, size);
    // Without settings there is no log; the count is still the screen's, since a stream that
    // saw 0 would keep its buffer and write the same text again.
    if (!Settings::exists())
        return written;
    Settings& settings = Settings::instance();
    if (settings.getLog()) {
        // Text written to the log through its stream goes first.
        QTextStream& log = settings.getLogStream();
        log.flush();
        if (QIODevice* file = log.device())
            file->write(data, size);
    }
    return written;
}

} // namespace kavoro3d::terminal
