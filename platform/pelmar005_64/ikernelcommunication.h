#pragma once
// Everything an engine tells the program that loaded it besides console text: messages,
// progress, keys and prompts, commands for the program's own windows, and its version.

#include <QString>
#include <QStringList>
#include <Qt>

namespace kavoro {

class IParse;

class IKernelCommunication {
public:
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    // An error of the input at line of file; expected tells an error the input announced.
    virtual void error(const QString& text, int line, const QString& file, bool expected) = 0;
    // -1 begins a report titled text, 0..100 is the state, 101 ends it.
    virtual void progress(int percent, const QString& text) = 0;
    virtual void waitNotice(bool show, const QString& text) = 0;
    // Waits for a key of the user.
    virtual Qt::Key getKey() = 0;
    // True (once) when the user asked to interrupt since the last call.
    virtual bool interruptRequested() = 0;
    // Offers the options (with their keys) and answers the number of the one chosen; ok and
    // cancel give the answers of the confirm and cancel keys.
    virtual unsigned prompt(const QString& message, const QStringList& options, const QStringList& keys,
                            unsigned ok, unsigned cancel) = 0;
    // A command line for the program's windows, or for its plot pages.
    virtual void guiCommand(IParse& parse) = 0;
    virtual void plotCommand(IParse& parse) = 0;
    // The version of the program that loaded the engine.
    virtual int majorVersionNumber() = 0;
    virtual int minorVersionNumber() = 0;
    virtual QString versionText() = 0;
    virtual bool auxiliaryFlag() = 0;

protected:
    virtual ~IKernelCommunication() = default;
};

} // namespace kavoro
