// The input files of a study generated from a base dataset: one dataset per realisation,
// each drawn from the series that the dataset's seed starts, the same bytes every time, the
// study's output switches in the last batch item, and nothing left behind when a realisation
// fails or a name is refused.

#include "kerneltesting.h"
#include "studytesting.h"

#include "datafile/datafileload.h"
#include "modeldata/modeldata.h"
#include "studies/parametricstudy.h"
#include "studies/studyfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace studyfiles_test {

using namespace voduzavavedur;
using studytest::ReferenceSeries;

// Each test gets a new temporary directory and a freshly loaded model, batch and study, so it may
// alter them freely. A failed assertion in SetUp keeps the test body from running on a half-loaded
// dataset.
class StudyFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const DataFileReport report = loadDataFile(kerneltest::fixture("smallcube.xml"), nullptr, &model, batch, &study);
        ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
        // The tests compare drawn values with a reference series started by hand at 7. A fixture
        // with another seed stops here instead of showing up later as wrong material values.
        ASSERT_EQ(model.seedValue, 7);
        // Two items are the fewest that can tell "the last item" from "every item".
        batch.items.resize(2);
        study.ppRun().setWorkingDir(dir.path());
        study.ppRun().setBaseFileName(QStringLiteral("cube"));
        study.ppRun().setNoRealizations(3);
        study.ppOutput().postProcess().setOutputHistories(true);
        // Only Young's modulus has a spread. The three Gauss distributions have a deviation of 0,
        // so they give their mean and take no number from the series, which is why the reference
        // series draws only one material value per realisation.
        ParamMaterial granite(QStringLiteral("Granite"), Distribution(1e10, 1e9, "Uniform"), Distribution(200, 0, "Gauss"),
                              Distribution(5e6, 0, "Gauss"), Distribution(1e9, 0, "Gauss"));
        granite.setActive(true);
        study.ppSetup().materials() << granite;
    }

    // Only files whose names begin with the base name are listed. A link to a file counts as a
    // file here, a directory does not.
    QStringList studyFilesOnDisk() const {
        return QDir(dir.path()).entryList({QStringLiteral("cube*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    ModelData model;
    BatchSimulation batch;
    // The study keeps working on this batch, so the batch has to be declared, and therefore
    // constructed, before it.
    ParametricStudyData study{&batch};
};

TEST_F(StudyFiles, EveryRealisationIsADatasetOfTheSeededSeries) {
    QStringList files;
    QString error;
    ASSERT_TRUE(generateStudyFiles(model, batch, study, files, error)) << error.toStdString();
    EXPECT_EQ(files, QStringList({dir.filePath("cube_1.xml"), dir.filePath("cube_2.xml"), dir.filePath("cube_3.xml")}));

    // Per realisation one Young's modulus, then the uniform value of the fracture-set pick.
    ReferenceSeries ref(7);
    // One reference series runs through all the files: the second realisation goes on where the
    // first stopped and is not seeded again.
    for (const QString& name : files) {
        const double youngs = ref.draw(Distribution(1e10, 1e9, "Uniform"));
        // The value is thrown away, but it has to be drawn. Without it the reference would lag one
        // number behind from the second file on.
        ref.uniform();
        ModelData back;
        BatchSimulation backBatch;
        ParametricStudyData backStudy(&backBatch);
        const DataFileReport report = loadDataFile(name, nullptr, &back, backBatch, &backStudy);
        ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_DOUBLE_EQ(back.rockProperties["Granite"].youngsModulus, youngs) << name.toStdString();
        EXPECT_EQ(back.rockProperties["Granite"].ucs, 200.0);
        // The text lists the drawn values with five decimals in exponent form, so 200 reads
        // 2.00000e+02. It is compared letter by letter.
        EXPECT_EQ(back.fileInformation, QStringLiteral("Materail Properties:\n  Granite\n    Youngs Modulus %1\n"
                                                       "    UCS 2.00000e+02\n    Tensile Strength 5.00000e+06\n"
                                                       "    Fracture Toughness 1.00000e+09")
                                            .arg(QString::number(youngs, 'e', 5)));
        // The study travels with every file; the last batch step writes the study's results.
        EXPECT_EQ(backStudy.ppSetup().materials().size(), 1);
        ASSERT_EQ(backBatch.items.size(), 2u);
        // The first item keeps its switch off, which shows that the study's output settings go to
        // the last item alone.
        EXPECT_FALSE(backBatch.items[0].postProcess.outputHistories());
        EXPECT_TRUE(backBatch.items[1].postProcess.outputHistories());
        EXPECT_EQ(backBatch.savedFilesBaseName, QStringLiteral("cube"));
    }
    // The base model is not a realisation.
    EXPECT_EQ(model.rockProperties["Granite"].youngsModulus, 1e10);
    EXPECT_TRUE(model.fileInformation.isEmpty());

    // The same dataset gives the same files, byte for byte.
    QList<QByteArray> first;
    // The bytes are held in memory because the second run writes to the same three names.
    for (const QString& name : files) first << kerneltest::fileBytes(name);
    QStringList again;
    ASSERT_TRUE(generateStudyFiles(model, batch, study, again, error)) << error.toStdString();
    ASSERT_EQ(again, files);
    for (int i = 0; i < files.size(); ++i) EXPECT_EQ(kerneltest::fileBytes(files[i]), first[i]) << i;
    // Equal bytes in both runs would also come from realisations that are all alike. This check
    // rules that out.
    EXPECT_NE(first[0], first[1]);
}

TEST_F(StudyFiles, AFailedRealisationRemovesEveryFileOfTheSeries) {
    // A file outside the series shares the directory, so clearing the whole directory on failure
    // would be noticed.
    ASSERT_TRUE(kerneltest::writeFileBytes(dir.filePath("other.xml"), "kept"));
    ParamMaterial basalt(QStringLiteral("Basalt"), Distribution(), Distribution(), Distribution(), Distribution());
    basalt.setActive(true);
    // The loaded model has no rock named Basalt. Granite can be applied, Basalt cannot, and the
    // series ends at its first file.
    study.ppSetup().materials() << basalt;
    // A name from an earlier call must not survive a failure, or the caller would take it for a
    // generated file.
    QStringList files{QStringLiteral("stale")};
    QString error;
    EXPECT_FALSE(generateStudyFiles(model, batch, study, files, error));
    EXPECT_EQ(error, QStringLiteral("Failed applying changes to file %1. Error: Unable to apply changes to rock properties: "
                                    "Invalid material property name: Basalt")
                         .arg(dir.filePath("cube_1.xml")));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(studyFilesOnDisk().isEmpty());
    EXPECT_EQ(kerneltest::fileBytes(dir.filePath("other.xml")), QByteArray("kept"));
}

TEST_F(StudyFiles, NamesThatLeaveTheDirectoryOrCannotNameAFileAreRefused) {
    const QString forbidden = QStringLiteral(
        "A file name cannot contain these charactes: \\ / : * ? \" < > |. Please provide a 'valid' ");
    // Each row spoils one setting and leaves the other two usable, so the expected message can
    // come from that setting only.
    const struct {
        QString directory, base, connect, error;
    } cases[] = {
        {dir.filePath("missing"), "cube", "_", "Directory " + dir.filePath("missing") + " does not exist"},
        {QString(), "cube", "_", "Directory  does not exist"},
        {dir.path(), QString(), "_", "Please provide a base file name."},
        {dir.path(), "../cube", "_", forbidden + "base file name"},
        {dir.path(), "c:ube", "_", forbidden + "base file name"},
        {dir.path(), "cu\nbe", "_", forbidden + "base file name"},
        {dir.path(), "cube", "/../", forbidden + "file connect symbol"},
    };
    // The study is shared by all rows. All three settings are written each time, so nothing
    // carries over from the row before.
    for (const auto& c : cases) {
        study.ppRun().setWorkingDir(c.directory);
        study.ppRun().setBaseFileName(c.base);
        study.ppRun().setFileConnectSymbol(c.connect);
        QStringList files;
        QString error;
        EXPECT_FALSE(generateStudyFiles(model, batch, study, files, error)) << c.base.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(files.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(StudyFiles, ALinkOrAFolderInThePlaceOfARealisationFileStopsTheSeriesBeforeItWrites) {
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("precious.xml"));
    ASSERT_TRUE(kerneltest::writeFileBytes(target, "precious"));
    // The link stands in second place. If each file were checked just before it was written,
    // cube_1.xml would already be there when the series stopped.
    ASSERT_TRUE(QFile::link(target, dir.filePath("cube_2.xml")));
    QStringList files;
    QString error;
    EXPECT_FALSE(generateStudyFiles(model, batch, study, files, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed writing file %1. Error:").arg(dir.filePath("cube_2.xml"))))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << error.toStdString();
    EXPECT_EQ(kerneltest::fileBytes(target), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(dir.filePath("cube_2.xml")).isSymLink());
    EXPECT_EQ(studyFilesOnDisk(), QStringList{"cube_2.xml"});

    // Removing a link deletes the link itself and leaves its target, so the name is free for the
    // directory below.
    ASSERT_TRUE(QFile::remove(dir.filePath("cube_2.xml")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cube_3.xml")));
    EXPECT_FALSE(generateStudyFiles(model, batch, study, files, error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not a regular file"))) << error.toStdString();
    // The directory cube_3.xml is not counted as a file, so an empty list means that neither
    // cube_1.xml nor cube_2.xml was written.
    EXPECT_TRUE(studyFilesOnDisk().isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath("cube_3.xml")).isDir());
}

}  // namespace studyfiles_test
