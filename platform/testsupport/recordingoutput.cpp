#include "recordingoutput.h"

namespace kavoro {

void RecordingOutput::record(Kind kind, const QString& text, int value) {
    if (!isOutputActive()) return;
    entries_.push_back({kind, text, value});
}

void RecordingOutput::information(const QString& message) { record(Kind::Information, message, 0); }

void RecordingOutput::warning(const QString& message, unsigned int, int, const QString&) {
    record(Kind::Warning, message, 0);
}

void RecordingOutput::error(const QString& message, int, const QString&, bool) { record(Kind::Error, message, 0); }

void RecordingOutput::progress(int percent, const QString& text) {
    if (!isOutputActive()) return;
    if (percent == ProgressBegin) ++openProgress_;
    if (percent == ProgressEnd && openProgress_ > 0) --openProgress_;
    record(Kind::Progress, text, percent);
}

void RecordingOutput::waitNotice(bool show, const QString& text) {
    if (!isOutputActive()) return;
    waitShown_ = show;
    record(Kind::WaitNotice, text, show ? 1 : 0);
}

QStringList RecordingOutput::texts(Kind kind) const {
    QStringList out;
    for (const Entry& e : entries_)
        if (e.kind == kind) out << e.text;
    return out;
}

void RecordingOutput::clear() {
    entries_.clear();
    waitShown_ = false;
    openProgress_ = 0;
}

} // namespace kavoro
