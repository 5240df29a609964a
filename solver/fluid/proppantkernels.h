#pragma once
// Proppant and second-fluid transport through the pipe network: what a pipe carries in one
// flow step, how a joint applies its pending changes, and how proppant settles between the
// joints of a perforation cluster.  Everything here acts only with the wellbore flow
// container's proppant values (FlowContext::proppant); a pipe never takes more than half of
// the upstream joint's proppant or second fluid in one step.

#include "fluid/flowkernels.h"

namespace voduzavavedur {

namespace proppantkernels {

// The hindered-settling factor at volume fraction cp from the settling table (pairs of a
// dimensionless settling velocity and a volume fraction, ascending fraction): 1 with fewer
// than two points, the first or last factor outside the table, linear in between.
double hinderedFactor(const ProppantProperties& proppant, double cp);
// Stokes settling velocity (m/s, negative: sinking) of a grain in a fluid of density rho and
// viscosity mu; g 0 settles with 9.81 m/s2.
double settlingVelocity(const ProppantProperties& proppant, double gravity, double rho, double mu);

// The proppant m and second-fluid l (m3) a pipe moves into end 1 (negative: into end 2).
struct Transport {
    double proppant = 0.0;
    double fluid = 0.0;
};
// What pipe p carries in this step with its new flow rate; mu the pipe's viscosity and a its
// aperture before this pass's aperture update.
Transport pipeTransport(const Pipe& p, const FlowContext& c, double mu, double a);

// The apply step of the pressure update: the joint takes its pending proppant (and in the
// two-fluid mode second-fluid) change, or its group's averages.
void applyJointChanges(FJoint& j, const FlowContext& c);

// Joint body: applies the pending proppant changes of joints in active clusters (cluster
// proppant switch on; mode 1 gives joints on the path the cluster's bucket concentration).
void applyProppantChange(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c);
// Pipe body: proppant settles between cluster's joints from the higher- to the lower-pressure
// end; what a path joint gives up goes to handed (the calling thread's entry).
void settleProppantInClusters(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                              const Clust& cluster, kavoro::Accumulator& handed);

} // namespace proppantkernels

} // namespace voduzavavedur
