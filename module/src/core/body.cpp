#include "core/body.h"

#include "geometry/sphere.h"

#include "ostrel005_64/farray.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <cmath>

namespace kavoro3d {

Body::~Body() = default;

const void* Body::convertToType(kavoro::TType type) const {
    if (type == typeId || type == kavoro::IThing::typeId || type == kavoro::Thing::typeId ||
        type == kavoro::ThingID::typeId)
        return static_cast<const kavoro::IThing*>(this);
    if (type == IBody::typeId) return static_cast<const IBody*>(this);
    return nullptr;
}

void Body::archive(kavoro::IArchive& archive) {
    archive.version(0, "Body");
    ThingData::archive(archive);
}

void Body::copy(const Body* from) {
    if (from) copyData(from);
}

namespace {

// A cell of one level of the octree: with s the level's half size, the cube of edge 2s that
// starts at the origin plus (x, y, z) times s.
struct OctreeCell {
    qint32 x, y, z;
};

// The logarithm of the volume taken as linear in the cell size, extrapolated to size 0.
double extrapolatedVolume(double logVolume, double previousLog, double size, double previousSize) {
    return std::exp(((logVolume - previousLog) / (size - previousSize)) * (-size) + logVolume);
}

} // namespace

double Body::calcVolumeInSphere(const Sphere& sphere, const double& tol) const {
    const kavoro::Cube<double> extent = getExtent();
    const double edge = std::max({extent[1] - extent[0], extent[3] - extent[2], extent[5] - extent[4]});
    const double ox = extent[0], oy = extent[2], oz = extent[4];
    const int levels = tol >= 1.0 ? 5 : 15;
    constexpr double boxTol = 1e-7;

    kavoro::FArray<OctreeCell, 10000> pending;
    kavoro::FArray<OctreeCell, 10000> work;
    pending.push_back({0, 0, 0});
    double volume = 0.0;
    double s = edge;
    // Per level: the cell size, the logarithm of the volume and the extrapolated volume.
    double previousSize = 0.0, previousLog = 0.0, previousExtrapolated = 0.0;
    double result = 0.0;
    for (int level = 0; level < levels; ++level) {
        work = std::move(pending);
        pending.clear();
        const bool last = work.size() >= 1000000 || level == levels - 1;
        s *= 0.5;
        const double v = s * (s * s);
        for (std::size_t k = work.size(); k-- > 0;) {
            const OctreeCell cell = work[k];
            const double hx = cell.x * s + ox, hy = cell.y * s + oy, hz = cell.z * s + oz;
            for (int dx = 0; dx < 2; ++dx)
                for (int dy = 0; dy < 2; ++dy)
                    for (int dz = 0; dz < 2; ++dz) {
                        const kavoro::Cube<double> box(hx + dx * s, hx + (dx + 1) * s, hy + dy * s, hy + (dy + 1) * s,
                                                       hz + dz * s, hz + (dz + 1) * s);
                        const OctreeCell child{2 * (cell.x + dx), 2 * (cell.y + dy), 2 * (cell.z + dz)};
                        if (sphere.boxIsIn(box, boxTol)) {
                            if (isBoxIn(box, boxTol))
                                volume += v;
                            else if (!last && intersectsBox(box, boxTol))
                                pending.push_back(child);
                        } else if (!last && sphere.intersects(box, boxTol) &&
                                   (intersectsBox(box, boxTol) || isBoxIn(box, boxTol))) {
                            pending.push_back(child);
                        }
                    }
        }
        if (pending.empty()) {
            // Every cell of the first level classified exactly: the counted volume is the
            // body's part of the sphere, with no earlier level to extrapolate from.
            if (volume == 0.0)
                result = 0.0;
            else if (level == 0)
                result = volume;
            else
                result = (volume + extrapolatedVolume(std::log(volume), previousLog, s, previousSize)) * 0.5;
            break;
        }
        double logVolume = 0.0, extrapolated = 0.0;
        if (volume != 0.0) {
            logVolume = std::log(volume);
            if (level > 0) extrapolated = extrapolatedVolume(logVolume, previousLog, s, previousSize);
            if (pending.size() > 20100 && std::fabs(extrapolated - previousExtrapolated) / extrapolated < tol) {
                result = (volume + extrapolated) * 0.5;
                break;
            }
        }
        previousSize = s;
        previousLog = logVolume;
        previousExtrapolated = extrapolated;
    }
    if (tol > 1.0) result *= 1.06;
    return result;
}

BodyExtension::~BodyExtension() = default;

void BodyExtension::archive(kavoro::IArchive& archive) { archive.version(0, "BodyExtension"); }

} // namespace kavoro3d
