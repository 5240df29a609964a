#pragma once
// The engine's kernel as the program that loads it drives it.

#include <QString>
#include <QStringList>

class QObject;

namespace kavoro {

class IKernelCommunication;
class IPollster;
class ITextIO;

class IEngineKernel {
public:
    // Hands the engine its console, its message channel and its poll.  Answers true when the
    // engine failed to initialise.
    virtual bool initialize(ITextIO* textIO, IKernelCommunication* communication, IPollster* pollster) = 0;
    // The kernel's QObject, sender of its notices.
    virtual QObject* qObject() = 0;
    // Takes the program's arguments; answers true when the engine wants no input loop.
    virtual bool processArguments(QStringList* arguments) = 0;
    // Processes the next input; answers true when the engine has finished.
    virtual bool processNext() = 0;
    // Registers help: a reference (or file name) and its keywords (or the file's lines).
    virtual void addDocumentation(const QString& reference, const QStringList& lines) = 0;
    // True while the engine's model, or its part of the loading program's project, holds
    // changes that were not saved.
    virtual bool isModelChanged() const = 0;
    virtual bool isProjectChanged() const = 0;

protected:
    virtual ~IEngineKernel() = default;
};

} // namespace kavoro
