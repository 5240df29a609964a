#pragma once
// The stack of input sources the interpreter reads its command lines from.  The source on
// top supplies lines; one that runs dry is popped and reading goes on in the one below, so a
// command file that calls another resumes after it.  The stack keeps the terminal told where
// input stands, echoes the lines it hands out, puts back the echo a source switched off,
// checks that an error announced as expected came, and describes its own state.

#include "pelmar005_64/itextinput.h"
#include "pelmar005_64/kernelinput.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QStringList>

namespace kavoro3d {
class InputItem;
class Terminal;
}

namespace didodave {

class InputStack : public QObject, public kavoro::ITextInput {
    Q_OBJECT
public:
    // terminal is not owned; null takes the global terminal.
    explicit InputStack(kavoro3d::Terminal* terminal = nullptr);
    ~InputStack() override;

    kavoro3d::Terminal& getTerm() { return *terminal_; }
    bool hasTerm() const { return terminal_ != nullptr; }

    // The most sources the stack holds: a command file that calls itself ends there.
    static constexpr int maxDepth_ = 256;

    // Puts item on top (the stack owns it) and opens it; returns item.  A file that cannot be
    // opened raises its error with the item already on the stack.  On a full stack the item
    // is deleted and "Input nested deeper than %1 sources." raised; nothing changes.
    kavoro3d::InputItem* push(kavoro3d::InputItem* item);
    kavoro3d::InputItem* pushKeyboard();
    kavoro3d::InputItem* pushFile(const QString& fileName, int line = 0, const QString& label = QString());
    kavoro3d::InputItem* pushStringList(const QStringList& lines, const QString& name, int line = 0,
                                        bool newAllowed = true, bool listFlag = false, bool safeInterrupt = true);
    // Removes the top item; the stack must not be empty.
    void pop();
    // Removes items from the top down, stopping at an item kept on error or one expecting an
    // error when asked to.
    void popAll(bool stopAtKeepOnError = false, bool stopAtErrorExpected = false);
    // While endless, a stack left empty gets a keyboard source, so input never ends.
    void setEndless(bool on);
    bool isEndless() const { return endless_; }

    // The next command line; empty when input is exhausted.  Raises "Error expected but not
    // found." when the top source still expects an error.
    QString getInput(const QString& prompt, const QString& start, bool flag) override;
    QString getSource() const override;
    int getLine() const override;

    kavoro3d::InputItem* current() { return items_.isEmpty() ? nullptr : items_.last(); }
    const kavoro3d::InputItem* current() const { return items_.isEmpty() ? nullptr : items_.last(); }
    int depth() const { return int(items_.size()); }
    // The names of the sources, bottom first.
    QStringList report() const;
    virtual bool isInteractive() const;
    bool isNewAllowed() const;
    bool canSafeInterrupt() const;
    // Switches echo off for as long as the top source stays.
    void suppressEcho();
    void setErrorExpected(bool b);
    bool wasErrorExpected() const;
    QString getExpectedErrorMessage() const;
    // The command that re-creates the stack; empty when a source cannot be re-created.
    QString getCurrentStateCommand(QList<QFileInfo>* files = nullptr) const;
    // "(i,line) " for every file source, i counted from the bottom.
    QString interruptState() const;
    void addAllFiles() const;
    // The directory of the file read nearest the top, else the input path, else the
    // current directory.
    QDir currentInputDirectory() const;
    void setInputPath(const QString& path) { inputPath_ = path; }

signals:
    void pushInputItem(const char* type, QString name, bool start);
    void popInputItem(const char* type, QString name);

private:
    static void restoreEcho(const kavoro3d::InputItem* item);

    kavoro3d::Terminal* terminal_; // not owned
    QList<kavoro3d::InputItem*> items_; // owned; the last is the top
    bool endless_ = false;
    QString inputPath_;
};

// Where input and the run stand, for an interrupt that may be resumed.
class InputStackStateCalculator : public kavoro::KernelInput::StateCalculator {
public:
    InputStackStateCalculator(const InputStack& stack, quint64 cycle) : stack_(stack), cycle_(cycle) {}
    InputStackStateCalculator(const InputStackStateCalculator& other) = default;
    // The stack's interrupt state, then "cycle <n>" unless the cycle is 0.
    QString getState() override;

private:
    const InputStack& stack_;
    quint64 cycle_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::InputStack;
using didodave::InputStackStateCalculator;
}
