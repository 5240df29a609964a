#pragma once
// The terminal's progress display for one long operation: opened with a title when made,
// given whole percentages while it lasts, closed when it goes away (also when an exception
// unwinds past it).

#include <QString>

namespace kavoro3d {

class Terminal;

class Progress {
public:
    // Opens the display on terminal (which outlives this object) with text as its title.
    Progress(Terminal& terminal, const QString& text);
    // Closes the display.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Shows percent, held to 0..100, unless it equals the value last given.
    void update(int percent);
    // The value last given (unclamped), -1 before the first.
    int last() const { return last_; }

private:
    Terminal* terminal_; // not owned
    int last_ = -1;
};

} // namespace kavoro3d
