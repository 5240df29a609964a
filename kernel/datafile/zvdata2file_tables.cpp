// The tables of the dataset writer: materials, completion designs, cluster colours, pumping
// schedules and conductivity curves.  Each table is emptied and rebuilt from the model, so the
// template's sample entries never reach a dataset.

#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

#include <QLocale>
#include <QStringDecoder>

#include <utility>

namespace voduzavavedur {

namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString number(int value) {
    return QString::number(value);
}

} // namespace

QString ZvData2File::textOf(const std::string& bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(view);
}

// ---- Tables ----

bool ZvData2File::writeFluidTable() {
    QDomElement table = clearTable("fluid", "Invalid config file. Unable to retrieve 'fluid' node from XML config file");
    if (table.isNull())
        return false;
    for (const auto& [key, f] : model_->fluidProperties) {
        (void)key;
        QDomNode group = appendGroup(table, textOf(f.name));
        const std::pair<const char*, const double*> numbers[] = {
            {"density", &f.density},
            {"viscosity", &f.viscosity},
            {"bulk modulus", &f.bulkModulus},
            {"thermal conductivity", &f.thermalConductivity},
            {"specific heat", &f.specificHeat},
            {"coefficient of thermal expansion", &f.thermalExpansionCoefficient},
            {"flow consistency index", &f.flowConsistencyIndex},
            {"flow behavior index", &f.flowBehaviorIndex},
            {"lower bound viscosity", &f.lowerBoundViscosity},
            {"upper bound viscosity", &f.upperBoundViscosity},
            {"inertial factor", &f.inertialFactor},
        };
        for (const auto& [name, value] : numbers)
            appendNamedItem(group, "item", QString::fromLatin1(name), *value);
        appendNamedItem(group, "item", QStringLiteral("newtonian"),
                        f.newtonian ? QStringLiteral("yes") : QStringLiteral("no"));
        const std::pair<const char*, const double*> deviations[] = {
            {"viscosity standard deviation", &f.viscosityStdDev},
            {"flow consistency index standard deviation", &f.flowConsistencyIndexStdDev},
            {"flow behavior index standard deviation", &f.flowBehaviorIndexStdDev},
            {"carter leak-off coefficient", &f.carterLeakOffCoefficient},
            {"carter spurr-loss coefficient", &f.carterSpurtLossCoefficient},
        };
        for (const auto& [name, value] : deviations)
            appendNamedItem(group, "item", QString::fromLatin1(name), *value);
    }
    return true;
}

bool ZvData2File::writeRockTable() {
    QDomElement table = clearTable("rock", "Invalid config file. Unable to retrieve 'Rock/Material' node from XML config file");
    if (table.isNull())
        return false;
    for (const auto& [key, r] : model_->rockProperties) {
        (void)key;
        QDomNode group = appendGroup(table, textOf(r.name));
        const std::pair<const char*, const double*> head[] = {
            {"density", &r.density},
            {"youngs modulus", &r.youngsModulus},
            {"poissons ratio", &r.poissonsRatio},
            {"UCS", &r.ucs},
            {"tensile strength", &r.tensileStrength},
            {"damping", &r.damping},
            {"friction angle", &r.frictionAngle},
            {"flat joint model friction angle", &r.flatJointFrictionAngle},
            {"biot's coefficient", &r.biotsCoefficient},
            {"porosity", &r.porosity},
            {"permeability", &r.permeability},
            {"thermal conductivity", &r.thermalConductivity},
            {"specific heat", &r.specificHeat},
            {"coefficient of thermal expansion", &r.thermalExpansionCoefficient},
            {"fracture toughness", &r.fractureToughness},
        };
        for (const auto& [name, value] : head)
            appendNamedItem(group, "item", QString::fromLatin1(name), *value);
        appendNamedItem(group, "item", QStringLiteral("active anisotropy"),
                        r.anisotropyActive ? QStringLiteral("yes") : QStringLiteral("no"));
        const std::pair<const char*, const double*> tail[] = {
            {"carter leak-off coefficient", &r.carterLeakOffCoefficient},
            {"carter spurr-loss coefficient", &r.carterSpurtLossCoefficient},
            {"youngs modulus standard deviation", &r.youngsModulusStdDev},
            {"fracture toughness standard deviation", &r.fractureToughnessStdDev},
            {"UCS standard deviation", &r.ucsStdDev},
            {"tensile strength standard deviation", &r.tensileStrengthStdDev},
            {"youngs modulus spacial variability standard deviation", &r.youngsModulusSpatialStdDev},
            {"fracture toughness spacial variability standard deviation", &r.fractureToughnessSpatialStdDev},
            {"UCS spacial variability standard deviation", &r.ucsSpatialStdDev},
            {"tensile strength spacial variability standard deviation", &r.tensileStrengthSpatialStdDev},
        };
        for (const auto& [name, value] : tail)
            appendNamedItem(group, "item", QString::fromLatin1(name), *value);
        // Written as held: passing the name through an 8-bit form would change names with
        // characters outside Latin-1 on the next load.
        appendNamedItem(group, "item", QStringLiteral("spacial variability distribution"),
                        r.spatialVariabilityDistribution);

        // The anisotropy group is written whatever the flag says, so that switching the flag
        // off and on again keeps the plane and the permeability components.
        QDomNode anisotropy = appendGroup(group, QStringLiteral("anisotropy"));
        appendNamedItem(anisotropy, "item", QStringLiteral("dip angle"), r.anisotropyDipAngle);
        appendNamedItem(anisotropy, "item", QStringLiteral("dip direction"), r.anisotropyDipDirection);
        appendNamedItem(anisotropy, "item", QStringLiteral("youngs modulus"), r.anisotropyYoungsModulus);
        appendNamedItem(anisotropy, "item", QStringLiteral("tensile strength"), r.anisotropyTensileStrength);
        const kavoro::DVect* components[3] = {&r.permeabilityK1, &r.permeabilityK2, &r.permeabilityK3};
        for (int k = 0; k < 3; ++k) {
            // Each component is (magnitude, dip direction, dip angle).
            const kavoro::DVect& c = *components[k];
            QDomNode kGroup = appendGroup(anisotropy, QStringLiteral("%1%2").arg(QLatin1Char('k')).arg(k + 1));
            appendNamedItem(kGroup, "item", QStringLiteral("dip angle"), c.z());
            appendNamedItem(kGroup, "item", QStringLiteral("dip direction"), c.y());
            appendNamedItem(kGroup, "item", QStringLiteral("magnitude"), c.x());
        }
    }
    return true;
}

bool ZvData2File::writeClusterDesignTable() {
    QDomElement table = clearTable("cluster design",
                                   "Invalid config file. Unable to retrieve 'Cluster Design' node from XML config file");
    if (table.isNull())
        return false;
    for (const auto& [key, design] : model_->clusterDesigns) {
        (void)key;
        const Cluster& c = design.cluster;
        const JointSetStat& joint = design.joint;
        QDomNode group = appendGroup(table, textOf(design.name));
        appendNamedItem(group, "item", QStringLiteral("shape"), number(c.shape));
        appendNamedItem(group, "item", QStringLiteral("discharge coefficient"), c.dischargeCoefficient);
        appendNamedItem(group, "item", QStringLiteral("number of perforations"), number(c.perforationCount));
        appendNamedItem(group, "item", QStringLiteral("diameter perforation"), c.perforationDiameter);
        appendNamedItem(group, "item", QStringLiteral("perforation factor"), c.perforationFactor);
        appendNamedItem(group, "item", QStringLiteral("activate pressure loss calculation"), yesNo(c.pressureLossActive));
        appendNamedItem(group, "item", QStringLiteral("cylinder length"), c.cylinderLength);
        appendNamedItem(group, "item", QStringLiteral("radius"), c.radius);
        appendNamedItem(group, "item", QStringLiteral("install joint"), yesNo(design.installJoint));
        appendNamedItem(group, "item", QStringLiteral("joint radius factor"), design.jointRadiusFactor);
        appendNamedItem(group, "item", QStringLiteral("description"), textOf(joint.description));
        appendNamedItem(group, "item", QStringLiteral("tensile strength"), joint.tensileStrength);
        appendNamedItem(group, "item", QStringLiteral("friction"), joint.friction);
        appendNamedItem(group, "item", QStringLiteral("cohesion"), joint.cohesion);
        appendNamedItem(group, "item", QStringLiteral("normal_stiffness"), joint.normalStiffness);
        appendNamedItem(group, "item", QStringLiteral("shear_stiffness"), joint.shearStiffness);
        appendNamedItem(group, "item", QStringLiteral("dilation_angle"), joint.dilationAngle);
        appendNamedItem(group, "item", QStringLiteral("zero_dilation_slip"), joint.zeroDilationSlip);
        appendNamedItem(group, "item", QStringLiteral("aperture"), joint.getAperture().val());
        appendNamedItem(group, "item", QStringLiteral("install cluster pressure history"), yesNo(design.installPressureHistory));
        appendNamedItem(group, "item", QStringLiteral("install cluster pressure drop history"),
                        yesNo(design.installPressureDropHistory));
        appendNamedItem(group, "item", QStringLiteral("install cluster flow rate history"), yesNo(design.installFlowRateHistory));
        appendNamedItem(group, "item", QStringLiteral("install cluster fracture area history"),
                        yesNo(design.installFractureAreaHistory));
        appendNamedItem(group, "item", QStringLiteral("install cluster volume history"), yesNo(design.installVolumeHistory));
    }
    return true;
}

bool ZvData2File::writeStageDesignTable() {
    QDomElement table = clearTable("stage design",
                                   "Invalid config file. Unable to retrieve 'Stage Design' node from XML config file");
    if (table.isNull())
        return false;
    for (const StageDesign& design : model_->stageDesigns) {
        const ResolutionSpecification& r = design.resolutionDomain;
        QDomNode group = appendGroup(table, textOf(design.name));
        appendNamedItem(group, "item", QStringLiteral("install variable resolution"), yesNo(design.installVariableResolution));
        appendNamedItem(group, "item", QStringLiteral("override width"), yesNo(design.overrideWidth));
        appendNamedItem(group, "item", QStringLiteral("resolution"), r.localResolution);
        appendNamedItem(group, "item", QStringLiteral("resolution length"), r.length);
        appendNamedItem(group, "item", QStringLiteral("resolution height"), r.thickness);
        appendNamedItem(group, "item", QStringLiteral("resolution width"), r.width);
        appendNamedItem(group, "item", QStringLiteral("resolution dip direction"), r.dipDirection);
        appendNamedItem(group, "item", QStringLiteral("resolution dip direction type"),
                        number(design.resolutionDipDirectionType));
        appendNamedItem(group, "item", QStringLiteral("create resolution layers"), yesNo(design.createResolutionLayers));
        appendNamedItem(group, "item", QStringLiteral("number of resolution layer"), number(design.resolutionLayerCount));
        appendNamedItem(group, "item", QStringLiteral("first layer dimension"), design.firstLayerDimension);
        appendNamedItem(group, "item", QStringLiteral("layer dimension factor"), design.layerDimensionFactor);
        appendNamedItem(group, "item", QStringLiteral("layer resolution factor"), design.layerResolutionFactor);
        appendNamedItem(group, "item", QStringLiteral("number of clusters"), number(design.clusterCount));
        appendNamedItem(group, "item", QStringLiteral("cluster design name"), textOf(design.clusterDesignName));
        appendNamedItem(group, "item", QStringLiteral("spacing between clusters"), design.clusterSpacing);
    }
    return true;
}

bool ZvData2File::writeClusterColorTable() {
    QDomElement table = clearTable("cluster color",
                                   "Invalid config file. Unable to retrieve 'Cluster Color' node from XML config file");
    if (table.isNull())
        return false;
    int counter = 1;
    for (auto it = model_->clusterColors.cbegin(); it != model_->clusterColors.cend(); ++it, ++counter) {
        const ClusterColor& color = it.value();
        // Group names carry only the position; the cluster itself is named by an item, so any
        // cluster name survives, whatever characters it holds.
        QDomNode group = appendGroup(table, QStringLiteral("Cluster color %1").arg(counter));
        appendNamedItem(group, "item", QStringLiteral("cluster name"), it.key());
        appendNamedItem(group, "item", QStringLiteral("red"), number(color.red));
        appendNamedItem(group, "item", QStringLiteral("green"), number(color.green));
        appendNamedItem(group, "item", QStringLiteral("blue color"), number(color.blue));
        appendNamedItem(group, "item", QStringLiteral("transparency"), number(color.alpha));
    }
    return true;
}

bool ZvData2File::writePumpingScheduleTable() {
    QDomElement table = clearTable("pumping schedule",
                                   "Invalid config file. Unable to retrieve 'pumping sched' root node from XML config file");
    if (table.isNull())
        return false;
    for (const auto& [key, schedule] : model_->pumpingSchedules) {
        (void)key;
        QDomNode group = appendGroup(table, schedule.name);
        appendNamedItem(group, "item", QStringLiteral("Fluid Type"), schedule.fluidType);
        appendNamedItem(group, "item", QStringLiteral("fluid time step factor"), schedule.fluidTimeStepFactor);
        int row = 1;
        for (const InjectionRate& rate : schedule.rows) {
            QDomNode rowGroup = appendGroup(group, QStringLiteral("Schedule %1").arg(row++));
            appendNamedItem(rowGroup, "item", QStringLiteral("start time"), rate.startTime);
            appendNamedItem(rowGroup, "item", QStringLiteral("finish time"), rate.finishTime);
            appendNamedItem(rowGroup, "item", QStringLiteral("initial injection rate"), rate.initialRate);
            appendNamedItem(rowGroup, "item", QStringLiteral("final injection rate"), rate.finalRate);
            appendNamedItem(rowGroup, "item", QStringLiteral("initial proppant concentration"),
                            rate.initialProppantConcentration);
            appendNamedItem(rowGroup, "item", QStringLiteral("final proppant concentration"), rate.finalProppantConcentration);
            appendNamedItem(rowGroup, "item", QStringLiteral("fluid volume"), rate.fluidVolume);
            appendNamedItem(rowGroup, "item", QStringLiteral("Fluid Type"), rate.fluidType);
            appendNamedItem(rowGroup, "item", QStringLiteral("proppant type"), rate.proppantType);
            appendNamedItem(rowGroup, "item", QStringLiteral("proppant size"), rate.proppantSize);
            appendNamedItem(rowGroup, "item", QStringLiteral("stage name"), rate.stageName);
        }
    }
    return true;
}

bool ZvData2File::writeConductivityCurvesTable() {
    QDomElement table = clearTable("conductivity curves",
                                   "Invalid config file. Unable to retrieve 'conductivity curves' node from XML config file");
    if (table.isNull())
        return false;
    for (auto it = model_->conductivityCurves.cbegin(); it != model_->conductivityCurves.cend(); ++it) {
        QDomNode proppant = appendGroup(table, it.key());
        int curveNumber = 1;
        for (const ConductivityCurve& curve : it.value()) {
            QDomNode curveGroup = appendGroup(proppant, QStringLiteral("conductivity curve %1").arg(curveNumber++));
            appendNamedItem(curveGroup, "item", QStringLiteral("concentration"), curve.concentration);
            int pointNumber = 1;
            for (const auto& point : curve.points) {
                QDomNode pointGroup =
                    appendGroup(curveGroup, QStringLiteral("stress vs conductivity %1").arg(pointNumber++));
                appendNamedItem(pointGroup, "item", QStringLiteral("stress"), point.first);
                appendNamedItem(pointGroup, "item", QStringLiteral("conductivity"), point.second);
            }
        }
    }
    return true;
}

// The three lists the reader takes from the file as they stand: the distribution names, the
// flow calibration factors and the joint conditions.  They belong to the dataset, not to the
// template: a dataset with its own factors must run the same after it has been saved.

bool ZvData2File::writeDistributionTable() {
    QDomElement table = clearTable("distribution",
                                   "Invalid config file. Unable to retrieve 'distribution' node from XML config file");
    if (table.isNull())
        return false;
    for (const auto& entry : model_->distributions) {
        QDomElement item = document_.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("name"), textOf(entry.second));
        table.appendChild(item);
    }
    return true;
}

bool ZvData2File::writeFlowCalibrationTable() {
    QDomElement table = clearTable(
        "flow calibration factor",
        "Invalid config file. Unable to retrieve 'flow calibration factor' node from XML config file");
    if (table.isNull())
        return false;
    // The name is the fluid resolution factor in its shortest exact form ("0.8"), as a user
    // would type it; the factor is an ordinary value of the file.
    for (const auto& [resolution, factor] : model_->flowCalibrationFactors)
        appendNamedItem(table, "item", QString::number(resolution, 'g', QLocale::FloatingPointShortest), factor);
    return true;
}

bool ZvData2File::writeJointConditionTable() {
    QDomElement table = clearTable("joint condition",
                                   "Invalid config file. Unable to retrieve 'joint condition' node from XML config file");
    if (table.isNull())
        return false;
    for (const std::string& condition : model_->jointConditions) {
        QDomElement item = document_.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("name"), textOf(condition));
        table.appendChild(item);
    }
    return true;
}

} // namespace voduzavavedur
