// The liner of a cased borehole segment: the springs of its liner and cement rings are
// flagged and collected into a liner record of the lattice borehole, and the nodes are
// labelled with the "Casing" and "Cement" layers, for the liner installation to give them
// their materials later.

#include "driver/coordinates.h"
#include "geometry/util.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Spring flag: one end inside the liner's outer surface, the other outside it.
constexpr std::uint32_t kCrossesLinerSurface = 0x40000;


} // namespace

void Lattice::addSegmentLiner(Borehole& borehole, double boreholeRadius, const Segment& segment, const ModelData& model,
                              bool globalCoordinates) {
    const bool fu = model.useFieldUnits;
    DVect start = units::Length.read(segment.start(), fu);
    DVect end = units::Length.read(segment.end(), fu);
    worldToModel(start, model, globalCoordinates);
    worldToModel(end, model, globalCoordinates);
    const DVect d = (end - start).unit();
    const double l = (end - start).mag();

    LinerRecord record;
    record.installInterface = segment.linerInstallInterface;
    record.interfaceAperture = units::Length.read(segment.linerInterfaceAperture, fu);
    if (buildLinerRecord(record, boreholeRadius, segment, model, start, start + d * l))
        borehole.linerRecords.append(record);
}

bool Lattice::buildLinerRecord(LinerRecord& record, double boreholeRadius, const Segment& segment,
                               const ModelData& model, const DVect& start, const DVect& end) {
    if (segment.linerThickness == 0.0) return false;
    // A segment of no length has no cylinder: its record stays empty.
    if (end == start) return true;
    std::set<std::int32_t> cells;
    collectCellsAround(cells, boreholeRadius, start, end);
    const bool fu = model.useFieldUnits;
    classifyLinerSprings(record, cells, start, end, boreholeRadius, units::SmallLength.read(segment.linerThickness, fu),
                         units::SmallLength.read(segment.linerCementThickness, fu));
    return true;
}

void Lattice::classifyLinerSprings(LinerRecord& record, const std::set<std::int32_t>& cells, const DVect& start,
                                   const DVect& end, double boreholeRadius, double linerThickness,
                                   double cementThickness) {
    if (linerThickness == 0.0) return;
    // Three coaxial cylinders: the borehole wall, the liner's outer surface and the bore.
    const double wall = boreholeRadius;
    const double outer = boreholeRadius - cementThickness;
    const double bore = boreholeRadius - linerThickness - cementThickness;
    for (const std::int32_t c : cells) {
        for (SpringML* spring : springCells().cell(c)) {
            Node* a = nodes_[spring->end1()];
            Node* b = nodes_[spring->end2()];
            const int aR = Util::checkInsideCylinder(a->position(), start, end, wall, 0.0);
            const int bR = Util::checkInsideCylinder(b->position(), start, end, wall, 0.0);
            const int aB = Util::checkInsideCylinder(a->position(), start, end, bore, 0.0);
            const int bB = Util::checkInsideCylinder(b->position(), start, end, bore, 0.0);
            if ((aR == 0 && bR == 0) || (aB == 1 && bB == 1)) continue;
            const int aC = Util::checkInsideCylinder(a->position(), start, end, outer, 0.0);
            const int bC = Util::checkInsideCylinder(b->position(), start, end, outer, 0.0);

            if (aR == 1 && bR == 1) {
                spring->addFlags(springflags::kInsideLiner);
                record.linerSprings.append(spring);
            } else if ((aR == 1 && bR == 0) || (aR == 0 && bR == 1)) {
                spring->addFlags(springflags::kBoundaryLiner);
                record.boundarySprings.append(spring);
            }
            for (const auto& [node, inC, inR] : {std::tuple{a, aC, aR}, std::tuple{b, bC, bR}}) {
                if (inC == 1) node->addFlags(nodeflags::kCasing);
                if (inC == 0 && inR == 1) node->addFlags(nodeflags::kCement);
            }
            if ((aC == 1 && bC == 0) || (aC == 0 && bC == 1)) spring->addFlags(kCrossesLinerSurface);
        }
    }
}

} // namespace voduzavavedur
