#pragma once
// Readers of stream values whose size comes from the stream itself.  Each checks the count or
// length against the bytes the device still holds before it allocates anything, so a damaged
// file gives a clear error instead of a huge allocation or a read past its end.

#include <QDataStream>
#include <QString>

namespace didodave {

// Reads a QString in the stream's own encoding (32-bit byte count, 0xFFFFFFFF for a null
// string, then UTF-16 code units in the stream's byte order).  Throws kavoro::Exception naming
// what when the count is odd or larger than what is left, or the stream fails.
QString readCheckedString(QDataStream& stream, const QString& what);

// Reads a 32-bit element count and checks that count elements of at least minBytes each fit
// in what is left of the device.  Throws kavoro::Exception naming what otherwise.
qint32 readCheckedCount(QDataStream& stream, qint64 minBytes, const QString& what);

// Throws kavoro::Exception naming what when the stream has failed or read past its end.
void checkStream(const QDataStream& stream, const QString& what);

} // namespace didodave
