#pragma once
// A text stream that is also a text output: pagination and header requests made on the
// stream are kept and passed on to the text output it writes into, when it writes into one.

#include "pelmar005_64/itextoutput.h"

#include <QTextStream>

namespace kavoro {

class TextStream : public QTextStream, public ITextOutput {
public:
    TextStream() = default;
    virtual ~TextStream();

    // Writes into device; pagination requests then stay with the stream.
    virtual void setDevice(QIODevice* device);
    // Writes into output's device and passes pagination requests on to output.
    virtual void setDevice(ITextOutput* output);

    void setLocalPaginationOn(const QString& header) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& header) override;
    // Writes text and flushes the stream.
    void sendOutput(const QString& text) override;
    QIODevice* getDevice() override { return device(); }

    bool isPaginated() const { return paginated_; }
    bool isRecordingHeader() const { return recordHeader_; }
    const QString& header() const { return header_; }
    // The text output the stream writes into; null when it writes into a plain device.
    ITextOutput* textOutput() const { return output_; }

    // Paginated output for the lifetime of the scope.
    class Pagination {
    public:
        Pagination(ITextOutput& output, const QString& header) : output_(output) {
            output_.setLocalPaginationOn(header);
        }
        ~Pagination() { output_.setLocalPaginationOff(); }
        Pagination(const Pagination&) = delete;
        Pagination& operator=(const Pagination&) = delete;

    private:
        ITextOutput& output_;
    };

    // The lines written during the scope are the header of the records after it.
    class Header {
    public:
        explicit Header(ITextOutput& output) : output_(output) { output_.setRecordHeader(true); }
        ~Header() { output_.setRecordHeader(false); }
        Header(const Header&) = delete;
        Header& operator=(const Header&) = delete;

    private:
        ITextOutput& output_;
    };

private:
    ITextOutput* output_ = nullptr;
    bool paginated_ = false;
    bool recordHeader_ = false;
    QString header_;
};

} // namespace kavoro
