#pragma once
// A device that raises a FileException naming its file when an operation fails, instead of
// returning the failure.  The name in the messages is set beside the device's own file name
// (the command-file source and the log file give the absolute path).  Only a regular file is
// opened: a pipe, device or socket in a file's place would hold the open or the reads without
// end, deaf to the interrupt.

#include "ostrel005_64/regularfile.h"
#include "pelmar005_64/fileexception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QString>

namespace kavoro3d {

template <typename T>
class IODeviceError : public T {
public:
    explicit IODeviceError(QObject* parent = nullptr) : T(parent) {}
    explicit IODeviceError(const QString& name, QObject* parent = nullptr) : T(name, parent), errorName_(name) {}

    // Names the file of the device and the messages alike.
    void setFileName(const QString& name) {
        T::setFileName(name);
        errorName_ = name;
    }

    // The name the messages carry.
    const QString& getErrorName() const { return errorName_; }
    void setErrorName(const QString& name) { errorName_ = name; }

    // Raises "Error opening %1." when the device cannot be opened, and "Error opening %1: it
    // is not a regular file." when something else stands under the name.  Opened for
    // appending, the device stands at its end.
    bool open(QIODevice::OpenMode mode) override {
        const QString name = T::fileName();
        if (!name.isEmpty() && QFileInfo::exists(name) && !kavoro::isRegularFile(name))
            throw kavoro::FileException(QStringLiteral("Error opening %1: it is not a regular file."), errorName_);
        if (!T::open(mode))
            throw kavoro::FileException(QStringLiteral("Error opening %1."), errorName_);
        if ((mode & QIODevice::Append) && !T::isSequential())
            T::seek(T::size());
        return true;
    }
    // Raises "Error accessing (seek) %1." when the position cannot be taken.
    bool seek(qint64 pos) override {
        if (!T::seek(pos))
            throw kavoro::FileException(QStringLiteral("Error accessing (seek) %1."), errorName_);
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = T::readData(data, maxSize);
        if (n < 0)
            throw kavoro::FileException(QStringLiteral("Error reading from %1."), errorName_);
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override {
        const qint64 n = T::writeData(data, size);
        if (n < 0)
            throw kavoro::FileException(QStringLiteral("Error writing to %1."), errorName_);
        return n;
    }

private:
    QString errorName_;
};

// Takes the name of the open temporary file away, so that the file lives exactly as long as
// the process holds it, however the process ends; the name is removed only while it still
// names the file held.  Reopening after close() goes on in the same file, which a
// QTemporaryFile keeps open.
void unlinkOpenTemporaryFile(QTemporaryFile& file);

extern template class IODeviceError<QFile>;
extern template class IODeviceError<QTemporaryFile>;
extern template class IODeviceError<QSaveFile>;

} // namespace kavoro3d
