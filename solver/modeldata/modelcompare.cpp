/*
 * Compares two model descriptions and finds the smallest Young's modulus in one, changing neither.
 * The comparison gathers the name of each difference in a list, and an empty list means a match.
 * It works on stored values without looking at useFieldUnits, so both descriptions must be in the
 * same unit system. Of the two modulus searches, the one over the model converts its result to SI,
 * while the one over the rock table returns the stored unit.
 */
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <QStringList>

namespace voduzavavedur {

namespace {

// Exact comparison of the nine numbers (magnitude, dip direction, dip) of three principal
// stresses; NaN differs from everything, as != says.
bool stressesDiffer(const kavoro::DVect* a, const kavoro::DVect* b) {
    for (int k = 0; k < 3; ++k)
        if (a[k].x() != b[k].x() || a[k].y() != b[k].y() || a[k].z() != b[k].z()) return true;
    return false;
}

} // namespace

bool ModelData::checkGeometryandStress(ModelData* other, QString& message) {
    QStringList differences;
    if (width != other->width) differences << QStringLiteral("width");
    if (height != other->height) differences << QStringLiteral("height");
    if (length != other->length) differences << QStringLiteral("length");

    const kavoro::DVect mine[3] = {sigma1, sigma2, sigma3};
    const kavoro::DVect theirs[3] = {other->sigma1, other->sigma2, other->sigma3};
    if (stressesDiffer(mine, theirs)) differences << QStringLiteral("stress");

    // Seams are paired by position, so the same seams in another order can count as different.
    // Equal counts keep the index valid in both lists.
    if (seams.size() == other->seams.size()) {
        for (std::size_t i = 0; i < seams.size(); ++i) {
            const Seam& a = *seams[i];
            const Seam& b = *other->seams[i];
            const kavoro::DVect seamMine[3] = {a.getSigma1(), a.getSigma2(), a.getSigma3()};
            const kavoro::DVect seamTheirs[3] = {b.getSigma1(), b.getSigma2(), b.getSigma3()};
            if (stressesDiffer(seamMine, seamTheirs))
                differences << QStringLiteral("stress on seam index %1").arg(static_cast<qulonglong>(i + 1));
        }
    } else {
        differences << QStringLiteral("number of seams");
    }

    if (differences.isEmpty()) return true;
    // Written only on a mismatch; a match leaves the caller's text as it was. A different width
    // and second seam give "width,stress on seam index 2".
    message = QStringLiteral("Files have different values for %1.").arg(differences.join(QLatin1Char(',')));
    return false;
}

double ModelData::smallestYoungsModulusFromModel() const {
    double modulus = simplifiedReferenceYoungsModulus;
    if (simplifiedUsesSmallestYoungsModulus) {
        // The main rock replaces the reference value; seams can only lower it.
        if (const auto main = rockProperties.find(material); main != rockProperties.end())
            modulus = main->second.youngsModulus;
        // With a main rock of 30e9 and seams of 40e9 and 20e9, the result is 20e9. Seams whose
        // material is not in the table are passed over.
        for (const Seam* seam : seams) {
            const auto rock = rockProperties.find(seam->getMaterial());
            if (rock != rockProperties.end() && rock->second.youngsModulus < modulus)
                modulus = rock->second.youngsModulus;
        }
    }
    // The reference value is converted too, as it is held in the same units as the table.
    return useFieldUnits ? units::Pressure.toSI(modulus) : modulus;
}

double ModelData::smallestYoungsModulusFromRockProps() const {
    // 2^64 stands for "no value found"; a table whose least modulus still equals it answers 0.
    constexpr double kNone = 18446744073709551616.0;
    double least = kNone;
    for (const auto& [name, rock] : rockProperties)
        if (rock.youngsModulus < least) least = rock.youngsModulus;
    return least == kNone ? 0.0 : least;
}

} // namespace voduzavavedur
