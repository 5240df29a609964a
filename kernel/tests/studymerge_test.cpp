// The merge files of a study: completion and pumping variants written one file each and read
// back, the messages for missing, unreadable and malformed files, and pairs of merge files
// merged into complete datasets of model variants.

#include "kerneltesting.h"

#include "datafile/datafileload.h"
#include "modeldata/modeldata.h"
#include "studies/parametricstudy.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace studymerge_test {

using namespace voduzavavedur;

// One row of a completion variant. Borehole and design are given by name only and are looked up
// when the variant is merged, so a test can name a well or a design that the model does not have,
// such as W9 or Unknown.
Param0BoreholeStageDesign stageRow(const char* borehole, const char* stage, const char* design, double top) {
    Param0BoreholeStageDesign row;
    row.setBoreholeName(QString::fromLatin1(borehole));
    row.stageMeasureDepth().stageName = QString::fromLatin1(stage);
    row.stageMeasureDepth().stageDesignName = QString::fromLatin1(design);
    row.stageMeasureDepth().measuredDepth = top;
    return row;
}

// One completion variant, which becomes one file. The id goes into the file name: "a" gives
// sd_a.xml. An empty row list is allowed and still gives a file.
Param0StageDesign stageUnit(const char* id, QVector<Param0BoreholeStageDesign> rows) {
    Param0StageDesign unit;
    unit.setFileId(QString::fromLatin1(id));
    unit.boreholeStageDesign() = std::move(rows);
    return unit;
}

// A pumping variant's sequence with a single phase that pumps schedule P into one stage of one
// well. Its time of 100 equals the finish time of the schedule's only row in the fixture, so the
// schedule is pumped to its end.
SimSequence pumping(const char* name, const char* well, const char* stage) {
    SimSequence s;
    s.description = QString::fromLatin1(name);
    // With these phases switched off, the pumping phase alone produces a batch item. The merge
    // test relies on this when it expects exactly one.
    s.resolutionGroupActive = false;
    s.equilibrateActive = false;
    s.equilibrateActivePhase4 = false;
    InjectionSequence p;
    p.pumpingSchedule = QStringLiteral("P");
    p.pumpingTime = 100.0;
    p.wellStages = {{QString::fromLatin1(well), QString::fromLatin1(stage)}};
    s.phases = {p};
    return s;
}

// The pumping counterpart of stageUnit: the id "b" gives the file ss_b.xml.
Param0SimSequence sequenceUnit(const char* id, QVector<SimSequence> sequences) {
    Param0SimSequence unit;
    unit.setFileId(QString::fromLatin1(id));
    unit.simSequenceVect() = std::move(sequences);
    return unit;
}

// The end lies below the start, hence the minus sign: a length of 100 puts endUp at -100. The
// other coordinates keep their defaults.
Segment vertical(double length) {
    Segment s;
    s.endUp = -length;
    return s;
}

// The model holds what a merge looks up (designs, a schedule, two wells) and what it has to keep
// or replace (joint sets, histories and resolution domains, one made by a user and one by an
// earlier well build). The tests can then tell replaced items from kept ones by counting.
class StudyMerge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Some reasons for a failed merge go to the kernel's output and not to the message list,
        // so the output is recorded for the tests to read.
        kerneltest::kernel().setOutput(&out);
        model.rockProperties["Granite"].name = "Granite";
        model.material = "Granite";
        ClusterDesign cd;
        cd.name = "CD";
        cd.installPressureHistory = true;  // and a joint through every cluster
        model.clusterDesigns["CD"] = cd;
        // The designs differ in cluster count, so the number of clusters in a merged well shows
        // which design was used: 2 for Two, 1 for One.
        StageDesign two;
        two.name = "Two";
        two.clusterCount = 2;
        two.clusterSpacing = 10.0;
        two.clusterDesignName = "CD";
        two.createResolutionLayers = false;
        model.stageDesigns.insert(QStringLiteral("Two"), two);
        StageDesign one = two;
        one.name = "One";
        one.clusterCount = 1;
        // Of the two designs only Two asks for variable resolution. A stage built from One
        // therefore adds no resolution domain, and the domain count in the merge test depends on
        // that.
        one.installVariableResolution = false;
        model.stageDesigns.insert(QStringLiteral("One"), one);
        PumpingSchedule p;
        p.name = QStringLiteral("P");
        InjectionRate r;
        r.finishTime = 100.0;
        r.initialRate = r.finalRate = 0.05;
        p.rows = {r};
        model.pumpingSchedules["P"] = p;
        // Each well starts with one cluster that has no stage name. A well named by a variant
        // loses it to the new clusters, a well not named keeps it.
        for (const char* name : {"W1", "W2"}) {
            ZvBorehole b;
            b.name = QString::fromLatin1(name);
            b.segments = {vertical(100.0)};
            b.segments[0].clusters.resize(1);
            model.boreholes.push_back(b);
        }
        // Items a user made and items an earlier well build made.
        auto* kept = new JointSetStat;
        kept->label = QStringLiteral("user joints");
        model.jointSets.push_back(kept);
        auto* built = new JointSetStat;
        // This flag marks the joint set as replaceable by the next well build. Histories and
        // resolution domains carry fromWellTrajectory for the same purpose. The first item of each
        // kind is left without the flag and has to survive.
        built->fromWellTrajectoryBuild = true;
        model.jointSets.push_back(built);
        History userHistory;
        userHistory.name = QStringLiteral("user history");
        model.histories.push_back(userHistory);
        History builtHistory;
        builtHistory.fromWellTrajectory = true;
        model.histories.push_back(builtHistory);
        ResolutionSpecification userDomain;
        userDomain.name = QStringLiteral("user domain");
        model.resolutionSpecifications.push_back(userDomain);
        ResolutionSpecification builtDomain;
        builtDomain.fromWellTrajectory = true;
        model.resolutionSpecifications.push_back(builtDomain);
    }
    // The recorder is a member of the fixture and dies with it, so the kernel must let go of it
    // before the next test.
    void TearDown() override { kerneltest::kernel().setOutput(nullptr); }

    // Writes the variants through the set-up; the files' names.
    void writeVariants(ParametricStudySetup& setup) {
        // The call returns true even when a single variant could not be written; only the messages
        // tell. Each one is therefore checked, so that a test does not go on with a file missing.
        QStringList messages;
        ASSERT_TRUE(setup.createParamMergedFile(&model, dir.path(), messages));
        for (const QString& m : messages) ASSERT_TRUE(m.startsWith(QStringLiteral("Created"))) << m.toStdString();
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    kavoro::RecordingOutput out;
    QTemporaryDir dir;
    ModelData model;
    BatchSimulation batch;
    // The study is given the address of the batch, so the batch is declared first.
    ParametricStudyData study{&batch};
};

TEST_F(StudyMerge, VariantsAreWrittenOneFileEachAndReadBack) {
    ParametricStudySetup setup;
    QStringList messages;
    // A set-up without variants is no error: the call succeeds, reports nothing and writes
    // nothing.
    EXPECT_TRUE(setup.createParamMergedFile(&model, dir.path(), messages));
    EXPECT_TRUE(messages.isEmpty());

    setup.param0StageDesigns() << stageUnit("a", {stageRow("W1", "S1", "Two", 10), stageRow("W2", "S2", "One", 55.5)})
                               << stageUnit("empty", {});
    setup.param0SimSequences() << sequenceUnit("x", {pumping("low", "W1", "S1"), pumping("high", "W2", "S2")})
                               << sequenceUnit("y", {}) << sequenceUnit("z", {pumping("one", "W1", "S1")});
    EXPECT_TRUE(setup.createParamMergedFile(&model, dir.path(), messages));
    const QString cd = QStringLiteral("Created ''Competion Design Merge File %1'.");
    const QString ss = QStringLiteral("Created 'Simulation sequence Merge File %1'.");
    // There is one message per variant, completion files first and pumping files after them, each
    // group in the order in which it was added. The variants without content are reported like the
    // others.
    EXPECT_EQ(messages, QStringList({cd.arg(file("sd_a.xml")), cd.arg(file("sd_empty.xml")), ss.arg(file("ss_x.xml")),
                                     ss.arg(file("ss_y.xml")), ss.arg(file("ss_z.xml"))}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"sd_a.xml", "sd_empty.xml", "ss_x.xml", "ss_y.xml", "ss_z.xml"}));

    ParametricStudySetup back;
    // A successful read leaves the error text alone. Callers have to go by the return value and
    // not by an empty text.
    QString error = QStringLiteral("untouched");
    ASSERT_TRUE(back.readMergeFiles(file("sd_a.xml"), file("ss_x.xml"), error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    // An empty name skips that half of the pair. Reads add to what the set-up already holds: after
    // both calls there are two completion variants, the second one empty, and still one pumping
    // variant.
    ASSERT_TRUE(back.readMergeFiles(file("sd_empty.xml"), QString(), error));
    ASSERT_EQ(back.param0StageDesigns().size(), 2);
    // The reference is taken after the last read, because adding another variant could move the
    // vector's contents.
    const auto& rows = back.param0StageDesigns()[0].boreholeStageDesign();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(back.param0StageDesigns()[0].fileId(), QString());  // the reader leaves it to the caller
    EXPECT_EQ(rows[1].boreholeName(), QStringLiteral("W2"));
    EXPECT_EQ(rows[1].stageMeasureDepth().stageName, QStringLiteral("S2"));
    EXPECT_EQ(rows[1].stageMeasureDepth().stageDesignName, QStringLiteral("One"));
    EXPECT_EQ(rows[1].stageMeasureDepth().measuredDepth, 55.5);
    EXPECT_TRUE(back.param0StageDesigns()[1].boreholeStageDesign().isEmpty());
    ASSERT_EQ(back.param0SimSequences().size(), 1);
    // Unlike the completion variant, the pumping variant comes back with its id.
    EXPECT_EQ(back.param0SimSequences()[0].fileId(), QStringLiteral("x"));
    ASSERT_EQ(back.param0SimSequences()[0].simSequenceVect().size(), 2);
    EXPECT_EQ(back.param0SimSequences()[0].simSequenceVect()[1].description, QStringLiteral("high"));
    EXPECT_EQ(back.param0SimSequences()[0].simSequenceVect()[1].phases[0].pumpingTime, 100.0);
}

TEST_F(StudyMerge, DirectoriesAndFileIdsThatCannotHoldTheFilesAreRefused) {
    ParametricStudySetup setup;
    setup.param0StageDesigns() << stageUnit("a", {});
    // An empty directory name is refused like a missing one and is not taken as the current
    // directory.
    for (const QString& missing : {file("missing"), QString()}) {
        QStringList messages;
        EXPECT_FALSE(setup.createParamMergedFile(&model, missing, messages));
        EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid directory '%1'").arg(missing)});
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A relative directory names the files by its absolute path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The current directory belongs to the whole process. The result is stored and the old
    // directory restored before anything is checked, so a failed check cannot leave later tests in
    // the wrong place.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QStringList messages;
    const bool written = setup.createParamMergedFile(&model, QStringLiteral("sub"), messages);
    QDir::setCurrent(before);
    EXPECT_TRUE(written);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Created ''Competion Design Merge File %1'.").arg(file("sub/sd_a.xml"))});

    // A file id that would leave the directory, and a file the writer cannot replace (a
    // directory in its place): each is reported, and the next variant is written.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ss_taken.xml")));
    ParametricStudySetup refused;
    // In each group the variant that must fail comes first and a good one follows, so the good one
    // is written only if the loop goes on after a failure.
    refused.param0StageDesigns() << stageUnit("../up", {}) << stageUnit("fine", {});
    refused.param0SimSequences() << sequenceUnit("taken", {}) << sequenceUnit("free", {});
    messages.clear();
    // The call still counts as a success with two of four files refused. It returned false above
    // only because the directory itself was unusable.
    EXPECT_TRUE(refused.createParamMergedFile(&model, dir.path(), messages));
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], QStringLiteral("Fail to create 'Competion Design Merge File %1'. Error: The file id '../up' "
                                          "holds a character that a file name cannot hold.")
                               .arg(dir.path() + QStringLiteral("/sd_../up.xml")));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Created ''Competion")));
    EXPECT_TRUE(messages[2].startsWith(
        QStringLiteral("Fail to create 'Simulation sequence Merge File %1'. Error: ").arg(file("ss_taken.xml"))))
        << messages[2].toStdString();
    // The reason after the prefix comes from the system and may differ between platforms, so the
    // test only asks that there is one.
    EXPECT_GT(messages[2].size(), QStringLiteral("Fail to create 'Simulation sequence Merge File %1'. Error: ")
                                      .arg(file("ss_taken.xml"))
                                      .size());
    EXPECT_TRUE(messages[3].startsWith(QStringLiteral("Created 'Simulation")));
    EXPECT_FALSE(QFile::exists(file("up.xml")));
    EXPECT_TRUE(QFileInfo(file("ss_taken.xml")).isDir());

    // A link in the place of a merge file is not written through.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("precious.xml"));
    ASSERT_TRUE(kerneltest::writeFileBytes(target, "precious"));
    // The run above wrote this file. It has to go, since a link cannot be made under a name that
    // is taken.
    ASSERT_TRUE(QFile::remove(file("sd_fine.xml")));
    ASSERT_TRUE(QFile::link(target, file("sd_fine.xml")));
    messages.clear();
    EXPECT_TRUE(refused.createParamMergedFile(&model, dir.path(), messages));
    // The same set-up is written again, so the messages keep their places: index 0 is the refused
    // id, index 1 the file sd_fine.xml.
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Fail to create 'Competion Design Merge File %1'. Error: ")
                                           .arg(file("sd_fine.xml"))))
        << messages[1].toStdString();
    EXPECT_EQ(kerneltest::fileBytes(target), QByteArray("precious"));

    // A merge file its user keeps read-only is not replaced.
    ASSERT_TRUE(QFile::remove(file("sd_fine.xml")));
    ASSERT_TRUE(kerneltest::writeFileBytes(file("sd_fine.xml"), "read only"));
    // On POSIX systems a file can be replaced by renaming another over it if the directory is
    // writable, whatever the file's own permissions are. The directory stays writable here, so the
    // refusal has to come from the file's permissions.
    ASSERT_TRUE(QFile::setPermissions(file("sd_fine.xml"), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                                QFileDevice::ReadOther));
    messages.clear();
    EXPECT_TRUE(refused.createParamMergedFile(&model, dir.path(), messages));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Fail to create 'Competion Design Merge File %1'. Error: ")
                                           .arg(file("sd_fine.xml"))))
        << messages[1].toStdString();
    EXPECT_EQ(kerneltest::fileBytes(file("sd_fine.xml")), QByteArray("read only"));
}

TEST_F(StudyMerge, MissingUnreadableAndMalformedMergeFilesAreRefused) {
    ParametricStudySetup setup;
    setup.param0StageDesigns() << stageUnit("a", {stageRow("W1", "S1", "Two", 10)});
    setup.param0SimSequences() << sequenceUnit("x", {pumping("low", "W1", "S1")});
    writeVariants(setup);
    // Well-formed XML with the right root but another group: parsing succeeds and the search for
    // the merge node fails. The next file is cut off inside a tag, so there the parsing itself
    // fails.
    ASSERT_TRUE(kerneltest::writeFileBytes(file("notmerge.xml"), "<VERivaderad version=\"2.0.0\"><group name=\"other\"/></VERivaderad>"));
    ASSERT_TRUE(kerneltest::writeFileBytes(file("broken.xml"), "<VERivaderad version=\"2.0.0\"><group name="));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xml")));

    // The last two columns are the numbers of variants left in the set-up after the refusal. They
    // are 0 in each row: a refused read adds nothing, even if one file of the pair was good.
    const struct {
        QString sd, ss, error;
        int stageRowsAfter, sequencesAfter;
    } cases[] = {
        {QString(), QString(),
         "Stage Design file name and Simulation Sequence file name are empty, there are files to merge", 0, 0},
        {file("none.xml"), file("ss_x.xml"), "Stage design file '" + file("none.xml") + "' does not exist.", 0, 0},
        {file("sd_a.xml"), file("none.xml"), "Simulation sequence file '" + file("none.xml") + "' does not exist.", 0, 0},
        {file("notmerge.xml"), QString(),
         "Error reading stage design config file '" + file("notmerge.xml") +
             "': Unable to find node 'stage design properties for merging files' node in stage design XML data\n",
         0, 0},
        // A good stage-design file is not taken alone when the sequence file of its pair fails.
        {file("sd_a.xml"), file("notmerge.xml"),
         "Error reading simulation sequence config file '" + file("notmerge.xml") +
             "': Unable to find node 'pumping schedule properties for merging files' node in simulation sequence XML "
             "data\n",
         0, 0},
    };
    for (const auto& c : cases) {
        // A new set-up for each row, since reads add up and a variant left by one row would spoil
        // the counts of the next.
        ParametricStudySetup target;
        QString error;
        EXPECT_FALSE(target.readMergeFiles(c.sd, c.ss, error)) << c.sd.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(target.param0StageDesigns().size(), c.stageRowsAfter) << c.sd.toStdString();
        EXPECT_EQ(target.param0SimSequences().size(), c.sequencesAfter) << c.sd.toStdString();
    }
    // A file that is not well-formed, and a name that is a directory, name the file and why.
    for (const char* name : {"broken.xml", "folder.xml"}) {
        ParametricStudySetup target;
        QString error;
        EXPECT_FALSE(target.readMergeFiles(QString(), file(name), error)) << name;
        const QString opened = QStringLiteral("Error reading simulation sequence config file '%1': ").arg(file(name));
        const QString unopened = QStringLiteral("Unable to open simulation sequence file '%1': ").arg(file(name));
        // Whether a directory already fails on opening or only on reading depends on the platform,
        // so either text is accepted.
        EXPECT_TRUE(error.startsWith(opened) || error.startsWith(unopened)) << error.toStdString();
        // The first prefix is six characters longer than the second. Measured against the longer
        // one, the reason must have at least three characters after "Error reading" and at least
        // nine after "Unable to open".
        EXPECT_GT(error.size(), opened.size() + 2) << error.toStdString();
    }
}

TEST_F(StudyMerge, PairsBecomeDatasetsOfTheirVariants) {
    ParametricStudySetup setup;
    // The model has no W9. Its row adds no clusters and does not stop the merge, so W1 ends with
    // two clusters for S1 and one for S2.
    setup.param0StageDesigns() << stageUnit("a", {stageRow("W1", "S1", "Two", 10), stageRow("W9", "S3", "Two", 10),
                                                  stageRow("W1", "S2", "One", 60)});
    setup.param0SimSequences() << sequenceUnit("b", {pumping("pump", "W1", "S1")});
    writeVariants(setup);
    batch.items.resize(4);  // replaced by the pumping variant's items

    // The pair of empty names sorts first. It is reported and skipped, and the merge goes on and
    // still returns true.
    const QSet<QPair<QString, QString>> pairs{{file("sd_a.xml"), file("ss_b.xml")}, {QString(), QString()}};
    QString merged;
    QStringList messages;
    // From the dataset's path only the bare name run1 is used. The folder /elsewhere need not
    // exist, as the result goes to the directory given after the pairs.
    ASSERT_TRUE(setup.mergeParamMergeFiles(&model, &batch, &study, QStringLiteral("/elsewhere/run1.xml"), pairs, dir.path(),
                                           merged, false, messages))
        << messages.join(QLatin1Char('\n')).toStdString();
    // The name joins the dataset, the completion file and the pumping file with underscores, each
    // without folder and extension: run1, sd_a and ss_b.
    const QString target = file("run1_sd_a_ss_b.xml");
    EXPECT_EQ(merged, target);
    EXPECT_EQ(messages, QStringList({
                            "Unable to process files  and : Stage Design file name and Simulation Sequence file name are "
                            "empty, there are files to merge",
                            "Created 1 batch records\n   Simulation Sequence 'pump'\n\tPhase (3) - Creating batch item "
                            "with simulation time=100.",
                            "\nCreated injection rate records for the following wells: W1\n",
                            "",
                            "Files 'sd_a' and 'ss_b' were successfully merge into file '" + target + "'",
                        }));

    // The model: W1 has the variant's three clusters, W2 keeps its own; the items of the
    // earlier well build are gone, the user's stay first; the new ones follow.
    ASSERT_EQ(model.boreholes[0].segments[0].clusters.size(), 3u);
    // Clusters 0 and 1 belong to S1, which uses Two, and cluster 2 to S2, which uses One.
    EXPECT_EQ(model.boreholes[0].segments[0].clusters[0].stageName, QStringLiteral("S1"));
    EXPECT_EQ(model.boreholes[0].segments[0].clusters[2].stageName, QStringLiteral("S2"));
    EXPECT_EQ(model.boreholes[1].segments[0].clusters.size(), 1u);
    // The old built set is dropped and each of the three new clusters brings one joint set: 2 - 1
    // + 3 = 4. The histories add up in the same way.
    ASSERT_EQ(model.jointSets.size(), 4u);
    EXPECT_EQ(model.jointSets[0]->label, QStringLiteral("user joints"));
    for (std::size_t k = 1; k < 4; ++k) EXPECT_TRUE(model.jointSets[k]->fromWellTrajectoryBuild) << k;
    ASSERT_EQ(model.histories.size(), 4u);
    EXPECT_EQ(model.histories[0].name, QStringLiteral("user history"));
    // Only S1 asks for variable resolution, so the user's domain is joined by a single new one,
    // named after well and stage.
    ASSERT_EQ(model.resolutionSpecifications.size(), 2u);
    EXPECT_EQ(model.resolutionSpecifications[0].name, QStringLiteral("user domain"));
    EXPECT_EQ(model.resolutionSpecifications[1].name, QStringLiteral("W1-S1"));
    ASSERT_EQ(batch.items.size(), 1u);
    EXPECT_EQ(batch.items[0].description, QStringLiteral("SIM-pump"));
    // The rates of schedule P are copied to the well that the sequence pumps, W1, with the finish
    // time of 100.
    ASSERT_EQ(model.boreholes[0].injectionRates.size(), 1u);
    EXPECT_EQ(model.boreholes[0].injectionRates[0].finishTime, 100.0);

    // The dataset on disk is that model.
    ModelData back;
    BatchSimulation backBatch;
    ParametricStudyData backStudy(&backBatch);
    // The file is loaded into empty objects, so what is found below was really written and is not
    // left over from the merge in memory.
    const DataFileReport report = loadDataFile(target, nullptr, &back, backBatch, &backStudy);
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(back.boreholes.size(), 2u);
    EXPECT_EQ(back.boreholes[0].segments[0].clusters.size(), 3u);
    ASSERT_EQ(backBatch.items.size(), 1u);
    EXPECT_EQ(backBatch.items[0].description, QStringLiteral("SIM-pump"));
    ASSERT_EQ(back.simSequences.size(), 1);
    EXPECT_EQ(back.simSequences[0].description, QStringLiteral("pump"));
}

// Names are cut at their last dot only: merge files that differ after an inner dot give
// merged datasets of their own.  Two pairs that would still give one merged dataset (files
// of one name in two folders) do not overwrite each other: the second is refused.
TEST_F(StudyMerge, EachPairGetsAMergedDatasetOfItsOwnOrIsRefused) {
    ParametricStudySetup setup;
    // The ids differ only after an inner dot, and the designs give one and two clusters. The
    // cluster count then tells which variant ended up in a file.
    setup.param0StageDesigns() << stageUnit("a.v1", {stageRow("W1", "S1", "One", 10)})
                               << stageUnit("a.v2", {stageRow("W1", "S1", "Two", 10)});
    setup.param0SimSequences() << sequenceUnit("b", {pumping("pump", "W1", "S1")});
    writeVariants(setup);
    ASSERT_TRUE(QFile::exists(file("sd_a.v1.xml")));
    ASSERT_TRUE(QFile::exists(file("sd_a.v2.xml")));

    const QSet<QPair<QString, QString>> pairs{{file("sd_a.v1.xml"), file("ss_b.xml")},
                                              {file("sd_a.v2.xml"), file("ss_b.xml")}};
    QString merged;
    QStringList messages;
    // Both pairs are merged into the same model, one after the other. The second dataset must have
    // 2 clusters and not 3, so it also shows that the first pair's cluster was replaced and not
    // added to.
    ASSERT_TRUE(setup.mergeParamMergeFiles(&model, &batch, &study, QStringLiteral("/elsewhere/run1.v3.xml"), pairs,
                                           dir.path(), merged, false, messages))
        << messages.join(QLatin1Char('\n')).toStdString();
    // Returns the number of clusters in the first well of a dataset on disk. The lambda returns a
    // value, so it cannot use ASSERT, which needs a void function. A file that loads no wells
    // gives 0, which matches none of the expected counts.
    const auto clustersIn = [](const QString& path) {
        ModelData back;
        BatchSimulation backBatch;
        ParametricStudyData backStudy(&backBatch);
        const DataFileReport report = loadDataFile(path, nullptr, &back, backBatch, &backStudy);
        EXPECT_FALSE(report.failed()) << path.toStdString();
        return back.boreholes.empty() ? std::size_t(0) : back.boreholes[0].segments[0].clusters.size();
    };
    EXPECT_EQ(clustersIn(file("run1.v3_sd_a.v1_ss_b.xml")), 1u);
    EXPECT_EQ(clustersIn(file("run1.v3_sd_a.v2_ss_b.xml")), 2u);
    EXPECT_EQ(messages.last(), "Files 'sd_a.v2' and 'ss_b' were successfully merge into file '" +
                                   file("run1.v3_sd_a.v2_ss_b.xml") + "'");

    // The same file name in another folder, holding the other variant.
    QTemporaryDir other;
    ParametricStudySetup elsewhere;
    // The same file name as in the first folder but with design Two, so the two files would give 2
    // clusters and 1 cluster under one merged name.
    elsewhere.param0StageDesigns() << stageUnit("a.v1", {stageRow("W1", "S1", "Two", 10)});
    QStringList written;
    ASSERT_TRUE(elsewhere.createParamMergedFile(&model, other.path(), written));
    const QPair<QString, QString> here{file("sd_a.v1.xml"), file("ss_b.xml")};
    const QPair<QString, QString> there{other.filePath(QStringLiteral("sd_a.v1.xml")), file("ss_b.xml")};
    // The pairs are merged in sorted order: the first one writes the dataset.
    const bool thereFirst = there < here;
    // Pairs compare by their first path, and temporary directories have random names, so either
    // file can come first. The expected message and count follow from the comparison instead of
    // assuming an order.
    const auto& first = thereFirst ? there : here;
    const auto& second = thereFirst ? here : there;
    const QString target = file("run1_sd_a.v1_ss_b.xml");
    messages.clear();
    // The first pair is merged and written before the second is refused, so the call returns false
    // although the messages hold one success.
    EXPECT_FALSE(setup.mergeParamMergeFiles(&model, &batch, &study, QStringLiteral("run1.xml"), {here, there},
                                            dir.path(), merged, false, messages));
    EXPECT_EQ(messages.filter(QStringLiteral("successfully merge")).size(), 1);
    EXPECT_EQ(messages.last(), QStringLiteral("Unable to merge files '%1' and '%2': their merged file '%3' is already "
                                              "the merge of files '%4' and '%5'. Rename one of the files.")
                                   .arg(second.first, second.second, target, first.first, first.second));
    EXPECT_EQ(clustersIn(target), thereFirst ? 2u : 1u) << "the first pair's dataset stays";
}

TEST_F(StudyMerge, APairWithoutAStageDesignKeepsTheCompletionAndAFailureStops) {
    ParametricStudySetup setup;
    setup.param0StageDesigns() << stageUnit("bad", {stageRow("W1", "S1", "Unknown", 10)});
    setup.param0SimSequences() << sequenceUnit("b", {pumping("pump", "W1", "S1")});
    writeVariants(setup);

    // Sorted by name, the pair without a stage design comes first and is merged; the next one
    // names a stage design that the model lacks and ends the merge.
    const QSet<QPair<QString, QString>> pairs{{file("sd_bad.xml"), file("ss_b.xml")}, {QString(), file("ss_b.xml")}};
    QString merged;
    QStringList messages;
    EXPECT_FALSE(setup.mergeParamMergeFiles(&model, &batch, &study, QString(), pairs, dir.path(), merged, false, messages));
    // The dataset name and the completion name are both empty but their underscores stay, which
    // gives "__ss_b". With a completion file the name would begin with a single underscore, as in
    // the next line.
    EXPECT_TRUE(QFile::exists(file("__ss_b.xml")));
    EXPECT_FALSE(QFile::exists(file("_sd_bad_ss_b.xml")));
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.first(), QStringLiteral("No stage design defined for file "));
    // The list names the files, the stage and the borehole. That the design is unknown is told
    // only through the kernel's output, which the next check reads.
    EXPECT_EQ(messages.last(), QStringLiteral("Unable to process files %1 and %2:Error cretating stage S1 for borehole W1")
                                   .arg(file("sd_bad.xml"), file("ss_b.xml")));
    EXPECT_EQ(out.texts(kavoro::RecordingOutput::Kind::Information).last(),
              QStringLiteral("Error - borehole will not be created!\n Stage Design 'Unknown' cannot be found on Stage "
                             "Design table."));
    // Nothing is rolled back: the failing pair had already emptied W1's clusters; W2, which no
    // variant names, keeps its own.
    EXPECT_EQ(model.boreholes[0].segments[0].clusters.size(), 0u);
    EXPECT_EQ(model.boreholes[1].segments[0].clusters.size(), 1u);

    // A merged dataset that cannot be written ends the merge with the reason; so does a link
    // in its place, which is left as it is.
    QTemporaryDir outside;
    const QString precious = outside.filePath(QStringLiteral("precious.xml"));
    ASSERT_TRUE(kerneltest::writeFileBytes(precious, "precious"));
    // The first merge of this test wrote this dataset. It is removed so that the link can take its
    // name.
    ASSERT_TRUE(QFile::remove(file("__ss_b.xml")));
    ASSERT_TRUE(QFile::link(precious, file("__ss_b.xml")));
    const QSet<QPair<QString, QString>> linked{{QString(), file("ss_b.xml")}};
    messages.clear();
    // The target file exists and could be written through the link, so only a check for links can
    // make this merge fail.
    EXPECT_FALSE(setup.mergeParamMergeFiles(&model, &batch, &study, QString(), linked, dir.path(), merged, false,
                                            messages));
    // The message gives the names without folder and extension, and the absent completion file
    // appears as an empty name.
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Unable to save the merge of files '' and 'ss_b': ")))
        << messages.last().toStdString();
    EXPECT_EQ(kerneltest::fileBytes(precious), QByteArray("precious"));

    const QSet<QPair<QString, QString>> one{{QString(), file("ss_b.xml")}};
    messages.clear();
    EXPECT_FALSE(setup.mergeParamMergeFiles(&model, &batch, &study, QString(), one, file("missing"), merged, false,
                                            messages));
    // The path is handed back even though nothing could be written there. A caller must not take a
    // filled-in path for a sign of success.
    EXPECT_EQ(merged, file("missing") + QStringLiteral("/__ss_b.xml"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Unable to save the merge of files '' and 'ss_b': ")))
        << messages.last().toStdString();
}

}  // namespace studymerge_test
