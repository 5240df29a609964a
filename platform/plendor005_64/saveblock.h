#pragma once
// Named, versioned blocks on a binary data stream.  A writer opens a SaveBlock with a name and
// a version, writes its values and lets the block go; a reader opens a RestoreBlock with the
// name and the highest version it understands, reads what it knows and lets the block go,
// which moves the stream to the block's end, so a newer writer may append values an older
// reader skips.
//
// Layout of a block: the name (QString), the version (qint32), the byte count of the content
// (qint64, counted from the byte after it), the content.  The stream's device must be
// seekable (a file or a buffer).

#include <QDataStream>
#include <QString>

namespace didodave {

class SaveBlock {
public:
    // Writes the header; the byte count is filled in when the block closes.
    SaveBlock(QDataStream& stream, const QString& name, qint32 version);
    // Fills in the byte count and leaves the stream after the content.
    ~SaveBlock();
    SaveBlock(const SaveBlock&) = delete;
    SaveBlock& operator=(const SaveBlock&) = delete;

private:
    QDataStream& stream_;
    qint64 sizePosition_ = -1;
};

class RestoreBlock {
public:
    // Reads the header.  Throws kavoro::Exception when the stream holds no block there, the
    // block has another name, a version above maxVersion or a byte count beyond the device.
    RestoreBlock(QDataStream& stream, const QString& name, qint32 maxVersion);
    // Moves the stream to the block's end.
    ~RestoreBlock();
    RestoreBlock(const RestoreBlock&) = delete;
    RestoreBlock& operator=(const RestoreBlock&) = delete;

    // The version the writer gave the block.
    qint32 version() const { return version_; }
    // Throws kavoro::Exception when what was read runs past the block's end (a block shorter
    // than the fields its version says it holds).
    void checkInside() const;

    // The process-wide 64-bit flag that window-state blocks carry.
    static bool is64Bit() { return flag64_; }
    static void set64Bit(bool on) { flag64_ = on; }

private:
    QDataStream& stream_;
    qint32 version_ = 0;
    qint64 end_ = 0;
    QString name_;
    static bool flag64_;
};

} // namespace didodave
