/*
 * Runs collective operations over the world communicator and turns a failed MPI call into the end
 * of the job. The collective helpers hand their return codes to checkMpi, which builds the report
 * and passes it to the installed handler, then aborts if that handler is null or returns. Since
 * the helpers are collective, the ranks must call them in the same order with matching sizes;
 * where a helper branches or throws after an exchange, it decides from data the ranks share, so
 * they stay in step. State kept between calls is the handler, which has no lock, and a per-thread
 * scratch buffer in sumExactly.
 */
#include "mpi/mpicheck.h"

#include <QDebug>

#include <mpi.h>

#include "ostrel005_64/exception.h"
#include "pelmar005_64/accumulator.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cstdlib>
#include <type_traits>

namespace didodave {

// Defined out of line so that compilers using a key function emit the class's vtable and type
// information in this object alone.
DecompositionError::~DecompositionError() = default;

namespace {

// qint64 travels as MPI_LONG_LONG_INT; the two must be the same C type.
static_assert(std::is_same_v<qint64, long long>, "qint64 must be long long to travel as MPI_LONG_LONG_INT");

[[noreturn]] void abortEveryRank(const QString& message, int code) {
    qCritical().noquote() << message;
    // A code of 0 would report success to the launcher, so it becomes 1.
    MPI_Abort(MPI_COMM_WORLD, code != 0 ? code : 1);
    // MPI_Abort does not return on a working MPI; end this process all the same.
    std::_Exit(EXIT_FAILURE);
}

// The static sits inside a function so that it is ready on first use, even from another file's
// static initialisers. Null stands for the default, which is to abort.
MpiFailureHandler& currentHandler() {
    static MpiFailureHandler handler = nullptr;
    return handler;
}

// MPI_Initialized and MPI_Finalized may be called at any time, MPI_Comm_rank only between the two
// states, hence the order. The codes are tested here and not through checkMpi, because checkMpi
// itself reaches this function while it builds its report and would recurse.
int worldRankOrMinusOne() {
    int initialised = 0;
    int finalised = 0;
    if (MPI_Initialized(&initialised) != MPI_SUCCESS || !initialised) return -1;
    if (MPI_Finalized(&finalised) != MPI_SUCCESS || finalised) return -1;
    int rank = -1;
    if (MPI_Comm_rank(MPI_COMM_WORLD, &rank) != MPI_SUCCESS) return -1;
    return rank;
}

} // namespace

MpiFailureHandler setMpiFailureHandler(MpiFailureHandler handler) {
    const MpiFailureHandler previous = currentHandler();
    currentHandler() = handler;
    return previous;
}

QString mpiFailureText(int code, const char* call, const QString& context) {
    int errorClass = -1;
    if (MPI_Error_class(code, &errorClass) != MPI_SUCCESS) errorClass = -1;
    // The extra zeroed byte and the clamp below keep the text within the buffer whatever length
    // comes back.
    char text[MPI_MAX_ERROR_STRING + 1] = {};
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
    length = std::clamp(length, 0, int(MPI_MAX_ERROR_STRING));
    const QString described = length > 0 ? QString::fromLatin1(text, length) : QStringLiteral("unknown error");
    return QStringLiteral("MPI error on rank %1: %2 failed while %3 (code %4, class %5): %6")
        .arg(worldRankOrMinusOne())
        .arg(QLatin1String(call), context)
        .arg(code)
        .arg(errorClass)
        .arg(described);
}

void checkMpi(int code, const char* call, const QString& context) {
    if (code == MPI_SUCCESS) return;
    const QString message = mpiFailureText(code, call, context);
    // A handler leaves by throwing; the exception then passes through the helper that made the
    // call to that helper's caller.
    if (MpiFailureHandler handler = currentHandler()) handler(message, code);
    // A handler that returns would let the caller go on with undefined results.
    abortEveryRank(message, code);
}

qint64 sumOnRankZero(qint64 value, const QString& context) {
    // MPI_Reduce writes the total on rank 0 alone, so this initial 0 is what the other ranks
    // return.
    long long total = 0;
    checkMpi(MPI_Reduce(&value, &total, 1, MPI_LONG_LONG_INT, MPI_SUM, 0, MPI_COMM_WORLD), "MPI_Reduce", context);
    return total;
}

bool everyRankSucceeded(bool mine, const QString& context) {
    // The minimum of zeros and ones is a logical and: 1, 1, 0 gives 0, so one failed rank makes
    // the answer false everywhere.
    const int local = mine ? 1 : 0;
    int everyone = 0;
    checkMpi(MPI_Allreduce(&local, &everyone, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD), "MPI_Allreduce", context);
    return everyone == 1;
}

QString firstFailure(const QString& mine, const QString& context) {
    int rank = 0;
    checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank", context);
    // INT_MAX means "no failure here" and loses to any real rank. With failures on ranks 1 and 3
    // of four, the candidates are INT_MAX, 1, INT_MAX, 3 and the minimum picks rank 1.
    const int candidate = mine.isEmpty() ? INT_MAX : rank;
    int first = INT_MAX;
    checkMpi(MPI_Allreduce(&candidate, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD), "MPI_Allreduce", context);
    // The ranks hold the same minimum, so they either all return here or all go on to the
    // broadcasts.
    if (first == INT_MAX) return {};
    QByteArray text = first == rank ? mine.toUtf8() : QByteArray();
    // The length counts UTF-8 bytes, not characters, and must travel first: the receivers need it
    // to size their buffers before the text arrives.
    int length = static_cast<int>(text.size());
    checkMpi(MPI_Bcast(&length, 1, MPI_INT, first, MPI_COMM_WORLD), "MPI_Bcast", context);
    text.resize(length);
    checkMpi(MPI_Bcast(text.data(), length, MPI_CHAR, first, MPI_COMM_WORLD), "MPI_Bcast", context);
    return QString::fromUtf8(text);
}

namespace {

template <class Item>
void sumPiecesInPlace(std::vector<Item>& values, MPI_Datatype type, const QString& context) {
    // 2^30 items stay below INT_MAX, the limit of an MPI count. A vector of 2^30 + 5 items takes
    // two calls, of 2^30 and 5 items; an empty one takes none, so vectors of unequal length could
    // leave ranks making different numbers of calls.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    for (std::size_t first = 0; first < values.size(); first += kPiece) {
        const std::size_t count = std::min(kPiece, values.size() - first);
        checkMpi(MPI_Allreduce(MPI_IN_PLACE, values.data() + first, static_cast<int>(count), type, MPI_SUM,
                               MPI_COMM_WORLD),
                 "MPI_Allreduce", context);
    }
}

} // namespace

void sumInPlace(std::vector<std::int64_t>& values, const QString& context) {
    sumPiecesInPlace(values, MPI_INT64_T, context);
}

// The addition is done in 16 bits, so the total at each place over the ranks has to stay within
// 65535.
void sumInPlace(std::vector<std::uint16_t>& values, const QString& context) {
    sumPiecesInPlace(values, MPI_UINT16_T, context);
}

double maximumOverRanks(double value, const QString& context) {
    double all = value;
    checkMpi(MPI_Allreduce(&value, &all, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce", context);
    return all;
}

double minimumOverRanks(double value, const QString& context) {
    double all = value;
    checkMpi(MPI_Allreduce(&value, &all, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD), "MPI_Allreduce", context);
    return all;
}

void barrier(const QString& context) { checkMpi(MPI_Barrier(MPI_COMM_WORLD), "MPI_Barrier", context); }

namespace {

// Gathers the counts first, then the items, because MPI_Allgatherv needs each rank's count and
// offset on every rank.
template <class Item>
std::vector<Item> allGatheredAs(const std::vector<Item>& mine, MPI_Datatype type, const QString& context,
                                std::vector<int>* offsetsOut) {
    int size = 0;
    checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size", context);
    // Each rank's count is below INT_MAX, or the rank says so with -1.
    const int count = mine.size() <= static_cast<std::size_t>(INT_MAX) ? static_cast<int>(mine.size()) : -1;
    std::vector<int> counts(static_cast<std::size_t>(size), 0);
    checkMpi(MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD), "MPI_Allgather", context);
    std::vector<int> offsets(static_cast<std::size_t>(size) + 1, 0);
    long long total = 0;
    bool fits = true;
    for (int r = 0; r < size; ++r) {
        // The running total is 64-bit and the offset is capped, so the cast stays in range even
        // when the total is too large, a case that throws below. Counts 3, 0, 2 give offsets 0, 3,
        // 3 and a final 5.
        offsets[static_cast<std::size_t>(r)] = static_cast<int>(std::min<long long>(total, INT_MAX));
        const int c = counts[static_cast<std::size_t>(r)];
        fits = fits && c >= 0;
        total += std::max(c, 0);
    }
    fits = fits && total <= INT_MAX;
    // Decided from the gathered counts, which are the same everywhere, so the ranks throw together
    // and none is left waiting in MPI_Allgatherv.
    if (!fits) throw kavoro::Exception(QStringLiteral("Too many items to gather while %1").arg(context));
    offsets.back() = static_cast<int>(total);
    std::vector<Item> all(static_cast<std::size_t>(total));
    if (total > 0)
        checkMpi(MPI_Allgatherv(mine.data(), count, type, all.data(), counts.data(), offsets.data(), type,
                                MPI_COMM_WORLD),
                 "MPI_Allgatherv", context);
    // Moved out only now, since the gather above still reads the offsets. After a throw the
    // caller's vector is untouched.
    if (offsetsOut != nullptr) *offsetsOut = std::move(offsets);
    return all;
}

} // namespace

std::vector<int> allGathered(const std::vector<int>& mine, const QString& context, std::vector<int>* offsets) {
    return allGatheredAs(mine, MPI_INT, context, offsets);
}

std::vector<qint64> allGathered(const std::vector<qint64>& mine, const QString& context, std::vector<int>* offsets) {
    static_assert(sizeof(qint64) == sizeof(long long));
    return allGatheredAs(mine, MPI_LONG_LONG_INT, context, offsets);
}

void sumExactly(kavoro::Accumulator* sums, int count, const QString& context) {
    // Returns without communicating, so count has to agree between the ranks.
    if (count <= 0) return;
    int size = 0;
    checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size", context);
    // Each sum travels as its two raw words and its quantum; every rank adds the same parts in
    // rank order, so every rank makes the same sum, saturation included.
    constexpr std::size_t kWords = 3;
    const auto n = static_cast<std::size_t>(count);
    // Dividing the limit avoids the overflow that multiplying n could cause. On 4 ranks the most
    // sums allowed is 2147483647 / 3 / 4 = 178956970.
    if (n > static_cast<std::size_t>(INT_MAX) / kWords / static_cast<std::size_t>(size))
        throw kavoro::Exception(QStringLiteral("Too many sums to add over the processes while %1").arg(context));
    // Scratch of the calling thread, kept between calls: the wellbore sums its cluster
    // pressures every fluid sub-step.
    thread_local std::vector<long long> mine, all;
    mine.resize(kWords * n);
    for (std::size_t i = 0; i < n; ++i) {
        mine[kWords * i] = sums[i].rawHigh();
        // The low word crosses as a signed number and is cast back to unsigned on arrival; the
        // bits are unchanged.
        mine[kWords * i + 1] = static_cast<long long>(sums[i].rawLow());
        mine[kWords * i + 2] = sums[i].shift();
    }
    all.resize(mine.size() * static_cast<std::size_t>(size));
    checkMpi(MPI_Allgather(mine.data(), static_cast<int>(mine.size()), MPI_LONG_LONG_INT, all.data(),
                           static_cast<int>(mine.size()), MPI_LONG_LONG_INT, MPI_COMM_WORLD),
             "MPI_Allgather", context);
    for (std::size_t i = 0; i < n; ++i) {
        // The copy supplies this place's quantum, and its value is then zeroed because this rank's
        // own part comes back among the gathered ones and would count twice.
        kavoro::Accumulator total = sums[i];
        total.setRaw(0, 0);
        for (std::size_t r = 0; r < static_cast<std::size_t>(size); ++r) {
            // Parts lie by rank, then by place: with n = 2, rank 1's place 1 starts at word (1 * 2
            // + 1) * 3 = 9.
            const long long* part = &all[(r * n + i) * kWords];
            // If quanta differ at a place, each rank finds one unlike its own, so all of them
            // throw at the same place. The sums before it have already been replaced by their
            // totals.
            if (part[2] != total.shift())
                throw kavoro::Exception(QStringLiteral("Sums of different quanta (2^-%1 and 2^-%2) met while %3")
                                            .arg(total.shift())
                                            .arg(part[2])
                                            .arg(context));
            kavoro::Accumulator term = total;
            term.setRaw(part[0], static_cast<std::uint64_t>(part[1]));
            total.accumulate(term);
        }
        sums[i] = total;
    }
}

// Each rank gathers the same candidates and runs the same choice on them, so the ranks agree on
// one taker without a second exchange.
NearestChoice takesNearestOverRanks(double distance, std::int64_t id, bool takes, const QString& context) {
    // Three 8-byte fields leave no padding, so the struct can be sent as plain bytes; the flag is
    // 64 bits wide for that reason.
    struct Candidate {
        double distance;
        std::int64_t id;
        std::int64_t takes;
    };
    static_assert(sizeof(Candidate) == 24, "a candidate is 24 bytes on the wire");
    int rank = 0, size = 1;
    checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank", context);
    checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size", context);
    const Candidate mine{distance, id, takes ? 1 : 0};
    std::vector<Candidate> all(static_cast<std::size_t>(size));
    checkMpi(MPI_Allgather(&mine, sizeof mine, MPI_BYTE, all.data(), sizeof mine, MPI_BYTE, MPI_COMM_WORLD),
             "MPI_Allgather", context);
    int best = -1;
    // Equal distances are settled by the lower id. The comparison is strict, so among identical
    // candidates the lowest rank stays best.
    const auto nearer = [](const Candidate& a, const Candidate& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.id < b.id);
    };
    for (int r = 0; r < size; ++r) {
        const Candidate& c = all[static_cast<std::size_t>(r)];
        // Written as a negated "less than" so that NaN is skipped along with infinity; a rank with
        // nothing to offer can pass either.
        if (!(c.distance < std::numeric_limits<double>::infinity())) continue;
        if (best < 0 || nearer(c, all[static_cast<std::size_t>(best)])) best = r;
    }
    if (best < 0) return NearestChoice{};
    const Candidate nearest = all[static_cast<std::size_t>(best)];
    // Of the ranks that hold the nearest candidate, the one to take it, else the lowest.
    int taker = -1;
    // If ranks 0 and 2 both hold distance 2.0 with id 7 and only rank 2 has takes set, rank 2 is
    // the taker; if neither has, it falls to rank 0.
    for (int r = 0; r < size && taker < 0; ++r) {
        const Candidate& c = all[static_cast<std::size_t>(r)];
        if (c.distance == nearest.distance && c.id == nearest.id && c.takes != 0) taker = r;
    }
    if (taker < 0) taker = best;
    return NearestChoice{true, taker == rank};
}

} // namespace didodave
