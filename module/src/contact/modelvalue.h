#pragma once
// The check every value given to a contact model goes through, as a property or as a method
// argument, before any contact or slot changes: the models test their own bounds (a stiffness
// below 0, say), but a NaN passes every bound and an infinity reaches them as a text, so
// neither would be refused before the run went wrong with it.

#include <QString>
#include <QVariant>

namespace kavoro3d {

// Raises "%1 must be a finite number, not %2." with what (such as "Property kn") and the value
// when the value is a NaN or an infinity: a number, a text that reads as one, or a vector with
// such a component.  Any other value passes.
void requireFiniteValue(const QVariant& value, const QString& what);

} // namespace kavoro3d
