// Result listings written from a running model made by hand: histories and their maxima,
// microcracks, acoustic emission, fluid elements, joint displacement, matrix flow and layer
// labels; the file is put in place only when the listing ran to its end.
#include "exportfakes.h"
#include "driver/zonegrid.h"
#include "export/exportfile.h"
#include "export/resultexporter.h"
#include "modeldata/jointsets.h"
#include "export/exportgrid.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/orientation.h"
#include "recordingoutput.h"

#include <QDir>
#include <mpi.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

namespace export_listings_test {

using namespace exportfakes;
using kerneltest::linesOf;
using kavoro::RecordingOutput;
using Kind = kavoro::RecordingOutput::Kind;

// Builds the description of one history column; the fields it doesn't set keep the defaults of
// History. The order of the descriptions in model.histories decides which value belongs to which
// history: value i + 1 of a record goes with description i, because value 0 is the time.
History history(History::HistType type, const char* name = "") {
    History h;
    h.type = type;
    h.name = QString::fromLatin1(name);
    return h;
}

// Keeps the texts of the status line as well.
class ExportListings : public HandModelTest {
protected:
    // The base class prepares the hand-made model first. A failed ASSERT in the base's SetUp
    // returns from that function only, so the fatal-failure check is needed to stop here before
    // the signal is connected to a half-prepared fixture.
    void SetUp() override {
        HandModelTest::SetUp();
        if (HasFatalFailure()) return;
        // The lambda captures this and the connection has no context object, so Qt would not drop
        // it together with the fixture. The handle is kept so that TearDown can end the connection
        // by itself.
        connection =
            QObject::connect(&k, &Kernel::updateStatus, [this](const QString& text, int) { statuses << text; });
    }
    void TearDown() override {
        // Disconnecting comes before the base's TearDown, so that a status sent while the model is
        // taken down can't reach the lambda and its statuses list. If SetUp returned early the
        // handle is default-constructed, and Qt's disconnect then just returns false.
        QObject::disconnect(connection);
        HandModelTest::TearDown();
    }
    // Makes a fresh exporter from the current state of hand at each call. Tests change hand or the
    // model between two exports and call this again; a test that needs other view settings, such
    // as mpiActive, takes hand.view() itself and edits that copy.
    ResultExporter exporter() { return ResultExporter(k, &model, hand.view()); }

    // Collects the status texts of the whole test in order, with nothing cleared between exports.
    // A check that some text is absent therefore needs a clear() before the export it is about.
    QStringList statuses;
    QMetaObject::Connection connection;
};

// Covers the start time, the unit conversion and the record count of the history listing. Each
// record is time, temperature in C and velocity in m/s, so 20 C has to become 20 x 1.8 + 32 = 68
// F, and 1 m/s has to become 3.28084 ft/s.
TEST_F(ExportListings, HistoryListingSkipsEarlyRecordsConvertsUnitsAndCountsEveryRecord) {
    model.useFieldUnits = true;
    model.histories = {history(History::Temperature, "t"), history(History::ClusterAverageFluidVelocity, "v")};
    // With a start time of 5.0, the records at 0 and 2.5 are left out, while the one at exactly
    // 5.0 is kept: the limit is inclusive.
    for (double t : {0.0, 2.5, 5.0, 7.5}) hand.histories.add({t, 20.0, 1.0});
    const bool canceled = false;
    ASSERT_TRUE(exporter().exportHistory("Export History", path("h.csv"), 5.0, false, &canceled));
    const QStringList lines = linesOf(path("h.csv"));
    ASSERT_EQ(lines.size(), 3);
    // Temperature carries its unit; the cluster fluid velocity none, though it is converted.
    EXPECT_TRUE(lines[0].startsWith("Time (sec),\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(" (F)\",\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("name=(v)\"")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "5.0000000000e+00,6.8000000000e+01,3.2808400000e+00");
    EXPECT_EQ(lines[2], "7.5000000000e+00,6.8000000000e+01,3.2808400000e+00");
    // The count covers the skipped records too: four were gone through although only two rows were
    // written.
    EXPECT_TRUE(statuses.contains("Finished exporting history records. 4 records exported."));
}

// Three ways to end without a result: cancelled over an existing file, cancelled with a new name,
// and a folder that can't be opened. Each must return false and leave the directory as it was.
TEST_F(ExportListings, CancelledOrRefusedListingLeavesNoFileAndKeepsAnOlderOne) {
    model.histories = {history(History::FluidPressure)};
    for (int i = 0; i < 3; ++i) hand.histories.add({double(i), 1.0});
    {
        // The inner block closes the file, and so flushes it, before the exporter is pointed at
        // the same name.
        QFile old(path("old.csv"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous results\n");
    }
    // The flag is set before the export starts, so the cancellation is met during the run over the
    // records and not by timing. The exporter gets its address, which lets a caller raise it while
    // an export is under way.
    const bool canceled = true;
    EXPECT_FALSE(exporter().exportHistory("Export History", path("old.csv"), 0.0, false, &canceled));
    EXPECT_EQ(linesOf(path("old.csv")), QStringList{"previous results"});
    EXPECT_TRUE(statuses.contains("THE PROCESS WAS CANCELED BY USER!"));

    EXPECT_FALSE(exporter().exportHistory("Export History", path("new.csv"), 0.0, false, &canceled));
    EXPECT_FALSE(QFile::exists(path("new.csv")));
    // Listing the whole directory, instead of testing single names, also catches a temporary file
    // under a name the test can't predict.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.csv"}) << "no temporary left behind";

    // A folder that does not exist: the title, the reason, one warning.
    const bool go = false;
    const QString missing = path("nowhere/h.csv");
    EXPECT_FALSE(exporter().exportHistory("Export History", missing, 0.0, false, &go));
    // One warning after three failed exports shows that the two cancellations are reported on the
    // status line only; just the refused file raises a warning.
    const QStringList warnings = out.texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Export history data. Failed to open file " + missing + ". Error "))
        << warnings[0].toStdString();
}

// Guards against a read buffer that survives from one record to the next: if the failed read of
// record 1 left the buffer alone, the listing would show 22 or 11 with the wrong time.
TEST_F(ExportListings, ARecordThatCannotBeReadIsWrittenAsZerosNotAsThePreviousRecord) {
    model.histories = {history(History::Cracks)};
    hand.histories.add({1.0, 11.0});
    hand.histories.add({2.0, 22.0});
    // Shortening the stored record directly goes round add(). One description calls for two
    // numbers, time and value, and this record has only the time.
    hand.histories.records[1] = {2.0}; // the container refuses this record (wrong size)
    const bool canceled = false;
    ASSERT_TRUE(exporter().exportHistory("Export History", path("h.csv"), 0.0, false, &canceled));
    const QStringList lines = linesOf(path("h.csv"));
    ASSERT_EQ(lines.size(), 3);
    // The time of the short record is there; its value was not, and is not taken from record 1.
    EXPECT_EQ(lines[2], "2.0000000000e+00,0.0000000000e+00");
}

// First the refusals, when no history has the asked type, then the listing itself, with a pressure
// history of another type in front so that the right column has to be found by type and not by
// position.
TEST_F(ExportListings, ClusterHistoryListingNeedsAHistoryOfItsType) {
    model.histories = {history(History::FluidPressure)};
    hand.histories.add({0.0, 1.0});
    EXPECT_FALSE(k.exportClusterPressureHistory(path("p.csv"))); // no running model in the facade
    EXPECT_FALSE(exporter().exportHistoryType(path("p.csv"), "Cluster Pressure History", History::ClusterPressure));
    EXPECT_FALSE(QFile::exists(path("p.csv")));
    const QStringList warnings = out.texts(Kind::Warning);
    // Both refused calls warn: the one through the kernel first, the one through the exporter
    // second. That is why the text is checked at index 1.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[1],
              "Unable to export Cluster Pressure History. You must add a Cluster Pressure History record "
              "(tab 'History)'.\n");

    model.histories.push_back(history(History::ClusterPressure, "c"));
    // The description list has just grown by one, so the old two-number records no longer fit it.
    // They are replaced by records of three numbers: time, fluid pressure, cluster pressure.
    hand.histories.records.clear();
    hand.histories.add({0.0, 1.0, 1e6});
    hand.histories.add({1.5, 1.0, 2e6});
    ASSERT_TRUE(exporter().exportHistoryType(path("p.csv"), "Cluster Pressure History", History::ClusterPressure));
    const QStringList lines = linesOf(path("p.csv"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("\"Time (sec.)\",\"") && lines[0].endsWith(" (Pa)\"")) << lines[0].toStdString();
    // The row holds the time and the third number of the record; the 1.0 of the fluid pressure is
    // left out. Numbers are in short form here, unlike the fixed exponent form that exportHistory
    // writes.
    EXPECT_EQ(lines[2], "1.5,2e+06");
}

// Checks the refusal without a displacement history, then the choice of columns and their units in
// both unit systems, and last the call with an empty file name.
TEST_F(ExportListings, DisplacementListingTakesTheDisplacementColumnsOnlyInEitherUnitSystem) {
    // Without a displacement history: one warning and no file.
    model.histories = {history(History::FluidPressure)};
    hand.histories.add({0.0, 1.0});
    EXPECT_FALSE(exporter().exportDispHistory("Export Displacement", path("d.csv")));
    EXPECT_FALSE(QFile::exists(path("d.csv")));
    ASSERT_EQ(out.texts(Kind::Warning).size(), 1);
    EXPECT_EQ(out.texts(Kind::Warning)[0],
              "Export Displacement. Unable to export displacement history. You must add a displacement history "
              "record (tab 'History)'.\n");

    // x and z displacement around a pressure column, which is left out; 0.0254 m is one inch.
    model.histories = {history(History::XDisplacement, "x"), history(History::FluidPressure, "p"),
                       history(History::ZDisplacement, "z")};
    hand.histories.records.clear();
    // Numbers in a record are time, x displacement, pressure and z displacement, in metres and Pa.
    // In inches the values are 0.0508 / 0.0254 = 2 and -0.0254 / 0.0254 = -1, so the expected rows
    // stay short and exact.
    hand.histories.add({0.0, 0.0, 5e6, -0.0254});
    hand.histories.add({0.5, 0.0508, 6e6, 0.0});
    struct Case {
        bool field;
        const char* unit;
        QString second;
    };
    // Both passes write to the same path, so the second also shows that a finished listing
    // replaces the earlier one. The records stay in SI units; just the listing is converted.
    for (const Case& c : {Case{false, " (m)", "0.5,0.0508,0"}, Case{true, " (in)", "0.5,2,0"}}) {
        model.useFieldUnits = c.field;
        ASSERT_TRUE(exporter().exportDispHistory("Export Displacement", path("d.csv")));
        const QStringList lines = linesOf(path("d.csv"));
        ASSERT_EQ(lines.size(), 3);
        // Labels hold commas of their own (the reference point): the titles are checked whole.
        const QString unit = QString::fromLatin1(c.unit);
        EXPECT_TRUE(lines[0].startsWith("\"Time (sec.)\",\"Displacement for X disp. name=(x)"))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(unit + "\",\"Displacement for Z disp. name=(z)")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(unit + "\"")) << lines[0].toStdString();
        // Counting the titles shows that the pressure column between the two displacements got
        // none. Counting commas would not do, as the labels contain some.
        EXPECT_EQ(lines[0].count("Displacement for "), 2);
        EXPECT_EQ(lines[1], c.field ? "0,0,-1" : "0,0,-0.0254");
        EXPECT_EQ(lines[2], c.second);
    }
    // Through the kernel: no file name, nothing happens.
    k.exportDispHistory("Export Displacement", "");
    // The count is still the one from the refusal at the start of the test, so neither the two
    // good listings nor the empty name added a warning.
    EXPECT_EQ(out.texts(Kind::Warning).size(), 1);
}

// The first pressure column holds -5, -3 and -4, so its maximum is -3. A search that began at zero
// would report 0, a value that isn't in the records. The fluid pressure of 9 in the middle belongs
// to another type and must not appear.
TEST_F(ExportListings, MaxValueFilesTakeTheLargestValueEvenWhenEveryValueIsNegative) {
    model.histories = {history(History::ClusterPressure, "a"), history(History::FluidPressure),
                       history(History::ClusterPressure, "b")};
    hand.histories.add({0.0, -5.0, 9.0, 1e7});
    hand.histories.add({1.0, -3.0, 9.0, 2.0});
    hand.histories.add({2.0, -4.0, 9.0, 0.0});
    // Written only in a distributed run (where the records of every process meet).
    EXPECT_FALSE(exporter().createMaxValueFile(History::ClusterPressure, "cluster peak pressure", path("m.csv")));
    EXPECT_FALSE(QFile::exists(path("m.csv")));

    struct Case {
        bool field;
        QString maxima;
    };
    // The maxima are the same in both passes, once in Pa and once in psi: -3 / 6894.76 =
    // -0.000435113 and 1e7 / 6894.76 = 1450.38.
    for (const Case& c : {Case{false, "-3,1e+07"}, Case{true, "-0.000435113,1450.38"}}) {
        model.useFieldUnits = c.field;
        RunningModelView view = hand.view();
        // Only the edited copy of the view says that the run is distributed; hand stays as it is,
        // and exporter() would still build one for a single process.
        view.mpiActive = true;
        ResultExporter distributed(k, &model, view);
        ASSERT_TRUE(distributed.createMaxValueFile(History::ClusterPressure, "cluster peak pressure", path("m.csv")));
        const QStringList lines = linesOf(path("m.csv"));
        ASSERT_EQ(lines.size(), 2);
        // One comma means two titles, one for each history of the type.
        EXPECT_EQ(lines[0].count(','), 1);
        EXPECT_TRUE(lines[0].contains("name=(a)") && lines[0].contains("name=(b)")) << lines[0].toStdString();
        EXPECT_EQ(lines[1], c.maxima);
    }
}

// A description without a history of the type has nothing to sum up: the run is told so, but
// it is no failure of the run; a file that cannot be written is one.
TEST_F(ExportListings, MaxValueFileWithoutHistoriesOfTheTypeWarnsWithoutFailing) {
    model.histories = {history(History::FluidPressure)};
    hand.histories.add({0.0, 9.0});
    RunningModelView view = hand.view();
    view.mpiActive = true;
    ResultExporter distributed(k, &model, view);
    // The return value is false here just as for an unwritable file. To tell the two apart a
    // caller has to look at failures(), which stays empty when there is simply nothing to sum up.
    EXPECT_FALSE(distributed.createMaxValueFile(History::FractureArea, "cluster fracture area", path("f.csv")));
    EXPECT_FALSE(QFile::exists(path("f.csv")));
    EXPECT_TRUE(distributed.failures().isEmpty()) << distributed.failures().join('|').toStdString();
    ASSERT_EQ(out.texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(out.texts(Kind::Warning).front().endsWith("You must add a history record(s) on 'History' tab.\n"));

    model.histories.push_back(history(History::FractureArea, "a"));
    hand.histories.records.clear();
    hand.histories.add({0.0, 9.0, 4.0});
    // A second exporter starts with its own empty list of failures, so the size checked below
    // counts this call alone.
    ResultExporter unwritable(k, &model, view);
    EXPECT_FALSE(unwritable.createMaxValueFile(History::FractureArea, "cluster fracture area",
                                               path("missing/folder/f.csv")));
    EXPECT_EQ(unwritable.failures().size(), 1);
}

TEST_F(ExportListings, CrackOrientationKeepsTheDipAtOrBelowNinety) {
    const double d = 3.14159265358979323846 / 180.0;
    const struct {
        DVect direction;
        double dip, dipDirection;
    } cases[] = {
        {DVect(0, 0, 1), 0.0, 0.0},
        {kavoro::Orientation3::getNormFromDipDD(120 * d, 30 * d), 30.0, 210.0},
        {kavoro::Orientation3::getNormFromDipDD(45 * d, 300 * d), 45.0, 300.0},
        {DVect(), 0.0, 0.0}, // coinciding end nodes
    };
    for (const auto& c : cases) {
        // The first end lies off the origin and the direction is scaled by 2, so the result may
        // depend only on the difference of the two ends and not on their place or distance. With a
        // zero direction both ends are the same point and no normal exists; the angles are then 0.
        const kavoro::DVect2 o = crackOrientationDegrees(DVect(1, 1, 1), DVect(1, 1, 1) + c.direction * 2.0);
        EXPECT_NEAR(o.x(), c.dip, 1e-9);
        EXPECT_NEAR(o.y(), c.dipDirection, 1e-9);
    }
}

// Three listings of the same springs: one with intact springs left out, one that meets a broken
// spring without a fluid joint, and one of a model without a fluid network, where that missing
// joint doesn't matter.
TEST_F(ExportListings, MicrocrackRowsInWorldCoordinatesThroughTheModelToWorldTransform) {
    model.referencePoint = DVect(1000, 2000, 0);
    hand.lattice.nodes.resize(2);
    hand.lattice.nodes[0].position = DVect(0, 0, -2);
    hand.lattice.nodes[1].position = DVect(2, 4, -4);
    hand.fluid.joints.resize(1);
    hand.lattice.springs.resize(3);
    // The reference points into the vector, so it is taken only after the resize; a later resize
    // could move the springs and leave it dangling.
    FakeSpring& crack = hand.lattice.springs[0];
    crack.broken = true;
    crack.fjoint = &hand.fluid.joints[0];
    crack.counter = 7;
    crack.pressure = 3e6;
    crack.breakTime = 12.5;
    crack.aperture = 0.002;
    crack.concentration = 0.25;
    hand.lattice.springs[1].broken = false; // intact: not listed
    // Copies the filled crack and then takes away its joint and its broken state. For the first
    // listing it counts as intact, so the lost joint has no effect until broken is set again
    // further down.
    hand.lattice.springs[2] = crack;
    hand.lattice.springs[2].fjoint = nullptr; // broken without fluid joint
    hand.lattice.springs[2].broken = false;
    const bool canceled = false;
    ASSERT_TRUE(
        exporter().exportMicrocracksCSVSprings(true, path("mc.csv"), false, false, -1.0, false, 0.5, false, &canceled));
    const QStringList lines = linesOf(path("mc.csv"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("ProppantConcentration(kg/m2, Aperture(m)"));
    // Midpoint (1, 2, -3) moved by the reference point; radius half the resolution; the
    // proppant concentration is density x aperture x concentration = 2000 x 0.002 x 0.25.
    EXPECT_TRUE(lines[1].startsWith("1001, 2002, -3, Main Rock,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(",0.5,7, 3e+06, 0, 1, 0.002, 0, 0, 12.5, Yes, ")) << lines[1].toStdString();

    // A broken spring that lost its fluid joint ends the listing without a file.
    hand.lattice.springs[2].broken = true;
    // The id goes into the error text, so it is given a value that can't be mistaken for an index.
    hand.lattice.springs[2].id = 42;
    EXPECT_FALSE(exporter().exportMicrocracksCSVSprings(false, path("mc2.csv"), false, false, -1.0, false, 0.5, true,
                                                        &canceled));
    EXPECT_FALSE(QFile::exists(path("mc2.csv")));
    EXPECT_TRUE(statuses.contains("Error: Unable to find fluid joint for spring ID = 42"));

    // A model without a fluid network lists its cracks all the same, the one without a fluid
    // joint too.
    hand.withFluid = false;
    // The refused export above has already put an "Unable to find" text into the list, and the
    // check at the end asks that there be none.
    statuses.clear();
    EXPECT_TRUE(exporter().exportMicrocracksCSVSprings(false, path("mc3.csv"), false, false, -1.0, false, 0.5, true,
                                                       &canceled));
    // Header plus springs 0 and 2: both are broken, and without a fluid network the one lacking a
    // joint is listed like the other.
    EXPECT_EQ(linesOf(path("mc3.csv")).size(), 3);
    EXPECT_FALSE(statuses.join('\n').contains("Unable to find")) << statuses.join('\n').toStdString();
}

// Runs the FRACMAN export first with no broken spring, which must be refused, then with one, in
// metres and in feet. Line positions are fixed: the fracture's head is at index 23, its four
// corners at 24 to 27 and its normal at 28.
TEST_F(ExportListings, FracmanFileStatesItsUnitAndPropertiesAndPlacesSquaresInTheWorldFrame) {
    model.referencePoint = DVect(1000, 2000, 0);
    hand.lattice.nodes.resize(2);
    hand.lattice.nodes[0].position = DVect(0, 0, -2);
    hand.lattice.nodes[1].position = DVect(2, 4, -4);
    hand.fluid.joints.resize(1);
    hand.lattice.springs.resize(2);
    const bool canceled = false;
    EXPECT_FALSE(exporter().exportMicrocracksToFracman(path("none.fab"), false, false, -1.0, false, 0.5, &canceled));
    EXPECT_FALSE(QFile::exists(path("none.fab")));
    EXPECT_TRUE(statuses.contains("There are no microcracks (broken springs) in the model."));

    hand.lattice.springs[1].broken = true;
    hand.lattice.springs[1].fjoint = &hand.fluid.joints[0];
    hand.lattice.springs[1].aperture = 0.002;
    for (const bool field : {false, true}) {
        model.useFieldUnits = field;
        ASSERT_TRUE(exporter().exportMicrocracksToFracman(path("mc.fab"), false, false, -1.0, false, 0.5, &canceled));
        const QStringList lines = linesOf(path("mc.fab"));
        ASSERT_EQ(lines.size(), 36);
        EXPECT_EQ(lines[2], field ? "\tLength_Unit = FT" : "\tLength_Unit = M");
        EXPECT_EQ(lines[5], "\tNo_Fractures = 1");
        EXPECT_EQ(lines[10], "\tNo_properties = 2");
        // The aperture is not in the file's length unit when that is feet: 0.002 m / 0.0254 =
        // 0.0787402, which is inches, while 0.002 m would be about 0.00656 ft.
        EXPECT_EQ(lines[23], field ? "\t1\t4\t1\t0.0787402\t\"Main Rock\"" : "\t1\t4\t1\t0.002\t\"Main Rock\"");
        // A square of radius |P2 - P1| = sqrt(24) m around the midpoint moved by the reference point,
        // in the plane across the spring.
        const double unit = field ? kFeet : 1.0;
        // The midpoint is converted but the reference point is added as it stands in both unit
        // systems. In feet the centre's x is about 1 x 3.28 + 1000 = 1003.28.
        const DVect centre = DVect(1, 2, -3) * unit + model.referencePoint;
        // The difference of the two nodes, (2, 4, -4) - (0, 0, -2) = (2, 4, -2), divided by its
        // length sqrt(4 + 16 + 4) = sqrt(24).
        const DVect normal = DVect(2, 4, -2) / std::sqrt(24.0);
        // A line begins with a tab, so the split gives an empty first part. Part 1 is the number
        // and parts 2 to 4 are x, y and z, hence the size of 5.
        const QStringList n = lines[28].split('\t');
        ASSERT_EQ(n.size(), 5);
        EXPECT_NEAR(n[2].toDouble(), normal.x(), 1e-5);
        EXPECT_NEAR(n[4].toDouble(), normal.z(), 1e-5);
        for (int v = 0; v < 4; ++v) {
            const QStringList f = lines[24 + v].split('\t');
            ASSERT_EQ(f.size(), 5);
            EXPECT_EQ(f[1].toInt(), v + 1);
            const DVect corner(f[2].toDouble(), f[3].toDouble(), f[4].toDouble());
            // The distance to the centre and the zero component along the normal together place
            // each corner on a circle in the plane across the spring. The tolerance is wide
            // because coordinates in the thousands lose decimals when they are written as text.
            EXPECT_NEAR((corner - centre).mag(), std::sqrt(24.0) * unit, 3e-2);
            EXPECT_NEAR((corner - centre).dot(normal), 0.0, 3e-2);
        }
        EXPECT_EQ(lines.last(), "END ROCKBLOCK");
    }
}

// In a turned model the microcrack listing in global coordinates and the FRACMAN file place a
// crack where a grid file in global coordinates has the crack's model position: the three
// exports share one world frame, whatever the azimuth.
TEST_F(ExportListings, ListingsInGlobalCoordinatesShareTheGridFilesWorldFrame) {
    model.referencePoint = DVect(1000, 2000, 50);
    // With an azimuth of zero, simply adding the reference point would give the same place as the
    // full transform and the comparison could not tell them apart.
    model.azimuth = 30.0;
    model.height = 100.0;
    hand.lattice.nodes.resize(2);
    hand.lattice.nodes[0].position = DVect(0, 0, -2);
    hand.lattice.nodes[1].position = DVect(2, 4, -4);
    hand.fluid.joints.resize(1);
    hand.lattice.springs.resize(1);
    FakeSpring& crack = hand.lattice.springs[0];
    crack.broken = true;
    crack.fjoint = &hand.fluid.joints[0];
    crack.aperture = 0.002;
    // The grid's first corner is the crack's midpoint (1, 2, -3).
    kavoro::DCube box(1, 11, -8, 2, -13, -3);
    bool ok = false;
    createExportGridFile(model, path("grid.cor"), true, box, 10.0, false, nullptr, {}, &ok);
    ASSERT_TRUE(ok);
    // value(1) returns an empty string if the file is too short. The size check then stops the
    // test where a plain index would read past the end. The rows below are fetched the same way.
    const QStringList corner = linesOf(path("grid.cor")).value(1).split(QStringLiteral("   "));
    ASSERT_EQ(corner.size(), 6);
    const DVect world(corner[0].toDouble(), corner[1].toDouble(), corner[2].toDouble());
    // Without the turn the midpoint (1, 2, -3) would land on (1001, 2002, 47). Being well away
    // from that point shows that the grid position really went through the azimuth, so that
    // agreement with it means something.
    ASSERT_GT((world - DVect(1001, 2002, 47)).mag(), 0.5) << "the azimuth turns the world frame";

    const bool canceled = false;
    ASSERT_TRUE(
        exporter().exportMicrocracksCSVSprings(true, path("mc.csv"), false, false, -1.0, false, 0.5, false, &canceled));
    const QStringList row = linesOf(path("mc.csv")).value(1).split(QStringLiteral(", "));
    ASSERT_GE(row.size(), 3);
    // Six digits in the listing, three decimals in the grid file.
    EXPECT_NEAR((DVect(row[0].toDouble(), row[1].toDouble(), row[2].toDouble()) - world).mag(), 0.0, 1e-2);

    ASSERT_TRUE(exporter().exportMicrocracksToFracman(path("mc.fab"), false, false, -1.0, false, 0.5, &canceled));
    const QStringList lines = linesOf(path("mc.fab"));
    DVect centre;
    for (int v = 0; v < 4; ++v) {
        const QStringList f = lines.value(24 + v).split('\t');
        ASSERT_EQ(f.size(), 5);
        // The mean of the four corners is the centre of the square, whatever corner comes first
        // and whichever way round they are written.
        centre += DVect(f[2].toDouble(), f[3].toDouble(), f[4].toDouble()) * 0.25;
    }
    EXPECT_NEAR((centre - world).mag(), 0.0, 1e-2);
}

// One set of each kind in a single file. The blocks follow each other directly: head, corners,
// normal. With 16 corners the first takes indices 23 to 40, the triangle 41 to 45 and the
// rectangle 46 to 51, so END FRACTURE stands at 52.
TEST_F(ExportListings, JointSetFracmanFileNumbersFracturesAndSizesUnboundedSetsByTheModel) {
    // Three different sizes make the source of the radius visible: 1.5 x 300 = 450, while the
    // width would give 300 and the height 150.
    model.length = 300.0;
    model.width = 200.0;
    model.height = 100.0;
    auto* stat = new JointSetStat;
    stat->referencePoint = DVect(10, 20, -30);
    stat->aperture = Distribution(0.001, 0.0, "gauss"); // horizontal joints (dip 0), size 0
    auto* fracman = new JointSetFracman;
    fracman->addFracture({DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}, 0.002, 0.0, 0.0);
    // A fracture without corners gets no block of its own: in the file the rectangle's head
    // follows right after the triangle's normal.
    fracman->addFracture({}, 0.003, 0.0, 0.0);
    auto* rect = new JointSetRect;
    rect->addFracture({DVect(0, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1), DVect(0, 1, 1)}, 0.004, 0.0, 0.0);
    model.jointSets = {stat, fracman, rect, new JointSetDXF};
    const bool canceled = false;
    ASSERT_TRUE(exporter().exportFluidElementsToFracman(path("js.fab"), false, &canceled));
    const QStringList lines = linesOf(path("js.fab"));
    EXPECT_EQ(lines[5], "\tNo_Fractures = 4");
    EXPECT_EQ(lines[10], "\tNo_properties = 2");
    // The 16-gon of the statistical set: radius 1.5 x 300 around its centre, in its plane.
    EXPECT_EQ(lines[23], "\t1\t16\t1\t0.001\t\"Main Rock\"");
    for (int v = 0; v < 16; ++v) {
        const QStringList f = lines[24 + v].split('\t');
        ASSERT_EQ(f.size(), 5);
        const DVect corner(f[2].toDouble(), f[3].toDouble(), f[4].toDouble());
        EXPECT_NEAR((corner - DVect(10, 20, -30)).mag(), 450.0, 1e-3);
        // The set is horizontal, so each corner keeps the z of the set's own reference point.
        EXPECT_NEAR(corner.z(), -30.0, 1e-9);
    }
    // Numbers skip after every set: the FRACMAN set's fracture is number 2, the rectangle 4.
    EXPECT_EQ(lines[41], "\t2\t3\t1\t0.002\t\"Main Rock\"");
    EXPECT_EQ(lines[45], "\t0\t0\t0\t-1");
    EXPECT_EQ(lines[46], "\t4\t4\t1\t0.004\t\"Main Rock\"");
    EXPECT_EQ(lines[52], "END FRACTURE");
    EXPECT_TRUE(statuses.contains("DXF joint is not implemeted in ZV!"));
}

TEST_F(ExportListings, AcousticEmissionListingHasSlipsThenBreaksAndAClosingEmptyLine) {
    hand.lattice.slips.resize(1);
    hand.lattice.slips[0].position = DVect(1, 2, 3);
    hand.lattice.slips[0].magnitude = -1.5;
    hand.lattice.slips[0].start = 4.0;
    hand.lattice.slips[0].moment = 100.0;
    hand.lattice.slips[0].labels = "J1,J2";
    // The first break keeps its defaults and only the second has an energy. The row checked at
    // index 3, after the header, one slip and one break, is thus known to be the second break.
    hand.lattice.breaks.resize(2);
    hand.lattice.breaks[1].energy = 8.0;
    const bool canceled = false;
    ASSERT_TRUE(exporter().exportAcousticEmissions(path("ae.csv"), false, &canceled));
    const QStringList lines = linesOf(path("ae.csv"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "X, Y, Z, Layer, Time, Type, Moment, Energy, Magnitude, Labels");
    // The labels contain a comma of their own, so the field is quoted; unquoted, the row would
    // have eleven fields under a header of ten.
    EXPECT_EQ(lines[1], "1,2,3,\"Main Rock\",4,Split Joint,100,0,-1.5,\"J1,J2\"");
    // Every row has the header's ten fields: a broken-spring event names no joints.
    EXPECT_EQ(lines[3], "0,0,0,\"Main Rock\",0,Broken spring,0,8,0,\"\"");
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(statuses.contains("Finished exporting microseismicity events. 3 records exported."));
}

// Writes a listing in oil-field units and reads it back, then varies the import: rotations, the
// switch for connected elements and damaged fields. Last come the exports that a distributed run
// has to refuse.
TEST_F(ExportListings, FluidElementListingReadsBackThroughTheImport) {
    model.useFieldUnits = true;
    hand.lattice.nodes.resize(2);
    hand.lattice.springs.resize(3);
    hand.fluid.joints.resize(3);
    const double times[] = {0.0, 600.0, 601.0}; // seconds; the window is 0 to 10 minutes
    for (int i = 0; i < 3; ++i) {
        FakeFJoint& j = hand.fluid.joints[static_cast<std::size_t>(i)];
        j.spring = &hand.lattice.springs[static_cast<std::size_t>(i)];
        j.position = DVect(i, 2.0 * i, -3.0);
        j.aperture = 0.001 * (i + 1);
        hand.lattice.springs[static_cast<std::size_t>(i)].breakTime = times[i];
        hand.lattice.springs[static_cast<std::size_t>(i)].jointName = "set A";
    }
    const bool canceled = false;
    ASSERT_TRUE(exporter().exportFluidElementsCSV(path("fe.csv"), -1.0, 0.0, 10.0, &canceled));
    const QStringList lines = linesOf(path("fe.csv"));
    // Header plus two elements. The window includes both its ends: 0 s and 600 s, which is exactly
    // 10 minutes, are in, and 601 s is out.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("\"set A\", Not Connected, 0, 0, -9.84252, \"Main Rock\", \"MC\","))
        << lines[1].toStdString();

    std::vector<ImportedFJoint> elements;
    QString text;
    const kavoro::DCube everywhere(-100, 100, -100, 100, -100, 100);
    ASSERT_TRUE(k.readFluidNodeDataCSV(path("fe.csv"), false, everywhere, DVect(), 0.0, true, elements, text))
        << text.toStdString();
    ASSERT_EQ(elements.size(), 2u);
    // The file holds feet, for example -3 m as -9.84252, and the import gives metres again. The
    // tolerance allows for the digits lost in the text.
    EXPECT_NEAR(elements[1].position.x(), 1.0, 1e-5);
    EXPECT_NEAR(elements[1].position.y(), 2.0, 1e-5);
    EXPECT_NEAR(elements[1].aperture, 0.002, 1e-8);
    // A rotation turns the elements about the vertical either way: a negative one as the same
    // direction a full turn later, not as none.
    for (const double rotation : {-0.5, 0.5}) {
        SCOPED_TRACE(rotation);
        std::vector<ImportedFJoint> turned, fullTurn;
        ASSERT_TRUE(k.readFluidNodeDataCSV(path("fe.csv"), false, everywhere, DVect(), rotation, true, turned, text));
        ASSERT_TRUE(k.readFluidNodeDataCSV(path("fe.csv"), false, everywhere, DVect(), rotation + 2.0 * M_PI, true,
                                           fullTurn, text));
        ASSERT_EQ(turned.size(), 2u);
        ASSERT_EQ(fullTurn.size(), 2u);
        EXPECT_NEAR(turned[1].position.x(), fullTurn[1].position.x(), 1e-9);
        EXPECT_NEAR(turned[1].position.y(), fullTurn[1].position.y(), 1e-9);
        // Half a radian moves the point (1, 2) by 2 x sin(0.25) x sqrt(5), about 1.11 m, so the
        // limit of 0.5 shows that it did turn. The next check shows that its distance from the
        // vertical axis stayed the same.
        EXPECT_GT(std::hypot(turned[1].position.x() - 1.0, turned[1].position.y() - 2.0), 0.5);
        EXPECT_NEAR(std::hypot(turned[1].position.x(), turned[1].position.y()), std::hypot(1.0, 2.0), 1e-5);
    }
    // Every row says "Not Connected": with the switch none is kept.
    ASSERT_TRUE(k.readFluidNodeDataCSV(path("fe.csv"), true, everywhere, DVect(), 0.0, true, elements, text));
    // The vector still held two elements from the first read, so being empty also shows that a
    // read replaces its content and doesn't append to it.
    EXPECT_TRUE(elements.empty());
    EXPECT_TRUE(text.endsWith("\nDiscarded 2 not connected fluid elements.")) << text.toStdString();

    // A listing whose position, proppant or aperture field of an element is no number is
    // refused with the field and its line; it is not read as an element at the origin.
    const struct {
        int column;  // of the second element, 0-based
        const char* value;
        const char* what;
    } damages[] = {{2, "abc", "x"}, {4, "", "z"}, {10, "n/a", "proppant concentration"}, {11, "0.1mm", "aperture"}};
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        QStringList damaged = lines;
        QStringList fields = damaged[2].split(QStringLiteral(", "));
        fields[d.column] = QString::fromLatin1(d.value);
        damaged[2] = fields.join(QStringLiteral(", "));
        ASSERT_TRUE(kerneltest::writeFileBytes(path("damaged.csv"), damaged.join('\n').toUtf8() + '\n'));
        const bool read = k.readFluidNodeDataCSV(path("damaged.csv"), false, everywhere, DVect(), 0.0, true, elements,
                                                 text);
        EXPECT_FALSE(read);
        // The three values go in through one arg() call. Qt then replaces all the places at once,
        // so a percent sign with a digit in the temporary path can't be taken for a further place.
        EXPECT_EQ(text, QStringLiteral("File '%1' may be corrupted: the %2 '%3' on line 3 is not a number.")
                            .arg(path("damaged.csv"), QLatin1String(d.what), QLatin1String(d.value)));
    }

    // A distributed run whose domain cannot place the elements in the process boxes writes
    // no partial listing.
    RunningModelView view = hand.view();
    // The view is marked as distributed but gets no look-up from a point to its process, so the
    // exporter can't tell which process owns an element.
    view.mpiActive = true;
    EXPECT_FALSE(ResultExporter(k, &model, view).exportFluidElementsCSV(path("mpi.csv"), -1.0, 0.0, 10.0, &canceled));
    EXPECT_FALSE(ResultExporter(k, &model, view).exportNodes(path("mpi.csv")));
    EXPECT_FALSE(QFile::exists(path("mpi.csv")));
}

// The value is the first node's displacement minus the second's, projected on a unit normal that
// points from the second node to the first. Opening is then positive whichever way the given
// normal points and whichever end comes first.
TEST_F(ExportListings, JointDisplacementIsMeasuredAlongTheNormalFromTheSecondToTheFirstNode) {
    hand.lattice.nodes.resize(2);
    hand.lattice.springs.resize(1);
    hand.fluid.joints.resize(1);
    hand.fluid.joints[0].spring = &hand.lattice.springs[0];
    FakeNode& a = hand.lattice.nodes[0];
    FakeNode& b = hand.lattice.nodes[1];
    FakeSpring& s = hand.lattice.springs[0];
    struct Case {
        const char* name;
        DVect pa, pb, da, db;
        bool joint;
        DVect normal;
        const char* displacement;
    };
    // With relative displacement (0.2, 0.1, 0), the normal (-1, 0, 0) is turned to (1, 0, 0) and
    // gives 0.2 where it would otherwise give -0.2. The normal (0.6, 0.8, 0) gives 0.12 + 0.08 =
    // 0.2. Swapping the ends reverses both the displacement and the normal, and the result stays.
    // Coinciding nodes define no direction and give 0.
    const Case cases[] = {
        {"opening along the spring", DVect(0, 0, 1), DVect(), DVect(0, 0, 0.5), DVect(0, 0, -0.25), false, DVect(),
         "0.75"},
        {"coinciding nodes", DVect(), DVect(), DVect(1, 1, 1), DVect(), false, DVect(), "0"},
        {"joint normal turned towards the first node", DVect(1, 0, 0), DVect(), DVect(0.2, 0.1, 0), DVect(), true,
         DVect(-1, 0, 0), "0.2"},
        {"joint normal as given", DVect(1, 0, 0), DVect(), DVect(0.2, 0.1, 0), DVect(), true, DVect(0.6, 0.8, 0),
         "0.2"},
        {"the same joint with the ends swapped", DVect(), DVect(1, 0, 0), DVect(), DVect(0.2, 0.1, 0), true,
         DVect(0.6, 0.8, 0), "0.2"},
    };
    for (const Case& c : cases) {
        a.position = c.pa;
        b.position = c.pb;
        a.displacement = c.da;
        b.displacement = c.db;
        s.joint = c.joint;
        s.jointNormal = c.normal;
        // The listing numbers joints from 1, so id 4 has to appear as 5 at the start of the row.
        s.jointId = 4;
        ASSERT_TRUE(exporter().exportJointDisplacement(path("jd.csv"))) << c.name;
        const QStringList lines = linesOf(path("jd.csv"));
        ASSERT_EQ(lines.size(), 2) << c.name;
        EXPECT_EQ(lines[1].split(", ").value(2), c.displacement) << c.name << ": " << lines[1].toStdString();
        EXPECT_TRUE(lines[1].startsWith("5, ")) << c.name;
    }
}

// Spring 1 is broken and left out. The rows are placed at the midpoints of springs 0 and 2: (1, 0,
// 0) between nodes 0 and 1, and (0, 2, 0) between nodes 0 and 2.
TEST_F(ExportListings, MatrixListingWritesIntactSpringsAndZeroFlowWithoutMatrixFlow) {
    hand.lattice.nodes.resize(3);
    hand.lattice.nodes[1].position = DVect(2, 0, 0);
    hand.lattice.nodes[2].position = DVect(0, 4, 0);
    hand.lattice.springs.resize(3);
    hand.lattice.springs[1].broken = true;
    hand.lattice.springs[2].end2 = 2;
    // Each spring does carry a flow of 1, so the zeros in the last column come from the inactive
    // matrix flow and not from empty data.
    for (FakeSpring& s : hand.lattice.springs) {
        s.pressure = 5.0;
        s.matrixFlow = 1.0;
    }
    const bool canceled = false;
    ASSERT_TRUE(exporter().exportMatrixCSVSprings(path("mx.csv"), &canceled));
    const QStringList lines = linesOf(path("mx.csv"));
    EXPECT_EQ(lines, (QStringList{"x(m), y(m), z(m), End1, End2, Pressure(Pa), Temperature(C), Flow Rate(m3/s)",
                                  "1, 0, 0, 0, 1, 5, 0, 0", "0, 2, 0, 0, 2, 5, 0, 0"}));
    EXPECT_TRUE(
        statuses.contains("Fluid flow and/or Matrix Flow are not active. Flow rate data will not be exported."));
    EXPECT_TRUE(statuses.contains("Finished exporting matrix. 2 intact springs exported"));
}

// Three blocks of 10 x 10 x 10 m with a gap from x = 20 to 30. The centre at 25 falls into the
// gap: it gets no row and is counted as missed, and the rows that are written keep the indices of
// their own centres.
TEST_F(ExportListings, GridStatisticsKeepTheBlockIndicesAndCountMissedCentres) {
    FakeGrid grid;
    grid.zones.resize(3);
    grid.zones[0].box = kavoro::DCube(0, 10, 0, 10, 0, 10);
    grid.zones[1].box = kavoro::DCube(10, 20, 0, 10, 0, 10);
    grid.zones[2].box = kavoro::DCube(30, 40, 0, 10, 0, 10);
    FakeZoneData& d = grid.zones[0].data;
    // Saturation 0.8 is above the threshold 0.5, so this zone is listed with its sums divided by
    // the block's 1000 m3: porosity 5 / 1000 = 0.005, permeability 2000 / 1000 = 2 and 1000 / 1000
    // = 1, fluid saturation 100 / 1000 = 0.1. The pressure of 7 is written as it is.
    d.saturation = 0.8;
    d.crackVolume = 5.0;
    d.scaledVolume = 100.0;
    d.pressure = 7.0;
    d.permeability(0, 0) = 2000.0;
    // Only the XY entry is set, yet the listing shows 1 under XY and under YX: the tensor is
    // symmetric.
    d.permeability(0, 1) = 1000.0;
    grid.zones[1].data.saturation = 0.3; // not above the threshold: zeros
    grid.zones[0].matrixFlow = DVect(3, 4, 0);
    RunningModelView view = hand.view();
    view.exportGrid = &grid;
    const QVector<GridCentroid> centres{
        {DVect(5, 5, 5), {1, 1, 1}}, {DVect(15, 5, 5), {2, 1, 1}}, {DVect(25, 5, 5), {3, 1, 1}}};
    const bool canceled = false;
    ResultExporter e(k, &model, view);
    ASSERT_TRUE(e.exportMicrocracksCSVGrid(path("g.csv"), centres, true, -1.0, false, 0.5, false, &canceled));
    QStringList lines = linesOf(path("g.csv"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
              "\"i\",\"j\",\"k\",\"Fracture Porosity\",\"Permeability XX(m2)\",\"Permeability XY(m2)\","
              "\"Permeability XZ(m2)\",\"Permeability YX(m2)\",\"Permeability YY(m2)\",\"Permeability YZ(m2)\","
              "\"Permeability ZX(m2)\",\"Permeability ZY(m2)\",\"Permeability ZZ(m2)\",\"Pressure(Pa)\","
              "\"Fluid Saturation\"");
    EXPECT_EQ(lines[1], "1,1,1,0.005,2,1,0,1,0,0,0,0,0,7,0.1");
    EXPECT_EQ(lines[2], "2,1,1,0,0,0,0,0,0,0,0,0,0,0,0");
    // The zones are updated once for the whole export and not once for each centre.
    EXPECT_EQ(grid.updates, 1);
    EXPECT_TRUE(
        statuses.contains("\tTotal points on grid: 3.\n\tPoints mapped         2.\n\tPoints Missed:        "
                          "1.\nFinished exporting microcracks\n"));

    ASSERT_TRUE(e.exportMatrixCSVGrid(path("m.csv"), centres, &canceled));
    lines = linesOf(path("m.csv"));
    ASSERT_EQ(lines.size(), 3);
    // The zone's flow per m2 of face times the block's 100 m2 faces.
    EXPECT_EQ(lines[1], "1,1,1,500,300,400,0");

    // In oil-field units the centres are in feet: x = 100 ft is looked up at 30.48 m.
    model.useFieldUnits = true;
    ResultExporter field(k, &model, view);
    ASSERT_TRUE(field.exportMicrocracksCSVGrid(path("f.csv"), {{DVect(100, 10, 10), {7, 8, 9}}}, true, -1.0, false, 0.5,
                                               false, &canceled));
    lines = linesOf(path("f.csv"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("\"Permeability ZZ(mD)\",\"Pressure(psi)\""));
    EXPECT_EQ(lines[1], "7,8,9,0,0,0,0,0,0,0,0,0,0,0,0");
    // The row of zeros alone would not prove which zone was found, since the listing shows only
    // the given indices. This counter does: 30.48 m lies in the box from 30 to 40, while 100 taken
    // as metres would lie in none.
    EXPECT_EQ(grid.zones[2].computed, 1);
}

// The matrix grid lists the flow rates through each block that its header names (m3/s, or
// bbl/min): a block of the solver's export grid, 1 x 2 x 4 m, so that the three faces differ
// in area, crossed by one spring along each axis.
TEST_F(ExportListings, MatrixGridListsTheFlowRatesThroughTheBlock) {
    hand.lattice.nodes.resize(6);
    // Nodes 0 and 1 lie along x, 2 and 3 along y, 4 and 5 along z, all inside the block that
    // reaches from (-1, -1, -4) to (0, 1, 0). The faces across x, y and z measure 8, 4 and 2 m2,
    // so a flow scaled with the wrong face would show.
    const DVect ends[6] = {{-0.75, 0.0, -2.0}, {-0.25, 0.0, -2.0}, {-0.25, -0.5, -1.0},
                           {-0.25, 0.5, -1.0}, {-0.5, 0.5, -3.0},  {-0.5, 0.5, -1.0}};
    for (int i = 0; i < 6; ++i) hand.lattice.nodes[static_cast<std::size_t>(i)].position = ends[i];
    hand.lattice.springs.resize(3);
    const double flows[3] = {0.01, 0.03, 0.02};  // m3/s along x, y and z
    for (int s = 0; s < 3; ++s) {
        FakeSpring& spring = hand.lattice.springs[static_cast<std::size_t>(s)];
        spring.end1 = 2 * s;
        spring.end2 = 2 * s + 1;
        spring.matrixFlow = flows[s];
    }
    voduzavavedur::Grid grid;
    grid.buildZones(1.0, 2.0, 4.0, 10.0);
    ASSERT_EQ(grid.getZoneCount(), 1);
    for (int s = 0; s < 3; ++s) grid.addSpring(hand.lattice, hand.lattice.getSpring(s));
    RunningModelView view = hand.view();
    view.exportGrid = &grid;
    const bool canceled = false;
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        grid.updateZones();
        ResultExporter e(k, &model, view);
        const DVect centre(-0.5, 0.0, -2.0);
        // In oil-field units the centres are handed over in feet, so the metric centre is divided
        // by 0.3048 to point at the same block.
        ASSERT_TRUE(e.exportMatrixCSVGrid(path("m.csv"), {{field ? centre / 0.3048 : centre, {1, 1, 1}}}, &canceled));
        const QStringList lines = linesOf(path("m.csv"));
        ASSERT_EQ(lines.size(), 2);
        const QString unit = field ? QStringLiteral("(bbl/min)") : QStringLiteral("(m3/s)");
        EXPECT_EQ(lines[0], QStringLiteral("\"i\",\"j\",\"k\",\"Flow Rate Magnitude%1\",\"Flow Rate X%1\","
                                           "\"Flow Rate Y%1\",\"Flow Rate Z%1\"")
                                .arg(unit));
        const QStringList fields = lines[1].split(',');
        ASSERT_EQ(fields.size(), 7);
        // Turns m3/s into barrels per minute: 60 s / 0.158987 m3 = 377.389.
        const double toUnit = field ? 377.38864623 : 1.0;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(fields[4 + a].toDouble(), flows[a] * toUnit, 1e-5 * flows[a] * toUnit) << "axis " << a;
        // The magnitude combines the three axes: 0.01² + 0.03² + 0.02² = 0.0001 + 0.0009 + 0.0004
        // = 0.0014. It stands before the components, in the first field after i, j and k.
        EXPECT_NEAR(fields[3].toDouble(), std::sqrt(0.0014) * toUnit, 1e-5 * toUnit);
    }
}

// The zones of a distributed run hold the springs of one process only: without the MPI
// domain's look-ups that name each spring once, their matrix flow would be partial, so the
// matrix grid export refuses without touching a zone or writing a file.
TEST_F(ExportListings, MatrixGridOfADistributedRunNeedsTheDomainsLookUps) {
    FakeGrid grid;
    grid.zones.resize(1);
    grid.zones[0].box = kavoro::DCube(0, 10, 0, 10, 0, 10);
    // The zone has a flow and the centre lies in its box, so the refusal can't come from an empty
    // grid or a missed centre.
    grid.zones[0].matrixFlow = DVect(3, 4, 0);
    RunningModelView view = hand.view();
    view.exportGrid = &grid;
    view.mpiActive = true;
    const QVector<GridCentroid> centres{{DVect(5, 5, 5), {1, 1, 1}}};
    const bool canceled = false;
    ResultExporter e(k, &model, view);
    EXPECT_FALSE(e.exportMatrixCSVGrid(path("m.csv"), centres, &canceled));
    EXPECT_FALSE(QFile::exists(path("m.csv")));
    EXPECT_EQ(grid.updates, 0);
    ASSERT_EQ(e.failures().size(), 1);
    EXPECT_EQ(e.failures()[0], "Export matrix. The MPI domain of the run cannot locate the springs of the grid blocks.");
}

// Pipe 1 is inactive and must be left out. Pipe 0 lies halfway between (0, 0, -2) and (2, 4, -4),
// at (1, 2, -3); pipe 2 between (2, 4, -4) and (4, 4, -4), at (3, 4, -4). The cluster field stays
// empty, so each row begins with a comma.
TEST_F(ExportListings, PipeListingWritesActivePipesAtTheirMidpoints) {
    hand.fluid.joints.resize(3);
    hand.fluid.joints[0].position = DVect(0, 0, -2);
    hand.fluid.joints[1].position = DVect(2, 4, -4);
    hand.fluid.joints[2].position = DVect(4, 4, -4);
    hand.fluid.pipes.resize(3);
    const auto set = [&](int p, int a, int b, double flow, double aperture, bool active) {
        FakePipe& pipe = hand.fluid.pipes[static_cast<std::size_t>(p)];
        pipe.first = &hand.fluid.joints[static_cast<std::size_t>(a)];
        pipe.second = &hand.fluid.joints[static_cast<std::size_t>(b)];
        pipe.flow = flow;
        pipe.aperture = aperture;
        pipe.active = active;
    };
    set(0, 0, 1, 0.01, 0.001, true);
    set(1, 1, 2, 0.02, 0.002, false);
    set(2, 1, 2, 0.03, 0.003, true);
    ASSERT_TRUE(exporter().exportPipes(path("p.csv")));
    EXPECT_EQ(linesOf(path("p.csv")), (QStringList{"cluster,x(m), y(m), z(m), Flow Rate(m3/sec), Aperture(m)",
                                                   ", 1, 2, -3, 0.01, 0.001", ", 3, 4, -4, 0.03, 0.003"}));
}

// Works for any number of processes, one included. Each process runs the same body and all of them
// have to reach exportPipes, which brings the rows together; only rank 0 then has a file to
// compare.
TEST_F(ExportListings, DistributedPipeListingHasEveryPipeOnceInKeyOrder) {
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    // Every process holds the same four joints; the box of the last process holds x >= 0.
    hand.fluid.joints.resize(4);
    const double xs[] = {-2, -1, 1, 2};
    for (int j = 0; j < 4; ++j) {
        hand.fluid.joints[static_cast<std::size_t>(j)].position = DVect(xs[j], 0, 0);
        // The ids fall while the index rises, so sorting by key gives the reverse of the storage
        // order. A listing that merely kept the storage order would fail.
        hand.fluid.joints[static_cast<std::size_t>(j)].id = 10 * (4 - j); // 40, 30, 20, 10
    }
    hand.fluid.pipes.resize(3);
    // The last pipe names its joints as 3 and 2, with ids 10 and 20, the others with the larger id
    // first. The key puts the smaller id in front in either case, so (40, 30) becomes (30, 40).
    const int ends[3][2] = {{0, 1}, {1, 2}, {3, 2}}; // the second crosses the boundary
    for (int p = 0; p < 3; ++p) {
        hand.fluid.pipes[static_cast<std::size_t>(p)].first = &hand.fluid.joints[static_cast<std::size_t>(ends[p][0])];
        hand.fluid.pipes[static_cast<std::size_t>(p)].second = &hand.fluid.joints[static_cast<std::size_t>(ends[p][1])];
        // The flow is the pipe's index plus 1, which identifies each pipe in the sorted rows.
        hand.fluid.pipes[static_cast<std::size_t>(p)].flow = p + 1;
    }
    RunningModelView view = hand.view();
    view.mpiActive = true;
    view.rank = rank;
    // Splits the points at x = 0 between the first and the last process, with 0 itself going to
    // the last. With a single process both are rank 0 and it owns everything.
    view.rankOfPoint = [size](const DVect& p) { return p.x() < 0 ? 0 : size - 1; };
    view.fjointGlobalId = [](std::int64_t id) { return id; };
    ASSERT_TRUE(ResultExporter(k, &model, view).exportPipes(path("d.csv")));
    if (rank != 0) {
        EXPECT_FALSE(QFile::exists(path("d.csv")));
        return;
    }
    // Keys (10, 20), (20, 30), (30, 40): the pipes in reverse order, each once.
    EXPECT_EQ(linesOf(path("d.csv")), (QStringList{"cluster,x(m), y(m), z(m), Flow Rate(m3/sec), Aperture(m)",
                                                   ", 1.5, 0, 0, 3, 0", ", 0, 0, 0, 2, 0", ", -1.5, 0, 0, 1, 0"}));
}

// Covers the label of a node, which follows its flags and its layer index, and the label of a bare
// position, which is found from the geometry of the seams.
TEST_F(ExportListings, LayerLabels) {
    auto* first = new Seam;
    first->setMaterial("shale");
    first->setThickness(10.0); // horizontal slab from z = -5 to 5 around the origin
    auto* second = new Seam;
    second->setMaterial("sandstone");
    second->setThickness(2.0);
    second->setOrigin(DVect(0, 0, 2)); // slab from z = 1 to 3, inside the first
    auto* dxf = new Seam;
    // As a flat slab of thickness 100 this seam would reach from z = -50 to 50 and, being the
    // last, would win at each position below. The expected labels show that a DXF surface takes no
    // part in the look-up by position.
    dxf->setSeamType(Seam::DxfSurface);
    dxf->setMaterial("dxf");
    dxf->setThickness(100.0);
    model.seams = {first, second, dxf};
    const ResultExporter e = exporter();

    FakeNode node;
    struct NodeCase {
        std::uint64_t flags;
        bool inLayer;
        int layer;
        const char* quoted;
    };
    // The flags come before the layer: bit 43 alone gives Cement, bits 40 and 43 together Casing,
    // both without quotes even when quotes are asked for. Otherwise layer is a 0-based index into
    // the three seams, so 1 is named Layer 2; 3 and -1 lie outside and fall back to Main Rock, as
    // does a node that is not in a layer.
    const NodeCase nodes[] = {
        {0, false, 1, "\"Main Rock\""},  {(1ull << 40) | (1ull << 43), true, 1, "Casing"},
        {1ull << 43, true, 1, "Cement"}, {0, true, 1, "\"Layer 2-sandstone\""},
        {0, true, 3, "\"Main Rock\""},   {0, true, -1, "\"Main Rock\""},
    };
    for (const NodeCase& c : nodes) {
        node.flags = c.flags;
        node.inLayer = c.inLayer;
        node.layer = c.layer;
        EXPECT_EQ(e.getLayer(&node, true), c.quoted);
        EXPECT_EQ(e.getLayer(&node, false), QString::fromLatin1(c.quoted).remove('"'));
    }
    EXPECT_EQ(e.getLayer(DVect(0, 0, 2), true), "\"Layer 2-sandstone\""); // the later seam wins
    EXPECT_EQ(e.getLayer(DVect(0, 0, -4), false), "Layer 1-shale");
    // z = 8 lies above both flat slabs, which end at 5 and 3.
    EXPECT_EQ(e.getLayer(DVect(0, 0, 8), true), "\"Main Rock\"");
}

// Tests the output file by itself, without a model: a failed open gives its reason, and a good one
// keeps the target name free until commit.
TEST(ExportFile, OpensOnlyWhereItCanAndPutsTheFileInPlaceOnCommit) {
    QTemporaryDir dir;
    QString reason;
    ExportFile bad(dir.filePath("missing/x.csv"));
    EXPECT_FALSE(bad.open(reason));
    EXPECT_TRUE(reason.startsWith("Failed to open file " + dir.filePath("missing/x.csv") + ". Error "));
    {
        // The block ends the life of the export file before the result is read back, so the check
        // sees what stays on disk after the object is gone.
        ExportFile good(dir.filePath("x.csv"));
        ASSERT_TRUE(good.open(reason));
        good.stream() << "a\n";
        EXPECT_FALSE(QFile::exists(dir.filePath("x.csv"))) << "nothing in place before the commit";
        ASSERT_TRUE(good.commit(reason));
    }
    EXPECT_EQ(linesOf(dir.filePath("x.csv")), QStringList{"a"});
}

}  // namespace export_listings_test
