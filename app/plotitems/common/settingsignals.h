#pragma once
// Ties a plot item's change signals to its attributes: the signal is emitted with the new
// value whenever the attribute takes one, whether through its editing row of the attribute
// pane or through the item's slot, and not when a value equal to the stored one is set, nor
// when the item's reset puts the setting back (Entity::resetSetting).

#include "plendor005_64/attribute.h"

#include <QObject>
#include <QVariant>

#include <type_traits>

namespace plotitems {

template <class Item, class Arg>
void announceSetting(Item* item, didodave::Attribute* setting, void (Item::*signal)(Arg)) {
    using Value = std::decay_t<Arg>;
    QObject::connect(setting, &didodave::Attribute::valueChanged, item,
                     [item, signal](const QVariant& v) {
                         if (!item->resettingSetting()) (item->*signal)(v.value<Value>());
                     });
}

} // namespace plotitems
