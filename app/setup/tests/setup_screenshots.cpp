// Writes PNG images of the set-up editors into the folder given as the first argument, each
// opened on a small model with records, in metric and in oil-field units.  Each image is
// checked to have its widget's size and more than one colour; the exit status says whether
// all of them passed.
#include "setuptesting.h"

#include "clusterdesigndlg.h"
#include "clusterdlg.h"
#include "injectionratedlg.h"
#include "modeldata/jointsets.h"
#include "zvboreholedlg.h"
#include "zvboreholesegmentdlg.h"
#include "editclusterdesigndlg.h"
#include "editpumpingscheduledlg.h"
#include "editresourcestagedlg.h"
#include "stagedesigndlg.h"
#include "pumpingscheduledlg.h"
#include "pumpingscheduleitemdlg.h"
#include "ui_zvgui.h"
#include "wellbuilddlg.h"
#include "wellgeometrydlg.h"
#include "columnrolewidgets.h"
#include "wellgeometryimportdlg.h"
#include "ui_wellgeometryimportdlg.h"
#include "wellgeometrysegmentdlg.h"
#include "wellstagedesigndlg.h"
#include "zvgui.h"
#include "featuretab.h"
#include "historydlg.h"
#include "injectionsequencedlg.h"
#include "pumpingscheduleimportdlg.h"
#include "simsequencedlg.h"
#include "simsequenceitems.h"
#include "ui_pumpingscheduleimportdlg.h"

#include "datafile/datafileload.h"
#include "studies/batchsimulation.h"

#include "modeldata/modeldata.h"

#include <QDir>

#include <cstdio>

using namespace voduzavavedur;

namespace {

// Shared by the three functions that take images, so a bad image is counted and the run goes on to
// the next one. takeAll turns the total into the exit status.
int failures = 0;

// Counts a failed image instead of stopping, then hides the widget whatever the result, so a page
// that is shot several times starts each shot hidden. The inner call needs its namespace: without
// it this function would call itself.
void shoot(QWidget* widget, const QString& folder, const QString& name) {
    if (!fraxotest::shoot(widget, folder, name)) ++failures;
    widget->hide();
}

// The simulation-sequence, history and schedule-import editors on the model of the other
// images, with a borehole, sequences, templates and histories added.
void takeSequenceShots(ModelData& model, const QString& folder) {
    // All records added here stay in the caller's model, so the editors that takeAll opens
    // afterwards work on them too. The names must agree across records: the phases below find
    // their target by the borehole name "Lateral1" and the stage names.
    ZvBorehole well;
    well.name = QStringLiteral("Lateral1");
    well.segments.resize(2);
    well.segments[0].setEnds({0, 0, -1500}, {300, 0, -1500});
    well.segments[0].clusters.resize(3);
    for (int i = 0; i < 3; ++i) well.segments[0].clusters[static_cast<std::size_t>(i)].stageName = QStringLiteral("Stage 1");
    // The first segment carries its stage name on its clusters, while this one carries it on the
    // segment itself. It begins at x = 300, where the first segment ends, so the borehole has no
    // gap.
    well.segments[1].type = Segment::PerforationTunnels;
    well.segments[1].setEnds({300, 0, -1500}, {302, 0, -1500});
    well.segments[1].stageName = QStringLiteral("Stage 2");
    model.boreholes.push_back(well);
    ResolutionSpecification domain;
    domain.name = QStringLiteral("Stage 1 domain");
    domain.localResolution = 25;
    model.resolutionSpecifications = {domain};
    InjectionSequence pad;
    pad.pumpingSchedule = QStringLiteral("Pad");
    pad.pumpingTime = 300;
    pad.fluidType = QStringLiteral("Slickwater");
    pad.wellStages = {{"Lateral1", "Stage 1"}};
    // Starting from a copy keeps the pad's fluid. The ramp starts at 300, when the pad's 300 of
    // pumping ends. Its 1560 is the sum of the finishTime values of the four "Stage ramp" rows
    // built in takeAll: 300 + 360 + 420 + 480.
    InjectionSequence ramp = pad;
    ramp.pumpingSchedule = QStringLiteral("Stage ramp");
    ramp.startTime = 300;
    ramp.pumpingTime = 1560;
    ramp.toughnessDominatedRegime = true;
    ramp.addPluggingBalls = true;
    ramp.pluggingBallCount = 20;
    ramp.wellStages = {{"Lateral1", "Stage 1"}, {"Lateral1", "Stage 2"}};
    SimSequence sequence;
    sequence.description = QStringLiteral("Stage 1");
    sequence.phases = {pad, ramp};
    sequence.equilibrateTime = 60;
    sequence.resolutionSpecifications = model.resolutionSpecifications;
    sequence.relaxationGridFactor = 2;
    // Two copies of one sequence; the second is then renamed and has its resolution group switched
    // off, so the model holds both states of that flag.
    model.simSequences = {sequence, sequence};
    model.simSequences[1].description = QStringLiteral("Stage 2");
    model.simSequences[1].resolutionGroupActive = false;
    SimSequence templ = sequence;
    templ.description = QStringLiteral("Two-step ramp");
    // The template keeps the phases but names no borehole stage. It is a separate copy, so the two
    // sequences in the model keep their well stages.
    for (auto& p : templ.phases) p.wellStages.clear();
    // The description doubles as the key, and the lookups below use the same string. With a key
    // that is not in the table, value() would give a default-built sequence, and taking phase 1
    // from it would go out of range.
    model.simSequenceTable.insert(templ.description, templ);
    History pressure;
    pressure.type = History::ClusterPressure;
    pressure.clusterIndex = QStringLiteral("1-1-2");
    History inflow;
    inflow.type = History::TotalInflow;
    inflow.name = QStringLiteral("Q");
    model.histories = {pressure, inflow};

    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        // Converts the model in place and therefore comes before any record is copied out of it: a
        // copy taken earlier would miss whatever the conversion changes.
        setuptest::showInUnits(model, fieldUnits);
        {
            // The dialog works on a copy, so what it writes into the record does not reach the
            // sequence in the model. The enclosing block destroys the dialog before the next one
            // is opened.
            SimSequence record = model.simSequences[0];
            SimSequenceDlg dialog(true, fieldUnits, &model, &record, nullptr);
            shoot(&dialog, folder, QStringLiteral("simulation-sequence") + units);
        }
        {
            SimSequence record = model.simSequenceTable.value(templ.description);
            SimSequenceResourceDlg dialog(true, fieldUnits, &model, &record, nullptr);
            shoot(&dialog, folder, QStringLiteral("simulation-sequence-template") + units);
        }
        {
            SimSeqResourcesItemsDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("simulation-sequence-template-items") + units);
        }
        {
            InjectionSequence record = model.simSequences[0].phases[1];
            // The 300 repeats the startTime given to this phase above, so the two have to be
            // changed together.
            InjectionSequenceDlg dialog(true, &model, &record, 300, nullptr);
            shoot(&dialog, folder, QStringLiteral("injection-phase") + units);
        }
        {
            InjectionSequence record = model.simSequenceTable.value(templ.description).phases[1];
            PumpingSchedule2SimSeqDlg dialog(true, &model, &record, 300, nullptr);
            shoot(&dialog, folder, QStringLiteral("injection-phase-template") + units);
        }
    }
    // Back to metric for the images that are taken once. It also hands the model back to takeAll
    // in the units in which it was received.
    setuptest::showInUnits(model, false);
    {
        InjectionSequenceWellStageDlg dialog(true, &model, QStringLiteral("Lateral1"), QStringLiteral("Stage 2"), nullptr);
        shoot(&dialog, folder, QStringLiteral("injection-phase-well-stage"));
    }
    {
        SimSequence target;
        SimSequenceSelectionDlg dialog(&model, &target, nullptr);
        shoot(&dialog, folder, QStringLiteral("simulation-sequence-template-choice"));
    }
    {
        HistoryDlg dialog(true, &model, 0, nullptr);
        shoot(&dialog, folder, QStringLiteral("history"));
    }
    {
        // The previous dialog opens history 0, the cluster pressure; -1 is the index of no history
        // in the list, for the image of a new entry.
        HistoryDlg dialog(true, &model, -1, nullptr);
        shoot(&dialog, folder, QStringLiteral("history-new"));
    }
    {
        // Roles placed and a schedule pasted, as the user sees it before Save.
        PumpingSchedule record;
        PumpingScheduleImportDlg dialog(&model, &record, false, nullptr);
        auto& f = dialog.form();
        // The order of the labels has to follow the columns of the text pasted below: time,
        // initial rate, final rate, skipped, final proppant concentration, fluid.
        for (DragLabel* label : {f.pumpingTimeLbl, f.initialRateLbl, f.finalRateLbl, f.skipLbl, f.proppantConcEndLbl, f.fluidTypelLbl})
            f.pumpingScheduleTableView->dropRole(label);
        dialog.pasteText(QStringLiteral("300,0.1,0.1,1,0,Slickwater\n600,0.1,0.15,2,120,Slickwater\n900,0.15,0.15,3,240,Gel\n"));
        f.nameEdt->setText(QStringLiteral("Imported ramp"));
        shoot(&dialog, folder, QStringLiteral("pumping-schedule-import"));
    }
    {
        ZvGui page(&model, {QStringLiteral("Default Model")}, nullptr);
        page.resize(460, 500);
        // The outer tab is chosen first and then the tab inside it, since an inner page can be
        // seen only while the outer page that holds it is in front.
        page.form().mainTab->setCurrentWidget(page.form().tabClusters);
        page.form().tabBoreholeWidget->setCurrentWidget(page.form().simulationSequenceTab);
        shoot(&page, folder, QStringLiteral("setup-page-hydraulic-fracturing-sim-sequence"));
        page.form().mainTab->setCurrentWidget(page.form().tabHistory);
        shoot(&page, folder, QStringLiteral("setup-page-history"));
    }
}

// The borehole editors on a model with two boreholes: the page's borehole tab, the borehole
// dialog with its segment and schedule tables, a segment of each type, a cluster and a
// schedule row.
void takeBoreholes(const QString& folder) {
    // A model of its own, separate from the one takeAll builds, so these boreholes do not show up
    // in the other images.
    ModelData model;
    model.modelResolution = 25;
    // The ids 3 and 8 differ from the list positions 0 and 1. The clusters below include the
    // second set by its id, 8, so changing an id here means changing that list as well.
    for (int id : {3, 8}) {
        auto* set = new JointSetStat;
        set->itemId = id;
        set->description = "Weak= (0.10)";
        set->label = QStringLiteral("Natural %1").arg(id);
        set->referencePoint = kavoro::DVect(10.0 * id, -5.0, -1520.0);
        model.jointSets.push_back(set);
    }
    ZvBorehole well;
    well.name = QStringLiteral("Well_A");
    well.radius = 0.1;
    well.pressure = 0;
    Segment casing;
    casing.setEnds({0, 0, -1500}, {0, 0, -1750});
    casing.linerThickness = 0.012;
    casing.linerInstallCement = true;
    casing.linerCementThickness = 0.03;
    casing.measuredDepth = 1500;
    // The conditions on d give three different clusters. At 60: Stage 1, initialization type 0,
    // shape 0. At 120: Stage 1, type 2, shape 0. At 180: Stage 2, type 2, shape 1.
    for (double d : {60.0, 120.0, 180.0}) {
        Cluster c;
        c.distanceFromSegmentStart = d;
        // Has to agree with the segment, which runs straight down from -1500: the cluster at
        // distance 120 lies at -1620. Moving the casing's start means changing this line too.
        c.originUp = -1500 - d;
        c.radius = 0.5;
        c.stageName = d < 150 ? QStringLiteral("Stage 1") : QStringLiteral("Stage 2");
        c.initializationType = d < 100 ? 0 : 2;
        c.shape = d > 150 ? 1 : 0;
        c.cylinderLength = 1.2;
        c.selectFluidNodes = true;
        c.jointSetIncludeList = {8};
        c.cyclicTable = {{0, 3.5e7}, {600, 4.0e7}, {1200, 3.8e7}};
        casing.clusters.push_back(c);
    }
    Segment tunnels;
    // Each segment starts at the end point of the one before: the tunnels at -1750 below the
    // casing, the open hole at (120, 0, -1800).
    tunnels.setEnds({0, 0, -1750}, {120, 0, -1800});
    tunnels.type = 2;
    tunnels.stageName = QStringLiteral("Stage 3");
    tunnels.tunnelsPerLength = 4;
    tunnels.tunnelLength = 0.6;
    tunnels.tunnelRadius = 0.015;
    tunnels.tunnelPhasing = 60;
    tunnels.vorstalActive = true;
    tunnels.vorstalCentralTunnelDistance = 0.4;
    tunnels.vorstalAngle = 30;
    Segment openHole;
    openHole.setEnds({120, 0, -1800}, {300, 0, -1810});
    openHole.type = 1;
    openHole.stageName = QStringLiteral("Stage 4");
    openHole.openHoleTopRadius = 0.09;
    openHole.openHoleBottomRadius = 0.08;
    // The loop that opens the segment dialogs pairs this order with a list of image names, so a
    // segment added or moved here must be added or moved there.
    well.segments = {casing, tunnels, openHole};
    // The rows follow each other without a gap, one for each of the stages 1 to 3. For i = 1 the
    // row is Stage 2, from 900 to 1800, at a rate of 0.12 and a final concentration of 120.
    for (int i = 0; i < 3; ++i) {
        InjectionRate r;
        r.stageName = QStringLiteral("Stage %1").arg(i + 1);
        r.startTime = 900.0 * i;
        r.finishTime = 900.0 * (i + 1);
        r.initialRate = r.finalRate = 0.1 + 0.02 * i;
        r.finalProppantConcentration = 120.0 * i;
        well.injectionRates.push_back(r);
    }
    model.boreholes.push_back(well);
    // The second borehole shows the simpler case: one constant rate instead of a schedule, and
    // just the casing, since the resize drops the tunnels and the open hole.
    ZvBorehole second = well;
    second.name = QStringLiteral("Well_B");
    second.injectionRates.clear();
    second.injectionRate = 0.12;
    second.segments.resize(1);
    model.boreholes.push_back(second);

    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        setuptest::showInUnits(model, fieldUnits);
        // A reference into the model, so it shows the values just converted. It stays valid
        // because no borehole is added to the list while it is in use.
        ZvBorehole& shown = model.boreholes[0];
        {
            ZvBoreholeDlg dialog(true, &model, 0, fieldUnits, nullptr, RunningModelLink{});
            shoot(&dialog, folder, QStringLiteral("borehole") + units);
        }
        // Image names by segment position; they must stay in the order in which well.segments was
        // filled.
        const char* kinds[] = {"borehole-segment-casing", "borehole-segment-tunnels", "borehole-segment-open-hole"};
        for (int i = 0; i < 3; ++i) {
            Segment s = shown.segments[static_cast<size_t>(i)];
            // The segment is a copy, but the radius is passed as the address of the model's own
            // value, so a change the dialog made through that pointer would carry over into the
            // later images.
            ZvBoreholeSegmentDlg dialog(true, &model, &s, &shown.radius, fieldUnits, nullptr);
            shoot(&dialog, folder, QString::fromLatin1(kinds[i]) + units);
        }
        {
            Segment s = shown.segments[0];
            ClusterDlg dialog(true, &model, 0, &s, &shown.radius, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("borehole-cluster") + units);
        }
        {
            // The middle row, Stage 2 from 900 to 1800, whose initial rate and final concentration
            // both differ from zero.
            InjectionRate r = shown.injectionRates[1];
            InjectionRateDlg dialog(true, &shown, &r, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("borehole-injection-rate") + units);
        }
    }
    setuptest::showInUnits(model, false);
    ZvGui page(&model, {QStringLiteral("Default Model")}, nullptr);
    page.resize(460, 760);
    page.form().mainTab->setCurrentWidget(page.form().tabClusters);
    page.form().tabBoreholeWidget->setCurrentWidget(page.form().boreholesTab);
    shoot(&page, folder, QStringLiteral("setup-page-hydraulic-fracturing-borehole"));
}

// Runs in an order that matters: the folder first, then the boreholes on their own model, then a
// model of designs and schedules for the sequence images and the single editors, and last the
// whole page on a loaded dataset that borrows some of those designs. Returns 0 when no failure was
// counted and 1 otherwise.
int takeAll(const QString& folder) {
    // Creates missing parent folders as well and accepts a folder that already exists, so a
    // repeated run can write to the same place.
    QDir().mkpath(folder);
    takeBoreholes(folder);
    ModelData model;
    // Key and name are the same string. The schedules and phases refer to a fluid by that name, so
    // renaming one here means renaming it there.
    for (const char* fluid : {"Water", "Slickwater"}) model.fluidProperties[fluid].name = fluid;
    model.rockProperties["Sand 40/70"].name = "Sand 40/70";
    model.proppantSettings.particleDensity = 2650;
    PumpingSchedule schedule;
    schedule.name = QStringLiteral("Stage ramp");
    schedule.fluidType = QStringLiteral("Slickwater");
    // Each row takes up the concentration at which the previous one ended. For i = 2: finish time
    // 420, rate 0.14, concentration from 120 to 180.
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
    // Keeps just the first row, whose finish time of 300 matches the pumping time of the pad phase
    // in takeSequenceShots.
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

    // Two stage designs and a lateral with three stations and two stages.
    for (const char* name : {"Two clusters", "Three clusters"}) {
        StageDesign sd;
        sd.name = name;
        // Tells the two names apart by their second letter: "Two clusters" has a w there and gets
        // 2, "Three clusters" has an h and gets 3. A further name would also get 3 unless it
        // starts with "Tw".
        sd.clusterCount = name[0] == 'T' && name[1] == 'w' ? 2 : 3;
        sd.clusterSpacing = 15.0;
        // Stage designs refer to a cluster design by name, so this one is stored in the model
        // before the stage designs that use it.
        sd.clusterDesignName = perforated.name;
        sd.resolutionDomain.localResolution = 25.0;
        sd.resolutionDomain.length = 60.0;
        sd.resolutionDomain.thickness = 8.0;
        model.stageDesigns.insert(QString::fromLatin1(name), sd);
    }
    WellGeometry lateral;
    lateral.name = "Lateral1";
    lateral.radius = 0.1;
    lateral.locationEast = 120.5;
    lateral.locationNorth = -40;
    lateral.locationTop = -1500;
    // A path straight down to 250 and then level to the east. At measured depth 600 the
    // inclination is 90, the vertical depth stays 250 and the easting is 600 - 250 = 350.
    for (double md : {0.0, 250.0, 600.0}) {
        TvdMdSegment station;
        station.measuredDepth = md;
        station.inclination = md > 0 ? 90 : 0;
        station.azimuth = 90;
        station.trueVerticalDepth = md > 0 ? 250 : 0;
        station.easting = md > 0 ? md - 250 : 0;
        lateral.segments.push_back(station);
    }
    // Both depths, 300 and 450, lie on the level part between 250 and 600. The design names must
    // match the keys of the stage designs inserted above.
    lateral.stages = {StageMeasureDepth{QStringLiteral("Stage 1"), QStringLiteral("Three clusters"), 300.0},
                      StageMeasureDepth{QStringLiteral("Stage 2"), QStringLiteral("Two clusters"), 450.0}};
    model.wellGeometries[lateral.name] = lateral;
    // Comes after the schedules and fluids are in the model, because the phases it builds refer to
    // them by name.
    takeSequenceShots(model, folder);

    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        setuptest::showInUnits(model, fieldUnits);
        {
            EditResourceStageDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("stage-design-items") + units);
        }
        {
            StageDesign design = model.stageDesigns.value(QStringLiteral("Three clusters"));
            StageDesignDlg dialog(&model, &model.stageDesigns, &design, fieldUnits, true, nullptr);
            shoot(&dialog, folder, QStringLiteral("stage-design") + units);
        }
        {
            WellGeometry record = lateral;
            WellGeometryDlg dialog(&model, true, &record, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("well-trajectory") + units);
        }
        {
            // Roles placed and a survey pasted, as the user sees it before Save.
            WellGeometry record;
            WellGeometryImportDlg dialog(&model, &record, fieldUnits, nullptr);
            auto& f = dialog.form();
            for (DragLabel* label : {f.mdLbl, f.inclinationLbl, f.azimuthLbl, f.skipLbl, f.tvdLbl})
                f.segmentTableView->dropRole(label);
            // Removing the x leaves five numbers to a line, in the order of the labels above. "250
            // 90 90 1 250" is measured depth 250, inclination 90, azimuth 90, a skipped 1 and
            // vertical depth 250.
            dialog.pasteText(QStringLiteral("0 0 0 x0 0\n250 90 90 x1 250\n600 90 90 x2 250\n").remove(QLatin1Char('x')));
            f.nameEdt->setText(QStringLiteral("Imported"));
            shoot(&dialog, folder, QStringLiteral("well-trajectory-import") + units);
        }
        {
            TvdMdSegment station = lateral.segments[1];
            WellGeometrySegmentDlg dialog(&model, &station, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("well-trajectory-station") + units);
        }
        {
            StageMeasureDepth stage = lateral.stages[0];
            WellStageDesignDlg dialog(&model, &stage, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("well-trajectory-stage") + units);
        }
        {
            WellBuildDlg dialog(fieldUnits, false, lateral.locationEast, lateral.locationNorth, lateral.locationTop,
                                QString::fromStdString(lateral.name));
            shoot(&dialog, folder, QStringLiteral("well-trajectory-build") + units);
        }
        {
            EditPumpingScheduleDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("pumping-schedule-items") + units);
        }
        {
            // Gets the model's own schedule rather than a copy, so a change made by the dialog
            // would stay in the model. The key must exist, since the brackets would add an empty
            // schedule for an unknown one.
            PumpingScheduleDlg dialog(&model, true, &model.pumpingSchedules["Stage ramp"], fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("pumping-schedule") + units);
        }
        {
            InjectionRate r = model.pumpingSchedules["Stage ramp"].rows[2];
            PumpingScheduleItemDlg dialog(&model, true, &r, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("pumping-schedule-row") + units);
        }
        {
            EditClusterDesignDlg dialog(&model, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("cluster-design-items") + units);
        }
        {
            ClusterDesign design = model.clusterDesigns.at(perforated.name);
            ClusterDesignDlg dialog(&model, true, &design, fieldUnits, nullptr);
            shoot(&dialog, folder, QStringLiteral("cluster-design") + units);
        }
    }
    // Needed before the stage designs and trajectories are copied into cube below: the assignments
    // take the numbers as they are, without converting them.
    setuptest::showInUnits(model, false);
    // The set-up page on a dataset read from a file, each tab in both unit systems.
    ModelData cube;
    BatchSimulation batch;
    // Without the dataset there is no page to show, so the run ends here with status 1. The images
    // written up to this point remain in the folder.
    if (loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &cube, batch, nullptr).failed()) {
        ++failures;
        std::printf("smallcube.xml: FAILED (not read)\n");
        return 1;
    }
    cube.userNotes = QStringLiteral("Small cube for the set-up page.");
    // In these pairs the dependent value comes first: conductivity falls from 1e-11 at stress 5 to
    // 2e-12 at 40. The next table likewise goes from 1 at concentration 0 down to 0.2 at 0.4.
    cube.proppantSettings.conductivityVsStress = {{1e-11, 5}, {6e-12, 20}, {2e-12, 40}};
    cube.proppantSettings.settlingVelocityVsConcentration = {{1, 0}, {0.6, 0.2}, {0.2, 0.4}};
    cube.proppantSettings.particleDensity = 2650;
    cube.proppantSettings.particleDiameter = 0.3;
    cube.rollerFarFieldBoundary = true;
    cube.fluidSettings.boundaryPressureActive[FluidSettings::Top] = true;
    cube.fluidSettings.boundaryPressure[FluidSettings::Top] = 12.5e6;
    cube.fluidSettings.uniformPressure = 10e6;
    cube.stageDesigns = model.stageDesigns;
    cube.wellGeometries = model.wellGeometries;
    WellGeometry vertical;
    vertical.name = "Vertical";
    vertical.radius = 0.08;
    vertical.segments.resize(2);
    // Equal measured and vertical depth makes the well vertical; the first station keeps its
    // default values.
    vertical.segments[1].measuredDepth = vertical.segments[1].trueVerticalDepth = 300;
    cube.wellGeometries[vertical.name] = vertical;
    ZvGui page(&cube, {QStringLiteral("Default Model"), QStringLiteral("Flat Joint Model")}, nullptr);
    // The tabs of the window's set-up column: the rock-mass tabs come with it.
    installRockMassTabs(&page, &cube, {});
    page.resize(540, 990);  // every row of the longest tab, without scrolling
    for (bool fieldUnits : {false, true}) {
        const QString units = fieldUnits ? QStringLiteral("-field-units") : QStringLiteral("-metric");
        // Switches units through the page's own check box instead of showInUnits. It is clicked
        // only when its state differs, because a click on a box that is already right would turn
        // it the wrong way.
        if (page.form().useFieldUnitsChk->isChecked() != fieldUnits) page.form().useFieldUnitsChk->click();
        // The previous round ends on the solution tab, so each round selects both the outer and
        // the inner tab again.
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
        page.form().mainTab->setCurrentWidget(page.form().tabClusters);
        page.form().tabBoreholeWidget->setCurrentWidget(page.form().wellTrajectoryTab);
        shoot(&page, folder, QStringLiteral("setup-page-hydraulic-fracturing-trajectory") + units);
        page.form().mainTab->setCurrentWidget(page.form().tabSolution);
        // Names by tab position. The loop runs to the number of tabs on the page, so a tab added
        // to or moved in solutionTab needs its name at the same place in this list.
        const char* solutionTabs[] = {"mechanical", "fluid", "sub-lattice", "determinism", "thermal"};
        for (int i = 0; i < page.form().solutionTab->count(); ++i) {
            page.form().solutionTab->setCurrentIndex(i);
            shoot(&page, folder, QStringLiteral("setup-page-solution-") + QLatin1String(solutionTabs[i]) + units);
        }
        page.form().solutionTab->setCurrentIndex(0);
    }
    // Taken once, after the loop, so the page is still in field units from the last round.
    page.form().mainTab->setCurrentWidget(page.form().fileInfoTab);
    shoot(&page, folder, QStringLiteral("setup-page-info"));
    return failures == 0 ? 0 : 1;
}

} // namespace

// The folder is read before the application object exists, so it has to come first, ahead of any
// options meant for Qt. The images are taken inside the lambda because widgets can be created only
// once the application is there.
int main(int argc, char** argv) {
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    return setuptest::runWithApplication(argc, argv, [&] { return takeAll(folder); });
}
