/*
 * Turns a statistical set into joints on lattice springs: draw a plane, collect the springs it
 * cuts, then give them a joint record at once or disc by disc. addStatisticalJointSet drives the
 * rectangle and disc insertion, and both start from collectPlaneCrossings and count cuts for the
 * node ratio. Springs get their joint through putJoint, which may hold them back for placePending.
 * The crossing, candidate, pending and grid buffers are members reused from joint to joint, so an
 * inserter works on one joint at a time. In a decomposed build, random draws and MPI calls must
 * run in the same order on every process.
 */
#include "lattice-build/statisticaljoints.h"

#include "driver/global.h"
#include "geometry/exclusion.h"
#include "facade/latticeinterface.h"
#include "geometry/util.h"
#include "lattice-build/jointpass.h"
#include "lattice-build/jointproperties.h"
#include "lattice/inputconversion.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <algorithm>
#include <cmath>

#include <mpi.h>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Below this azimuth (degrees) the world frame is not turned.
using geometry::kNoRotation;
// Discs tried per joint before the area ratio is given up.
constexpr int kMaxDiscAttempts = 500;
// Generated joints between two cancel checks.
constexpr int kCancelInterval = 100;
// Area ratios at or below this place discs without recording them.
constexpr double kRecordedAreaRatio = 1e-4;
// Cells of the plane grid along one axis at most, whatever the spread of the candidates.
constexpr double kMaxPlaneCells = 1024.0;

// Makes a new draw at each call, so a caller that needs the same value twice must keep the result.
double feetOrMetres(const Distribution& d, bool fieldUnits) {
    return fieldUnits ? d.ranValueIn(feetToMeters) : d.ranValue();
}

} // namespace

// The list of model sets is held by reference, like the pass, so it too must outlive the inserter.
StatisticalJointInserter::StatisticalJointInserter(JointPass& pass, bool latticeBuild, bool reporting,
                                                   const std::vector<JointSet*>& modelSets)
    : pass_(pass), latticeBuild_(latticeBuild), reporting_(reporting), modelSets_(modelSets) {}

// Works in one of two ways: a set without single joints generates its stack here, and a set with
// them only recurses, once per single joint. The distributions are copied first, so turning the
// dip direction into the model frame leaves the set itself unchanged. Joints placed before a
// cancel stay in the lattice and in generated.
void StatisticalJointInserter::addStatisticalJointSet(JointSetStat& set, int totalJoints, int setIndex,
                                                      std::vector<JointSetStat>& generated, int jointIndex) {
    const bool fu = pass_.fieldUnits;
    DVect p0 = units::Length.read(set.referencePoint, fu);
    const Distribution dipAngle = set.dipAngle;
    Distribution dipDirection = set.dipDirection;
    const Distribution spacing = set.spacing;
    const Distribution areaRatio = set.areaRatio;
    const Distribution radius = set.radius;

    // Brings a set given in world coordinates into the model frame. The point is turned before the
    // model's reference point is subtracted; in the other order the offset would be turned too.
    // With an azimuth of 30 degrees, a mean dip direction of 120 becomes 90.
    if (set.usesGlobalCoordinate) {
        const double azimuth = pass_.model.azimuth;
        if (azimuth > kNoRotation) {
            dipDirection.setValue(dipDirection.val() - azimuth);
            const double turn = azimuth * units::kRadiansPerDegree;
            Util::rotateZ(std::sin(turn), std::cos(turn), p0, false);
        }
        p0 -= units::Length.read(pass_.model.referencePoint, fu);
    }

    if (set.number != 0 && set.singleJoints.empty()) {
        const DVect meanNormal =
            Global::dipDDToNormal(dipAngle.val() * units::kRadiansPerDegree,
                                  dipDirection.val() * units::kRadiansPerDegree);
        // The first joint lies half the stack behind the reference point.
        const double firstSpacing = feetOrMetres(spacing, fu);
        // With 5 joints the stack starts floor(2.5) = 2 spacings behind p0, with 4 joints also 2,
        // and a single joint sits on p0 itself. One drawn spacing is used for the whole setback,
        // while the steps between joints are drawn separately.
        DVect p = p0 - meanNormal * (std::floor(set.number * 0.5) * firstSpacing);
        const std::string label = set.label.toLatin1().toStdString();
        const double length = units::Length.read(set.length, fu);
        const double width = units::Length.read(set.width, fu);
        int reported = 0;
        for (int j = 1; j <= set.number; ++j) {
            if (j % kCancelInterval == 0 && !JointPass::checkGuiEvents())
                throw kavoro::Exception(QStringLiteral("Cancel by user"));
            // The facade is sent increments, not totals. With totalJoints 200, joint 1 gives 0 and
            // sends nothing, and joint 2 gives 1 and sends 1. Since reported restarts at 0 in each
            // call, a set contributes only its own share of the total.
            const int percent = static_cast<int>(std::floor(double(j) / double(totalJoints) * 100.0));
            if (percent > reported && reporting_) {
                pass_.progress(percent - reported, QString());
                reported = percent;
            }
            const double dip = dipAngle.ranValue();
            const double dd = dipDirection.ranValue();
            const DVect n = Global::dipDDToNormal(dip * units::kRadiansPerDegree, dd * units::kRadiansPerDegree);
            double friction = 0.0, tensile = 0.0, cohesion = 0.0;
            set.strengthProperties(&friction, &tensile, &cohesion, fu);
            // A set of one joint takes the number its caller passed, which is how single joints of
            // one set, each inserted by its own call, stay distinct. Larger sets number their
            // joints from 0.
            const int jointNumber = set.number <= 1 ? jointIndex : j - 1;
            JointProp* joint = pass_.makeJointRecord(n, friction, cohesion, tensile, setIndex, set, label,
                                                     static_cast<std::uint32_t>(jointNumber));
            pass_.tagJointSet(*joint, setIndex);
            if (set.jointShape != JointSetStat::Circular) {
                insertRectangularJoint(p, n, length, width, joint, generated, set, dip, dd);
            } else {
                const double ratio = areaRatio.ranValue();
                insertDiskJoint(p, n, radius, ratio, joint, generated, set, dip, dd);
            }
            // The step follows the mean normal, not the drawn normal n, so scatter in orientation
            // tilts the joints without bending the stack.
            p += meanNormal * feetOrMetres(spacing, fu);
        }
    }

    for (std::size_t i = 0; i < set.singleJoints.size(); ++i) {
        JointSetStat& single = set.singleJoints[i];
        if (reporting_)
            pass_.progress(kavoro::IKernelOutput::ProgressBegin,
                           QStringLiteral("Processing joint set %1, joint %2 ...").arg(setIndex + 1).arg(i + 1));
        // A single joint given without an aperture takes the set's (its first single joint's).
        if (single.getAperture().val() == 0.0) single.aperture = set.getAperture();
        if (!JointPass::checkGuiEvents()) throw kavoro::Exception(QStringLiteral("Cancel by user"));
        // The set's flag replaces the single joint's own, because passesSeamFilter applies one
        // flag to the whole list of ids.
        single.excludeSeams = set.excludeSeams;
        single.seamIds.append(set.seamIds);
        addStatisticalJointSet(single, totalJoints, setIndex, generated, static_cast<int>(i));
    }
}

// Asks the cell search for springs near the plane, then keeps those that truly cross it. The
// result stays in crossing_ until the next call. The search buffer pass_.candidates is a different
// list from the disc candidates_.
void StatisticalJointInserter::collectPlaneCrossings(const DVect& centre, const DVect& normal, const DVect* lo,
                                                     const DVect* hi, const JointSetStat& set) {
    std::vector<SpringData*>& found = pass_.candidates;
    if (lo != nullptr) pass_.search.collectNearPlane(centre, normal, *lo, *hi, found);
    else pass_.search.collectNearPlane(centre, normal, found);
    crossing_.clear();
    const NodeArray& nodes = pass_.nodes;
    for (SpringData* spring : found) {
        const DVect& a = nodes[spring->end1()]->position();
        const DVect& b = nodes[spring->end2()]->position();
        // The signed distances of the two ends must have opposite signs: 0.3 and -0.2 give -0.06
        // and pass, while an end exactly on the plane gives 0 and fails. The negated comparison
        // also drops a NaN product.
        if (!((a - centre).dot(normal) * (b - centre).dot(normal) < 0.0)) continue;
        if (!passesSeamFilter((a + b) * 0.5, set)) continue;
        crossing_.push_back(spring);
    }
    // Apertures are drawn spring by spring, so the springs are visited in list order.
    JointSpringSearch::sortInListOrder(crossing_);
}

// Relies on the insert method having restarted the marks and zeroed both counters for the current
// joint. The own count is kept only when this process sets up part of a decomposed model, since
// only setNodeRatio's sum needs it.
void StatisticalJointInserter::countCut(SpringData& spring) {
    pass_.marks.mark(*pass_.nodes[spring.end1()]);
    pass_.marks.mark(*pass_.nodes[spring.end2()]);
    ++cutSprings_;
    if (const IMPIDomain* domain = latticeBuild_ ? LatticeInterface::ownBoxSetUpDomain() : nullptr)
        ownCutSprings_ += JointPass::countedHere(*domain, pass_.nodes[spring.end1()]->position());
}

// Must run after the cut springs of the joint have been counted. Outside the lattice build it
// returns before any MPI call, leaving candidatesAnywhere with this process's own answer.
void StatisticalJointInserter::setNodeRatio(JointProp* joint, bool* candidatesAnywhere) const {
    if (candidatesAnywhere != nullptr) *candidatesAnywhere = !candidates_.empty();
    if (!latticeBuild_) {
        joint->nodeRatio = -1.0;
        return;
    }
    double marked = double(pass_.marks.count());
    double cut = double(cutSprings_);
    if (const IMPIDomain* domain = LatticeInterface::ownBoxSetUpDomain()) {
        // Every process places every joint, in the same order, and meets this sum for each.
        double mine[3] = {0.0, double(ownCutSprings_), candidates_.empty() ? 0.0 : 1.0};
        for (const Node* node : pass_.marks.marked()) mine[0] += JointPass::countedHere(*domain, node->position());
        double whole[3] = {0.0, 0.0, 0.0};
        didodave::checkMpi(MPI_Allreduce(mine, whole, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("counting the springs a joint cuts"));
        marked = whole[0];
        cut = whole[1];
        if (candidatesAnywhere != nullptr) *candidatesAnywhere = whole[2] > 0.0;
    }
    // Compares the marked nodes with the two ends per cut spring: 4 cut springs with 6 marked
    // nodes give 6 / 8 = 0.75, times the factor. The more springs share nodes, the lower the
    // ratio. A joint that cuts nothing gets 1, without the factor, which also avoids dividing by
    // zero.
    joint->nodeRatio = cut > 0.0 ? marked / (2.0 * cut) * pass_.nodeRatioFactor : 1.0;
}

double StatisticalJointInserter::drawAperture(const JointSetStat& set) const {
    return pass_.fieldUnits ? set.getAperture().ranValueIn(inchesToMetres) : set.getAperture().ranValue();
}

namespace {

// True when the apertures of set are drawn at random by a process that sets up its own part of
// a decomposed model.
bool drawsForWholeModel(bool latticeBuild, const JointSetStat& set) {
    // putJoint and placePending both ask this question with the same set, so springs held back by
    // the one are picked up by the other. If the two conditions differed, springs could stay in
    // pending_ without a joint.
    return latticeBuild && set.getAperture().stdDev() > 0.0 && LatticeInterface::ownBoxSetUpDomain() != nullptr;
}

} // namespace

// A spring that is held back still reports its old joint, or none, until placePending runs.
// Callers therefore call placePending before they look at the same springs again.
void StatisticalJointInserter::putJoint(SpringData& spring, JointProp* joint, const JointSetStat& set) {
    if (drawsForWholeModel(latticeBuild_, set)) {
        pending_.push_back(&spring);
        return;
    }
    giveJoint(spring, joint, set, drawAperture(set));
}

void StatisticalJointInserter::giveJoint(SpringData& spring, JointProp* joint, const JointSetStat& set,
                                         double aperture) const {
    const bool fu = pass_.fieldUnits;
    spring.setJoint(joint, aperture, jointStiffnessToSI(set.normalStiffness, fu),
                    jointStiffnessToSI(set.shearStiffness, fu), set.crackInitialization,
                    jointApertureToSI(set.gap, fu), set.impermeable, set.excludeFromSubLatticeCreation);
}

// Runs in three steps: gather the ids of the springs taken on any process, draw one aperture per
// id in ascending order, then look up the local springs. It depends on an id naming the same
// spring on every process. A process with nothing pending must still take part, both in the
// gathering and in the draws.
void StatisticalJointInserter::placePending(JointProp* joint, const JointSetStat& set) {
    if (!drawsForWholeModel(latticeBuild_, set)) return;
    const IMPIDomain& domain = *LatticeInterface::ownBoxSetUpDomain();
    // Each spring is counted by the process that counts its first end, which holds the spring
    // and takes it as every other process holding it does.
    std::vector<qint64> own;
    for (const SpringData* spring : pending_)
        if (JointPass::countedHere(domain, pass_.nodes[spring->end1()]->position()))
            own.push_back(static_cast<qint64>(spring->getId()));
    std::vector<qint64> whole = didodave::allGathered(own, QStringLiteral("ordering the springs a joint takes"));
    std::sort(whole.begin(), whole.end());
    std::vector<double> apertures(whole.size());
    // The whole list is drawn, not just the local springs, so that the random generators stay in
    // step. For ids 4, 9 and 15, a process holding 9 and 15 draws three values and uses the second
    // and third.
    for (double& aperture : apertures) aperture = drawAperture(set);
    for (SpringData* spring : pending_) {
        const auto at = std::lower_bound(whole.begin(), whole.end(), static_cast<qint64>(spring->getId()));
        if (at == whole.end() || *at != static_cast<qint64>(spring->getId()))
            throw kavoro::Exception(QStringLiteral("A spring a joint takes is counted by no process"));
        giveJoint(*spring, joint, set, apertures[static_cast<std::size_t>(at - whole.begin())]);
    }
    pending_.clear();
}

bool StatisticalJointInserter::farApart(const JointProp& a, const JointProp& b) const {
    // The absolute value makes opposite normals count as the same plane, so the angle lies between
    // 0 and a right angle. The cap at 1 keeps rounding in the dot product from sending acos
    // outside its domain, where it returns NaN. The tolerance is compared in radians.
    return std::acos(std::min(1.0, std::fabs(a.normal.dot(b.normal)))) >= pass_.angleTolerance;
}

// An index outside the list, or an empty entry, gives 0. In the takeover test of insertDiskJoint,
// such a joint can never win a spring and loses to any joint whose set has a positive mean
// aperture.
double StatisticalJointInserter::meanApertureOfSet(const JointProp& joint) const {
    const auto index = static_cast<std::size_t>(joint.jointNumber);
    if (joint.jointNumber < 0 || index >= modelSets_.size() || modelSets_[index] == nullptr) return 0.0;
    return modelSets_[index]->getAperture().val();
}

// Narrows the search in two stages: the corners' bounding box limits which springs are fetched,
// then the point where each spring meets the plane is tested against the rectangle itself. Unlike
// a disc, a rectangle never takes a spring over from another joint.
void StatisticalJointInserter::insertRectangularJoint(const DVect& centre, const DVect& normal, double length,
                                                      double width, JointProp* joint,
                                                      std::vector<JointSetStat>& generated, const JointSetStat& set,
                                                      double dip, double dipDirection) {
    const std::vector<DVect> corners = Util::calculateRectangleVertices(
        length, width, centre, dip * units::kRadiansPerDegree, dipDirection * units::kRadiansPerDegree);
    pass_.marks.startJoint(pass_.nodes);
    cutSprings_ = 0;
    ownCutSprings_ = 0;
    DVect lo = corners[0], hi = corners[0];
    for (const DVect& c : corners)
        for (std::size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    collectPlaneCrossings(centre, normal, &lo, &hi, set);
    const NodeArray& nodes = pass_.nodes;
    for (SpringData* spring : crossing_) {
        const DVect& a = nodes[spring->end1()]->position();
        const DVect& b = nodes[spring->end2()]->position();
        DVect d = b - a;
        const double len = d.mag();
        if (len != 0.0) d /= len;
        double t = 0.0;
        // Since d is a unit vector from a to b, t is a distance measured from b and is negative
        // for a point between the ends. With a at 0, b at 2 and the plane at 0.5, t is -1.5.
        if (!Util::linePlaneIntersect(centre, normal, b, d, t)) continue;
        if (!Util::pointRectangleIntersect(b + d * t, corners)) continue;
        JointProp* old = spring->joint();
        // A spring held by another joint keeps it and is not counted as cut; it is only flagged
        // when the two planes differ by at least the tolerance.
        if (old != nullptr && old != joint) {
            if (farApart(*old, *joint)) spring->addFlags(springflags::kSkipMech);
            continue;
        }
        countCut(*spring);
        // A spring that already carries this joint was counted just above but gets no second
        // aperture.
        if (old == nullptr) putJoint(*spring, joint, set);
    }
    // This call and the next can both be collective, so a process whose part the rectangle misses
    // must reach them too. An early return on an empty crossing_ would leave the other processes
    // waiting.
    placePending(joint, set);
    setNodeRatio(joint);
    if (!latticeBuild_) return;
    recordGeneratedJoint(centre, generated, set, pass_.fieldUnits, dip, dipDirection);
}

// Works in two phases. The first goes over all springs the plane cuts, counts them for the node
// ratio and, for a nonzero mean radius, files them as candidates. The second tries discs on those
// candidates until the area ratio is met. The node ratio therefore describes the whole plane, not
// the part the discs cover.
void StatisticalJointInserter::insertDiskJoint(const DVect& centre, const DVect& normal, const Distribution& radius,
                                               double areaRatio, JointProp* joint,
                                               std::vector<JointSetStat>& generated, const JointSetStat& set,
                                               double dip, double dipDirection) {
    pass_.marks.startJoint(pass_.nodes);
    cutSprings_ = 0;
    ownCutSprings_ = 0;
    candidates_.clear();
    const double meanRadius = radius.val();
    collectPlaneCrossings(centre, normal, nullptr, nullptr, set);
    const NodeArray& nodes = pass_.nodes;
    for (SpringData* spring : crossing_) {
        const DVect midpoint = (nodes[spring->end1()]->position() + nodes[spring->end2()]->position()) * 0.5;
        JointProp* old = spring->joint();
        if (old != nullptr && old != joint) {
            // Springs held by other joints become candidates as well, because a disc may flag them
            // or take them over. They also count in the denominator of the area ratio.
            if (meanRadius != 0.0) candidates_.push_back({spring, midpoint});
            else if (farApart(*old, *joint)) spring->addFlags(springflags::kSkipMech);
            continue;
        }
        countCut(*spring);
        if (meanRadius != 0.0) candidates_.push_back({spring, midpoint});
        else if (old == nullptr) putJoint(*spring, joint, set);
    }
    placePending(joint, set);
    bool candidatesAnywhere = false;
    setNodeRatio(joint, &candidatesAnywhere);
    if (latticeBuild_ && meanRadius == 0.0) {
        // Without a radius the joint is the whole plane.
        recordGeneratedJoint(centre, generated, set, pass_.fieldUnits, dip, dipDirection);
        return;
    }
    // A process that sets up its own part of a decomposed model tries every disc as the whole
    // model does, also where none of its springs is a candidate: the random places of the
    // attempts are drawn alike on every process, and how many springs the disc took so far and
    // whether an attempt took any are the whole model's.
    const IMPIDomain* domain = latticeBuild_ ? LatticeInterface::ownBoxSetUpDomain() : nullptr;
    // A whole-plane joint of the sub-lattice build leaves here too, as it files no candidates.
    if (domain == nullptr ? candidates_.empty() : !candidatesAnywhere) return;

    if (!candidates_.empty()) buildPlaneGrid(normal);
    const double resolution = pass_.global.getResolution();
    double count = double(candidates_.size());
    if (domain != nullptr) {
        double own = 0.0;
        for (const Candidate& c : candidates_) own += JointPass::countedHere(*domain, nodes[c.spring->end1()]->position());
        didodave::checkMpi(MPI_Allreduce(&own, &count, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("counting the candidates of a joint disc"));
    }
    const double offPlane = pass_.search.reach();
    double installed = 0.0;
    for (int attempt = 0; attempt < kMaxDiscAttempts; ++attempt) {
        // The first disc sits on the joint's centre and later ones at random points. Point and
        // radius are drawn before anything local is looked at, so each process uses up the same
        // random numbers.
        const DVect discCentre = attempt == 0 ? centre : pass_.global.randomPointOnPlane(centre, normal);
        const double r = feetOrMetres(radius, pass_.fieldUnits);
        // Candidates farther from the centre than the largest effective radius plus half a
        // spring cannot meet the disc.
        const double reach = std::max(0.0, r + 0.25 * resolution * largestFactorSum_) + offPlane;
        // Without candidates the grid was not built for this joint and still describes an earlier
        // one, so it must not be searched.
        if (candidates_.empty()) hits_.clear();
        else candidatesNear(discCentre, reach, hits_);
        double took[2] = {0.0, 0.0};  // springs the attempt took: all, and those this process counts
        for (const std::int32_t index : hits_) {
            SpringData& spring = *candidates_[static_cast<std::size_t>(index)].spring;
            const Node& na = *nodes[spring.end1()];
            const Node& nb = *nodes[spring.end2()];
            // The disc is widened by half the resolution times the mean factor of the two end
            // nodes. With resolution 2 and both factors 1, the radius grows by 0.25 * 2 * 2 = 1.
            const double effective = r + 0.25 * resolution * (na.resolutionFactor() + nb.resolutionFactor());
            if (!Util::segmentDiskIntersect(discCentre, normal, effective, na.position(), nb.position())) continue;
            JointProp* old = spring.joint();
            if (old == nullptr) {
                putJoint(spring, joint, set);
                // Only springs that were free count as taken. One taken over from another joint
                // does not bring the area ratio closer.
                took[0] += 1.0;
                if (domain != nullptr) took[1] += JointPass::countedHere(*domain, na.position());
            } else if (old != joint) {
                if (!farApart(*old, *joint)) {
                    // A nearly parallel joint of a wider-opening set takes the spring over.
                    if (meanApertureOfSet(*joint) > meanApertureOfSet(*old)) putJoint(spring, joint, set);
                } else {
                    spring.addFlags(springflags::kSkipMech);
                }
            }
        }
        // Has to finish before the next attempt. Otherwise springs still held back would look free
        // to the next disc and be counted and queued twice.
        placePending(joint, set);
        bool tookAny = took[0] > 0.0;
        if (domain == nullptr) {
            installed += took[0];
        } else {
            // A spring held by two processes is in took[0] on both but in took[1] on one, so the
            // sum adds it once. The second entry only tells whether any process took a spring.
            const double mine[2] = {took[1], took[0] > 0.0 ? 1.0 : 0.0};
            double whole[2] = {0.0, 0.0};
            didodave::checkMpi(MPI_Allreduce(mine, whole, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                               QStringLiteral("counting the springs a joint disc takes"));
            installed += whole[0];
            tookAny = whole[1] > 0.0;
        }
        // The disc is recorded where an attempt took springs.
        if (tookAny && areaRatio > kRecordedAreaRatio)
            recordGeneratedJoint(discCentre, generated, set, pass_.fieldUnits, dip, dipDirection);
        if (areaRatio == 0.0 && latticeBuild_)
            recordGeneratedJoint(discCentre, generated, set, pass_.fieldUnits, dip, dipDirection);
        // With 200 candidates and a ratio of 0.3, the loop ends once 60 springs are taken. A ratio
        // of 0 is met at once, so exactly one disc is tried.
        if (installed / count >= areaRatio) break;
    }
}

// Projects the candidates' midpoints on two axes in the plane and files their indices by cell.
// Besides the grid it sets largestFactorSum_, which the disc loop needs for its reach, so it must
// run before the first attempt.
void StatisticalJointInserter::buildPlaneGrid(const DVect& normal) {
    axisU_ = Util::findPerp(normal);
    axisV_ = normal.cross(axisU_).unit();
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    largestFactorSum_ = 0.0;
    const NodeArray& nodes = pass_.nodes;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const Candidate& c = candidates_[i];
        const double u = c.midpoint.dot(axisU_);
        const double v = c.midpoint.dot(axisV_);
        if (i == 0) {
            u0 = u1 = u;
            v0 = v1 = v;
        }
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
        largestFactorSum_ = std::max(largestFactorSum_, nodes[c.spring->end1()]->resolutionFactor() +
                                                            nodes[c.spring->end2()]->resolutionFactor());
    }
    const double extent = std::max(u1 - u0, v1 - v0);
    // Cells grow when the candidates are spread widely: an extent of 5000 with a search cell of 1
    // gives cells of about 4.88. The tiny last value keeps the divisor above zero.
    gridCell_ = std::max({pass_.search.cellSize(), extent / kMaxPlaneCells, 1e-12});
    gridU0_ = u0;
    gridV0_ = v0;
    // The extra cell holds the candidate at the far edge, and gives a grid of one cell when all
    // midpoints coincide.
    gridNu_ = static_cast<std::int32_t>((u1 - u0) / gridCell_) + 1;
    gridNv_ = static_cast<std::int32_t>((v1 - v0) / gridCell_) + 1;
    // Counting sort of the candidates by cell: each cell's entries stay in list order.
    cellStart_.assign(static_cast<std::size_t>(gridNu_) * static_cast<std::size_t>(gridNv_) + 1, 0);
    cellItems_.resize(candidates_.size());
    // Limits the index at both ends, so rounding at the border cannot lead outside the grid.
    const auto cellOf = [&](const DVect& m) {
        const auto iu = std::min(gridNu_ - 1, static_cast<std::int32_t>((m.dot(axisU_) - gridU0_) / gridCell_));
        const auto iv = std::min(gridNv_ - 1, static_cast<std::int32_t>((m.dot(axisV_) - gridV0_) / gridCell_));
        return static_cast<std::size_t>(std::max(0, iu)) +
               static_cast<std::size_t>(gridNu_) * static_cast<std::size_t>(std::max(0, iv));
    };
    // Counts are stored one slot late so that the running sum turns them into start positions.
    // Cells with 2, 0 and 3 candidates give 0, 2, 2, 5, and cell c owns the items from entry c up
    // to entry c + 1.
    for (const Candidate& c : candidates_) ++cellStart_[cellOf(c.midpoint) + 1];
    for (std::size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
    // Borrows hits_ as the write cursor of each cell. That is harmless only because the grid is
    // finished before candidatesNear fills hits_ for the first disc.
    std::vector<std::int32_t>& fill = hits_;
    fill.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const std::size_t cell = cellOf(candidates_[i].midpoint);
        cellItems_[static_cast<std::size_t>(fill[cell]++)] = static_cast<std::int32_t>(i);
    }
}

// Returns more than the disc can meet: everything filed in the cells touched by a square of
// half-width reach around the point. The caller makes the exact test.
void StatisticalJointInserter::candidatesNear(const DVect& point, double reach, std::vector<std::int32_t>& hits) const {
    hits.clear();
    const double u = point.dot(axisU_);
    const double v = point.dot(axisV_);
    // Limits the value while it is still a double, since converting one too large for the integer
    // type is undefined. With 4 cells, -3 becomes 0, 2 stays 2 and 9 becomes 3; NaN becomes 0.
    const auto clampCell = [](double f, std::int32_t n) -> std::int32_t {
        if (!(f > 0.0)) return 0;
        if (f >= double(n - 1)) return n - 1;
        return static_cast<std::int32_t>(f);
    };
    // A disc wholly off the candidates' extent finds none.
    if (u + reach < gridU0_ || v + reach < gridV0_ || u - reach > gridU0_ + gridCell_ * gridNu_ ||
        v - reach > gridV0_ + gridCell_ * gridNv_)
        return;
    const std::int32_t iu0 = clampCell(std::floor((u - reach - gridU0_) / gridCell_), gridNu_);
    const std::int32_t iu1 = clampCell(std::floor((u + reach - gridU0_) / gridCell_), gridNu_);
    const std::int32_t iv0 = clampCell(std::floor((v - reach - gridV0_) / gridCell_), gridNv_);
    const std::int32_t iv1 = clampCell(std::floor((v + reach - gridV0_) / gridCell_), gridNv_);
    for (std::int32_t iv = iv0; iv <= iv1; ++iv)
        for (std::int32_t iu = iu0; iu <= iu1; ++iu) {
            const std::size_t cell = static_cast<std::size_t>(iu) + static_cast<std::size_t>(gridNu_) * iv;
            hits.insert(hits.end(), cellItems_.begin() + cellStart_[cell], cellItems_.begin() + cellStart_[cell + 1]);
        }
    // The discs meet their candidates in list order, as the draws of the apertures require.
    std::sort(hits.begin(), hits.end());
}

// The first listed seam that contains the point decides. Ids that match no plane or closed-volume
// seam are skipped, so a list made up only of such ids acts as if the point were outside all
// seams.
bool StatisticalJointInserter::passesSeamFilter(const DVect& point, const JointSetStat& set) const {
    if (set.seamIds.isEmpty()) return true;
    ModelData& model = pass_.model;
    const bool fu = pass_.fieldUnits;
    for (const int id : set.seamIds) {
        Seam* seam = nullptr;
        for (Seam* s : model.seams)
            if ((s->getSeamType() == Seam::InfinitePlane || s->getSeamType() == Seam::ClosedVolume) &&
                s->getItemId() == id) {
                seam = s;
                break;
            }
        if (seam == nullptr) continue;
        bool inside = false;
        if (seam->getSeamType() == Seam::ClosedVolume) {
            const std::unique_ptr<Exclude> region = pass_.global.seamExclusionRegion(&model, seam);
            quint64 flags = 0;
            // A closed volume for which no region is returned counts as not containing the point.
            if (region) {
                region->isInside(point, flags, 1.0);
                inside = (flags & Exclude::Excavated) != 0;
            }
        } else {
            const DVect m = Global::dipDDToNormal(seam->getDip() * units::kRadiansPerDegree,
                                                  seam->getDipDirection() * units::kRadiansPerDegree);
            // Takes the distance to the seam's middle plane. With a thickness of 2, points less
            // than 1 away on either side are inside, and a point exactly 1 away is outside.
            inside = std::fabs((seam->originSI(fu) - point).dot(m)) < seam->thicknessSI(fu) * 0.5;
        }
        if (inside) return !set.excludeSeams;
    }
    return set.excludeSeams;
}

// Starts from a copy of the set, so shape, strength and seam settings carry over, and then fixes
// what was drawn. The orientation gets a deviation of 0 around the drawn angles.
void StatisticalJointInserter::recordGeneratedJoint(const DVect& centre, std::vector<JointSetStat>& generated,
                                                    const JointSetStat& set, bool fieldUnits, double dip,
                                                    double dipDirection) {
    JointSetStat joint(set);
    joint.referencePoint = fieldUnits ? units::Length.fieldNumber(centre) : centre;
    // The centre and dip direction are already in the model frame; leaving the flag set would have
    // them turned and shifted again when the record is inserted as a set.
    joint.usesGlobalCoordinate = false;
    joint.number = 1;
    joint.spacing = Distribution();
    joint.areaRatio = Distribution();
    joint.dipAngle = Distribution(dip, 0.0, "Gauss");
    joint.dipDirection = Distribution(dipDirection, 0.0, "Gauss");
    generated.push_back(std::move(joint));
}

} // namespace voduzavavedur
