// Fracture data brought into a running model from outside: imported fluid elements (a point
// with an aperture and a proppant concentration each) mapped onto the springs nearest to their
// points.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/flatjoint.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "lattice/springsearch.h"
#include "ostrel005_64/exception.h"

namespace voduzavavedur {

namespace {

// Elements between two chances for the user interface to catch up; a cancel does not stop
// an import.
constexpr std::size_t kGuiInterval = 5000;

void serveGui(std::size_t element) {
    if (element % kGuiInterval == 0 && LatticeInterface::me_ != nullptr)
        (void)LatticeInterface::me_->checkGuiEvents();
}

const QString kNoSpringCells = QStringLiteral("Spring cell space is empty");

// "Fluid mapped %1. (%2% of total)": the share written like %g with six digits.
QString mappedLine(int mapped, std::size_t total) {
    const double share = total != 0 ? 100.0 * mapped / static_cast<double>(total) : 0.0;
    return QStringLiteral("Fluid mapped %1. (%2% of total)").arg(mapped).arg(share, 0, 'g', 6);
}

Global& runningModel(const char* operation) {
    if (Global::instance == nullptr)
        throw kavoro::Exception(QStringLiteral("%1 needs a running model").arg(QString::fromLatin1(operation)));
    return *Global::instance;
}

} // namespace

QString Lattice::mapImportedApertures(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                      const double& creationTime) {
    if (springCells().cellCount() == 0) return kNoSpringCells;
    const Global& global = runningModel("Mapping imported apertures");
    if (crackCounter >= 0) changeCount_ = crackCounter;
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    int mapped = 0;
    int added = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        serveGui(i);
        const ImportedFJoint& element = elements[i];
        SpringML* spring = findSpringNearPoint(*this, element.position);
        if (spring == nullptr) continue;
        ++mapped;
        // The record the force-displacement step would fill for the spring now.
        SpringMechRecord record = springRecordBase(global, 0);
        record.spring = spring;
        setUpSpring(record, global.materials(), constants, resolution);
        if (spring->fjoint() == nullptr) {
            // The spring opens as a microcrack, which gets a fluid joint while the model has a
            // fluid network.  A spring broken already is not broken twice (its end nodes would
            // lose an intact spring again): it only gets its fluid joint.
            if (!spring->broken())
                breakSpring(record);
            else if (fluidNetwork_ != nullptr)
                fluidNetwork_->createFJointAtSpring(spring, this, true, true, nullptr);
            if (spring->fjoint() == nullptr) continue;
            ++added;
        }
        if (spring->broken()) {
            if (crackCounter >= 0) spring->setCounter(changeCount_, false);
            if (creationTime >= 0.0) spring->setBreakTime(creationTime);
        }
        if (element.aperture != 0.0) {
            // The crack is held open by the force that closes a gap of 0.4 apertures.
            const double h = 0.4 * element.aperture * record.normalStiffness;
            spring->force() -= h * record.normal;
            if (FlatJoint* flat = spring->flatJoint(); flat != nullptr && !flat->contacts.empty()) {
                const kavoro::DVect share = spring->force() / static_cast<double>(flat->contacts.size());
                for (std::size_t i = 0; i < flat->contacts.size(); ++i) flat->contacts.setForce(i, share);
            }
        }
    }
    return QStringLiteral("Total Fluid elements read %1.").arg(elements.size()) + QLatin1Char('\n') +
           mappedLine(mapped, elements.size()) + QLatin1Char('\n') +
           QStringLiteral("New fluid elements added %1.").arg(added);
}

QString Lattice::mapImportedProppantConcentrations(const std::vector<ImportedFJoint>& elements,
                                                   const int& crackCounter, const double& creationTime) {
    if (springCells().cellCount() == 0) return kNoSpringCells;
    const Global& global = runningModel("Mapping imported proppant concentrations");
    if (crackCounter >= 0) changeCount_ = crackCounter;
    const double density = global.getProppantDensity(false);
    if (!(density > 0.0))
        throw kavoro::Exception(
            QStringLiteral("Imported proppant needs a positive proppant particle density, not %1").arg(density));
    int mapped = 0;
    int withProppant = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        serveGui(i);
        const ImportedFJoint& element = elements[i];
        SpringML* spring = findSpringNearPoint(*this, element.position);
        if (spring == nullptr) continue;
        ++mapped;
        FJoint* joint = spring->fjoint();
        if (joint == nullptr) continue;
        if (crackCounter >= 0) spring->setCounter(changeCount_, false);
        if (creationTime >= 0.0) spring->setBreakTime(creationTime);
        // The areal concentration (kg/m2) as the thickness (m) of a layer of packed grains.
        const double thickness = element.proppantConcentration / density;
        if (thickness > joint->proppantConcentration && joint->aperture > 0.0)
            joint->setProppantConcentration(thickness / joint->aperture);
        ++withProppant;
    }
    return QStringLiteral("Total Fluid elements %1.").arg(elements.size()) + QLatin1Char('\n') +
           mappedLine(mapped, elements.size()) + QLatin1Char('\n') +
           QStringLiteral("Added proppnat to %1 fluid elements.").arg(withProppant);
}

} // namespace voduzavavedur
