/*
 * Buffered text is flushed before the device, pagination or header recording changes, so it goes
 * out under the settings it was written with.
 */
#include "pelmar005_64/textstream.h"

namespace kavoro {

TextStream::~TextStream() = default;

void TextStream::setDevice(QIODevice* device) {
    if (this->device())
        flush();
    // Cleared so that later pagination requests no longer reach the former output.
    output_ = nullptr;
    QTextStream::setDevice(device);
}

void TextStream::setDevice(ITextOutput* output) {
    if (device())
        flush();
    output_ = output;
    // A null output detaches the stream from its device.
    QTextStream::setDevice(output ? output->getDevice() : nullptr);
}

void TextStream::setLocalPaginationOn(const QString& header) {
    paginated_ = true;
    header_ = header;
    if (output_) {
        flush();
        output_->setLocalPaginationOn(header);
    }
}

void TextStream::setLocalPaginationOff() {
    paginated_ = false;
    if (output_) {
        flush();
        output_->setLocalPaginationOff();
    }
}

void TextStream::setRecordHeader(bool on) {
    recordHeader_ = on;
    if (output_) {
        // Flushing at both switches keeps earlier text out of the recorded header and the header's
        // own lines in it.
        flush();
        output_->setRecordHeader(on);
    }
}

void TextStream::setHeader(const QString& header) {
    header_ = header;
    if (output_)
        output_->setHeader(header);
}

void TextStream::sendOutput(const QString& text) {
    *this << text;
    flush();
}

} // namespace kavoro
