#pragma once
// The GUI's face of an engine that takes command lines: a command is pushed (queued, with an
// optional call-back when it has completed) or sent (the caller waits for its error text).
// The one instance, when an engine exists, is the engine bridge; without one, pushed commands
// go nowhere and a sent command answers "Invalid".

#include <QObject>
#include <QString>

namespace didodave {

class Interface : public QObject {
    Q_OBJECT
public:
    explicit Interface(QObject* parent = nullptr);
    ~Interface() override;

    // The engine's interface, or null.
    static Interface* instance() { return instance_; }

    // Queues s for the engine; when it has completed, slot of obj (when both are given) is
    // invoked with id and the command's error text.
    static void pushCommand(const QString& s, QObject* obj = nullptr, const char* slot = nullptr, quintptr id = 0);
    // Runs s on the engine and answers its error text (empty on success).
    static QString sendCommand(const QString& s);

protected:
    virtual void pushCommandImp(const QString& s, QObject* obj, const char* slot, quintptr id) = 0;
    virtual QString sendCommandImp(const QString& s) = 0;

private:
    static Interface* instance_;
};

} // namespace didodave
