#pragma once
// The timing report printed at the end of every cycle call: the totals of the named phase
// timers of this process and, when the model runs over several MPI processes, the largest
// total of each phase over all processes with the rank that holds it.  It goes to the debug
// message channel and resets every timer it reads, so each report covers one cycle call.
//
// Every process of an MPI run must call it: it contains barriers and reductions.

namespace voduzavavedur {

class IMPIDomain;

// Prints the report; domain is the facade's MPI domain, null in a single process.  The two
// counts are the lattice's largest number of spring candidates and largest latency list.
void printTimingReport(const IMPIDomain* domain, int maxSpringCandidates, int maxLatencyListSize);

} // namespace voduzavavedur
