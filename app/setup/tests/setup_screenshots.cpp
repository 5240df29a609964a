// Writes PNG images of the set-up editors into the folder given as the first argument, each
// opened on a small model with records, in metric and in oil-field units.  Each image is
// checked to have its widget's size and more than one colour; the exit status says whether
// all of them passed.
#include "setuptesting.h"

#include "clusterdesigndlg.h"
#include "editclusterdesigndlg.h"
#include "editpumpingscheduledlg.h"
#include "pumpingscheduledlg.h"
#include "pumpingscheduleitemdlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include "datafile/datafileload.h"
#include "studies/batchsimulation.h"

#include "modeldata/modeldata.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <cstdio>

using namespace voduzavavedur;

namespace {

int failures = 0;

void shoot(QWidget* widget, const QString& folder, const QString& name) {
    widget->show();
    widget->raise();
    widget->activateWindow();
    setuptest::waitFor([] { return false; }, 200);
    const QPixmap pixmap = widget->grab();
    const QImage image = pixmap.toImage();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    QStringList problems;
    if (!image.save(file)) problems << QStringLiteral("not written");
    const QSize expected = widget->size() * pixmap.devicePixelRatio();
    if (image.size() != expected) problems << QStringLiteral("size differs from the widget's");
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 2; x += 3) colours.insert(image.pixel(x, y));
    if (colours.size() < 2) problems << QStringLiteral("a single colour");
    if (problems.isEmpty()) {
        std::printf("%s: %dx%d\n", qPrintable(file), image.width(), image.height());
    } else {
        ++failures;
        std::printf("%s: FAILED (%s)\n", qPrintable(file), qPrintable(problems.join(QStringLiteral(", "))));
    }
    widget->hide();
}

int takeAll(const QString& folder) {
    QDir().mkpath(folder);
    ModelData model;
    for (const char* fluid : {"Water", "Slickwater"}) model.fluidProperties[fluid].name = fluid;
    model.rockProperties["Sand 40/70"].name = "Sand 40/70";
    model.proppantSettings.particleDensity = 2650;
    PumpingSchedule schedule;
    schedule.name = QStringLiteral("Stage ramp");
    schedule.fluidType = QStringLiteral("Slickwater");
    for (int i = 0; i < 4; ++i) {
        InjectionRate r;
        r.finishTime = 300 + 60 * i;
        r.initialRate = r.finalRate = 0.1 + 0.02 * i;
        r.initialProppantConcentration = 60.0 * i;
        r.finalProppantConcentration = 60.0 * (i + 1);
        r.fluidType = QStringLiteral("Slickwater");
        r.proppantType = QStringLiteral("Sand 40/70");
        r.proppantSize = QStringLiteral("40/70");
        schedule.rows.push_back(r);
    }
    model.pumpingSchedules["Stage ramp"] = schedule;
    PumpingSchedule pad = schedule;
    pad.name = QStringLiteral("Pad");
    pad.rows.resize(1);
    model.pumpingSchedules["Pad"] = pad;

    model.jointConditions = {"Very weak (0.01)", "Weak= (0.10)", "Strong (1.00)"};
    ClusterDesign perforated;
    perforated.name = "Perforated 6 spf";
    perforated.cluster.shape = 1;
    perforated.cluster.radius = 0.5;
    perforated.cluster.cylinderLength = 1.2;
    perforated.cluster.pressureLossActive = true;
    perforated.cluster.perforationCount = 6;
    perforated.installPressureHistory = true;
    perforated.installVolumeHistory = true;
    perforated.joint.aperture = Distribution(0.0001, 0, QString());
    model.clusterDesigns[perforated.name] = perforated;
    ClusterDesign plain;
    plain.name = "Open sphere";
    plain.cluster.radius = 0.25;
    model.clusterDesigns[plain.name] = plain;

    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        {
            EditPumpingScheduleDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("pumping-schedule-items") + units);
        }
        {
            PumpingScheduleDlg dialog(&model, true, &model.pumpingSchedules["Stage ramp"], fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("pumping-schedule") + units);
        }
        {
            InjectionRate r = schedule.rows[2];
            PumpingScheduleItemDlg dialog(&model, true, &r, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("pumping-schedule-row") + units);
        }
        {
            EditClusterDesignDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("cluster-design-items") + units);
        }
        {
            ClusterDesign design = perforated;
            ClusterDesignDlg dialog(&model, true, &design, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("cluster-design") + units);
        }
    }
    // The set-up page on a dataset read from a file, each tab in both unit systems.
    ModelData cube;
    BatchSimulation batch;
    if (loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &cube, batch, nullptr).failed()) {
        ++failures;
        std::printf("smallcube.xml: FAILED (not read)\n");
        return 1;
    }
    cube.userNotes = QStringLiteral("Small cube for the set-up page.");
    cube.proppantSettings.conductivityVsStress = {{1e-11, 5}, {6e-12, 20}, {2e-12, 40}};
    cube.proppantSettings.settlingVelocityVsConcentration = {{1, 0}, {0.6, 0.2}, {0.2, 0.4}};
    cube.proppantSettings.particleDensity = 2650;
    cube.proppantSettings.particleDiameter = 0.3;
    cube.rollerFarFieldBoundary = true;
    cube.fluidSettings.boundaryPressureActive[FluidSettings::Top] = true;
    cube.fluidSettings.boundaryPressure[FluidSettings::Top] = 12.5e6;
    cube.fluidSettings.uniformPressure = 10e6;
    ZvGui page(&cube, {QStringLiteral("Default Model"), QStringLiteral("Flat Joint Model")}, nullptr);
    page.resize(460, 760);
    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        if (page.form().useFieldUnitsChk->isChecked() != fieldUnits) page.form().useFieldUnitsChk->click();
        page.form().mainTab->setCurrentIndex(0);
        page.form().rockMainTab->setCurrentIndex(0);
        shoot(&page, folder, QStringLiteral("setup-page-main-rock-geometry") + units);
        page.form().rockMainTab->setCurrentIndex(1);
        shoot(&page, folder, QStringLiteral("setup-page-main-rock-stress") + units);
        page.form().mainTab->setCurrentWidget(page.form().tabFeatures);
        page.form().tabWidgetFeatures->setCurrentWidget(page.form().tabFluid);
        shoot(&page, folder, QStringLiteral("setup-page-features-fluid") + units);
        page.form().tabWidgetFeatures->setCurrentWidget(page.form().tabPropant);
        shoot(&page, folder, QStringLiteral("setup-page-features-proppant") + units);
        page.form().mainTab->setCurrentWidget(page.form().tabSolution);
        shoot(&page, folder, QStringLiteral("setup-page-solution-mechanical") + units);
    }
    page.form().mainTab->setCurrentWidget(page.form().fileInfoTab);
    shoot(&page, folder, QStringLiteral("setup-page-info"));
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    return setuptest::runWithApplication(argc, argv, [&] { return takeAll(folder); });
}
