// The perforation cluster record: its perforation coefficient, printable index, cyclic table,
// growth-rate ring, geometry tests, model matching and its listing columns.

#include "facade/archive.h"
#include "wellbore/clust.h"
#include "lattice/borehole.h"
#include "modeldata/modeldata.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <sstream>

#include <cmath>

namespace clust_test {

using namespace voduzavavedur;
using kavoro::DVect;

// A cluster with the given perforation numbers and every other value plain.
std::unique_ptr<Clust> cluster(bool loss = false, int n = 0, double d = 0.0, double cd = 0.0, double f = 0.0,
                               int shape = 0, const DVect& a = {}, const DVect& b = {},
                               const QVector<QPair<double, double>>& table = {}) {
    // The bare values are the sphere's centre (1, 2, 3), its radius 0.5 and the id 7. Later tests
    // check these numbers, so a change here changes their expected results too.
    return std::make_unique<Clust>(nullptr, DVect(1, 2, 3), 0.5, table, 0, 7, loss, n, d, cd, f, Clust::CasedCluster,
                                   shape, a, b, QStringLiteral("Stage A"));
}

// One case is the full formula. Each of the others changes one input to switch the loss off or
// make a divisor zero, and the result must then be exactly 0 rather than infinity.
TEST(Clust, PerforationCoefficient) {
    struct Case {
        const char* name;
        bool loss;
        int n;
        double d, cd, f, expected;
    };
    // f / (d^4 n^2 Cd^2): 2 / (0.1^4 x 4^2 x 0.5^2) = 2 / 0.0004 = 5000.
    const Case cases[] = {
        {"active", true, 4, 0.1, 0.5, 2.0, 5000.0},
        {"inactive", false, 4, 0.1, 0.5, 2.0, 0.0},
        {"no perforations", true, 0, 0.1, 0.5, 2.0, 0.0},
        {"no diameter", true, 4, 0.0, 0.5, 2.0, 0.0},
        {"no discharge coefficient", true, 4, 0.1, 0.0, 2.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cluster(c.loss, c.n, c.d, c.cd, c.f)->perforationCoefficient(), c.expected, 1e-9) << c.name;
}

// The index is printed in reverse order of setIndices, each part plus one: (1, 2, 0) gives 0+1,
// 2+1, 1+1, hence "1-3-2".
TEST(Clust, PrintableIndexIsOneBasedAndCachedAtTheFirstCall) {
    auto c = cluster();
    c->setIndices(1, 2, 0);
    EXPECT_EQ(c->getPrintableIndex(), QStringLiteral("1-3-2"));
    // New indices do not refresh the stored text, which would otherwise read "5-5-5". Indices
    // therefore have to be final before the first getPrintableIndex call.
    c->setIndices(4, 4, 4);
    EXPECT_EQ(c->getPrintableIndex(), QStringLiteral("1-3-2"));
}

// An empty table yields 0, a single row yields its value at any time, and a longer one is linear
// between rows and holds its end values outside them.
TEST(Clust, CyclicTableInterpolation) {
    struct Case {
        QVector<QPair<double, double>> table;
        double time, expected;
    };
    const QVector<QPair<double, double>> three{{10.0, 100.0}, {20.0, 300.0}, {40.0, 0.0}};
    // Between rows, t = 15 gives 100 + 5/10 x 200 = 200, and t = 30 gives 300 - 10/20 x 300 = 150.
    // Time is not folded back into the table: t = 99 gives the last row's 0, whereas wrapping at
    // 40 would give t = 19 and 280.
    const Case cases[] = {
        {{}, 5.0, 0.0},       {{{10.0, 7.0}}, -100.0, 7.0}, {{{10.0, 7.0}}, 100.0, 7.0}, {three, 0.0, 100.0},
        {three, 10.0, 100.0}, {three, 15.0, 200.0},         {three, 20.0, 300.0},        {three, 30.0, 150.0},
        {three, 40.0, 0.0},   {three, 99.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(cluster(false, 0, 0, 0, 0, 0, {}, {}, c.table)->interpolateCyclicTable(c.time), c.expected)
            << "t = " << c.time << " rows " << c.table.size();
}

// The rate is the change of the square root of the area over the time step. The steps share one
// cluster and build on each other: oldArea stays 4 throughout, so the old root is 2 in every
// sample.
TEST(Clust, GrowthRateRing) {
    auto c = cluster();
    c->area = 16.0;
    c->oldArea = 4.0;
    // A zero step would divide by zero, so it must not even use up a slot; next() stays at 0.
    c->recordGrowthRate(0.0);
    EXPECT_EQ(c->growthRateRing().next(), 0) << "dt 0 records nothing";
    c->recordGrowthRate(0.5); // (4 - 2) / 0.5
    ASSERT_EQ(c->growthRateRing().next(), 1);
    EXPECT_DOUBLE_EQ(c->growthRateRing().at(0), 4.0);
    c->updateAverageGrowthRate();
    EXPECT_DOUBLE_EQ(c->averageGrowthRate(), 4.0) << "one sample taken: its own value, not a 5000th of it";
    // The root falls from 2 to 1, and the negative rate is clamped to 0. The sample still takes a
    // slot, so it lowers the average to (4 + 0) / 2.
    c->area = 1.0; // shrinking records 0
    c->recordGrowthRate(1.0);
    EXPECT_EQ(c->growthRateRing().at(1), 0.0);
    c->updateAverageGrowthRate();
    EXPECT_DOUBLE_EQ(c->averageGrowthRate(), 2.0) << "two samples, 4 and 0";
    c->area = 16.0;
    // Each sample is (4 - 2) / 2 = 1, and 4998 of them fill slots 2 to 4999. After the last slot
    // next() reads 5000, not 0: the wrap happens only at the following write.
    for (int i = 2; i < 5000; ++i) c->recordGrowthRate(2.0); // 1.0 each
    EXPECT_EQ(c->growthRateRing().next(), 5000);
    c->recordGrowthRate(1.0); // wraps: overwrites the first sample with 2.0
    EXPECT_EQ(c->growthRateRing().next(), 1);
    EXPECT_DOUBLE_EQ(c->growthRateRing().at(0), 2.0);
    // The average has to cover all 5000 slots although next() is back at 1, so next() cannot serve
    // as the sample count once the ring has wrapped. The overwritten 4.0 no longer contributes.
    c->updateAverageGrowthRate();
    EXPECT_DOUBLE_EQ(c->averageGrowthRate(), (2.0 + 0.0 + 4998.0) / 5000.0);
}

// The cylinder is judged by its axis from (0, 0, 0) to (2, 0, 0) and the factory's radius of 0.5;
// the cluster's centre (1, 2, 3) plays no part in it. The points sit just inside and just outside
// each limit.
TEST(Clust, ContainsByShape) {
    auto cylinder = cluster(false, 0, 0, 0, 0, Clust::kCylinder, DVect(0, 0, 0), DVect(2, 0, 0));
    EXPECT_TRUE(cylinder->contains(DVect(2, 0.4, 0))) << "a point on an end plane counts as inside";
    EXPECT_TRUE(cylinder->contains(DVect(1, 0, 0.49)));
    EXPECT_FALSE(cylinder->contains(DVect(1, 0, 0.51)));
    EXPECT_FALSE(cylinder->contains(DVect(2.01, 0, 0)));
    auto ball = cluster(); // centre (1, 2, 3), radius 0.5
    // This point lies exactly 0.5 from the centre, so the sphere's surface counts as inside.
    EXPECT_TRUE(ball->contains(DVect(1, 2, 3.5)));
    EXPECT_FALSE(ball->contains(DVect(1, 2.51, 3)));
}

// A match needs all three indices equal and the borehole and segment they name present in the
// model. The test adds no clusters to the segments and the first match still holds, so the third
// index is only compared.
TEST(Clust, MatchesOnlyIndicesValidInTheModel) {
    ModelData model;
    model.boreholes.resize(2);
    model.boreholes[1].segments.resize(3);
    auto c = cluster();
    c->setIndices(1, 2, 1);
    EXPECT_TRUE(c->matches({1, 2, 1}, model));
    EXPECT_FALSE(c->matches({1, 2, 0}, model));
    EXPECT_FALSE(c->matches({0, 2, 1}, model));
    // Index 2 is now one past the last segment, so the same triple that matched above must be
    // refused.
    model.boreholes[1].segments.resize(2);
    EXPECT_FALSE(c->matches({1, 2, 1}, model)) << "segment beyond the description";
    model.boreholes.resize(1);
    EXPECT_FALSE(c->matches({1, 2, 1}, model)) << "borehole beyond the description";
}

// Values are stored in SI units and converted only when the flag is true: 6894.757 Pa is 1 psi,
// 0.0254 m is 1 inch, and positions are divided by 0.3048 to give feet.
TEST(Clust, InterfaceUnitsAndBorehole) {
    // Declared before the cluster so that it outlives it, since the cluster refers to it by
    // pointer.
    Borehole borehole;
    auto c = std::make_unique<Clust>(&borehole, DVect(1, 2, 3), 0.5, QVector<QPair<double, double>>{}, 0, 7, false, 0,
                                     0.0, 0.0, 0.0, 0, 0, DVect(), DVect(), QString());
    c->pressure = 6894.757;
    c->averageAperture = 0.0254;
    const ICluster& view = *c;
    EXPECT_EQ(view.getBorehole(), static_cast<IBorehole*>(&borehole));
    EXPECT_NEAR(view.getPressure(true), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(view.getPressure(false), 6894.757);
    EXPECT_NEAR(view.getAverageAperture(true), 1.0, 1e-12);
    EXPECT_NEAR((view.getPosition(true) - DVect(1, 2, 3) / 0.3048).mag(), 0.0, 1e-12);
    EXPECT_EQ(view.getId(), 7);
    EXPECT_FALSE(view.isActive());
}

// The listing must put one value under each header name, in both unit systems.
TEST(ClustListing, OneValueUnderEachHeaderName) {
    // Most fields get a value of their own, so that a value written under a neighbouring header
    // shows up as a mismatch.
    auto c = cluster();
    c->setIndices(0, 1, 2);
    c->setActiveFlag(true);
    c->pressure = 2e6;
    c->volume = 10.0;
    c->oldVolume = 7.0;
    c->totalCarterLeakoff = 0.125;
    c->carterIncVol = 0.5;
    c->ballsPlugged = 3;
    c->pressureDrop = 11.0;
    c->area = 12.0;
    c->oldArea = 13.0;
    c->finesVolume = 14.0;
    c->finesDropped = true;
    c->volumeChange = 15.0;
    c->bucketPropConc = 16.0;
    c->volumeIncrement = 17.0;
    c->averageAperture = 0.001;
    // Null entries suffice because the listing only counts the joints. Both are counted, although
    // they are equal.
    c->addFJointInside(nullptr);
    c->addFJointInside(nullptr);

    // The empty name after "Old Volume" holds the place of a column that the imperial header calls
    // "temp Volume Change". Both headers thus have 40 names, and a column has the same position in
    // either.
    const QString metricHeader = QStringLiteral(
        "Stage Name, active, id, printable index, x(m), y(m), z(m), Pressure(Pa),radius(m), num f joints, no springs "
        "in, no springs intersect, pipe count, no fJoints In, no fJoints InOut,avg aperture, avg aperture0, max Avg "
        "Aperture, max aperture,  avg aperture count,Prop Volume, Volume,  Plugged Volume, Stage Prop Conc Inc, Old "
        "Volume,,No Fld nodes path 1 , Total Carter Leakoff, CarterIncVol, No Balls Plugged, Pressure Drop,Area, Old "
        "Area, Fines Volume, Fines Dropped, Acc. Volume Change, Drop Exceeded, Bucket Prop Conc, Volume Inc, no "
        "GlobalFluidJoints\n");
    const QString imperialHeader = QStringLiteral(
        "Stage Name, active, id, printable index, x(ft), y(ft), z(ft), Pressure(psi),radius(ft), num fluid joints, no "
        "springs in, no springs intersect, pipe count, no fJoints In, no fJoints InOut,avg aperture, avg aperture0, "
        "max Avg Aperture, max aperture,  avg aperture count,Prop Volume, Volume,  Plugged Volume, Stage Prop Conc "
        "Inc, Old Volume, temp Volume Change,No Fld nodes path 1 , Total Carter Leakoff, CarterIncVol, No Balls "
        "Plugged, Pressure Drop,Area, Old Area, Fines Volume, Fines Dropped, Acc. Volume Change, Drop Exceeded, Bucket "
        "Prop Conc, Volume Inc, no GlobalFluidJoints\n");

    for (bool imperial : {false, true}) {
        SCOPED_TRACE(imperial ? "imperial" : "metric");
        QString header;
        QString row;
        {
            QTextStream h(&header);
            c->printCsvHeader(imperial, h);
            QTextStream r(&row);
            c->printCsvRow(imperial, r);
        }
        EXPECT_EQ(header, imperial ? imperialHeader : metricHeader);
        // Trimming drops the header's line end. The row is split as it is, and its last value must
        // equal "2" exactly, so printCsvRow writes no line end of its own.
        const QStringList names = header.trimmed().split(QLatin1Char(','));
        const QStringList values = row.split(QLatin1Char(','));
        // These stop the test at once, because the lookups below use a header position to index
        // the row.
        ASSERT_EQ(names.size(), 40);
        ASSERT_EQ(values.size(), names.size());
        auto valueOf = [&](const QString& name) {
            // Names are compared whole after trimming, so "Volume" does not find "Prop Volume" or
            // "Old Volume".
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names[i].trimmed() == name) return values[i];
            ADD_FAILURE() << "no column " << name.toStdString();
            return QString();
        };
        EXPECT_EQ(valueOf(QStringLiteral("Stage Name")), QStringLiteral("Stage A"));
        EXPECT_EQ(valueOf(QStringLiteral("active")), QStringLiteral("Active"));
        EXPECT_EQ(valueOf(QStringLiteral("id")), QStringLiteral("7"));
        EXPECT_EQ(valueOf(QStringLiteral("printable index")), QStringLiteral("3-2-1"));
        // The expected texts follow QTextStream's default of six significant digits: 1 / 0.3048
        // prints as 3.28084, and 2000000 as 2e+06.
        EXPECT_EQ(valueOf(imperial ? QStringLiteral("x(ft)") : QStringLiteral("x(m)")),
                  imperial ? QStringLiteral("3.28084") : QStringLiteral("1"));
        EXPECT_EQ(valueOf(imperial ? QStringLiteral("Pressure(psi)") : QStringLiteral("Pressure(Pa)")),
                  imperial ? QStringLiteral("290.075") : QStringLiteral("2e+06"));
        EXPECT_EQ(valueOf(imperial ? QStringLiteral("radius(ft)") : QStringLiteral("radius(m)")),
                  imperial ? QStringLiteral("1.64042") : QStringLiteral("0.5"));
        EXPECT_EQ(valueOf(QStringLiteral("no fJoints In")), QStringLiteral("2"));
        // The row prints metres in both unit systems, unlike getAverageAperture(true), which
        // converts to inches.
        EXPECT_EQ(valueOf(QStringLiteral("avg aperture")), QStringLiteral("0.001")) << "apertures stay in metres";
        EXPECT_EQ(valueOf(QStringLiteral("Volume")), QStringLiteral("10"));
        EXPECT_EQ(valueOf(QStringLiteral("Old Volume")), QStringLiteral("7"));
        // Read by position because the metric header leaves this name empty: 10 - 7 = 3.
        EXPECT_EQ(values[25], QStringLiteral("3")) << "the volume gained since the last shift";
        // Joints added with addFJointInside do not count as path 1 nodes, so this stays 0 while
        // "no fJoints In" is 2.
        EXPECT_EQ(valueOf(QStringLiteral("No Fld nodes path 1")), QStringLiteral("0"));
        EXPECT_EQ(valueOf(QStringLiteral("Total Carter Leakoff")), QStringLiteral("0.125"));
        EXPECT_EQ(valueOf(QStringLiteral("CarterIncVol")), QStringLiteral("0.5"));
        EXPECT_EQ(valueOf(QStringLiteral("No Balls Plugged")), QStringLiteral("3"));
        EXPECT_EQ(valueOf(QStringLiteral("Pressure Drop")), QStringLiteral("11"));
        EXPECT_EQ(valueOf(QStringLiteral("Area")), QStringLiteral("12"));
        EXPECT_EQ(valueOf(QStringLiteral("Old Area")), QStringLiteral("13"));
        EXPECT_EQ(valueOf(QStringLiteral("Fines Volume")), QStringLiteral("14"));
        EXPECT_EQ(valueOf(QStringLiteral("Fines Dropped")), QStringLiteral("FinesDrop=yes"));
        EXPECT_EQ(valueOf(QStringLiteral("Acc. Volume Change")), QStringLiteral("15"));
        EXPECT_EQ(valueOf(QStringLiteral("Drop Exceeded")), QStringLiteral("DropExc=no"));
        EXPECT_EQ(valueOf(QStringLiteral("Bucket Prop Conc")), QStringLiteral("16"));
        EXPECT_EQ(valueOf(QStringLiteral("Volume Inc")), QStringLiteral("17"));
        EXPECT_EQ(valueOf(QStringLiteral("no GlobalFluidJoints")), QStringLiteral("2"));
    }
}

TEST(Clust, RestoredRingAveragesTheSamplesItHeld) {
    // A young ring (3 samples) and a wrapped one (every slot written): after a save and a
    // restore each averages exactly the samples it had taken.
    for (const int written : {3, voduzavavedur::SampleRing::kCapacity + 2}) {
        voduzavavedur::SampleRing ring;
        // The values cycle through 1 to 7, so a mean over the wrong number of samples would
        // generally differ. Three writes give 1, 2, 3 with mean 2; kCapacity + 2 writes overwrite
        // the first two slots.
        for (int i = 0; i < written; ++i) ring.record(1.0 + i % 7);
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        voduzavavedur::Archive out(stream, true);
        ring.archive(out);
        voduzavavedur::SampleRing restored;
        // The same archive method saves and restores, depending on the flag given to the Archive.
        // The stream keeps separate read and write positions, so reading starts at the first byte
        // without a rewind.
        voduzavavedur::Archive in(stream, false);
        restored.archive(in);
        EXPECT_EQ(restored.taken(), ring.taken()) << written;
        EXPECT_DOUBLE_EQ(restored.mean(), ring.mean()) << written;
    }
}

}  // namespace clust_test
