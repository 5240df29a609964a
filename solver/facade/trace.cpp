/*
 * Defines the two statics through which the constructor admits one record per process.
 */
#include "facade/trace.h"

namespace voduzavavedur {

Trace* Trace::instance_ = nullptr;
bool Trace::created_ = false;

Trace::Trace() {
    // Checked first, so a refused construction leaves instance_ as it was.
    if (created_) throw kavoro::Exception("Trace is a singleton class, cannot be instanciated more than once!");
    created_ = true;
    instance_ = this;
}

} // namespace voduzavavedur
