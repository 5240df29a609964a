/*
 * Reads a length or count, confirms that the stream is still good, and compares the value with the
 * bytes left on the device before memory is set aside; failing either check ends in
 * kavoro::Exception.
 */
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QIODevice>

namespace didodave {

namespace {
qint64 bytesLeft(const QDataStream& stream) {
    const QIODevice* device = stream.device();
    return device == nullptr ? 0 : device->size() - device->pos();
}
} // namespace

void checkStream(const QDataStream& stream, const QString& what) {
    if (stream.status() != QDataStream::Ok)
        throw kavoro::Exception(QStringLiteral("%1: the stream ends early or is damaged."), what);
}

QString readCheckedString(QDataStream& stream, const QString& what) {
    quint32 bytes = 0;
    stream >> bytes;
    checkStream(stream, what);
    // Tested before the evenness check, which this odd marker would fail.
    if (bytes == 0xFFFFFFFFu) return QString();
    if (bytes % 2 != 0 || qint64(bytes) > bytesLeft(stream))
        throw kavoro::Exception(QStringLiteral("%1: a text of %2 bytes is longer than what is left of the stream."),
                                what, qint64(bytes));
    QString text(qsizetype(bytes / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        quint16 unit = 0;
        stream >> unit;
        text[i] = QChar(unit);
    }
    // One check after the loop is enough, because a failed stream status stays set.
    checkStream(stream, what);
    return text;
}

qint32 readCheckedCount(QDataStream& stream, qint64 minBytes, const QString& what) {
    qint32 count = 0;
    stream >> count;
    checkStream(stream, what);
    // Widened to 64 bits so the product does not wrap at int. A minBytes of 0 counts as 1, so 500
    // elements with 300 bytes left are still refused.
    if (count < 0 || qint64(count) * qMax<qint64>(minBytes, 1) > bytesLeft(stream))
        throw kavoro::Exception(QStringLiteral("%1: a count of %2 is more than what is left of the stream."), what,
                                count);
    return count;
}

} // namespace didodave
