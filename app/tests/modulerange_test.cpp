// A plot range that wraps a range of the framework module: each module element is edited
// through the settings its kind interface offers, and what the module element takes comes
// back into those settings.  The module range is made here directly; without a program to
// claim, the claims hold nothing.

#include "plendor005_64/range.h"

#include "range/range.h"
#include "testrangeelements.h"

#include <gtest/gtest.h>


namespace {

using namespace moduletest;

template <typename T>
T* face(didodave::ItemRangeElement* standIn) {
    return qobject_cast<T*>(standIn->moduleElement()->getQObject());
}

TEST(ModuleRangeElements, EachKindIsEditedThroughTheSettingsOfItsInterface) {
    auto* module = new kavoro3d::Range;
    module->addElement(new XElement);
    module->addElement(new IdElement);
    module->addElement(new IdListElement);
    module->addElement(new NameListElement);
    didodave::Range range;
    range.wrap(module);
    ASSERT_EQ(range.getNumberOfElements(), 4);
    didodave::ItemRangeElement* x = range.getElement(0);
    didodave::ItemRangeElement* id = range.getElement(1);
    didodave::ItemRangeElement* ids = range.getElement(2);
    didodave::ItemRangeElement* names = range.getElement(3);
    EXPECT_EQ((QStringList{x->getName(), id->getName(), ids->getName(), names->getName()}),
              (QStringList{"X", "Id", "IdList", "NameList"}));

    // What a setting takes reaches the module element; a text that is no identifier changes
    // nothing and the row shows the element's value again.  (Bounds are taken in either
    // order, so the upper one is raised first.)
    const struct {
        didodave::ItemRangeElement* element;
        const char* setting;
        QVariant typed;
        std::function<QString()> module;
        QString expected;
        QVariant shown;
    } edits[] = {
        {x, "Upper Bound", 3.0, [&] { return QString::number(face<kavoro3d::IRangeElementReal>(x)->getHigh()); }, "3", 3.0},
        {x, "Lower Bound", 1.5, [&] { return QString::number(face<kavoro3d::IRangeElementReal>(x)->getLow()); }, "1.5", 1.5},
        {id, "Second", "9", [&] { return QString::number(face<kavoro3d::IRangeElementUIntPtr>(id)->getSecond()); }, "9", "9"},
        {id, "First", "4", [&] { return QString::number(face<kavoro3d::IRangeElementUIntPtr>(id)->getFirst()); }, "4", "4"},
        {id, "First", "four", [&] { return QString::number(face<kavoro3d::IRangeElementUIntPtr>(id)->getFirst()); }, "4", "4"},
        {ids, "Entries", "5 3", [&] {
             QStringList on;
             for (quint64 e : face<kavoro3d::IRangeElementUIntPtrList>(ids)->getAllEntries(true)) on << QString::number(e);
             on.sort();
             return on.join(' ');
         }, "3 5", "3 5"},
        {ids, "Entries", "5", [&] {
             auto* list = face<kavoro3d::IRangeElementUIntPtrList>(ids);
             return QString("%1 of %2").arg(list->getNumberOfEntries(true)).arg(list->getNumberOfEntries(false));
         }, "1 of 2", "5"},
        {names, "Entries", "north, south", [&] {
             QStringList on = face<kavoro3d::IRangeElementNameList>(names)->getAllEntries(true);
             on.sort();
             return on.join(' ');
         }, "north south", "north south"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.setting);
        didodave::Attribute* setting = e.element->attribute(QString::fromLatin1(e.setting));
        ASSERT_NE(setting, nullptr);
        setting->setValue(e.typed);
        EXPECT_EQ(e.module(), e.expected);
        EXPECT_EQ(setting->value(), e.shown);
    }

    // A change made on the module side shows in the settings.
    face<kavoro3d::IRangeElementReal>(x)->setRange(7.0, 5.0);
    EXPECT_EQ(x->attribute("Lower Bound")->toDouble(), 5.0);
    EXPECT_EQ(x->attribute("Upper Bound")->toDouble(), 7.0);

    // The not-flag goes both ways.
    x->setNot(true);
    EXPECT_TRUE(module->getElement(0)->isNot());
    module->getElement(1)->setNot(true);
    EXPECT_TRUE(id->isNot());

    // The reset copy of the range dialog: a clone owns a module element of its own, and copying
    // it back restores the element's settings.
    std::unique_ptr<didodave::ItemRangeElement> copy(x->clone(nullptr));
    copy->copy(*x);
    ASSERT_NE(copy->moduleElement(), x->moduleElement());
    x->attribute("Upper Bound")->setValue(100.0);
    ASSERT_EQ(face<kavoro3d::IRangeElementReal>(x)->getHigh(), 100.0);
    x->copy(*copy);
    EXPECT_EQ(face<kavoro3d::IRangeElementReal>(x)->getHigh(), 7.0);
    EXPECT_TRUE(module->getElement(0)->isNot());

    // Elements removed through the plot range leave the module range.
    range.removeElement(0);
    EXPECT_EQ(module->getNumberOfElements(), 3);
    ASSERT_EQ(range.getNumberOfElements(), 3);
    EXPECT_EQ(range.getElement(0), id);  // the stand-ins of the others stay
}

} // namespace
