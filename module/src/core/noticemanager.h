#pragma once
// The registry of the library's change notices.  Model parts reserve a notice under a fixed
// name once and tag its id on every change, from any thread; the host calls notify at moments
// of its choosing, which announces the tagged ids in 64-bit masks and clears the tags.  Tagging
// also marks the model changed on the kernel.  One instance, made by the host.

#include "pelmar005_64/inoticemanager.h"

#include <QObject>

#include <memory>

namespace didodave {

class NoticeManager : public QObject, public kavoro::INoticeManager {
    Q_OBJECT
    Q_INTERFACES(kavoro::INoticeManager)
public:
    // Becomes the library's manager and reserves "Update Interval" (id 0).
    NoticeManager();
    ~NoticeManager() override;

    static NoticeManager& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }
    // The id of name, reserved on first use: a zero *cache is filled with the new id, a
    // non-zero one is returned as it is.
    static quint32 get(const char* name, quint32* cache);

    const QObject* getQObject() const override { return this; }
    // Takes the most recently released id, or a new one.
    quint32 reserve(const QString& name) override;
    bool release(quint32 id) override;
    bool check(const QString& name) const override;
    quint32 find(const QString& name) const override;
    // An id with no name, kept until given back with unclaim.
    virtual quint32 claim();
    // Gives an id of claim back for reuse, its tag cleared; any other id is ignored.
    void unclaim(quint32 id);
    // An id that was never issued is ignored.
    void tag(quint32 id) override;
    // Tags every id, without touching the kernel's model-changed flag.
    void tagAll();
    // Clears every tag without announcing it, for changes that were taken back.
    void untagAll();
    bool isAnyTagged() const;
    // Signals are emitted after the tags are gathered and cleared: a listener may tag again,
    // and that tag belongs to the next notify.  One thread at a time.
    void notify() override;
    quint32 getUpdateInterval() const override;

signals:
    void notification(uint level, const quint64& mask) override;
    void cycleCompleted(const quint64& step) override;
    void cycleStarted(const quint64& step);
    void cycleStopped(const quint64& step);

public slots:
    void onCycleStarted(const quint64& step);
    void onCycleCompleted(const quint64& step);
    void onCycleStopped(const quint64& step);

private:
    struct Data;

    static NoticeManager* global_;

    std::unique_ptr<Data> data_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::NoticeManager;
}
