#pragma once
// A source of command lines on the input stack: the console, a list of strings or a command
// file.  input() gives the next line; an empty text means the source is exhausted.

#include <QFileInfo>
#include <QList>
#include <QString>

namespace kavoro3d {

class InputItem {
public:
    InputItem() = default;
    InputItem(const InputItem& other) = default;
    InputItem& operator=(const InputItem& other) = default;
    virtual ~InputItem();

    virtual const char* getType() const = 0;
    virtual bool isInteractive() const { return false; }
    virtual QString getName() const = 0;
    virtual int getLineNumber() const = 0;
    // The absolute path of the file read; empty for other sources.
    virtual QString getPath() const { return QString(); }
    virtual QString getExpectedErrorMessage() const { return QString(); }
    // The command that reopens this source where it stands; empty when it cannot be reopened.
    virtual QString getOpenString(QList<QFileInfo>* files) const { return QString(); }
    // Reports the files this source reads to the host.
    virtual void addFiles() const {}
    virtual bool open() { return true; }
    virtual bool close() { return true; }
    virtual QString input(const QString& prompt, const QString& start, bool flag) = 0;

    bool isNewAllowed() const { return newAllowed_; }
    void setNewAllowed(bool b) { newAllowed_ = b; }
    // Notes that this source switched echo off, and the echo setting to put back when it goes.
    void suppressEcho(bool echoAtStart) {
        echoSuppressed_ = true;
        echoAtStart_ = echoAtStart;
    }
    bool isEchoSuppressed() const { return echoSuppressed_; }
    bool getEchoAtStart() const { return echoAtStart_; }
    void setErrorExpected(bool b) { errorExpected_ = b; }
    bool wasErrorExpected() const { return errorExpected_; }
    void setPromptOverride(const QString& prompt) { promptOverride_ = prompt; }
    const QString& getPromptOverride() const { return promptOverride_; }
    void setKeepOnError(bool b) { keepOnError_ = b; }
    bool getKeepOnError() const { return keepOnError_; }
    void setSafeInterrupt(bool b) { safeInterrupt_ = b; }
    bool canSafeInterrupt() const { return safeInterrupt_; }

private:
    bool newAllowed_ = true;
    bool echoAtStart_ = true;
    bool echoSuppressed_ = false;
    bool keepOnError_ = false;
    bool safeInterrupt_ = true;
    QString promptOverride_;
    bool errorExpected_ = false;
};

} // namespace kavoro3d
