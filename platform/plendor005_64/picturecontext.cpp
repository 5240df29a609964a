/*
 * Holds the context of the paint going on in a single pointer, which scopes replace and put back.
 */
#include "picturecontext.h"

#include <cmath>

namespace didodave {

namespace {
const PictureContext kNone;
// Pictures are painted on the GUI thread only.
const PictureContext* active = &kNone;
} // namespace

double PictureContext::printReferenceWidth() const {
    if (!printing()) return 0.0;
    // At 300 dots per inch the root is about 2.04 and the divisor 3, so a 2400 pixel page gives
    // 800.
    return double(printerPageWidth) / std::ceil(std::sqrt(double(printerResolution) / 72.0));
}

const PictureContext& PictureContext::current() { return *active; }

// Just the address is kept, so the context must outlive the scope.
PictureContext::Scope::Scope(const PictureContext& context) : previous_(active) { active = &context; }

PictureContext::Scope::~Scope() { active = previous_; }

} // namespace didodave
