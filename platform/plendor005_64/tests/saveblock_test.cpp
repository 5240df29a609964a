// Blocks written by one version and read by another: the reader checks name and version and
// always leaves the stream at the block's end, whatever it read of the content.
#include "plendor005_64/saveblock.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace saveblock_test {

using didodave::RestoreBlock;
using didodave::SaveBlock;

// A block "Outer" v2 holding an int, a nested block "Inner" v1 with a string and an extra value
// a newer writer appended, then a trailing int after the outer block.
QByteArray writeSample() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    {
        SaveBlock outer(out, QStringLiteral("Outer"), 2);
        out << qint32(7);
        {
            SaveBlock inner(out, QStringLiteral("Inner"), 1);
            out << QStringLiteral("text") << 3.5;
        }
        out << qint32(8);
    }
    out << qint32(99);
    return bytes;
}

TEST(SaveBlock, ReaderSkipsWhatItDoesNotReadAndFindsTheValueAfterTheBlock) {
    QByteArray bytes = writeSample();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    {
        RestoreBlock outer(in, QStringLiteral("Outer"), 2);
        EXPECT_EQ(outer.version(), 2);
        qint32 first = 0;
        in >> first;
        EXPECT_EQ(first, 7);
        {
            RestoreBlock inner(in, QStringLiteral("Inner"), 1);
            QString text;
            in >> text;  // the double after it is left unread
            EXPECT_EQ(text, QStringLiteral("text"));
        }
        qint32 second = 0;
        in >> second;
        EXPECT_EQ(second, 8);
    }
    qint32 after = 0;
    in >> after;
    EXPECT_EQ(after, 99);
}

TEST(SaveBlock, WrongNameNewerVersionAndTruncationAreRefused) {
    const QByteArray good = writeSample();
    struct Case {
        const char* what;
        QString name;
        qint32 maxVersion;
        int keepBytes;  // -1: the whole sample
    };
    const Case cases[] = {
        {"other name", QStringLiteral("Other"), 2, -1},
        {"version above the reader's", QStringLiteral("Outer"), 1, -1},
        {"content cut short", QStringLiteral("Outer"), 2, 40},
        {"header cut short", QStringLiteral("Outer"), 2, 6},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.keepBytes < 0 ? good : good.left(c.keepBytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        EXPECT_THROW(RestoreBlock(in, c.name, c.maxVersion), kavoro::Exception) << c.what;
    }
}

}  // namespace saveblock_test
