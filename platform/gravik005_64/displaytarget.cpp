/*
 * Holds only the destructor, defaulted here outside the class body.
 */
#include "displaytarget.h"

namespace didodave {

DisplayTarget::~DisplayTarget() = default;

} // namespace didodave
