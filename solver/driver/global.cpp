/*
 * Holds the model driver's central object: it owns the lattice, the exclusion list, the histories,
 * the fluid network and the wellbore parts, and other code reaches it through one static slot. The
 * constructor makes the parts that exist from the start; the lattice comes from createLattice, and
 * operations that cannot do without it throw. Lengths, stresses and resolutions of the description
 * are converted to SI before they enter the shared values. Those values then steer the later
 * steps: setUpModelBox fills the boxes that isExcluded tests, and the longest spring sets the
 * ghost widths. A rebuilt model takes over time, steps and, on request, the histories through
 * takeRunState.
 */
#include "driver/global.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"

#include "driver/clusterhistories.h"
#include "driver/coordinates.h"
#include "driver/driverhistories.h"
#include "driver/zonegrid.h"
#include "fluid/fluidjoint.h"
#include "modeldata/unitconversion.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"
#include "facade/latticeinterface.h"
#include "facade/modelfactory.h"
#include "geometry/exclusion.h"
#include "geometry/util.h"
#include "lattice/lattice.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"
#include "pelmar005_64/ikerneloutput.h"
#include "sublattice/sblattice.h"

#include <QDebug>

#include <mpi.h>

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;
using kavoro::IKernelOutput;

// The slot for the current model. The constructor refuses to run while it is taken, so a second
// model can be made only after setCurrentModel has emptied it.
Global* Global::instance = nullptr;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Characters of a name exchanged between processes.
constexpr int kExchangedNameLength = 128;

// The model's lengths (and its resolution, "model resolution (cm)") in metres.
double lengthMetres(const ModelData& model, double value) {
    return model.useFieldUnits ? units::Length.toSI(value) : value;
}
double resolutionMetres(const ModelData& model) {
    return units::Resolution.read(model.modelResolution, model.useFieldUnits);
}

void reportStep(IKernelOutput* output, int progress, const QString& text) {
    if (output) output->progress(progress, text);
}

// A principal stress magnitude of the description (MPa, or psi with field units) in Pa.
double stressPascal(const ModelData& model, double magnitude) {
    return units::PressureMPa.read(magnitude, model.useFieldUnits);
}

// Only the x component of each vector is read, as the magnitude; the result is in Pa.
double smallestStress(const ModelData& model, const DVect& s1, const DVect& s2, const DVect& s3) {
    return std::min({stressPascal(model, s1.x()), stressPascal(model, s2.x()), stressPascal(model, s3.x())});
}

// True when a perforation cluster of the description lies inside the seam's volume.
bool clusterInsideSeam(const ModelData& model, const Seam& seam) {
    const bool fu = model.useFieldUnits;
    const bool global = seam.getUsesGlobalCoordinate();
    // The same reduction to the model's frame as in seamExclusionRegion; a change to one has to be
    // made in the other, or the stress search and the excavation would place a seam differently.
    const DVect centre = seam.originSI(fu) - (global ? referencePointMetres(model) : DVect());
    const double dip = seam.getDip() * units::kRadiansPerDegree;
    const double dipDirection =
        seam.getDipDirection() * units::kRadiansPerDegree - (global ? model.azimuth * units::kRadiansPerDegree : 0.0);
    const auto* dxf = dynamic_cast<const SeamDXF*>(&seam);
    int shape = Seam::Rectangular;
    seam.getShape(shape);
    auto inside = [&](const Cluster& cluster) {
        const DVect stored(cluster.originEast, cluster.originNorth, cluster.originUp);
        // The facets of a DXF seam keep the description's length unit; the other shapes are
        // compared in metres.
        if (dxf) return Util::IsInVolume(dxf->surface.box, dxf->surface.facets, stored);
        const DVect p = units::Length.read(stored, fu);
        // Tested before the shape, because an infinite plane also has a shape value, which starts
        // as rectangular, and would otherwise be cut off at its length and width.
        if (seam.getSeamType() == Seam::InfinitePlane)
            return Util::checkInsideInfinitePlaneSeam(p, dip, dipDirection, centre, 0.5 * seam.thicknessSI(fu));
        if (shape == Seam::Rectangular)
            return Util::checkInsideRectangularVolume(p, dip, dipDirection, centre, seam.lengthSI(fu),
                                                      seam.widthSI(fu), seam.thicknessSI(fu));
        if (shape == Seam::Cylinder)
            return Util::checkInsideCylinder(p, dip, dipDirection, centre, seam.lengthSI(fu),
                                             seam.getArc() * units::kRadiansPerDegree, 0.5 * seam.diameterSI(fu));
        return false;
    };
    for (const ZvBorehole& borehole : model.boreholes)
        for (const Segment& segment : borehole.segments)
            for (const Cluster& cluster : segment.clusters)
                if (inside(cluster)) return true;
    return false;
}

// MPI_Initialized stays true after MPI_Finalize, so both questions are needed. These two calls are
// allowed at any time, unlike most of MPI.
bool mpiRunning() {
    int initialised = 0;
    int finalised = 0;
    MPI_Initialized(&initialised);
    MPI_Finalized(&finalised);
    return initialised != 0 && finalised == 0;
}

} // namespace

// Defined here so that the class declaration needs no MPI types. Code that destroys the holder,
// such as the destructor, has to come after this definition.
struct Global::NameType {
    MPI_Datatype type = MPI_DATATYPE_NULL;
};

// Has to run before the facade's factory is asked for a model. setCurrentModel stores null when
// given null or a model of another class, which frees the slot.
void Global::registerWithFacade() {
    ModelFactory::createModel = [](IKernelOutput* output) -> IGlobal* { return new Global(output); };
    ModelFactory::setCurrentModel = [](IGlobal* model) { Global::instance = dynamic_cast<Global*>(model); };
}

Global::Global(IKernelOutput* output) : output_(output) {
    if (instance)
        throw kavoro::Exception("Global is a singleton class, cannot be instanciated more than once!");
    // Everything that can fail is made before the slot is taken, so that a failure leaves no
    // half-made model registered.
    excludes_ = std::make_unique<ExcludeContainer>();
    histories_ = std::make_unique<DriverHistories>(*this);
    exportGrid_ = std::make_unique<Grid>();
    simplifiedLogic_ = std::make_unique<SimplifiedLogic>();
    // Without running MPI nameType_ stays null, which the destructor takes as nothing to free.
    if (mpiRunning()) {
        nameType_ = std::make_unique<NameType>();
        didodave::checkMpi(MPI_Type_contiguous(kExchangedNameLength, MPI_CHAR, &nameType_->type),
                           "MPI_Type_contiguous", QStringLiteral("making the type of exchanged names"));
        // MPI accepts a derived type in communication only after it has been committed.
        didodave::checkMpi(MPI_Type_commit(&nameType_->type), "MPI_Type_commit",
                           QStringLiteral("making the type of exchanged names"));
    }
    values_.proppant.packingFraction = values_.maxPackingFraction;
    instance = this;
}

Global::~Global() {
    values_.guiAccess = false;
    // Empties the slot whichever model is in it; with another model already current,
    // setCurrentModel has to be called again afterwards.
    instance = nullptr;
    // The parts go in a fixed order, each step announced to the output sink; no part reads
    // another while it is released.
    reportStep(output_, IKernelOutput::ProgressBegin, QStringLiteral("Deleting Lattice"));
    lattice_.reset();
    reportStep(output_, IKernelOutput::ProgressBegin, QStringLiteral("Deleting Excludes"));
    excludes_.reset();
    excludeVector_.clear();
    reportStep(output_, IKernelOutput::ProgressBegin, QStringLiteral("Deleting Histories"));
    histories_.reset();
    clusterHistories_.reset();
    materials_.clear();
    reportStep(output_, IKernelOutput::ProgressBegin, QStringLiteral("Deleting Fluid Joint"));
    fluidNetwork_.reset();
    // The wellbore flow only borrows the clusters and joints: nothing of it reads them now.
    boreholes_.reset();
    clusterSums_.reset();
    if (subLattice_) {
        reportStep(output_, IKernelOutput::ProgressBegin, QStringLiteral("Deleting Sub-lattice"));
        subLattice_.reset();
    }
    // The export zones refer to the lattice's springs, which are gone: empty them last.
    exportGrid_.reset();
    reportStep(output_, IKernelOutput::ProgressEnd, QString());
    values_.guiAccess = true;
    // The type can be freed only while MPI runs; after MPI_Finalize the call would be an error, so
    // the handle is then simply dropped.
    if (nameType_ && mpiRunning()) MPI_Type_free(&nameType_->type);
}

// A sub-lattice that exists but is not active is reported as none, so callers need only the null
// test.
ISubLattice* Global::getSubLattice() const {
    return subLattice_ && subLattice_->active() ? subLattice_.get() : nullptr;
}

bool Global::subLatticeActive() const { return subLattice_ && subLattice_->active(); }

// ---- Operations that wait for the lattice ----

void Global::refuseWithoutLattice(const char* operation) {
    // Never returns, so callers use lattice_ straight after the call without a second test.
    throw kavoro::Exception("%1 needs the lattice: build the model first",
                            QString::fromLatin1(operation));
}

void Global::copyRunState(IGlobal* from, bool move) {
    auto* previous = dynamic_cast<Global*>(from);
    // The cast yields null for a null argument as well as for a model of another class; both end
    // here.
    if (!previous) throw kavoro::Exception("Global::takeRunState needs a model of the model driver");
    takeRunState(*previous, move);
}

void Global::setSimplifiedRelaxationFactor(const double& factor) { simplifiedLogic_->relaxationFactor = factor; }

double Global::fluidTimeStep() const { return fluidNetwork_ ? fluidNetwork_->fTimeStep() : 0.0; }

const IGrid* Global::getExportGrid() const { return exportGrid_.get(); }

void Global::resetExportGrid(ModelData* model) {
    exportGrid_->buildExportGrid(this, model);
    // The sub-lattice's grid is refilled with the main one, but only when both the grid and the
    // sub-lattice exist.
    if (subLatticeExportGrid_ && subLattice_) fillSubLatticeExportGrid(*subLatticeExportGrid_, *model);
}

const IHistoryContainer& Global::getHistoryContainer() const { return histories_->records(); }

// Copies the clock and the step values in every case. With takeHistories the history container is
// moved, which leaves previous with an empty one, and the simplified logic's settings are copied.
// Both go field by field, so a new field that must survive a rebuild has to be added here.
void Global::takeRunState(Global& previous, bool takeHistories) {
    const DriverValues& p = previous.values_;
    values_.stepCount = p.stepCount;
    values_.timeStep = p.timeStep;
    values_.simulationTime = p.simulationTime;
    values_.timeStepRatioSquared = p.timeStepRatioSquared;
    values_.mechanicalTimeStep = p.mechanicalTimeStep;
    values_.shearedVolume = p.shearedVolume;
    values_.fluidStepScale = p.fluidStepScale;
    if (!takeHistories) return;
    histories_->takeFrom(*previous.histories_);
    // The simplified logic's state: its parameter set and which of its stages are pumped.
    const SimplifiedLogic& logic = *previous.simplifiedLogic_;
    simplifiedLogic_->relaxationFactor = logic.relaxationFactor;
    simplifiedLogic_->maxRelativeUnbalanceVolume = logic.maxRelativeUnbalanceVolume;
    simplifiedLogic_->maxMechanicalSteps = logic.maxMechanicalSteps;
    simplifiedLogic_->fluidVelocityFactor = logic.fluidVelocityFactor;
    simplifiedLogic_->youngsModulus = logic.youngsModulus;
    simplifiedLogic_->carryStageFlags(logic);
}

// Asks the lattice for its critical step and, when that is positive, stores the result in the
// values and in the lattice. Throws without a lattice.
double Global::computeTimestep(bool unscaled) {
    if (!lattice_) refuseWithoutLattice("Global::updateTimestep");
    double dt = lattice_->computeCriticalTimestep(*this);
    // The margin below the stability limit, left out where the caller wants the bare limit.
    if (!unscaled) dt *= 1.08;
    // A NaN step fails this test too and is handled like a missing one.
    if (dt > 0.0) {
        values_.timeStep = dt;
        lattice_->setTimestep(dt);
        values_.mechanicalTimeStep = dt;
    } else {
        // A lattice without stiffness has no step; the step of the last cycle stays.
        values_.mechanicalTimeStep = 0.0;
        qDebug().noquote() << QStringLiteral(" cannot calculate timestep from lattice props\n");
    }
    // Returned as computed even when it was not stored, so a result that is not positive tells the
    // caller that no new step was set.
    return dt;
}

QString Global::resetPressure(bool imperial, bool byElevation, unsigned int filterMode, bool includeSprings,
                              const QString& jointSetName, const double& gradient, const double& pressure,
                              const double& elevation) {
    // No network means nothing to reset, and the empty string then reads like a run without
    // messages.
    if (!fluidNetwork_) return QString();
    const int filter = static_cast<int>(filterMode);
    QString message;
    // The network's two switches that would also set the springs' and the seams' own pore
    // pressures stay off: a reset between phases sets the fluid pressures only.
    if (byElevation)
        message = fluidNetwork_->applyPressureByElevation(imperial, pressure, gradient, elevation, filter, jointSetName,
                                                          includeSprings, false, false);
    else
        fluidNetwork_->applyUniformPressure(imperial, pressure, filter, jointSetName, includeSprings, false, false,
                                            message);
    // The clusters report the pressure their joints now hold.
    if (lattice_) lattice_->updateClusterPressures();
    return message;
}

// ---- Lattice ----

ILattice* Global::L() const { return lattice_.get(); }

// The model keeps ownership of the returned lattice. Pointers from an earlier call, and to
// anything in that lattice, are invalid from here on.
Lattice* Global::createLattice() {
    // The old lattice goes first so that its nodes are back in the pool before new ones come.
    lattice_.reset();
    lattice_ = std::make_unique<Lattice>(output_);
    return lattice_.get();
}

// Returns 1 for a point that must not be used, 0 otherwise. The exclusion list is asked first and
// may set flags; a point refused only by the box test gets none from that test. Points exactly on
// a box face are inside.
int Global::isExcluded(const DVect& point, quint64& flags, double tolerance, const void* ownerTag) const {
    if (excludes_ && excludes_->isExcluded(point, flags, tolerance, ownerTag)) return 1;
    const auto& b = values_.voronoiBox;
    // Written as "not inside" so that a NaN coordinate fails every comparison and is excluded.
    const bool inside = point.x() >= b[0] && point.x() <= b[1] && point.y() >= b[2] && point.y() <= b[3] &&
                        point.z() >= b[4] && point.z() <= b[5];
    return inside ? 0 : 1;
}

// ---- Values ----

double Global::getProppantDensity(bool imperial) const {
    // Once the wellbore flow exists its own proppant value is used, before that the value in the
    // driver's values.
    const double density = boreholes_ ? boreholes_->proppant.proppantDensity : values_.proppantDensity;
    return imperial ? units::RockDensity.toField(density) : density;
}

// A positive width set in the facade wins; without a facade or an MPI domain there is no ghost
// zone. Otherwise it is twice the longest spring. While that length is still 0 the resolution
// stands in: 0.5 m gives 1.0 m, or 1.5 m with Voronoi.
double Global::getGhostWidth() const {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade && facade->epsilon() > 0.0) return facade->epsilon();
    if (!facade || !facade->MPIDomain()) return 0.0;
    if (values_.maxSpringLength != 0.0) return 2.0 * values_.maxSpringLength;
    return getResolution() * (values_.useVoronoi ? 3.0 : 2.0);
}

double Global::getSubLatticeGhostWidth() const {
    const ModelData* model = lattice_ ? lattice_->modelData() : nullptr;
    // One longest spring, and zero without a lattice, without its description or with the subgrid
    // switched off. It is zero as well while no spring length has been recorded.
    return model && model->subgridActive ? values_.maxSpringLength : 0.0;
}

didodave::ShrinkMargins Global::shrinkMargins(double ghostWidth) const {
    const ModelData* model = lattice_ ? lattice_->modelData() : nullptr;
    didodave::ShrinkMargins margins;
    margins.ghost = ghostWidth;
    margins.subgridActive = model != nullptr && model->subgridActive;
    margins.subLattice = getSubLatticeGhostWidth();
    return margins;
}

// ---- Material table ----

void Global::buildMaterialTable(ModelData* model) {
    const auto& c = values_.latticeConstants;
    voduzavavedur::buildMaterialTable(materials_, *model, c[DriverValues::kAnisotropyBoundConstant],
                                      c[DriverValues::kPermeabilityCouplingConstant], output_);
}

// ---- Frames ----

void Global::modelToWorld(DVect& p, ModelData* model, bool apply) const {
    // The qualified name reaches the free function; the plain one would find this member.
    voduzavavedur::modelToWorld(p, *model, apply);
}

void Global::worldToModel(DVect& p, ModelData* model, bool apply) const {
    voduzavavedur::worldToModel(p, *model, apply);
}

// ---- Model box, rollers and resolution domains ----

void Global::addLinerResolutionDomains(ModelData* model, std::vector<ResolutionSpecification>& domains) const {
    for (const ZvBorehole& borehole : model->boreholes) {
        for (const Segment& segment : borehole.segments) {
            // Zero thickness or resolution means no liner to refine. A liner resolution that is
            // not finer than the model's adds nothing and is skipped; both are compared in the
            // description's unit.
            if (segment.linerThickness == 0.0 || segment.linerResolution == 0.0 ||
                !(segment.linerResolution < model->modelResolution))
                continue;
            const DVect along = segment.end() - segment.start();
            const double length = along.mag();
            // A segment of zero length gets a zero direction, which avoids a division by zero.
            const DVect direction = length > 0.0 ? along / length : DVect();
            ResolutionSpecification d;
            // The origin is copied unconverted, so the domain also has to carry the borehole's
            // coordinate flag set below.
            d.originEast = segment.startEast;
            d.originNorth = segment.startNorth;
            d.originUp = segment.startUp;
            d.dip = kavoro::Orientation3::getPlungeFromNorm(direction) * kDegreesPerRadian;
            d.dipDirection = kavoro::Orientation3::getAzimuthFromNorm(direction) * kDegreesPerRadian;
            // The borehole radius is in inches with field units; the domain wants feet.
            d.thickness = 2.0 * (model->useFieldUnits ? borehole.radius / 12.0 : borehole.radius);
            d.length = length;
            d.width = 360.0;
            d.shape = ResolutionSpecification::Cylinder;
            d.seamType = ResolutionSpecification::ClosedVolume;
            d.localResolution = segment.linerResolution;
            d.usesGlobalCoordinate = borehole.usesGlobalCoordinate;
            d.usesFlatJointModel = model->flatJointModelActive;
            if (model->flatJointModelActive) {
                d.flatJointRadiusMultiplier = model->flatJointRadiusMultiplier;
                d.flatJointContactPoints = model->flatJointContactPoints;
            } else {
                d.flatJointRadiusMultiplier = 0.5;
                d.flatJointContactPoints = 3;
            }
            d.name.clear();
            d.fromWellTrajectory = false;
            domains.push_back(d);
        }
    }
}

// Collects one roller region for each face of the model box. They are made with plain new and have
// no owner until the caller adds them to the exclusion list.
void Global::addBoundaryRollers(double length, double height, double width, bool rollerFarField, double bandWidth) {
    struct Face {
        int axis;
        double position;
        bool upper;
    };
    // The top and the upper x face lie at zero and y is centred, as in the model box: length 100,
    // height 40 and width 60 give x from -100 to 0, y from -30 to 30 and z from -40 to 0.
    const Face faces[] = {{0, -length, false},      {0, 0.0, true},        {1, -width / 2.0, false},
                          {1, width / 2.0, true},    {2, -height, false},   {2, 0.0, true}};
    for (const Face& f : faces)
        excludeVector_.push_back(new InfiniteRollerExclude(f.axis, f.position, bandWidth, f.upper,
                                                           values_.calibrationMode, rollerFarField));
}

// Sets the model, lattice and Voronoi boxes, then fills the exclusion list with rollers and finer
// domains. The list must exist. For model types other than the cube the boxes stay as they were
// and no rollers are made.
void Global::setUpModelBox(ModelData* model, std::vector<ResolutionSpecification>& domains) {
    values_.storedVector = DVect();
    values_.storedValue1 = 0.0;
    if (model->modelType == ModelData::CubeModel) {
        const double L = lengthMetres(*model, model->length);
        const double H = lengthMetres(*model, model->height);
        const double W = lengthMetres(*model, model->width);
        values_.modelBoxMin = DVect(-L, -W / 2.0, -H);
        values_.modelBoxMax = DVect(0.0, W / 2.0, 0.0);
        // 2 % of each dimension on every side keeps boundary nodes off the box faces.
        values_.latticeBoxMin = DVect(-1.02 * L, -0.52 * W, -1.02 * H);
        values_.latticeBoxMax = DVect(0.02 * L, 0.52 * W, 0.02 * H);
        // With length 100 and resolution 1 the lattice box runs in x from -102 to 2, and the
        // Voronoi box from -104 to 4; without Voronoi the two are equal.
        const double margin = model->useVoronoi ? 2.0 * resolutionMetres(*model) : 0.0;
        const DVect& lo = values_.latticeBoxMin;
        const DVect& hi = values_.latticeBoxMax;
        values_.voronoiBox = {lo.x() - margin, hi.x() + margin, lo.y() - margin,
                              hi.y() + margin, lo.z() - margin, hi.z() + margin};
        const std::size_t firstNew = excludeVector_.size();
        addBoundaryRollers(L, H, W, model->rollerFarFieldBoundary, getResolution());
        // Only the regions made here are linked: those of an earlier call are in the list already.
        for (std::size_t i = firstNew; i < excludeVector_.size(); ++i) excludes_->add(excludeVector_[i]);
    }
    // Puts the finest domains first and keeps the given order among equals, so the order in the
    // list is reproducible. The caller's vector is reordered.
    std::stable_sort(domains.begin(), domains.end(),
                     [](const ResolutionSpecification& a, const ResolutionSpecification& b) {
                         return a.localResolution < b.localResolution;
                     });
    for (const ResolutionSpecification& domain : domains) {
        if (!(domain.localResolution < model->modelResolution)) continue;
        // No region is made for some domains, hence the test; release() hands the ownership to the
        // list.
        if (std::unique_ptr<Exclude> region = createDomainExclude(*model, domain)) excludes_->add(region.release());
    }
}

// Starts from the smallest far-field stress and lowers it for seams with their own stress that
// contain a perforation cluster. With 30 MPa in the model, a seam of 25 holding a cluster and one
// of 20 without, the result is 25 MPa, stored in Pa.
void Global::findMinimumStressAtBoreholes(ModelData* model) {
    double smallest = smallestStress(*model, model->sigma1, model->sigma2, model->sigma3);
    for (const Seam* seam : model->seams) {
        if (!seam->getStressActive()) continue;
        const double own = smallestStress(*model, seam->getSigma1(), seam->getSigma2(), seam->getSigma3());
        // The cheap comparison comes first: a seam that cannot lower the minimum is spared the
        // geometric search through all clusters.
        if (own > smallest) continue;
        if (clusterInsideSeam(*model, *seam)) smallest = own;
    }
    values_.minPrincipalStress = smallest;
}

} // namespace voduzavavedur
