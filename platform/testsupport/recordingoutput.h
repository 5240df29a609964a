#pragma once
// An output sink for tests: it keeps every call in order so that a test can check what
// the code under test reported.

#include "pelmar005_64/ikerneloutput.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kavoro {

class RecordingOutput : public IKernelOutput {
public:
    enum class Kind { Information, Warning, Error, Progress, WaitNotice };
    struct Entry {
        Kind kind;
        QString text;
        int value = 0; // progress percentage, or 1/0 for a wait notice shown/taken down
    };

    void information(const QString& message) override;
    void warning(const QString& message, unsigned int code, int number, const QString& detail) override;
    void error(const QString& message, int number, const QString& detail, bool flag) override;
    void progress(int percent, const QString& text) override;
    void waitNotice(bool show, const QString& text) override;

    const std::vector<Entry>& entries() const { return entries_; }
    // The texts of the entries of one kind, in order.
    QStringList texts(Kind kind) const;
    // True when a wait notice is still shown.
    bool waitNoticeShown() const { return waitShown_; }
    // True when every progress report that began has ended.
    bool progressBalanced() const { return openProgress_ == 0; }
    void clear();

private:
    void record(Kind kind, const QString& text, int value);

    std::vector<Entry> entries_;
    bool waitShown_ = false;
    int openProgress_ = 0;
};

} // namespace kavoro
