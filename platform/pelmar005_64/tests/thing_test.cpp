/*
 * Checks object identity, list links, file errors and interruption with small objects built on the
 * stack. One test class joins an identified object, a list element and an interface, so a request
 * by type id has to travel through its own conversion method and then to its base. The link tests
 * wire neighbours by hand, setting each direction separately, and compare the raw pointers with
 * the filtered ones.
 */
#include "pelmar005_64/fileexception.h"
#include "pelmar005_64/link.h"
#include "pelmar005_64/poll.h"
#include "pelmar005_64/thing.h"

#include <gtest/gtest.h>

namespace thing_test {

using namespace kavoro;

// A model object as the solver declares one: its own type id and an interface part.
class IWidget {
public:
    static constexpr TType typeId = 42;
    virtual int value() const = 0;

protected:
    // Protected, so nobody can delete an object through an IWidget pointer.
    virtual ~IWidget() = default;
};

class Widget : public ThingID, public Link<Widget>, public IWidget {
public:
    // ThingID and IWidget each have a typeId; without this one, the name Widget::typeId would be
    // ambiguous.
    static constexpr TType typeId = 4242;
    explicit Widget(quint64 id) : ThingID(id) {}
    TType getType() const override { return typeId; }
    QString getTypeName() const override { return "Widget"; }
    void* convertToType(TType type) override {
        if (type == typeId) return this;
        // The cast must happen before the pointer becomes void*, which carries no type: the
        // IWidget part lies at another address than the Widget, and returning plain this would
        // make value() run on the wrong part.
        if (type == IWidget::typeId) return static_cast<IWidget*>(this);
        return ThingID::convertToType(type);
    }
    // The cast picks the overload above, which only compares ids and returns addresses; without it
    // this method would call itself forever.
    const void* convertToType(TType type) const override { return const_cast<Widget*>(this)->convertToType(type); }
    DVect getLocation() const override { return {1, 2, 3}; }
    int value() const override { return 7; }
};

TEST(Thing, ConvertToTypeAnswersForItsOwnAndBaseTypes) {
    Widget w(99);
    IThing& t = w;
    EXPECT_EQ(t.getType(), Widget::typeId);
    EXPECT_EQ(t.getTypeName(), "Widget");
    EXPECT_EQ(t.getID(), 99u);
    EXPECT_EQ(t.convert<Widget>(), &w);
    EXPECT_EQ(t.convert<ThingID>(), static_cast<ThingID*>(&w));
    EXPECT_EQ(t.convert<Thing>(), static_cast<Thing*>(&w));
    // Ends the test on null, before the next line dereferences the result.
    ASSERT_NE(t.convert<IWidget>(), nullptr);
    EXPECT_EQ(t.convert<IWidget>()->value(), 7);
    EXPECT_EQ(t.convertToType(12345), nullptr);
    EXPECT_EQ(t.getLocation(), DVect(1, 2, 3));
}

// The generic ids are fixed numbers that stored references and other programs rely on.
TEST(Thing, EveryThingAnswersTheGenericIds) {
    EXPECT_EQ(IThing::typeId, 1283545689u);
    EXPECT_EQ(Thing::typeId, 1283545790u);
    EXPECT_EQ(ThingID::typeId, 1283545960u);
    EXPECT_EQ(IContainer::typeId, 1283545982u);
    Widget w(1);
    // The const reference selects the const overload of convertToType.
    const IThing& t = w;
    for (const TType id : {IThing::typeId, Thing::typeId, ThingID::typeId})
        EXPECT_EQ(t.convertToType(id), static_cast<const void*>(static_cast<const Thing*>(&w))) << id;
    EXPECT_EQ(t.convertToType(IContainer::typeId), nullptr);
    const Thing plain;
    EXPECT_EQ(plain.convertToType(IThing::typeId), &plain);
    EXPECT_EQ(plain.convertToType(ThingID::typeId), nullptr);
    EXPECT_TRUE(plain.getName().isEmpty());
}

TEST(Link, ACopyOrAnAssignmentKeepsEachElementInItsOwnPlace) {
    Widget a(1), b(2), c(3);
    EXPECT_EQ(a.linkNext(), nullptr);
    EXPECT_EQ(a.linkPrev(), nullptr);
    EXPECT_TRUE(a.ok());
    a.setLinkNext(&b);
    b.setLinkPrev(&a);
    Widget copy(a); // a copy is not a member of the original's list
    EXPECT_EQ(copy.linkNext(), nullptr);
    EXPECT_TRUE(copy.ok());
    c = a; // assignment leaves both where they are
    EXPECT_EQ(c.linkNext(), nullptr);
    EXPECT_EQ(a.linkNext(), &b);
    EXPECT_EQ(b.linkPrev(), &a);
}

TEST(Link, GetLinkNeighboursStopAtAnEndMarker) {
    // b stands for a list's end marker: its flag is false.
    Widget a(1), b(2);
    b.setOk(false);
    a.setLinkNext(&b);
    a.setLinkPrev(&b);
    b.setLinkNext(&a);
    b.setLinkPrev(&a);
    EXPECT_EQ(a.linkNext(), &b);
    EXPECT_EQ(a.getLinkNext(), nullptr);
    EXPECT_EQ(a.getLinkPrev(), nullptr);
    // The flag tested is the neighbour's, not the element's own: b is false itself, yet it still
    // reaches a, whose flag is true.
    EXPECT_EQ(b.getLinkNext(), &a);
    Widget alone(3);
    EXPECT_EQ(alone.getLinkNext(), nullptr);
}

TEST(FileException, NamesTheFile) {
    const FileException e("Error opening %1.", "/tmp/x.sav");
    EXPECT_STREQ(e.what(), "Error opening /tmp/x.sav.");
    EXPECT_EQ(e.fileName(), "/tmp/x.sav");
    // The extra parentheses keep the macro from splitting its argument at the template's comma.
    EXPECT_TRUE((std::is_base_of_v<Exception, FileException>));
}

TEST(Poll, StopsOnceInterruptedOrWhenTheCheckSaysSo) {
    Poll plain;
    EXPECT_TRUE(plain.poll());
    plain.interrupt();
    EXPECT_FALSE(plain.poll());

    int calls = 0;
    // The check yields true for calls 1 and 2 and false for call 3.
    Poll checked([&] { return ++calls < 3; });
    EXPECT_TRUE(checked.poll());
    EXPECT_TRUE(checked.poll());
    EXPECT_FALSE(checked.poll());
    EXPECT_FALSE(checked.poll()); // stays interrupted without asking again
    EXPECT_EQ(calls, 3);
}

}  // namespace thing_test
