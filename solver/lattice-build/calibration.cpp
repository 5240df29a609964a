// Calibration runs test the lattice like a rock sample in a press.  The model-box set-up has
// made every face a roller; here the top face becomes a platen moved at the calibration
// velocity, the lateral faces carry a confining pressure as equal node forces (or stay rollers
// on the symmetry side) and the bottom face stays a roller.  The bending test instead clamps
// the far end of the model and presses on the near end of the top face.

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The lattice box is the model box widened by 2 % of each dimension on every side.
constexpr double kLatticeBoxWidening = 1.04;
constexpr double kCentreFraction = 0.52;
constexpr double kMegapascal = 1e6;

constexpr std::uint64_t kFixed[3] = {nodeflags::kFixedVelocityX, nodeflags::kFixedVelocityY,
                                     nodeflags::kFixedVelocityZ};
// Confining-force marks of the +x, -x, +y, -y faces, in the order of the stored forces.
constexpr std::uint64_t kConfining[4] = {nodeflags::kPlatenLoad0, nodeflags::kPlatenLoad1, nodeflags::kPlatenLoad2,
                                         nodeflags::kPlatenLoad3};

} // namespace

void Lattice::setUpCalibrationPlaten(SourcePlane& record, const Global& global, int axis, const DVect& point,
                                     const DVect& normal, double velocity, double value2,
                                     const std::function<bool(const DVect&)>& filter) {
    record = SourcePlane{};
    record.axis = axis;
    record.point = point;
    record.normal = normal;
    record.value1 = velocity;
    record.value2 = value2;
    const double band = global.getResolution();
    const NodeArray::Position n = nodes_.size();
    Node* const* node = nodes_.constData();
    for (NodeArray::Position i = 0; i < n; ++i) {
        const DVect& q = node[i]->position();
        if (!(std::abs((q - point).dot(normal)) < band)) continue;
        if (filter && filter(q)) continue;
        record.nodeIndices.push_back(static_cast<std::int32_t>(i));
    }
    record.nodeCount = static_cast<std::int32_t>(record.nodeIndices.size());
    if (axis >= 0 && axis < 3)
        for (std::int32_t i : record.nodeIndices) node[i]->addFlags(kFixed[axis]);
}

void Lattice::setUpCalibrationMode(Global& global, const ModelData& model) {
    DriverValues& v = global.values();
    const DVect size = (v.latticeBoxMax - v.latticeBoxMin) / kLatticeBoxWidening;
    const DVect centre = v.latticeBoxMin + size * kCentreFraction;
    const NodeArray::Position n = nodes_.size();
    Node* const* node = nodes_.constData();

    if (model.calibrationBendingTest) {
        const double r = units::Resolution.read(model.modelResolution, model.useFieldUnits);
        const double f = model.calibrationAreaResolutionFactor;
        const double clampedEnd = -(size.x() - global.getResolution());
        const std::uint64_t allFixed = kFixed[0] | kFixed[1] | kFixed[2];
        double zTop = 0.0;
        for (NodeArray::Position i = 0; i < n; ++i) {
            const DVect& p = node[i]->position();
            if (p.x() < clampedEnd) node[i]->addFlags(allFixed);
            else node[i]->removeFlags(allFixed);
            zTop = std::max(zTop, p.z());
        }
        const double reach = r * f;
        setUpCalibrationPlaten(sourcePlane(), global, 2, DVect(-0.5 * reach, 0.0, zTop), DVect(0.0, 0.0, 1.0),
                               v.calibrationVelocity, 0.0, [reach](const DVect& q) { return q.x() < -reach; });
        return;
    }

    const double pressure = v.calibrationConfinement;
    const bool confined = pressure != 0.0;
    std::int64_t count[4] = {0, 0, 0, 0};
    double zTop = 0.0;
    for (NodeArray::Position i = 0; i < n; ++i) {
        // Under a decomposition only this process's own nodes take part; ghosts come last.
        if (nodes_.isGhost(i)) break;
        Node& nd = *node[i];
        const DVect& p = nd.position();
        // Lateral faces: +x and +y always become loaded faces; -x and -y too unless the model
        // is a symmetric half, whose cut face keeps its roller.
        for (int axis = 0; axis < 2; ++axis) {
            if (!nd.hasFlag(kFixed[axis])) continue;
            const bool upper = p[axis] > centre[axis];
            if (!upper && v.calibrationSymmetry) continue;
            const int face = 2 * axis + (upper ? 0 : 1);
            if (confined) {
                nd.addFlags(kConfining[face]);
                ++count[face];
            }
            nd.removeFlags(kFixed[axis]);
        }
        // The top face is freed for the platen; the bottom face stays a roller.
        if (nd.hasFlag(kFixed[2]) && p.z() > centre.z()) nd.removeFlags(kFixed[2]);
        zTop = std::max(zTop, p.z());
    }

    if (confined) {
        const double fx = size.y() * kMegapascal * size.z() * pressure;
        const double fy = size.x() * kMegapascal * size.z() * pressure;
        const double total[4] = {-fx, fx, -fy, fy};
        for (int face = 0; face < 4; ++face)
            if (count[face] > 0) v.storedValues[static_cast<std::size_t>(face)] = total[face] / double(count[face]);
    }
    setUpCalibrationPlaten(sourcePlane(), global, 2, DVect(0.0, 0.0, zTop), DVect(0.0, 0.0, 1.0),
                           v.calibrationVelocity, 0.0);
}

} // namespace voduzavavedur
