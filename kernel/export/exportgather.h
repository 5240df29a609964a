#pragma once
// Fixed-size records of every MPI process gathered to process 0 for a listing that process 0
// alone writes.

#include <QByteArray>
#include <QString>

namespace voduzavavedur {

// Collective over the world communicator: every process passes its own records (a whole
// number of recordSize bytes).  Process 0 receives every process's records in rank order;
// the others receive nothing.  False on every process (with reason set) when the records
// would exceed what one gather can carry; an MPI failure ends the job after saying so.
bool gatherRecordsToRankZero(const QByteArray& local, int recordSize, QByteArray& gathered, QString& reason);

} // namespace voduzavavedur
