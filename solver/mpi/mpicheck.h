#pragma once
// Checked MPI calls of the decomposition.  The world communicator returns error codes instead
// of aborting, so every call's code is looked at: a failed call leaves its output undefined
// and, for a collective, usually leaves the other ranks waiting in it or in the next one.  The
// only safe way on is to end the whole job, after this rank has said what failed.

#include "ostrel005_64/exception.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace kavoro {
class Accumulator;
}

namespace didodave {

// A model that cannot be decomposed over the processes: its boxes are too thin for the
// springs that cross them, or what a box keeps lies beyond its ghost margin.  Its callers tell
// it from other failures, since asking for another division is the way on.
class DecompositionError : public kavoro::Exception {
public:
    using kavoro::Exception::Exception;
    ~DecompositionError() override;

    // How far apart along x, y and z (m) the ends of the model's springs lie at most, over
    // every process, when the springs were measured before the failure; 0 otherwise.  Boxes
    // thicker than a third of it along an axis hold every spring that crosses them.
    double longestSpans[3] = {0.0, 0.0, 0.0};
};

// Receives the full failure text and the MPI error code of a failed call; must not return
// normally (the default handler writes the text to the error output and ends every rank with
// MPI_Abort; tests install one that throws).
using MpiFailureHandler = void (*)(const QString& message, int code);

// Installs handler (null: the default) and returns the previous one.
MpiFailureHandler setMpiFailureHandler(MpiFailureHandler handler);

// The report of a failed call: "MPI error on rank <r>: <call> failed while <context> (code
// <code>, class <class>): <MPI's text>".  The rank is the world rank, or -1 when MPI cannot
// tell it.
QString mpiFailureText(int code, const char* call, const QString& context);

// Does nothing for MPI_SUCCESS; otherwise hands mpiFailureText to the failure handler, which
// does not return.
void checkMpi(int code, const char* call, const QString& context);

// The sum of value over every rank of the world communicator, valid on rank 0 (0 elsewhere).
// Collective.
qint64 sumOnRankZero(qint64 value, const QString& context);

// True when mine is true on every rank of the world communicator.  Collective: a rank whose
// work failed calls it too, so that no rank waits for it in a later collective.
bool everyRankSucceeded(bool mine, const QString& context);

// Empty when mine is empty on every rank of the world communicator; otherwise, on every rank,
// the failure text of the lowest rank that has one, so that every process can stop with the
// message of the process that met the failure.  Collective.
QString firstFailure(const QString& mine, const QString& context);

// Adds to each item of values the items at the same place on every other rank of the world
// communicator, in pieces that an MPI count holds, so that any length will do.  Collective;
// every rank passes as many items.
void sumInPlace(std::vector<std::int64_t>& values, const QString& context);
void sumInPlace(std::vector<std::uint16_t>& values, const QString& context);

// The largest and the smallest of value over every rank of the world communicator, on every
// rank.  Collective.
double maximumOverRanks(double value, const QString& context);
double minimumOverRanks(double value, const QString& context);

// Waits until every rank of the world communicator has arrived.  Collective.
void barrier(const QString& context);

// Every rank's items, concatenated in rank order, on every rank of the world communicator;
// offsets, when given, receives where each rank's items begin (size + 1 entries, the last the
// total).  Collective.  Throws kavoro::Exception on every rank when the total would not fit
// an int.
std::vector<int> allGathered(const std::vector<int>& mine, const QString& context,
                             std::vector<int>* offsets = nullptr);
std::vector<qint64> allGathered(const std::vector<qint64>& mine, const QString& context,
                                std::vector<int>* offsets = nullptr);

// Adds to each of sums[0 .. count) the sums of the same place on every other rank of the
// world communicator, exactly: every rank ends with the fixed-point sum that one process
// holding all the terms makes, bit for bit, whatever the split of the terms among the ranks
// and their order.  The accumulators of one place must have the same quantum on every rank
// (else kavoro::Exception on every rank).  Collective.
void sumExactly(kavoro::Accumulator* sums, int count, const QString& context);

} // namespace didodave
