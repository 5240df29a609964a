/*
 * Compares material records, counts change notices and passes models through dataset files for the
 * editor tests. The map comparison walks two maps in step and hands each pair to the record
 * comparison, which reports the record's key and the field that differs. For a round trip, a test
 * fills a model with loadSmallCube, edits it, and gives it to writeAndRead, which fills a second
 * model from the written file. An ASSERT in these helpers ends just the helper, so a caller that
 * depends on the result has to check it.
 */
#pragma once
// What the rock-mass editor tests share: field-by-field comparison of the material records, a
// window with the slots the material tables report to, and the dataset round trip.

#include "setuptesting.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rockmasstest {

// Needs a, b and where in scope. The field name becomes part of the message, as in "Shale:
// density". Numbers are compared exactly, with no tolerance.
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
// A field that is not listed here is not compared, so a new record field needs its own entry.
inline void expectSame(const voduzavavedur::RockProperty& a, const voduzavavedur::RockProperty& b,
                       const std::string& where) {
    SAME(name); SAME(density); SAME(youngsModulus); SAME(youngsModulusStdDev); SAME(poissonsRatio); SAME(ucs);
    SAME(ucsStdDev); SAME(tensileStrength); SAME(tensileStrengthStdDev); SAME(damping); SAME(frictionAngle);
    SAME(permeability); SAME(porosity); SAME(thermalConductivity); SAME(specificHeat);
    SAME(thermalExpansionCoefficient); SAME(fractureToughness); SAME(fractureToughnessStdDev); SAME(anisotropyActive);
    SAME(anisotropyDipAngle); SAME(anisotropyDipDirection); SAME(anisotropyYoungsModulus);
    SAME(anisotropyTensileStrength); SAME(permeabilityK1); SAME(permeabilityK2); SAME(permeabilityK3);
    SAME(flatJointFrictionAngle); SAME(biotsCoefficient); SAME(youngsModulusSpatialStdDev);
    SAME(fractureToughnessSpatialStdDev); SAME(ucsSpatialStdDev); SAME(tensileStrengthSpatialStdDev);
    SAME(spatialVariabilityDistribution); SAME(carterLeakOffCoefficient); SAME(carterSpurtLossCoefficient);
}
inline void expectSame(const voduzavavedur::FluidProperty& a, const voduzavavedur::FluidProperty& b,
                       const std::string& where) {
    SAME(name); SAME(density); SAME(bulkModulus); SAME(conductivityFactor); SAME(thermalConductivity);
    SAME(specificHeat); SAME(thermalExpansionCoefficient); SAME(flowConsistencyIndex); SAME(flowBehaviorIndex);
    SAME(flowConsistencyIndexStdDev); SAME(flowBehaviorIndexStdDev); SAME(lowerBoundViscosity);
    SAME(upperBoundViscosity); SAME(viscosity); SAME(viscosityStdDev); SAME(inertialFactor); SAME(newtonian);
    SAME(carterLeakOffCoefficient); SAME(carterSpurtLossCoefficient);
}
#undef SAME

template <typename Record>
void expectSame(const std::map<std::string, Record>& a, const std::map<std::string, Record>& b) {
    // Stops on unequal sizes, because the loop tests just the end of a and would run past the end
    // of a shorter b.
    ASSERT_EQ(a.size(), b.size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_EQ(i->first, j->first);
        expectSame(i->second, j->second, i->first);
    }
}

// A window that counts the notices of the material tables, as the main window receives them.
class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    // Counters rather than flags, so a test can tell one notice from two.
    int rockNotices = 0;
    int fluidNotices = 0;
public slots:
    void onRockPropertyChanged() { ++rockNotices; }
    void onFluidPropertyChanged() { ++fluidNotices; }
};

// The small cube dataset, read by the dataset reader.
inline void loadSmallCube(voduzavavedur::ModelData& model, voduzavavedur::BatchSimulation& batch) {
    const voduzavavedur::DataFileReport report =
        voduzavavedur::loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &model, batch,
                                    nullptr);
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
}

// Writes the model with the dataset writer and reads it back into reread.
inline void writeAndRead(voduzavavedur::ModelData& model, voduzavavedur::BatchSimulation& batch,
                         voduzavavedur::ModelData& reread) {
    // Removes the folder and the written file on leaving the function, by which time reread has
    // been filled.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edited.xml"));
    QFile file(path);
    voduzavavedur::ZvData2File writer(&model);
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    // The batch read back is dropped at the end; just the model reaches the caller.
    voduzavavedur::BatchSimulation rereadBatch;
    const voduzavavedur::DataFileReport report = voduzavavedur::loadDataFile(path, nullptr, &reread, rereadBatch, nullptr);
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace rockmasstest
