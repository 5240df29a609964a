/*
 * Frames content on a seekable stream so that a reader can check it and step over what it does not
 * know. The writer's constructor puts down a header with a zero byte count, and its destructor
 * goes back to fill it in. The reader's constructor validates the header and computes the end, to
 * which its destructor seeks. Blocks nest by scope, so an inner one must close before the outer.
 */
#include "saveblock.h"

#include "ostrel005_64/exception.h"
#include "streamcheck.h"

#include <QIODevice>

namespace didodave {

bool RestoreBlock::flag64_ = true;

SaveBlock::SaveBlock(QDataStream& stream, const QString& name, qint32 version) : stream_(stream) {
    stream_ << name << version;
    if (stream_.device() != nullptr) sizePosition_ = stream_.device()->pos();
    stream_ << qint64(0);
}

SaveBlock::~SaveBlock() {
    QIODevice* device = stream_.device();
    // After a failed write the count keeps its zero.
    if (device == nullptr || sizePosition_ < 0 || stream_.status() != QDataStream::Ok) return;
    const qint64 end = device->pos();
    // With the count at byte 40, content starts at 48; if writing stopped at 60, the stored count
    // is 12.
    const qint64 contentStart = sizePosition_ + qint64(sizeof(qint64));
    if (!device->seek(sizePosition_)) return;
    stream_ << qint64(end - contentStart);
    device->seek(end);
}

RestoreBlock::RestoreBlock(QDataStream& stream, const QString& name, qint32 maxVersion) : stream_(stream) {
    QIODevice* device = stream_.device();
    if (device == nullptr)
        throw kavoro::Exception(QStringLiteral("Block '%1' expected: the stream ends before its header."), name);
    // The name's length is checked before anything is allocated for it, so a damaged header
    // cannot ask for gigabytes.
    QString storedName;
    qint64 size = -1;
    try {
        storedName = readCheckedString(stream_, name);
    } catch (const kavoro::Exception&) {
        throw kavoro::Exception(QStringLiteral("Block '%1' expected: the stream holds no block header there."), name);
    }
    stream_ >> version_ >> size;
    if (stream_.status() != QDataStream::Ok)
        throw kavoro::Exception(QStringLiteral("Block '%1' expected: the stream ends before its header."), name);
    if (storedName != name)
        throw kavoro::Exception(QStringLiteral("Block '%1' expected, found '%2'."), name, storedName);
    if (version_ < 0 || version_ > maxVersion)
        throw kavoro::Exception(QStringLiteral("Block '%1' has version %2; this program reads up to version %3."),
                                name, version_, maxVersion);
    // Comparing with the bytes left, instead of adding size to the position, cannot overflow on a
    // huge count.
    if (size < 0 || size > device->size() - device->pos())
        throw kavoro::Exception(QStringLiteral("Block '%1' claims %2 bytes, more than the file holds."), name, size);
    end_ = device->pos() + size;
    name_ = name;
}

void RestoreBlock::checkInside() const {
    const QIODevice* device = stream_.device();
    // Stopping exactly at the end, or before it, is accepted.
    if (device != nullptr && device->pos() > end_)
        throw kavoro::Exception(QStringLiteral("Block '%1' is shorter than what it holds."), name_);
}

RestoreBlock::~RestoreBlock() {
    // Runs also when reading the content throws, but not when the constructor itself threw.
    if (stream_.device() != nullptr) stream_.device()->seek(end_);
}

} // namespace didodave
