// The matrix-flow and heat-conduction sub-steps of the main cycle loop, their set-up at model
// initialisation and the clocks they keep on the lattice.

#include "driver/global.h"

#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"

#include <algorithm>

#include <mpi.h>

namespace voduzavavedur {

namespace {

// A matrix sub-step spans at most this many fluid steps, so that the matrix keeps pace with
// the fracture fluid it exchanges with.
constexpr double kMatrixStepsPerFluidStep = 10.0;

// Under a decomposition every process must take the same sub-steps, as each sub-step
// exchanges its node sums with the neighbours: the step length and the clock become the
// smallest over the processes (a step computed on one process's part of the springs would
// differ).  Collective under a decomposition; nothing in one process.
void equaliseClock(double& step, double& clock, const char* what) {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn()) return;
    double local[2] = {step, clock};
    double smallest[2] = {0.0, 0.0};
    didodave::checkMpi(MPI_Allreduce(local, smallest, 2, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD), "MPI_Allreduce",
                       QStringLiteral("equalising the %1 step").arg(QLatin1String(what)));
    step = smallest[0];
    clock = smallest[1];
}

} // namespace

double Global::matrixFlowTime() const { return lattice_ ? lattice_->matrixFlowTime() : 0.0; }
void Global::setMatrixFlowTime(double time) {
    if (lattice_) lattice_->setMatrixFlowTime(time);
}
double Global::matrixFlowTimestep() const { return lattice_ ? lattice_->matrixFlowTimestep() : 0.0; }
void Global::setMatrixFlowTimestep(double dt) {
    if (lattice_) lattice_->setMatrixFlowTimestep(dt);
}
double Global::thermalTime() const { return lattice_ ? lattice_->thermalTime() : 0.0; }
void Global::setThermalTime(double time) {
    if (lattice_) lattice_->setThermalTime(time);
}
double Global::thermalTimestep() const { return lattice_ ? lattice_->thermalTimestep() : 0.0; }
void Global::setThermalTimestep(double dt) {
    if (lattice_) lattice_->setThermalTimestep(dt);
}

bool Global::runMatrixFlowSubSteps(double time, double dt) {
    Lattice& lattice = *lattice_;
    // A model built without the matrix-flow option has no step yet: it gets one on first use.
    if (!(lattice.matrixFlowTimestep() > 0.0)) lattice.updateMatrixFlowTimestep(*this);
    double step = std::min(lattice.matrixFlowTimestep(), kMatrixStepsPerFluidStep * dt);
    double clock = lattice.matrixFlowTime();
    equaliseClock(step, clock, "matrix-flow");
    if (!(step > 0.0)) return true;  // no fluid time to cover
    bool going = true;
    while (clock < time) {
        lattice.matrixFlowStep(*this, step);
        clock += step;
        if (!LatticeInterface::pollGuiEvents()) {
            going = false;
            break;
        }
    }
    lattice.setMatrixFlowTime(clock);
    return going;
}

void Global::runHeatConduction() {
    Lattice& lattice = *lattice_;
    // A model built without the thermal option has no step yet: it gets one on first use, and
    // its clock starts now.
    if (!(lattice.thermalTimestep() > 0.0)) {
        lattice.computeThermalTimestep();
        lattice.setThermalTime(values_.simulationTime);
    }
    double step = lattice.thermalTimestep();
    double clock = lattice.thermalTime();
    equaliseClock(step, clock, "heat-conduction");
    lattice.setThermalTimestep(step);
    lattice.setThermalTime(clock);
    while (values_.simulationTime > lattice.thermalTime()) {
        lattice.heatConductionStep();
        lattice.setThermalTime(lattice.thermalTime() + lattice.thermalTimestep());
    }
}

void Global::setUpHeatConduction() {
    Lattice& lattice = *lattice_;
    lattice.setInitialRockTemperature(*this);
    lattice.computeThermalTimestep();
    lattice.setThermalTime(values_.simulationTime);
}

} // namespace voduzavavedur
