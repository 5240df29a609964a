/*
 * Turns a picked spring or fluid node into the labelled rows of an information box. Each describer
 * claims the model, starts a ModelRead, recovers the model identifier from the pick and looks the
 * element up in its container. It returns false before adding a row if any of these steps fails,
 * so the box is then left as it was. The description's unit switch picks both the values and their
 * labels.
 */
#include "pickdescribers.h"

#include "modelread.h"

#include "driver/iglobal.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "wellbore/icluster.h"

#include "plendor005_64/informationbox.h"

namespace plotitems {

using voduzavavedur::IFJoint;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

// Defined here rather than inline, so that users of the header need not include the spring and
// fluid interfaces.
uint springPickType() { return ISpring::typeId; }
uint fluidNodePickType() { return IFJoint::typeId; }

namespace {

// Six significant digits, with an exponent for very small or large values: 0.0000123456789 reads
// 1.23457e-05.
QString number(double v) { return QString::number(v, 'g', 6); }

// The element whose identifier is id among count, reached by index: the one at index id
// first (identifiers usually follow the table), else the first with that identifier.
template <typename T, typename At>
const T* findById(int count, std::int64_t id, At at) {
    // The range test also makes the narrowing to int lossless. The identifier is still compared,
    // because the element at that index may carry another one: if index 7 holds identifier 9, a
    // search for 7 goes on to the scan.
    if (id >= 0 && id < count)
        if (const T* e = at(int(id)); e != nullptr && std::int64_t(e->getId()) == id) return e;
    // The scan costs one call per element, at worst the whole table. Null entries are skipped, and
    // an empty table gives null.
    for (int i = 0; i < count; ++i)
        if (const T* e = at(i); e != nullptr && std::int64_t(e->getId()) == id) return e;
    return nullptr;
}

bool describeSpring(didodave::InformationBox& box, quint64 pickId) {
    // Declared before read, so the claim is made before begin() touches the model and, as a local,
    // lasts until the function returns.
    const didodave::ModelReadClaim claim;
    ModelRead read;
    if (!claim.claimed() || !read.begin()) return false;
    const ILattice* lattice = read.global->L();
    if (lattice == nullptr) return false;
    // Undoes the plus 1 of pickOf: a pick ID of 42 looks for identifier 41. The conversion to
    // signed comes first, so a pick ID of 0 becomes -1 and not a huge unsigned number.
    const ISpring* spring = findById<ISpring>(lattice->getSpringCount(), std::int64_t(pickId) - 1,
                                              [lattice](int i) { return lattice->getSpring(i); });
    if (spring == nullptr) return false;
    const bool imperial = read.fieldUnits;
    const int n1 = int(spring->getNode1Index()), n2 = int(spring->getNode2Index());
    // The switch passed to the getters is the one that unit() uses for the labels; the two must
    // stay the same or a number would stand beside the wrong unit.
    const kavoro::DVect p1 = lattice->getNodePosition(n1, imperial), p2 = lattice->getNodePosition(n2, imperial);
    const QString length = read.unit(QStringLiteral("m"), QStringLiteral("ft"));
    box.addEntry(QStringLiteral("Type:"), spring->isBroken() ? QStringLiteral("Microcrack") : QStringLiteral("Spring"));
    box.addEntry(QStringLiteral("ID:"), QString::number(spring->getId()));
    box.addEntry(QStringLiteral("End nodes:"), QStringLiteral("%1, %2").arg(n1).arg(n2));
    box.addVector(QStringLiteral("End 1 (%1):").arg(length), p1);
    box.addVector(QStringLiteral("End 2 (%1):").arg(length), p2);
    box.addVector(QStringLiteral("Force (%1):").arg(read.unit(QStringLiteral("N"), QStringLiteral("lbf"))),
                  spring->getForce(imperial));
    box.addEntry(QStringLiteral("Broken:"), spring->isBroken() ? QStringLiteral("yes") : QStringLiteral("no"));
    // Position, aperture and break time describe the crack, so an unbroken spring gets none of
    // these rows.
    if (spring->isBroken()) {
        box.addVector(QStringLiteral("Crack position (%1):").arg(length), spring->getCrackPosition(imperial));
        // In field units the aperture is labelled in inches, while the positions above are in
        // feet.
        box.addEntry(QStringLiteral("Aperture (%1):").arg(read.unit(QStringLiteral("m"), QStringLiteral("in"))),
                     number(spring->getAperture(imperial)));
        box.addEntry(QStringLiteral("Break time (s):"), number(spring->getBreakTime()));
    }
    if (spring->isJoint())
        box.addEntry(QStringLiteral("Joint:"), QString::fromStdString(spring->getJointName()));
    // Independent of the joint test above: a spring can show either row, both or neither.
    if (const IFJoint* joint = spring->getFJoint())
        box.addEntry(QStringLiteral("Fluid node ID:"), QString::number(joint->getId()));
    return true;
}

// Follows the same steps as describeSpring, with the fluid network in place of the lattice; a
// model without a network gives false.
bool describeFluidNode(didodave::InformationBox& box, quint64 pickId) {
    const didodave::ModelReadClaim claim;
    ModelRead read;
    if (!claim.claimed() || !read.begin()) return false;
    const voduzavavedur::IFJointContainer* network = fluidNetwork(read.global);
    if (network == nullptr) return false;
    const IFJoint* joint = findById<IFJoint>(network->getFJointCount(), std::int64_t(pickId) - 1,
                                             [network](int i) { return network->getFJoint(i); });
    if (joint == nullptr) return false;
    const bool imperial = read.fieldUnits;
    box.addEntry(QStringLiteral("Type:"), QStringLiteral("Fluid Node"));
    box.addEntry(QStringLiteral("ID:"), QString::number(joint->getId()));
    box.addEntry(QStringLiteral("Kind:"), QString::fromLatin1(joint->getTypeLabel()));
    box.addVector(QStringLiteral("Position (%1):").arg(read.unit(QStringLiteral("m"), QStringLiteral("ft"))),
                  joint->getPosition(imperial));
    box.addEntry(QStringLiteral("Pressure (%1):").arg(read.unit(QStringLiteral("Pa"), QStringLiteral("psi"))),
                 number(joint->getPressure(imperial)));
    box.addEntry(QStringLiteral("Aperture (%1):").arg(read.unit(QStringLiteral("m"), QStringLiteral("in"))),
                 number(joint->getAperture(imperial)));
    box.addEntry(QStringLiteral("Volume (%1):").arg(read.unit(QStringLiteral("m3"), QStringLiteral("ft3"))),
                 number(joint->getVolume(imperial)));
    // One label serves both rate rows. In field units it is barrels per minute, not the cubic feet
    // of the volume row.
    const QString rate = read.unit(QStringLiteral("m3/s"), QStringLiteral("bbl/min"));
    box.addEntry(QStringLiteral("Flow rate (%1):").arg(rate), number(joint->getFlowRate(imperial)));
    box.addEntry(QStringLiteral("Injection rate (%1):").arg(rate), number(joint->getInjectionRate(imperial)));
    box.addEntry(QStringLiteral("Active:"), joint->isActive() ? QStringLiteral("yes") : QStringLiteral("no"));
    if (const ISpring* spring = joint->getSpring())
        box.addEntry(QStringLiteral("Spring ID:"), QString::number(spring->getId()));
    return true;
}

} // namespace

// The keys are the same type numbers that plot items give to pickOf, which is how a pick finds its
// describer.
void registerPickDescribers() {
    didodave::TypeManagerBase::registerType(springPickType(), describeSpring);
    didodave::TypeManagerBase::registerType(fluidNodePickType(), describeFluidNode);
}

} // namespace plotitems
