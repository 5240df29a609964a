// The pages "seams" (seams given by their geometry) and "dxf seams" (seams given by a
// triangulated surface), read by one reader into the model's seam list.

#include "datafile/database.h"
#include "datafile/itemtable.h"

#include "modeldata/modeldata.h"

#include <memory>

namespace voduzavavedur {

namespace {

// Turns each record of a seam page into a Seam, or into a SeamDXF on the page of triangulated
// surfaces, by running its items through tables that map item names to setters. readSeamPage tries
// the shared table first and the DXF table for what is left over; the "triangles" entry there
// calls readTriangles, which takes its corners from readCorners. Once the items are in, a seam
// with a resolution of its own also adds a domain to the model's resolution list. Finished seams
// pass into the model's ownership.
const QString kFlatJointModel = QStringLiteral("Flat Joint Model");

// Case and spelling must match exactly. The first name is compared as "Retangular"; text that
// matches none of the three, an empty one included, ends in the same value through the last
// return, without a message.
int seamShapeFromText(const QString& text) {
    if (text == QLatin1String("Retangular")) return Seam::Rectangular;
    if (text == QLatin1String("Cylinder")) return Seam::Cylinder;
    if (text == QLatin1String("Triangular")) return Seam::Triangular;
    return Seam::Rectangular;
}

// Sets one component of a vector member through the seam's getter and setter.
template <typename Get, typename Set>
void setComponent(Seam& seam, int component, double value, Get get, Set set) {
    // Changes one component and hands the whole vector back, so items can arrive in any order:
    // from (0, 0, 0), "origin up" 5 gives (0, 0, 5) and a later "origin east" 2 gives (2, 0, 5).
    kavoro::DVect v = (seam.*get)();
    v[component] = value;
    (seam.*set)(v);
}

// The items every seam row may hold; the seam's virtual setters apply them, so that a seam kind
// that keeps a value its own way does so.
const ItemTable<Seam>& seamItems() {
    using D = DataBase;
    // Some entries write the same value, so the later item in the row decides: "uses flat joint
    // model" overwrites an earlier "spring model" when true and changes nothing when false, and
    // both "excavation" and "seam type" set the type.
    static const ItemTable<Seam> table{
        {"origin east", [](D& db, const Data& d, Seam& s) { setComponent(s, 0, db.toDouble(d), &Seam::getOrigin, &Seam::setOrigin); }},
        {"origin north", [](D& db, const Data& d, Seam& s) { setComponent(s, 1, db.toDouble(d), &Seam::getOrigin, &Seam::setOrigin); }},
        {"origin up", [](D& db, const Data& d, Seam& s) { setComponent(s, 2, db.toDouble(d), &Seam::getOrigin, &Seam::setOrigin); }},
        {"material", [](D&, const Data& d, Seam& s) { s.setMaterial(d.value.text().toStdString()); }},
        {"spring model", [](D&, const Data& d, Seam& s) { s.setSpringModel(d.value.text()); }},
        {"dip", [](D& db, const Data& d, Seam& s) { s.setDip(db.toDouble(d)); }},
        {"dip direction", [](D& db, const Data& d, Seam& s) { s.setDipDirection(db.toDouble(d)); }},
        {"thickness", [](D& db, const Data& d, Seam& s) { s.setThickness(db.toDouble(d)); }},
        {"width", [](D& db, const Data& d, Seam& s) { s.setWidth(db.toDouble(d)); }},
        {"length", [](D& db, const Data& d, Seam& s) { s.setLength(db.toDouble(d)); }},
        {"shape", [](D&, const Data& d, Seam& s) { s.setShape(seamShapeFromText(d.value.text())); }},
        {"point1 X", [](D& db, const Data& d, Seam& s) { setComponent(s, 0, db.toDouble(d), &Seam::getPoint1, &Seam::setPoint1); }},
        {"point1 Y", [](D& db, const Data& d, Seam& s) { setComponent(s, 1, db.toDouble(d), &Seam::getPoint1, &Seam::setPoint1); }},
        {"point1 Z", [](D& db, const Data& d, Seam& s) { setComponent(s, 2, db.toDouble(d), &Seam::getPoint1, &Seam::setPoint1); }},
        {"point2 X", [](D& db, const Data& d, Seam& s) { setComponent(s, 0, db.toDouble(d), &Seam::getPoint2, &Seam::setPoint2); }},
        {"point2 Y", [](D& db, const Data& d, Seam& s) { setComponent(s, 1, db.toDouble(d), &Seam::getPoint2, &Seam::setPoint2); }},
        {"point2 Z", [](D& db, const Data& d, Seam& s) { setComponent(s, 2, db.toDouble(d), &Seam::getPoint2, &Seam::setPoint2); }},
        {"uses default resolution", [](D&, const Data& d, Seam& s) { s.setUsesDefaultResolution(D::toBool(d)); }},
        {"seam resolution (cm)", [](D& db, const Data& d, Seam& s) { s.setResolution(db.toDouble(d)); }},
        {"uses global coordinate", [](D&, const Data& d, Seam& s) { s.setUsesGlobalCoordinate(D::toBool(d)); }},
        {"uses flat joint model", [](D&, const Data& d, Seam& s) { if (D::toBool(d)) s.setSpringModel(kFlatJointModel); }},
        {"flat joint model number of contact points", [](D& db, const Data& d, Seam& s) { s.setContactPoints(db.toInt(d)); }},
        {"flat joint model disk radius multiplier", [](D& db, const Data& d, Seam& s) { s.setDiskRadiusMultiplier(db.toDouble(d)); }},
        {"initialize pressure active", [](D&, const Data& d, Seam& s) { s.setPressureActive(D::toBool(d)); }},
        {"initialize pressure type", [](D& db, const Data& d, Seam& s) { s.setPressureType(db.toInt(d)); }},
        {"constant pressure", [](D& db, const Data& d, Seam& s) { s.setConstantPressure(db.toDouble(d)); }},
        {"apply pressure gradient", [](D&, const Data& d, Seam& s) { s.setApplyPressureGradient(D::toBool(d)); }},
        {"pressure gradient", [](D& db, const Data& d, Seam& s) { s.setPressureGradient(db.toDouble(d)); }},
        // The record keeps the elevation at which the gradient applies; without this item a
        // dataset written and read again would lose it.
        {"pressure grad elevation", [](D& db, const Data& d, Seam& s) { s.setGradientElevation(db.toDouble(d)); }},
        {"carter leakoff active", [](D&, const Data& d, Seam& s) { s.setCarterLeakoffActive(D::toBool(d)); }},
        {"excavation", [](D&, const Data& d, Seam& s) { s.setSeamType(D::toBool(d) ? Seam::Excavation : Seam::InfinitePlane); }},
        {"seam type", [](D& db, const Data& d, Seam& s) { s.setSeamType(db.toShort(d)); }},
        {"excavation state", [](D& db, const Data& d, Seam& s) { s.setExcavationState(db.toShort(d)); }},
        {"stress active", [](D&, const Data& d, Seam& s) { s.setStressActive(D::toBool(d)); }},
        {"Sigma1", [](D& db, const Data& d, Seam& s) {
             // The gradient starts from the seam's present value because readStressComponent
             // writes it only if the group holds one; starting from 0 would wipe a value set
             // before. The deviation is read and discarded.
             double gradient = s.getSigma1Gradient(), deviation = 0.0;
             s.setSigma1(db.readStressComponent(d, gradient, deviation));
             s.setSigma1Gradient(gradient);
         }},
        {"Sigma2", [](D& db, const Data& d, Seam& s) {
             double gradient = s.getSigma2Gradient(), deviation = 0.0;
             s.setSigma2(db.readStressComponent(d, gradient, deviation));
             s.setSigma2Gradient(gradient);
         }},
        {"Sigma3", [](D& db, const Data& d, Seam& s) {
             double gradient = s.getSigma3Gradient(), deviation = 0.0;
             s.setSigma3(db.readStressComponent(d, gradient, deviation));
             s.setSigma3Gradient(gradient);
         }},
    };
    return table;
}

// The items only a DXF seam holds.
const ItemTable<SeamDXF>& dxfSeamItems() {
    using D = DataBase;
    static const ItemTable<SeamDXF> table{
        {"filename", [](D&, const Data& d, SeamDXF& s) { s.fileName = d.value.text(); }},
        {"rotation", [](D& db, const Data& d, SeamDXF& s) { s.rotation = db.toDouble(d); }},
        {"translation x", [](D& db, const Data& d, SeamDXF& s) { s.translation.x() = db.toDouble(d); }},
        {"translation y", [](D& db, const Data& d, SeamDXF& s) { s.translation.y() = db.toDouble(d); }},
        {"translation z", [](D& db, const Data& d, SeamDXF& s) { s.translation.z() = db.toDouble(d); }},
        {"triangles", [](D& db, const Data& d, SeamDXF& s) { db.readTriangles(d, s.surface); }},
    };
    return table;
}

// The resolution domain of a seam with a resolution of its own: the seam's geometry.
ResolutionSpecification seamResolutionDomain(const Seam& seam) {
    // Takes a snapshot: the seam must have all its items by now, as later changes to it do not
    // reach the domain. The name is not set here.
    ResolutionSpecification domain;
    const kavoro::DVect& origin = seam.getOrigin();
    domain.originEast = origin.x();
    domain.originNorth = origin.y();
    domain.originUp = origin.z();
    domain.dip = seam.getDip();
    domain.dipDirection = seam.getDipDirection();
    domain.thickness = seam.getThickness();
    int shape = 0;
    domain.shape = seam.getShape(shape);
    domain.length = seam.getLength();
    domain.width = seam.getWidth();
    domain.seamType = seam.getSeamType();
    const kavoro::DVect& p1 = seam.getPoint1();
    const kavoro::DVect& p2 = seam.getPoint2();
    domain.point1X = p1.x();
    domain.point1Y = p1.y();
    domain.point1Z = p1.z();
    domain.point2X = p2.x();
    domain.point2Y = p2.y();
    domain.point2Z = p2.z();
    domain.localResolution = seam.getResolution();
    domain.usesGlobalCoordinate = seam.getUsesGlobalCoordinate();
    // The flag is derived from the spring model's name, so it is true whether the row chose the
    // model through "spring model" or through "uses flat joint model".
    domain.usesFlatJointModel = seam.getSpringModel() == kFlatJointModel;
    domain.flatJointRadiusMultiplier = seam.getDiskRadiusMultiplier();
    domain.flatJointContactPoints = seam.getContactPoints();
    return domain;
}

} // namespace

QStringList DataBase::readSeamPage(ModelData& model, const QString& pageName) {
    if (!goChild(pageName)) return {QStringLiteral("Unable to find '%1' node in XML data").arg(pageName)};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find '%1/properties' node in XML data").arg(pageName)};
    }
    const bool dxfPage = pageName.contains(QLatin1String("dxf"), Qt::CaseInsensitive);
    const ItemTable<Seam>& items = seamItems();
    const ItemTable<SeamDXF>& dxfItems = dxfSeamItems();
    for (const Data& row : current().children) {
        if (!row.isRecord()) continue;
        std::unique_ptr<Seam> seam;
        SeamDXF* dxf = nullptr;
        if (dxfPage) {
            auto owned = std::make_unique<SeamDXF>();
            dxf = owned.get();
            seam = std::move(owned);
        } else {
            seam = std::make_unique<Seam>();
        }
        for (const Data& child : row.children) {
            // An item taken by the shared table never reaches the DXF one, so a name present in
            // both would be handled here alone. On the page without surfaces, DXF items are
            // ignored.
            if (items.apply(*this, child, *seam)) continue;
            if (dxf != nullptr) dxfItems.apply(*this, child, *dxf);
        }
        // Checked after the loop because "uses default resolution" and the geometry copied into
        // the domain may stand anywhere in the row.
        if (!seam->getUsesDefaultResolution())
            model.resolutionSpecifications.push_back(seamResolutionDomain(*seam));
        // Stored before the release, so that if push_back throws, the unique_ptr still frees the
        // seam.
        model.seams.push_back(seam.get());
        seam.release();  // the description owns it now
    }
    goParent();
    goParent();
    return {};
}

// Replaces the surface's former content. A triangle with too few corners is recorded as an error
// and left out, and the rest still go in.
void DataBase::readTriangles(const Data& triangles, SurfaceSet& surface) {
    surface.clear();
    int count = 1;
    for (const Data& child : triangles.children) {
        // The count covers every child, whatever its name, so the event loop gets a turn before
        // the 200th, the 400th and so on; a large surface would otherwise hold it up for the whole
        // read.
        if (count % 200 == 0) yieldToEventLoop();
        ++count;
        if (!child.name.contains(QLatin1String("triangle"))) continue;
        kavoro::DVect corners[3];
        if (readCorners(child, corners, 3)) surface.addFace(corners[0], corners[1], corners[2]);
    }
}

// The array must have room for as many entries as are needed. When false is returned, the first
// entries may already be overwritten, so the caller must not use them.
bool DataBase::readCorners(const Data& element, kavoro::DVect* corners, int needed) {
    int found = 0;
    for (const Data& vertex : element.children) {
        if (vertex.type == KW::kAttribute) continue;
        // With three needed, a fourth corner ends the loop and the result is still true; with only
        // two present, an error giving 2 and 3 is recorded and the result is false.
        if (found == needed) break;  // further corners have no place in the element
        corners[found++] = toVect3(vertex);
    }
    if (found == needed) return true;
    // The four texts are filled in by one call to arg, so a "%1" inside an item name is not taken
    // for a placeholder.
    recordValueError(QStringLiteral("%1: item '%2' holds %3 corner points, where %4 are needed.")
                         .arg(location(element), element.name, QString::number(found), QString::number(needed)));
    return false;
}

} // namespace voduzavavedur
