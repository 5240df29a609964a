// Seam properties: the nodes inside every seam are marked (seam flag, Carter leak-off bit,
// the seam's material and index) and the springs of a stressed seam take the seam's in-situ
// stress as their initial force.  Joint sets, material properties and the mechanical set-up
// read these marks later.

#include "driver/coordinates.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "geometry/exclusion.h"
#include "geometry/util.h"
#include "lattice-build/insitusprings.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

constexpr std::uint64_t kCarterLeakOff = std::uint64_t(1) << 25;
constexpr std::uint64_t kInsideSeamRegion = std::uint64_t(1) << 39;

// A box that grows by the points put in it; empty until the first.
struct GrowingBox {
    DVect lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
             std::numeric_limits<double>::max()};
    DVect hi{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
             -std::numeric_limits<double>::max()};
    bool empty = true;

    void add(const DVect& p) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
        empty = false;
    }
    void add(const GrowingBox& other) {
        if (other.empty) return;
        add(other.lo);
        add(other.hi);
    }
    DVect middle() const { return empty ? DVect() : (lo + hi) * 0.5; }
};

// What marking a node of one seam writes into it.
struct SeamMark {
    std::uint64_t flags = 0;
    int material = 0;
    std::int32_t layer = 0;

    void apply(Node& node) const {
        node.addFlags(flags);
        node.setMaterialIndex(material);
        node.setStoredLayerValue(layer);
    }
};

SeamMark markFor(const Global& global, const Seam& seam, int index) {
    SeamMark mark;
    mark.flags = nodeflags::kSeam | (seam.getCarterLeakoffActive() ? kCarterLeakOff : 0);
    mark.material = Lattice::seamPropertyIndex(global, seam.getMaterial());
    mark.layer = index;
    return mark;
}

// The seam position in the lattice frame: moved by the reference point for a seam in global
// coordinates, never turned.
DVect seamPosition(const ModelData& model, const Seam& seam) {
    DVect p = seam.originSI(model.useFieldUnits);
    if (seam.getUsesGlobalCoordinate()) p -= referencePointMetres(model);
    return p;
}

// Visits every node the seam pass marks: all of nodes, or the zone's nodes that extent lists.
template <class Visit>
void forEachSeamNode(NodeArray& nodes, const Lattice::SeamZoneExtent* extent, Visit visit) {
    Node* const* node = nodes.constData();
    if (extent == nullptr || extent->nodeIndices == nullptr) {
        const NodeArray::Position n = nodes.size();
        for (NodeArray::Position i = 0; i < n; ++i) visit(*node[i]);
        return;
    }
    for (int index : *extent->nodeIndices) {
        if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
        if (Node* listed = node[index]) visit(*listed);
    }
}

// Whether a node the zone lists carries the seam's layer index.
bool holdsSeamNode(const NodeArray& nodes, const Lattice::SeamZoneExtent& extent, int index) {
    if (extent.nodeIndices == nullptr) return false;
    for (int i : *extent.nodeIndices) {
        const Node* node = nodes[static_cast<NodeArray::Position>(i)];
        if (node != nullptr && node->hasFlag(nodeflags::kSeam) && node->storedLayerValue() == index) return true;
    }
    return false;
}

// Loads every spring of springs, whose ends are places in nodes, with a stressed seam's field
// referred to depth z; the operation leaves springs without an end in the seam alone.
template <class Springs>
void loadSeamSprings(const Springs& springs, const NodeArray& nodes, const InSituSpringContext& context, double z,
                     int index, const InSituStress& field) {
    Node* const* node = nodes.constData();
    for (SpringData* spring : springs) {
        const Node* a = node[spring->end1()];
        const Node* b = node[spring->end2()];
        if (a != nullptr && b != nullptr) applySeamStressToSpring(*spring, *a, *b, context, z, index, field);
    }
}

} // namespace

int Lattice::seamPropertyIndex(const Global& global, const std::string& name) {
    const std::vector<MaterialRecord>& materials = global.materials();
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return static_cast<int>(i);
    throw kavoro::Exception(QStringLiteral("Unknown seam property name"));
}

bool Lattice::markSeamNodes(const Global& global, ModelData& model, int index, DVect& centre, NodeArray& nodes,
                            const kavoro::DCube& modelBox, const SeamZoneExtent* extent) {
    Seam* seam = model.seams[static_cast<std::size_t>(index)];
    const DVect position = seamPosition(model, *seam);
    // The depth of a seam's pore-pressure gradient is taken below its top: a seam without
    // nodes of its own has its top among the lattice nodes it marks.  A zone's nodes lie
    // within the lattice, whose build has set the top already.
    const auto raiseTop = [seam, extent](const GrowingBox& box) {
        if (!box.empty && extent == nullptr) seam->updateTopElevation(box.hi[2]);
    };

    switch (seam->getSeamType()) {
    case Seam::InfinitePlane: {
        const SeamMark mark = markFor(global, *seam, index);
        const double az = seam->getUsesGlobalCoordinate() ? model.azimuth * units::kRadiansPerDegree : 0.0;
        const double dip = seam->getDip() * units::kRadiansPerDegree;
        const double dipDirection = seam->getDipDirection() * units::kRadiansPerDegree - az;
        const DVect m(std::sin(dip) * std::sin(dipDirection), std::sin(dip) * std::cos(dipDirection), std::cos(dip));
        const double half = seam->thicknessSI(model.useFieldUnits) * 0.5;
        GrowingBox box;
        forEachSeamNode(nodes, extent, [&](Node& node) {
            if (std::abs((node.position() - position).dot(m)) < half) {
                mark.apply(node);
                box.add(node.position());
            }
        });
        centre = box.middle();
        raiseTop(box);
        break;
    }
    case Seam::ClosedVolume: {
        // The material is looked up first, so a seam without a material record fails even
        // when it holds no node.
        const SeamMark mark = markFor(global, *seam, index);
        std::unique_ptr<Exclude> region = global.seamExclusionRegion(&model, seam);
        GrowingBox box;
        if (region) {
            forEachSeamNode(nodes, extent, [&](Node& node) {
                quint64 flags = 0;
                region->isInside(node.position(), flags, 1.0);
                if ((flags & (nodeflags::kExcavated | kInsideSeamRegion)) == 0) return;
                mark.apply(node);
                box.add(node.position());
            });
        }
        centre = box.middle();
        raiseTop(box);
        break;
    }
    case Seam::Excavation:
        return false;
    case Seam::DxfSurface: {
        // A zone's nodes take no mark of a seam of triangles; its stress is referred to the
        // middle of the zone.
        if (extent != nullptr) {
            centre = extent->box.centre();
            break;
        }
        double highest = seam->getTopElevation();
        centre = markDXFSeam(global, model, *seam, index, nodes, modelBox, highest);
        seam->updateTopElevation(highest);
        break;
    }
    default:
        break;
    }
    return seam->getStressActive();
}

DVect Lattice::markDXFSeam(const Global& global, const ModelData& model, const Seam& seam, int index,
                           NodeArray& nodes, const kavoro::DCube& modelBox, double& highest) {
    const SeamMark mark = markFor(global, seam, index);
    const auto* dxf = dynamic_cast<const SeamDXF*>(&seam);
    if (dxf == nullptr) return DVect();
    // A private copy in metres and in the lattice frame.
    QList<StlFacet> facets = dxf->surface.facets;
    kavoro::DCube box = dxf->surface.box;
    const bool fu = model.useFieldUnits;
    if (fu) {
        box = kavoro::DCube(units::Length.toSI(box.lower()), units::Length.toSI(box.upper()));
        for (StlFacet& f : facets)
            f.setVertices(units::Length.toSI(f.v1), units::Length.toSI(f.v2), units::Length.toSI(f.v3));
    }
    if (seam.getUsesGlobalCoordinate()) {
        const DVect origin = referencePointMetres(model);
        const double a = model.azimuth * units::kRadiansPerDegree;
        const double sine = std::sin(a);
        const double cosine = std::cos(a);
        box.reset();
        for (StlFacet& f : facets) {
            DVect v[3] = {f.v1 - origin, f.v2 - origin, f.v3 - origin};
            if (a > 1e-14)
                for (DVect& p : v) Util::rotateZ(sine, cosine, p, false);
            f.setVertices(v[0], v[1], v[2]);
            box.expandToInclude(f.bounds);
        }
    }

    const DVect mlo = modelBox.lower();
    const DVect mhi = modelBox.upper();
    bool covers = true;
    for (int a = 0; a < 3; ++a) {
        if (box.upper()[a] < mlo[a] || box.lower()[a] > mhi[a]) return DVect();
        if (!(box.lower()[a] <= mlo[a] && box.upper()[a] >= mhi[a])) covers = false;
    }

    // Every node is tested against every facet, so the test runs in parallel; each chunk
    // marks its own nodes and widens its own box, merged under the lock once per chunk.
    Node* const* node = nodes.constData();
    const NodeArray* array = &nodes;
    GrowingBox total;
    std::mutex totalLock;
    nodes.runParallel([&](NodeArray::Position first, NodeArray::Position end, int, int) {
        GrowingBox own;
        for (NodeArray::Position i = first; i < end; ++i) {
            if (array->isGhost(i)) break;
            const DVect& p = node[i]->position();
            if (!covers && !Util::IsInVolume(box, facets, p)) continue;
            mark.apply(*node[i]);
            own.add(p);
        }
        const std::lock_guard<std::mutex> guard(totalLock);
        total.add(own);
    });
    if (!total.empty) highest = std::max(highest, total.hi[2]);
    return total.middle();
}

void Lattice::assignSeamProperties(const Global& global, ModelData& model, SpringList* latticeSprings,
                                   const std::vector<SpringData*>* subLatticeSprings, NodeArray& nodes,
                                   const kavoro::DCube& modelBox, const SeamZoneExtent* extent) {
    LatticeInterface* facade = LatticeInterface::me_;
    const InSituSpringContext context{&global.materials(), global.getResolution(),
                                      global.values().latticeConstants[5]};
    for (std::size_t i = 0; i < model.seams.size(); ++i) {
        // This pass cannot be cancelled; the poll only keeps the window responsive.
        if (facade != nullptr) (void)facade->checkGuiEvents();
        DVect centre;
        const int index = static_cast<int>(i);
        if (!markSeamNodes(global, model, index, centre, nodes, modelBox, extent) || model.calibrationMode) continue;
        // A zone without a node in the seam has no centre for it: the springs of the zones
        // around it that reach into the seam keep the load their own zone gave them.
        if (extent != nullptr && !holdsSeamNode(nodes, *extent, index)) continue;
        const Seam& seam = *model.seams[i];
        const InSituStress field = seamInSituStress(seam.getGradients(), seam.getSigma1(), seam.getSigma2(),
                                                    seam.getSigma3(), model.useFieldUnits);
        if (latticeSprings != nullptr)
            loadSeamSprings(*latticeSprings, nodes, context, centre.z(), index, field);
        else if (subLatticeSprings != nullptr)
            loadSeamSprings(*subLatticeSprings, nodes, context, centre.z(), index, field);
    }
}

} // namespace voduzavavedur
