// List pages of the dataset writer: resolution and depletion domains, the proppant page with its
// value-pair tables, and the well trajectories.

#include "datafile/datasetkeys.h"
#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

namespace voduzavavedur {

namespace {

// Turns the model's variable-length lists into numbered or named groups of a DOM document that
// already holds one prototype group per list. The page writers find a page's properties, check
// that its first child is the expected prototype, copy that prototype once per record, fill the
// copy's items by name and append it. Resolution domains share one append routine between the page
// and the nested list form, and the proppant tables share another. The work happens in place on
// the document, so a false return can leave earlier items or groups already written.
QString resolutionShapeName(int shape) {
    switch (shape) {
    case ResolutionSpecification::Rectangular: return QStringLiteral("Retangular");   // the spelling readers expect
    case ResolutionSpecification::Cylinder: return QStringLiteral("Cylinder");
    case ResolutionSpecification::Triangular: return QStringLiteral("Triangular");
    // A shape outside the three listed values gives a null string, which the caller hands to
    // setElementText like any other text.
    default: return QString();
    }
}

} // namespace

// Sets one item of a copied group. The caller passes the children one at a time, and the name
// alone decides which field is used, so the order of items in the prototype does not matter.
void ZvData2File::writeResolutionSpecification(const QString& name, const QDomNode& item,
                                               const ResolutionSpecification& r) {
    // Names are compared exactly, including case, spaces and the unit in "local resolution (cm)".
    // Values are passed on without conversion, so the model must already hold them in the unit the
    // name states. An item that matches no branch keeps whatever the prototype copy gave it. A new
    // field therefore needs both an item in the prototype and a branch here; with only one of them
    // nothing is written and no error is raised.
    if (name == QLatin1String("resolution name")) setElementText(item, r.name);
    else if (name == QLatin1String("origin east")) setElementDouble(item, r.originEast);
    else if (name == QLatin1String("origin north")) setElementDouble(item, r.originNorth);
    else if (name == QLatin1String("origin up")) setElementDouble(item, r.originUp);
    else if (name == QLatin1String("uses global coordinate")) setElementBool(item, r.usesGlobalCoordinate);
    else if (name == QLatin1String("dip")) setElementDouble(item, r.dip);
    else if (name == QLatin1String("dip direction")) setElementDouble(item, r.dipDirection);
    else if (name == QLatin1String("thickness")) setElementDouble(item, r.thickness);
    else if (name == QLatin1String("width")) setElementDouble(item, r.width);
    else if (name == QLatin1String("length")) setElementDouble(item, r.length);
    else if (name == QLatin1String("shape")) setElementText(item, resolutionShapeName(r.shape));
    else if (name == QLatin1String("seam type")) setElementInt(item, r.seamType);
    else if (name == QLatin1String("point1 X")) setElementDouble(item, r.point1X);
    else if (name == QLatin1String("point1 Y")) setElementDouble(item, r.point1Y);
    else if (name == QLatin1String("point1 Z")) setElementDouble(item, r.point1Z);
    else if (name == QLatin1String("point2 X")) setElementDouble(item, r.point2X);
    else if (name == QLatin1String("point2 Y")) setElementDouble(item, r.point2Y);
    else if (name == QLatin1String("point2 Z")) setElementDouble(item, r.point2Z);
    else if (name == QLatin1String("local resolution (cm)")) setElementDouble(item, r.localResolution);
    else if (name == QLatin1String("uses flat joint model")) setElementBool(item, r.usesFlatJointModel);
    else if (name == QLatin1String("flat joint model number of contact points")) setElementInt(item, r.flatJointContactPoints);
    else if (name == QLatin1String("flat joint model disk radius multiplier")) setElementDouble(item, r.flatJointRadiusMultiplier);
    else if (name == QLatin1String("from well trajectory build")) setElementBool(item, r.fromWellTrajectory);
}

// Shared by the resolution page and by nested resolution lists. It does no checking itself:
// callers must have confirmed that the prototype is the right kind of group. An empty vector
// appends nothing.
void ZvData2File::appendResolutionGroups(QDomNode& parent, const QDomNode& prototype,
                                         const std::vector<ResolutionSpecification>& domains) {
    // Group numbers start at 1 and follow vector order, so with two domains the copies get the
    // suffixes 1 and 2. The number depends on position only, not on the domain's own name.
    int n = 1;
    for (const ResolutionSpecification& r : domains) {
        QDomElement group =
            copyPrototype(prototype, QStringLiteral("%1 %2").arg(QLatin1String(datasetkeys::kResolutionGroup)).arg(n++));
        // The walk covers the direct children of the copy, so the prototype stays free of one
        // domain's values before the next copy is taken.
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling())
            writeResolutionSpecification(nameOf(child), child, r);
        // Appending puts the group behind the prototype and earlier groups, which keeps the
        // document in the same order as the vector. The prototype is not removed here and remains
        // the first child.
        parent.appendChild(group);
    }
}

// Fills a resolution list nested somewhere other than the resolution page. The caller supplies the
// error text because only it knows which list was being written.
bool ZvData2File::writeResolutionList(QDomNode& list, const std::vector<ResolutionSpecification>& domains,
                                      const char* missingText) {
    // The test runs before the vector is looked at, so a list without the prototype fails even
    // when there are no domains to write.
    if (nameOf(list.firstChild()) != QLatin1String(datasetkeys::kResolutionGroup)) {
        errorText_ = QString::fromLatin1(missingText);
        return false;
    }
    // The first child is read before any group is added and handed over as the prototype; later
    // appends go to the end and do not displace it.
    appendResolutionGroups(list, list.firstChild(), domains);
    return true;
}

bool ZvData2File::writeResolutionPage() {
    const auto& domains = model_->resolutionSpecifications;
    // With no domains the page is not even looked up, so a configuration that lacks it is still
    // accepted and an existing page is left as it was.
    if (domains.empty())
        return true;
    QDomNode properties;
    // The order of the two calls matters: findPageProperties supplies the node that checkPrototype
    // then inspects, and the short circuit skips the second call when the page was not found.
    if (!findPageProperties(properties, datasetkeys::kResolutionPage) ||
        !checkPrototype(properties, datasetkeys::kResolutionGroup,
                        "Invalid config file. Unable to retrieve prototype node from 'Resolution Specification page'."))
        return false;
    appendResolutionGroups(properties, properties.firstChild(), domains);
    return true;
}

// Follows the same pattern as the resolution page but fills its items inline, since depletion
// groups are written from this one place in the file.
bool ZvData2File::writeDepletionPage() {
    const auto& domains = model_->depletionSpecifications;
    // Returning early makes the depletion page optional as long as the model has no depletion
    // domains.
    if (domains.empty())
        return true;
    QDomNode properties;
    if (!findPageProperties(properties, datasetkeys::kDepletionPage) ||
        !checkPrototype(properties, datasetkeys::kDepletionGroup,
                        "Invalid config file. Unable to retrieve prototype node from 'Depletion Specification page'."))
        return false;
    // Taken once before the loop. Groups are appended at the end, so this node stays valid as the
    // source for every copy.
    const QDomNode prototype = properties.firstChild();
    int n = 1;
    for (const DepletionSpecification& d : domains) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("%1 %2").arg(QLatin1String(datasetkeys::kDepletionGroup)).arg(n++));
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
            // Items are matched by exact name. Those with no branch below stay as the prototype
            // supplied them.
            const QString name = nameOf(child);
            if (name == QLatin1String("name")) setElementText(child, d.name);
            else if (name == QLatin1String("origin east")) setElementDouble(child, d.originEast);
            else if (name == QLatin1String("origin north")) setElementDouble(child, d.originNorth);
            else if (name == QLatin1String("origin up")) setElementDouble(child, d.originUp);
            else if (name == QLatin1String("uses global coordinate")) setElementBool(child, d.usesGlobalCoordinate);
            else if (name == QLatin1String("height")) setElementDouble(child, d.height);
            else if (name == QLatin1String("radius2")) setElementDouble(child, d.radius2);
            else if (name == QLatin1String("radius1")) setElementDouble(child, d.radius1);
            else if (name == QLatin1String("pressure drop")) setElementDouble(child, d.pressureDrop);
            else if (name == QLatin1String("layer name")) setElementText(child, d.layerName);
        }
        properties.appendChild(group);
    }
    return true;
}

// Writes a table of value pairs as one numbered group per row. The two item names tell it which
// column is which: firstItem receives row.first and secondItem receives row.second, so swapping
// the names at a call would swap the columns without any error.
bool ZvData2File::writeConductivityGroup(QDomNode& container, const char* prototypeName, const char* firstItem,
                                         const char* secondItem, const QVector<QPair<double, double>>& rows) {
    // Checked before the rows are looked at, so an empty table still needs its prototype in the
    // configuration.
    if (!checkPrototype(container, prototypeName,
                        "Invalid config file. Unable to retrieve prototype node from 'proppant\\Conductivity Vs Stress Group'."))
        return false;
    const QDomNode prototype = container.firstChild();
    // For example, rows (50, 10) and (40, 20) with the conductivity names give group 1 with
    // conductivity 50 and stress 10, then group 2 with conductivity 40 and stress 20. Rows keep
    // their order and are not sorted or merged.
    int n = 1;
    for (const auto& row : rows) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("%1 %2").arg(QLatin1String(prototypeName)).arg(n++));
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = nameOf(child);
            if (name == QLatin1String(firstItem))
                setElementDouble(child, row.first);
            else if (name == QLatin1String(secondItem))
                setElementDouble(child, row.second);
        }
        container.appendChild(group);
    }
    return true;
}

// Unlike the list pages, this one has a single settings record and no early return, so the page
// must exist for every model.
bool ZvData2File::writeProppantPage() {
    QDomNode properties;
    if (!findPageProperties(properties, "proppant page"))
        return false;
    const ProppantSettings& p = model_->proppantSettings;
    // The tables append their rows to child, not to properties, so this walk over siblings does
    // not meet the groups it creates.
    for (QDomNode child = properties.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("particle diameter")) setElementDouble(child, p.particleDiameter);
        else if (name == QLatin1String("particle density")) setElementDouble(child, p.particleDensity);
        else if (name == QLatin1String("volume fraction at max no-load packing")) setElementDouble(child, p.maxNoLoadPackingFraction);
        else if (name == QLatin1String("confined modulus of packed proppant")) setElementDouble(child, p.packedProppantModulus);
        else if (name == QLatin1String("screen out ratio")) setElementDouble(child, p.screenOutRatio);
        else if (name == QLatin1String("effect of prop on slurry viscosity")) setElementInt(child, p.proppantViscosityEffect);
        else if (name == QLatin1String("conductivity function of stress and concentration table name"))
            setElementText(child, p.conductivityTableName);
        else if (name == QLatin1String("permeability calculation method")) setElementInt(child, p.permeabilityCalculationMethod);
        else if (name == QLatin1String("conductivity versus stress table")) {
            // A failed table ends the page at once. Items met earlier in the walk have been set by
            // then, while later ones are untouched.
            if (!writeConductivityGroup(child, "conductivity versus stress table group", "conductivity", "stress",
                                        p.conductivityVsStress))
                return false;
        } else if (name == QLatin1String("settling velocity vs concentration table")) {
            // Here the pair holds settling velocity first and concentration second, which matches
            // the order of the two item names and not an x, y reading of the table.
            if (!writeConductivityGroup(child, "settling velocity vs concentration group", "settling velocity",
                                        "concentration", p.settlingVelocityVsConcentration))
                return false;
        }
    }
    return true;
}

// Writes three levels: a group per well, and inside it the segment and stage lists, each with a
// prototype of its own nested in the well prototype.
bool ZvData2File::writeWellTrajectoryPage() {
    const auto& wells = model_->wellGeometries;
    // A model without wells needs no trajectory page in the configuration.
    if (wells.empty())
        return true;
    QDomNode properties;
    if (!findPageProperties(properties, "well trajectory page") ||
        !checkPrototype(properties, "well trajectory",
                        "Invalid config file. Unable to retrieve prototype node from 'well trajectory'."))
        return false;
    const QDomNode prototype = properties.firstChild();
    int n = 1;
    // Wells are numbered in the container's iteration order, starting at 1. The key is not
    // written; the cast to void only marks it as deliberately unused.
    for (const auto& [key, well] : wells) {
        (void)key;
        QDomElement group = copyPrototype(prototype, QStringLiteral("well trajectory %1").arg(n++));
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = nameOf(child);
            if (name == QLatin1String("name")) setElementText(child, well.name);
            else if (name == QLatin1String("radius")) setElementDouble(child, well.radius);
            else if (name == QLatin1String("uses global coordinate")) setElementBool(child, well.usesGlobalCoordinate);
            else if (name == QLatin1String("built")) setElementBool(child, well.built);
            else if (name == QLatin1String("location east")) setElementDouble(child, well.locationEast);
            else if (name == QLatin1String("location north")) setElementDouble(child, well.locationNorth);
            else if (name == QLatin1String("location top")) setElementDouble(child, well.locationTop);
            else if (name == QLatin1String("segments")) {
                // The check is made on the well's own copy, so the nested prototype has to come
                // along when the well prototype is copied. It also applies to a well with no
                // segments. On failure this well's group has not been appended yet, but those of
                // earlier wells have.
                if (!checkPrototype(child, "segment",
                                    "Invalid config file. Unable to retrieve prototype node from 'well trajectory\\segment'."))
                    return false;
                const QDomNode segmentPrototype = child.firstChild();
                // Restarts for each well, so every well's segments count from "segment 1".
                int k = 1;
                for (const TvdMdSegment& s : well.segments) {
                    QDomElement segment = copyPrototype(segmentPrototype, QStringLiteral("segment %1").arg(k++));
                    for (QDomNode item = segment.firstChild(); !item.isNull(); item = item.nextSibling()) {
                        const QString itemName = nameOf(item);
                        if (itemName == QLatin1String("measured depth")) setElementDouble(item, s.measuredDepth);
                        else if (itemName == QLatin1String("true vertical depth")) setElementDouble(item, s.trueVerticalDepth);
                        else if (itemName == QLatin1String("azimuth")) setElementDouble(item, s.azimuth);
                        else if (itemName == QLatin1String("inclination")) setElementDouble(item, s.inclination);
                        else if (itemName == QLatin1String("northing")) setElementDouble(item, s.northing);
                        else if (itemName == QLatin1String("easting")) setElementDouble(item, s.easting);
                    }
                    child.appendChild(segment);
                }
            } else if (name == QLatin1String("stages")) {
                if (!checkPrototype(child, "stage",
                                    "Invalid config file. Unable to retrieve prototype node from 'well trajectory\\stage'."))
                    return false;
                // Fetched before the loop for the same reason as the other prototypes: the stages
                // are appended to the same list behind it.
                const QDomNode stagePrototype = child.firstChild();
                for (const StageMeasureDepth& s : well.stages) {
                    // Stages are the exception to the numbering: the copy is named by the stage's
                    // own name. Two stages with equal names therefore give two groups of the same
                    // name.
                    QDomElement stage = copyPrototype(stagePrototype, s.stageName);
                    for (QDomNode item = stage.firstChild(); !item.isNull(); item = item.nextSibling()) {
                        const QString itemName = nameOf(item);
                        // Two similar items differ here: "stage name" takes the stage's own name,
                        // while plain "name" takes the name of the stage design. "top" takes the
                        // measured depth.
                        if (itemName == QLatin1String("stage name")) setElementText(item, s.stageName);
                        else if (itemName == QLatin1String("name")) setElementText(item, s.stageDesignName);
                        else if (itemName == QLatin1String("top")) setElementDouble(item, s.measuredDepth);
                    }
                    child.appendChild(stage);
                }
            }
        }
        // The well is attached only after all its items and nested lists are filled, so a failure
        // inside them leaves no half-filled group on the page.
        properties.appendChild(group);
    }
    return true;
}

} // namespace voduzavavedur
