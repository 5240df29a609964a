#pragma once
// The library-wide change notices as model parts and hosts see them: a part reserves a named
// notice once, tags its id whenever it changes, and the host's notify announces every tagged id
// in 64-bit masks (bit k of the mask at level L stands for id 64 L + k).

#include <QString>
#include <QtGlobal>

class QObject;

namespace kavoro {

class INoticeManager {
public:
    // The manager as a QObject, to connect to its signals.
    virtual const QObject* getQObject() const = 0;
    // A new id under name; raises Exception when the name is in use.
    virtual quint32 reserve(const QString& name) = 0;
    // Gives back the id of a named notice for reuse; false when no name has it.
    virtual bool release(quint32 id) = 0;
    virtual bool check(const QString& name) const = 0;
    // The id of name; raises Exception when it is not reserved.
    virtual quint32 find(const QString& name) const = 0;
    // Marks the id as changed until the next notify; any thread may tag.
    virtual void tag(quint32 id) = 0;
    // Emits one notification per 64 ids that holds a tag, and clears every tag.
    virtual void notify() = 0;
    // The id of the notice named "Update Interval".
    virtual quint32 getUpdateInterval() const = 0;

    // Signals.
    virtual void notification(uint level, const quint64& mask) = 0;
    virtual void cycleCompleted(const quint64& step) = 0;

protected:
    ~INoticeManager() = default;
};

} // namespace kavoro

#include <QtPlugin>
Q_DECLARE_INTERFACE(kavoro::INoticeManager, "INoticeManager")
