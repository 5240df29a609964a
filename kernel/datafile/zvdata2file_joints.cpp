// The joint-set pages of the dataset writer: statistical sets with their single joints, DFN,
// fracman, rectangular and DXF sets, each a copy of its page's prototype group.

#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

#include <QCoreApplication>

namespace voduzavavedur {

namespace {

// The joint-set kinds in the order in which their prototypes are checked.
struct JointPage {
    // Passed to findPageProperties to locate the page that takes the sets of this kind.
    const char* page;
    // The name that the first group of the page must have; checkPrototype compares it exactly,
    // including case.
    const char* prototype;
    // Becomes the error text when that first group is absent or has another name.
    const char* missingText;
};

// The writers spell their group names themselves, for example "Joint Set %1" in writeJointSet, and
// do not derive them from the prototype names given here. Renaming a prototype therefore does not
// rename the groups made from it. The capitals in the messages differ from those in some page
// names, so don't copy a page name from a message.
constexpr JointPage kStatPage{"jointsets", "Joint Set",
                              "Invalid config file. Unable to retrieve prototype node from 'jointsets'"};
constexpr JointPage kDfnPage{"DFN Joint Sets", "DFN Joint Set",
                             "Invalid config file. Unable to retrieve prototype node from 'DFN joint sets'"};
constexpr JointPage kFracmanPage{"fracman joint sets", "fracman joint set",
                                 "Invalid config file. Unable to retrieve prototype node from 'Fracman joint sets'"};
constexpr JointPage kRectPage{"rectangular joint sets", "rectangular joint set",
                              "Invalid config file. Unable to retrieve prototype node from 'Rectangular joint sets'"};
constexpr JointPage kDxfPage{"DXF Joint Sets", "DXF Joint Set",
                             "Invalid config file. Unable to retrieve prototype node from 'DXF joint sets'"};

// The component of a polygon joint set's translation that a "translation x|y|z" item holds;
// null for any other item.
template <class Set>
const double* translationOf(const QString& name, const Set& set) {
    // Fits set types that keep the translation in three separate doubles. Statistical sets hold
    // theirs in one vector and are handled in writeJointSet. The pointer leads into the set and is
    // valid only as long as the set is.
    if (name == QLatin1String("translation x")) return &set.translationX;
    if (name == QLatin1String("translation y")) return &set.translationY;
    if (name == QLatin1String("translation z")) return &set.translationZ;
    // Null, not a number, marks an item that is no translation, so a translation of 0 is still
    // recognised and written.
    return nullptr;
}

} // namespace

// The result is detached: it appears in the document only when the caller appends or inserts it,
// which lets the writers fill a group first. Attributes other than the two removed here are kept.
QDomElement ZvData2File::copyPrototype(const QDomNode& prototype, const QString& name) {
    // The argument true makes the clone deep. Nested prototypes come along, so a cloned segment
    // already contains its cluster prototype for the next level.
    QDomElement copy = prototype.cloneNode(true).toElement();
    copy.removeAttribute(QStringLiteral("name"));
    // Only the outer element loses its mark and its old name. Nested prototypes keep both, and
    // checkPrototype later finds them in the clone by that name.
    copy.removeAttribute(QStringLiteral("prototype"));
    copy.setAttribute(QStringLiteral("name"), name);
    return copy;
}

// Run on a page or nested list before rows are cloned from it. It goes by the name and does not
// look at the "prototype" attribute. It fails when there is no child, when a text or an XML
// comment stands in front of the group, and when properties is a null node, whose first child is
// null as well.
bool ZvData2File::checkPrototype(const QDomNode& properties, const char* prototypeName, const char* missingText) {
    // Only the first child counts: the readers take the first group as the template row.
    const QDomNode first = properties.firstChild();
    if (first.isElement() && nameOf(first) == QLatin1String(prototypeName))
        return true;
    errorText_ = QString::fromLatin1(missingText);
    return false;
}

// Writes a value together with its spread. For a value of 45 and a deviation of 5 the item's own
// text becomes 4.500000000e+01 and that of its "std deviation" child 5.000000000e+00. A child that
// the template lacks is not created.
void ZvData2File::setDistributionItem(const QDomNode& item, const Distribution& distribution) {
    setElementDouble(item, distribution.val());
    // The number just written is a text node among these children. nameOf gives an empty name for
    // it, so the loop passes over it.
    for (QDomNode child = item.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("std deviation"))
            setElementDouble(child, distribution.stdDev());
        else if (name == QLatin1String("distribution"))
            setElementText(child, distribution.distribution());
    }
}

// Gets the first turn in the item loops of the five set writers: true means that the item is done,
// false hands it to the caller's own branches. A name added here is thus taken away from any
// caller's branch of the same name.
bool ZvData2File::setCommonJointItem(const QDomNode& item, const QString& name, const JointSet& set,
                                     bool withReferencePoint) {
    if (name == QLatin1String("item id")) {
        // Signed: the reader takes ids as signed numbers, and an unsigned form of a negative id
        // would make the whole dataset unreadable.
        setElementInt(item, set.itemId);
    } else if (name == QLatin1String("description")) {
        setElementText(item, set.description);
    } else if (name == QLatin1String("tensile strength")) {
        setElementDouble(item, set.tensileStrength);
    } else if (name == QLatin1String("friction")) {
        setElementDouble(item, set.friction);
    } else if (name == QLatin1String("cohesion")) {
        setElementDouble(item, set.cohesion);
    } else if (name == QLatin1String("normal_stiffness")) {
        setElementDouble(item, set.normalStiffness);
    } else if (name == QLatin1String("shear_stiffness")) {
        setElementDouble(item, set.shearStiffness);
    } else if (name == QLatin1String("dilation_angle")) {
        setElementDouble(item, set.dilationAngle);
    } else if (name == QLatin1String("zero_dilation_slip")) {
        setElementDouble(item, set.zeroDilationSlip);
    } else if (name == QLatin1String("aperture")) {
        // The aperture is a distribution, so its deviation and distribution children are filled
        // too, unlike the strength and stiffness items, which are plain numbers.
        setDistributionItem(item, set.getAperture());
    } else if (name == QLatin1String("filename")) {
        setElementText(item, set.filename);
    } else if (name == QLatin1String("impermeable")) {
        setElementBool(item, set.impermeable);
    } else if (name == QLatin1String("exclude from sub-lattice creation")) {
        setElementBool(item, set.excludeFromSubLatticeCreation);
    } else if (withReferencePoint && name == QLatin1String("reference point east")) {
        // Only the statistical and DFN writers ask for the reference point. In the other three
        // these names give false, no later branch takes them, and the items keep the template's
        // text.
        setElementDouble(item, set.referencePoint.x());
    } else if (withReferencePoint && name == QLatin1String("reference point north")) {
        setElementDouble(item, set.referencePoint.y());
    } else if (withReferencePoint && name == QLatin1String("reference point up")) {
        setElementDouble(item, set.referencePoint.z());
    } else {
        return false;
    }
    return true;
}

// Spreads the model's mixed list of joint sets over five pages, one per kind. As soon as the model
// has a single set, the pages and prototypes of all five kinds must be present, even those of
// kinds that do not occur. Each writer then clones its page's prototype, lets setCommonJointItem
// fill the shared items, handles its own and appends the group.
bool ZvData2File::writeJointSetPages() {
    const std::vector<JointSet*>& sets = model_->jointSets;
    // For a model without joint sets the joint pages are neither looked up nor changed.
    if (sets.empty())
        return true;

    QDomNode stat, dfn, fracman, dxf, rect;
    // The results are handles to nodes of the document, so groups appended through them later
    // appear in the pages.
    if (!findPageProperties(stat, kStatPage.page) || !findPageProperties(dfn, kDfnPage.page) ||
        !findPageProperties(fracman, kFracmanPage.page) || !findPageProperties(dxf, kDxfPage.page) ||
        !findPageProperties(rect, kRectPage.page))
        return false;
    // Every prototype is checked before the first group is written, so a failure leaves the
    // pages as the template has them.
    if (!checkPrototype(stat, kStatPage.prototype, kStatPage.missingText) ||
        !checkPrototype(dfn, kDfnPage.prototype, kDfnPage.missingText) ||
        !checkPrototype(fracman, kFracmanPage.prototype, kFracmanPage.missingText) ||
        !checkPrototype(rect, kRectPage.prototype, kRectPage.missingText) ||
        !checkPrototype(dxf, kDxfPage.prototype, kDxfPage.missingText))
        return false;

    // These three kinds have their own counts, so their groups are numbered without gaps within
    // the page. Statistical and DXF sets are numbered by their place in the whole model list
    // instead.
    int dfnCount = 0;
    int fracmanCount = 0;
    int rectCount = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const JointSet* set = sets[i];
        // For a list of statistical, DFN, DFN and statistical sets the groups are "Joint Set 1",
        // "DFN Joint Set 1", "DFN Joint Set 2" and "Joint Set 4".
        const int position = static_cast<int>(i);
        // The first matching cast wins, so a kind derived from another would have to be tested
        // before it. A null pointer matches no branch and is passed over, but its position still
        // counts. Groups go to the end of a page, so firstChild is still the prototype for each
        // later set.
        if (const auto* s = dynamic_cast<const JointSetStat*>(set))
            writeJointSet(*s, stat.firstChild(), stat, position);
        else if (const auto* d = dynamic_cast<const JointSetDFN*>(set))
            writeDfnJointSet(*d, dfn.firstChild(), dfn, dfnCount++);
        else if (const auto* f = dynamic_cast<const JointSetFracman*>(set))
            writeFracmanJointSet(*f, fracman.firstChild(), fracman, fracmanCount++);
        else if (const auto* r = dynamic_cast<const JointSetRect*>(set))
            writeRectangularJointSet(*r, rect.firstChild(), rect, rectCount++);
        else if (const auto* x = dynamic_cast<const JointSetDXF*>(set))
            writeDxfJointSet(*x, dxf.firstChild(), dxf, position);
    }
    return true;
}

// Writes one statistical set with its single joints. number counts from 0, the group name from 1.
// The joint shape is stored as a word: Circular gives "circular" and any other value gives
// "rectangular".
void ZvData2File::writeJointSet(const JointSetStat& set, const QDomNode& prototype, QDomNode& properties, int number) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("Joint Set %1").arg(number + 1));
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (setCommonJointItem(child, name, set, true))
            continue;
        // Dip angle, dip direction and spacing carry a deviation and a distribution, whereas the
        // two rotations further down are plain numbers.
        if (name == QLatin1String("dip angle"))
            setDistributionItem(child, set.dipAngle);
        else if (name == QLatin1String("dip direction"))
            setDistributionItem(child, set.dipDirection);
        else if (name == QLatin1String("spacing"))
            setDistributionItem(child, set.spacing);
        else if (name == QLatin1String("uses global coordinate"))
            setElementBool(child, set.usesGlobalCoordinate);
        else if (name == QLatin1String("crack initialization"))
            setElementBool(child, set.crackInitialization);
        else if (name == QLatin1String("label"))
            setElementText(child, set.label);
        else if (name == QLatin1String("gap"))
            setElementDouble(child, set.gap);
        else if (name == QLatin1String("number"))
            setElementInt(child, set.number);
        else if (name == QLatin1String("dip rotation"))
            setElementDouble(child, set.dipRotation);
        else if (name == QLatin1String("dip direction rotation"))
            setElementDouble(child, set.dipDirectionRotation);
        else if (name == QLatin1String("translation x"))
            setElementDouble(child, set.translation.x());
        else if (name == QLatin1String("translation y"))
            setElementDouble(child, set.translation.y());
        else if (name == QLatin1String("translation z"))
            setElementDouble(child, set.translation.z());
        else if (name == QLatin1String("joint shape"))
            setElementText(child, set.jointShape == JointSetStat::Circular ? QStringLiteral("circular")
                                                                           : QStringLiteral("rectangular"));
        else if (name == QLatin1String("width"))
            setElementDouble(child, set.width);
        else if (name == QLatin1String("length"))
            setElementDouble(child, set.length);
        else if (name == QLatin1String("from well trajectory build"))
            setElementBool(child, set.fromWellTrajectoryBuild);
        else if (name == QLatin1String("optional")) {
            // Area ratio and radius lie one level deeper, inside the "optional" group, where the
            // outer loop does not reach them. Anything else in the group keeps the template's
            // text.
            for (QDomNode o = child.firstChild(); !o.isNull(); o = o.nextSibling()) {
                if (nameOf(o) == QLatin1String("area ratio"))
                    setDistributionItem(o, set.areaRatio);
                else if (nameOf(o) == QLatin1String("radius"))
                    setDistributionItem(o, set.radius);
            }
        } else if (name == QLatin1String("single joint")) {
            // Each copy goes after the one before it, so the file lists the single joints in
            // the model's order and a load gives them back in that order.
            QDomNode last = child;
            int k = 1;
            for (const JointSetStat& single : set.singleJoints) {
                // child is the prototype inside this set's clone and is itself not filled, so each
                // copy starts from the template's values. A copy's name, such as "single joint 1",
                // differs from "single joint" and does not lead into this branch again.
                QDomElement copy = copyPrototype(child, QStringLiteral("single joint %1").arg(k++));
                writeSingleJoint(single, copy);
                // Inserting behind last keeps the order. If each copy went directly behind child,
                // three joints would end up as 3, 2, 1.
                group.insertAfter(copy, last);
                last = copy;
            }
            // Continues behind the inserted copies, so the loop does not walk through them as if
            // they were items of the set. Without single joints last is still child, and the loop
            // moves on as usual.
            child = last;
        }
    }
    properties.appendChild(group);
}

// Fills a cloned "single joint" group. The record has the same type as a full set, but less of it
// is written: angles, aperture and radius give only their value, and spacing, translation and any
// single joints of its own are left out. Deviation and distribution children, where the template
// has them, keep their text.
void ZvData2File::writeSingleJoint(const JointSetStat& joint, QDomElement& group) {
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        // Using setCommonJointItem in place of these branches would change the output: it also
        // fills the aperture's deviation and distribution children and a "filename" item. The
        // radius is matched directly in the group here, not inside "optional" as for a full set.
        if (name == QLatin1String("label"))
            setElementText(child, joint.label);
        else if (name == QLatin1String("item id"))
            setElementInt(child, joint.itemId);
        else if (name == QLatin1String("description"))
            setElementText(child, joint.description);
        else if (name == QLatin1String("dip angle"))
            setElementDouble(child, joint.dipAngle.val());
        else if (name == QLatin1String("dip direction"))
            setElementDouble(child, joint.dipDirection.val());
        else if (name == QLatin1String("reference point east"))
            setElementDouble(child, joint.referencePoint.x());
        else if (name == QLatin1String("reference point north"))
            setElementDouble(child, joint.referencePoint.y());
        else if (name == QLatin1String("reference point up"))
            setElementDouble(child, joint.referencePoint.z());
        else if (name == QLatin1String("uses global coordinate"))
            setElementBool(child, joint.usesGlobalCoordinate);
        else if (name == QLatin1String("crack initialization"))
            setElementBool(child, joint.crackInitialization);
        else if (name == QLatin1String("tensile strength"))
            setElementDouble(child, joint.tensileStrength);
        else if (name == QLatin1String("friction"))
            setElementDouble(child, joint.friction);
        else if (name == QLatin1String("cohesion"))
            setElementDouble(child, joint.cohesion);
        else if (name == QLatin1String("aperture"))
            setElementDouble(child, joint.getAperture().val());
        else if (name == QLatin1String("radius"))
            setElementDouble(child, joint.radius.val());
        else if (name == QLatin1String("normal_stiffness"))
            setElementDouble(child, joint.normalStiffness);
        else if (name == QLatin1String("shear_stiffness"))
            setElementDouble(child, joint.shearStiffness);
        else if (name == QLatin1String("dilation_angle"))
            setElementDouble(child, joint.dilationAngle);
        else if (name == QLatin1String("zero_dilation_slip"))
            setElementDouble(child, joint.zeroDilationSlip);
        else if (name == QLatin1String("gap"))
            setElementDouble(child, joint.gap);
        else if (name == QLatin1String("impermeable"))
            setElementBool(child, joint.impermeable);
        else if (name == QLatin1String("exclude from sub-lattice creation"))
            setElementBool(child, joint.excludeFromSubLatticeCreation);
        else if (name == QLatin1String("from well trajectory build"))
            setElementBool(child, joint.fromWellTrajectoryBuild);
    }
}

// Writes one DFN set, which beyond the shared items has only its triangles. number is the count of
// DFN sets written before it, so 0 gives "DFN Joint Set 1".
void ZvData2File::writeDfnJointSet(const JointSetDFN& set, const QDomNode& prototype, QDomNode& properties, int number) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("DFN Joint Set %1").arg(number + 1));
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        // The order of the two tests matters: setCommonJointItem does the writing of the shared
        // items and has to run first. With the name test in front, those items would be skipped
        // unwritten.
        if (setCommonJointItem(child, name, set, true) || name != QLatin1String("triangles"))
            continue;
        int k = 1;
        // The triangle groups are built from nothing, not cloned, and go behind whatever the
        // template has in this node.
        for (const DfnTriangle& triangle : set.triangles) {
            QDomElement t = appendGroup(child, QStringLiteral("triangle %1").arg(k++));
            // "point1" is spelled without a blank here, while writeFaces writes "point 1" on the
            // DXF page. Merging the two into one helper would change the names in one of the
            // pages.
            appendVectorItem(t, QStringLiteral("point1"), triangle.point1);
            appendVectorItem(t, QStringLiteral("point2"), triangle.point2);
        }
    }
    properties.appendChild(group);
}

// Shared by the fracman and rectangular writers; the groups are built without a prototype. The
// loop holds references into list while pending events are processed, so no event handler may
// change the set during a write.
void ZvData2File::writeFractures(QDomNode& fractures, const QVector<FracturePolygon>& list, bool withStiffness) {
    int k = 1;
    for (const FracturePolygon& fracture : list) {
        // Large sets take a while; let the window repaint between fractures.
        QCoreApplication::processEvents();
        // k names two groups and is therefore raised only at the end of the pass: the second
        // polygon gives "fracture 2", which holds "vertexes 2" and "properties".
        QDomElement f = appendGroup(fractures, QStringLiteral("fracture %1").arg(k));
        QDomElement vertexes = appendGroup(f, QStringLiteral("vertexes %1").arg(k));
        // The vertices of a polygon have the same name, so their order in the file is what tells
        // them apart, and it has to follow the polygon.
        for (const kavoro::DVect& vertex : fracture.vertices)
            appendVectorItem(vertexes, QStringLiteral("vertex"), vertex);
        // Unnumbered: readers take a fracture's values only from a group named exactly so.
        QDomElement props = appendGroup(f, QStringLiteral("properties"));
        // appendNamedItem returns a handle to the element it has added, so the type set on the
        // returned object reaches the tree.
        appendNamedItem(props, "item", QStringLiteral("aperture"), fracture.aperture)
            .setAttribute(QStringLiteral("type"), QStringLiteral("double"));
        // Fracman sets pass true. For rectangular sets the two stiffness items are left out, not
        // written as zero.
        if (withStiffness) {
            // "stiffiness" is the name stored in the file for a fracture and differs from the
            // set's own "normal_stiffness" item. Correcting the spelling here would rename the
            // item in the file.
            appendNamedItem(props, "item", QStringLiteral("normal stiffiness"), fracture.normalStiffness)
                .setAttribute(QStringLiteral("type"), QStringLiteral("double"));
            appendNamedItem(props, "item", QStringLiteral("shear stiffiness"), fracture.shearStiffness)
                .setAttribute(QStringLiteral("type"), QStringLiteral("double"));
        }
        ++k;
    }
}

// Writes one fracman set. An item is tried as a shared one without reference point, then as a
// translation component, then as one of the two lists. Both lists are appended to the template's
// node, so an empty list leaves that node unchanged.
void ZvData2File::writeFracmanJointSet(const JointSetFracman& set, const QDomNode& prototype, QDomNode& properties,
                                       int number) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("fracman joint set %1").arg(number + 1));
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (setCommonJointItem(child, name, set, false))
            continue;
        // Tests the pointer, not the number: a translation of 0 is written too, and null sends the
        // item on to the list branches.
        if (const double* t = translationOf(name, set))
            setElementDouble(child, *t);
        else if (name == QLatin1String("joint property names")) {
            // Each property becomes an item of its own with the same name attribute,
            // "propertyname", and the property as its text.
            for (const QString& property : set.jointPropertyNames)
                appendNamedItem(child, "item", QStringLiteral("propertyname"), property)
                    .setAttribute(QStringLiteral("type"), QStringLiteral("string"));
        } else if (name == QLatin1String("fractures")) {
            writeFractures(child, set.fractures, true);
        }
    }
    properties.appendChild(group);
}

// Follows the steps of writeFracmanJointSet with two differences: there are no property names, and
// the fractures carry no stiffness. The stiffness of the set as a whole is still written by
// setCommonJointItem.
void ZvData2File::writeRectangularJointSet(const JointSetRect& set, const QDomNode& prototype, QDomNode& properties,
                                           int number) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("rectangular joint set %1").arg(number + 1));
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (setCommonJointItem(child, name, set, false))
            continue;
        if (const double* t = translationOf(name, set))
            setElementDouble(child, *t);
        else if (name == QLatin1String("fractures"))
            writeFractures(child, set.fractures, false);
    }
    properties.appendChild(group);
}

// number is the set's place in the whole model list, not a count of DXF sets: a DXF set that comes
// after two sets of other kinds becomes "DXF Joint Set 3".
void ZvData2File::writeDxfJointSet(const JointSetDXF& set, const QDomNode& prototype, QDomNode& properties, int number) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("DXF Joint Set %1").arg(number + 1));
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (setCommonJointItem(child, name, set, false))
            continue;
        if (name == QLatin1String("rotation"))
            setElementDouble(child, set.rotation);
        else if (name == QLatin1String("translation x"))
            setElementDouble(child, set.translationX);
        else if (name == QLatin1String("translation y"))
            setElementDouble(child, set.translationY);
        else if (name == QLatin1String("translation z"))
            setElementDouble(child, set.translationZ);
        else if (name == QLatin1String("uses global coordinate"))
            setElementBool(child, set.usesGlobalCoordinate);
        else if (name == QLatin1String("triangles"))
            writeFaces(child, set.faces);
    }
    properties.appendChild(group);
}

// Each facet is written with its own three corners. Two facets that share an edge repeat its two
// points and give six vector items in all. A surface without facets adds nothing.
void ZvData2File::writeFaces(QDomNode& triangles, const SurfaceSet& surface) {
    int k = 1;
    for (const StlFacet& face : surface.facets) {
        QDomElement t = appendGroup(triangles, QStringLiteral("triangle %1").arg(k++));
        // The corners keep the order v1, v2, v3; swapping two of them would reverse the direction
        // in which the triangle is traversed.
        appendVectorItem(t, QStringLiteral("point 1"), face.v1);
        appendVectorItem(t, QStringLiteral("point 2"), face.v2);
        appendVectorItem(t, QStringLiteral("point 3"), face.v3);
    }
}

// The element is created by document_, so parent has to belong to the document that is loaded now.
// A handle kept from before another template load refers to the previous document.
QDomElement ZvData2File::appendVectorItem(QDomNode& parent, const QString& name, const kavoro::DVect& point) {
    QDomElement item = document_.createElement(QStringLiteral("item"));
    parent.appendChild(item);
    item.setAttribute(QStringLiteral("name"), name);
    item.setAttribute(QStringLiteral("type"), QStringLiteral("vector"));
    // setElementVector takes one pointer to the coordinates, so they are first laid side by side
    // in the order x, y, z. item is already in the tree at this point, and the text set through
    // the handle appears there.
    const double xyz[3] = {point.x(), point.y(), point.z()};
    setElementVector(item, xyz);
    return item;
}

} // namespace voduzavavedur
