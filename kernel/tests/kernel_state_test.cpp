// The model-state file beside a dataset: its path changes only the file name, it starts with
// the SHA-1 of the dataset, a save that cannot complete reports it and leaves the previous
// file in place, a restored model continues where it stopped, and a changed dataset refuses
// the state saved for its earlier text.

#include "datafiletesting.h"
#include "kerneltesting.h"

#include "driver/iglobal.h"
#include "facade/latticeinterface.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "kernel/devicestream.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "linkracer.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <cstring>

namespace kernel_state_test {

using kavoro::RecordingOutput;
using kerneltest::ScriptedDriver;
using kerneltest::ScriptedModel;
using voduzavavedur::BatchSimulation;
using voduzavavedur::Kernel;
using voduzavavedur::ModelData;
using kerneltest::fileBytes;
using kerneltest::writeFileBytes;

class ModelStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        k.setOutput(&out);
        xmlPath = dir.filePath("cube.xml");
        savPath = dir.filePath("cube.sav");
    }
    void TearDown() override {
        k.resetModel();
        k.setOutput(nullptr);
    }

    // Copies the small dataset into the folder and loads it through the kernel.
    void loadSmallCube() {
        ASSERT_TRUE(writeFileBytes(xmlPath, fileBytes(kerneltest::fixture("smallcube.xml"))));
        BatchSimulation batch;
        const auto report = k.loadXmlFile(xmlPath, &model, batch, nullptr, false);
        ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    }
    std::string errorsText() const { return out.texts(RecordingOutput::Kind::Error).join("\n").toStdString(); }
    QString runMechanics(double time) { return k.run(&model, false, time, true, false, false, false, false, false, {}); }

    Kernel& k = kerneltest::kernel();
    RecordingOutput out;
    ModelData model;
    QTemporaryDir dir;
    QString xmlPath;
    QString savPath;
};

TEST(ModelStatePath, OnlyTheFileNameChanges) {
    const std::pair<QString, QString> cases[] = {
        {"C:/runs/a.XML", "C:/runs/a.sav"},
        {"/work/d.xml/x.xml", "/work/d.xml/x.sav"},
        {"/runs/a.xml.xml", "/runs/a.sav.sav"},
        {"/runs/dataset", "/runs/dataset.sav"},
        {"relative.Xml", "relative.sav"},
    };
    for (const auto& [xml, sav] : cases) EXPECT_EQ(Kernel::modelStatePath(xml), sav) << xml.toStdString();
}

TEST(DatasetFingerprint, IsTheSha1OfTheTextWithoutCarriageReturns) {
    QTemporaryDir dir;
    const QByteArray lf = "<VERivaderad version=\"2.0.0\">\n  <model/>\n</VERivaderad>\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    ASSERT_TRUE(writeFileBytes(dir.filePath("lf.xml"), lf));
    ASSERT_TRUE(writeFileBytes(dir.filePath("crlf.xml"), crlf));
    const QByteArray expected = QCryptographicHash::hash(lf, QCryptographicHash::Sha1);
    EXPECT_EQ(expected.size(), 20);
    EXPECT_EQ(Kernel::getFileHash(dir.filePath("lf.xml")), expected);
    EXPECT_EQ(Kernel::getFileHash(dir.filePath("crlf.xml")), expected);
    EXPECT_TRUE(Kernel::getFileHash(dir.filePath("missing.xml")).isEmpty());
    // The template built into the program has a fingerprint too: a new dataset starts from it.
    QFile builtIn(QStringLiteral(":/zv/zvconfig.xml"));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(Kernel::getFileHash(builtIn.fileName()), QCryptographicHash::hash(builtIn.readAll(), QCryptographicHash::Sha1));
}

TEST(DeviceStream, PassesBytesInOrderAndGoesBadWhenTheDeviceRefusesThem) {
    // Small pieces around a block larger than the stream's buffer.
    QByteArray big(200000, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    QBuffer target;
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    {
        voduzavavedur::DeviceStream stream(target);
        stream.write("head", 4);
        stream.write(big.constData(), big.size());
        stream.put('!');
        stream.flush();
        EXPECT_TRUE(stream.good());
    }
    EXPECT_EQ(target.data(), QByteArray("head") + big + "!");

    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    voduzavavedur::DeviceStream refused(readOnly);
    refused.write("bytes", 5);
    refused.flush();
    EXPECT_FALSE(refused.good());
}

TEST_F(ModelStateFile, MissingDatasetIsReportedAndNoStateIsWritten) {
    EXPECT_FALSE(k.saveModel(xmlPath, &model, false));
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Error),
              QStringList{"Unable to create XML hash file. Model file (.sav) will not be saved"});
    EXPECT_FALSE(QFile::exists(savPath));
}

TEST_F(ModelStateFile, StateFileThatCannotBeOpenedIsReported) {
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad/>"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("cube.sav"));  // a folder where the file should go
    EXPECT_FALSE(k.saveModel(xmlPath, &model, false));
    const QStringList errors = out.texts(RecordingOutput::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QString("Model will not be saved. Failure creating file '%1'. Error: '")
                                              .arg(savPath)))
        << errors.front().toStdString();
}

TEST_F(ModelStateFile, FailedSaveLeavesThePreviousStateInPlace) {
    ScriptedDriver driver;
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad/>"));
    ASSERT_TRUE(writeFileBytes(savPath, "GOOD STATE"));
    ASSERT_EQ(runMechanics(1.0), "");
    ScriptedModel::onArchive = [] { throw kavoro::Exception("disk gone"); };
    EXPECT_FALSE(k.saveModel(xmlPath, &model, false));
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Error),
              QStringList{QString("Model will not be saved. Failure creating file '%1'. Error: 'disk gone").arg(savPath)});
    EXPECT_EQ(fileBytes(savPath), "GOOD STATE");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left behind";
}

TEST_F(ModelStateFile, LinksInPlaceOfTheStateOrItsDatasetAreRefused) {
    // A link in place of the state file would have the save replace whatever it points to,
    // wherever that is; a link in place of the dataset would tie the state to a file elsewhere.
    // Each is refused before anything is written, with the link's name in the error, and the
    // file the link points to keeps its bytes.  Without the link the same save goes through.
    ScriptedDriver driver;
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString elsewhere = outside.filePath("elsewhere.bin");
    const QString datasetText = "<VERivaderad version=\"2.0.0\"/>\n";
    struct Case {
        const char* name;
        bool stateLink;    // the state file is a link to `elsewhere`
        bool datasetLink;  // the dataset is a link to a copy of it outside the folder
        bool dangling;     // the link's target does not exist
    };
    const Case cases[] = {
        {"state file linked to a file outside", true, false, false},
        {"state file linked to a missing file", true, false, true},
        {"dataset linked to a file outside", false, true, false},
        {"no link", false, false, false},
    };
    ASSERT_EQ(runMechanics(1.0), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        QFile::remove(xmlPath);
        QFile::remove(savPath);
        QFile::remove(elsewhere);
        if (!c.dangling) {
            ASSERT_TRUE(writeFileBytes(elsewhere, "KEEP ME"));
        }
        if (c.datasetLink) {
            const QString target = outside.filePath("dataset.xml");
            ASSERT_TRUE(writeFileBytes(target, datasetText.toUtf8()));
            ASSERT_TRUE(QFile::link(target, xmlPath));
        } else {
            ASSERT_TRUE(writeFileBytes(xmlPath, datasetText.toUtf8()));
        }
        if (c.stateLink) {
            ASSERT_TRUE(QFile::link(elsewhere, savPath));
        }
        const QString linked = c.stateLink ? savPath : c.datasetLink ? xmlPath : QString();

        const bool saved = k.saveModel(xmlPath, &model, false);
        if (linked.isEmpty()) {
            EXPECT_TRUE(saved) << errorsText();
            EXPECT_EQ(fileBytes(savPath).left(20), QCryptographicHash::hash(datasetText.toUtf8(), QCryptographicHash::Sha1));
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(out.texts(RecordingOutput::Kind::Error),
                  QStringList{QString("Model will not be saved. Failure creating file '%1'. Error: 'The result file "
                                      "'%2' is a symbolic link; results are not written through links.")
                                  .arg(savPath, linked)});
        if (c.dangling) {
            EXPECT_FALSE(QFile::exists(elsewhere)) << "nothing is created at the link's target";
        } else {
            EXPECT_EQ(fileBytes(elsewhere), "KEEP ME");
        }
        EXPECT_EQ(QFileInfo(savPath).isSymLink(), c.stateLink) << "the link itself stays as it was";
        if (!c.stateLink) {
            EXPECT_FALSE(QFileInfo::exists(savPath));
        }
    }
}

// Another process turns the state file into a link to a file outside the moment the save has
// read the dataset for its fingerprint, just before the state is opened, a hundred saves in a
// row: the save is refused, naming the state file, or the state is written as a file of its own
// that the link replaces, or in the link's place; the file outside keeps its bytes every time.
TEST_F(ModelStateFile, ASaveNeverWritesThroughALinkPutInTheStatesPlaceWhileItSaves) {
    ScriptedDriver driver;
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath("elsewhere.bin");
    ASSERT_TRUE(writeFileBytes(elsewhere, "KEEP ME"));
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad version=\"2.0.0\"/>\n"));
    ASSERT_EQ(runMechanics(1.0), "");
    kavoro::LinkRacer racer(dir.path(), "cube.xml", IN_CLOSE_NOWRITE, "cube.sav", elsewhere);
    ASSERT_TRUE(racer.started());
    const QString refusal =
        QString("Model will not be saved. Failure creating file '%1'. Error: 'It is a symbolic link, and nothing is "
                "written through a link").arg(savPath);
    int refused = 0;
    for (int save = 1; save <= 100; ++save) {
        SCOPED_TRACE(save);
        out.clear();
        const bool saved = k.saveModel(xmlPath, &model, false);
        for (int wait = 0; wait < 1000 && racer.swaps() < save; ++wait) ::usleep(10000);
        ASSERT_EQ(racer.swaps(), save);
        ASSERT_EQ(fileBytes(elsewhere), "KEEP ME");
        if (saved) {
            EXPECT_TRUE(out.texts(RecordingOutput::Kind::Error).isEmpty()) << errorsText();
        } else {
            EXPECT_EQ(out.texts(RecordingOutput::Kind::Error), QStringList{refusal});
            EXPECT_TRUE(QFileInfo(savPath).isSymLink()) << "the link is left as it is";
            ++refused;
        }
        // A state written before the link came, or in its place.
        ASSERT_TRUE(QFileInfo(savPath).isSymLink() || QFileInfo(savPath).isFile());
        ASSERT_TRUE(QFile::remove(savPath));
    }
    EXPECT_GT(refused, 0) << "the link never came before the state was opened";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"cube.xml"})
        << "no temporary file is left behind";
}

// A dataset or model state its user made read-only (as root, whom the system lets write any
// file, too) is not replaced by the writers the desktop saves through: each save is refused,
// naming the file, and the file keeps its bytes and its mode.
TEST_F(ModelStateFile, AReadOnlyDatasetOrStateIsNotReplaced) {
    ScriptedDriver driver;
    loadSmallCube();
    ASSERT_EQ(runMechanics(1.0), "");
    BatchSimulation batch;
    QString error;
    QFile dataset(xmlPath);
    ASSERT_TRUE(k.saveXmlFile(dataset, &model, batch, nullptr, error)) << error.toStdString();
    ASSERT_TRUE(k.saveModel(xmlPath, &model, false)) << errorsText();
    const QByteArray before[2] = {fileBytes(xmlPath), fileBytes(savPath)};
    for (const QString& f : {xmlPath, savPath}) ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);

    EXPECT_FALSE(k.saveXmlFile(dataset, &model, batch, nullptr, error));
    EXPECT_EQ(error, QString("Cannot open file %1:\nExisting file %1 is not writable.").arg(xmlPath));
    out.clear();
    EXPECT_FALSE(k.saveModel(xmlPath, &model, false));
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Error),
              QStringList{QString("Model will not be saved. Failure creating file '%1'. Error: 'Existing file %1 is "
                                  "not writable")
                              .arg(savPath)});
    EXPECT_EQ(fileBytes(xmlPath), before[0]);
    EXPECT_EQ(fileBytes(savPath), before[1]);
    for (const QString& f : {xmlPath, savPath}) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0444u);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"cube.sav", "cube.xml"}));
    for (const QString& f : {xmlPath, savPath}) ::chmod(QFile::encodeName(f).constData(), 0644);
}

// A save of the model state ended by SIGKILL while it writes leaves its unfinished file behind;
// the next save of that state removes it, and nothing else: a file of the user's named like
// one, and a link put in the place of another unfinished file, stay as they are, and so does
// the file the link points to.
TEST(KilledModelStateSave, TheNextSaveRemovesWhatItLeftAndNothingElse) {
    // Each killed save runs in a child that runs this test again up to its statement: the
    // folder is the first process's, handed down by the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* variable = "KERNEL_STATE_TEST_KILLED_SAVE_FOLDER";
    std::unique_ptr<QTemporaryDir> own;
    QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty()) {
        own = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(own->isValid());
        folder = own->path();
        qputenv(variable, QFile::encodeName(folder));
    }
    struct Unset {
        const char* name;
        bool own;
        ~Unset() {
            if (own) qunsetenv(name);
        }
    } unset{variable, own != nullptr};
    Kernel& k = kerneltest::kernel();
    RecordingOutput out;
    k.setOutput(&out);
    ScriptedDriver driver;
    ModelData model;
    const QString xmlPath = folder + "/cube.xml";
    const QString savPath = folder + "/cube.sav";
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad version=\"2.0.0\"/>\n"));
    ASSERT_EQ(k.run(&model, false, 1.0, true, false, false, false, false, false, {}), "");
    const auto killedWhileSaving = [&] {
        ScriptedModel::onArchive = [] { ::raise(SIGKILL); };
        k.saveModel(xmlPath, &model, false);
    };
    // The first unfinished file is put aside and a link to a file outside takes its name; the
    // second killed save, and the save after it, leave the link alone.
    EXPECT_EXIT(killedWhileSaving(), testing::KilledBySignal(SIGKILL), "");
    std::unique_ptr<QTemporaryDir> outside;
    QString victim;
    QString linked;
    if (own != nullptr) {
        const QStringList first = QDir(folder).entryList({"cube.sav.*"}, QDir::Files);
        ASSERT_EQ(first.size(), 1) << first.join(' ').toStdString();
        outside = std::make_unique<QTemporaryDir>();
        victim = outside->filePath("victim.sav");
        linked = folder + "/" + first[0];
        ASSERT_TRUE(writeFileBytes(victim, "KEEP ME"));
        ASSERT_TRUE(QFile::remove(linked));
        ASSERT_TRUE(QFile::link(victim, linked));
    }
    EXPECT_EXIT(killedWhileSaving(), testing::KilledBySignal(SIGKILL), "");
    const QStringList unfinished = QDir(folder).entryList({"cube.sav.*"}, QDir::Files | QDir::System);
    ASSERT_EQ(unfinished.size(), 2) << unfinished.join(' ').toStdString();
    ASSERT_TRUE(writeFileBytes(folder + "/cube.sav.backup", "the user's"));

    EXPECT_TRUE(k.saveModel(xmlPath, &model, false)) << out.texts(RecordingOutput::Kind::Error).join('\n').toStdString();
    QStringList expected{"cube.sav", "cube.sav.backup", "cube.xml", QFileInfo(linked).fileName()};
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name),
              expected);
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(fileBytes(victim), "KEEP ME");
    EXPECT_EQ(fileBytes(folder + "/cube.sav.backup"), "the user's");
    EXPECT_EQ(fileBytes(savPath).left(20), Kernel::getFileHash(xmlPath));
    k.resetModel();
    k.setOutput(nullptr);
}

TEST_F(ModelStateFile, SavedStateRestoresAndTheRunContinues) {
    ScriptedDriver driver;
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad version=\"2.0.0\"/>\n"));
    ASSERT_EQ(runMechanics(1.5), "");
    ASSERT_EQ(runMechanics(1.5), "");
    ASSERT_TRUE(k.saveModel(xmlPath, &model, false)) << errorsText();
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Error).isEmpty());
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Progress).last(), "Saving file...");

    // Digest, model-present byte, the scripted model's time and steps, the event block
    // (reference time of 8 + 24 bytes for a null date-time, then an event count of 0).
    const QByteArray state = fileBytes(savPath);
    EXPECT_EQ(state.left(20), QCryptographicHash::hash(fileBytes(xmlPath), QCryptographicHash::Sha1));
    ASSERT_GE(state.size(), 20 + 1 + 8 + 8);
    EXPECT_EQ(state.at(20), '\1');
    double time = 0.0;
    std::uint64_t steps = 0;
    std::memcpy(&time, state.constData() + 21, 8);
    std::memcpy(&steps, state.constData() + 29, 8);
    EXPECT_EQ(time, 3.0);
    EXPECT_EQ(steps, 2u);

    k.resetModel();
    ASSERT_EQ(k.getGlobal(), nullptr);
    ASSERT_EQ(k.restoreModel(xmlPath, &model), "");
    ASSERT_NE(k.getGlobal(), nullptr);
    EXPECT_EQ(k.simulationTime(), 3.0);
    EXPECT_EQ(k.stepCount(), 2u);
    EXPECT_EQ(k.modelData(), &model);

    ASSERT_EQ(runMechanics(0.5), "");
    EXPECT_EQ(k.simulationTime(), 3.5);
    EXPECT_EQ(k.stepCount(), 3u);
}

TEST_F(ModelStateFile, ChangedDatasetRefusesTheStaleStateButNewLineEndsDoNot) {
    ScriptedDriver driver;
    const QByteArray original = "<VERivaderad version=\"2.0.0\">\n  <model/>\n</VERivaderad>\n";
    ASSERT_TRUE(writeFileBytes(xmlPath, original));
    ASSERT_EQ(runMechanics(2.0), "");
    ASSERT_TRUE(k.saveModel(xmlPath, &model, false)) << errorsText();
    k.resetModel();

    // Only the line ends differ: the fingerprint is taken in text mode.
    QByteArray crlf = original;
    crlf.replace("\n", "\r\n");
    ASSERT_TRUE(writeFileBytes(xmlPath, crlf));
    EXPECT_EQ(k.restoreModel(xmlPath, &model), "");
    EXPECT_EQ(k.simulationTime(), 2.0);
    k.resetModel();

    ASSERT_TRUE(writeFileBytes(xmlPath, original + "<!-- edited -->\n"));
    EXPECT_EQ(k.restoreModel(xmlPath, &model),
              QString("The data file '%1' was altered after the model file '%2' was saved. The model file cannot be "
                      "used.")
                  .arg(xmlPath, savPath));
    EXPECT_EQ(k.getGlobal(), nullptr);
    EXPECT_EQ(ScriptedModel::live, 0);
}

TEST_F(ModelStateFile, DatasetWrittenByTheKernelReadsBack) {
    loadSmallCube();
    BatchSimulation batch;
    QFile copy(dir.filePath("copy.xml"));
    QString error = "stale";
    ASSERT_TRUE(k.saveXmlFile(copy, &model, batch, nullptr, error));
    EXPECT_TRUE(error.isEmpty());
    ModelData back;
    BatchSimulation backBatch;
    const auto report = k.loadXmlFile(copy.fileName(), &back, backBatch, nullptr, false);
    ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    EXPECT_EQ(back.modelResolution, 35.0);
    EXPECT_EQ(back.length, 5.0);
    EXPECT_EQ(back.material, model.material);

    QFile nowhere(dir.filePath("missing-folder/copy.xml"));
    EXPECT_FALSE(k.saveXmlFile(nowhere, &model, batch, nullptr, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere.fileName()));
}

TEST_F(ModelStateFile, MissingOrShortStateFileIsRefused) {
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad/>"));
    EXPECT_EQ(k.restoreModel(xmlPath, &model), QString("Unable to open model file '%1'.").arg(savPath));
    ASSERT_TRUE(writeFileBytes(savPath, QByteArray(10, 'x')));
    EXPECT_EQ(k.restoreModel(xmlPath, &model),
              QString("Model file '%1' is too short to hold a model state.").arg(savPath));
    EXPECT_EQ(k.getGlobal(), nullptr);
}

// An interrupted restore keeps the model it left, belonging to the description and marked
// unsafe, and says so; any other failure of the archive leaves no model.
TEST_F(ModelStateFile, AnInterruptedRestoreKeepsItsModelAndOtherFailuresDoNot) {
    ScriptedDriver driver;
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad/>"));
    ASSERT_EQ(runMechanics(1.0), "");
    ASSERT_TRUE(k.saveModel(xmlPath, &model, false)) << errorsText();
    const struct {
        const char* what;
        std::function<void()> fault;
        QString message;
        bool interrupted;
    } cases[] = {
        {"interrupted", [] { throw kavoro::InterruptException("interrupted", "stopped in the lattice", false); },
         "stopped in the lattice", true},
        {"failed", [] { throw kavoro::Exception("broken block"); },
         QString("Unable to load model file '%1': broken block").arg(savPath), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        k.resetModel();
        k.setModelData(nullptr);
        ScriptedModel::onArchive = c.fault;
        bool interrupted = !c.interrupted;
        EXPECT_EQ(k.restoreModel(xmlPath, &model, nullptr, &interrupted), c.message);
        ScriptedModel::onArchive = nullptr;
        EXPECT_EQ(interrupted, c.interrupted);
        EXPECT_EQ(k.getGlobal() != nullptr, c.interrupted);
        EXPECT_EQ(k.modelData(), c.interrupted ? &model : nullptr);
        if (c.interrupted) {
            EXPECT_FALSE(k.modelSafe());
        }
    }
    k.resetModel();
}

TEST_F(ModelStateFile, OnlyARegularFileIsOpenedAsTheState) {
    // A FIFO would block the open until a writer came; a folder cannot be read.  Both are
    // refused at once and left where they are.
    ASSERT_TRUE(writeFileBytes(xmlPath, "<VERivaderad/>"));
    const QString notRegular = QString("Unable to open model file '%1': it is not a regular file.").arg(savPath);
    ASSERT_EQ(::mkfifo(QFile::encodeName(savPath).constData(), 0600), 0);
    bool forOtherDataset = true;
    EXPECT_EQ(k.restoreModel(xmlPath, &model, &forOtherDataset), notRegular);
    EXPECT_FALSE(forOtherDataset);
    EXPECT_TRUE(QFileInfo(savPath).exists() && !QFileInfo(savPath).isFile());
    ASSERT_TRUE(QFile::remove(savPath));
    ASSERT_TRUE(QDir(dir.path()).mkdir("cube.sav"));
    EXPECT_EQ(k.restoreModel(xmlPath, &model), notRegular);
    EXPECT_EQ(k.getGlobal(), nullptr);
}

// The solver's own model: saved, restored and continued; saved as a results file, restored
// and refused by the cycle; a damaged state file leaves no model behind.
class RealModelState : public ModelStateFile {
protected:
    // True when the state was saved, with no error reported and the file in place.
    bool saveRealState(bool resultsFile) {
        const bool saved = k.saveModel(xmlPath, &model, resultsFile);
        EXPECT_TRUE(out.texts(RecordingOutput::Kind::Error).isEmpty()) << errorsText();
        EXPECT_EQ(QFile::exists(savPath), saved);
        return saved;
    }
};

TEST_F(RealModelState, SmallDatasetStateRestoresAndTheRunContinues) {
    loadSmallCube();
    ASSERT_EQ(runMechanics(1e-4), "");
    const double time = k.simulationTime();
    const int nodes = k.getNNodes();
    const int springs = k.getSpringCount();
    ASSERT_TRUE(saveRealState(false));
    EXPECT_EQ(fileBytes(savPath).left(20), QCryptographicHash::hash(fileBytes(xmlPath), QCryptographicHash::Sha1));

    k.resetModel();
    ASSERT_EQ(k.restoreModel(xmlPath, &model), "");
    EXPECT_EQ(k.simulationTime(), time);
    EXPECT_EQ(k.getNNodes(), nodes);
    EXPECT_EQ(k.getSpringCount(), springs);
    ASSERT_EQ(runMechanics(1e-4), "");
    EXPECT_GE(k.simulationTime(), time + 1e-4 * (1.0 - 1e-12));
}

TEST_F(RealModelState, StateSavedAsResultsFileRestoresAModelThatDoesNotCycle) {
    loadSmallCube();
    ASSERT_EQ(runMechanics(1e-4), "");
    ASSERT_TRUE(saveRealState(true));
    k.resetModel();
    ASSERT_EQ(k.restoreModel(xmlPath, &model), "");
    const double time = k.simulationTime();
    out.clear();
    EXPECT_EQ(runMechanics(1e-4), "");
    EXPECT_EQ(k.simulationTime(), time);
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Warning).contains("Cannot cycle a results file"));
}

TEST_F(RealModelState, RestoredStateSavesToTheSameBytesAndADamagedOneLeavesNoModel) {
    loadSmallCube();
    ASSERT_EQ(runMechanics(1e-4), "");
    ASSERT_TRUE(saveRealState(false));
    const QByteArray saved = fileBytes(savPath);
    k.resetModel();
    ASSERT_EQ(k.restoreModel(xmlPath, &model), "");
    ASSERT_TRUE(saveRealState(false));
    EXPECT_EQ(fileBytes(savPath), saved);
    k.resetModel();

    // Cut inside the model's block, and a material count no file can hold.
    QByteArray manyMaterials = saved;
    const std::int32_t huge = 0x7fffffff;
    std::memcpy(manyMaterials.data() + 20 + 1 + 4 + 1, &huge, 4);  // digest, model byte, major, results flag
    for (const QByteArray& damaged : {saved.left(saved.size() / 2), manyMaterials}) {
        ASSERT_TRUE(writeFileBytes(savPath, damaged));
        const QString error = k.restoreModel(xmlPath, &model);
        EXPECT_TRUE(error.startsWith(QString("Unable to load model file '%1': Unable to restore").arg(savPath)))
            << error.toStdString();
        EXPECT_EQ(k.getGlobal(), nullptr) << "nothing half-restored stays behind";
    }
}

// The bytes of value as the model-state archive writes a double (little-endian).
QByteArray archivedDouble(double value) { return QByteArray(reinterpret_cast<const char*>(&value), 8); }

// The bytes of a node record's double (big-endian, as the packed records hold it).
QByteArray packedDouble(double value) {
    QByteArray bytes = archivedDouble(value);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// A damaged state whose damage a size check cannot see is refused by what the values must be:
// finite boxes that a grid can be sized from, nodes near their lattice box.  Each case puts a
// wrong value at a place found by the value it replaces.
TEST_F(RealModelState, ValuesThatCannotBeTrueAreRefused) {
    loadSmallCube();
    ASSERT_EQ(runMechanics(1e-4), "");
    ASSERT_TRUE(saveRealState(false));
    const QByteArray saved = fileBytes(savPath);
    const kavoro::DVect node0 = k.getGlobal()->L()->getNode(0)->getPosition(false);
    k.resetModel();
    // The model box of the 5 m cube runs from (-5, -2.5, -5) to (0, 2.5, 0).
    const QByteArray boxLow = archivedDouble(-5.0) + archivedDouble(-2.5) + archivedDouble(-5.0);
    const QByteArray boxHigh = archivedDouble(0.0) + archivedDouble(2.5) + archivedDouble(0.0);
    const QByteArray nodeX = packedDouble(node0.x()) + packedDouble(node0.y()) + packedDouble(node0.z());
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        QByteArray find;
        QByteArray replace;
        const char* message;
    } cases[] = {
        {"an infinite box corner", boxLow, archivedDouble(-inf) + boxLow.mid(8),
         "the model box runs from (-inf, -2.5, -5) to (0, 2.5, 0) at a resolution of"},
        {"a box too long for any grid", boxHigh, archivedDouble(1e300) + boxHigh.mid(8),
         "the model box runs from (-5, -2.5, -5) to (1e+300, 2.5, 0) at a resolution of"},
        {"a box turned inside out", boxHigh, archivedDouble(-6.0) + boxHigh.mid(8),
         "the model box runs from (-5, -2.5, -5) to (-6, 2.5, 0)"},
        {"a node far outside its box", nodeX, packedDouble(node0.x() * 1e6) + nodeX.mid(8), "node 0 lies at"},
        {"a node position not a number", nodeX, packedDouble(std::nan("")) + nodeX.mid(8),
         "node 0 has a position or motion that is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype at = saved.indexOf(c.find, 20);
        ASSERT_GT(at, 0) << "the value to replace is in the file";
        ASSERT_EQ(saved.indexOf(c.find, at + 1), -1) << "and only once";
        QByteArray damaged = saved;
        damaged.replace(at, c.replace.size(), c.replace);
        ASSERT_TRUE(writeFileBytes(savPath, damaged));
        const QString error = k.restoreModel(xmlPath, &model);
        EXPECT_TRUE(error.startsWith(QString("Unable to load model file '%1': Unable to restore the model state: ").arg(savPath)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        EXPECT_TRUE(error.endsWith("; the file is damaged.")) << error.toStdString();
        EXPECT_EQ(k.getGlobal(), nullptr);
    }
}

// Single-bit damage spread over the whole body of a saved state: how much of it a restore
// notices.  Most of the body is node and spring records of doubles, where a flipped bit of a
// mantissa gives another valid number that no check can tell from the saved one.
TEST_F(RealModelState, SingleBitFlipsOverTheBody) {
    loadSmallCube();
    ASSERT_EQ(runMechanics(1e-4), "");
    ASSERT_TRUE(saveRealState(false));
    const QByteArray saved = fileBytes(savPath);
    k.resetModel();
    constexpr int kFlips = 96;
    const qsizetype body = saved.size() - 20;
    int accepted = 0;
    int refused = 0;
    for (int f = 0; f < kFlips; ++f) {
        // Evenly over the body, each flip at another bit of its byte.
        const qsizetype at = 20 + body * f / kFlips + f % 7;
        QByteArray damaged = saved;
        damaged[at] = static_cast<char>(damaged[at] ^ (1 << (f % 8)));
        ASSERT_TRUE(writeFileBytes(savPath, damaged));
        const QString error = k.restoreModel(xmlPath, &model);
        if (error.isEmpty()) {
            ++accepted;
            k.resetModel();
        } else {
            ++refused;
            std::printf("flip at byte %lld refused: %s\n", static_cast<long long>(at), qPrintable(error.mid(error.indexOf(": ") + 2)));
            EXPECT_TRUE(error.startsWith(QString("Unable to load model file '%1': ").arg(savPath))) << error.toStdString();
            EXPECT_EQ(k.getGlobal(), nullptr);
        }
    }
    std::printf("single-bit flips over a %lld-byte model-state body: %d of %d restored as valid, %d refused\n",
                static_cast<long long>(body), accepted, kFlips, refused);
    EXPECT_EQ(accepted + refused, kFlips);
}

// States damaged by the fuzzer where the restore once crashed: a sub-lattice index past its
// list (std::out_of_range from the reader), a history block with rows but no columns, and an
// infinite box.  Each is refused with the kernel's message and leaves no model.
TEST_F(ModelStateFile, StatesThatOnceCrashedTheRestoreAreRefused) {
    const QString folder = kerneltest::fixture("damagedstates");
    ASSERT_TRUE(writeFileBytes(xmlPath, fileBytes(folder + "/dataset.xml")));
    for (const char* body : {"sublattice-index.body", "history-without-columns.body", "infinite-box.body"}) {
        SCOPED_TRACE(body);
        BatchSimulation batch;
        ModelData fresh;
        ASSERT_FALSE(k.loadXmlFile(xmlPath, &fresh, batch, nullptr, false).failed());
        const QByteArray damaged = fileBytes(folder + "/" + body);
        ASSERT_FALSE(damaged.isEmpty());
        ASSERT_TRUE(writeFileBytes(savPath, Kernel::getFileHash(xmlPath) + damaged));
        const QString message = k.restoreModel(xmlPath, &fresh);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to load model file '%1': ").arg(savPath)))
            << message.toStdString();
        EXPECT_EQ(k.getGlobal(), nullptr);
    }
}

}  // namespace kernel_state_test
