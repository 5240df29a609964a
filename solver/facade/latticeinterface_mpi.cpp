// The facade's side of running one model over several MPI processes: the decomposition and
// its communicator, the four ghost exchanges with their failure path, and the identifiers
// that are the same on every process.
#include "facade/latticeinterface.h"

#include <algorithm>

#include "driver/iglobal.h"
#include "facade/modelfactory.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QDebug>

#include <mpi.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace voduzavavedur {

namespace {

// The model box dimensions in metres.
kavoro::DVect modelBoxMetres(const ModelData& data) {
    return units::Length.read(kavoro::DVect(data.length, data.width, data.height), data.useFieldUnits);
}

// Ends the whole MPI job; never returns.
[[noreturn]] void abortJob(int errorCode) {
    MPI_Abort(MPI_COMM_WORLD, errorCode);
    // MPI_Abort does not return on a working MPI; make sure this process ends all the same.
    std::_Exit(errorCode != 0 ? errorCode : EXIT_FAILURE);
}

} // namespace

void LatticeInterface::deleteDomainAndCommunicator() {
    // The communicator refers to the domain, so it goes first and never outlives it.
    delete mpiCommunicator_;
    mpiCommunicator_ = nullptr;
    delete mpiDomain_;
    mpiDomain_ = nullptr;
}

void LatticeInterface::deleteMpi() { deleteDomainAndCommunicator(); }

bool LatticeInterface::mpiOn() const { return mpiDomain_ && !decompositionHidden_ && mpiDomain_->isInitialized(); }

void LatticeInterface::createMPIDomainAndCommunicator(ModelData* data) {
    if (data->mpiDomain == QLatin1String("SimpleRectangularDomain")) {
        const kavoro::DVect box = modelBoxMetres(*data);
        // Replacing the domain takes its communicator with it: a communicator left behind would
        // point at the deleted domain.
        deleteDomainAndCommunicator();
        const bool automatic = domainSimple_.x() < 1 || domainSimple_.y() < 1 || domainSimple_.z() < 1;
        if (automatic) {
            if (ModelFactory::createAutoDomain)
                mpiDomain_ = ModelFactory::createAutoDomain(box.x(), box.y(), box.z());
        } else if (ModelFactory::createDomain) {
            mpiDomain_ = ModelFactory::createDomain(domainSimple_.x(), domainSimple_.y(), domainSimple_.z(), box.x(),
                                                    box.y(), box.z());
        }
        if (!mpiDomain_) {
            qDebug().noquote() << "mpiDomain invalid init. " << "\"no rectangular decomposition is available\"";
        } else if (!mpiDomain_->isInitialized()) {
            qDebug().noquote() << "mpiDomain invalid init. " << ('"' + mpiDomain_->statusText() + '"');
            deleteDomainAndCommunicator();
        }
        // Only rank 0 reports to the user.
        if (mpiDomain_ && mpiDomain_->rank() != 0 && output_) output_->setOutputActive(false);
    }
    const bool ghostNodes = data->mpiDomainCommunicator == QLatin1String("DomainInterCommunicatorGhostNodes");
    if (ghostNodes && mpiDomain_) {
        // A communicator made for an earlier set-up is replaced, not leaked.
        delete mpiCommunicator_;
        mpiCommunicator_ = nullptr;
        if (ModelFactory::createGhostCommunicator) mpiCommunicator_ = ModelFactory::createGhostCommunicator(mpiDomain_);
    }
    if (ghostNodes && mpiDomain_ && mpiCommunicator_) {
        if (mpiDomain_->rank() == 0) qDebug().noquote() << "mpiDomain and MPIDomainCommunicator  -- has been set.";
    } else {
        qDebug().noquote() << "mpiDomain and MPIDomainCommunicator  -- HAS NOT BEEN SET!";
    }
}

QString LatticeInterface::formatMpiErrorMsg(int errorCode, int callSite, const QString& label) const {
    int errorClass = 0;
    if (MPI_Error_class(errorCode, &errorClass) != MPI_SUCCESS) errorClass = -1;
    char errorString[MPI_MAX_ERROR_STRING + 1] = {};
    int length = 0;
    if (MPI_Error_string(errorCode, errorString, &length) != MPI_SUCCESS) length = 0;
    const QString text = QString::fromLatin1(errorString, qBound(0, length, int(MPI_MAX_ERROR_STRING)));
    const double time = global_ ? global_->simulationTime() : 0.0;
    const int rank = mpiDomain_ ? mpiDomain_->rank() : -1;
    return QStringLiteral("%1 tag=%2 rank=%3 time=%4 errorClass='%5' errorString='%6'")
        .arg(label)
        .arg(callSite)
        .arg(rank)
        .arg(time, 0, 'g', 6)
        .arg(errorClass)
        .arg(text);
}

template <class Exchange>
void LatticeInterface::runExchange(Exchange exchange, int callSite, const char* label, bool dumpMaps) {
    if (!mpiCommunicator_) return;
    try {
        (mpiCommunicator_->*exchange)();
    } catch (int errorCode) {
        if (dumpMaps) mpiCommunicator_->dumpFJMaps();
        const QString message = formatMpiErrorMsg(errorCode, callSite, QString::fromLatin1(label));
        qDebug().noquote() << message;
        abortJob(errorCode);
    }
}

void LatticeInterface::mpiBoundary() {
    if (mpiCommunicator_) mpiCommunicator_->boundary();
}

void LatticeInterface::mpiCommunicateNodeForces(int callSite) {
    runExchange(&IDomainInterComm::communicateNodeForces, callSite,
                "DomainCommGhost::communicateNodeForces() MPI_Recv: tag=3335", false);
}

void LatticeInterface::mpiStartNodeForces(int callSite) {
    runExchange(&IDomainInterComm::startNodeForces, callSite,
                "DomainCommGhost::startNodeForces() MPI_Irecv: tag=3335", false);
}

void LatticeInterface::mpiFinishNodeForces(int callSite) {
    runExchange(&IDomainInterComm::finishNodeForces, callSite,
                "DomainCommGhost::finishNodeForces() MPI_Waitall: tag=3335", false);
}

long long LatticeInterface::mpiFirstReceivedNode() const {
    return mpiCommunicator_ != nullptr ? mpiCommunicator_->firstReceivedNode() : std::numeric_limits<long long>::max();
}

void LatticeInterface::mpiCommunicateFJ(int callSite) {
    runExchange(&IDomainInterComm::communicateFJ, callSite, "DomainCommGhost::communicateFJ() MPI_Recv: tag=3435",
                true);
}

void LatticeInterface::mpiCommunicateFJPressure(int callSite) {
    runExchange(&IDomainInterComm::communicateFJPressure, callSite,
                "DomainCommGhost::communicateFJPressure() MPI_Recv: tag=3439", true);
}

void LatticeInterface::mpiCommunicateSB(int callSite) {
    runExchange(&IDomainInterComm::communicateSB, callSite, "DomainCommGhost::communicateSB() MPI_Recv: tag=1435",
                false);
}

void LatticeInterface::mpiCommunicateNodeSamples(int callSite) {
    runExchange(&IDomainInterComm::communicateNodeSamples, callSite,
                "DomainCommGhost::communicateNodeSamples() MPI_Recv: tag=3337", false);
}

void LatticeInterface::dumpFJCommMaps() {
    if (mpiCommunicator_) mpiCommunicator_->dumpFJMaps();
}

std::int64_t LatticeInterface::generateGlobalIDBasedOnPos(ModelData* data,
                                                          const kavoro::Vector3<double>& position) const {
    constexpr double kCells = 2000000.0;
    const kavoro::DVect box = modelBoxMetres(*data);
    const double L = box.x();
    const double W = box.y();
    const double H = box.z();
    const double x = position.x();
    const double y = position.y();
    const double z = position.z();
    // Written so that a NaN coordinate fails every comparison and lands outside.
    const bool inside = x >= -L && x <= 0.0 && y >= -W / 2.0 && y <= W / 2.0 && z >= -H && z <= 0.0;
    if (!inside) return -1;
    // A box of zero extent along an axis has one cell there; dividing by its zero cell size
    // would give no number at all.
    // A point on an upper face would get cell index kCells, which is cell 0 of the next row
    // or layer: the last cell holds the face instead, so ids never collide.
    auto cell = [](double offset, double extent) -> std::int64_t {
        if (!(extent > 0.0)) return 0;
        const auto index = static_cast<std::int64_t>(offset / (extent / kCells));
        return std::min<std::int64_t>(index, static_cast<std::int64_t>(kCells) - 1);
    };
    const std::int64_t ix = cell(x + L, L);
    const std::int64_t iy = cell(y + W / 2.0, W);
    const std::int64_t iz = cell(z + H, H);
    return ix + 2000000LL * iy + 4000000000000LL * iz;
}

} // namespace voduzavavedur
