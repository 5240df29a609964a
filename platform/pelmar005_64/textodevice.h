#pragma once
// A device that is also a text output: its own text output, so text sent to it is written
// into the device itself.  Pagination requests are ignored unless a subclass handles them.

#include "pelmar005_64/itextoutput.h"

#include <QIODevice>

namespace kavoro {

class TextODevice : public QIODevice, public ITextOutput {
public:
    explicit TextODevice(QObject* parent = nullptr) : QIODevice(parent) {}
    ~TextODevice() override;

    void setLocalPaginationOn(const QString&) override {}
    void setLocalPaginationOff() override {}
    void setRecordHeader(bool) override {}
    void setHeader(const QString&) override {}
    // Writes text into the device through a stream that is flushed before the call returns.
    void sendOutput(const QString& text) override;
    QIODevice* getDevice() override { return this; }

protected:
    // A text output is written, not read.
    qint64 readData(char*, qint64) override { return -1; }
};

} // namespace kavoro
