#pragma once
// The output sink through which the solver and the kernel report: messages, progress and
// wait notices.  The caller hands one in; the libraries never show anything themselves.

#include <QString>
#include <QStringList>

namespace kavoro {

class ITextOutput;

class IKernelOutput {
public:
    // Progress values: begin a report (with its title), end it; 0 to 100 is a percentage.
    static constexpr int ProgressBegin = -1;
    static constexpr int ProgressEnd = 101;

    virtual ~IKernelOutput() = default;

    // An information line.
    virtual void information(const QString& message) = 0;
    // A warning; code, number and detail are passed through for sinks that use them.
    virtual void warning(const QString& message, unsigned int code = 0, int number = 0,
                         const QString& detail = QString()) = 0;
    // An error; number, detail and flag are passed through for sinks that use them.
    virtual void error(const QString& message, int number = 0, const QString& detail = QString(),
                       bool flag = false) = 0;
    // -1 begins a report titled text, 0..100 is the state, 101 ends the report.
    virtual void progress(int percent, const QString& text = QString()) = 0;
    // Shows (show true) or takes down (false) a notice that asks the user to wait.
    virtual void waitNotice(bool show, const QString& text = QString()) = 0;

    // A text-output device of the given name, or null when the sink offers none.
    virtual ITextOutput* createTextOutput(const QString& name) { return nullptr; }
    // Column titles (type 0), values (type 1) and the end (type 2) of the cycling output.
    virtual void cyclingOutput(unsigned int type, const QStringList& list) {}
    // Switches the sink on or off; a sink that is off drops everything it is given.
    virtual void setOutputActive(bool active) { active_ = active; }
    bool isOutputActive() const { return active_; }

private:
    bool active_ = true;
};

} // namespace kavoro
