#include "modeldata/jointsets.h"

#include <utility>

namespace voduzavavedur {

JointSet::~JointSet() = default;

JointSetStat::JointSetStat() { label = QStringLiteral("Built-in"); }

JointSetStat::JointSetStat(const JointSetStat& other) : JointSet(other) {
    // The base copied the source's own aperture; the copy must hold the one in force.
    aperture = other.getAperture();
    dipAngle = other.dipAngle;
    dipDirection = other.dipDirection;
    spacing = other.spacing;
    areaRatio = other.areaRatio;
    radius = other.radius;
    singleJoints = other.singleJoints;
    translation = other.translation;
    dipRotation = other.dipRotation;
    dipDirectionRotation = other.dipDirectionRotation;
    jointShape = other.jointShape;
    length = other.length;
    width = other.width;
}

JointSetStat& JointSetStat::operator=(const JointSetStat& other) {
    // Guarded because the aperture rule would otherwise replace a container's own aperture by
    // its first single joint's.
    if (this == &other) return *this;
    // Copied first: other may be one of this set's own single joints, which the assignment
    // replaces.  The copy already holds the aperture in force.
    JointSetStat source(other);
    JointSet::operator=(source);
    dipAngle = source.dipAngle;
    dipDirection = source.dipDirection;
    spacing = source.spacing;
    areaRatio = source.areaRatio;
    radius = source.radius;
    singleJoints = std::move(source.singleJoints);
    translation = source.translation;
    dipRotation = source.dipRotation;
    dipDirectionRotation = source.dipDirectionRotation;
    jointShape = source.jointShape;
    length = source.length;
    width = source.width;
    return *this;
}

JointSetStat::~JointSetStat() = default;

const Distribution& JointSetStat::getAperture() const {
    return singleJoints.empty() ? aperture : singleJoints.front().getAperture();
}

JointSetRect::JointSetRect() { label = QStringLiteral("Rectangular"); }

JointSetRect::~JointSetRect() = default;

void JointSetRect::addFracture(const QVector<kavoro::DVect>& corners, double apertureValue,
                               double normalStiffnessValue, double shearStiffnessValue) {
    fractures.append(FracturePolygon{corners, apertureValue, normalStiffnessValue, shearStiffnessValue});
}

JointSetFracman::JointSetFracman() {
    aperture = Distribution(0.0001, 0.0, "gauss");
    usesGlobalCoordinate = true;
    label = QStringLiteral("FRACMAN");
}

JointSetFracman::~JointSetFracman() = default;

void JointSetFracman::addFracture(const QVector<kavoro::DVect>& corners, double apertureValue,
                                  double normalStiffnessValue, double shearStiffnessValue) {
    fractures.append(FracturePolygon{corners, apertureValue, normalStiffnessValue, shearStiffnessValue});
}

JointSetDFN::JointSetDFN() {
    aperture = Distribution(0.0001, 0.0, "gauss");
    label = QStringLiteral("XML");
}

JointSetDFN::~JointSetDFN() = default;

JointSetDXF::JointSetDXF() {
    aperture = Distribution(0.0001, 0.0, "gauss");
    usesGlobalCoordinate = true;
    label = QStringLiteral("DXF");
}

JointSetDXF::~JointSetDXF() = default;

} // namespace voduzavavedur
