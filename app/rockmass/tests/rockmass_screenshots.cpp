// Writes PNG images of the rock-mass editors into the folder given as the first argument, each
// opened on a small model with records, in metric and in oil-field units.  Each image is
// checked to have its widget's size and more than one colour; the exit status says whether
// all of them passed.
#include "guitesting.h"
#include "setuptesting.h"

#include "addnestseamdlg.h"
#include "conductivitycurveitemdlg.h"
#include "conductivitycurvesdlg.h"
#include "propnamedlg.h"
#include "depletionspecdlg.h"
#include "editfluiddlg.h"
#include "editrockdlg.h"
#include "featuretab.h"
#include "fluiddlg.h"
#include "jointsetdlg.h"
#include "jointstatsinfo.h"
#include "resolutionspecdlg.h"
#include "rockdlg.h"
#include "seameditdlg.h"
#include "stressconductivitydlg.h"
#include "zvgui.h"

#include "modeldata/modeldata.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTabWidget>

#include <cstdio>

using namespace voduzavavedur;

namespace {

// Counts the images that failed the shared check. Nothing resets it, so a failure early in the run
// still gives a non-zero exit status at the end.
int failures = 0;

// Each image through the shared check; the widget is hidden again for the next one.
void shoot(QWidget* widget, const QString& folder, const QString& name) {
    // A failure is counted and the run goes on, so one bad editor does not hide the results of
    // those after it.
    if (!fraxotest::shoot(widget, folder, name)) ++failures;
    widget->hide();
}

// The seam tab with a plane, a closed triangle and a DXF seam added to the model's seams.
void shootSeamTable(ZvGui& page, QWidget* tab, ModelData& model, const QString& folder) {
    // The seam list takes the raw pointer; this function does not delete it. Appending puts the
    // triangle at index 1 and the DXF seam at index 2, behind the plane from takeAll, and
    // shootSeamDialogs names its pictures by those positions.
    auto* closed = new Seam;
    closed->setMaterial("Shale");
    closed->setSeamType(Seam::ClosedVolume);
    closed->setShape(Seam::Triangular);
    closed->setOrigin(kavoro::DVect(120, -40, 15));
    closed->setPoint1(kavoro::DVect(20, 0, 0));
    closed->setPoint2(kavoro::DVect(0, 30, 0));
    closed->setSpringModel(QStringLiteral("Flat Joint Model"));
    closed->setPressureActive(true);
    closed->setPressureType(5);
    closed->setConstantPressure(32.5);
    closed->setCarterLeakoffActive(true);
    model.seams.push_back(closed);
    auto* dxf = new SeamDXF;
    dxf->setMaterial("Shale");
    dxf->fileName = QStringLiteral("/data/faults.dxf");
    model.seams.push_back(dxf);
    setuptest::bringToFront(tab);
    // The seams went straight into the model, so the tab has to reload before the picture is
    // taken. The cast holds because takeAll passes an entry of its FeatureTab list.
    static_cast<FeatureTab*>(tab)->refresh();
    shoot(&page, folder, QStringLiteral("setup-seams"));
}

// The seam dialog on a plane seam, a closed triangle with pore pressure and a DXF seam.
void shootSeamDialogs(ModelData& model, bool fieldUnits, const QString& folder, const QString& units) {
    const char* names[] = {"seam-plane", "seam-closed-triangle", "seam-dxf"};
    // The second bound keeps a shorter seam list from being read past its end.
    for (int i = 0; i < 3 && i < static_cast<int>(model.seams.size()); ++i) {
        SeamEditDlg dialog(true, &model, i, fieldUnits, nullptr);
        shoot(&dialog, folder, QString::fromLatin1(names[i]) + units);
    }
}

// Builds one model in memory, shoots the set-up page first and then the dialogs, once per unit
// system. The order matters: shootSeamTable adds the second and third seams, and shootSeamDialogs
// would show just the plane if it ran before that.
int takeAll(const QString& folder) {
    QDir().mkpath(folder);
    ModelData model;
    // The records below name these distributions as text, so the spelling has to agree.
    model.distributions = {{1, "Gauss"}, {2, "Log-Normal"}, {3, "Uniform"}};
    RockProperty shale;
    shale.name = "Shale";
    shale.density = 2550;
    shale.youngsModulus = 2.5e10;
    shale.poissonsRatio = 0.27;
    shale.ucs = 95;
    shale.tensileStrength = 6e6;
    shale.permeability = 1e-19;
    shale.porosity = 4;
    shale.spatialVariabilityDistribution = QStringLiteral("Gauss");
    shale.anisotropyActive = true;
    shale.anisotropyDipAngle = 10;
    shale.anisotropyDipDirection = 90;
    shale.anisotropyYoungsModulus = 1.5e10;
    shale.anisotropyTensileStrength = 3e6;
    shale.permeabilityK1[0] = 1e-18;
    shale.permeabilityK3[0] = 1e-20;
    model.rockProperties[shale.name] = shale;
    // Starts as a full copy of the shale, so the anisotropy values stay filled in while the switch
    // is off.
    RockProperty sandstone = shale;
    sandstone.name = "Sandstone";
    sandstone.anisotropyActive = false;
    sandstone.density = 2650;
    model.rockProperties[sandstone.name] = sandstone;
    FluidProperty water;
    water.name = "Water";
    water.density = 1000;
    water.bulkModulus = 2.2e9;
    model.fluidProperties[water.name] = water;
    FluidProperty gel;
    gel.name = "Linear gel";
    gel.density = 1020;
    gel.bulkModulus = 2e9;
    gel.newtonian = false;
    gel.flowBehaviorIndex = 0.55;
    gel.flowConsistencyIndex = 0.8;
    gel.upperBoundViscosity = 1;
    model.fluidProperties[gel.name] = gel;

    // The two joint sets below carry the second and third of these texts as their descriptions,
    // letter for letter.
    model.jointConditions = {"Very weak (0.01)", "Weak= (0.10)", "Strong (1.00)"};
    // The statistical set is index 0 and the DXF set index 1; the joint-set dialogs further down
    // are opened by these positions.
    auto* joints = new JointSetStat;
    joints->description = "Weak= (0.10)";
    joints->referencePoint = kavoro::DVect(10, -5, 2);
    joints->dipAngle = Distribution(60, 5, "Gauss");
    joints->dipDirection = Distribution(135, 10, "Gauss");
    joints->spacing = Distribution(2.5, 0.5, "Uniform");
    joints->aperture = Distribution(0.0001, 0, "Gauss");
    joints->normalStiffness = 10;
    joints->shearStiffness = 4;
    joints->number = 5;
    model.jointSets.push_back(joints);
    auto* dxf = new JointSetDXF;
    dxf->filename = QStringLiteral("faults.dxf");
    dxf->description = "Strong (1.00)";
    model.jointSets.push_back(dxf);
    auto* seam = new Seam;
    seam->setMaterial("Shale");
    model.seams.push_back(seam);
    DepletionSpecification depleted;
    depleted.name = QStringLiteral("1");
    // Agrees with the seam pushed just above, which is first in the list and made of Shale.
    depleted.layerName = QStringLiteral("1-Shale");
    depleted.radius1 = 50;
    depleted.radius2 = 150;
    depleted.pressureDrop = 2.5;
    model.depletionSpecifications.push_back(depleted);
    ConductivityCurve low;
    low.concentration = 0.49;
    low.points = {{0, 8.11e-13}, {3.4, 6.92e-13}, {6.9, 5.4e-13}};
    // Copies the three points as well, so it has to follow the filling of low.points; just the
    // concentration differs.
    ConductivityCurve high = low;
    high.concentration = 0.98;
    model.conductivityCurves[QStringLiteral("Ceramic 30/50")] = {low, high};
    model.conductivityCurves[QStringLiteral("Sand 40/70")] = {low};
    model.modelResolution = 20;
    ResolutionSpecification fine;
    fine.name = QStringLiteral("Near well");
    fine.seamType = ResolutionSpecification::ClosedVolume;
    fine.length = 40;
    fine.width = 20;
    fine.thickness = 10;
    fine.localResolution = 5;
    model.resolutionSpecifications.push_back(fine);
    // Takes over the sizes and the local resolution of the first domain, then changes the name,
    // the type and the dip.
    ResolutionSpecification plane = fine;
    plane.name = QStringLiteral("Seam plane");
    plane.seamType = ResolutionSpecification::InfinitePlane;
    plane.dip = 10;
    model.resolutionSpecifications.push_back(plane);

    {
        // The page lives in this block, so it is destroyed before the dialogs open on the same
        // model.
        ZvGui page(&model, {}, nullptr);
        // The tabs are used by position: 0 joint sets, 1 depletion, 2 resolution, 3 seams. A
        // changed order would put the wrong tab under a picture's name.
        const QList<FeatureTab*> tabs = installRockMassTabs(&page, &model, {});
        page.resize(560, 900);
        setuptest::bringToFront(tabs[0]);
        shoot(&page, folder, QStringLiteral("setup-joint-sets"));
        setuptest::bringToFront(tabs[1]);
        shoot(&page, folder, QStringLiteral("setup-depletion-domains"));
        setuptest::bringToFront(tabs[2]);
        shoot(&page, folder, QStringLiteral("setup-resolution-domains"));
        // Comes last on the page because it adds seams to the model; the pictures before it are
        // taken with the single plane.
        shootSeamTable(page, tabs[3], model, folder);
    }
    {
        JointStatsInfo dialog(&model, nullptr);
        dialog.setJoint(3, QString(), 0, 0, 0, 0, 0);
        shoot(&dialog, folder, QStringLiteral("joint-strength"));
    }
    // The suffix goes into the file names, so the second pass does not overwrite the pictures of
    // the first.
    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        // Switches the model before the dialogs of this pass are built, so that it agrees with the
        // flag they receive.
        setuptest::showInUnits(model, fieldUnits);
        {
            EditRockDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("rock-materials") + units);
        }
        {
            // The subscript would insert a blank record for a name that is not there, so the key
            // must be one stored above.
            RockDlg dialog(&model, 0, &model.rockProperties["Shale"], fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("rock-material") + units);
        }
        {
            EditFluidDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("fluids") + units);
        }
        {
            FluidDlg dialog(&model, 0, &model.fluidProperties["Linear gel"], fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("fluid") + units);
        }
        {
            JointsetDlg dialog(true, &model, 0, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("joint-set") + units);
        }
        {
            JointsetDlg dialog(true, &model, 1, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("joint-set-dxf") + units);
        }
        {
            ConductivityCurvesDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("conductivity-curves") + units);
        }
        // This dialog takes no unit flag, so one picture without a suffix is enough.
        if (!fieldUnits) {
            PropNameDlg dialog(QStringLiteral("Ceramic 30/50"), nullptr);
            shoot(&dialog, folder, QStringLiteral("proppant-name"));
        }
        {
            // The dialog gets a pointer to a local copy, made afresh in each pass, so low keeps
            // its values.
            ConductivityCurve copy = low;
            ConductivityCurveItemDlg dialog(QStringLiteral("Ceramic 30/50"), true, &model, &copy, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("conductivity-curve") + units);
        }
        {
            QPair<double, double> point(3.4, 6.92e-13);
            StressConductivityDlg dialog(&point, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("stress-conductivity-point") + units);
        }
        {
            ResolutionSpecDlg dialog(true, &model, 0, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("resolution-domain") + units);
        }
        {
            AddNestSeamDlg dialog(fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("nested-domains") + units);
        }
        {
            DepletionSpecDlg dialog(true, &model, 0, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("depletion-domain") + units);
        }
        // Uses the three seams left by the page block, which makes six pictures over the two
        // passes.
        shootSeamDialogs(model, fieldUnits, folder, units);
    }
    // The loop ends in field units; this puts metric back before the function returns.
    setuptest::showInUnits(model, false);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Read before argc and argv are handed on, so it is the first argument as it was typed.
    // Without one, the images go to a folder relative to the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    return setuptest::runWithApplication(argc, argv, [&] { return takeAll(folder); });
}
