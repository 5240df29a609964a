#pragma once
// A text output: a device that text is written to, with requests for paginated output and
// for a header line that a paginating output repeats.

#include <QString>

class QIODevice;

namespace kavoro {

class ITextOutput {
public:
    // Starts a section of paginated output whose pages begin with header.
    virtual void setLocalPaginationOn(const QString& header) = 0;
    // Ends the paginated section.
    virtual void setLocalPaginationOff() = 0;
    // While on, the lines written are the header of the records that follow.
    virtual void setRecordHeader(bool on) = 0;
    // Replaces the header of the paginated section.
    virtual void setHeader(const QString& header) = 0;
    // Writes text to the output at once.
    virtual void sendOutput(const QString& text) = 0;
    // The device the text goes to.
    virtual QIODevice* getDevice() = 0;

protected:
    ~ITextOutput() = default;
};

} // namespace kavoro
