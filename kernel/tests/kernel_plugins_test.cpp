// Spring-model plug-ins load from the program's "plugins/smodels" folder and its sub-folders
// (here the tests' own "smodels" folder, which the test suite names), register under the names
// they report (a later library of the same name wins), and a file that cannot be loaded is
// reported without stopping the others.

#include "datafiletesting.h"
#include "kerneltesting.h"

#include "facade/latticeinterface.h"
#include "lattice/ispringmodel.h"
#include "recordingoutput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kernel_plugins_test {

using kavoro::RecordingOutput;
using voduzavavedur::Kernel;

// Files put into the plug-in folder for one test and removed afterwards.
class ScratchFiles {
public:
    ~ScratchFiles() {
        for (const QString& path : paths_) QFile::remove(path);
    }
    bool add(const QString& path, const QByteArray& bytes) {
        paths_ << path;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QStringList paths_;
};

class SpringModelPlugins : public ::testing::Test {
protected:
    void SetUp() override { k.setOutput(&out); }
    void TearDown() override {
        k.setOutput(nullptr);
        k.facade().springModels().clear();
    }

    QString pluginDir() const { return qEnvironmentVariable("FRAXO_TEST_PLUGINS") + "/smodels"; }

    Kernel& k = kerneltest::kernel();
    RecordingOutput out;
};

TEST_F(SpringModelPlugins, NestedPluginsRegisterByTheirNamesAndTheLaterOfTwoNamesWins) {
    ASSERT_TRUE(QFile::exists(pluginDir() + "/libsmodelalpha_3.so"));
    ASSERT_TRUE(QFile::exists(pluginDir() + "/nested/libsmodelbeta_3.so"));
    EXPECT_TRUE(k.loadSpringModels(3, 0).isEmpty());
    EXPECT_TRUE(out.entries().empty()) << "nothing to report";

    EXPECT_EQ(k.getSpringModelList(), (QStringList{"Default Model", "Gamma Model", "Shared Name"}));
    ASSERT_NE(k.getSpringModel("Shared Name"), nullptr);
    EXPECT_STREQ(k.getSpringModel("Shared Name")->getVariableNames(), "beta");
    ASSERT_NE(k.getSpringModel("Gamma Model"), nullptr);
    EXPECT_STREQ(k.getSpringModel("Gamma Model")->getVariableNames(), "gamma");
    EXPECT_EQ(k.getSpringModel(""), nullptr);
    EXPECT_EQ(k.getSpringModel("Default Model"), nullptr);
}

TEST_F(SpringModelPlugins, BrokenLibraryIsReportedAndTheOthersStillLoad) {
    ScratchFiles scratch;
    const QString broken = pluginDir() + "/nested/libsmodelbroken_3.so";
    ASSERT_TRUE(scratch.add(broken, "not a library"));
    // Names that do not fit the pattern are passed over without a word.
    ASSERT_TRUE(scratch.add(pluginDir() + "/libsmodel_3.so", "no variable part"));
    ASSERT_TRUE(scratch.add(pluginDir() + "/notes.txt", "text"));

    const QStringList messages = k.loadSpringModels(3, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith("Cannot load plug-in " + broken)) << messages.front().toStdString();
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Information), messages);
    EXPECT_EQ(k.getSpringModelList(), (QStringList{"Default Model", "Gamma Model", "Shared Name"}));
}

// Without the tests' folder the program's own is all there is, and it holds no test model.
TEST_F(SpringModelPlugins, APlainRunSeesNoTestModel) {
    const QByteArray tests = qgetenv("FRAXO_TEST_PLUGINS");
    ASSERT_FALSE(tests.isEmpty());
    qunsetenv("FRAXO_TEST_PLUGINS");
    const QStringList messages = k.loadSpringModels(3, 0);
    qputenv("FRAXO_TEST_PLUGINS", tests);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(k.getSpringModelList(), QStringList{"Default Model"});
}

TEST_F(SpringModelPlugins, OtherMajorVersionFindsNothing) {
    EXPECT_TRUE(k.loadSpringModels(4, 0).isEmpty());
    EXPECT_EQ(k.getSpringModelList(), QStringList{"Default Model"});
}

}  // namespace kernel_plugins_test
