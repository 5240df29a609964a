#pragma once
// A file written whole into its folder, never through a symbolic link.
//
// The folder is opened once and every step works on its descriptor: the bytes go to a
// temporary file made in the folder (created anew, never through a link), and only a commit
// puts it in the target's place, by a rename on that descriptor.  A rename replaces the name
// in the folder and never follows a link, so a link that another process puts in the
// target's place while the file is written is either found at the commit and refused, or
// replaced by the file; what such a link points to is never written.  A target that is a
// link, anything but a regular file, or a file its user may not write when the file is
// opened or committed is refused and left as it is.  An interrupted or failed write leaves
// the previous file in place.  Inside the folder a run holds (runfolder.h) the folder is
// reached through the run's descriptor.
//
// The temporary file is named after the target, within the file system's limit on a name
// ("NAME.xxxxxxxx.tmp", NAME shortened where the whole would be too long), and locked while it
// is written.  A save that was killed leaves it behind: the next save of the same name removes
// such a leftover, a regular file of the program's user that no live save holds locked.
//
// In place (openInPlace), the target itself is opened without following a link and without
// waiting on a FIFO, and only when it is a regular file or new: for files the program removes
// again, whose name a signal handler must know.

#include <QByteArray>
#include <QIODevice>
#include <QString>

struct stat;

namespace kavoro {

// Bytes written to a descriptor it does not own, through a buffer of its own, at the place the
// device stands; the failure of the first write the system refused is kept, with a text that
// says so when the disk is full.
class DescriptorOutput final : public QIODevice {
public:
    DescriptorOutput() = default;
    // Starts writing to descriptor, opened in mode (write-only, with Text if asked for).
    bool attach(int descriptor, QIODevice::OpenMode mode);
    // Drops the buffer and closes the device; the descriptor stays open.
    void detach();
    // Hands the buffer to the descriptor; false when the system refused a write, now or before.
    bool flushBuffer();
    // The errno of the first write the system refused; 0 while none was.
    int failure() const { return failure_; }
    // A writer may go back to fill in what it left open (a block's size) and on again.
    bool seek(qint64 position) override;
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, qint64 size);

    int descriptor_ = -1;
    QByteArray buffer_;
    int failure_ = 0;
};

class FolderSaveFile {
public:
    explicit FolderSaveFile(const QString& path);
    // Removes the temporary file unless it was committed.
    ~FolderSaveFile();
    FolderSaveFile(const FolderSaveFile&) = delete;
    FolderSaveFile& operator=(const FolderSaveFile&) = delete;

    const QString& fileName() const { return path_; }
    // Makes the temporary file in the target's folder, open for writing in mode (WriteOnly,
    // with Text if asked for); false, with errorString set, when the folder cannot be opened,
    // the target is a link, no regular file or not writable, or the file cannot be made.
    // Leftovers of killed saves of the target are removed first.
    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Opens the target itself for writing, truncated, under the same refusals.
    bool openInPlace(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    bool isOpen() const { return output_.isOpen(); }
    // The open file, for streams and writers.
    QIODevice& device() { return output_; }
    // Why a write to the device failed (the disk is full, ...); empty while none did.
    QString writeError() const;
    // Writes everything out and puts the file in the target's place; false, with errorString
    // set and the target left as it was, when a write failed or the target is now a link, no
    // regular file or not writable.
    bool commit();
    // Drops what was written; the target is not touched.
    void cancel();
    // Why the last step failed, without a full stop.
    const QString& errorString() const { return error_; }

    // "Existing file PATH is not writable" when a file stands at path that its user may not
    // write (or that is kept read-only for everyone, which holds for root too); empty
    // otherwise.  A save of path refuses it so.
    static QString writeRefusal(const QString& path);
    // Removes the leftovers of killed saves of path; how many there were.
    static int removeLeftovers(const QString& path);

private:
    bool openFolder();
    // Empty when the target may be replaced: it does not exist, or is a regular file its user
    // may write.
    QString targetRefusal(unsigned* permissions = nullptr) const;
    // Why the regular file st of the target may not be replaced; empty when it may.
    QString unwritableRefusal(const struct stat& st) const;
    void fail(const QString& why);
    void closeFolder();
    // Takes the open descriptor as the file to write; false, with every step undone, when it
    // cannot.
    bool adopt(int descriptor, QIODevice::OpenMode mode);
    // The first part of every temporary name of the target: its name, shortened to leave room
    // for the rest within the folder's limit on a name.
    QByteArray temporaryStem() const;
    int removeLeftoversInFolder() const;

    QString path_;
    QString folder_;
    QByteArray name_;       // the target's name in the folder, 8-bit
    QByteArray temporary_;  // the temporary file's name in the folder; empty when there is none
    int folderDescriptor_ = -1;
    int descriptor_ = -1;   // the file being written
    bool inPlace_ = false;
    DescriptorOutput output_;
    QString error_;
};

} // namespace kavoro
