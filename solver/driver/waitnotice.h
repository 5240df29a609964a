#pragma once
// The wait notice of a long build, shown for as long as the guard lives: the notice is taken
// down when the guard goes, whether the build finished, was cancelled or threw.

#include "pelmar005_64/ikerneloutput.h"

#include <QString>

namespace voduzavavedur {

class WaitNoticeGuard {
public:
    // Shows the notice with text on output (not owned; nothing happens when it is null).
    WaitNoticeGuard(kavoro::IKernelOutput* output, const QString& text) : output_(output) { show(text); }
    // Takes the notice down.
    ~WaitNoticeGuard() {
        if (output_) output_->waitNotice(false, QString());
    }
    WaitNoticeGuard(const WaitNoticeGuard&) = delete;
    WaitNoticeGuard& operator=(const WaitNoticeGuard&) = delete;

    // Shows the notice again with another text; it still comes down with the guard.
    void show(const QString& text) {
        if (output_) output_->waitNotice(true, text);
    }

private:
    kavoro::IKernelOutput* output_;
};

} // namespace voduzavavedur
