// A page's manipulation target: which object it hands the page's events to, what changing
// that object answers, and that an object that goes away is forgotten.
#include "gravik005_64/display.h"
#include "gravik005_64/interactivetargetmanipulate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace manipulate_test {

using namespace didodave;
// The window system's own Display type is global as well.
using didodave::Display;

// An object that records the drags it was told to abort.
class Handle : public QObject, public InteractiveTarget {
public:
    int aborted = 0;
    void interactiveAbort(RenderTarget* target) override {
        ++aborted;
        InteractiveTarget::interactiveAbort(target);
    }
};

TEST(ManipulateTarget, SetCurrentAnswersWhetherTheObjectChangedAndForgetsDestroyedOnes) {
    Display display;
    InteractiveTargetManipulate manipulate(&display);
    QSignalSpy changed(&manipulate, &InteractiveTargetManipulate::currentChanged);
    Handle a;
    auto b = std::make_unique<Handle>();
    struct Step {
        const char* name;
        InteractiveTarget* target;
        bool answer;
        InteractiveTarget* current;
    };
    const Step steps[] = {
        {"a first", &a, true, &a},
        {"a again", &a, false, &a},
        {"then b", b.get(), true, b.get()},
        {"none", nullptr, true, nullptr},
        {"none again", nullptr, false, nullptr},
        {"b once more", b.get(), true, b.get()},
    };
    int emitted = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(manipulate.setCurrent(s.target), s.answer);
        EXPECT_EQ(manipulate.current(), s.current);
        if (s.answer) ++emitted;
        EXPECT_EQ(changed.count(), emitted);
    }
    // The object goes: the target forgets it, and taking none then changes nothing.
    b.reset();
    EXPECT_EQ(manipulate.current(), nullptr);
    EXPECT_FALSE(manipulate.setCurrent(nullptr));
}

TEST(ManipulateTarget, ADragInProgressIsAbortedWhenAnotherObjectTakesOver) {
    Display display;
    InteractiveTargetManipulate manipulate(&display);
    Handle a, b;
    manipulate.setCurrent(&a);
    manipulate.setMode(5);
    manipulate.interactiveStart(&display.renderTarget(), Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(a.getMode(), 5) << "the drag's mode reaches the current object";
    manipulate.setCurrent(&b);
    EXPECT_EQ(a.aborted, 1);
    EXPECT_EQ(a.getMode(), 0);
    EXPECT_EQ(manipulate.getMode(), 0);
    // Without a drag the change aborts nothing.
    manipulate.setCurrent(&a);
    EXPECT_EQ(b.aborted, 0);
}

}  // namespace manipulate_test
