#pragma once
// A file that reports its own failures: every failed open, read, write or seek throws
// kavoro::FileException with the file's name, so callers need no checks of their own.

#include <QFile>
#include <QString>

namespace voduzavavedur {

class IODeviceError : public QFile {
public:
    explicit IODeviceError(const QString& fileName);
    // Closes the file; never throws.
    ~IODeviceError() override;

    // Opens the file or throws "Error opening <name>.".
    bool open(OpenMode mode) override;
    // Moves to pos or throws "Error accessing (seek) <name>.".
    bool seek(qint64 pos) override;

protected:
    // A failed read throws "Error reading from <name>.".
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 readLineData(char* data, qint64 maxSize) override;
    // A failed write throws "Error writing to <name>.".
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Set while the destructor closes the file, when a throw would end the process.
    bool quiet_ = false;
};

} // namespace voduzavavedur
