// The notice manager: ids, names and their reuse, tags from parallel threads, and the masks
// that notify announces.
#include "core/kernelbase.h"
#include "core/noticemanager.h"

#include "ostrel005_64/exception.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

using kavoro3d::NoticeManager;

class NoticeKernel : public kavoro3d::KernelBase {
public:
    NoticeKernel() : KernelBase(nullptr) {}
};

// The notifications of one notify as level -> mask.
std::map<uint, quint64> masksOf(QSignalSpy& spy) {
    std::map<uint, quint64> out;
    for (const QList<QVariant>& args : spy) {
        EXPECT_EQ(out.count(args.at(0).toUInt()), 0u) << "a level announced twice";
        out[args.at(0).toUInt()] = args.at(1).toULongLong();
    }
    spy.clear();
    return out;
}

// The masks worked out from the set of tagged ids one by one: id = 64 level + bit.
std::map<uint, quint64> expectedMasks(const std::set<quint32>& ids) {
    std::map<uint, quint64> out;
    for (quint32 id : ids) out[id / 64] |= quint64(1) << (id % 64);
    return out;
}

void handOutIds(NoticeManager& manager, int upTo) {
    while (manager.claim() + 1 < quint32(upTo)) {}
}

// Only unclaim gives an anonymous id back, once, with its tag cleared; a named id, or one
// given back already, is left alone.
TEST(NoticeManager, AnUnclaimedIdIsHandedOutAgainUntagged) {
    NoticeManager manager;
    const quint32 named = manager.reserve(QStringLiteral("A"));
    const quint32 anonymous = manager.claim();
    manager.tag(anonymous);
    manager.unclaim(anonymous);
    manager.unclaim(anonymous);
    manager.unclaim(named);
    EXPECT_FALSE(manager.isAnyTagged());
    EXPECT_TRUE(manager.check(QStringLiteral("A")));
    EXPECT_EQ(manager.claim(), anonymous);
    EXPECT_EQ(manager.claim(), anonymous + 1);
    EXPECT_EQ(manager.reserve(QStringLiteral("B")), anonymous + 2);
}

TEST(NoticeManager, HandsOutIdsAndReusesReleasedOnesLastFirst) {
    NoticeManager manager;
    EXPECT_EQ(&NoticeManager::instance(), &manager);
    EXPECT_EQ(manager.getUpdateInterval(), 0u);
    EXPECT_EQ(manager.find(QStringLiteral("Update Interval")), 0u);
    const quint32 a = manager.reserve(QStringLiteral("A"));
    const quint32 b = manager.reserve(QStringLiteral("B"));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_TRUE(manager.release(a));
    EXPECT_FALSE(manager.release(a)); // already given back
    EXPECT_FALSE(manager.check(QStringLiteral("A")));
    EXPECT_EQ(manager.reserve(QStringLiteral("C")), a);

    EXPECT_TRUE(manager.release(b));
    EXPECT_TRUE(manager.release(a));
    EXPECT_EQ(manager.reserve(QStringLiteral("D")), a);
    EXPECT_EQ(manager.reserve(QStringLiteral("E")), b);

    // An anonymous id cannot be released and is never handed out again.
    const quint32 anonymous = manager.claim();
    EXPECT_EQ(anonymous, 3u);
    EXPECT_FALSE(manager.release(anonymous));
    EXPECT_EQ(manager.reserve(QStringLiteral("F")), 4u);

    // get reserves on first use only and keeps the id in the caller's cache.
    quint32 cache = 0;
    EXPECT_EQ(NoticeManager::get("G", &cache), 5u);
    EXPECT_EQ(cache, 5u);
    EXPECT_EQ(NoticeManager::get("G", &cache), 5u);
    EXPECT_EQ(manager.find(QStringLiteral("G")), 5u);
}

TEST(NoticeManager, RefusesTakenAndUnknownNamesWithoutChange) {
    NoticeManager manager;
    manager.reserve(QStringLiteral("A"));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"taken", [&] { manager.reserve(QStringLiteral("A")); }, "Notice Manager: A already in use."},
        {"unknown", [&] { manager.find(QStringLiteral("Z")); }, "Notice Manager: Z not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    EXPECT_FALSE(manager.check(QStringLiteral("Z")));
    // The lock was released on the way out, and no id was taken by the refused reserve.
    EXPECT_EQ(manager.reserve(QStringLiteral("B")), 2u);
}

TEST(NoticeManager, NotifyAnnouncesTaggedIdsInMasksAndClearsThem) {
    struct Case {
        const char* what;
        int ids;
        std::set<quint32> tagged;
    };
    const Case cases[] = {
        {"two levels", 71, {1, 70}},
        {"last bit of the second level only", 128, {127}},
        {"a whole first word and one of the third", 130, {0, 13, 63, 128}},
        {"nothing tagged", 71, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeManager manager;
        handOutIds(manager, c.ids);
        QSignalSpy spy(&manager, &NoticeManager::notification);
        for (quint32 id : c.tagged) manager.tag(id);
        EXPECT_EQ(manager.isAnyTagged(), !c.tagged.empty());
        manager.notify();
        EXPECT_EQ(masksOf(spy), expectedMasks(c.tagged));
        EXPECT_FALSE(manager.isAnyTagged());
        manager.notify();
        EXPECT_EQ(spy.count(), 0);
    }
}

TEST(NoticeManager, TagAllAnnouncesEveryIdButLeavesTheKernelFlag) {
    NoticeKernel kernel;
    NoticeManager manager;
    manager.claim();
    manager.claim();
    QSignalSpy spy(&manager, &NoticeManager::notification);
    manager.tagAll();
    EXPECT_FALSE(kernel.modelChanged());
    manager.notify();
    EXPECT_EQ(masksOf(spy), (std::map<uint, quint64>{{0, 7}}));
    // Tags taken back are never announced.
    manager.tag(1);
    manager.untagAll();
    EXPECT_FALSE(manager.isAnyTagged());
    manager.notify();
    EXPECT_EQ(spy.count(), 0);
}

// Eight threads tag at once, each its own share of the ids many times over; one notify then
// announces exactly the union, and the kernel hears of the model change once.
TEST(NoticeManager, TagsFromParallelThreadsReachOneNotify) {
    NoticeKernel kernel;
    NoticeManager manager;
    constexpr int ids = 300;
    handOutIds(manager, ids);
    QSignalSpy changed(&kernel, &kavoro3d::KernelBase::modelChangedNotice);
    QSignalSpy spy(&manager, &NoticeManager::notification);

    std::set<quint32> tagged;
    for (quint32 id = 0; id < ids; ++id)
        if (id % 3 == 0 || id % 7 == 1) tagged.insert(id);
    constexpr int threads = 8;
    std::latch start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 200; ++round)
                for (quint32 id : tagged)
                    if (int(id % threads) == t) manager.tag(id);
        });
    }
    for (std::thread& w : workers) w.join();

    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    manager.notify();
    EXPECT_EQ(masksOf(spy), expectedMasks(tagged));
    manager.notify();
    EXPECT_EQ(spy.count(), 0);
}

// A listener may tag from its slot: that tag belongs to the next notify.
TEST(NoticeManager, TagsFromListenersWaitForTheNextNotify) {
    NoticeManager manager;
    const quint32 a = manager.reserve(QStringLiteral("A"));
    const quint32 b = manager.reserve(QStringLiteral("B"));
    QSignalSpy spy(&manager, &NoticeManager::notification);
    QObject::connect(&manager, &NoticeManager::notification, [&](uint, const quint64& mask) {
        if (mask & (quint64(1) << a)) manager.tag(b);
    });
    manager.tag(a);
    manager.notify();
    EXPECT_EQ(masksOf(spy), (std::map<uint, quint64>{{0, quint64(1) << a}}));
    manager.notify();
    EXPECT_EQ(masksOf(spy), (std::map<uint, quint64>{{0, quint64(1) << b}}));
}

} // namespace
