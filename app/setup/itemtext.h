#pragma once
// How the set-up items show numbers and flags in their tables.

#include <QString>

namespace itemtext {

// A value with three decimals.
inline QString fixed3(double value) { return QString::number(value, 'f', 3); }
// "yes" or "no".
inline QString yesNo(bool flag) { return flag ? QStringLiteral("yes") : QStringLiteral("no"); }

} // namespace itemtext
