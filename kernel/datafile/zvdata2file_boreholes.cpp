// The boreholes page of the dataset writer: boreholes with their injection rows, segments and
// perforation clusters, each level a copy of its nested prototype group.

#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

#include <algorithm>

namespace voduzavavedur {

// Fills the boreholes page from the model, working down through nested groups: a borehole holds
// injection rows and segments, and a segment holds clusters. A level checks that its container
// starts with the expected prototype, clones that prototype once per record, sets the clone's
// items by name and appends the clone, so the prototype stays first. The clone is deep, so a new
// borehole group already carries the segment and injection row prototypes that the next level
// needs. A missing prototype further down comes back as false through the callers and leaves the
// page partly filled in memory.
bool ZvData2File::writeBoreholePage() {
    const std::vector<ZvBorehole>& boreholes = model_->boreholes;
    // Without boreholes the page is not even looked up, so it stays as the template has it.
    if (boreholes.empty())
        return true;
    QDomNode properties;
    if (!findPageProperties(properties, "boreholes") ||
        !checkPrototype(properties, "borehole", "Invalid config file. Unable to retrieve prototype node from 'borehole'."))
        return false;
    // A QDomNode is a handle to a node in the tree, not a copy of it. This one keeps pointing at
    // the prototype because finished groups are appended behind it.
    const QDomNode prototype = properties.firstChild();
    int k = 1;
    for (const ZvBorehole& borehole : boreholes) {
        // Groups are numbered from 1 in model order, so three boreholes give "borehole 1" to
        // "borehole 3". The borehole's own name goes into the "name" item, so two boreholes with
        // equal names still get distinct groups.
        QDomElement group = copyPrototype(prototype, QStringLiteral("borehole %1").arg(k++));
        // The template decides what is written: an item whose name has no branch below keeps its
        // cloned text, and a value whose item the template lacks is not written.
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = nameOf(child);
            if (name == QLatin1String("name")) setElementText(child, borehole.name);
            else if (name == QLatin1String("radius")) setElementDouble(child, borehole.radius);
            else if (name == QLatin1String("piping rate")) setElementDouble(child, borehole.pressure);
            else if (name == QLatin1String("injection rate")) setElementDouble(child, borehole.injectionRate);
            else if (name == QLatin1String("uses global coordinate")) setElementBool(child, borehole.usesGlobalCoordinate);
            else if (name == QLatin1String("segments")) {
                // child is a handle into the clone, so the segments are added inside group before
                // the group itself is part of the page. On false this clone is dropped, while
                // boreholes appended earlier stay in the document.
                if (!writeBoreholeSegments(child, borehole))
                    return false;
            } else if (name == QLatin1String("injection rates")) {
                if (!writeInjectionRates(child, borehole))
                    return false;
            }
        }
        properties.appendChild(group);
    }
    return true;
}

// Adds one numbered group per injection row to the borehole's clone. Unlike writeCluster, it
// checks the prototype before it looks at the rows, so a borehole without rows also fails when the
// container does not start with "injection rate".
bool ZvData2File::writeInjectionRates(QDomNode& rates, const ZvBorehole& borehole) {
    if (!checkPrototype(rates, "injection rate",
                        "Invalid config file. Unable to retrieve prototype node from 'borehole\\injection rate'."))
        return false;
    const QDomNode prototype = rates.firstChild();
    int k = 1;
    for (const InjectionRate& row : borehole.injectionRates) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("injection rate %1").arg(k++));
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            // Names are compared exactly, including case. "Fluid Type" has capitals where its
            // neighbours have none, so a change of spelling has to be made in the template as
            // well.
            const QString name = nameOf(item);
            if (name == QLatin1String("start time")) setElementDouble(item, row.startTime);
            else if (name == QLatin1String("finish time")) setElementDouble(item, row.finishTime);
            else if (name == QLatin1String("initial injection rate")) setElementDouble(item, row.initialRate);
            else if (name == QLatin1String("final injection rate")) setElementDouble(item, row.finalRate);
            else if (name == QLatin1String("initial proppant concentration")) setElementDouble(item, row.initialProppantConcentration);
            else if (name == QLatin1String("final proppant concentration")) setElementDouble(item, row.finalProppantConcentration);
            else if (name == QLatin1String("fluid volume")) setElementDouble(item, row.fluidVolume);
            else if (name == QLatin1String("Fluid Type")) setElementText(item, row.fluidType);
            else if (name == QLatin1String("proppant type")) setElementText(item, row.proppantType);
            else if (name == QLatin1String("proppant size")) setElementText(item, row.proppantSize);
            else if (name == QLatin1String("stage name")) setElementText(item, row.stageName);
        }
        // For two rows, "injection rate 1" and "injection rate 2" follow the prototype, which
        // keeps its plain name "injection rate".
        rates.appendChild(group);
    }
    return true;
}

// Adds one numbered group per segment and passes the segment's clusters on to writeCluster. The
// prototype check comes first, so it also applies to a borehole without segments.
bool ZvData2File::writeBoreholeSegments(QDomNode& segments, const ZvBorehole& borehole) {
    if (!checkPrototype(segments, "segment", "Invalid config file. Unable to retrieve prototype node from 'borehole\\segment'."))
        return false;
    const QDomNode prototype = segments.firstChild();
    int k = 1;
    for (const Segment& s : borehole.segments) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("segment %1").arg(k++));
        // Stays a null node when the segment prototype has no "clusters" item. writeCluster
        // accepts that for a segment without clusters and reports an error for one that has some.
        QDomNode clusters;
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            if (name == QLatin1String("start east")) setElementDouble(item, s.startEast);
            else if (name == QLatin1String("start north")) setElementDouble(item, s.startNorth);
            else if (name == QLatin1String("start up")) setElementDouble(item, s.startUp);
            else if (name == QLatin1String("end east")) setElementDouble(item, s.endEast);
            else if (name == QLatin1String("end north")) setElementDouble(item, s.endNorth);
            else if (name == QLatin1String("end up")) setElementDouble(item, s.endUp);
            else if (name == QLatin1String("type")) setElementInt(item, s.type);
            else if (name == QLatin1String("number of tunnels")) setElementDouble(item, s.tunnelsPerLength);
            else if (name == QLatin1String("tunnel length")) setElementDouble(item, s.tunnelLength);
            else if (name == QLatin1String("number of tunnels per plane")) setElementInt(item, s.tunnelsPerPlane);
            else if (name == QLatin1String("vorstal active")) setElementBool(item, s.vorstalActive);
            else if (name == QLatin1String("vorstal distance central tunnel")) setElementDouble(item, s.vorstalCentralTunnelDistance);
            else if (name == QLatin1String("vorstal Radius inclined tunnels")) setElementDouble(item, s.vorstalInclinedTunnelRadius);
            else if (name == QLatin1String("vorstal angle")) setElementDouble(item, s.vorstalAngle);
            else if (name == QLatin1String("vorstal remove material between tunnels")) setElementBool(item, s.vorstalRemoveMaterial);
            else if (name == QLatin1String("tunnel radius at tip")) setElementDouble(item, s.tunnelTipRadius);
            else if (name == QLatin1String("tunnel radius")) setElementDouble(item, s.tunnelRadius);
            else if (name == QLatin1String("tunnel phasing")) setElementDouble(item, s.tunnelPhasing);
            else if (name == QLatin1String("tunnel initial orientation")) setElementDouble(item, s.tunnelInitialOrientation);
            else if (name == QLatin1String("tunnel stage name")) setElementText(item, s.stageName);
            else if (name == QLatin1String("open-hole top radius")) setElementDouble(item, s.openHoleTopRadius);
            else if (name == QLatin1String("open-hole bottom radius")) setElementDouble(item, s.openHoleBottomRadius);
            else if (name == QLatin1String("measured depth")) setElementDouble(item, s.measuredDepth);
            else if (name == QLatin1String("liner install interface")) setElementBool(item, s.linerInstallInterface);
            else if (name == QLatin1String("liner interface aperture")) setElementDouble(item, s.linerInterfaceAperture);
            else if (name == QLatin1String("liner thickness")) setElementDouble(item, s.linerThickness);
            else if (name == QLatin1String("liner resolution")) setElementDouble(item, s.linerResolution);
            else if (name == QLatin1String("liner install cement")) setElementBool(item, s.linerInstallCement);
            else if (name == QLatin1String("liner cement thickness")) setElementDouble(item, s.linerCementThickness);
            else if (name == QLatin1String("clusters")) clusters = item;
        }
        segments.appendChild(group);
        // Runs after the item loop, when the "clusters" node is known. group is already in the
        // tree by now and clusters still refers to the node inside it, so what is added here lands
        // in the document.
        if (!writeCluster(clusters, s))
            return false;
    }
    return true;
}

bool ZvData2File::writeCluster(QDomNode& clusters, const Segment& segment) {
    // This test has to come before the prototype check: clusters may be a null node here, which is
    // no error as long as there is nothing to write.
    if (segment.clusters.empty())
        return true;
    // The first child of a null node is null too, so a segment that has clusters but no "clusters"
    // item ends here with the error text set.
    if (!checkPrototype(clusters, "cluster", "Invalid config file. Unable to retrieve prototype node from 'Cluster'."))
        return false;
    const QDomNode prototype = clusters.firstChild();
    int k = 1;
    for (const Cluster& c : segment.clusters) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("cluster %1").arg(k++));
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            if (name == QLatin1String("origin east")) setElementDouble(item, c.originEast);
            else if (name == QLatin1String("origin north")) setElementDouble(item, c.originNorth);
            else if (name == QLatin1String("origin up")) setElementDouble(item, c.originUp);
            else if (name == QLatin1String("radius")) setElementDouble(item, c.radius);
            else if (name == QLatin1String("distance from segment start")) setElementDouble(item, c.distanceFromSegmentStart);
            else if (name == QLatin1String("initalization type")) setElementInt(item, c.initializationType);
            else if (name == QLatin1String("cyclic value table time vs pressure-injection rate")) {
                // The table is one more nested level, with a row for each pair in cyclicTable; the
                // two item names are given in the order of the pair. A failure returns before this
                // cluster's group is appended.
                if (!writeConductivityGroup(item, "cyclic value table time vs pressure-injection rate group", "cycle time",
                                            "cycle value: pressure or injection rate", c.cyclicTable))
                    return false;
            } else if (name == QLatin1String("activate pressure loss calculation")) setElementBool(item, c.pressureLossActive);
            else if (name == QLatin1String("number of perforations")) setElementInt(item, c.perforationCount);
            else if (name == QLatin1String("diameter perforation")) setElementDouble(item, c.perforationDiameter);
            else if (name == QLatin1String("discharge coefficient")) setElementDouble(item, c.dischargeCoefficient);
            else if (name == QLatin1String("perforation factor")) setElementDouble(item, c.perforationFactor);
            else if (name == QLatin1String("shape")) setElementInt(item, c.shape);
            else if (name == QLatin1String("cylinder length")) setElementDouble(item, c.cylinderLength);
            else if (name == QLatin1String("select fluid nodes")) setElementBool(item, c.selectFluidNodes);
            else if (name == QLatin1String("stage name")) setElementText(item, c.stageName);
            else if (name == QLatin1String("joint set include list")) {
                // Sorted, so that the same model always gives the same file.
                QList<int> ids(c.jointSetIncludeList.cbegin(), c.jointSetIncludeList.cend());
                // The sort works on a copy and leaves the model's list as it is. It compares
                // numbers, so 2 comes before 10; sorting the texts would put "10" first.
                std::sort(ids.begin(), ids.end());
                QStringList texts;
                for (int id : ids) {
                    // Id 0 is left out of the text: the ids 12, 0 and 3 give "3,12".
                    if (id != 0)
                        texts << QString::number(id);
                }
                // When no id remains, because the list is empty or holds just 0, the item keeps
                // the text it was cloned with.
                if (!texts.isEmpty())
                    setElementText(item, texts.join(QLatin1Char(',')));
            }
        }
        clusters.appendChild(group);
    }
    return true;
}

} // namespace voduzavavedur
