/*
 * Prints a module's version line, both numbers padded to three digits: major 5 and minor 7 give
 * "005-007".
 */
#include "core/module.h"

#include "parse/terminal.h"

#include "ostrel005_64/strings.h"

namespace kavoro3d {

void Module::printVersion(Terminal& terminal) const {
    terminal << "    Module " << getName() << " version "
             << kavoro::toQString(getMajorVersion(), 3, QLatin1Char('0')) << "-"
             << kavoro::toQString(getMinorVersion(), 3, QLatin1Char('0')) << Qt::endl;
}

} // namespace kavoro3d
