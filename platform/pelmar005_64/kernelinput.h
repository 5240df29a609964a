#pragma once
// The host's command input as the libraries see it: automatic-test mode, interrupt checks,
// multiple-choice prompts, the console's lines and the files a run reads.  The host
// supplies an IKernelInput; KernelInput, the base of the host's kernel object, passes every
// request on to it.

#include "pelmar005_64/itextinput.h"

#include <QObject>
#include <QString>

namespace kavoro {

// Tells the host where input and a run stand when it stops a run that may be resumed.
class KernelInputStateCalculator {
public:
    virtual ~KernelInputStateCalculator() = default;
    virtual QString getState() = 0;
};

// What the host offers.  Every operation but autoTestMode has a neutral default, so a host
// implements only what it has.
class IKernelInput {
public:
    virtual ~IKernelInput() = default;

    // True while the host runs its automatic tests: no question may then be asked.
    virtual bool autoTestMode() const = 0;
    // True when no user is there to answer (automatic tests included).
    virtual bool isNonInteractive() const { return autoTestMode(); }
    // Records a file that the run has read, of the given kind ("data").
    virtual void addFile(const QString& path, const QString& kind) {}
    // The key the user pressed last; Qt::Key_unknown for none.
    virtual Qt::Key getKey() { return Qt::Key_unknown; }
    // The host's chance to stop the running command: it throws to stop it.
    virtual void interruptCheck() {}
    // The same for a stop that the run may be resumed from; calculator describes the state.
    virtual void safeInterruptCheck(KernelInputStateCalculator* calculator) {}
    // True when the last command ended in an error, whose message then goes to *message.
    virtual bool wasError(QString* message) const { return false; }
    // Asks question with the comma-separated answers and one key letter per answer, and
    // returns the number of the answer chosen, counted from 1.  Without a user the host
    // returns first.
    virtual unsigned prompt(const QString& question, const QString& answers, const QString& keys,
                            unsigned first, unsigned second) {
        return first;
    }
    // The console's lines (see ITextInput); without a console nothing is read.
    virtual QString getSource() const { return QString(); }
    virtual int getLine() const { return 0; }
    virtual QString getInput(const QString& prompt, const QString& start, bool flag) { return QString(); }
};

class KernelInput : public QObject, public ITextInput {
    Q_OBJECT
public:
    using StateCalculator = KernelInputStateCalculator;

    // host may be null: the requests then get the neutral answers of IKernelInput.
    explicit KernelInput(IKernelInput* host, QObject* parent = nullptr);
    ~KernelInput() override;

    // The host's kernel input; null before one is made.
    static KernelInput* global_;

    virtual bool autoTestMode() const;
    virtual bool isNonInteractive() const;
    virtual void addFile(const QString& path, const QString& kind);
    virtual Qt::Key getKey();
    virtual void interruptCheck();
    virtual void safeInterruptCheck(StateCalculator* calculator);
    virtual bool wasError(QString* message) const;
    virtual unsigned prompt(const QString& question, const QString& answers, const QString& keys,
                            unsigned first, unsigned second);

    QString getSource() const override;
    int getLine() const override;
    QString getInput(const QString& prompt, const QString& start, bool flag) override;

    IKernelInput* hostInput() const { return host_; }

private:
    IKernelInput* host_; // not owned
};

} // namespace kavoro
