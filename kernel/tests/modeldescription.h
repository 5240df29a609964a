/*
 * Flattens a ModelData into text so that two models can be compared without an equality operator
 * on their records. describeModel walks the model and hands one Lines collector down through the
 * describe overloads; a record's overload extends the path it was given and passes its members on
 * to Lines::add or to the overload of a nested record. describedDifferences runs that walk for two
 * models and compares the results as sets of lines. The functions are not templates, so an
 * overload has to be declared above the code that calls it. A member shows up in a comparison once
 * a line is added for it by hand.
 */
#pragma once
// The whole model description as lines of "path = value", every member of every record down
// to the last nested list, so that two descriptions can be compared line by line and a
// difference names the member it lies in.  Members that the data file does not hold (the
// run-time identifiers and the solver's bookkeeping) are left out.

#include "modeldata/modeldata.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

namespace modeldescription {

using namespace voduzavavedur;

// Collects the output of one walk. The type of the value picks the add overload, so a member whose
// type changes from int to double, for instance, needs no edit in the describe functions. A plain
// string literal as the value would land in the bool overload, because pointer to bool is a
// built-in conversion and is preferred over building a QString; this is why fixed texts are passed
// as QStringLiteral.
class Lines {
public:
    // Lines stand in the order of the add calls. describeModel returns this list, and
    // describedDifferences keeps its order in the output.
    QStringList lines;

    // Seventeen significant digits tell any two different doubles apart, so there is no tolerance:
    // 0.3 is written as 0.29999999999999999 and 0.1 + 0.2 as 0.30000000000000004, two different
    // lines. With fewer digits, small deviations would vanish from the comparison. A whole value
    // such as 30.0 is written as 30.
    void add(const QString& path, double v) { lines << path + QStringLiteral(" = ") + QString::number(v, 'g', 17); }
    // Container sizes are cast to int before they get here. A 64-bit or unsigned size converts
    // equally well to double, int and bool, so without the cast the call would be ambiguous and
    // would not compile.
    void add(const QString& path, int v) { lines << path + QStringLiteral(" = ") + QString::number(v); }
    // Words instead of 1 and 0 keep a flag distinguishable from a number: a member that turns from
    // bool into int gives a different line even when its value stays 1.
    void add(const QString& path, bool v) { lines << path + (v ? QStringLiteral(" = yes") : QStringLiteral(" = no")); }
    // The quotes make an empty text visible as "" and show blanks at either end, which would
    // otherwise be lost at the end of a line. A null QString and an empty one give the same line.
    void add(const QString& path, const QString& v) { lines << path + QStringLiteral(" = \"") + v + QLatin1Char('"'); }
    // Converts from UTF-8 and then takes the QString path, so a text gives the same line whether
    // its record stores it as std::string or as QString.
    void add(const QString& path, const std::string& v) { add(path, QString::fromStdString(v)); }
    // One line per axis, so that a difference in a point names the coordinate. Records that store
    // their coordinates as three separate numbers build a DVect to come through here as well.
    void add(const QString& path, const kavoro::DVect& v) {
        add(path + QStringLiteral(".x"), v.x());
        add(path + QStringLiteral(".y"), v.y());
        add(path + QStringLiteral(".z"), v.z());
    }
    // A member of this type takes three lines. Two members with the same mean value still differ
    // when their spread or their kind of distribution does.
    void add(const QString& path, const Distribution& d) {
        add(path + QStringLiteral(".value"), d.val());
        add(path + QStringLiteral(".stdDev"), d.stdDev());
        add(path + QStringLiteral(".distribution"), d.distribution());
    }
    // A table of one pair (1, 2) under the path t gives "t.size = 1", "t[0].first = 1" and
    // "t[0].second = 2".
    void add(const QString& path, const QVector<QPair<double, double>>& pairs) {
        // Written before the entries and also for an empty table, so an empty table leaves the
        // line "size = 0" instead of no trace at all.
        add(path + QStringLiteral(".size"), static_cast<int>(pairs.size()));
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            add(QStringLiteral("%1[%2].first").arg(path).arg(i), pairs[i].first);
            add(QStringLiteral("%1[%2].second").arg(path).arg(i), pairs[i].second);
        }
    }
};

// Path of a list element, counted from zero: at("seams", 2) is seams[2]. Square brackets mark a
// position in a list, while key uses braces for a name in a map.
inline QString at(const QString& path, qsizetype i) { return QStringLiteral("%1[%2]").arg(path).arg(i); }
// Path of a map entry: key("rockProperties", "Main Rock") is rockProperties{Main Rock}. Both texts
// are filled in by a single arg call, so a "%1" or "%2" inside the name is kept as text and not
// taken for a place to fill.
inline QString key(const QString& path, const QString& k) { return QStringLiteral("%1{%2}").arg(path, k); }
// Gives maps keyed by std::string the same form of path as maps keyed by QString.
inline QString key(const QString& path, const std::string& k) { return key(path, QString::fromStdString(k)); }

// The name is written as a member although the path from describeModel already carries the map
// key, so a record filed under a key other than its own name can be noticed. The same goes for
// fluids, stage designs, cluster designs, pumping schedules and wells.
inline void describe(Lines& o, const QString& p, const RockProperty& r) {
    o.add(p + ".name", r.name);
    o.add(p + ".density", r.density);
    o.add(p + ".youngsModulus", r.youngsModulus);
    o.add(p + ".youngsModulusStdDev", r.youngsModulusStdDev);
    o.add(p + ".poissonsRatio", r.poissonsRatio);
    o.add(p + ".ucs", r.ucs);
    o.add(p + ".ucsStdDev", r.ucsStdDev);
    o.add(p + ".tensileStrength", r.tensileStrength);
    o.add(p + ".tensileStrengthStdDev", r.tensileStrengthStdDev);
    o.add(p + ".damping", r.damping);
    o.add(p + ".frictionAngle", r.frictionAngle);
    o.add(p + ".permeability", r.permeability);
    o.add(p + ".porosity", r.porosity);
    o.add(p + ".thermalConductivity", r.thermalConductivity);
    o.add(p + ".specificHeat", r.specificHeat);
    o.add(p + ".thermalExpansionCoefficient", r.thermalExpansionCoefficient);
    o.add(p + ".fractureToughness", r.fractureToughness);
    o.add(p + ".fractureToughnessStdDev", r.fractureToughnessStdDev);
    o.add(p + ".anisotropyActive", r.anisotropyActive);
    o.add(p + ".anisotropyDipAngle", r.anisotropyDipAngle);
    o.add(p + ".anisotropyDipDirection", r.anisotropyDipDirection);
    o.add(p + ".anisotropyYoungsModulus", r.anisotropyYoungsModulus);
    o.add(p + ".anisotropyTensileStrength", r.anisotropyTensileStrength);
    o.add(p + ".permeabilityK1", r.permeabilityK1);
    o.add(p + ".permeabilityK2", r.permeabilityK2);
    o.add(p + ".permeabilityK3", r.permeabilityK3);
    o.add(p + ".flatJointFrictionAngle", r.flatJointFrictionAngle);
    o.add(p + ".biotsCoefficient", r.biotsCoefficient);
    o.add(p + ".youngsModulusSpatialStdDev", r.youngsModulusSpatialStdDev);
    o.add(p + ".fractureToughnessSpatialStdDev", r.fractureToughnessSpatialStdDev);
    o.add(p + ".ucsSpatialStdDev", r.ucsSpatialStdDev);
    o.add(p + ".tensileStrengthSpatialStdDev", r.tensileStrengthSpatialStdDev);
    o.add(p + ".spatialVariabilityDistribution", r.spatialVariabilityDistribution);
    o.add(p + ".carterLeakOffCoefficient", r.carterLeakOffCoefficient);
    o.add(p + ".carterSpurtLossCoefficient", r.carterSpurtLossCoefficient);
}

// The Newtonian viscosity and the flow indices are both written, whatever the newtonian flag says.
// Values that the flag may put out of use still count in a comparison.
inline void describe(Lines& o, const QString& p, const FluidProperty& f) {
    o.add(p + ".name", f.name);
    o.add(p + ".density", f.density);
    o.add(p + ".bulkModulus", f.bulkModulus);
    o.add(p + ".thermalConductivity", f.thermalConductivity);
    o.add(p + ".specificHeat", f.specificHeat);
    o.add(p + ".thermalExpansionCoefficient", f.thermalExpansionCoefficient);
    o.add(p + ".flowConsistencyIndex", f.flowConsistencyIndex);
    o.add(p + ".flowBehaviorIndex", f.flowBehaviorIndex);
    o.add(p + ".flowConsistencyIndexStdDev", f.flowConsistencyIndexStdDev);
    o.add(p + ".flowBehaviorIndexStdDev", f.flowBehaviorIndexStdDev);
    o.add(p + ".lowerBoundViscosity", f.lowerBoundViscosity);
    o.add(p + ".upperBoundViscosity", f.upperBoundViscosity);
    o.add(p + ".viscosity", f.viscosity);
    o.add(p + ".viscosityStdDev", f.viscosityStdDev);
    o.add(p + ".inertialFactor", f.inertialFactor);
    o.add(p + ".newtonian", f.newtonian);
    o.add(p + ".carterLeakOffCoefficient", f.carterLeakOffCoefficient);
    o.add(p + ".carterSpurtLossCoefficient", f.carterSpurtLossCoefficient);
}

// Coordinates held as separate members are joined into vectors, so the paths do not carry the
// member names: a difference at .origin.x lies in originEast, .origin.y in originNorth and
// .origin.z in originUp.
inline void describe(Lines& o, const QString& p, const ResolutionSpecification& r) {
    o.add(p + ".origin", kavoro::DVect(r.originEast, r.originNorth, r.originUp));
    o.add(p + ".dip", r.dip);
    o.add(p + ".dipDirection", r.dipDirection);
    o.add(p + ".thickness", r.thickness);
    o.add(p + ".shape", r.shape);
    o.add(p + ".length", r.length);
    o.add(p + ".width", r.width);
    o.add(p + ".seamType", r.seamType);
    o.add(p + ".point1", kavoro::DVect(r.point1X, r.point1Y, r.point1Z));
    o.add(p + ".point2", kavoro::DVect(r.point2X, r.point2Y, r.point2Z));
    o.add(p + ".localResolution", r.localResolution);
    o.add(p + ".usesGlobalCoordinate", r.usesGlobalCoordinate);
    o.add(p + ".usesFlatJointModel", r.usesFlatJointModel);
    o.add(p + ".flatJointRadiusMultiplier", r.flatJointRadiusMultiplier);
    o.add(p + ".flatJointContactPoints", r.flatJointContactPoints);
    o.add(p + ".name", r.name);
    o.add(p + ".fromWellTrajectory", r.fromWellTrajectory);
}

// Shared by the model's own list and the list inside a SimSequence. It has to stay below the
// overload for a single specification, which it calls for the elements.
inline void describe(Lines& o, const QString& p, const std::vector<ResolutionSpecification>& list) {
    o.add(p + ".size", static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) describe(o, at(p, static_cast<qsizetype>(i)), list[i]);
}

// The origin follows the same order as in ResolutionSpecification: east, north and up become x, y
// and z.
inline void describe(Lines& o, const QString& p, const DepletionSpecification& d) {
    o.add(p + ".name", d.name);
    o.add(p + ".origin", kavoro::DVect(d.originEast, d.originNorth, d.originUp));
    o.add(p + ".height", d.height);
    o.add(p + ".radius1", d.radius1);
    o.add(p + ".radius2", d.radius2);
    o.add(p + ".pressureDrop", d.pressureDrop);
    o.add(p + ".usesGlobalCoordinate", d.usesGlobalCoordinate);
    o.add(p + ".layerName", d.layerName);
}

// The reserved members are written like the others, so a value that is lost or altered in one of
// them still shows up as a difference.
inline void describe(Lines& o, const QString& p, const InjectionRate& r) {
    o.add(p + ".startTime", r.startTime);
    o.add(p + ".finishTime", r.finishTime);
    o.add(p + ".initialRate", r.initialRate);
    o.add(p + ".finalRate", r.finalRate);
    o.add(p + ".initialProppantConcentration", r.initialProppantConcentration);
    o.add(p + ".finalProppantConcentration", r.finalProppantConcentration);
    o.add(p + ".fluidVolume", r.fluidVolume);
    o.add(p + ".fluidType", r.fluidType);
    o.add(p + ".proppantType", r.proppantType);
    o.add(p + ".proppantSize", r.proppantSize);
    o.add(p + ".stageName", r.stageName);
    o.add(p + ".reservedFlag1", r.reservedFlag1);
    o.add(p + ".reservedFactor", r.reservedFactor);
    o.add(p + ".reservedFlag2", r.reservedFlag2);
    o.add(p + ".reservedFlag3", r.reservedFlag3);
}

// The perforation members are written even when pressureLossActive is false, so two clusters that
// differ in unused perforation data do not count as equal.
inline void describe(Lines& o, const QString& p, const Cluster& c) {
    o.add(p + ".origin", kavoro::DVect(c.originEast, c.originNorth, c.originUp));
    o.add(p + ".radius", c.radius);
    o.add(p + ".distanceFromSegmentStart", c.distanceFromSegmentStart);
    o.add(p + ".initializationType", c.initializationType);
    o.add(p + ".pressureLossActive", c.pressureLossActive);
    o.add(p + ".perforationCount", c.perforationCount);
    o.add(p + ".perforationDiameter", c.perforationDiameter);
    o.add(p + ".perforationFactor", c.perforationFactor);
    o.add(p + ".dischargeCoefficient", c.dischargeCoefficient);
    o.add(p + ".shape", c.shape);
    o.add(p + ".cylinderLength", c.cylinderLength);
    o.add(p + ".selectFluidNodes", c.selectFluidNodes);
    // The ids are copied into a list because the record is const and they have to be sorted before
    // they are written.
    QList<int> ids(c.jointSetIncludeList.begin(), c.jointSetIncludeList.end());
    // Sorting makes the line independent of the order in which the container yields its ids: 7, 2,
    // 5 and 5, 7, 2 both become "2,5,7". Without it, two equal selections could be reported as
    // different. An empty selection gives "".
    std::sort(ids.begin(), ids.end());
    QStringList idTexts;
    for (int id : ids) idTexts << QString::number(id);
    o.add(p + ".jointSetIncludeList", idTexts.join(QLatin1Char(',')));
    o.add(p + ".stageName", c.stageName);
    o.add(p + ".cyclicTable", c.cyclicTable);
}

// Clusters come first, under paths such as boreholes[0].segments[1].clusters[2], followed by the
// segment's own members. The end points are taken through start() and end(), so the lines hold
// what these return.
inline void describe(Lines& o, const QString& p, const Segment& s) {
    o.add(p + ".clusters.size", static_cast<int>(s.clusters.size()));
    for (std::size_t i = 0; i < s.clusters.size(); ++i)
        describe(o, at(p + ".clusters", static_cast<qsizetype>(i)), s.clusters[i]);
    o.add(p + ".start", s.start());
    o.add(p + ".end", s.end());
    o.add(p + ".type", s.type);
    o.add(p + ".tunnelsPerLength", s.tunnelsPerLength);
    o.add(p + ".tunnelLength", s.tunnelLength);
    o.add(p + ".tunnelPhasing", s.tunnelPhasing);
    o.add(p + ".tunnelInitialOrientation", s.tunnelInitialOrientation);
    o.add(p + ".tunnelRadius", s.tunnelRadius);
    o.add(p + ".tunnelsPerPlane", s.tunnelsPerPlane);
    o.add(p + ".vorstalActive", s.vorstalActive);
    o.add(p + ".vorstalRemoveMaterial", s.vorstalRemoveMaterial);
    o.add(p + ".vorstalCentralTunnelDistance", s.vorstalCentralTunnelDistance);
    o.add(p + ".vorstalInclinedTunnelRadius", s.vorstalInclinedTunnelRadius);
    o.add(p + ".tunnelTipRadius", s.tunnelTipRadius);
    o.add(p + ".vorstalAngle", s.vorstalAngle);
    o.add(p + ".stageName", s.stageName);
    o.add(p + ".openHoleTopRadius", s.openHoleTopRadius);
    o.add(p + ".openHoleBottomRadius", s.openHoleBottomRadius);
    o.add(p + ".measuredDepth", s.measuredDepth);
    o.add(p + ".linerInstallInterface", s.linerInstallInterface);
    o.add(p + ".linerInterfaceAperture", s.linerInterfaceAperture);
    o.add(p + ".linerThickness", s.linerThickness);
    o.add(p + ".linerResolution", s.linerResolution);
    o.add(p + ".linerInstallCement", s.linerInstallCement);
    o.add(p + ".linerCementThickness", s.linerCementThickness);
}

// Writes the two nested lists with their sizes before the borehole's own values. When one model
// has an extra segment, both the size lines and the lines of that segment appear in the
// differences.
inline void describe(Lines& o, const QString& p, const ZvBorehole& b) {
    o.add(p + ".segments.size", static_cast<int>(b.segments.size()));
    for (std::size_t i = 0; i < b.segments.size(); ++i)
        describe(o, at(p + ".segments", static_cast<qsizetype>(i)), b.segments[i]);
    o.add(p + ".injectionRates.size", static_cast<int>(b.injectionRates.size()));
    for (std::size_t i = 0; i < b.injectionRates.size(); ++i)
        describe(o, at(p + ".injectionRates", static_cast<qsizetype>(i)), b.injectionRates[i]);
    o.add(p + ".radius", b.radius);
    o.add(p + ".pressure", b.pressure);
    o.add(p + ".injectionRate", b.injectionRate);
    o.add(p + ".usesGlobalCoordinate", b.usesGlobalCoordinate);
    o.add(p + ".name", b.name);
}

// The members that all kinds of joint set share. It has a name of its own because describe for a
// JointSet picks a branch by class; calling that one for the shared part would start the dispatch
// again and never end.
inline void describeBase(Lines& o, const QString& p, const JointSet& j) {
    o.add(p + ".description", j.description);
    o.add(p + ".referencePoint", j.referencePoint);
    o.add(p + ".aperture", j.getAperture());
    o.add(p + ".number", j.number);
    o.add(p + ".tensileStrength", j.tensileStrength);
    o.add(p + ".cohesion", j.cohesion);
    o.add(p + ".friction", j.friction);
    o.add(p + ".normalStiffness", j.normalStiffness);
    o.add(p + ".shearStiffness", j.shearStiffness);
    o.add(p + ".dilationAngle", j.dilationAngle);
    o.add(p + ".zeroDilationSlip", j.zeroDilationSlip);
    QStringList seams;
    // The ids are joined in the container's own order, without the sorting used for a cluster's
    // include list, so the same ids in another order give a different line.
    for (int id : j.seamIds) seams << QString::number(id);
    o.add(p + ".seamIds", seams.join(QLatin1Char(',')));
    o.add(p + ".excludeSeams", j.excludeSeams);
    o.add(p + ".filename", j.filename);
    o.add(p + ".usesGlobalCoordinate", j.usesGlobalCoordinate);
    o.add(p + ".label", j.label);
    o.add(p + ".crackInitialization", j.crackInitialization);
    o.add(p + ".impermeable", j.impermeable);
    o.add(p + ".excludeFromSubLatticeCreation", j.excludeFromSubLatticeCreation);
    o.add(p + ".gap", j.gap);
    o.add(p + ".fromWellTrajectoryBuild", j.fromWellTrajectoryBuild);
}

// Reached from the dispatch on JointSet below, which writes the kind line first. Declared above it
// so that the call there finds this overload.
inline void describe(Lines& o, const QString& p, const JointSetStat& j) {
    // Calls describeBase and not describe on the base class, since that would find its way back to
    // this function.
    describeBase(o, p, j);
    o.add(p + ".dipAngle", j.dipAngle);
    o.add(p + ".dipDirection", j.dipDirection);
    o.add(p + ".spacing", j.spacing);
    o.add(p + ".areaRatio", j.areaRatio);
    o.add(p + ".radius", j.radius);
    // The nested joints are described in full under their own index, so a difference within one
    // has a path that starts like jointSets[0].singleJoints[3].
    o.add(p + ".singleJoints.size", static_cast<int>(j.singleJoints.size()));
    for (std::size_t i = 0; i < j.singleJoints.size(); ++i)
        describe(o, at(p + ".singleJoints", static_cast<qsizetype>(i)), j.singleJoints[i]);
    o.add(p + ".translation", j.translation);
    o.add(p + ".dipRotation", j.dipRotation);
    o.add(p + ".dipDirectionRotation", j.dipDirectionRotation);
    o.add(p + ".jointShape", j.jointShape);
    o.add(p + ".length", j.length);
    o.add(p + ".width", j.width);
}

// Shared by the rectangular and the Fracman joint sets. The path runs through both levels: the
// height of the third corner of the first polygon is at .fractures[0].vertices[2].z.
inline void describe(Lines& o, const QString& p, const QVector<FracturePolygon>& fractures) {
    o.add(p + ".size", static_cast<int>(fractures.size()));
    for (qsizetype i = 0; i < fractures.size(); ++i) {
        const FracturePolygon& f = fractures[i];
        const QString q = at(p, i);
        // The vertex count has its own line, so polygons with three and four corners differ here
        // even when the first three corners agree.
        o.add(q + ".vertices.size", static_cast<int>(f.vertices.size()));
        for (qsizetype v = 0; v < f.vertices.size(); ++v) o.add(at(q + ".vertices", v), f.vertices[v]);
        o.add(q + ".aperture", f.aperture);
        o.add(q + ".normalStiffness", f.normalStiffness);
        o.add(q + ".shearStiffness", f.shearStiffness);
    }
}

// Finds the real class behind a base reference and writes it as the kind line, so sets of
// different classes differ even when their shared members are equal. The first matching cast wins:
// a class derived from one tested here must be tested before its base. A new kind of joint set
// needs its own branch.
inline void describe(Lines& o, const QString& p, const JointSet& j) {
    if (const auto* s = dynamic_cast<const JointSetStat*>(&j)) {
        o.add(p + ".kind", QStringLiteral("statistical"));
        // The static type of *s selects the JointSetStat overload declared above. Were that
        // overload moved below this function, the call would bind to this one instead and recurse
        // without end. The shared members are written in there, which is why this branch has no
        // describeBase call of its own.
        describe(o, p, *s);
    } else if (const auto* r = dynamic_cast<const JointSetRect*>(&j)) {
        o.add(p + ".kind", QStringLiteral("rectangular"));
        describeBase(o, p, j);
        describe(o, p + ".fractures", r->fractures);
        o.add(p + ".translation", kavoro::DVect(r->translationX, r->translationY, r->translationZ));
    } else if (const auto* f = dynamic_cast<const JointSetFracman*>(&j)) {
        o.add(p + ".kind", QStringLiteral("fracman"));
        describeBase(o, p, j);
        // The order of the names is part of the line, because the list is joined as it stands: a|b
        // and b|a are different.
        o.add(p + ".jointPropertyNames", f->jointPropertyNames.join(QLatin1Char('|')));
        describe(o, p + ".fractures", f->fractures);
        o.add(p + ".translation", kavoro::DVect(f->translationX, f->translationY, f->translationZ));
    } else if (const auto* d = dynamic_cast<const JointSetDFN*>(&j)) {
        o.add(p + ".kind", QStringLiteral("dfn"));
        describeBase(o, p, j);
        o.add(p + ".triangles.size", static_cast<int>(d->triangles.size()));
        for (std::size_t i = 0; i < d->triangles.size(); ++i) {
            o.add(at(p + ".triangles", static_cast<qsizetype>(i)) + ".point1", d->triangles[i].point1);
            o.add(at(p + ".triangles", static_cast<qsizetype>(i)) + ".point2", d->triangles[i].point2);
        }
    } else if (const auto* x = dynamic_cast<const JointSetDXF*>(&j)) {
        o.add(p + ".kind", QStringLiteral("dxf"));
        describeBase(o, p, j);
        o.add(p + ".translation", kavoro::DVect(x->translationX, x->translationY, x->translationZ));
        o.add(p + ".rotation", x->rotation);
        // The faces are represented by their number, so this line tells a surface of 12 faces from
        // one of 14.
        o.add(p + ".faces", x->faces.count());
    } else {
        // A set of some other class still gets its shared members written; the kind line then
        // shows that no specific members follow.
        o.add(p + ".kind", QStringLiteral("unknown"));
        describeBase(o, p, j);
    }
}

// Writes the members common to all seams through their getters and appends those of a surface seam
// at the end. The cast is made once, and its result decides both the kind line and the extra
// lines.
inline void describe(Lines& o, const QString& p, const Seam& s) {
    const auto* dxf = dynamic_cast<const SeamDXF*>(&s);
    o.add(p + ".kind", dxf != nullptr ? QStringLiteral("dxf") : QStringLiteral("plain"));
    o.add(p + ".origin", s.getOrigin());
    o.add(p + ".springModel", s.getSpringModel());
    o.add(p + ".material", s.getMaterial());
    o.add(p + ".point1", s.getPoint1());
    o.add(p + ".point2", s.getPoint2());
    o.add(p + ".dip", s.getDip());
    o.add(p + ".dipDirection", s.getDipDirection());
    o.add(p + ".thickness", s.getThickness());
    // getShape needs an int variable to be passed in. The line below writes the value it returns;
    // the variable itself is not read afterwards.
    int shape = 0;
    o.add(p + ".shape", s.getShape(shape));
    o.add(p + ".length", s.getLength());
    o.add(p + ".width", s.getWidth());
    o.add(p + ".seamType", s.getSeamType());
    o.add(p + ".excavationState", s.getExcavationState());
    o.add(p + ".sigma1", s.getSigma1());
    o.add(p + ".sigma2", s.getSigma2());
    o.add(p + ".sigma3", s.getSigma3());
    o.add(p + ".stressActive", s.getStressActive());
    o.add(p + ".gradients", s.getGradients());
    o.add(p + ".spareValue", s.getSpareValue());
    o.add(p + ".usesDefaultResolution", s.getUsesDefaultResolution());
    o.add(p + ".resolution", s.getResolution());
    o.add(p + ".usesGlobalCoordinate", s.getUsesGlobalCoordinate());
    o.add(p + ".diskRadiusMultiplier", s.getDiskRadiusMultiplier());
    o.add(p + ".contactPoints", s.getContactPoints());
    o.add(p + ".pressureActive", s.getPressureActive());
    o.add(p + ".pressureType", s.getPressureType());
    o.add(p + ".constantPressure", s.getConstantPressure());
    o.add(p + ".applyPressureGradient", s.getApplyPressureGradient());
    o.add(p + ".pressureGradient", s.getPressureGradient());
    o.add(p + ".gradientElevation", s.getGradientElevation());
    o.add(p + ".carterLeakoffActive", s.getCarterLeakoffActive());
    // The pointer is null for a seam of any other class, so these members may be read only inside
    // this test. A plain seam has no such lines, and comparing it with a surface seam lists them
    // on one side.
    if (dxf != nullptr) {
        o.add(p + ".translation", dxf->translation);
        o.add(p + ".rotation", dxf->rotation);
        o.add(p + ".fileName", dxf->fileName);
        o.add(p + ".faces", dxf->surface.count());
    }
}

inline void describe(Lines& o, const QString& p, const History& h) {
    // Written as the number of the enumerator. Inserting a new enumerator before others shifts the
    // numbers, so described lines kept as text from an earlier build would no longer match.
    o.add(p + ".type", static_cast<int>(h.type));
    o.add(p + ".name", h.name);
    o.add(p + ".referencePoint", h.referencePoint);
    o.add(p + ".clusterIndex", h.clusterIndex);
    o.add(p + ".stimulatedAreaType", h.stimulatedAreaType);
    o.add(p + ".stimulatedAreaLayer", h.stimulatedAreaLayer);
    o.add(p + ".accumulateByLayer", h.accumulateByLayer);
    o.add(p + ".includePreExistingJoints", h.includePreExistingJoints);
    o.add(p + ".macrocrackAreaMethod", h.macrocrackAreaMethod);
    o.add(p + ".stageName", h.stageName);
    o.add(p + ".fromWellTrajectory", h.fromWellTrajectory);
}

inline void describe(Lines& o, const QString& p, const StageDesign& s) {
    o.add(p + ".name", s.name);
    o.add(p + ".clusterCount", s.clusterCount);
    o.add(p + ".clusterDesignName", s.clusterDesignName);
    o.add(p + ".clusterSpacing", s.clusterSpacing);
    o.add(p + ".installVariableResolution", s.installVariableResolution);
    // The nested domain is described whether or not installVariableResolution is set, under a path
    // such as stageDesigns{A}.resolutionDomain.dip.
    describe(o, p + ".resolutionDomain", s.resolutionDomain);
    o.add(p + ".resolutionDipDirectionType", s.resolutionDipDirectionType);
    o.add(p + ".createResolutionLayers", s.createResolutionLayers);
    o.add(p + ".layerResolutionFactor", s.layerResolutionFactor);
    o.add(p + ".resolutionLayerCount", s.resolutionLayerCount);
    o.add(p + ".firstLayerDimension", s.firstLayerDimension);
    o.add(p + ".layerDimensionFactor", s.layerDimensionFactor);
    o.add(p + ".overrideWidth", s.overrideWidth);
}

// Of the embedded cluster, the perforation and pressure-loss members are written one by one here
// rather than through the overload for Cluster, so its position and stage name do not appear under
// this path.
inline void describe(Lines& o, const QString& p, const ClusterDesign& c) {
    o.add(p + ".name", c.name);
    o.add(p + ".cluster.perforationCount", c.cluster.perforationCount);
    o.add(p + ".cluster.perforationDiameter", c.cluster.perforationDiameter);
    o.add(p + ".cluster.perforationFactor", c.cluster.perforationFactor);
    o.add(p + ".cluster.dischargeCoefficient", c.cluster.dischargeCoefficient);
    o.add(p + ".cluster.pressureLossActive", c.cluster.pressureLossActive);
    o.add(p + ".installJoint", c.installJoint);
    o.add(p + ".jointRadiusFactor", c.jointRadiusFactor);
    // Written even when installJoint is false, so a joint that is defined but not installed still
    // takes part in the comparison.
    describe(o, p + ".joint", c.joint);
    o.add(p + ".installPressureHistory", c.installPressureHistory);
    o.add(p + ".installPressureDropHistory", c.installPressureDropHistory);
    o.add(p + ".installFlowRateHistory", c.installFlowRateHistory);
    o.add(p + ".installFractureAreaHistory", c.installFractureAreaHistory);
    o.add(p + ".installVolumeHistory", c.installVolumeHistory);
}

// Used for two containers of the model, the keyed table and the ordered list. The path prefix that
// describeModel passes in tells them apart.
inline void describe(Lines& o, const QString& p, const SimSequence& s) {
    o.add(p + ".description", s.description);
    o.add(p + ".resetSubGrid", s.resetSubGrid);
    o.add(p + ".phases.size", static_cast<int>(s.phases.size()));
    for (qsizetype i = 0; i < s.phases.size(); ++i) {
        const InjectionSequence& ph = s.phases[i];
        const QString q = at(p + ".phases", i);
        QStringList stages;
        // A pair becomes "first/second" and the pairs are joined by a bar: (W1, S1) and (W1, S2)
        // give "W1/S1|W1/S2". The order of the stages within a phase is therefore compared as
        // well.
        for (const auto& ws : ph.wellStages) stages << ws.first + QLatin1Char('/') + ws.second;
        o.add(q + ".wellStages", stages.join(QLatin1Char('|')));
        o.add(q + ".pumpingSchedule", ph.pumpingSchedule);
        o.add(q + ".fluidType", ph.fluidType);
        o.add(q + ".fluidTimeStepFactor", ph.fluidTimeStepFactor);
        o.add(q + ".startTime", ph.startTime);
        o.add(q + ".pumpingTime", ph.pumpingTime);
        o.add(q + ".toughnessDominatedRegime", ph.toughnessDominatedRegime);
        o.add(q + ".approximatePressureGradient", ph.approximatePressureGradient);
        o.add(q + ".addPluggingBalls", ph.addPluggingBalls);
        o.add(q + ".pluggingBallCount", ph.pluggingBallCount);
    }
    // The settings of the phases follow in the order 3, 1, 2, 4. The order does not affect whether
    // two models match, since lines are looked up by their whole text; it settles the order in
    // which differences are listed.
    o.add(p + ".saveStatePhase3", s.saveStatePhase3);
    o.add(p + ".saveStateProjectNamePhase3", s.saveStateProjectNamePhase3);
    o.add(p + ".saveStateResultsFilePhase3", s.saveStateResultsFilePhase3);
    o.add(p + ".resolutionGroupActive", s.resolutionGroupActive);
    // The list is written whether or not resolutionGroupActive is set, with its size line first,
    // so an empty list is visible too.
    describe(o, p + ".resolutionSpecifications", s.resolutionSpecifications);
    o.add(p + ".relaxationGridFactorActive", s.relaxationGridFactorActive);
    o.add(p + ".fluidNodesSearchFactor", s.fluidNodesSearchFactor);
    o.add(p + ".relaxationGridFactor", s.relaxationGridFactor);
    o.add(p + ".incrementCrackCounter", s.incrementCrackCounter);
    o.add(p + ".saveStatePhase1", s.saveStatePhase1);
    o.add(p + ".saveStateProjectNamePhase1", s.saveStateProjectNamePhase1);
    o.add(p + ".saveStateResultsFilePhase1", s.saveStateResultsFilePhase1);
    o.add(p + ".equilibrateActive", s.equilibrateActive);
    o.add(p + ".elasticModePhase2", s.elasticModePhase2);
    o.add(p + ".equilibrateTime", s.equilibrateTime);
    o.add(p + ".resetNodeDisplacement", s.resetNodeDisplacement);
    o.add(p + ".saveStatePhase2", s.saveStatePhase2);
    o.add(p + ".saveStateProjectNamePhase2", s.saveStateProjectNamePhase2);
    o.add(p + ".saveStateResultsFilePhase2", s.saveStateResultsFilePhase2);
    o.add(p + ".resetSubGridPhase2", s.resetSubGridPhase2);
    o.add(p + ".equilibrateActivePhase4", s.equilibrateActivePhase4);
    o.add(p + ".elasticModePhase4", s.elasticModePhase4);
    o.add(p + ".equilibrateTimePhase4", s.equilibrateTimePhase4);
    o.add(p + ".resetNodeDisplacementPhase4", s.resetNodeDisplacementPhase4);
    o.add(p + ".resetPressure", s.resetPressure);
    o.add(p + ".uniformPressure", s.uniformPressure);
    o.add(p + ".saveStatePhase4", s.saveStatePhase4);
    o.add(p + ".saveStateProjectNamePhase4", s.saveStateProjectNamePhase4);
    o.add(p + ".saveStateResultsFilePhase4", s.saveStateResultsFilePhase4);
    o.add(p + ".allowApertureChange", s.allowApertureChange);
    o.add(p + ".resetSubGridPhase4", s.resetSubGridPhase4);
}

// Survey points and stages are written by position, so removing the first survey point moves the
// others down by one index and the comparison reports the shifted values at their new places.
inline void describe(Lines& o, const QString& p, const WellGeometry& w) {
    o.add(p + ".name", w.name);
    o.add(p + ".segments.size", static_cast<int>(w.segments.size()));
    for (std::size_t i = 0; i < w.segments.size(); ++i) {
        const TvdMdSegment& s = w.segments[i];
        const QString q = at(p + ".segments", static_cast<qsizetype>(i));
        o.add(q + ".measuredDepth", s.measuredDepth);
        o.add(q + ".trueVerticalDepth", s.trueVerticalDepth);
        o.add(q + ".azimuth", s.azimuth);
        o.add(q + ".inclination", s.inclination);
        o.add(q + ".northing", s.northing);
        o.add(q + ".easting", s.easting);
    }
    o.add(p + ".stages.size", static_cast<int>(w.stages.size()));
    for (qsizetype i = 0; i < w.stages.size(); ++i) {
        const QString q = at(p + ".stages", i);
        o.add(q + ".stageName", w.stages[i].stageName);
        o.add(q + ".stageDesignName", w.stages[i].stageDesignName);
        o.add(q + ".measuredDepth", w.stages[i].measuredDepth);
    }
    o.add(p + ".radius", w.radius);
    o.add(p + ".usesGlobalCoordinate", w.usesGlobalCoordinate);
    o.add(p + ".built", w.built);
    // East, north and top become x, y and z, so a difference at .location.z lies in locationTop.
    o.add(p + ".location", kavoro::DVect(w.locationEast, w.locationNorth, w.locationTop));
}

// Every member of the description that the data file holds, one line each.
inline QStringList describeModel(const ModelData& m) {
    // One collector serves the whole walk: first the named tables and the sequences, then the
    // basic settings, the lists of joint sets, seams and other objects, and last the remaining
    // single values.
    Lines o;
    // The number is turned into text to serve as the key, giving paths such as distributions{3}.
    for (const auto& [position, name] : m.distributions) o.add(key("distributions", QString::number(position)), name);
    // An iterator loop, because a range loop over a Qt map yields the values without the keys, and
    // the key is needed for the path.
    for (auto it = m.stageDesigns.begin(); it != m.stageDesigns.end(); ++it)
        describe(o, key("stageDesigns", it.key()), it.value());
    // Maps get no size line of their own. An entry that one model lacks shows up through all of
    // its lines standing on one side of the differences.
    for (const auto& [name, rock] : m.rockProperties) describe(o, key("rockProperties", name), rock);
    // A name leads to a list of curves, so the path has a key and an index:
    // conductivityCurves{A}[0].concentration is the first curve stored under A.
    for (auto it = m.conductivityCurves.begin(); it != m.conductivityCurves.end(); ++it)
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            const QString q = at(key("conductivityCurves", it.key()), i);
            o.add(q + ".concentration", it.value()[i].concentration);
            o.add(q + ".points", it.value()[i].points);
        }
    for (const auto& [name, fluid] : m.fluidProperties) describe(o, key("fluidProperties", name), fluid);
    o.add("flowCalibrationFactors.size", static_cast<int>(m.flowCalibrationFactors.size()));
    for (std::size_t i = 0; i < m.flowCalibrationFactors.size(); ++i) {
        // The members of the pair are given names in place of first and second, so a difference
        // says whether the resolution or the factor has changed.
        o.add(at("flowCalibrationFactors", static_cast<qsizetype>(i)) + ".resolution", m.flowCalibrationFactors[i].first);
        o.add(at("flowCalibrationFactors", static_cast<qsizetype>(i)) + ".factor", m.flowCalibrationFactors[i].second);
    }
    for (const auto& [name, schedule] : m.pumpingSchedules) {
        const QString q = key("pumpingSchedules", name);
        o.add(q + ".name", schedule.name);
        o.add(q + ".fluidType", schedule.fluidType);
        o.add(q + ".fluidTimeStepFactor", schedule.fluidTimeStepFactor);
        o.add(q + ".rows.size", static_cast<int>(schedule.rows.size()));
        for (std::size_t i = 0; i < schedule.rows.size(); ++i)
            describe(o, at(q + ".rows", static_cast<qsizetype>(i)), schedule.rows[i]);
    }
    for (const auto& [name, design] : m.clusterDesigns) describe(o, key("clusterDesigns", name), design);
    for (const auto& [name, well] : m.wellGeometries) describe(o, key("wellGeometries", name), well);
    // The same record type as in simSequences below, but found by key: a sequence here is under
    // simSequenceTable{A}, one in the list under simSequences[0].
    for (auto it = m.simSequenceTable.begin(); it != m.simSequenceTable.end(); ++it)
        describe(o, key("simSequenceTable", it.key()), it.value());
    o.add("simSequences.size", static_cast<int>(m.simSequences.size()));
    for (qsizetype i = 0; i < m.simSequences.size(); ++i) describe(o, at("simSequences", i), m.simSequences[i]);

    o.add("modelType", m.modelType);
    o.add("mpiDomain", m.mpiDomain);
    o.add("mpiDomainCommunicator", m.mpiDomainCommunicator);
    o.add("referencePoint", m.referencePoint);
    o.add("springModel", m.springModel);
    o.add("material", m.material);

    o.add("jointSets.size", static_cast<int>(m.jointSets.size()));
    // The elements are pointers and are dereferenced without a test, so the list must not hold
    // null. Passing the object by reference keeps its real class, which describe needs for its
    // casts; a copy into a JointSet would lose it.
    for (std::size_t i = 0; i < m.jointSets.size(); ++i) describe(o, at("jointSets", static_cast<qsizetype>(i)), *m.jointSets[i]);
    o.add("seams.size", static_cast<int>(m.seams.size()));
    // As with the joint sets, the entries must not be null, and the reference lets describe
    // recognise a surface seam.
    for (std::size_t i = 0; i < m.seams.size(); ++i) describe(o, at("seams", static_cast<qsizetype>(i)), *m.seams[i]);
    o.add("histories.size", static_cast<int>(m.histories.size()));
    for (std::size_t i = 0; i < m.histories.size(); ++i) describe(o, at("histories", static_cast<qsizetype>(i)), m.histories[i]);
    o.add("boreholes.size", static_cast<int>(m.boreholes.size()));
    for (std::size_t i = 0; i < m.boreholes.size(); ++i) describe(o, at("boreholes", static_cast<qsizetype>(i)), m.boreholes[i]);
    o.add("jointConditions.size", static_cast<int>(m.jointConditions.size()));
    for (std::size_t i = 0; i < m.jointConditions.size(); ++i)
        o.add(at("jointConditions", static_cast<qsizetype>(i)), m.jointConditions[i]);
    describe(o, "resolutionSpecifications", m.resolutionSpecifications);
    o.add("depletionSpecifications.size", static_cast<int>(m.depletionSpecifications.size()));
    for (std::size_t i = 0; i < m.depletionSpecifications.size(); ++i)
        describe(o, at("depletionSpecifications", static_cast<qsizetype>(i)), m.depletionSpecifications[i]);

    o.add("stressTop", m.stressTop);
    o.add("stressBottom", m.stressBottom);
    o.add("sigma1", m.sigma1);
    o.add("sigma2", m.sigma2);
    o.add("sigma3", m.sigma3);
    o.add("sigma1Gradient", m.sigma1Gradient);
    o.add("sigma2Gradient", m.sigma2Gradient);
    o.add("sigma3Gradient", m.sigma3Gradient);
    o.add("length", m.length);
    o.add("height", m.height);
    o.add("width", m.width);
    o.add("azimuth", m.azimuth);
    o.add("modelResolution", m.modelResolution);

    o.add("fluidInitConvergenceFactor", m.fluidInitConvergenceFactor);
    o.add("allowApertureChange", m.allowApertureChange);
    o.add("applyApertureCap", m.applyApertureCap);
    o.add("clusterAverageCapFactor", m.clusterAverageCapFactor);
    o.add("clusterAverageUpdateInterval", m.clusterAverageUpdateInterval);
    o.add("pressureDropUpdateInterval", m.pressureDropUpdateInterval);
    o.add("fixedApertureCap", m.fixedApertureCap);
    o.add("apertureCapEffect", m.apertureCapEffect);
    o.add("fluidTimeStepUpdateInterval", m.fluidTimeStepUpdateInterval);
    o.add("fluidTimeStepFactor", m.fluidTimeStepFactor);
    o.add("simplifiedMaximumTimeStep", m.simplifiedMaximumTimeStep);
    o.add("simplifiedRelaxationFactor", m.simplifiedRelaxationFactor);
    o.add("simplifiedMaximumUnbalancedVolume", m.simplifiedMaximumUnbalancedVolume);
    o.add("simplifiedMaximumMechanicalSteps", m.simplifiedMaximumMechanicalSteps);
    o.add("simplifiedFluidVelocityFactor", m.simplifiedFluidVelocityFactor);
    o.add("simplifiedUsesSmallestYoungsModulus", m.simplifiedUsesSmallestYoungsModulus);
    o.add("simplifiedReferenceYoungsModulus", m.simplifiedReferenceYoungsModulus);
    o.add("simplifiedPressureDropRelaxationFactor", m.simplifiedPressureDropRelaxationFactor);
    o.add("jiModeActive", m.jiModeActive);
    o.add("jiModeTolerance", m.jiModeTolerance);
    o.add("looseNodeCriterion", m.looseNodeCriterion);
    o.add("deleteInitialLooseNodes", m.deleteInitialLooseNodes);
    o.add("looseNodeApertureLimit", m.looseNodeApertureLimit);
    o.add("calibrationVelocity", m.calibrationVelocity);
    o.add("calibrationConfinementPressure", m.calibrationConfinementPressure);
    o.add("calibrationMode", m.calibrationMode);
    o.add("calibrationSymmetry", m.calibrationSymmetry);
    o.add("calibrationBendingTest", m.calibrationBendingTest);
    o.add("calibrationAreaResolutionFactor", m.calibrationAreaResolutionFactor);
    o.add("gridEdge", m.gridEdge);
    o.add("fluidFlowOption", m.fluidFlowOption);
    o.add("matrixFlowOption", m.matrixFlowOption);
    o.add("carterLeakOffOption", m.carterLeakOffOption);

    const FluidSettings& f = m.fluidSettings;
    o.add("fluidSettings.fluidType", f.fluidType);
    o.add("fluidSettings.baseFluidType", f.baseFluidType);
    o.add("fluidSettings.highViscosityFluidType", f.highViscosityFluidType);
    // The loop is bound to FaceCount, so a changed number of faces is followed without an edit
    // here. Flag and pressure are written side by side for a face; a pressure is compared even
    // where its flag is off.
    for (int face = 0; face < FluidSettings::FaceCount; ++face) {
        o.add(at("fluidSettings.boundaryPressureActive", face), f.boundaryPressureActive[static_cast<std::size_t>(face)]);
        o.add(at("fluidSettings.boundaryPressure", face), f.boundaryPressure[static_cast<std::size_t>(face)]);
    }
    o.add("fluidSettings.uniformPressure", f.uniformPressure);
    o.add("fluidSettings.gradientPressure", f.gradientPressure);
    o.add("fluidSettings.fluidResolution", f.fluidResolution);
    o.add("fluidSettings.fluidCavitationPressure", f.fluidCavitationPressure);
    o.add("fluidSettings.applyPressureGradient", f.applyPressureGradient);
    o.add("fluidSettings.pressureGradientElevation", f.pressureGradientElevation);
    o.add("fluidSettings.resetPressureType", f.resetPressureType);

    const ProppantSettings& pr = m.proppantSettings;
    o.add("proppantSettings.particleDiameter", pr.particleDiameter);
    o.add("proppantSettings.particleDensity", pr.particleDensity);
    o.add("proppantSettings.maxNoLoadPackingFraction", pr.maxNoLoadPackingFraction);
    o.add("proppantSettings.packedProppantModulus", pr.packedProppantModulus);
    o.add("proppantSettings.screenOutRatio", pr.screenOutRatio);
    o.add("proppantSettings.conductivityVsStress", pr.conductivityVsStress);
    o.add("proppantSettings.settlingVelocityVsConcentration", pr.settlingVelocityVsConcentration);
    o.add("proppantSettings.permeabilityCalculationMethod", pr.permeabilityCalculationMethod);
    o.add("proppantSettings.conductivityTableName", pr.conductivityTableName);
    o.add("proppantSettings.proppantViscosityEffect", pr.proppantViscosityEffect);

    o.add("spin", m.spin);
    o.add("useVoronoi", m.useVoronoi);
    o.add("preserveInnerClusterSprings", m.preserveInnerClusterSprings);
    o.add("initialRockTemperature", m.initialRockTemperature);
    o.add("initialInjectedFluidTemperature", m.initialInjectedFluidTemperature);
    o.add("thermalActive", m.thermalActive);
    // The mode is cast to int because add has no overload for an enumeration class; the line then
    // holds the enumerator's number.
    o.add("accumulatorConfig.mode", static_cast<int>(m.accumulatorConfig.mode));
    // Bound to the LimitCount of the accumulator's configuration, so all limits are written
    // whichever mode is chosen.
    for (int i = 0; i < kavoro::Accumulator::Config::LimitCount; ++i)
        o.add(at("accumulatorConfig.limits", i), m.accumulatorConfig.limits[i]);
    o.add("acousticEmissionActive", m.acousticEmissionActive);
    o.add("shearVolumeThreshold", m.shearVolumeThreshold);
    o.add("removeTopValues", m.removeTopValues);
    o.add("rollerFarFieldBoundary", m.rollerFarFieldBoundary);
    o.add("stimulatedAreaConductivityThreshold", m.stimulatedAreaConductivityThreshold);
    o.add("stimulatedAreaUseApertureCap", m.stimulatedAreaUseApertureCap);
    o.add("stimulatedAreaApertureCap", m.stimulatedAreaApertureCap);
    o.add("useFieldUnits", m.useFieldUnits);
    o.add("flatJointModelActive", m.flatJointModelActive);
    o.add("flatJointContactPoints", m.flatJointContactPoints);
    o.add("flatJointRadiusMultiplier", m.flatJointRadiusMultiplier);
    o.add("gravity", m.gravity);
    o.add("seedValue", m.seedValue);
    o.add("springFailureLatencyRadiusMultiplier", m.springFailureLatencyRadiusMultiplier);
    o.add("springFailureLatencyTimeStepMultiplier", m.springFailureLatencyTimeStepMultiplier);
    o.add("substepActive", m.substepActive);
    o.add("substepMaxValue", m.substepMaxValue);
    o.add("substepFactor", m.substepFactor);
    o.add("interpolationGridFactor", m.interpolationGridFactor);
    o.add("subgridActive", m.subgridActive);
    o.add("subgridResolution", m.subgridResolution);
    o.add("subgridAddDxfSeamsWithNeighborInfo", m.subgridAddDxfSeamsWithNeighborInfo);
    o.add("subgridExtent.lower", m.subgridExtent.lower());
    o.add("subgridExtent.upper", m.subgridExtent.upper());
    // The colour is written by component, so a difference in transparency alone appears as one
    // line ending in .alpha.
    for (auto it = m.clusterColors.begin(); it != m.clusterColors.end(); ++it) {
        const QString q = key("clusterColors", it.key());
        o.add(q + ".red", it.value().red);
        o.add(q + ".green", it.value().green);
        o.add(q + ".blue", it.value().blue);
        o.add(q + ".alpha", it.value().alpha);
    }
    // Free text may contain line breaks. It still forms one entry of the list, so a change in one
    // of its rows reports the whole text as different.
    o.add("userNotes", m.userNotes);
    o.add("fileInformation", m.fileInformation);
    return o.lines;
}

// The lines of a that b lacks ("- ...") and of b that a lacks ("+ ..."), in a's and b's order.
inline QStringList describedDifferences(const ModelData& a, const ModelData& b) {
    // The lists keep the order for the output, while the sets below serve for the lookup.
    const QStringList x = describeModel(a), y = describeModel(b);
    // Sets avoid searching the other list from the start for each line, which would grow with the
    // product of the two lengths. Only membership counts, not the position of a line. Paths hold
    // list indices, however, so a seam inserted at the front changes the paths of those behind it,
    // and their lines are reported wherever the values at an index no longer agree.
    const QSet<QString> xs(x.begin(), x.end()), ys(y.begin(), y.end());
    QStringList out;
    // A changed value gives one line from each loop: azimuth 30 in a and 45 in b yields "- azimuth
    // = 30" here and "+ azimuth = 45" from the loop below. The two are not placed next to each
    // other; all lines of a come first.
    for (const QString& line : x)
        if (!ys.contains(line)) out << QStringLiteral("- ") + line;
    for (const QString& line : y)
        if (!xs.contains(line)) out << QStringLiteral("+ ") + line;
    // Empty when the two descriptions hold the same lines, so a test can require an empty list and
    // print its contents when it is not.
    return out;
}

} // namespace modeldescription
