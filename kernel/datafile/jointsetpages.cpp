// The joint-set pages: statistical sets with their single joints, DFN sets (pairs of points),
// DXF sets (triangles), rectangular and FRACMAN sets (polygon fractures).  Each group of a page
// becomes one record on the heap that the model description owns.

#include "datafile/database.h"
#include "datafile/datasetkeys.h"
#include "datafile/itemtable.h"

#include "modeldata/modeldata.h"

#include <memory>
#include <vector>

namespace voduzavavedur {

namespace {

using datasetkeys::kPrototype;

// Held in a vector so that a function can return one. A returned initializer_list would refer to
// an array that ends with the function. The braces in the table functions below therefore pick the
// ItemTable constructor that takes several lists.
template <typename R>
using Entries = std::vector<typename ItemTable<R>::Entry>;

// The strength and flow items that every kind of joint set holds.
template <typename R>
Entries<R> strengthItems() {
    using D = DataBase;
    // The lambdas name the fields directly on R, so one list serves every record type that has
    // fields of these names. The description is kept as std::string, hence the conversion from
    // QString.
    return {
        {"description", [](D&, const Data& d, R& r) { r.description = d.value.text().toStdString(); }},
        {"tensile strength", [](D& db, const Data& d, R& r) { r.tensileStrength = db.toDouble(d); }},
        {"friction", [](D& db, const Data& d, R& r) { r.friction = db.toDouble(d); }},
        {"cohesion", [](D& db, const Data& d, R& r) { r.cohesion = db.toDouble(d); }},
        {"normal_stiffness", [](D& db, const Data& d, R& r) { r.normalStiffness = db.toDouble(d); }},
        {"shear_stiffness", [](D& db, const Data& d, R& r) { r.shearStiffness = db.toDouble(d); }},
        {"dilation_angle", [](D& db, const Data& d, R& r) { r.dilationAngle = db.toDouble(d); }},
        {"zero_dilation_slip", [](D& db, const Data& d, R& r) { r.zeroDilationSlip = db.toDouble(d); }},
        {"impermeable", [](D&, const Data& d, R& r) { r.impermeable = D::toBool(d); }},
        {"exclude from sub-lattice creation", [](D&, const Data& d, R& r) { r.excludeFromSubLatticeCreation = D::toBool(d); }},
    };
}

// The three coordinates are separate items, each written through the reference that x(), y() or
// z() gives. An item that is absent leaves its coordinate as the record had it.
template <typename R>
Entries<R> referencePointItems() {
    using D = DataBase;
    return {
        {"reference point east", [](D& db, const Data& d, R& r) { r.referencePoint.x() = db.toDouble(d); }},
        {"reference point north", [](D& db, const Data& d, R& r) { r.referencePoint.y() = db.toDouble(d); }},
        {"reference point up", [](D& db, const Data& d, R& r) { r.referencePoint.z() = db.toDouble(d); }},
    };
}

// A plain number as the aperture: no spread and no distribution.
template <typename R>
Entries<R> plainApertureItem() {
    // The whole distribution is replaced, so a spread or name held before is dropped. The table of
    // the statistical sets must stay without this list: their aperture item has children of its
    // own, and a match here would take the item before readJointSetsPage could read them.
    return {{"aperture", [](DataBase& db, const Data& d, R& r) { r.aperture = Distribution(db.toDouble(d), 0.0, QString()); }}};
}

// For records that keep the translation as three single numbers. JointSetStat keeps it as one
// vector, so statSetItems spells out the same item names with setters of its own.
template <typename R>
Entries<R> translationItems() {
    using D = DataBase;
    return {
        {"translation x", [](D& db, const Data& d, R& r) { r.translationX = db.toDouble(d); }},
        {"translation y", [](D& db, const Data& d, R& r) { r.translationY = db.toDouble(d); }},
        {"translation z", [](D& db, const Data& d, R& r) { r.translationZ = db.toDouble(d); }},
    };
}

// R appears only in the result type, so it can't be deduced and each use names it, as in
// jointFlag<S>(...). The pointer is to a member of the base JointSet and is applied to a record of
// the derived kind R.
template <typename R>
typename ItemTable<R>::Setter jointFlag(bool JointSet::*member) {
    return [member](DataBase&, const Data& d, R& r) { r.*member = DataBase::toBool(d); };
}

// The items of a statistical set that one value settles. The items with parts of their own (dip
// angle, dip direction, spacing, optional, aperture and the single joints) are left out, so that
// apply answers false and readJointSetsPage handles them by name. The same goes for "item id",
// which needs the model's counter.
const ItemTable<JointSetStat>& statSetItems() {
    using S = JointSetStat;
    using D = DataBase;
    // Built on the first call and kept until the program ends. The later calls return the same
    // table, so a page doesn't rebuild it for each group.
    static const ItemTable<S> table{
        strengthItems<S>(),
        referencePointItems<S>(),
        Entries<S>{
            {"number", [](D& db, const Data& d, S& s) { s.number = db.toInt(d); }},
            {"filename", [](D&, const Data& d, S& s) { s.filename = d.value.text(); }},
            {"dip rotation", [](D& db, const Data& d, S& s) { s.dipRotation = db.toDouble(d); }},
            {"dip direction rotation", [](D& db, const Data& d, S& s) { s.dipDirectionRotation = db.toDouble(d); }},
            {"translation x", [](D& db, const Data& d, S& s) { s.translation.x() = db.toDouble(d); }},
            {"translation y", [](D& db, const Data& d, S& s) { s.translation.y() = db.toDouble(d); }},
            {"translation z", [](D& db, const Data& d, S& s) { s.translation.z() = db.toDouble(d); }},
            {"uses global coordinate", jointFlag<S>(&JointSet::usesGlobalCoordinate)},
            {"crack initialization", jointFlag<S>(&JointSet::crackInitialization)},
            {"label", [](D&, const Data& d, S& s) { s.label = d.value.text(); }},
            {"joint shape",
             [](D&, const Data& d, S& s) {
                 // The comparison is exact, so only the text "circular" gives that shape. Any
                 // other text, an empty one or "Circular" included, gives the rectangular shape.
                 s.jointShape = d.value.text() == QLatin1String("circular") ? JointSetStat::Circular
                                                                            : JointSetStat::Rectangular;
             }},
            {"width", [](D& db, const Data& d, S& s) { s.width = db.toDouble(d); }},
            {"length", [](D& db, const Data& d, S& s) { s.length = db.toDouble(d); }},
            {"gap", [](D& db, const Data& d, S& s) { s.gap = db.toDouble(d); }},
            {"from well trajectory build", jointFlag<S>(&JointSet::fromWellTrajectoryBuild)},
        },
    };
    return table;
}

// A single joint is given in full by plain numbers: its distributions carry no spread.
const ItemTable<JointSetStat>& singleJointItems() {
    using S = JointSetStat;
    using D = DataBase;
    // Dip angle, dip direction and aperture can stand in this table because a single joint gives
    // each as one number. For the set itself they are read together with their spread and
    // distribution name.
    static const ItemTable<S> table{
        strengthItems<S>(),
        referencePointItems<S>(),
        plainApertureItem<S>(),
        Entries<S>{
            {"radius", [](D& db, const Data& d, S& s) { s.radius = Distribution(db.toDouble(d), 0.0, QString()); }},
            {"dip angle", [](D& db, const Data& d, S& s) { s.dipAngle = Distribution(db.toDouble(d), 0.0, QString()); }},
            {"dip direction",
             [](D& db, const Data& d, S& s) { s.dipDirection = Distribution(db.toDouble(d), 0.0, QString()); }},
            {"uses global coordinate", jointFlag<S>(&JointSet::usesGlobalCoordinate)},
            {"label", [](D&, const Data& d, S& s) { s.label = d.value.text(); }},
            {"crack initialization", jointFlag<S>(&JointSet::crackInitialization)},
            {"gap", [](D& db, const Data& d, S& s) { s.gap = db.toDouble(d); }},
            {"from well trajectory build", jointFlag<S>(&JointSet::fromWellTrajectoryBuild)},
        },
    };
    return table;
}

// The "triangles" item is missing here because readDfnJointSetsPage reads it itself. There is also
// no "uses global coordinate": such an item finds no setter, and the value that the page sets
// before the items stays.
const ItemTable<JointSetDFN>& dfnSetItems() {
    using S = JointSetDFN;
    static const ItemTable<S> table{
        strengthItems<S>(),
        referencePointItems<S>(),
        plainApertureItem<S>(),
        Entries<S>{
            {"filename", [](DataBase&, const Data& d, S& s) { s.filename = d.value.text(); }},
            {"crack initialization", jointFlag<S>(&JointSet::crackInitialization)},
        },
    };
    return table;
}

// Here the triangles do go through the table: the setter hands the whole item to readTriangles
// together with the record's own list of faces.
const ItemTable<JointSetDXF>& dxfSetItems() {
    using S = JointSetDXF;
    using D = DataBase;
    static const ItemTable<S> table{
        strengthItems<S>(),
        plainApertureItem<S>(),
        translationItems<S>(),
        Entries<S>{
            {"uses global coordinate", jointFlag<S>(&JointSet::usesGlobalCoordinate)},
            {"filename", [](D&, const Data& d, S& s) { s.filename = d.value.text(); }},
            {"rotation", [](D& db, const Data& d, S& s) { s.rotation = db.toDouble(d); }},
            {"triangles", [](D& db, const Data& d, S& s) { db.readTriangles(d, s.faces); }},
        },
    };
    return table;
}

// The fractures of a rectangular or FRACMAN set: each child whose name holds "fracture" is a
// polygon with its corners and its own aperture and stiffnesses.
template <typename R>
void readFractures(DataBase& db, const Data& fractures, R& set) {
    // This runs as the setter of the "fractures" item, on the record that is still being filled.
    // The fractures are handed over in file order.
    for (const Data& fracture : fractures.children) {
        // Called before the name test, so the event loop gets its turn for each child, including
        // those passed over. As the loop may run other handlers here, the tree being walked must
        // stay unchanged until the page is read.
        DataBase::yieldToEventLoop();
        // A part of the name is enough, so numbered names such as "fracture 1" and "fracture 12"
        // both match. The comparison respects case.
        if (!fracture.name.contains(QLatin1String("fracture"))) continue;
        // Declared inside the loop so that nothing carries over from the fracture before.
        QVector<kavoro::DVect> corners;
        // A property that the file leaves out reaches addFracture as 0.
        double aperture = 0.0, normalStiffness = 0.0, shearStiffness = 0.0;
        for (const Data& part : fracture.children) {
            // The corners of all matching parts are gathered into one list, in file order.
            // Attributes are children too in this tree, so they are skipped by type and don't
            // become corners.
            if (part.name.contains(QLatin1String("vertexes"))) {
                for (const Data& corner : part.children)
                    if (corner.type != KW::kAttribute) corners.append(db.toVect3(corner));
            } else if (part.name == QLatin1String("properties")) {
                // The file spells the stiffnesses so.
                for (const Data& p : part.children) {
                    // The names must match exactly, including the spelling used in the file. Any
                    // other property is passed over.
                    if (p.name == QLatin1String("aperture"))
                        aperture = db.toDouble(p);
                    else if (p.name == QLatin1String("normal stiffiness"))
                        normalStiffness = db.toDouble(p);
                    else if (p.name == QLatin1String("shear stiffiness"))
                        shearStiffness = db.toDouble(p);
                }
            }
        }
        // Called once per matching child, after all its parts, so the order of vertexes and
        // properties within a fracture doesn't matter.
        set.addFracture(corners, aperture, normalStiffness, shearStiffness);
    }
}

template <typename R>
Entries<R> fractureSetItems() {
    // The "fractures" setter receives a whole subtree and not a single value, which lets the
    // common loop read these sets without a special case.
    return {
        {"filename", [](DataBase&, const Data& d, R& s) { s.filename = d.value.text(); }},
        {"fractures", [](DataBase& db, const Data& d, R& s) { readFractures(db, d, s); }},
    };
}

const ItemTable<JointSetRect>& rectangularSetItems() {
    using S = JointSetRect;
    static const ItemTable<S> table{strengthItems<S>(), plainApertureItem<S>(), translationItems<S>(),
                                    fractureSetItems<S>()};
    return table;
}

const ItemTable<JointSetFracman>& fracmanSetItems() {
    using S = JointSetFracman;
    // The items of a rectangular set and one more, the list of joint property names.
    static const ItemTable<S> table{
        strengthItems<S>(),
        plainApertureItem<S>(),
        translationItems<S>(),
        fractureSetItems<S>(),
        Entries<S>{
            {"joint property names",
             [](DataBase&, const Data& d, S& s) {
                 // Filled apart and then assigned, so a repeated item replaces the earlier names
                 // and doesn't add to them.
                 QStringList names;
                 for (const Data& n : d.children)
                     if (n.type != KW::kAttribute) names.append(n.value.text());
                 s.jointPropertyNames = names;
             }},
        },
    };
    return table;
}

// The identifier of a set from its "item id": the file's, or the next free one for 0.  A file's
// identifier also raises the counter, so that an identifier handed out later (here or by the
// editors) never repeats one that the file holds.
int jointSetId(DataBase& db, const Data& item, ModelData& model) {
    // With the counter at 5, an item of 0 gives 6 and moves the counter to 6. An item of 9 then
    // gives 9 and lifts the counter to 9, an item of 3 gives 3 and leaves it there, and the next 0
    // gives 10.
    const int id = db.toInt(item);
    if (id == 0) return ++model.lastJointSetId;
    if (id > model.lastJointSetId) model.lastJointSetId = id;
    return id;
}

// A set that came without an "item id" takes the next free identifier, so that clusters can
// name it like any other.
void giveIdentifier(JointSet& set, ModelData& model) {
    // An identifier of 0 means that none was given yet. After jointSetId has run the value is no
    // longer 0, so this call then changes nothing and uses up no number.
    if (set.itemId == 0) set.itemId = ++model.lastJointSetId;
}

// Appends the record, which the description owns from then on.
void appendJointSet(ModelData& model, std::unique_ptr<JointSet> set) {
    // The pointer is stored before it is released. If push_back throws for want of memory, the
    // unique_ptr still owns the record and frees it; in the other order the record would leak.
    model.jointSets.push_back(set.get());
    set.release();
}

// The common loop of the pages whose groups are read by one item table each: every group of
// "properties" that is no template row becomes one record of kind R.
template <typename R, typename Start, typename Each>
void readJointSetGroups(DataBase& db, const Data& properties, ModelData& model, const ItemTable<R>& items,
                        Start start, Each beforeItem) {
    // For each group, start runs on the fresh record before any item, so an item in the file can
    // still override what it set. beforeItem then receives the running number of the item, counted
    // from 1 in each group. Items that the table doesn't know are passed over without a message.
    for (const Data& group : properties.children) {
        if (!group.isRecord()) continue;
        DataBase::yieldToEventLoop();
        // Filled as a local value of the full type R and copied to the heap only when complete.
        R set;
        start(set);
        int count = 0;
        for (const Data& child : group.children) {
            beforeItem(++count);
            if (child.name == QLatin1String("item id"))
                set.itemId = jointSetId(db, child, model);
            else
                items.apply(db, child, set);
        }
        // Has to come before the copy on the next line, since an identifier given afterwards would
        // reach only the local record.
        giveIdentifier(set, model);
        appendJointSet(model, std::make_unique<R>(set));
    }
}

} // namespace

// Reads value, spread and distribution name in this order and stops at the first missing child,
// with a message as the result; an empty result means success. What was read by then stays in
// target. An item of 45 without "std deviation", for example, sets the value to 45 and keeps the
// old spread and name. The path serves only the message text.
QString DataBase::readDistributionItem(Distribution& target, const Data& item, const char* path) {
    target.setValue(toDouble(item));
    const Data* deviation = item.findChild(QStringLiteral("std deviation"));
    if (deviation == nullptr)
        return QStringLiteral("Unable to get '%1/std deviation' node in XML data").arg(QLatin1String(path));
    target.setStdDev(toDouble(*deviation));
    const Data* name = item.findChild(QStringLiteral("distribution"));
    if (name == nullptr)
        return QStringLiteral("Unable to get '%1/distribuition' node in XML data").arg(QLatin1String(path));
    target.setDistribution(name->value.text());
    // The name is already stored at this point, and the check isn't given target, so the stored
    // name stays whatever the check finds.
    checkDistributionName(*name, name->value.text());
    return QString();
}

// Reads the statistical sets and returns the messages gathered on the way. A missing page or
// "properties" node ends the reading with one message; a flaw in a distribution only adds a
// message, and the set is still stored.
QStringList DataBase::readJointSetsPage(ModelData& model) {
    if (!goChild(QStringLiteral("jointsets"))) return {QStringLiteral("Unable to find 'joinsets' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        // The first goChild succeeded, so one step up brings the cursor back to where the caller
        // had it.
        goParent();
        return {QStringLiteral("Unable to find 'jointsets/properties' node in XML data")};
    }
    QStringList messages;
    const ItemTable<JointSetStat>& items = statSetItems();
    const ItemTable<JointSetStat>& singleItems = singleJointItems();

    // The loop walks the children directly while the cursor stays on "properties". The two steps
    // up at the end rely on that.
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        yieldToEventLoop();
        JointSetStat set;
        for (const Data& child : group.children) {
            const QString& n = child.name;
            QString message;
            if (n == QLatin1String("item id")) {
                set.itemId = jointSetId(*this, child, model);
            } else if (items.apply(*this, child, set)) {
                // The table is asked before the names below. A name that it knows never reaches
                // them, so an item that needs its own branch must not be added to statSetItems.
                // Nothing is lost by skipping the end of the loop, as message is still empty.
                continue;
            } else if (n == QLatin1String("dip angle")) {
                message = readDistributionItem(set.dipAngle, child, "jointset/properties/dip angle");
            } else if (n == QLatin1String("dip direction")) {
                message = readDistributionItem(set.dipDirection, child, "jointset/properties/dip direction");
            } else if (n == QLatin1String("spacing")) {
                message = readDistributionItem(set.spacing, child, "jointset/properties/spacing");
            } else if (n == QLatin1String("optional")) {
                // This item only groups others, and each of its children can fail separately.
                // Their messages are therefore appended here, one by one.
                for (const Data& o : child.children) {
                    if (o.name == QLatin1String("area ratio"))
                        message = readDistributionItem(set.areaRatio, o, "jointset/properties/optional area ration");
                    else if (o.name == QLatin1String("radius"))
                        message = readDistributionItem(set.radius, o, "jointset/properties/optional radius");
                    if (!message.isEmpty()) messages.append(message);
                    // Without this, the next child that matches neither name would append the same
                    // message again, and so would the code after the branches.
                    message.clear();
                }
            } else if (n == QLatin1String("aperture")) {
                // The aperture in force (the first single joint's, once there is one) is the
                // start, so that an item without spread or name keeps those.
                Distribution aperture = set.getAperture();
                message = readDistributionItem(aperture, child, "jointset/properties/aperture");
                // Stored even when a message came back, so a value that was read before a missing
                // part still counts.
                set.aperture = aperture;
            } else if (n.contains(QLatin1String("single joint"))) {
                // Passes over a child that is no record and goes on with the next item of the set.
                if (!child.isRecord()) continue;
                JointSetStat single;
                single.number = 1;
                // A starting value, taken from the set as read so far. An aperture item of the
                // joint replaces it with a plain number; without one the joint keeps this
                // distribution, spread and name included. Set items that follow in the file don't
                // reach it.
                single.aperture = set.getAperture();
                for (const Data& s : child.children) {
                    if (s.name == QLatin1String("item id"))
                        single.itemId = jointSetId(*this, s, model);
                    else
                        singleItems.apply(*this, s, single);
                }
                // Set after the joint's items, so that it overrides a "uses global coordinate"
                // among them.
                single.usesGlobalCoordinate = true;
                // Joints and sets draw on the same counter, and the joints come first. With the
                // counter at 4 and no identifiers in the file, a set with two joints gives them 5
                // and 6 and takes 7 itself.
                giveIdentifier(single, model);
                set.singleJoints.push_back(single);
            }
            if (!message.isEmpty()) messages.append(message);
        }
        // Placed joints are given in global coordinates, whatever the set's own item says.
        if (!set.singleJoints.empty()) set.usesGlobalCoordinate = true;
        giveIdentifier(set, model);
        // The copy takes the single joints along, so it is made after the last one is added.
        appendJointSet(model, std::make_unique<JointSetStat>(set));
    }
    // One step up for each goChild at the start, which leaves the cursor where the caller had it.
    goParent();
    goParent();
    return messages;
}

// The page has a loop of its own because its "triangles" item is read here and not by a setter.
// Its only messages are for the two missing nodes; a returned empty list means that both were
// found.
QStringList DataBase::readDfnJointSetsPage(ModelData& model) {
    if (!goChild(QStringLiteral("DFN Joint Sets"))) return {QStringLiteral("Unable to find DFN 'joinsets' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'DFN jointsets/properties' node in XML data")};
    }
    const ItemTable<JointSetDFN>& items = dfnSetItems();
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        yieldToEventLoop();
        JointSetDFN set;
        // A DFN set is always placed in global coordinates; the page has no item to change it.
        set.usesGlobalCoordinate = true;
        for (const Data& child : group.children) {
            if (child.name == QLatin1String("item id")) {
                set.itemId = jointSetId(*this, child, model);
            } else if (child.name == QLatin1String("triangles")) {
                // A repeated item starts over, so the last list in the file is the one that
                // counts.
                set.triangles.clear();
                for (const Data& element : child.children) {
                    yieldToEventLoop();
                    if (!element.name.contains(QLatin1String("triangle"))) continue;
                    // Two corners are asked for although the elements are named triangles, as a
                    // record of this kind holds a pair of points. An element for which readCorners
                    // answers false is left out, and the ones around it are kept.
                    kavoro::DVect points[2];
                    if (readCorners(element, points, 2)) set.triangles.push_back(DfnTriangle{points[0], points[1]});
                }
            } else {
                items.apply(*this, child, set);
            }
        }
        giveIdentifier(set, model);
        appendJointSet(model, std::make_unique<JointSetDFN>(set));
    }
    goParent();
    goParent();
    return {};
}

// The start function is empty, so a set keeps the record's default for global coordinates unless
// the file has the item. Within a group the event loop runs at items 128, 256 and so on; a group
// of 100 items gets only the one turn at its start.
QStringList DataBase::readDxfJointSetsPage(ModelData& model) {
    if (!goChild(QStringLiteral("DXF Joint Sets"))) return {QStringLiteral("Unable to find DXF 'joinsets' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'DXF jointsets/properties' node in XML data")};
    }
    // A group may hold very many items; the event loop runs every 128 of them.
    readJointSetGroups(*this, current(), model, dxfSetItems(), [](JointSetDXF&) {},
                       [](int count) { if (count % 128 == 0) DataBase::yieldToEventLoop(); });
    goParent();
    goParent();
    return {};
}

// The start function turns global coordinates off, and rectangularSetItems has no item that could
// turn them on again, so this holds for each set of the page.
QStringList DataBase::readRectangularJointSetsPage(ModelData& model) {
    if (!goChild(QStringLiteral("rectangular joint sets")))
        return {QStringLiteral("Unable to find Retangular 'joinsets' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Retangular jointsets/properties' node in XML data")};
    }
    readJointSetGroups(*this, current(), model, rectangularSetItems(),
                       [](JointSetRect& s) { s.usesGlobalCoordinate = false; }, [](int) {});
    goParent();
    goParent();
    return {};
}

// Works like the rectangular page, but with global coordinates turned on. No item of
// fracmanSetItems changes that either.
QStringList DataBase::readFracmanJointSetsPage(ModelData& model) {
    if (!goChild(QStringLiteral("fracman joint sets")))
        return {QStringLiteral("Unable to find Fracman 'joinsets' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Fracman jointsets/properties' node in XML data")};
    }
    readJointSetGroups(*this, current(), model, fracmanSetItems(),
                       [](JointSetFracman& s) { s.usesGlobalCoordinate = true; }, [](int) {});
    goParent();
    goParent();
    return {};
}

} // namespace voduzavavedur
