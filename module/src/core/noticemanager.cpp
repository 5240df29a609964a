/*
 * Hands out small integer ids, keeps one tag for each, and turns the set tags into bit masks when
 * notify runs. Named ids and claimed ids come from the same supply and return to the same free
 * list. A spin lock guards the tags and the id tables; it is dropped before signals go out,
 * because a listener may call back into the manager and would otherwise wait for itself forever.
 */
#include "core/noticemanager.h"

#include "core/kernelbase.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/farray.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <atomic>

namespace didodave {

struct NoticeManager::Data {
    QList<bool> tags;              // one per id ever issued; never shrinks
    QMap<QString, quint32> names;  // named notices, in QString order
    QList<quint32> freeIds;        // released ids, reused last first
    QSet<quint32> claimed;         // ids of claim not given back
    quint32 updateInterval = 0;
    mutable qint32 lockWord = 0;   // 0 free, 1 held
    // Filled by notify under the lock but read after the lock is gone, so notify must neither run
    // in two threads nor be called from one of its own listeners.
    kavoro::FArray<quint64, 32> masks;

    // Takes a released id when there is one (its tag stays as it was), else a new one.
    quint32 takeId() {
        if (freeIds.isEmpty()) {
            tags.append(false);
            return quint32(tags.size() - 1);
        }
        return freeIds.takeLast();
    }
};

namespace {

// Holds the manager's spin lock for one scope, so that every way out, an exception's included,
// releases it.  The lock is not re-entrant.
class NoticeLock {
public:
    explicit NoticeLock(qint32& word) : word_(word) {
        qint32 expected = 0;
        // A failed exchange writes the value it saw into expected. Without the reset to 0 the next
        // round would compare 1 with 1, succeed, and enter while another thread holds the lock.
        while (!std::atomic_ref<qint32>(word_).compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                                                     std::memory_order_relaxed))
            expected = 0;
    }
    ~NoticeLock() { std::atomic_ref<qint32>(word_).exchange(0, std::memory_order_release); }
    NoticeLock(const NoticeLock&) = delete;
    NoticeLock& operator=(const NoticeLock&) = delete;

private:
    qint32& word_;
};

} // namespace

NoticeManager* NoticeManager::global_ = nullptr;

NoticeManager::NoticeManager() : QObject(nullptr), data_(std::make_unique<Data>()) {
    global_ = this;
    // The tag list is still empty, so this takes id 0. That keeps 0 free to mean "not reserved
    // yet" in the caches of get.
    data_->updateInterval = reserve(QStringLiteral("Update Interval"));
}

NoticeManager::~NoticeManager() {
    data_.reset();
    if (global_ == this)
        global_ = nullptr;
}

// Use one cache per name: a second cache still at zero would reserve the name again, which reserve
// refuses with an exception.
quint32 NoticeManager::get(const char* name, quint32* cache) {
    if (*cache)
        return *cache;
    *cache = instance().reserve(QString::fromLatin1(name));
    return *cache;
}

quint32 NoticeManager::reserve(const QString& name) {
    NoticeLock lock(data_->lockWord);
    // Checked before an id is taken, so a refused name uses none up.
    if (data_->names.contains(name))
        throw kavoro::Exception(QStringLiteral("Notice Manager: %1 already in use."), name);
    const quint32 id = data_->takeId();
    data_->names.insert(name, id);
    return id;
}

quint32 NoticeManager::claim() {
    NoticeLock lock(data_->lockWord);
    const quint32 id = data_->takeId();
    data_->claimed.insert(id);
    return id;
}

void NoticeManager::unclaim(quint32 id) {
    NoticeLock lock(data_->lockWord);
    // Also stops a second unclaim of the same id, which would put it on the free list twice and
    // hand it to two owners.
    if (!data_->claimed.remove(id)) return;
    data_->tags[qsizetype(id)] = false;
    data_->freeIds.append(id);
}

bool NoticeManager::release(quint32 id) {
    NoticeLock lock(data_->lockWord);
    // The map is ordered by name, so an id is found by walking it. A claimed id has no name and
    // gives false.
    for (auto it = data_->names.begin(); it != data_->names.end(); ++it) {
        if (it.value() != id)
            continue;
        data_->names.erase(it);
        data_->freeIds.append(id);
        return true;
    }
    return false;
}

bool NoticeManager::check(const QString& name) const {
    NoticeLock lock(data_->lockWord);
    return data_->names.contains(name);
}

quint32 NoticeManager::find(const QString& name) const {
    NoticeLock lock(data_->lockWord);
    const auto it = data_->names.constFind(name);
    if (it == data_->names.constEnd())
        throw kavoro::Exception(QStringLiteral("Notice Manager: %1 not found."), name);
    return it.value();
}

void NoticeManager::tag(quint32 id) {
    {
        NoticeLock lock(data_->lockWord);
        if (id >= quint32(data_->tags.size()))
            return;
        data_->tags[id] = true;
    }
    // Outside the lock: the kernel's signal may reach listeners that use the manager.
    if (KernelBase::exists())
        KernelBase::instance().setModelChanged();
}

void NoticeManager::tagAll() {
    NoticeLock lock(data_->lockWord);
    for (bool& t : data_->tags)
        t = true;
}

void NoticeManager::untagAll() {
    NoticeLock lock(data_->lockWord);
    for (bool& t : data_->tags)
        t = false;
}

bool NoticeManager::isAnyTagged() const {
    NoticeLock lock(data_->lockWord);
    return data_->tags.contains(true);
}

void NoticeManager::notify() {
    kavoro::FArray<quint64, 32>& masks = data_->masks;
    {
        NoticeLock lock(data_->lockWord);
        masks.clear();
        quint64 word = 0;
        unsigned bit = 0;
        // Id is level * 64 + bit. With tags 3 and 70 set, the first word is 1 << 3 = 8 and is
        // pushed when bit reaches 64; tag 70 becomes bit 6 of the second word, value 64. A full
        // word is pushed even when it is zero, or later words would get the wrong level.
        for (bool& t : data_->tags) {
            if (bit == 64) {
                masks.push_back(word);
                word = 0;
                bit = 0;
            }
            if (t)
                word |= quint64(1) << bit;
            // Cleared under the same lock that read it, so a tag set from another thread is either
            // in this mask or kept for the next notify.
            t = false;
            ++bit;
        }
        if (word)
            masks.push_back(word);
    }
    for (std::size_t level = 0; level < masks.size(); ++level)
        if (masks[level])
            emit notification(uint(level), masks[level]);
}

quint32 NoticeManager::getUpdateInterval() const { return data_->updateInterval; }

void NoticeManager::onCycleStarted(const quint64& step) { emit cycleStarted(step); }
void NoticeManager::onCycleCompleted(const quint64& step) { emit cycleCompleted(step); }
void NoticeManager::onCycleStopped(const quint64& step) { emit cycleStopped(step); }

} // namespace didodave
