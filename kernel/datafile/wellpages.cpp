// The pages of wells and what is measured on them: boreholes with their segments, clusters and
// injection rows, well trajectories with their stages, and the history definitions.

#include "datafile/database.h"
#include "datafile/itemtable.h"
#include "datafile/readeritems.h"

#include "modeldata/modeldata.h"
#include "ostrel005_64/strings.h"

#include <climits>

namespace voduzavavedur {

namespace {

// These are the items that sit directly on a borehole. readBoreholesPage offers each child of a
// borehole to this table first and looks at "segments" and "injection rates" only when apply
// returns false. Like the other tables here it is a function-local static: built on the first
// call, then shared, so the returned reference stays valid for later calls.
const ItemTable<ZvBorehole>& boreholeItems() {
    using B = ZvBorehole;
    // The strings are the item names as the data files hold them, and they need not resemble the
    // fields: "piping rate" fills pressure. Changing a string changes which files can be read,
    // while renaming a field does not.
    static const ItemTable<B> table{
        {"radius", item::number(&B::radius)},
        {"piping rate", item::number(&B::pressure)},
        {"injection rate", item::number(&B::injectionRate)},
        {"uses global coordinate", item::flag(&B::usesGlobalCoordinate)},
        {"name", item::text(&B::name)},
    };
    return table;
}

// Two similar names differ in kind here: "number of tunnels" is read as a number into
// tunnelsPerLength, while "number of tunnels per plane" is read as a whole number into
// tunnelsPerPlane.
const ItemTable<Segment>& segmentItems() {
    using S = Segment;
    // Only "tunnel stage name" fills the stageName of the segment. A plain "stage name" is left
    // out of this table on purpose of order: it falls through to readBoreholesPage, which hands it
    // to the clusters instead.
    static const ItemTable<S> table{
        {"start east", item::number(&S::startEast)},
        {"start north", item::number(&S::startNorth)},
        {"start up", item::number(&S::startUp)},
        {"end east", item::number(&S::endEast)},
        {"end north", item::number(&S::endNorth)},
        {"end up", item::number(&S::endUp)},
        {"type", item::whole(&S::type)},
        {"number of tunnels", item::number(&S::tunnelsPerLength)},
        {"tunnel length", item::number(&S::tunnelLength)},
        {"tunnel radius", item::number(&S::tunnelRadius)},
        {"tunnel phasing", item::number(&S::tunnelPhasing)},
        {"tunnel initial orientation", item::number(&S::tunnelInitialOrientation)},
        {"tunnel stage name", item::text(&S::stageName)},
        {"open-hole top radius", item::number(&S::openHoleTopRadius)},
        {"open-hole bottom radius", item::number(&S::openHoleBottomRadius)},
        {"number of tunnels per plane", item::whole(&S::tunnelsPerPlane)},
        {"vorstal active", item::flag(&S::vorstalActive)},
        {"vorstal distance central tunnel", item::number(&S::vorstalCentralTunnelDistance)},
        {"vorstal Radius inclined tunnels", item::number(&S::vorstalInclinedTunnelRadius)},
        {"vorstal remove material between tunnels", item::flag(&S::vorstalRemoveMaterial)},
        {"tunnel radius at tip", item::number(&S::tunnelTipRadius)},
        {"vorstal angle", item::number(&S::vorstalAngle)},
        {"liner install interface", item::flag(&S::linerInstallInterface)},
        {"liner interface aperture", item::number(&S::linerInterfaceAperture)},
        {"liner thickness", item::number(&S::linerThickness)},
        {"liner resolution", item::number(&S::linerResolution)},
        {"liner cement thickness", item::number(&S::linerCementThickness)},
        {"liner install cement", item::flag(&S::linerInstallCement)},
        {"measured depth", item::number(&S::measuredDepth)},
    };
    return table;
}

// Covers the single-valued items of a cluster. The time table, the joint-set list and the older
// constant value need more than one assignment, so readClusters handles them itself after this
// table has declined them.
const ItemTable<Cluster>& clusterItems() {
    using C = Cluster;
    // The spelling "initalization type" is part of the file format, as is "initalization value" in
    // readClusters. Correcting it here alone would leave the item of existing files unmatched.
    static const ItemTable<C> table{
        {"origin east", item::number(&C::originEast)},
        {"origin north", item::number(&C::originNorth)},
        {"origin up", item::number(&C::originUp)},
        {"radius", item::number(&C::radius)},
        {"distance from segment start", item::number(&C::distanceFromSegmentStart)},
        {"initalization type", item::whole(&C::initializationType)},
        {"diameter perforation", item::number(&C::perforationDiameter)},
        {"perforation factor", item::number(&C::perforationFactor)},
        {"activate pressure loss calculation", item::flag(&C::pressureLossActive)},
        {"number of perforations", item::whole(&C::perforationCount)},
        {"discharge coefficient", item::number(&C::dischargeCoefficient)},
        {"shape", item::whole(&C::shape)},
        {"cylinder length", item::number(&C::cylinderLength)},
        {"select fluid nodes", item::flag(&C::selectFluidNodes)},
        {"stage name", item::text(&C::stageName)},
    };
    return table;
}

// One station of a well path. readWellTrajectoryPage fills a fresh station from each record under
// "segments" and appends it in file order, without sorting by measured depth.
const ItemTable<TvdMdSegment>& trajectoryItems() {
    using T = TvdMdSegment;
    static const ItemTable<T> table{
        {"measured depth", item::number(&T::measuredDepth)},
        {"true vertical depth", item::number(&T::trueVerticalDepth)},
        {"azimuth", item::number(&T::azimuth)},
        {"inclination", item::number(&T::inclination)},
        {"northing", item::number(&T::northing)},
        {"easting", item::number(&T::easting)},
    };
    return table;
}

// The items of the well itself. "segments" and "stages" are absent because they hold nested
// records, which readWellTrajectoryPage walks by hand.
const ItemTable<WellGeometry>& wellItems() {
    using W = WellGeometry;
    static const ItemTable<W> table{
        {"name", item::text(&W::name)},
        {"radius", item::number(&W::radius)},
        {"uses global coordinate", item::flag(&W::usesGlobalCoordinate)},
        {"built", item::flag(&W::built)},
        {"location east", item::number(&W::locationEast)},
        {"location north", item::number(&W::locationNorth)},
        {"location top", item::number(&W::locationTop)},
    };
    return table;
}

// The design items that a stage of a well may carry for a design the table lacks.
const ItemTable<StageDesign>& wellStageDesignItems() {
    // The list of design items is defined elsewhere and wrapped here once. Whatever it does not
    // take, such as "stage name", "top" or "clusters", is picked up by name in
    // readWellTrajectoryPage, so an entry of that name added to the list would keep the reader's
    // own branch from running.
    static const ItemTable<StageDesign> table{stageDesignResolutionItems()};
    return table;
}

// Used for the combined "histories" page, where each record states its own type. Pages that hold
// one type each go through legacyHistoryItems instead.
const ItemTable<History>& historyItems() {
    using H = History;
    using D = DataBase;
    // The reference point needs lambdas because its parts are reached through x(), y() and z()
    // rather than as members a pointer could name. The type goes through DataBase::historyType, so
    // that an unknown name also leaves a warning.
    static const ItemTable<H> table{
        {"name", item::text(&H::name)},
        {"type", [](D& db, const Data& d, H& h) { h.type = db.historyType(d); }},
        {"reference point east", [](D& db, const Data& d, H& h) { h.referencePoint.x() = db.toDouble(d); }},
        {"reference point north", [](D& db, const Data& d, H& h) { h.referencePoint.y() = db.toDouble(d); }},
        {"reference point up", [](D& db, const Data& d, H& h) { h.referencePoint.z() = db.toDouble(d); }},
        {"cluster index", item::text(&H::clusterIndex)},
        {"stage name", item::text(&H::stageName)},
        {"stimulated area type", [](D& db, const Data& d, H& h) { h.stimulatedAreaType = static_cast<int>(db.toUInt(d)); }},
        {"accumulate stimulated area by layer", item::flag(&H::accumulateByLayer)},
        {"stimulated area layer", item::whole(&H::stimulatedAreaLayer)},
        {"include pre-existing joints", item::flag(&H::includePreExistingJoints)},
        {"macrocrack area method", item::flag(&H::macrocrackAreaMethod)},
        {"from well trajectory build", item::flag(&H::fromWellTrajectory)},
    };
    return table;
}

// The items of a history on a page of one type in a version "1.0.0" file.
const ItemTable<History>& legacyHistoryItems() {
    using H = History;
    using D = DataBase;
    // There is no "type" item here: readHistoryTypePage derives the type from the page name and
    // sets it before the items are applied, and nothing in this table overwrites it.
    static const ItemTable<H> table{
        {"name", item::text(&H::name)},
        {"reference point east", [](D& db, const Data& d, H& h) { h.referencePoint.x() = db.toDouble(d); }},
        {"reference point north", [](D& db, const Data& d, H& h) { h.referencePoint.y() = db.toDouble(d); }},
        {"reference point up", [](D& db, const Data& d, H& h) { h.referencePoint.z() = db.toDouble(d); }},
    };
    return table;
}

// Pairs a name used in files with its type. Several names may share one type, so the table can be
// searched from name to type but not reliably the other way.
struct HistoryTypeName {
    const char* name;
    History::HistType type;
};

// "microcrack area" and "fracture area" are two names of one type.
constexpr HistoryTypeName historyTypeNames[] = {
    {"x-velocity", History::XVelocity},
    {"y-velocity", History::YVelocity},
    {"z-velocity", History::ZVelocity},
    {"fluid pressure", History::FluidPressure},
    {"aperture", History::Aperture},
    {"matrix pore pressure", History::MatrixPorePressure},
    {"flow rate", History::FlowRate},
    {"total inflow", History::TotalInflow},
    {"total outflow", History::TotalOutflow},
    {"total volume", History::TotalVolume},
    {"sheared volume", History::ShearedVolume},
    {"Calibration force", History::CalibrationForce},
    {"x-displacement", History::XDisplacement},
    {"y-displacement", History::YDisplacement},
    {"z-displacement", History::ZDisplacement},
    {"total x-disp", History::TotalXDisp},
    {"total y-disp", History::TotalYDisp},
    {"total z-disp", History::TotalZDisp},
    {"cracks", History::Cracks},
    {"average viscosity", History::AverageViscosity},
    {"fluid time step", History::FluidTimeStep},
    {"cluster pressure", History::ClusterPressure},
    {"cluster pressure drop", History::ClusterPressureDrop},
    {"cluster flow rate", History::ClusterFlowRate},
    {"cluster volume", History::ClusterVolume},
    {"cluster volume change", History::ClusterVolumeChange},
    {"cluster average fluid velocity", History::ClusterAverageFluidVelocity},
    {"stage unbalanced volume", History::StageUnbalancedVolume},
    {"stage volume change", History::StageVolumeChange},
    {"stage relative unbalanced volume", History::StageRelativeUnbalancedVolume},
    {"temperature", History::Temperature},
    {"stimulated area tension", History::StimulatedAreaTension},
    {"stimulated area shear", History::StimulatedAreaShear},
    {"stimulated area return", History::StimulatedAreaReturn},
    {"cluster total carter leak-off", History::ClusterTotalCarterLeakOff},
    {"stage total carter leak-off", History::StageTotalCarterLeakOff},
    {"fluid sub-step count", History::FluidSubStepCount},
    {"fluid cycle time", History::FluidCycleTime},
    {"mechanical cycle time", History::MechanicalCycleTime},
    {"microcrack area", History::FractureArea},
    {"fracture area", History::FractureArea},
    {"cluster placed proppant", History::ClusterPlacedProppant},
    {"stage injected volume", History::StageInjectedVolume},
    {"stage injected proppant", History::StageInjectedProppant},
    {"stage placed proppant", History::StagePlacedProppant},
    {"stage volume", History::StageVolume},
};

} // namespace

// Searches the table from the top and ignores case, so "Flow Rate" and "flow rate" both give
// FlowRate. Blanks are not trimmed: a name with a trailing space matches nothing. The function
// records no warning, which is left to callers that know the item.
History::HistType historyTypeFromName(const QString& name) {
    for (const HistoryTypeName& entry : historyTypeNames)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.type;
    // NoType doubles as the answer for "not found", so callers test for it rather than for a
    // separate error.
    return History::NoType;
}

// Turns the value of a "type" item into a history type. The history is kept even when the name is
// unknown; it then carries NoType.
History::HistType DataBase::historyType(const Data& item) {
    const History::HistType type = historyTypeFromName(item.value.text());
    // An empty value means that no type was given and passes quietly; only a name that is present
    // but unknown is reported. The three texts go into one arg call, so a "%1" inside a value from
    // the file is not taken for a placeholder.
    if (type == History::NoType && !item.value.isEmpty())
        recordValueWarning(QStringLiteral("%1: item '%2' names the history type '%3', which is unknown; the history has no type.")
                               .arg(location(item), item.name, item.value.text()));
    return type;
}

// Reads the boreholes with their segments, clusters and injection rows and appends them to the
// model. The returned list mixes two kinds of message: a missing node, which ends the read at
// once, and the notes of readClusters, which come with a completed read.
QStringList DataBase::readBoreholesPage(ModelData& model) {
    if (!goChild(QStringLiteral("boreholes"))) return {QStringLiteral("Unable to find 'boreholes' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        // The first goChild has already moved the position, so it must be undone before leaving;
        // otherwise the next page would be looked up from inside this one.
        goParent();
        return {QStringLiteral("Unable to find 'boreholes/properties' node in XML data")};
    }
    QStringList notes;
    const ItemTable<ZvBorehole>& items = boreholeItems();
    const ItemTable<Segment>& segmentTable = segmentItems();
    const ItemTable<InjectionRate>& rowItems = injectionRateItems();
    for (const Data& group : current().children) {
        // Children that are not records are skipped and create no borehole. The nested lists below
        // apply the same rule.
        if (!group.isRecord()) continue;
        ZvBorehole borehole;
        for (const Data& child : group.children) {
            if (items.apply(*this, child, borehole)) continue;
            if (child.name == QLatin1String("segments")) {
                for (const Data& segmentGroup : child.children) {
                    if (!segmentGroup.isRecord()) continue;
                    Segment segment;
                    QString stageName;  // handed to the clusters read after it
                    for (const Data& s : segmentGroup.children) {
                        if (segmentTable.apply(*this, s, segment)) continue;
                        // The order within the segment matters: the name reaches only clusters
                        // that follow it. If "clusters" comes first, readClusters receives an
                        // empty name and assigns nothing.
                        if (s.name == QLatin1String("stage name"))
                            stageName = s.value.text();
                        else if (s.name == QLatin1String("clusters"))
                            notes += readClusters(s, segment, stageName);
                    }
                    // The segment is stored only after all its children are read, because
                    // readClusters adds the clusters to this local object.
                    borehole.segments.push_back(segment);
                }
            } else if (child.name == QLatin1String("injection rates")) {
                for (const Data& rowGroup : child.children) {
                    if (!rowGroup.isRecord()) continue;
                    InjectionRate row;
                    for (const Data& r : rowGroup.children) rowItems.apply(*this, r, row);
                    borehole.injectionRates.push_back(row);
                }
            }
        }
        // An unnamed borehole is named after its position, as the editors name a new one.
        if (borehole.name.isEmpty())
            borehole.name = QStringLiteral("%1-%2").arg(borehole.name, QString::number(model.boreholes.size() + 1));
        // Appending comes after the naming, since the default name uses the size before the append
        // plus one. With two boreholes already in the model, an unnamed third one becomes "-3", as
        // its empty name stands before the dash.
        model.boreholes.push_back(borehole);
    }
    // Two steps up match the two successful goChild calls, which puts the position back where the
    // caller had it.
    goParent();
    goParent();
    return notes;
}

// Reads the cluster records below one "clusters" item and appends them to the given segment. The
// stage name is that of the segment and may be empty. Each cluster that takes it over adds a note
// to the result, so that the user can check the assignment.
QStringList DataBase::readClusters(const Data& clusters, Segment& segment, const QString& stageName) {
    QStringList notes;
    const ItemTable<Cluster>& items = clusterItems();
    for (const Data& group : clusters.children) {
        if (!group.isRecord()) continue;
        Cluster cluster;
        double initialValue = 0.0;  // an older item: a constant pressure or rate from time 0
        for (const Data& child : group.children) {
            if (items.apply(*this, child, cluster)) continue;
            const QString& n = child.name;
            if (n == QLatin1String("initalization value")) {
                // The value is only remembered here and applied after the loop, because the time
                // table that takes precedence over it may come later in the record.
                initialValue = toDouble(child);
            } else if (n == QLatin1String("cyclic value table time vs pressure-injection rate")) {
                for (const Data& row : child.children) {
                    if (!row.isRecord()) continue;
                    // A row that lacks its time or its value keeps 0 for that part and is still
                    // appended. Rows stay in file order.
                    QPair<double, double> entry(0.0, 0.0);
                    for (const Data& v : row.children) {
                        if (v.name == QLatin1String("cycle time"))
                            entry.first = toDouble(v);
                        else if (v.name == QLatin1String("cycle value: pressure or injection rate"))
                            entry.second = toDouble(v);
                    }
                    cluster.cyclicTable.append(entry);
                }
            } else if (n == QLatin1String("joint set include list")) {
                // A repeated list item replaces the earlier one instead of adding to it.
                cluster.jointSetIncludeList.clear();
                bool good = true;
                for (const QString& part : child.value.text().split(QLatin1Char(','), Qt::KeepEmptyParts)) {
                    // Blank parts are no error, so a trailing comma or "3,,7" is accepted and
                    // gives 3 and 7.
                    if (part.trimmed().isEmpty()) continue;
                    unsigned id = 0;
                    // The upper bound keeps the cast to int below exact: 3000000000 fits an
                    // unsigned but exceeds INT_MAX and is refused. A refused part is skipped while
                    // the others are kept, so "3,x,7" still gives 3 and 7.
                    if (!kavoro::isUInt(part, &id) || id > static_cast<unsigned>(INT_MAX)) {
                        good = false;
                        continue;
                    }
                    // Zero is read without complaint but never stored, so "0" leaves the list
                    // empty.
                    if (id != 0) cluster.jointSetIncludeList.insert(static_cast<int>(id));
                }
                // Reported once after the loop, with the whole text, however many parts were
                // refused.
                if (!good) reportBadValue(child, child.value.text(), "a list of joint-set identifiers separated by commas");
            }
        }
        // Zero stands for "not given", so a stored value of 0 adds no rows. A table with at least
        // one row wins over the constant.
        if (initialValue != 0.0 && cluster.cyclicTable.isEmpty()) {
            // Two rows with equal values describe a constant: 5 becomes (0, 5) and (1000000, 5).
            cluster.cyclicTable.append(qMakePair(0.0, initialValue));
            cluster.cyclicTable.append(qMakePair(1000000.0, initialValue));
        }
        // A name of the cluster's own is never replaced; the segment's name only fills a gap.
        if (!stageName.isEmpty() && cluster.stageName.isEmpty()) {
            cluster.stageName = stageName;
            // The coordinates identify the cluster in the note and are shortened to six
            // significant digits, so 1234567 appears as 1.23457e+06. They serve for display only;
            // the cluster keeps its full values.
            notes.append(QStringLiteral("Please verify: assigned stage '%1' to cluster located at (%2,%3,%4)")
                             .arg(stageName, QString::number(cluster.originEast, 'g', 6),
                                  QString::number(cluster.originNorth, 'g', 6), QString::number(cluster.originUp, 'g', 6)));
        }
        segment.clusters.push_back(cluster);
    }
    return notes;
}

// Reads wells with their stations and stages. A stage record is split in two: its design goes into
// the shared table model.stageDesigns, and the well keeps a StageMeasureDepth that refers to the
// design by name. A completed read returns an empty list.
QStringList DataBase::readWellTrajectoryPage(ModelData& model) {
    if (!goChild(QStringLiteral("well trajectory page")))
        return {QStringLiteral("Unable to find 'well trajectory page' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'well trajectory/properties' node in XML data")};
    }
    const ItemTable<WellGeometry>& items = wellItems();
    const ItemTable<TvdMdSegment>& stationItems = trajectoryItems();
    const ItemTable<StageDesign>& designItems = wellStageDesignItems();
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        WellGeometry well;
        for (const Data& child : group.children) {
            if (items.apply(*this, child, well)) continue;
            if (child.name == QLatin1String("segments")) {
                for (const Data& stationGroup : child.children) {
                    if (!stationGroup.isRecord()) continue;
                    TvdMdSegment station;
                    for (const Data& s : stationGroup.children) stationItems.apply(*this, s, station);
                    well.segments.push_back(station);
                }
            } else if (child.name == QLatin1String("stages")) {
                for (const Data& stageGroup : child.children) {
                    if (!stageGroup.isRecord()) continue;
                    // Both halves start fresh for each stage, so nothing carries over from the
                    // stage before.
                    StageDesign design;
                    StageMeasureDepth stage;
                    for (const Data& s : stageGroup.children) {
                        if (designItems.apply(*this, s, design)) continue;
                        if (s.name == QLatin1String("stage name")) {
                            stage.stageName = s.value.text();
                        } else if (s.name == QLatin1String("top")) {
                            // The file calls this depth "top", but it is stored as the measured
                            // depth of the stage.
                            stage.measuredDepth = toDouble(s);
                        } else if (s.name == QLatin1String("clusters")) {
                            // Only the first real row counts; items it lacks read as 0 or empty.
                            for (const Data& row : s.children) {
                                if (!row.isRecord()) continue;
                                // The reset sits inside the record branch, so a "clusters" item
                                // without any record leaves these three fields of the design as
                                // they were.
                                design.clusterCount = 0;
                                design.clusterDesignName.clear();
                                design.clusterSpacing = 0.0;
                                for (const Data& c : row.children) {
                                    if (c.name == QLatin1String("number of clusters"))
                                        design.clusterCount = toInt(c);
                                    else if (c.name == QLatin1String("cluster design name"))
                                        design.clusterDesignName = c.value.text().toStdString();
                                    else if (c.name == QLatin1String("spacing between clusters"))
                                        design.clusterSpacing = toDouble(c);
                                }
                                break;
                            }
                        }
                    }
                    // The name is looked up only after all items are read, since the design's name
                    // may stand anywhere in the record.
                    const QString designName = QString::fromStdString(design.name);
                    // A design of the table (or of an earlier stage) stays as it is.
                    if (!model.stageDesigns.contains(designName)) model.stageDesigns.insert(designName, design);
                    // The reference is set even when the design just read was not inserted. The
                    // stage then uses the design already stored under that name, not the values of
                    // its own record.
                    stage.stageDesignName = designName;
                    // A stage without a name of its own takes that of its design, so several such
                    // stages of one design share a name.
                    if (stage.stageName.isEmpty()) stage.stageName = designName;
                    well.stages.append(stage);
                }
            }
        }
        // The first well of a name stays.
        model.wellGeometries.emplace(well.name, well);
    }
    goParent();
    goParent();
    return {};
}

// Reads the page on which histories of all types stand together. Unknown type names are reported
// through the item table, not through the returned list, which holds only a missing-node message.
QStringList DataBase::readHistoriesPage(ModelData& model) {
    if (!goChild(QStringLiteral("histories"))) return {QStringLiteral("Unable to find 'histories' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'histories/properties' node in XML data")};
    }
    const ItemTable<History>& items = historyItems();
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        History history;
        for (const Data& child : group.children) items.apply(*this, child, history);
        // Histories are appended in file order to those already in the model, and one without a
        // usable type is kept too.
        model.histories.push_back(history);
    }
    goParent();
    goParent();
    return {};
}

// Reads one page of the older layout, where the page is named after the type: the page "aperture"
// yields histories of type Aperture. The name serves both to find the node and to choose the type,
// so it has to match a node and an entry of historyTypeNames.
QStringList DataBase::readHistoryTypePage(const QString& typeName, ModelData& model) {
    if (!goChild(typeName)) return {QStringLiteral("Unable to find '%1 history' node in XML data").arg(typeName)};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find '%1 history/properties' node in XML data").arg(typeName)};
    }
    const ItemTable<History>& items = legacyHistoryItems();
    // Calls the plain lookup instead of DataBase::historyType, as the name comes from the caller
    // and there is no item to report a warning on.
    const History::HistType type = historyTypeFromName(typeName);
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        History history;
        history.type = type;
        for (const Data& child : group.children) items.apply(*this, child, history);
        model.histories.push_back(history);
    }
    goParent();
    goParent();
    return {};
}

} // namespace voduzavavedur
