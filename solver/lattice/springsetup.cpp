// The set-up of one spring visit of the force-displacement phase: the entries that fill a
// visit's record from the end nodes and their materials (their body, springvisitbody.h, is
// built into the joint and flat-joint visits as well), and the one-time draw of the spring's
// spatial-variability multipliers.

#include "lattice/springsetup.h"

#include "lattice/springvisitbody.h"

#include "ostrel005_64/random.h"

#include <QLatin1String>
#include <QString>

#include <cmath>
#include <string>

namespace voduzavavedur {

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTwoPi = 6.283185307179586;

// Keyed uniform variate in (0, 1]: the logarithm of the normal transform must not see 0.
double openUniform(quint64 key, quint64 counter, quint64 seed) {
    return 1.0 - kavoro::Random::UniformAt(key, counter, seed);
}

// One draw of mean 1 and deviation s by the named distribution (the names the property
// distributions accept).  The uniforms are keyed by spring id and draw number so that a
// spring's multipliers do not depend on which worker sets it up, or when.
double drawMultiplier(double s, const std::string& name, quint64 key, quint64 draw) {
    const QString n = QString::fromStdString(name);
    const quint64 seed = static_cast<quint64>(static_cast<qint64>(kavoro::Random::GetInfo()));
    const quint64 first = 2 * draw;
    if (n.compare(QLatin1String("Uniform"), Qt::CaseInsensitive) == 0)
        return 1.0 + (kavoro::Random::UniformAt(key, first, seed) - 0.5) * 2.0 * s * kSqrt3;
    // Box-Muller from two keyed uniforms.
    const double gauss = std::sqrt(-2.0 * std::log(openUniform(key, first, seed))) *
                         std::cos(kTwoPi * kavoro::Random::UniformAt(key, first + 1, seed));
    if (n.compare(QLatin1String("Gauss"), Qt::CaseInsensitive) == 0) return 1.0 + gauss * s;
    if (n.compare(QLatin1String("Log-Normal"), Qt::CaseInsensitive) == 0) {
        // The underlying normal whose log-normal has mean 1 and deviation s.
        const double sigma2 = std::log(1.0 + s * s);
        return std::exp(-0.5 * sigma2 + std::sqrt(sigma2) * gauss);
    }
    return 1.0;  // an unknown name gives the value without spread, as a property draw does
}

// The multiplier of one property: 1 without variation, else a draw, never negative.
double multiplier(double cv1, double cv2, const std::string& name, quint64 key, quint64 draw) {
    const double s = (cv1 + cv2) / 2.0;
    if (!(s > 0.0)) return 1.0;  // no variation; a negative or NaN deviation means no spread either
    const double value = drawMultiplier(s, name, key, draw);
    return value > 0.0 ? value : 0.0;
}

} // namespace

namespace springsetup {

void drawVariabilityFactors(SpringData& spring, const MaterialRecord& m1, const MaterialRecord& m2, quint64 key) {
    const std::string& name = m1.variabilityDistribution;
    double e = spring.youngsModulusFactor();
    double t = spring.tensileStrengthFactor();
    double u = spring.ucsFactor();
    double k = spring.fractureToughnessFactor();
    if (e == 0.0) e = multiplier(m1.youngsModulusVariability, m2.youngsModulusVariability, name, key, 0);
    if (t == 0.0) t = multiplier(m1.tensileStrengthVariability, m2.tensileStrengthVariability, name, key, 1);
    if (u == 0.0) u = multiplier(m1.ucsVariability, m2.ucsVariability, name, key, 2);
    if (k == 0.0) k = multiplier(m1.fractureToughnessVariability, m2.fractureToughnessVariability, name, key, 3);
    spring.setVariabilityFactors(e, t, u, k);
}

} // namespace springsetup

double springNormalStiffness(const LatticeMaterialParameters& rows, const SpringData& spring, const Node& n1,
                             const Node& n2, const std::vector<MaterialRecord>& materials, const double* constants,
                             double halfStiffnessFactor, double length) {
    return springsetup::normalStiffnessOf(rows, spring, n1, n2, materials, constants, halfStiffnessFactor, length);
}

void setUpSpringMaterial(const LatticeMaterialParameters& rows, SpringMechRecord& record, const SpringData& spring,
                         const Node& n1, const Node& n2, const std::vector<MaterialRecord>& materials,
                         const double* constants, double resolution) {
    springsetup::setUpMaterial(rows, record, spring, n1, n2, materials, constants, resolution);
}

bool Lattice::setUpSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                          const double* constants, double resolution) {
    return setUpSpringBody<true>(record, materials, constants, resolution);
}

bool Lattice::setUpJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                               const double* constants, double resolution) {
    return setUpSpringBody<false>(record, materials, constants, resolution);
}

} // namespace voduzavavedur
