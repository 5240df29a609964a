#pragma once
// The device that every byte of terminal output passes through: it writes each block to
// the screen output and, while the settings' log is on, the same bytes into the log file.

#include "pelmar005_64/textodevice.h"

namespace kavoro3d::terminal {

class SplitIODevice : public kavoro::TextODevice {
public:
    // screen is not owned; with none, nothing is written.
    explicit SplitIODevice(kavoro::ITextOutput* screen = nullptr) : screen_(screen) {}
    ~SplitIODevice() override;

    void setDevice(kavoro::ITextOutput* screen) { screen_ = screen; }
    // The screen output's device; null without a screen.
    QIODevice* dev() const { return screen_ ? screen_->getDevice() : nullptr; }

    // Opens, closes and resets the split device and then the screen device.
    bool open(OpenMode mode) override;
    void close() override;
    bool reset() override;
    // The screen device's answers.
    bool isSequential() const override;
    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    bool waitForReadyRead(int msecs) override;
    bool waitForBytesWritten(int msecs) override;

    // Pagination and header requests go to the screen output.
    void setLocalPaginationOn(const QString& header) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& header) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    kavoro::ITextOutput* screen_;
};

} // namespace kavoro3d::terminal
