/*
 * Keeps the latest manager constructed as the instance, until that object is destroyed.
 */
#include "docmanagerbase.h"

namespace kavoro3d {

DocManagerBase* DocManagerBase::global_ = nullptr;

DocManagerBase::DocManagerBase() { global_ = this; }

DocManagerBase::~DocManagerBase() {
    if (global_ == this) global_ = nullptr;
}

} // namespace kavoro3d
