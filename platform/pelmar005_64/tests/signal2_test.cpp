#include "pelmar005_64/signal2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace signal2_test {

using namespace kavoro;

using Sig = Signal2<const int*, const char*>;
using Log = std::vector<std::string>;

// A receiver that writes each call into a shared log, tagged with its own label.
class Recorder : public Slot {
public:
    Recorder(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
    void onBoth(const int* value, const char* text) {
        log_->push_back(label_ + ":" + std::to_string(value ? *value : -1) + ":" + (text ? text : "null"));
    }
    void onFirst(const int* value) { log_->push_back(label_ + ":" + std::to_string(value ? *value : -1)); }
    void onNone() { log_->push_back(label_); }
    void other(const int*, const char*) { log_->push_back(label_ + ":other"); }

private:
    std::string label_;
    Log* log_;
};

using Both = AutoSlot2<Recorder, &Recorder::onBoth, Sig>;
using Other = AutoSlot2<Recorder, &Recorder::other, Sig>;
using First = AutoSlot1<Recorder, &Recorder::onFirst, Sig>;
using None = AutoSlot0<Recorder, &Recorder::onNone, Sig>;
using Forward = AutoSlot2<Sig, &Sig::execute, Sig>;

template <typename S, typename T>
void connect(Sig& signal, T* object) {
    connectNamed(signal, static_cast<ISlot2<const int*, const char*>*>(new S(object)));
}

template <typename S>
QString nameOf() {
    S probe(nullptr);
    return slotName<const int*, const char*>(probe);
}

TEST(Signal2, SlotsPassOnTheirShareOfTheValuesAndNamesTellSlotKindsApart) {
    Log log;
    Recorder r("r", &log);
    Sig signal;
    connect<Both>(signal, &r);
    connect<First>(signal, &r);
    connect<None>(signal, &r);
    const int value = 7;
    signal.execute(&value, "x");
    // One call per slot, whatever the order of their names.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"r", "r:7", "r:7:x"}));

    EXPECT_EQ(nameOf<Both>(), nameOf<Both>());
    EXPECT_NE(nameOf<Both>(), nameOf<Other>());
    EXPECT_NE(nameOf<Both>(), nameOf<First>());
    EXPECT_EQ(signal.connectionCount(nameOf<First>()), 1u);
    EXPECT_EQ(r.attachedSignals().size(), 3u);

    Sig empty;
    empty.execute(&value, "x"); // nothing connected: nothing happens
    EXPECT_EQ(log.size(), 3u);
}

TEST(Signal2, EmissionFollowsNameOrderWithTheLatestConnectionFirst) {
    Log log;
    Recorder early("early", &log), middle("middle", &log), late("late", &log);
    Sig signal;
    // Names N2, N1, N2 with N1 sorting before N2.
    signal.connect(new Both(&early), "N2");
    signal.connect(new Both(&middle), "N1");
    signal.connect(new Both(&late), "N2");
    signal.execute(nullptr, nullptr);
    EXPECT_EQ(log, (Log{"middle:-1:null", "late:-1:null", "early:-1:null"}));
}

TEST(Signal2, DisconnectRemovesWhatTargetAndNameSelect) {
    struct Case {
        const char* what;
        int target; // index of the receiver, -1 for null
        const char* name;
        bool result;
        Log calledAfter; // the calls one execute makes afterwards
        std::vector<std::size_t> attachedAfter; // per receiver
    };
    // Connections, in the order made: a under "A", b under "A", a under "A" again, a under "B".
    // Execution order: "A" newest first (a, b, a), then "B" (a).
    const std::vector<Case> cases = {
        {"target and name: only the most recent match", 0, "A", true, {"b", "a", "a"}, {2, 1}},
        {"target and name, nothing matches", 1, "B", false, {"a", "b", "a", "a"}, {3, 1}},
        {"target only: every connection to it", 0, "", true, {"b"}, {0, 1}},
        {"name only: every connection under it", -1, "A", true, {"a"}, {1, 0}},
        {"name only, nothing matches", -1, "C", false, {"a", "b", "a", "a"}, {3, 1}},
        {"both wildcards: everything", -1, "", true, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        Recorder a("a", &log), b("b", &log);
        Recorder* receivers[] = {&a, &b};
        Sig signal;
        signal.connect(new None(&a), "A");
        signal.connect(new None(&b), "A");
        signal.connect(new None(&a), "A");
        signal.connect(new None(&a), "B");
        ASSERT_EQ(a.attachedSignals().size(), 3u);
        EXPECT_EQ(signal.disconnect(c.target < 0 ? nullptr : receivers[c.target], QString::fromLatin1(c.name)),
                  c.result);
        signal.execute(nullptr, nullptr);
        EXPECT_EQ(log, c.calledAfter);
        EXPECT_EQ(a.attachedSignals().size(), c.attachedAfter[0]);
        EXPECT_EQ(b.attachedSignals().size(), c.attachedAfter[1]);
    }

    Sig bare;
    Log log;
    Recorder r("r", &log);
    EXPECT_TRUE(bare.disconnect(nullptr, QString()));
    EXPECT_FALSE(bare.disconnect(&r, QString()));
    EXPECT_FALSE(bare.disconnect(nullptr, QStringLiteral("A")));
}

TEST(Signal2, WhicheverEndDiesFirstNoCallReachesADeadObject) {
    Log log;
    // The receiver dies first: the signal forgets it.
    Sig signal;
    {
        Recorder r("gone", &log);
        connect<Both>(signal, &r);
        connect<Both>(signal, &r); // connected twice: listed twice
        ASSERT_EQ(r.attachedSignals().size(), 2u);
        ASSERT_EQ(signal.disconnect(&r, nameOf<Both>()), true);
        EXPECT_EQ(r.attachedSignals().size(), 1u);
    }
    EXPECT_EQ(signal.connectionCount(), 0u);
    signal.execute(nullptr, nullptr);
    EXPECT_TRUE(log.empty());

    // The signal dies first: the receiver forgets it, and its own destruction touches nothing.
    Recorder survivor("survivor", &log);
    {
        Sig shortLived;
        connect<Both>(shortLived, &survivor);
        connect<None>(shortLived, &survivor);
        ASSERT_EQ(survivor.attachedSignals().size(), 2u);
    }
    EXPECT_TRUE(survivor.attachedSignals().empty());
}

TEST(Signal2, AChainedSignalForwardsAndUnhooksFromEitherSide) {
    Log log;
    Recorder r("r", &log);
    const int value = 3;

    // S chained into R, S destroyed first.
    Sig outer;
    {
        Sig inner;
        connect<Both>(inner, &r);
        forward(outer, inner);
        ASSERT_EQ(inner.attachedTo().size(), 1u);
        outer.execute(&value, "via");
        EXPECT_EQ(log, (Log{"r:3:via"}));
    }
    EXPECT_EQ(outer.connectionCount(), 0u);
    outer.execute(&value, "again"); // reaches nothing
    EXPECT_EQ(log.size(), 1u);

    // R destroyed first: S no longer lists it.
    Sig survivor;
    {
        Sig emitter;
        connect<Forward>(emitter, &survivor);
        connect<Forward>(emitter, &survivor);
        EXPECT_EQ(survivor.attachedTo().size(), 2u);
    }
    EXPECT_TRUE(survivor.attachedTo().empty());
}

} // namespace signal2_test
