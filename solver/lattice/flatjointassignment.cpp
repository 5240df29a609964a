// Lattice construction's assignment of flat joints: a spring whose two end nodes both select
// the flat-joint model gets a ring of contacts around its midpoint, in the plane across it.

#include "lattice/flatjointassignment.h"

#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace voduzavavedur {

namespace {

// What one end node's property index says about the flat joint.
struct Side {
    // A side counts only when this is set: assignFlatJointProperties gives a spring a ring when
    // both of its sides are on.
    bool on = false;
    double radiusFactor = 0.0;
    int contactCount = 0;
};

// The record of a node's property index. The cast to an unsigned type makes a negative index
// larger than any list, so it throws as one past the end does; the callers send negative and
// seam-layer indices to the defaults before they get here.
const FlatJointProperty& propertyAt(const FlatJointAssignment& d, std::int32_t index) {
    if (static_cast<std::size_t>(index) >= d.properties.size())
        throw kavoro::Exception(QStringLiteral("Flat-joint assignment: property index %1 is beyond the %2 property "
                                               "records"),
                                QVariant(index), QVariant(static_cast<qulonglong>(d.properties.size())));
    return d.properties[static_cast<std::size_t>(index)];
}

// A unit vector across m (unit): two components drawn in [-0.5, 0.5), the third, in which m is
// largest, solved from t . m = 0.
kavoro::DVect perpendicular(const kavoro::DVect& m, double draw1, double draw2) {
    // Solving for the largest component keeps the divisor well away from zero: in a unit vector it
    // is at least 1/sqrt(3), about 0.577. Where az ties with another component, one of the later
    // branches takes the vector.
    const double ax = std::abs(m.x()), ay = std::abs(m.y()), az = std::abs(m.z());
    kavoro::DVect t;
    if (az > ax && az > ay) {
        t = kavoro::DVect(draw1, draw2, 0.0);
        t.z() = -(m.x() * t.x() + m.y() * t.y()) / m.z();
    } else if (ax >= ay) {
        t = kavoro::DVect(0.0, draw1, draw2);
        t.x() = -(m.y() * t.y() + m.z() * t.z()) / m.x();
    } else {
        t = kavoro::DVect(draw1, 0.0, draw2);
        t.y() = -(m.x() * t.x() + m.z() * t.z()) / m.y();
    }
    return t / t.mag();
}

} // namespace

// Handles the positions first to end - 1, one chunk of the parallel loop. Nodes and description
// are only read, and the random draws are addressed by the spring's id and a draw number, not by
// its place in the loop.
void Lattice::assignFlatJointProperties(SpringList::Position first, SpringList::Position end,
                                        const FlatJointAssignment& d) {
    // These fallbacks reach a ring only through a side that the defaults switch on; a record that
    // selects the model replaces them with its own values.
    const double defaultFriction = d.defaultsOn ? d.defaultFrictionAngle : FlatJointAssignment::kDefaultFrictionAngle;
    const double defaultRadius = d.defaultsOn ? d.defaultRadiusFactor : 0.0;
    const quint64 seed = static_cast<quint64>(kavoro::Random::GetInfo());

    for (SpringList::Position i = first; i < end; ++i) {
        SpringML& spring = *springs_[i];
        // A spring that already crosses a joint gets no flat joint here.
        if (spring.joint() != nullptr) continue;
        const Node& end1 = *nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
        const Node& end2 = *nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
        const std::int32_t p1 = end1.storedLayerValue();
        const std::int32_t p2 = end2.storedLayerValue();

        // Seam layers (from the seam base on) and nodes of no record follow the defaults; a
        // record of its own decides for itself.
        double friction1 = defaultFriction;
        double friction2 = defaultFriction;
        Side side1{false, defaultRadius, d.defaultContactCount};
        if (p1 < 0) {
            side1.on = d.defaultsOn;
        } else if (p1 < Node::kSeamLayerBase) {
            const FlatJointProperty& record = propertyAt(d, p1);
            // A record naming another model keeps the side off even while the defaults are on.
            side1.on = record.flatJointModel;
            if (side1.on) {
                side1.radiusFactor = record.radiusFactor;
                side1.contactCount = record.contactCount;
                friction1 = record.frictionAngle;
            }
        } else {
            side1.on = d.defaultsOn;
        }

        Side side2{false, defaultRadius, d.defaultContactCount};
        if (p2 < 0) {
            side2.on = d.defaultsOn;
        } else if (p2 >= Node::kSeamLayerBase) {
            side2.on = d.defaultsOn && side1.on;
        } else {
            const FlatJointProperty& record = propertyAt(d, p2);
            side2.on = record.flatJointModel;
            if (side2.on) {
                side2.radiusFactor = record.radiusFactor;
                side2.contactCount = record.contactCount;
                friction2 = record.frictionAngle;
            }
        }
        if (!side1.on || !side2.on) continue;

        // The side with more contacts decides: 3 and 6 give a ring of 6. A count of zero or less
        // leaves the spring without a flat joint, before anything is allocated or divided by it.
        const int count = std::max(side1.contactCount, side2.contactCount);
        if (count <= 0) continue;
        const kavoro::DVect span = end1.position() - end2.position();
        const kavoro::DVect m = span / span.mag();
        const quint64 key = static_cast<quint64>(spring.getId());
        const kavoro::DVect t = perpendicular(m, kavoro::Random::UniformAt(key, 0, seed) - 0.5,
                                              kavoro::Random::UniformAt(key, 1, seed) - 0.5);
        // Since t and m are perpendicular unit vectors, u is one too, and t and u span the plane
        // of the ring.
        const kavoro::DVect u = t.cross(m);

        auto* flat = new FlatJoint(count);
        // The factor 0.25 is two halves, one for the mean of the radius factors and one for the
        // mean of the resolution factors. With a resolution of 2 m, radius factors 0.4 and 0.6 and
        // resolution factors of 1, the radius is 2 * 0.25 * 1.0 * 2 = 1 m.
        flat->radius = d.resolution * 0.25 * (side1.radiusFactor + side2.radiusFactor) *
                       (end1.resolutionFactor() + end2.resolutionFactor());
        // The angles are averaged before the tangent is taken: 20 and 40 degrees give tan(30 deg),
        // about 0.577.
        flat->friction = std::tan(0.5 * (friction1 + friction2) * std::numbers::pi / 180.0);
        // The kernel adds one per contact that breaks and breaks the spring when this equals the
        // contact count.
        flat->brokenCount = 0;
        // The contact points on a disc about the span's middle: arm 1 is offset - half, arm 2
        // offset + half.
        flat->contacts.setDisc(span * 0.5);
        for (int c = 0; c < count; ++c) {
            // Four contacts stand at 0, 90, 180 and 270 degrees; c stops short of count, so the
            // full turn never repeats the first.
            const double theta = 2.0 * std::numbers::pi * c / count;
            const kavoro::DVect offset = (t * std::cos(theta) + u * std::sin(theta)) * flat->radius;
            flat->contacts.setOffset(static_cast<std::size_t>(c), offset);
        }
        spring.setFlatJoint(flat);
    }
}

FlatJointAssignment flatJointAssignment(const ModelData& model, double resolution) {
    // A rock record the model does not hold leaves the default friction angle.
    const auto frictionOf = [&model](const std::string& rock) {
        // Looked up with find, which adds no entry for an unknown rock.
        const auto found = model.rockProperties.find(rock);
        return found != model.rockProperties.end() ? found->second.flatJointFrictionAngle
                                                   : FlatJointAssignment::kDefaultFrictionAngle;
    };
    FlatJointAssignment d;
    d.defaultsOn = model.flatJointModelActive;
    d.defaultContactCount = model.flatJointContactPoints;
    d.defaultRadiusFactor = model.flatJointRadiusMultiplier;
    d.defaultFrictionAngle = model.flatJointModelActive ? frictionOf(model.material)
                                                        : FlatJointAssignment::kDefaultFrictionAngle;
    d.resolution = resolution;
    // A node of seam k carries property index k.
    d.properties.reserve(model.seams.size());
    // Records must be appended in seam order, one for every seam, even those of other models:
    // skipping one would shift the indices of all later seams.
    for (const Seam* seam : model.seams) {
        FlatJointProperty property;
        // The name must match exactly, case included.
        property.flatJointModel = seam->getSpringModel() == QLatin1String(kFlatJointModelName);
        property.radiusFactor = seam->getDiskRadiusMultiplier();
        property.contactCount = seam->getContactPoints();
        property.frictionAngle = frictionOf(seam->getMaterial());
        d.properties.push_back(property);
    }
    return d;
}

void Lattice::runFlatJointPropertyPass(const ModelData& model, double resolution) {
    if (springs_.size() == 0) return;
    // The description is a temporary that lives until assignFlatJoints returns; its chunks hold it
    // by reference and must be finished by then.
    assignFlatJoints(flatJointAssignment(model, resolution));
}

void Lattice::assignFlatJoints(const FlatJointAssignment& description) {
    springs_.runParallel([this, &description](SpringList::Position first, SpringList::Position end, int, int) {
        assignFlatJointProperties(first, end, description);
    });
}

} // namespace voduzavavedur
