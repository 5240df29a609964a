// The property tables of a study set-up filled from a model, and one realisation drawn from
// them back into a model.

#include "studies/parametricstudy.h"

#include "drunel005_64/dfnfile.h"
#include "geometry/util.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/axes.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"
#include "ostrel005_64/random.h"
#include "ostrel005_64/regularfile.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace voduzavavedur {

namespace {

using kavoro::DVect;

// Every draw of a realisation is held at or above this fraction of a positive mean, so that a
// wide distribution never gives a modulus, strength or viscosity of zero or below.
constexpr double kLowestFraction = 0.1;

// Only new rows pass through here, so a row starts as a Gauss distribution about the model's
// value, with the deviation the model's own record holds.
Distribution gauss(double value, double deviation) { return Distribution(value, deviation, QStringLiteral("Gauss")); }

// The constructor takes the distributions by position: Young's modulus, UCS, tensile strength,
// fracture toughness. Swapping two of them would still compile.
ParamMaterial materialRow(const QString& name, const RockProperty& rock) {
    return ParamMaterial(name, gauss(rock.youngsModulus, rock.youngsModulusStdDev), gauss(rock.ucs, rock.ucsStdDev),
                         gauss(rock.tensileStrength, rock.tensileStrengthStdDev),
                         gauss(rock.fractureToughness, rock.fractureToughnessStdDev));
}

// A refresh follows the model's values but keeps what the user chose: deviations, names and
// the active flag.
void refreshMeans(ParamMaterial& row, const RockProperty& rock) {
    row.youngs().setValue(rock.youngsModulus);
    row.ucs().setValue(rock.ucs);
    row.tensStrength().setValue(rock.tensileStrength);
    row.fracToughness().setValue(rock.fractureToughness);
}

// By position again, flow behavior index first, then viscosity and consistency index;
// applyChangedFluid draws them in a different order.
ParamFluid fluidRow(const QString& name, const FluidProperty& fluid) {
    return ParamFluid(name, gauss(fluid.flowBehaviorIndex, fluid.flowBehaviorIndexStdDev),
                      gauss(fluid.viscosity, fluid.viscosityStdDev),
                      gauss(fluid.flowConsistencyIndex, fluid.flowConsistencyIndexStdDev));
}

void refreshMeans(ParamFluid& row, const FluidProperty& fluid) {
    row.flowBehaviorIndex().setValue(fluid.flowBehaviorIndex);
    row.viscosity().setValue(fluid.viscosity);
    row.flowConsistencyIndex().setValue(fluid.flowConsistencyIndex);
}

// Five decimals in exponent form, so 25000000000 is reported as 2.50000e+10. The model keeps the
// full value; only the report text is rounded.
QString drawnText(double value) { return QString::number(value, 'e', 5); }

// "Magnitude: .., Dip Angle: .., Dip Direction .." of a component (magnitude, dip direction,
// dip angle).
QString componentText(const DVect& c) {
    // The text puts the dip angle before the dip direction, while the vector stores them the other
    // way round, hence z before y: (5e6, 30, -90) has direction 30 and dip angle -90.
    return QStringLiteral("Magnitude: %1, Dip Angle: %2, Dip Direction %3")
        .arg(QString::number(c.x(), 'e', 4), QString::number(c.z(), 'e', 4), QString::number(c.y(), 'e', 4));
}

// The principal stress (magnitude, dip direction, dip angle in degrees) along a unit axis: the
// dip of the axis less 90 degrees is the stress's dip angle.
DVect componentAlong(double magnitude, const DVect& axis) {
    // The pair holds the dip in x and the dip direction in y, both in radians. A dip of 90 degrees
    // gives a stress dip angle of 0, and a dip of 0 gives -90.
    const kavoro::DVect2 dipDD = kavoro::Orientation3::getDipDDFromNorm(axis);
    return DVect(magnitude, dipDD.y() / units::kRadiansPerDegree, dipDD.x() / units::kRadiansPerDegree - 90.0);
}

// Messages are dropped without a kernel or an output, so a set-up can also be applied where no
// kernel runs. Nothing is thrown: the caller carries on after reporting.
void reportToKernelSink(const QString& message) {
    Kernel* kernel = Kernel::instancePtr();
    if (kernel != nullptr && kernel->output() != nullptr) kernel->output()->error(message, 0, QString(), false);
}

// Index of the last property column whose name contains one of the words, ignoring case; -1
// when none does.
int columnOf(const QStringList& names, std::initializer_list<const char*> words) {
    // The search does not stop at a match, so a later column replaces an earlier one: for the
    // words "aperture" and "thickness", the names {"Aperture", "Set", "Thickness"} give 2.
    int found = -1;
    for (int k = 0; k < names.size(); ++k)
        for (const char* word : words)
            if (names[k].contains(QLatin1String(word), Qt::CaseInsensitive)) found = k;
    return found;
}

// A missing column (-1 from columnOf), a row too short for it and a value that is not a number all
// read as 0, so a fracture is still added when its file lacks a property.
double valueAt(const std::vector<QVariant>& row, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return 0.0;
    bool ok = false;
    const double value = row[static_cast<std::size_t>(column)].toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

// ---- Filling the tables ----

void ParametricStudySetup::fillMaterialsProps(ModelData* model) {
    // Maps a material name to its row index and is kept up to date as rows are appended, so the
    // main rock and several seams of one material share a single row.
    QHash<QString, qsizetype> rowOf;
    for (qsizetype k = 0; k < materials_.size(); ++k) rowOf.insert(materials_[k].name(), k);

    const auto mainRock = model->rockProperties.find(model->material);
    // Thrown before any row is touched. The same failure for a seam further down comes after the
    // main rock and the earlier seams have already been added or refreshed.
    if (mainRock == model->rockProperties.end()) throw kavoro::Exception(QStringLiteral("Invalid material type (1)"));
    const QString mainName = QString::fromStdString(model->material);
    // A row read from a dataset's study holds the deviations only: its means are the rock's.
    if (!rowOf.contains(mainName)) {
        // The size before the append is the index the new row will get, so the insert must come
        // first.
        rowOf.insert(mainName, materials_.size());
        materials_.append(materialRow(mainName, mainRock->second));
    } else {
        refreshMeans(materials_[rowOf.value(mainName)], mainRock->second);
    }

    for (const Seam* seam : model->seams) {
        const auto rock = model->rockProperties.find(seam->getMaterial());
        if (rock == model->rockProperties.end()) throw kavoro::Exception(QStringLiteral("Invalid material type (2)"));
        const QString name = QString::fromStdString(seam->getMaterial());
        const auto existing = rowOf.constFind(name);
        if (existing == rowOf.cend()) {
            rowOf.insert(name, materials_.size());
            materials_.append(materialRow(name, rock->second));
        } else {
            // The iterator is still valid here because this branch inserts nothing into the map. A
            // seam of the main rock's material ends up here and refreshes the same row again.
            refreshMeans(materials_[*existing], rock->second);
        }
    }
}

void ParametricStudySetup::fillFluidsProps(const std::map<std::string, FluidProperty>& fluids) {
    // New rows follow the map's key order. Rows whose fluid is not in the map stay as they are; if
    // such a row is active, applyChangedFluid throws on a model without that fluid.
    for (const auto& [key, fluid] : fluids) {
        const QString name = QString::fromStdString(key);
        bool found = false;
        for (ParamFluid& row : fluids_) {
            if (row.name() == name) {
                refreshMeans(row, fluid);
                found = true;
                break;
            }
        }
        if (!found) fluids_.append(fluidRow(name, fluid));
    }
}

void ParametricStudySetup::fillStressProps(ModelData* model) {
    // Unlike materials and fluids, a stress table that already has rows is not refreshed at all,
    // neither its stresses nor its gradients.
    if (!stress_.isEmpty()) return;
    // The three gradients travel as one vector, x for sigma1, y for sigma2 and z for sigma3;
    // applyChangedStress unpacks them in the same order.
    stress_.append(ParamStress(mainRockLabel(), model->sigma1, model->sigma2, model->sigma3,
                               DVect(model->sigma1Gradient, model->sigma2Gradient, model->sigma3Gradient)));
    int number = 0;
    // One row per seam, in the model's seam order and numbered from 1. applyChangedStress pairs
    // rows with seams by this position and not by name, so reordering either side would move
    // stresses to another layer.
    for (const Seam* seam : model->seams) {
        const QString name =
            QStringLiteral("Layer %1 - %2").arg(QString::number(++number), QString::fromStdString(seam->getMaterial()));
        stress_.append(ParamStress(name, seam->getSigma1(), seam->getSigma2(), seam->getSigma3(), seam->getGradients()));
    }
}

// ---- One realisation ----

void ParametricStudySetup::applyChanges(const QString& /*fileName*/, ModelData* model, BatchSimulation* /*batch*/) {
    // The order of these calls fixes which random numbers each table receives, so changing it
    // changes the realisations obtained from a given random series.
    QStringList lines = applyChangedMaterials(model);
    lines += applyChangedFluid(model);
    lines += applyChangedStress(model);
    // Drawn even without DFN rows, so that the series of the other draws does not depend on
    // whether the study has fracture files.
    const double u = kavoro::Random::Uniform();
    lines += applyChangedDFN(u, model);
    // Replaces the previous text. With no active row and no fracture file loaded, the text becomes
    // empty.
    model->fileInformation = lines.join(QLatin1Char('\n'));
}

QStringList ParametricStudySetup::applyChangedMaterials(ModelData* model) {
    QStringList lines;
    for (const ParamMaterial& row : std::as_const(materials_)) {
        // An inactive row draws nothing and its rock keeps the values the model already has.
        if (!row.active()) continue;
        // A name the model lacks ends the whole realisation, but rows handled earlier have already
        // written their draws into the model.
        const auto found = model->rockProperties.find(row.name().toStdString());
        if (found == model->rockProperties.end())
            throw kavoro::Exception(
                QStringLiteral("Unable to apply changes to rock properties: Invalid material property name: %1"), row.name());
        RockProperty& rock = found->second;
        if (lines.isEmpty()) lines << QStringLiteral("Materail Properties:");
        lines << QStringLiteral("  ") + row.name();
        // Drawn from the row's own distribution and not from the model's current value, so
        // repeated realisations on one model do not drift. With a mean of 30e9, the draw is never
        // below 3e9.
        rock.youngsModulus = row.youngs().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    Youngs Modulus ") + drawnText(rock.youngsModulus);
        rock.ucs = row.ucs().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    UCS ") + drawnText(rock.ucs);
        rock.tensileStrength = row.tensStrength().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    Tensile Strength ") + drawnText(rock.tensileStrength);
        rock.fractureToughness = row.fracToughness().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    Fracture Toughness ") + drawnText(rock.fractureToughness);
    }
    return lines;
}

QStringList ParametricStudySetup::applyChangedFluid(ModelData* model) {
    QStringList lines;
    for (const ParamFluid& row : std::as_const(fluids_)) {
        if (!row.active()) continue;
        const auto found = model->fluidProperties.find(row.name().toStdString());
        if (found == model->fluidProperties.end())
            throw kavoro::Exception(
                QStringLiteral("Unable to apply changes to fluid properties: Invalid fluid property name: %1"), row.name());
        FluidProperty& fluid = found->second;
        // The heading appears with the first active row only, so an empty list tells the caller
        // that no fluid was changed.
        if (lines.isEmpty()) lines << QStringLiteral("Fluid Properties:");
        lines << QStringLiteral("  ") + row.name();
        fluid.viscosity = row.viscosity().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    Viscosity ") + drawnText(fluid.viscosity);
        fluid.flowBehaviorIndex = row.flowBehaviorIndex().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    Flow Behavior Index ") + drawnText(fluid.flowBehaviorIndex);
        fluid.flowConsistencyIndex = row.flowConsistencyIndex().ranValueMin(kLowestFraction);
        lines << QStringLiteral("    Flow Consistency Index ") + drawnText(fluid.flowConsistencyIndex);
    }
    return lines;
}

QStringList ParametricStudySetup::applyChangedStress(ModelData* model) {
    QStringList lines;
    // The k-th layer row (counted over all layer rows, active or not) stands for the k-th seam.
    std::size_t layerRows = 0;
    for (const ParamStress& row : std::as_const(stress_)) {
        const bool mainRock = row.layerName() == mainRockLabel();
        // Counted before the active check, so a switched-off layer still uses up its seam: with
        // the main rock, an inactive layer 1 and an active layer 2, the last row gets index 1. The
        // main rock's 0 is a placeholder that is not used as a seam index.
        const std::size_t seamIndex = mainRock ? 0 : layerRows++;
        if (!row.active()) continue;
        // Refused before anything is drawn: the draws of such a row would land nowhere.
        if (!mainRock && seamIndex >= model->seams.size())
            throw kavoro::Exception(
                QStringLiteral("Unable to apply changes to stress: layer '%1' has no seam in the model"), row.layerName());

        if (lines.isEmpty()) lines << QStringLiteral("Stress");
        lines << QStringLiteral("  Layer Name: ") + row.layerName();
        // A braced list is evaluated from left to right, so sigma1, sigma2 and sigma3 are drawn in
        // that order.
        const double magnitude[3] = {row.sigma1().ranValueMin(kLowestFraction), row.sigma2().ranValueMin(kLowestFraction),
                                     row.sigma3().ranValueMin(kLowestFraction)};
        // The table holds degrees and the axes take radians. The lower bound applies to the angles
        // too: a mean dip of 40 degrees is never drawn below 4.
        const double dip = row.orientationDip().ranValueMin(kLowestFraction) * units::kRadiansPerDegree;
        const double dipDirection = row.orientationDipDir().ranValueMin(kLowestFraction) * units::kRadiansPerDegree;
        const double roll = row.roll().ranValueMin(kLowestFraction) * units::kRadiansPerDegree;
        kavoro::Axes3D axes;
        axes.setOrientation(dip, dipDirection, roll);

        // The axis (0: e1, 1: e2, 2: e3) of sigma1, sigma2 and sigma3: the stress named by the
        // orientation type lies along e1, the one named by the roll type along e2 and the third
        // along e3; when both name the same stress, the rows for roll type 2 (orientation 0 or
        // 1) or 1 (orientation 2) apply.
        static constexpr int kAxisOf[3][3][3] = {
            // orientation 0; roll 0, 1, 2
            {{0, 2, 1}, {0, 1, 2}, {0, 2, 1}},
            // orientation 1
            {{1, 0, 2}, {2, 0, 1}, {2, 0, 1}},
            // orientation 2
            {{1, 2, 0}, {2, 1, 0}, {2, 1, 0}},
        };
        const int orientation = row.orientationType();
        // A roll type outside 0 to 2 is read as 2, which keeps the table index in range. An
        // orientation type out of range is not mapped; it selects the fixed direction in the
        // loop's else branch.
        const int rollType = row.rollType() >= 0 && row.rollType() <= 2 ? row.rollType() : 2;
        DVect component[3];
        for (int s = 0; s < 3; ++s) {
            if (orientation >= 0 && orientation <= 2)
                component[s] = componentAlong(magnitude[s], axes.getDir(kAxisOf[orientation][rollType][s]));
            else
                component[s] = DVect(magnitude[s], 0.0, -90.0);
        }
        lines << QStringLiteral("    Sigma1 ") + componentText(component[0]);
        lines << QStringLiteral("    Sigma2 ") + componentText(component[1]);
        lines << QStringLiteral("    Sigma3 ") + componentText(component[2]);

        if (mainRock) {
            model->sigma1 = component[0];
            model->sigma2 = component[1];
            model->sigma3 = component[2];
            // Gradients are copied as entered; they have no distribution and take no draw.
            model->sigma1Gradient = row.gradient().x();
            model->sigma2Gradient = row.gradient().y();
            model->sigma3Gradient = row.gradient().z();
        } else {
            Seam* seam = model->seams[seamIndex];
            seam->setSigma1(component[0]);
            seam->setSigma2(component[1]);
            seam->setSigma3(component[2]);
            seam->setGradients(row.gradient());
        }
    }
    return lines;
}

QStringList ParametricStudySetup::applyChangedDFN(const double& u, ModelData* model) {
    if (dfn_.isEmpty()) return {};
    const qsizetype count = dfn_.size();
    // Gives each row an equal share of the range of u: with 4 rows, u = 0.6 gives 2.4 and so row
    // 2. The clamp matters at u = 1, where 4 would lie past the last row, 3.
    const qsizetype index = std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(static_cast<double>(count) * u)), 0,
                                                  count - 1);
    const ParamDfn& row = dfn_[index];

    // Declared before the reader, which keeps a pointer to it, so the reader is destroyed first.
    QFile file(row.filename());
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly)) {
        // An unreadable file does not stop the realisation: it is reported, the joint sets stay as
        // they were and the other draws remain in force.
        reportToKernelSink(QStringLiteral("Error opening file '%1'.").arg(row.filename()));
        return {};
    }
    // The set drawn for an earlier realisation from the same file makes way for the new one.
    for (auto it = model->jointSets.begin(); it != model->jointSets.end(); ++it) {
        const auto* fracman = dynamic_cast<const JointSetFracman*>(*it);
        if (fracman != nullptr && fracman->filename == row.filename()) {
            // The list holds raw pointers that the model owns, so the set is deleted before its
            // entry is erased. Erasing invalidates the iterator, hence the break straight after.
            delete *it;
            model->jointSets.erase(it);
            break;
        }
    }

    std::unique_ptr<dfn::DFNFileFracman> reader;
    QString error;
    try {
        reader = std::make_unique<dfn::DFNFileFracman>(&file);
        unsigned int counter = 0;
        // The reader can fail by returning a text or by throwing; both end up in error, and an
        // empty text means success. On failure the set removed above is not put back.
        error = reader->readFile(&counter, 0, nullptr, DVect(), row.filename(), 1e14, true, false, 0);
    } catch (const kavoro::Exception& e) {
        error = e.message();
    }
    if (!error.isEmpty()) {
        reportToKernelSink(QStringLiteral("Error parsing FRACMAN file %1: %2").arg(row.filename(), error));
        return {};
    }

    const QStringList lines{QStringLiteral("DFN Fracman (%1): '%2'").arg(row.label(), row.filename())};

    // Held by the smart pointer until the model takes it over. The plain pointer stays valid after
    // the release and is used to add the fractures below.
    auto owned = std::make_unique<JointSetFracman>();
    JointSetFracman* set = owned.get();
    set->aperture = Distribution(row.aperture(), 0.0, QString());
    set->cohesion = row.cohesion();
    set->description = row.description().toLatin1().toStdString();
    set->dilationAngle = row.dilationAngle();
    set->filename = row.filename();
    set->friction = row.friction();
    set->normalStiffness = row.normalStiffness();
    set->shearStiffness = row.shearStiffness();
    set->tensileStrength = row.tensileStrength();
    set->zeroDilationSlip = row.zeroDilationSlip();
    set->translationX = row.translation().x();
    set->translationY = row.translation().y();
    set->translationZ = row.translation().z();
    set->impermeable = row.impermeable();
    set->excludeFromSubLatticeCreation = row.excludeFromSubLatticeCreation();
    set->jointPropertyNames = reader->propertyNames();
    // Counts up before use, so lastJointSetId remains the id of the newest set and a replaced set
    // does not hand its id on.
    set->itemId = ++model->lastJointSetId;
    model->jointSets.push_back(owned.release());

    // A positive rotation turns the set clockwise seen from above, a negative one the other
    // way; only a turn too small to move a vertex is skipped.
    const double angle = row.rotation() * units::kRadiansPerDegree;
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    const bool turn = std::abs(angle) > 1e-14;

    const QStringList& names = reader->propertyNames();
    const int apertureColumn = columnOf(names, {"aperture", "thickness"});
    const int normalColumn = columnOf(names, {"compressibility"});
    const int shearColumn = columnOf(names, {"shear stiffiness"});
    const DVect translation = row.translation();
    // The two lists run in parallel: entry f of the values belongs to fracture f.
    const auto& fractures = reader->fractures();
    const auto& values = reader->propertyValues();
    for (std::size_t f = 0; f < fractures.size(); ++f) {
        QVector<DVect> corners;
        corners.reserve(static_cast<qsizetype>(fractures[f].vertices.size()));
        // Taken by value, so moving a vertex leaves the reader's own data unchanged.
        for (DVect v : fractures[f].vertices) {
            // The shift is subtracted, and before the turn: with a translation of 10 in x, a
            // vertex at x = 12 goes to 2 and is then turned about the z axis through the new
            // origin. Turning first would give a different place.
            v = v - translation;
            if (turn) Util::rotateZ(sine, cosine, v, true);
            corners.append(v);
        }
        const std::vector<QVariant>& own = values[f];
        // An override gives every fracture of the set the row's value; otherwise each takes its
        // own from the file, or 0 where the file has none.
        const double aperture = row.overrideApert() ? row.aperture() : valueAt(own, apertureColumn);
        const double normal = row.overrideKn() ? row.normalStiffness() : valueAt(own, normalColumn);
        const double shear = row.overrideKs() ? row.shearStiffness() : valueAt(own, shearColumn);
        set->addFracture(corners, aperture, normal, shear);
    }
    return lines;
}

// ---- The study ----

void ParametricStudyData::applyChanges(const QString& fileName, ModelData* model, BatchSimulation* batch) {
    // The realisation is complete before the batch is looked at, so an exception from the set-up
    // leaves the batch item's post-processing unchanged.
    setup_.applyChanges(fileName, model, batch);
    // Without a batch, or with an empty one, there is no last item to receive the post-processing
    // choice; calling back() on an empty list would be undefined.
    if (batch == nullptr || batch->items.empty()) return;
    batch->items.back().postProcess = output_.postProcess();
}

} // namespace voduzavavedur
