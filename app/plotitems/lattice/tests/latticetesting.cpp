#include "latticetesting.h"

#include "plotitems.h"
#include "plendor005_64/colorramp.h"

#include "driver/iglobal.h"
#include "facade/latticeinterface.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QLocale>
#include <QStandardPaths>

#include <mpi.h>

// With the plot items' shared test fixture in the program, its window holds the process's one
// kernel (and the fixture holds main); without it this file makes both.
#if __has_include("plotitemtesting.h")
#include "modelmanager.h"
#include "plotitemtesting.h"
#include "zvmainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#define LATTICE_TESTS_WITH_FIXTURE 1
#endif

namespace latticetest {

namespace {

struct Run {
    std::unique_ptr<voduzavavedur::Kernel> kernel;
    kavoro::RecordingOutput out;
    std::unique_ptr<voduzavavedur::ModelData> model = std::make_unique<voduzavavedur::ModelData>();
    CountingModel plugin;
    bool running = false;
    QString dataset;  // the file name of the running model's dataset
    bool withPlugin = false;
    bool tension = false;
};

// The datasets the tests run, and the simulated time each runs for (s).
const QString kSmallCube = QStringLiteral("smallcube.xml");
constexpr double kSmallCubeSpan = 0.001;  // about a hundred steps
const QString kIntactCluster = QStringLiteral("intactcluster.xml");
constexpr double kIntactClusterSpan = 0.0005;

Run& run() {
    static Run r;
    return r;
}

#ifndef LATTICE_TESTS_WITH_FIXTURE
// Deletes the kernel while the application object still exists.
class KernelEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        run().kernel.reset();
        delete didodave::PlotItemRegistry::global_;
    }
};
#endif

} // namespace

void* CountingModel::createSpringData() { return new double(++next_); }
void CountingModel::releaseSpringData(void* data) { delete static_cast<double*>(data); }
double CountingModel::getVariableValue(const void* data, int variable) const {
    const double n = *static_cast<const double*>(data);
    return variable == 1 ? n : variable == 3 ? n / 3.0 : 0.0;
}

voduzavavedur::Kernel& kernel() {
    Run& r = run();
#ifdef LATTICE_TESTS_WITH_FIXTURE
    static bool registered = false;
    voduzavavedur::Kernel& k = plotitemtest::kernel();
    if (!registered) {
        k.facade().springModels().insert(QString::fromWCharArray(CountingModel::kName), &r.plugin);
        registered = true;
    }
    return k;
#else
    if (!r.kernel) {
        r.kernel = std::make_unique<voduzavavedur::Kernel>();
        r.kernel->setOutput(&r.out);
        r.kernel->logActive(false);
        r.kernel->setNoThreads(2);
        r.kernel->facade().springModels().insert(QString::fromWCharArray(CountingModel::kName), &r.plugin);
    }
    return *r.kernel;
#endif
}

#ifndef LATTICE_TESTS_WITH_FIXTURE
namespace {

// Turns the description into the variant asked for.
void applyVariant(voduzavavedur::ModelData& model, bool withPlugin, bool tension) {
    if (withPlugin) model.springModel = QString::fromWCharArray(CountingModel::kName);
    if (tension)
        for (kavoro::DVect* sigma : {&model.sigma1, &model.sigma2, &model.sigma3}) (*sigma)[0] = -(*sigma)[0];
}

} // namespace
#endif

namespace {

// Runs the dataset (a file of the kernel's test data) in the variant asked for, unless that
// variant of it is the running model already.
voduzavavedur::ModelData& runDataset(const QString& dataset, double seconds, bool withPlugin, bool tension) {
    Run& r = run();
    voduzavavedur::Kernel& k = kernel();
#ifdef LATTICE_TESTS_WITH_FIXTURE
    // The window opens the dataset and runs it from its Start action, as a user does.
    if (r.running && r.dataset == dataset && r.withPlugin == withPlugin && r.tension == tension &&
        k.getGlobal() != nullptr) {
        plotitemtest::modelData().useFieldUnits = false;
        return plotitemtest::modelData();
    }
    if (k.getGlobal() != nullptr) plotitemtest::dropRunningModel();
    static QTemporaryDir folder;
    const QString copy = QDir(folder.path()).filePath(dataset);
    QFile::remove(copy);
    QFile::remove(QDir(folder.path()).filePath(QFileInfo(dataset).completeBaseName() + QStringLiteral(".sav")));
    // The variant goes into the dataset itself: the window takes its settings from the file.
    QFile source(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/") + dataset);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    if (withPlugin)
        text.replace(QStringLiteral("<item name=\"spring model\" type=\"string\">Default Model</item>"),
                     QStringLiteral("<item name=\"spring model\" type=\"string\">%1</item>")
                         .arg(QString::fromWCharArray(CountingModel::kName)));
    if (tension) text.replace(QStringLiteral("<item name=\"magnitude\">"), QStringLiteral("<item name=\"magnitude\">-"));
    QFile file(copy);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0);
    file.close();
    ZvMainWindow& w = plotitemtest::window();
    fraxotest::dialogs().clear();
    fraxotest::dialogs().answerFile(copy);
    // Load state reads the dataset and keeps the pages: the test's page stays.
    fraxotest::trigger(w.loadStateAction);
    voduzavavedur::ModelData& loaded = plotitemtest::modelData();
    QString result = QStringLiteral("(none)");
    const QMetaObject::Connection c = QObject::connect(w.modelManager(), &ModelManager::runFinished, &w,
                                                       [&](const QString& message) { result = message; });
    // The run dialog's field takes plain decimals.
    fraxotest::answerRunDialog(seconds);
    fraxotest::trigger(w.startSimulationAction);
    EXPECT_TRUE(fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 300000));
    QObject::disconnect(c);
    EXPECT_EQ(result, QString()) << dataset.toStdString();
    r.running = k.getGlobal() != nullptr;
    r.dataset = dataset;
    r.withPlugin = withPlugin;
    r.tension = tension;
    loaded.useFieldUnits = false;
    return loaded;
#else
    if (r.running && r.dataset == dataset && r.withPlugin == withPlugin && r.tension == tension) {
        r.model->useFieldUnits = false;
        return *r.model;
    }
    k.resetModel();
    r.model = std::make_unique<voduzavavedur::ModelData>();
    voduzavavedur::BatchSimulation batch;
    const auto report =
        k.loadXmlFile(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/") + dataset, r.model.get(), batch, nullptr, false);
    EXPECT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    applyVariant(*r.model, withPlugin, tension);
    EXPECT_EQ(k.run(r.model.get(), false, seconds, true, false, false, false, false, false, {}), QString());
    r.running = k.getGlobal() != nullptr;
    r.dataset = dataset;
    r.withPlugin = withPlugin;
    r.tension = tension;
    return *r.model;
#endif
}

} // namespace

voduzavavedur::ModelData& runModel(bool withPlugin, bool tension) {
    return runDataset(kSmallCube, kSmallCubeSpan, withPlugin, tension);
}

voduzavavedur::ModelData& runIntactClusterModel() { return runDataset(kIntactCluster, kIntactClusterSpan, false, false); }

void resetModel() {
#ifdef LATTICE_TESTS_WITH_FIXTURE
    if (kernel().getGlobal() != nullptr) plotitemtest::dropRunningModel();
#else
    kernel().resetModel();
#endif
    run().running = false;
}

const voduzavavedur::ILattice& lattice() { return *kernel().getGlobal()->L(); }

std::unique_ptr<didodave::PlotItem> createItem(const char* typeName) {
    if (didodave::PlotItemRegistry::global_ == nullptr) {
        auto* registry = new didodave::PlotItemRegistry;
        registerPlotItems(*registry);
    }
    std::unique_ptr<didodave::PlotItem> item(
        didodave::PlotItemRegistry::global_->create(QString::fromLatin1(typeName), nullptr));
    EXPECT_NE(item, nullptr) << typeName;
    if (item) item->regenerate();
    return item;
}

QByteArray saved(const didodave::PlotItem& item) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    item.save(stream);
    return bytes;
}

} // namespace latticetest

#ifndef LATTICE_TESTS_WITH_FIXTURE
// The test program's own entry: an application object for the items' widgets and timers.
int main(int argc, char** argv) {
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    int status = 0;
    {
        QApplication application(argc, argv);
        // The program's colour ramps, which the plot items' registration fills.
        didodave::ColorRampRegistry ramps;
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::AddGlobalTestEnvironment(new latticetest::KernelEnvironment);
        status = RUN_ALL_TESTS();
    }
    MPI_Finalize();
    return status;
}
#endif
