// The model node of a dataset: the pages "mainrock" and "stress" that every model has, then
// every other page reader in its fixed order.

#include "datafile/database.h"

#include "modeldata/modeldata.h"

#include <exception>

namespace voduzavavedur {

namespace {

// Fills a ModelData by walking a cursor over the dataset's tree: goChild steps into a named node,
// goParent steps back. Each reader must leave the cursor where it found it, because the next one
// looks for its page from the same 'data' node. populateModelData drives the pass: the two
// required pages come first and end it on a failure, then the other pages run in turn and only add
// their messages to one list. The conversion of field units comes last. readingStopped_ tells
// whether the pass reached its end.
const QString kProperties = QStringLiteral("properties");

// The history pages of a version "1.0.0" file, in the order they are read.
const char* const legacyHistoryPages[] = {"x-velocity",     "y-velocity",   "z-velocity",    "fluid pressure",
                                          "flow rate",      "total inflow", "total outflow", "calibration force"};

// modeltype is compared without regard to case: the editors have written it either way.
int modelTypeFromText(const QString& text) {
    // Text that matches neither name, an empty one included, gives OtherModel without a message;
    // "LOP Bench" and "lop bench" both give LopBenchModel.
    if (text.compare(QLatin1String("cube"), Qt::CaseInsensitive) == 0) return ModelData::CubeModel;
    if (text.compare(QLatin1String("lop bench"), Qt::CaseInsensitive) == 0) return ModelData::LopBenchModel;
    return ModelData::OtherModel;
}

} // namespace

QStringList DataBase::populateModelData(ModelData* model, BatchSimulation& batch, ParametricStudyData* study) {
    // Set before anything can fail and cleared only after the last step, so every early return and
    // both catch blocks leave it true. Messages from the later pages alone do not keep it true.
    readingStopped_ = true;
    QStringList result;
    if (model == nullptr) {
        result.append(QStringLiteral("No model description was given to read the XML data into"));
        return result;
    }
    try {
        goRoot();
        if (!goChild(QStringLiteral("data"))) {
            result.append(QStringLiteral("Unable to obtain model from XML data"));
            return result;
        }
        // These pages must come first: the Solution reader later derives the sub-grid box from the
        // length, width and height stored here.
        const QStringList mainErrors = readMainPages(*model);
        if (!mainErrors.isEmpty()) {
            result += mainErrors;
            return result;
        }
        // The list is passed in and extended page by page, so the messages of pages already read
        // survive if a later page throws.
        readModelPages(*model, batch, study, result);
        // Values are read as written; a file in field units converts its tables once, after
        // every page has been read.
        if (model->useFieldUnits) model->convertTables(true);
        readingStopped_ = false;
    } catch (const std::exception& e) {
        result.append(QString::fromUtf8(e.what()));
    } catch (...) {
        result.append(QStringLiteral("Kernel::run - Unknown fatal error."));
    }
    return result;
}

QStringList DataBase::readMainPages(ModelData& model) {
    if (!goChild(QStringLiteral("mainrock"))) return {QStringLiteral("Unable to find 'mainrock' node in XML data")};
    if (!goChild(kProperties)) {
        goParent();
        return {QStringLiteral("Unable to find 'mainrock/properties' node in XML data")};
    }
    // Items may stand in any order. An unknown one is skipped silently, and an absent one leaves
    // the member as it was, apart from the two defaults set after the loop.
    for (const Data& item : current().children) {
        const QString& n = item.name;
        if (n == QLatin1String("reference point"))
            model.referencePoint = toVect3(item);
        else if (n == QLatin1String("azimuth"))
            model.azimuth = toDouble(item);
        else if (n == QLatin1String("modeltype"))
            model.modelType = modelTypeFromText(item.value.text());
        else if (n == QLatin1String("mpi domain"))
            model.mpiDomain = item.value.text();
        else if (n == QLatin1String("mpi domain communicator"))
            model.mpiDomainCommunicator = item.value.text();
        else if (n == QLatin1String("material"))
            model.material = item.value.text().toStdString();
        else if (n == QLatin1String("spring model"))
            model.springModel = item.value.text();
        else if (n == QLatin1String("length (L)"))
            model.length = toDouble(item);
        else if (n == QLatin1String("width (W)"))
            model.width = toDouble(item);
        else if (n == QLatin1String("height (H)"))
            model.height = toDouble(item);
    }
    // Tested after the loop, so the default covers both a missing item and one that is present
    // with empty text.
    if (model.mpiDomain.isEmpty()) model.mpiDomain = QStringLiteral("SimpleRectangularDomain");
    if (model.mpiDomainCommunicator.isEmpty())
        model.mpiDomainCommunicator = QStringLiteral("DomainInterCommunicatorGhostNodes");
    goParent();
    goParent();

    if (!goChild(QStringLiteral("stress"))) return {QStringLiteral("Unable to find 'stress' node in XML data")};
    if (!goChild(kProperties)) {
        goParent();
        return {QStringLiteral("Unable to find 'stress/properties' node in XML data")};
    }
    // The values lie one level deeper, in a child that is looked up without moving the cursor, so
    // the exits below undo two steps, not three.
    const Data* stress = current().findChild(QStringLiteral("Stress"));
    if (stress == nullptr) {
        goParent();
        goParent();
        return {QStringLiteral("Unable to find 'stress/properties/group name = Stress' node in XML data")};
    }
    double deviation = 0.0;  // the model's stresses have no spread; the item is dropped
    for (const Data& item : stress->children) {
        const QString& n = item.name;
        if (n == QLatin1String("xx-Stress"))
            model.stressBottom.x() = toDouble(item);
        else if (n == QLatin1String("yy-Stress"))
            model.stressBottom.y() = toDouble(item);
        else if (n == QLatin1String("zz-Stress"))
            model.stressBottom.z() = toDouble(item);
        else if (n == QLatin1String("xx-Stress Top"))
            model.stressTop.x() = toDouble(item);
        else if (n == QLatin1String("yy-Stress Top"))
            model.stressTop.y() = toDouble(item);
        else if (n == QLatin1String("zz-Stress Top"))
            model.stressTop.z() = toDouble(item);
        else if (n == QLatin1String("Sigma1"))
            model.sigma1 = readStressComponent(item, model.sigma1Gradient, deviation);
        else if (n == QLatin1String("Sigma2"))
            model.sigma2 = readStressComponent(item, model.sigma2Gradient, deviation);
        else if (n == QLatin1String("Sigma3"))
            model.sigma3 = readStressComponent(item, model.sigma3Gradient, deviation);
    }
    // The boundary groups of the stress page have no reader.
    goParent();
    goParent();
    return {};
}

// The order carries a dependency: the seam pages append the resolution domains of their seams
// before the resolution page numbers its own unnamed ones. Messages returned by one page do not
// stop the pages after it.
void DataBase::readModelPages(ModelData& model, BatchSimulation& batch, ParametricStudyData* study,
                              QStringList& out) {
    out += readJointSetsPage(model);
    out += readSeamPage(model, QStringLiteral("seams"));
    out += readSeamPage(model, QStringLiteral("dxf seams"));
    out += readResolutionSpecificationPage(model);
    out += readDepletionSpecificationPage(model);
    out += readFluidsPage(model);
    out += readBoreholesPage(model);
    out += readWellTrajectoryPage(model);
    out += readProppantPage(model);
    out += readSimSequencePage(model);
    if (version_ == QLatin1String(KW::v1())) {
        for (const char* page : legacyHistoryPages) out += readHistoryTypePage(QString::fromLatin1(page), model);
    } else {
        out += readHistoriesPage(model);
    }
    out += readFileInformationPage(model);
    out += readSolutionPage(model);
    out += readDfnJointSetsPage(model);
    out += readFracmanJointSetsPage(model);
    out += readRectangularJointSetsPage(model);
    out += readDxfJointSetsPage(model);
    out += readBatchSimulationPage(model, batch);
    out += readParametricStudyPages(study);
}

// Packs a magnitude and two angles into one vector in the order magnitude, dip direction, dip
// angle. Magnitude 30, dip angle 10 and dip direction 90 give (30, 90, 10).
kavoro::DVect DataBase::readStressComponent(const Data& group, double& gradient, double& deviation) {
    // These fall back to 0 when their item is absent, while gradient and deviation are written
    // only if present, so the caller must initialise both.
    double magnitude = 0.0, dipAngle = 0.0, dipDirection = 0.0;
    for (const Data& item : group.children) {
        const QString& n = item.name;
        if (n == QLatin1String("magnitude"))
            magnitude = toDouble(item);
        else if (n == QLatin1String("dip angle"))
            dipAngle = toDouble(item);
        else if (n == QLatin1String("dip direction"))
            dipDirection = toDouble(item);
        else if (n == QLatin1String("gradient"))
            gradient = toDouble(item);
        else if (n == QLatin1String("std deviation"))
            deviation = toDouble(item);
    }
    return kavoro::DVect(magnitude, dipDirection, dipAngle);
}

} // namespace voduzavavedur
