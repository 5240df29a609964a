// The identified containers: ids, adding and removing with their signals, live walks,
// clearing and destruction, creation by type and the container record in the state archive.
#include "container/flexcontainer.h"
#include "container/thingid.h"
#include "range/grouplist.h"
#include "range/rangelist.h"
#include "range/thingvector.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace container_test {

using namespace kavoro;
using Log = std::vector<std::string>;

// A small element: a name, and a log that hears of its destruction.
class Widget : public ThingID, public Link<Widget> {
public:
    // The tests tell a Widget from other things by this code, through getType and convertToType.
    static constexpr TType type_ = 4711;

    explicit Widget(const QString& name = QString(), quint64 id = 0, Log* deaths = nullptr)
        : ThingID(id), name_(name), deaths_(deaths) {}
    // The log is borrowed and has to outlive the element, so the tests declare it before the
    // container. The suffix "(linked)" would make a log comparison fail if a container deleted an
    // element before unlinking it.
    ~Widget() override {
        if (!deaths_) return;
        // A deleted element is out of the list already.
        deaths_->push_back(name_.toStdString() + (linkNext() || linkPrev() ? "(linked)" : ""));
    }

    TType getType() const override { return type_; }
    const void* convertToType(TType type) const override {
        if (type == type_) return this;
        return ThingID::convertToType(type);
    }
    // as_const picks the const overload; without it this function would call itself without end.
    void* convertToType(TType type) override { return const_cast<void*>(std::as_const(*this).convertToType(type)); }
    QString getName() const override { return name_; }
    // Returns whatever setContainer stored last. Nothing here resets it, so the tests can see
    // whether a container does so on removal.
    IContainer* getContainer() const override { return container_; }
    void setContainer(IContainer* container) { container_ = container; }
    // The id has to follow the version marker directly: the test of damaged records finds it by
    // counting bytes from the text "Widget".
    void archive(IArchive& archive) override {
        archive.version(0, "Widget");
        archiveThingID(archive, *this);
        archive & name_;
    }
    void setDeaths(Log* deaths) { deaths_ = deaths; }

private:
    QString name_;
    Log* deaths_;
    IContainer* container_ = nullptr;
};

// The container under test, with its protected removal opened.
class Widgets : public Container<Widget> {
public:
    using FlexContainer<Widget>::silentRemove;
};

// Writes every signal of a container into a log, with what the container holds at that
// moment: "+name" or "-name" (null for the whole container), the element count and whether the
// element is found under its id.
class Observer : public Slot {
public:
    // All three signals write into one log, so their order relative to each other is recorded too.
    // The log is borrowed and must outlive the observer.
    Observer(const IContainer& container, Log* log) : log_(log) {
        using S = IContainer::ChangeSignal;
        connectNamed(*container.getAddedSignal(), static_cast<ISlot2<const IThing*, const IContainer*>*>(
                                                      new AutoSlot2<Observer, &Observer::onAdded, S>(this)));
        connectNamed(*container.getRemovedSignal(), static_cast<ISlot2<const IThing*, const IContainer*>*>(
                                                        new AutoSlot2<Observer, &Observer::onRemoved, S>(this)));
        connectNamed(*container.getDestroySignal(), static_cast<ISlot2<const IThing*, const IContainer*>*>(
                                                        new AutoSlot2<Observer, &Observer::onDestroy, S>(this)));
    }
    void onAdded(const IThing* thing, const IContainer* container) { record("+", thing, container); }
    void onRemoved(const IThing* thing, const IContainer* container) { record("-", thing, container); }
    // The destroy signal is expected to carry the container's own thing, which gives "self".
    void onDestroy(const IThing* thing, const IContainer* container) {
        log_->push_back(std::string("destroy") + (thing == container->getIThing() ? " self" : " other") +
                        " n=" + std::to_string(container->getSize()));
    }

private:
    // The count and the lookup are taken while the signal is running, so they tell on which side
    // of the change it was sent. With three elements held, "+d n=4 found" means that d was already
    // in, and "-b n=3 found" means that b had not left yet.
    void record(const char* sign, const IThing* thing, const IContainer* container) {
        std::string text = sign + (thing ? thing->getName().toStdString() : std::string("null"));
        text += " n=" + std::to_string(container->getSize());
        if (thing) text += container->findWithID(thing->getID()) == thing ? " found" : " missing";
        log_->push_back(text);
    }
    Log* log_;
};

// The names in list order, walking the typed iterators.
std::string order(const Widgets& c) {
    std::string names;
    for (auto it = c.begin(); it != c.end(); ++it) names += it->getName().toStdString();
    return names;
}

// Names are compared with their case; a name that nobody has gives null.
Widget* byName(Widgets& c, const char* name) { return c.findWithName(QString::fromLatin1(name), Qt::CaseSensitive); }

TEST(Container, EveryWayInAndOutSignalsInOrderAgainstWhatIsHeld) {
    // Each case starts from a fresh container holding a, b and c under ids 1 to 3, and a free d
    // with id 0. The expected lists are compared before the container is destroyed, so deaths
    // names just what the operation itself deleted.
    struct Case {
        const char* what;
        std::function<void(Widgets&, Widget* d)> run; // d: a free element named "d"
        std::string order;
        Log heard;
        Log deaths;
        bool dFree; // d left free (to be deleted by the test)
    };
    const std::vector<Case> cases = {
        {"add through IContainer", [](Widgets& c, Widget* d) { static_cast<IContainer&>(c).add(d); },
         "abcd", {"+d n=4 found"}, {}, false},
        {"insert before an element", [](Widgets& c, Widget* d) { c.insert(byName(c, "b"), d); },
         "adbc", {"+d n=4 found"}, {}, false},
        {"insert without a position appends", [](Widgets& c, Widget* d) { c.insert(nullptr, d); },
         "abcd", {"+d n=4 found"}, {}, false},
        {"push_front", [](Widgets& c, Widget* d) { c.push_front(d); }, "dabc", {"+d n=4 found"}, {}, false},
        {"push_back", [](Widgets& c, Widget* d) { c.push_back(d); }, "abcd", {"+d n=4 found"}, {}, false},
        {"typed remove hands the element back", [](Widgets& c, Widget*) { delete c.remove(byName(c, "b")); },
         "ac", {"-b n=3 found"}, {"b"}, true},
        {"remove through IContainer",
         [](Widgets& c, Widget*) {
             // The call hands back the element as a bare IThing and no longer owns it. The lambda
             // deletes it, and that is the death of b the case expects.
             IThing* b = static_cast<IContainer&>(c).remove(static_cast<IThing*>(byName(c, "b")));
             delete static_cast<Widget*>(b);
         },
         "ac", {"-b n=3 found"}, {"b"}, true},
        {"typed erase destroys", [](Widgets& c, Widget*) { c.erase(byName(c, "b")); }, "ac", {"-b n=3 found"},
         {"b"}, true},
        {"erase through IContainer",
         [](Widgets& c, Widget*) { static_cast<IContainer&>(c).erase(static_cast<IThing*>(byName(c, "c"))); },
         "ab", {"-c n=3 found"}, {"c"}, true},
        {"pop_front", [](Widgets& c, Widget*) { c.pop_front(); }, "bc", {"-a n=3 found"}, {"a"}, true},
        {"pop_back", [](Widgets& c, Widget*) { c.pop_back(); }, "ab", {"-c n=3 found"}, {"c"}, true},
        {"silent remove: no signal, the index keeps it",
         [](Widgets& c, Widget*) {
             // silentRemove takes b out of the list but leaves its id registered. The lookup
             // therefore still answers b, and putting b back is refused because id 2 counts as
             // taken. An ordinary remove frees the id.
             Widget* b = c.silentRemove(byName(c, "b"));
             EXPECT_EQ(c.findWithID(b->getID()), b);
             EXPECT_THROW(c.push_back(b), Exception);
             delete b;
         },
         "ac", {}, {"b"}, true},
        {"remove of another type answers null",
         [](Widgets& c, Widget*) {
             // The point lives on the stack, so an erase that deleted it would be fatal. The
             // container has to recognise that the thing is not of its element type and do
             // nothing, without a signal.
             kavoro3d::ThingVector point;
             EXPECT_EQ(static_cast<IContainer&>(c).remove(&point), nullptr);
             static_cast<IContainer&>(c).erase(&point);
             EXPECT_EQ(static_cast<IContainer&>(c).remove(nullptr), nullptr);
         },
         "abc", {}, {}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Log deaths;
        Log heard;
        auto c = std::make_unique<Widgets>();
        // Id 0 asks the container for its next id, so the three get 1, 2 and 3 in this order.
        for (const char* name : {"a", "b", "c"}) c->push_back(new Widget(QString::fromLatin1(name), 0, &deaths));
        // Connected after the filling, so the log does not hear the first three additions. Being
        // declared later, the observer also goes before the container.
        Observer observer(*c, &heard);
        auto* d = new Widget(QStringLiteral("d"), 0, &deaths);
        test.run(*c, d);
        EXPECT_EQ(order(*c), test.order);
        // Each name is one character long, so the length of the expected string is the number of
        // elements.
        EXPECT_EQ(c->size(), test.order.size());
        EXPECT_EQ(heard, test.heard);
        EXPECT_EQ(deaths, test.deaths);
        // A free d belongs to the test; otherwise the container owns it and deletes it when the
        // case ends, and a delete here would be the second one.
        if (test.dFree) {
            delete d;
        } else {
            EXPECT_EQ(d->getID(), 4u);
            EXPECT_EQ(d->getContainer(), static_cast<IContainer*>(c.get()));
        }
    }
}

TEST(Container, RemovedElementKeepsItsIdAndNamesTheContainerItLeft) {
    Widgets c;
    Widget* a = c.push_back(new Widget(QStringLiteral("a")));
    Widget* b = c.push_back(new Widget(QStringLiteral("b")));
    c.remove(b);
    EXPECT_EQ(b->linkNext(), nullptr);
    EXPECT_EQ(b->linkPrev(), nullptr);
    // The element still names the container it left, so a non-null getContainer is no proof of
    // membership.
    EXPECT_EQ(b->getContainer(), static_cast<IContainer*>(&c));
    EXPECT_EQ(c.getNextID(), 3u); // the next id does not go back
    // Coming back with id 2 works because remove took the id out of the index; the element keeps
    // it and gets no new one.
    c.push_back(b);
    EXPECT_EQ(b->getID(), 2u);
    EXPECT_EQ(c.findWithID(2), b);
    EXPECT_EQ(a->getLinkNext(), b);
    EXPECT_EQ(b->getLinkNext(), nullptr);   // the end marker is no element
    // linkNext gives the raw neighbour in the ring, which for the last element is the end marker,
    // while getLinkNext answers null for that marker.
    EXPECT_EQ(b->linkNext(), static_cast<Widget*>(c.end()));
}

TEST(Container, IdsAreGivenOnceAndATakenIdIsRefusedWithNothingChanged) {
    // One row per element pushed into the same container, so each row depends on those before it.
    struct Step {
        quint64 id;   // the element's id when it enters
        quint64 gets; // the id it has afterwards; 0: refused
        quint64 next; // the next id afterwards
    };
    // Id 0 takes the counter: 1. A free id of 5 is kept and moves the counter to 6, which the next
    // 0 receives. The 3 fills a gap below the counter and leaves it at 7. The second 3 and the 6
    // are taken and refused, and the 2 fills another gap.
    const std::vector<Step> steps = {
        {0, 1, 2}, {5, 5, 6}, {0, 6, 7}, {3, 3, 7}, {3, 0, 7}, {6, 0, 7}, {2, 2, 7},
    };
    Widgets c;
    Log heard;
    Observer observer(c, &heard);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        auto* w = new Widget(QStringLiteral("w"), s.id);
        // Both sizes are read before the push, so that a refusal can be shown to have neither
        // added an element nor sent a signal.
        const quint64 size = c.size();
        const std::size_t before = heard.size();
        if (s.gets == 0) {
            try {
                c.push_back(w);
                ADD_FAILURE() << "a taken id was accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Object with ID %1 already exists.").arg(s.id));
            }
            EXPECT_EQ(c.size(), size);
            EXPECT_EQ(heard.size(), before);
            // A refused element stays unlinked and with the caller, which is why the test can
            // delete it.
            EXPECT_EQ(w->linkNext(), nullptr);
            EXPECT_NE(c.findWithID(s.id), w);
            delete w;
        } else {
            c.push_back(w);
            EXPECT_EQ(w->getID(), s.gets);
        }
        EXPECT_EQ(c.getNextID(), s.next);
    }
    // Zero means "no id yet" and finds nothing. Id 4 was skipped when the 5 moved the counter from
    // 2 to 6.
    EXPECT_EQ(c.findWithID(0), nullptr);
    EXPECT_EQ(c.findWithID(4), nullptr);
}

TEST(Container, TheIdCounterNeverWraps) {
    constexpr quint64 last = std::numeric_limits<quint64>::max();
    Widgets c;
    // The counter must stay above every id in use. After the greatest quint64 it would have to
    // become 0, the value that means no id.
    auto* top = new Widget(QStringLiteral("top"), last);
    EXPECT_THROW(c.push_back(top), Exception); // it would leave no next id
    delete top;
    // One below the limit is the highest id accepted: the counter then stands at the last value.
    c.push_back(new Widget(QStringLiteral("high"), last - 1));
    EXPECT_EQ(c.getNextID(), last);
    // This element asks for an id, and the counter's value is the last one, which cannot be given
    // out. The message names 0 because that is the id the element still carries.
    auto* unnamed = new Widget();
    try {
        c.push_back(unnamed);
        ADD_FAILURE() << "an id was handed out past the last one";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Object with ID 0 is out of range."));
    }
    delete unnamed;
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.getNextID(), last);
}

TEST(Container, FindsByNameUnderTheCaseRuleFirstInListOrder) {
    Widgets c;
    Widget* first = c.push_back(new Widget(QStringLiteral("Alpha")));
    c.push_back(new Widget(QStringLiteral("alpha")));
    Widget* unnamed = c.push_back(new Widget());
    // Both names match when case is ignored, so the answer shows that the earlier element in the
    // list wins.
    EXPECT_EQ(c.findWithName(QStringLiteral("ALPHA"), Qt::CaseInsensitive), first);
    EXPECT_EQ(c.findWithName(QStringLiteral("ALPHA"), Qt::CaseSensitive), nullptr);
    EXPECT_EQ(c.findWithName(QStringLiteral("alpha"), Qt::CaseSensitive)->getName(), QStringLiteral("alpha"));
    EXPECT_EQ(c.findWithName(QString(), Qt::CaseSensitive), unnamed);
    // While the flag is false the container hides its elements: lookups by name and by id answer
    // null, and a new walk is at its end at once and does not wrap on increment. The element count
    // is still reported.
    Thing::mapped_ = false;
    EXPECT_EQ(c.findWithName(QStringLiteral("Alpha"), Qt::CaseSensitive), nullptr);
    EXPECT_EQ(c.findWithID(1), nullptr);
    IContainer::IOpaqueIterator* it = c.acquire();
    EXPECT_TRUE(c.atEnd(it));
    EXPECT_FALSE(c.increment(it));
    c.release(it);
    EXPECT_EQ(c.getSize(), 3u);
    // The flag is static and shared by all things, so it has to be put back or the tests that run
    // later would find nothing.
    Thing::mapped_ = true;
}

// Walks the container through IContainer, running change(name) on each element it visits.
std::string walk(const IContainer& c, const std::function<void(const std::string&)>& change = {}) {
    std::string visited;
    // The record comes from the container and goes back to it with release; between the two the
    // container can move it when elements leave.
    IContainer::IOpaqueIterator* it = c.acquire();
    while (!c.atEnd(it)) {
        const IThing* thing = c.get(it);
        if (thing) {
            // The name is copied because change may destroy the element it came from.
            const std::string name = thing->getName().toStdString();
            visited += name;
            if (change) change(name);
            if (!c.get(it)) visited += "_"; // the element it stood on left
        }
        // Also needed when the current element has left: the record then stands between elements,
        // and the increment takes it to the one that followed. Erasing b while on it gives
        // "ab_cd", with c neither skipped nor visited twice.
        c.increment(it);
    }
    c.release(it);
    return visited;
}

TEST(Container, ALiveWalkSurvivesChangesUnderIt) {
    struct Case {
        const char* what;
        // Called with the name of each visited element, so a change is made at one known point of
        // the walk.
        std::function<void(Widgets&, const std::string&)> change;
        std::string visited;
        std::string after;
    };
    // An element placed behind the current position is still visited, as in "abxcd"; one placed in
    // front of it is not. Erasing c while on b makes the walk go from b to d. After a clear the
    // record has no element left to go to, and the loop ends.
    const std::vector<Case> cases = {
        {"erase of the current element", [](Widgets& c, const std::string& n) { if (n == "b") c.erase(byName(c, "b")); },
         "ab_cd", "acd"},
        {"erase of the following element", [](Widgets& c, const std::string& n) { if (n == "b") c.erase(byName(c, "c")); },
         "abd", "abd"},
        {"insert right after the current element",
         [](Widgets& c, const std::string& n) { if (n == "b") c.insert(byName(c, "c"), new Widget(QStringLiteral("x"))); },
         "abxcd", "abxcd"},
        {"push_back while on the last element",
         [](Widgets& c, const std::string& n) { if (n == "d") c.push_back(new Widget(QStringLiteral("x"))); },
         "abcdx", "abcdx"},
        {"insert before the current element is not visited",
         [](Widgets& c, const std::string& n) { if (n == "c") c.push_front(new Widget(QStringLiteral("x"))); },
         "abcd", "xabcd"},
        {"clear ends the walk", [](Widgets& c, const std::string& n) { if (n == "b") c.clear(); }, "ab_", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Widgets c;
        for (const char* name : {"a", "b", "c", "d"}) c.push_back(new Widget(QString::fromLatin1(name)));
        EXPECT_EQ(walk(c, [&](const std::string& n) { test.change(c, n); }), test.visited);
        EXPECT_EQ(order(c), test.after);
    }
    Widgets empty;
    // With nothing held, a new record is at its end from the start.
    EXPECT_EQ(walk(empty), "");
}

TEST(Container, IteratorRecordsAreReusedAndAnIncrementAtTheEndWraps) {
    Widgets c;
    c.push_back(new Widget(QStringLiteral("a")));
    auto* first = c.acquire();
    // Two walks can be open at once, so a record in use must not be handed out again.
    auto* second = c.acquire();
    EXPECT_NE(first, second);
    c.release(first);
    // This call takes the record out again, so first is valid once more and has to be released a
    // second time below.
    EXPECT_EQ(c.acquire(), first); // the most recently released record
    c.increment(first);
    EXPECT_TRUE(c.atEnd(first));
    // From the end the record goes round to the first element and reports true, so a loop has to
    // test atEnd and not the result of increment.
    EXPECT_TRUE(c.increment(first));
    EXPECT_EQ(c.get(first)->getName(), QStringLiteral("a"));
    c.release(first);
    c.release(second);

    // Typed iterators run round the ring through the end marker.
    auto it = c.end();
    // The end marker is part of the ring: a step forward from it reaches the first element, and a
    // step back from the first element reaches the marker.
    ++it;
    EXPECT_TRUE(it == c.begin());
    --it;
    EXPECT_TRUE(it == c.end());
    Widgets none;
    EXPECT_TRUE(none.begin() == none.end());
    // An empty container answers null here and not the end marker.
    EXPECT_EQ(none.first(), nullptr);
    EXPECT_TRUE(none.empty());
}

// A slot that looks, when called, which of the ids 1 to 3 its container still holds.
struct Peek : Slot {
    // Both pointers must be set before the slot is connected, since check uses them
    // unconditionally.
    Widgets* c = nullptr;
    std::vector<bool>* held = nullptr;
    void check(const IThing*, const IContainer*) {
        for (quint64 id = 1; id <= 3; ++id) held->push_back(c->findWithID(id) != nullptr);
    }
};

// A slot that logs the element and whether the container that sent it holds one element.
struct Echo : Slot {
    Log* log = nullptr;
    // The size stands in for the sender's identity: a forwarded signal has to pass on the original
    // container, which holds one element at that time.
    void heard(const IThing* t, const IContainer* c) {
        log->push_back(t->getName().toStdString() + (c->getSize() == 1 ? " from x" : " from elsewhere"));
    }
};

TEST(Container, ClearNotifiesOnceWithEverythingHeldAndRestartsIds) {
    Log deaths;
    Log heard;
    Widgets c;
    for (const char* name : {"a", "b", "c"}) c.push_back(new Widget(QString::fromLatin1(name), 0, &deaths));
    Observer observer(c, &heard);
    // A slot on the removed signal still sees every element through its id.
    std::vector<bool> held;
    using S = IContainer::ChangeSignal;
    // Adds one entry per id on each call, so exactly three entries also show that the signal came
    // once.
    Peek peek;
    peek.c = &c;
    peek.held = &held;
    connectNamed(*c.getRemovedSignal(),
                 static_cast<ISlot2<const IThing*, const IContainer*>*>(new AutoSlot2<Peek, &Peek::check, S>(&peek)));
    // One removed signal with a null thing stands for all elements. It is sent before anything is
    // deleted, which is why the log says n=3 and all three ids are still found.
    c.clear();
    EXPECT_EQ(heard, (Log{"-null n=3"}));
    EXPECT_EQ(held, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(deaths, (Log{"a", "b", "c"})); // in list order, each unlinked first
    // Unlike remove, which leaves the counter where it is, clear puts it back to 1, so ids from
    // before can appear again on new elements.
    EXPECT_EQ(c.getNextID(), 1u);
    EXPECT_EQ(c.findWithID(1), nullptr);
    EXPECT_EQ(c.push_back(new Widget())->getID(), 1u);

    heard.clear();
    Widgets empty;
    Observer quiet(empty, &heard);
    empty.clear(); // nothing held: nothing said
    EXPECT_TRUE(heard.empty());

    // While objects are not mapped, clear deletes without a word.
    empty.push_back(new Widget(QStringLiteral("q"), 0, &deaths));
    // Drops the entry that the addition of q has just written, so that the log stays empty unless
    // clear sends something.
    heard.clear();
    Thing::mapped_ = false;
    empty.clear();
    // Put back before the checks, as the flag applies to every container.
    Thing::mapped_ = true;
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(deaths.back(), "q");
}

TEST(Container, DestructionSignalsOnceAndEitherSideMayGoFirst) {
    Log heard;
    Log deaths;
    {
        // The container is held by pointer so that it can be destroyed while the observer is still
        // alive.
        auto c = std::make_unique<Widgets>();
        c->push_back(new Widget(QStringLiteral("a"), 0, &deaths));
        Observer observer(*c, &heard);
        {
            Observer shortLived(*c, &heard); // gone before the container: unhooked
        }
        // Only the longer-lived observer is counted; had the short-lived one left its connection
        // behind, the count would be 2 and a later signal would reach a dead object.
        EXPECT_EQ(c->getAddedSignal()->connectionCount(), 1u);
        c.reset();
        EXPECT_TRUE(observer.attachedSignals().empty()); // the container went first
    }
    // The destructor first clears, with the usual removed signal while a is still held, and then
    // sends the destroy signal with nothing left. This is compared after the observer is gone too,
    // so neither side has signalled twice.
    EXPECT_EQ(heard, (Log{"-null n=1", "destroy self n=0"}));
    EXPECT_EQ(deaths, (Log{"a"}));

    // A forwarding connection ends with whichever signal ends first.
    heard.clear();
    auto x = std::make_unique<Widgets>();
    auto b = std::make_unique<IContainer::ChangeSignal>();
    // The container's added signal now feeds a second signal that belongs to no container; the
    // listener below is connected to that second one.
    forward(*x->getAddedSignal(), *b);
    Echo echo;
    echo.log = &heard;
    using S = IContainer::ChangeSignal;
    connectNamed(*b, static_cast<ISlot2<const IThing*, const IContainer*>*>(new AutoSlot2<Echo, &Echo::heard, S>(&echo)));
    x->push_back(new Widget(QStringLiteral("e")));
    EXPECT_EQ(heard, (Log{"e from x"}));
    // The target of the forwarding goes first. The source must drop its connection, or the next
    // addition would send into a destroyed signal.
    b.reset();
    EXPECT_EQ(x->getAddedSignal()->connectionCount(), 0u);
    x->push_back(new Widget(QStringLiteral("f"))); // reaches nothing
    EXPECT_EQ(heard.size(), 1u);
}

TEST(Container, InstancesIdentifyThemselvesAndMakeBlankElements) {
    kavoro3d::RangeList ranges;
    kavoro3d::GroupList groups;
    // The two type codes differ: type is that of the list itself and elementType that of what it
    // holds.
    struct Row {
        const IContainer* container;
        TType type;
        const char* typeName;
        TType elementType;
    };
    const Row rows[] = {
        {&ranges, 1283546006, "ListOfclass kavoro3d::Range", 1283546002},
        {&groups, 1322083077, "ListOfclass kavoro3d::Group", 1322077500},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typeName);
        const IThing* thing = r.container->getIThing();
        EXPECT_EQ(thing->getType(), r.type);
        EXPECT_EQ(thing->getTypeName(), QString::fromLatin1(r.typeName));
        // Addresses are compared as void pointers, so each conversion has to return the exact base
        // part that was asked for and not just the start of the object.
        EXPECT_EQ(thing->convertToType(IContainer::typeId), static_cast<const void*>(r.container));
        // A list of elements is not itself an element, so this conversion fails.
        EXPECT_EQ(thing->convertToType(r.elementType), nullptr);
        EXPECT_EQ(thing->convertToType(IThing::typeId), static_cast<const void*>(thing));
    }
    EXPECT_EQ(ranges.getName(), QStringLiteral("RangeList"));

    // A blank element of the element type whatever the code; the container is not touched.
    kavoro3d::Range* r1 = ranges.createFromType(12345);
    // The code of a Group is given on purpose: the list still makes a Range, since it can hold
    // nothing else.
    kavoro3d::Range* r2 = ranges.createFromType(kavoro3d::Group::type_);
    ASSERT_TRUE(r1 && r2);
    // The id is 0 because the element has not been added yet; the caller has to add it or delete
    // it.
    EXPECT_EQ(r1->getID(), 0u);
    EXPECT_EQ(r1->parent(), nullptr);
    EXPECT_EQ(ranges.size(), 0u);
    EXPECT_EQ(ranges.getNextID(), 1u);
    // Through IContainer, a range whose thing part is not at its start is found as that part.
    static_cast<IContainer&>(ranges).add(static_cast<IThing*>(r1));
    ranges.push_back(r2);
    // The first range got 1 through IContainer, so both ways in draw on the same counter.
    EXPECT_EQ(r2->getID(), 2u);
    // The interface returns the IThing part and the typed call returns the Range. The two
    // addresses may differ, so each result is compared with a pointer of its own type.
    const IThing* found = static_cast<const IContainer&>(ranges).findWithID(1);
    EXPECT_EQ(found, static_cast<const IThing*>(r1));
    EXPECT_EQ(ranges.findWithID(1), r1);

    EXPECT_EQ(kavoro3d::ThingVector(DVect(1, 2, 3)).getLocation(), DVect(1, 2, 3));
    EXPECT_NE(kavoro3d::ThingVector().convertToType(kavoro3d::ThingVector::type_), nullptr);
}

// Uses up the address space the process may have, so that every later allocation fails.
void exhaustMemory() {
    // volatile keeps the writes from being dropped; one write every 4096 bytes touches each page
    // of that size.
    volatile char stack[256 * 1024]; // grow the stack now: it may not grow once the limit is set
    for (std::size_t i = 0; i < sizeof(stack); i += 4096) stack[i] = 0;
    long pages = 0;
    // The first number in statm is the total size of the process in pages.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    // With the limit equal to the present size, the process cannot map any more memory. What is
    // left is the free space already mapped, which the loops below use up and do not give back.
    const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    rlimit limit{size, size};
    // Exit code 3 is none of the outcomes of the caller, so a failed setup makes the test fail and
    // cannot pass for a null result.
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    // Small blocks first, then every size the allocator keeps freed blocks of apart.
    for (std::size_t size = 16; size <= 4096; size += 8)
        while (std::malloc(size) != nullptr) {
        }
}

// 0: null, 1: an exception, 2: an element.
template <typename L>
[[noreturn]] void createWithoutMemory() {
    // Static, so that the list does not depend on the stack or on later allocations.
    static L list; // made before the memory runs out
    exhaustMemory();
    // Starts as "an element was made" and changes if null comes back or something is thrown.
    int outcome = 2;
    try {
        if (list.createFromType(0) == nullptr) outcome = 0;
    } catch (...) {
        outcome = 1;
    }
    // Leaves without running destructors or exit handlers, which might need memory that is no
    // longer there.
    std::_Exit(outcome);
}

TEST(ContainerDeathTest, NoMemoryForABlankElementGivesNull) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator does not run out under an address-space limit";
#endif
    // EXPECT_EXIT runs the statement in a child process, so the exhausted memory and the limit do
    // not touch the test program or the second check.
    EXPECT_EXIT(createWithoutMemory<kavoro3d::GroupList>(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(createWithoutMemory<kavoro3d::RangeList>(), testing::ExitedWithCode(0), "");
}

// --- the container record ------------------------------------------------------------------

// An element that holds a container of its own: records nest.
class Box : public ThingID, public Link<Box> {
public:
    static constexpr TType type_ = 4712;
    TType getType() const override { return type_; }
    const void* convertToType(TType type) const override { return type == type_ ? this : ThingID::convertToType(type); }
    void* convertToType(TType type) override { return type == type_ ? this : ThingID::convertToType(type); }
    // The container hands itself to its elements; a Box has no use for it.
    void setContainer(IContainer*) {}
    // The whole record of the inner container is written inside the record of the Box, so a
    // mistake in its length would shift everything after it.
    void archive(IArchive& archive) override {
        archive.version(0, "Box");
        archiveThingID(archive, *this);
        items.archive(archive);
    }
    Widgets items;
};

// Saving and restoring both go through archive, which keeps the order the same. The test of
// damaged records relies on loose coming last.
struct Model {
    Container<Box> boxes;
    Widgets loose;
    void archive(IArchive& a) {
        boxes.archive(a);
        loose.archive(a);
    }
};

QByteArray save(Model& m) {
    StateArchive a;
    m.archive(a);
    return a.bytes();
}

// The model goes through the archive twice: the first pass reads the data, and the second, between
// remap and endRemap, completes the restored objects. Both passes have to visit the same
// containers in the same order. A refusal in the first pass leaves by exception, before the remap
// starts.
void restore(Model& m, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive a(buffer);
    m.archive(a);
    a.remap();
    m.archive(a);
    a.endRemap();
}

// The archive around payload, with its header and checksum made right.
QByteArray sealed(const QByteArray& payload) {
    // The header has 21 bytes: 8 of marker, 4 of layout number, 1 single byte and 8 of payload
    // size. The 20 bytes of the SHA-1 sum follow, and then the payload.
    QByteArray header(8 + 4 + 1 + 8, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    // The text has seven letters; the eighth byte copied is its closing zero.
    std::memcpy(h, "KVSTATE", 8);
    qToLittleEndian<quint32>(StateArchive::layout_, h + 8);
    h[12] = 1;
    qToLittleEndian<quint64>(quint64(payload.size()), h + 13);
    // The sum is computed over the payload as given, damage included. Without that the archive
    // could be refused for its checksum, and the container's own checks would not be reached.
    return header + QCryptographicHash::hash(payload, QCryptographicHash::Sha1) + payload;
}

// Cuts off the same 41 bytes that sealed puts in front: 21 of header and 20 of checksum.
QByteArray payloadOf(const QByteArray& archive) { return archive.mid(8 + 4 + 1 + 8 + 20); }

void fill(Model& m) {
    Box* first = m.boxes.push_back(new Box);
    // The ids fall in list order, 9 and then 2, and the inner counter ends at 10. A restore that
    // sorted by id or numbered anew would show up.
    first->items.push_back(new Widget(QStringLiteral("p"), 9));
    first->items.push_back(new Widget(QStringLiteral("q"), 2));
    // An empty inner container has to survive the round trip as well.
    m.boxes.push_back(new Box);
    m.loose.push_back(new Widget(QStringLiteral("z"), 7));
    m.loose.push_front(new Widget(QStringLiteral("y"), 3)); // list order is not id order
    // The erased element had id 8. The highest id left is 7, so the counter cannot be worked out
    // from the elements and has to be stored in the record.
    m.loose.erase(m.loose.push_back(new Widget(QStringLiteral("gone")))); // next id 9, not 8
}

TEST(ContainerArchive, SaveRestoreRemapSaveGivesTheSameBytesNestedIncluded) {
    Model m;
    fill(m);
    const QByteArray bytes = save(m);

    Model back;
    // Has id 1, which the saved content does not use, so a merge would go through without an error
    // and show up in the order and the count.
    back.loose.push_back(new Widget(QStringLiteral("old"))); // replaced, not merged
    Log heard;
    Observer observer(back.loose, &heard);
    restore(back, bytes);
    // Comparing bytes covers ids, names, list order and counters at all levels at once; the checks
    // below help to find which of them differs.
    EXPECT_EQ(save(back), bytes);
    EXPECT_EQ(order(back.loose), "yz");
    EXPECT_EQ(back.loose.findWithName(QStringLiteral("y"), Qt::CaseSensitive)->getID(), 3u);
    EXPECT_EQ(back.loose.getNextID(), 9u);
    EXPECT_EQ(back.boxes.front()->items.findWithID(9)->getName(), QStringLiteral("p"));
    EXPECT_EQ(back.boxes.front()->items.getNextID(), 10u);
    // The old content leaves with one removed signal; the remap ends with one added signal.
    EXPECT_EQ(heard, (Log{"-null n=1", "+null n=2"}));

    // The opposite direction: an empty record must empty a filled model and set its counters back,
    // or the second save would differ.
    Model empty;
    const QByteArray none = save(empty);
    Model emptyBack;
    fill(emptyBack);
    restore(emptyBack, none);
    EXPECT_EQ(emptyBack.loose.size(), 0u);
    EXPECT_EQ(save(emptyBack), none);
}

TEST(ContainerArchive, DamagedRecordsAreRefusedCleanly) {
    Model m;
    m.loose.push_back(new Widget(QStringLiteral("a")));
    m.loose.push_back(new Widget(QStringLiteral("b")));
    const QByteArray payload = payloadOf(save(m));
    // The second container's record: its count follows the marker and the next id.
    const qsizetype marker = payload.lastIndexOf("FlexContainer");
    ASSERT_GT(marker, 0);
    // Skips the 13 letters of the marker, 4 bytes after it and the 8 bytes of the next id.
    const qsizetype countAt = marker + 13 + 4 + 8;
    // Stops the test here if the record is laid out differently, as the edits below would then
    // damage some other field.
    ASSERT_EQ(qFromLittleEndian<quint64>(payload.constData() + countAt), 2u);

    struct Case {
        const char* what;
        QByteArray payload;
        const char* message; // empty: any refusal
    };
    QByteArray lying = payload;
    // A count of 2 to the power of 40, far beyond what the payload can hold. The restore must end
    // in the library's own Exception; anything else would escape the catch below.
    qToLittleEndian<quint64>(quint64(1) << 40, lying.data() + countAt);
    QByteArray oneMore = payload;
    // Two records follow but three are announced, so the reader runs out of data while looking for
    // the third.
    qToLittleEndian<quint64>(3, oneMore.data() + countAt);
    QByteArray twice = payload; // the second record carries the first one's id
    // The last "Widget" marker belongs to the second element; its id comes after the 6 letters and
    // 4 more bytes.
    const qsizetype secondId = payload.lastIndexOf("Widget") + 6 + 4;
    qToLittleEndian<quint64>(1, twice.data() + secondId);
    const std::vector<Case> cases = {
        {"a count that lies by far", lying, ""},
        {"a count one too high", oneMore, ""},
        {"a truncated record", payload.left(payload.size() - 3), ""},
        {"two records of one id", twice, "Object with ID 1 already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new target for each case, so that nothing restored by one case can hide the failure of
        // the next.
        Model target;
        try {
            restore(target, sealed(c.payload));
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            if (*c.message) {
                EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
            }
        }
        // What was restored before the damage stays, and is held properly.
        EXPECT_LE(target.loose.size(), 2u);
        // Counts by following the links, which shows that the ring is closed and agrees with the
        // stored size. The target is destroyed right after this, so the partly restored elements
        // also have to be deletable.
        quint64 walked = 0;
        for (auto it = target.loose.begin(); it != target.loose.end(); ++it) ++walked;
        EXPECT_EQ(walked, target.loose.size());
    }
}

} // namespace container_test
