#pragma once
// File devices that count the bytes passing through them and turn the count into a
// percentage of an expected size: IODeviceProgress reports the percentage to its subclass,
// IODeviceProgressTerminal shows it as the terminal's progress display.  Reports are
// throttled to one per hundredth of the expected size.

#include "io/iodeviceerror.h"
#include "io/progress.h"

#include <QFile>
#include <QString>

namespace kavoro3d {

class Terminal;

template <typename T>
class IODeviceProgress : public T {
public:
    explicit IODeviceProgress(const qint64& expectedSize, QObject* parent = nullptr)
        : T(parent), expectedSize_(expectedSize), step_(expectedSize / 100) {}

    // Receives a percentage already held to 0..100.
    virtual void setProgress(int percent) = 0;

    qint64 expectedSize() const { return expectedSize_; }
    qint64 step() const { return step_; }
    qint64 total() const { return total_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return counted(T::readData(data, maxSize)); }
    qint64 writeData(const char* data, qint64 size) override { return counted(T::writeData(data, size)); }

private:
    // Adds the transfer of n bytes (a failure of a plain file counts as its -1) and reports
    // once more than a step has passed since the last report.
    qint64 counted(qint64 n) {
        sinceReport_ += n;
        total_ += n;
        if (sinceReport_ > step_) {
            int percent = 0;
            if (expectedSize_ != 0) {
                const double share = double(total_) * 100.0 / double(expectedSize_);
                percent = share < 1.0 ? 0 : share > 100.0 ? 100 : int(share);
            }
            setProgress(percent);
            sinceReport_ = 0;
        }
        return n;
    }

    qint64 expectedSize_;
    qint64 step_;
    qint64 sinceReport_ = 0;
    qint64 total_ = 0;
};

template <typename T>
class IODeviceProgressTerminal : public IODeviceProgress<T> {
public:
    // Opens the terminal's progress display with text; expectedSize bytes count as 100 %.
    IODeviceProgressTerminal(const QString& text, const qint64& expectedSize, Terminal& terminal,
                             QObject* parent = nullptr)
        : IODeviceProgress<T>(expectedSize, parent), progress_(terminal, text) {}
    // The display closes before the file does.
    ~IODeviceProgressTerminal() override = default;

    void setProgress(int percent) override { progress_.update(percent); }

private:
    Progress progress_;
};

extern template class IODeviceProgressTerminal<QFile>;
extern template class IODeviceProgressTerminal<IODeviceError<QFile>>;

} // namespace kavoro3d
