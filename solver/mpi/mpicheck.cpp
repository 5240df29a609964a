#include "mpi/mpicheck.h"

#include <QDebug>

#include <mpi.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace didodave {

namespace {

// qint64 travels as MPI_LONG_LONG_INT; the two must be the same C type.
static_assert(std::is_same_v<qint64, long long>, "qint64 must be long long to travel as MPI_LONG_LONG_INT");

[[noreturn]] void abortEveryRank(const QString& message, int code) {
    qCritical().noquote() << message;
    MPI_Abort(MPI_COMM_WORLD, code != 0 ? code : 1);
    // MPI_Abort does not return on a working MPI; end this process all the same.
    std::_Exit(EXIT_FAILURE);
}

MpiFailureHandler& currentHandler() {
    static MpiFailureHandler handler = nullptr;
    return handler;
}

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
    if (MpiFailureHandler handler = currentHandler()) handler(message, code);
    // A handler that returns would let the caller go on with undefined results.
    abortEveryRank(message, code);
}

qint64 sumOnRankZero(qint64 value, const QString& context) {
    long long total = 0;
    checkMpi(MPI_Reduce(&value, &total, 1, MPI_LONG_LONG_INT, MPI_SUM, 0, MPI_COMM_WORLD), "MPI_Reduce", context);
    return total;
}

bool everyRankSucceeded(bool mine, const QString& context) {
    const int local = mine ? 1 : 0;
    int everyone = 0;
    checkMpi(MPI_Allreduce(&local, &everyone, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD), "MPI_Allreduce", context);
    return everyone == 1;
}

void barrier(const QString& context) { checkMpi(MPI_Barrier(MPI_COMM_WORLD), "MPI_Barrier", context); }

} // namespace didodave
