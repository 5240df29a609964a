#include "studies/resetlattice.h"

namespace voduzavavedur {

// The member-wise operations are complete and deep because the domain list is held by a
// HeapVector, which copies its elements and never leaves a holder without a list.
ResetLattice::ResetLattice() = default;
ResetLattice::ResetLattice(const ResetLattice& other) = default;
ResetLattice::ResetLattice(ResetLattice&& other) = default;
ResetLattice& ResetLattice::operator=(ResetLattice&& other) noexcept = default;
ResetLattice::~ResetLattice() = default;

const ResetLattice& ResetLattice::operator=(const ResetLattice& other) {
    if (this != &other) *this = ResetLattice(other);
    return *this;
}

} // namespace voduzavavedur
