#pragma once
// Progress of one long operation of the model driver, reported to the output sink in
// absolute percentages: the title when it begins, each whole percentage point gained, and the
// end when the reporter goes (also when the operation is left by an exception).  Each report
// lets the application process its pending events so that the window stays alive.

#include <QString>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class ProgressReporter {
public:
    // Reports the beginning (-1 with title) of an operation of total units of work to output
    // (not owned, may be null).  A total of 0 reports nothing between beginning and end.
    ProgressReporter(const QString& title, double total, kavoro::IKernelOutput* output);
    // Reports the end (101) when a sink is set.
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // Computes floor(100 done / total) and reports it with text when it grew since the last
    // update (a value beyond 100 is reported as 100, which the sink would otherwise take for
    // the end); a smaller value is kept, so the next rise is reported again.  Returns the
    // percentage; with a total of 0 (or a done that is not a number) nothing changes.
    int update(double done, const QString& text);
    // The percentage of the last update (0 before the first).
    int percent() const { return percent_; }

private:
    kavoro::IKernelOutput* output_;
    double total_;
    int percent_ = 0;
};

} // namespace voduzavavedur
