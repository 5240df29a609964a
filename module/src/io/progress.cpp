#include "io/progress.h"

#include "parse/terminal.h"

#include <algorithm>

namespace kavoro3d {

namespace {
// The values of the terminal's progress protocol that open and close the display.
constexpr int progressOpen = -1;
constexpr int progressClose = 101;
} // namespace

Progress::Progress(Terminal& terminal, const QString& text) : terminal_(&terminal) {
    terminal_->progress(progressOpen, text);
}

Progress::~Progress() { terminal_->progress(progressClose, QString()); }

void Progress::update(int percent) {
    if (percent == last_)
        return;
    terminal_->progress(std::clamp(percent, 0, 100), QString());
    last_ = percent;
}

} // namespace kavoro3d
