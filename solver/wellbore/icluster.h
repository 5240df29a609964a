#pragma once
// A perforation cluster of the running model as plot items, exports and the kernel see it:
// where it is, the springs and fluid joints it holds, its pressure and its listing row.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

class QTextStream;

namespace voduzavavedur {

// The listing values that a process of a distributed run holds only for its own part of a
// cluster: counts of its own joints, springs and pipes, and the sums over them.
struct ClusterListingShare {
    std::int64_t fluidJoints = 0;         // "num fluid joints"
    std::int64_t springsInside = 0;       // "no springs in"
    std::int64_t springsIntersecting = 0; // "no springs intersect"
    std::int64_t pipes = 0;               // "pipe count": boundary pipes
    std::int64_t fJointsInside = 0;       // "no fJoints In"
    std::int64_t fJointsInOut = 0;        // "no fJoints InOut"
    std::int64_t pathOneFJoints = 0;      // "No Fld nodes path 1"
    double pressureDrop = 0.0;            // Pa
    double totalCarterLeakoff = 0.0;      // m3
};

class IBorehole;
class IFJoint;
class ISpring;

class ICluster {
public:
    // Centre of the cluster: m, or ft with imperial.
    virtual kavoro::DVect getPosition(bool imperial) const = 0;
    // Radius of the sphere or cylinder, always in metres.
    virtual const double& getRadius() const = 0;
    // The lattice borehole the cluster belongs to.
    virtual IBorehole* getBorehole() const = 0;
    // Springs with both ends inside the cluster, in marking order.
    virtual const QVector<ISpring*>& getSpringsInside() const = 0;
    // Springs crossing the cluster surface, in marking order.
    virtual const QVector<ISpring*>& getSpringsIntersecting() const = 0;
    // The cluster's id: 1, 2, 3 ... in creation order within one lattice.
    virtual const int& getId() const = 0;
    // "borehole-segment-cluster", 1-based, fixed at the first call.
    virtual const QString& getPrintableIndex() const = 0;
    // Average aperture: m, or in with imperial.
    virtual double getAverageAperture(bool imperial) const = 0;
    // Mean pressure of the fluid joints inside: Pa, or psi with imperial.
    virtual double getPressure(bool imperial) const = 0;
    // Fluid joints on the cluster surface, and inside it.
    virtual const std::vector<IFJoint*>& getFJointsInOut() const = 0;
    virtual const std::vector<IFJoint*>& getFJointsInside() const = 0;
    // True while the cluster takes fluid.
    virtual bool isActive() const = 0;
    // Writes the listing's header line (with line end) and returns the stream.
    virtual QTextStream& printCsvHeader(bool imperial, QTextStream& out) const = 0;
    // Writes the cluster's listing row, one value under each header name, without line end.
    virtual QTextStream& printCsvRow(bool imperial, QTextStream& out) const = 0;
    // The values of the row that this process holds for its own part of the cluster.
    virtual ClusterListingShare listingShare() const = 0;
    // The row with those values taken from share (combined over the processes of a distributed
    // run), every other value from this cluster.
    virtual QTextStream& printCsvRow(bool imperial, const ClusterListingShare& share, QTextStream& out) const = 0;

protected:
    // The lattice owns its clusters; nobody deletes one through this interface.
    ~ICluster() = default;
};

} // namespace voduzavavedur
