// The seam pages of the dataset writer: plain seams on "seams", seams made of DXF faces on
// "dxf seams", each a copy of its page's prototype group "Seam".

#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

namespace voduzavavedur {

namespace {

// Maps a shape code to the text stored in the "shape" item. A code outside the three cases gives a
// null QString, so writeSeam then hands an empty text to setElementText and the save goes on
// instead of failing.
QString seamShapeName(int shape) {
    switch (shape) {
    case Seam::Rectangular: return QStringLiteral("Retangular");   // the spelling readers expect
    case Seam::Cylinder: return QStringLiteral("Cylinder");
    case Seam::Triangular: return QStringLiteral("Triangular");
    default: return QString();
    }
}

} // namespace

// Splits the model's seam list over two pages in one pass. An empty list is a success that leaves
// both pages as the template has them. Once there is a seam, both pages and both prototypes must
// exist, even when the model holds seams of one kind only.
bool ZvData2File::writeSeamPages() {
    const std::vector<Seam*>& seams = model_->seams;
    if (seams.empty())
        return true;
    QDomNode plain, dxf;
    if (!findPageProperties(plain, "seams") || !findPageProperties(dxf, "dxf seams"))
        return false;
    // Both prototypes are checked before the first group is appended, so a broken template fails
    // here with neither page partly filled. The loop below relies on this when it takes
    // firstChild() of each page without testing it.
    if (!checkPrototype(plain, "Seam", "Invalid config file. Unable to retrieve prototype node from 'Seam'.") ||
        !checkPrototype(dxf, "Seam", "Invalid config file. Unable to retrieve prototype node from 'DXF Seam'."))
        return false;
    // The number counts positions in the model's list, not on a page, and both pages share it.
    // With a plain, a DXF and a plain seam, "seams" gets "Seam 1" and "Seam 3" while "dxf seams"
    // gets "Seam 2".
    int position = 1;
    for (const Seam* seam : seams) {
        // A SeamDXF is also a Seam, so the cast has to be tried first; a seam that fails it is
        // written as a plain one. New groups go to the end of the page, which keeps firstChild()
        // pointing at the prototype on each pass.
        if (const auto* d = dynamic_cast<const SeamDXF*>(seam))
            writeDxfSeam(*d, dxf.firstChild(), dxf, position);
        else
            writeSeam(*seam, plain.firstChild(), plain, position);
        ++position;
    }
    return true;
}

// Fills one stress item of either seam kind, choosing the principal stress by the item's name.
// Both callers pass just "Sigma1", "Sigma2" or "Sigma3"; the last branch has no test of its own,
// so another name would be written with the values of Sigma3.
void ZvData2File::writeSeamStress(const QDomNode& item, const QString& name, const Seam& seam) {
    // setStressItems also takes a standard deviation, which the parametric study's stress groups
    // use. A seam's stress has none to pass on, so zero goes in.
    static const double kNoDeviation = 0.0;
    const kavoro::DVect* sigma = name == QLatin1String("Sigma1")   ? &seam.getSigma1()
                                 : name == QLatin1String("Sigma2") ? &seam.getSigma2()
                                                                   : &seam.getSigma3();
    const double& gradient = name == QLatin1String("Sigma1")   ? seam.getSigma1Gradient()
                             : name == QLatin1String("Sigma2") ? seam.getSigma2Gradient()
                                                               : seam.getSigma3Gradient();
    // The components go in as x, y, z; setStressItems takes them as one array, so the order
    // matters.
    const double record[3] = {sigma->x(), sigma->y(), sigma->z()};
    setStressItems(item, record, gradient, kNoDeviation);
}

// Copies the prototype and fills the copy item by item. The template drives the loop: a value
// whose item is absent from the prototype is not written, and an item whose name matches no branch
// keeps what the copy holds. To store a new seam value, both the template item and a branch here
// are needed.
void ZvData2File::writeSeam(const Seam& seam, const QDomNode& prototype, QDomNode& properties, int position) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("Seam %1").arg(position));
    const kavoro::DVect& origin = seam.getOrigin();
    const kavoro::DVect& p1 = seam.getPoint1();
    const kavoro::DVect& p2 = seam.getPoint2();
    // getShape hands its result back through the argument, so the code is fetched once before the
    // loop and turned into text when the "shape" item comes up.
    int shape = 0;
    seam.getShape(shape);
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("origin east")) setElementDouble(child, origin.x());
        else if (name == QLatin1String("origin north")) setElementDouble(child, origin.y());
        else if (name == QLatin1String("origin up")) setElementDouble(child, origin.z());
        else if (name == QLatin1String("uses global coordinate")) setElementBool(child, seam.getUsesGlobalCoordinate());
        else if (name == QLatin1String("material")) setElementText(child, seam.getMaterial());
        else if (name == QLatin1String("spring model")) setElementText(child, seam.getSpringModel());
        else if (name == QLatin1String("dip")) setElementDouble(child, seam.getDip());
        else if (name == QLatin1String("dip direction")) setElementDouble(child, seam.getDipDirection());
        else if (name == QLatin1String("thickness")) setElementDouble(child, seam.getThickness());
        else if (name == QLatin1String("width")) setElementDouble(child, seam.getWidth());
        else if (name == QLatin1String("length")) setElementDouble(child, seam.getLength());
        else if (name == QLatin1String("shape")) setElementText(child, seamShapeName(shape));
        else if (name == QLatin1String("seam type")) setElementInt(child, seam.getSeamType());
        else if (name == QLatin1String("excavation state")) setElementInt(child, seam.getExcavationState());
        else if (name == QLatin1String("point1 X")) setElementDouble(child, p1.x());
        else if (name == QLatin1String("point1 Y")) setElementDouble(child, p1.y());
        else if (name == QLatin1String("point1 Z")) setElementDouble(child, p1.z());
        else if (name == QLatin1String("point2 X")) setElementDouble(child, p2.x());
        else if (name == QLatin1String("point2 Y")) setElementDouble(child, p2.y());
        else if (name == QLatin1String("point2 Z")) setElementDouble(child, p2.z());
        else if (name == QLatin1String("stress active")) setElementBool(child, seam.getStressActive());
        else if (name == QLatin1String("Sigma1") || name == QLatin1String("Sigma2") || name == QLatin1String("Sigma3"))
            writeSeamStress(child, name, seam);
        else if (name == QLatin1String("flat joint model number of contact points"))
            setElementInt(child, seam.getContactPoints());
        else if (name == QLatin1String("flat joint model disk radius multiplier"))
            setElementDouble(child, seam.getDiskRadiusMultiplier());
        else if (name == QLatin1String("initialize pressure active")) setElementBool(child, seam.getPressureActive());
        // Signed: readers take the type as a signed number.
        else if (name == QLatin1String("initialize pressure type")) setElementInt(child, seam.getPressureType());
        else if (name == QLatin1String("constant pressure")) setElementDouble(child, seam.getConstantPressure());
        else if (name == QLatin1String("apply pressure gradient")) setElementBool(child, seam.getApplyPressureGradient());
        else if (name == QLatin1String("pressure gradient")) setElementDouble(child, seam.getPressureGradient());
        else if (name == QLatin1String("pressure grad elevation")) setElementDouble(child, seam.getGradientElevation());
        else if (name == QLatin1String("carter leakoff active")) setElementBool(child, seam.getCarterLeakoffActive());
        else if (name == QLatin1String("uses default resolution")) setElementBool(child, seam.getUsesDefaultResolution());
        else if (name == QLatin1String("seam resolution (cm)")) setElementDouble(child, seam.getResolution());
    }
    // Appended at the end and after filling, so the prototype stays the first child for the next
    // seam.
    properties.appendChild(group);
}

// Works like writeSeam but for the smaller set of items a DXF seam has: its geometry comes from
// the file name, rotation, translation and the faces of its surface instead of origin, dip and
// size. The spring model is reduced to a yes or no here: "uses flat joint model" is true only if
// the model's text is exactly "Flat Joint Model", so renaming that model elsewhere would turn the
// item off.
void ZvData2File::writeDxfSeam(const SeamDXF& seam, const QDomNode& prototype, QDomNode& properties, int position) {
    QDomElement group = copyPrototype(prototype, QStringLiteral("Seam %1").arg(position));
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("uses global coordinate")) setElementBool(child, seam.getUsesGlobalCoordinate());
        else if (name == QLatin1String("material")) setElementText(child, seam.getMaterial());
        else if (name == QLatin1String("stress active")) setElementBool(child, seam.getStressActive());
        else if (name == QLatin1String("Sigma1") || name == QLatin1String("Sigma2") || name == QLatin1String("Sigma3"))
            writeSeamStress(child, name, seam);
        else if (name == QLatin1String("uses flat joint model"))
            setElementBool(child, seam.getSpringModel() == QLatin1String("Flat Joint Model"));
        else if (name == QLatin1String("flat joint model number of contact points"))
            setElementInt(child, seam.getContactPoints());
        else if (name == QLatin1String("flat joint model disk radius multiplier"))
            setElementDouble(child, seam.getDiskRadiusMultiplier());
        else if (name == QLatin1String("filename")) setElementText(child, seam.fileName);
        else if (name == QLatin1String("rotation")) setElementDouble(child, seam.rotation);
        else if (name == QLatin1String("translation x")) setElementDouble(child, seam.translation.x());
        else if (name == QLatin1String("translation y")) setElementDouble(child, seam.translation.y());
        else if (name == QLatin1String("translation z")) setElementDouble(child, seam.translation.z());
        else if (name == QLatin1String("triangles")) writeFaces(child, seam.surface);
    }
    // The numbered copy goes behind the prototype on the "dxf seams" page, which writeSeamPages
    // needs to find as first child again.
    properties.appendChild(group);
}

} // namespace voduzavavedur
