#pragma once
// Totals in doubles that worker threads add to under a lock.  A plain `+=` rounds after every
// term, so the total would depend on the order in which the threads arrive and a run would not
// give the same bytes with another thread count.  Here the terms go into an exact fixed-point
// sum and the double shows that sum, correctly rounded: the same terms give the same total in
// any order.

#include "pelmar005_64/accumulator.h"

namespace voduzavavedur {

// The exact sum behind one double total, and the value it last gave that total.
struct ExactTotal {
    kavoro::Accumulator sum;
    double written = 0.0;
};

// Adds term to total; the caller holds the lock that guards both.  A total that was set from
// outside since the last addition (reset, restored from a file, summed over processes) is taken
// as the new starting point of the exact sum.
inline void addExactly(double& total, ExactTotal& exact, double term) {
    if (total != exact.written) exact.sum.fromDouble(total);
    exact.sum.accumulate(term);
    total = exact.sum.toDouble();
    exact.written = total;
}

} // namespace voduzavavedur
