#include "latticetesting.h"

#include "plotitems.h"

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
#include "plotitemtesting.h"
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
    bool withPlugin = false;
    bool tension = false;
};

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

voduzavavedur::ModelData& runModel(bool withPlugin, bool tension) {
    Run& r = run();
    voduzavavedur::Kernel& k = kernel();
    if (r.running && r.withPlugin == withPlugin && r.tension == tension) {
        r.model->useFieldUnits = false;
        return *r.model;
    }
    k.resetModel();
    r.model = std::make_unique<voduzavavedur::ModelData>();
    voduzavavedur::BatchSimulation batch;
    const auto report = k.loadXmlFile(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/smallcube.xml"), r.model.get(), batch,
                                      nullptr, false);
    EXPECT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    if (withPlugin) r.model->springModel = QString::fromWCharArray(CountingModel::kName);
    if (tension)
        for (kavoro::DVect* sigma : {&r.model->sigma1, &r.model->sigma2, &r.model->sigma3}) (*sigma)[0] = -(*sigma)[0];
    EXPECT_EQ(k.run(r.model.get(), false, 1e-5, true, false, false, false, false, false, {}), QString());
    r.running = k.getGlobal() != nullptr;
    r.withPlugin = withPlugin;
    r.tension = tension;
    return *r.model;
}

void resetModel() {
    kernel().resetModel();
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
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::AddGlobalTestEnvironment(new latticetest::KernelEnvironment);
        status = RUN_ALL_TESTS();
    }
    MPI_Finalize();
    return status;
}
#endif
