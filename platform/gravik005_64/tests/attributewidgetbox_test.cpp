// The column that attribute rows go into, its scroll area, and the row that designates a source
// by a typed number or by one of its entries; and a row built for an attribute, which edits it
// and follows it.
#include "gravik005_64/attributewidgetbox.h"

#include "plendor005_64/plotitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace attributewidgetbox_test {

using namespace didodave;

// The rows are never added to the layout by hand: giving the box's content as parent is enough,
// and the counts check that.
TEST(AttributeWidgetBox, ClearingRemovesEveryRowAndLeavesTheColumnUsable) {
    AttributeWidgetContainer container;
    AttributeWidgetBox* box = container.box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(container.widget(), box);
    box->clear();  // empty: nothing happens
    EXPECT_TRUE(box->content()->findChildren<QWidget*>().isEmpty());
    new AttributeWidget(QStringLiteral("One"), box->content());
    auto* two = new AttributeWidget(QStringLiteral("Two"), box->content());
    two->addBoolTool(true);
    // The inner row goes inside "Two", so the column below still counts 3 rows and not 4.
    two->addContentWidget(new AttributeWidget(QStringLiteral("Inner")));
    new AttributeWidget(QStringLiteral("Three"), box->content());
    EXPECT_EQ(box->content()->layout()->count(), 3);
    box->clear();
    // No event loop runs between clear and this check, so the rows must have left the content by
    // the time clear returns.
    EXPECT_TRUE(box->content()->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(box->content()->layout()->count(), 0);
    new AttributeWidget(QStringLiteral("Again"), box->content());
    EXPECT_EQ(box->content()->layout()->count(), 1);
}

TEST(AttributeWidgetSelection, ThePlusButtonsAnnounceTheTypedNumberOrTheEntrysIdentifier) {
    AttributeWidgetSelection selection(QStringLiteral("Histories"));
    QSignalSpy chosen(&selection, &AttributeWidgetSelection::selected);
    const auto press = [](QWidget* row) {
        // The row's own plus button is its first tool button.
        row->findChild<QToolButton*>()->click();
    };
    press(&selection);
    ASSERT_EQ(chosen.count(), 1);
    // With nothing typed the field announces 1. takeFirst also empties the spy, so that each later
    // count of 1 stands for one new press.
    EXPECT_EQ(chosen.takeFirst().first().value<quintptr>(), quintptr(1));
    selection.numberField()->setValue(42);
    press(&selection);
    EXPECT_EQ(chosen.takeFirst().first().value<quintptr>(), quintptr(42));

    // The identifiers are out of order on purpose of the checks below: entries must keep the order
    // they were added in. The last one exceeds 32 bits.
    const quint64 ids[] = {7, 3, 12, 5000000000ull};
    for (quint64 id : ids) selection.addItem(QStringLiteral("source %1").arg(id), id);
    ASSERT_EQ(selection.getNumberOfContentItems(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* entry = qobject_cast<AttributeWidget*>(selection.getContentItem(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->title(), QString::number(ids[i]));
        // The row's id is its position in the list, while its title and the announced value carry
        // the identifier.
        EXPECT_EQ(entry->getId(), i);
        press(entry);
        ASSERT_EQ(chosen.count(), 1);
        // Identifiers above the number field's range travel unchanged.
        EXPECT_EQ(quint64(chosen.takeFirst().first().value<quintptr>()), ids[i]);
    }
    selection.clearItems();
    EXPECT_EQ(selection.getNumberOfContentItems(), 0);
    // After clearItems the positions start again at 0, whatever the list held before.
    selection.addItem(QStringLiteral("again"), 9);
    EXPECT_EQ(qobject_cast<AttributeWidget*>(selection.getContentItem(0))->getId(), 0);
}

// An entity with one attribute of several kinds.
class Settings : public Entity {
public:
    Settings() {
        // Starts at 3 with 10 as the upper limit; the row test relies on both, for the spin box's
        // maximum and for the step to 4.
        count = addInt(QStringLiteral("Count"), 3, 1, 10);
        style = addChoice(QStringLiteral("Style"), {QStringLiteral("Solid"), QStringLiteral("Dashed")}, 0);
        title = addText(QStringLiteral("Title"), QStringLiteral("none"));
        offset = addVector(QStringLiteral("Offset"), kavoro::DVect(0, 0, 0));
    }
    Attribute* count;
    Attribute* style;
    Attribute* title;
    Attribute* offset;
};

TEST(AttributeRows, EachToolEditsItsAttributeAndFollowsIt) {
    // Declared before the container, so the rows are destroyed first, while the attributes they
    // follow still exist.
    Settings settings;
    AttributeWidgetContainer container;
    settings.addControls(container.box()->content());
    container.show();
    // A row is found by its object name, which equals the attribute's name, and the tool inside it
    // by its class.
    auto* spin = container.findChild<AttributeWidget*>(QStringLiteral("Count"))->findChild<QSpinBox*>();
    auto* list = container.findChild<AttributeWidget*>(QStringLiteral("Style"))->findChild<QComboBox*>();
    auto* text = container.findChild<AttributeWidget*>(QStringLiteral("Title"))->findChild<QLineEdit*>();
    auto* vector = container.findChild<AttributeWidget*>(QStringLiteral("Offset"))->findChild<DVectEdit*>();
    ASSERT_TRUE(spin && list && text && vector);
    EXPECT_EQ(spin->maximum(), 10);
    EXPECT_EQ(list->count(), 2);

    spin->setFocus();
    // One step up from the starting 3 gives 4.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(settings.count->toInt(), 4);
    list->setCurrentIndex(1);
    EXPECT_EQ(settings.style->toInt(), 1);
    text->setFocus();
    // Selecting first makes the typed text replace "none" instead of being added to it; Return
    // then commits it.
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("Pressure"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(settings.title->toText(), QStringLiteral("Pressure"));
    // Field 1 is the y component; the other two must keep their 0 when it is edited.
    QLineEdit* y = vector->field(1);
    y->setFocus();
    y->selectAll();
    QTest::keyClicks(y, QStringLiteral("-2.5"));
    QTest::keyClick(y, Qt::Key_Return);
    EXPECT_EQ(settings.offset->toDVect(), kavoro::DVect(0, -2.5, 0));
    // Text that is not a number is refused and the field shows the value in force.
    y->selectAll();
    // Both sides are checked afterwards: the attribute keeps its vector, and the field drops the
    // typed letters.
    QTest::keyClicks(y, QStringLiteral("abc"));
    QTest::keyClick(y, Qt::Key_Return);
    EXPECT_EQ(settings.offset->toDVect(), kavoro::DVect(0, -2.5, 0));
    EXPECT_EQ(y->text(), QStringLiteral("-2.5"));

    // Values set elsewhere show in the tools.
    settings.count->setValue(9);
    settings.style->setValue(0);
    settings.title->setValue(QStringLiteral("Flow"));
    // The vector is not a type QVariant has a constructor for, so it is wrapped with fromValue.
    settings.offset->setValue(QVariant::fromValue(kavoro::DVect(1, 2, 3)));
    EXPECT_EQ(spin->value(), 9);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(text->text(), QStringLiteral("Flow"));
    EXPECT_EQ(vector->value(), kavoro::DVect(1, 2, 3));
    // A whole number is shown without decimals, "3" and not "3.0".
    EXPECT_EQ(vector->field(2)->text(), QStringLiteral("3"));
}

}  // namespace attributewidgetbox_test
