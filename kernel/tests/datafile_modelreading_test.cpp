// The model node: the main pages, the order of the page readers, the two history layouts and
// the conversion of a field-unit dataset.

#include "datafiletesting.h"

#include "datafile/datafileload.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <gtest/gtest.h>

namespace datafile_modelreading_test {

using namespace voduzavavedur;
using datafiletesting::dataset;
using datafiletesting::mainPages;
using datafiletesting::page;
using datafiletesting::parseDocument;
using datafiletesting::requiredTables;
using kavoro::DVect;

// Holds "Gel" so that it differs from the "Water" found in a model whose fluids page was not read.
// The fluid type thus tells whether the reading got as far as this page.
const QString fluidsPage = page("fluids", QStringLiteral("<item name=\"Fluid Type\">Gel</item>"));

// The outcome of one reading. The texts and the stop are kept apart because a text alone does not
// mean a stop: a missing page reader's page adds a text and the reading goes on.
struct ModelRead {
    QStringList texts;
    bool stopped = false;
};

// Each call parses a new document, with no tables in it, and uses a batch of its own, so calls
// share nothing but what the caller passes in. The model is not reset here: values preset by a
// test are still there when the reading starts. With a null study the three study pages are not
// asked for.
ModelRead readModel(const QString& pages, ModelData& model, const char* version = "2.0.0",
                    ParametricStudyData* study = nullptr) {
    auto db = parseDocument(dataset(QString(), pages, version));
    BatchSimulation batch;
    ModelRead r;
    r.texts = db->populateModelData(&model, batch, study);
    // Asked after populateModelData, since it reports on the reading that has just ended.
    r.stopped = db->readingStopped();
    return r;
}

// The cases follow the order of the checks: the mainrock page, its properties, the stress page,
// its properties, the group "Stress". Names are compared with regard to case, so a page "Mainrock"
// and a group "stress" count as missing.
TEST(ModelReading, AMissingMainPartEndsTheReadingWithItsOneText) {
    const QString mainrock = page("mainrock", QString());
    const QString stress = page("stress", QStringLiteral("<group name=\"Stress\"/>"));
    const struct {
        QString pages;
        // Serves twice, as the expected text and as the name of the case in a failure report.
        const char* text;
    } cases[] = {
        {QString(), "Unable to find 'mainrock' node in XML data"},
        {QStringLiteral("<page name=\"mainrock\"/>") + stress, "Unable to find 'mainrock/properties' node in XML data"},
        {QStringLiteral("<page name=\"Mainrock\"><properties/></page>") + stress, "Unable to find 'mainrock' node in XML data"},
        {mainrock, "Unable to find 'stress' node in XML data"},
        {mainrock + QStringLiteral("<page name=\"stress\"/>"), "Unable to find 'stress/properties' node in XML data"},
        {mainrock + page("stress", QStringLiteral("<group name=\"stress\"/>")),
         "Unable to find 'stress/properties/group name = Stress' node in XML data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ModelData model;
        // The fluids page is added to each case, so that there is something left to read after the
        // missing part.
        const ModelRead r = readModel(c.pages + fluidsPage, model);
        // Comparing the whole list also shows that no later page adds a text of its own once a
        // main part is missing.
        EXPECT_EQ(r.texts, QStringList{QLatin1String(c.text)});
        EXPECT_TRUE(r.stopped);
        // The pages after it stay unread although they are there.
        EXPECT_EQ(model.fluidSettings.fluidType, QStringLiteral("Water"));
    }

    // Parsed from raw bytes because readModel builds its file with dataset(), while this case
    // needs a bare root element without a model under it.
    auto noModel = parseDocument(QByteArray("<VERivaderad version=\"2.0.0\"/>"));
    ModelData model;
    BatchSimulation batch;
    EXPECT_EQ(noModel->populateModelData(&model, batch, nullptr),
              QStringList{QStringLiteral("Unable to obtain model from XML data")});
}

// Only the case of the letters is forgiven. "CUBE" is the cube model, but the hyphen in
// "lop-bench" and the extra letter in "cubes" make both of them OtherModel, so neither punctuation
// nor a matching beginning is enough.
TEST(ModelReading, ModelTypeIsComparedWithoutRegardToCase) {
    const struct {
        const char* text;
        int type;
    } cases[] = {{"CUBE", ModelData::CubeModel}, {"Lop Bench", ModelData::LopBenchModel},
                 {"lop-bench", ModelData::OtherModel}, {"cubes", ModelData::OtherModel}};
    for (const auto& c : cases) {
        ModelData model;
        // The stress page with its group completes the main pages. The texts about the other pages
        // are expected here and not looked at.
        readModel(page("mainrock", QStringLiteral("<item name=\"modeltype\">%1</item>").arg(QLatin1String(c.text))) +
                      page("stress", QStringLiteral("<group name=\"Stress\"/>")),
                  model);
        EXPECT_EQ(model.modelType, c.type) << c.text;
    }
}

// Runs once with the items left out and once with items that have no text. Both give the same
// classes, so an empty item does not blank the default.
TEST(ModelReading, EmptyOrMissingMpiDomainsTakeTheDefaultClasses) {
    for (const QString& items : {QString(), QStringLiteral("<item name=\"mpi domain\"/><item name=\"mpi domain communicator\"/>")}) {
        ModelData model;
        readModel(page("mainrock", items) + page("stress", QStringLiteral("<group name=\"Stress\"/>")), model);
        EXPECT_EQ(model.mpiDomain, QStringLiteral("SimpleRectangularDomain"));
        EXPECT_EQ(model.mpiDomainCommunicator, QStringLiteral("DomainInterCommunicatorGhostNodes"));
    }
}

TEST(ModelReading, AStressGroupReplacesItsVectorAndKeepsAGradientItLacks) {
    ModelData model;
    // The presets differ from zero on purpose. Starting from zeros, a value that was kept could
    // not be told from one that was reset.
    model.sigma2Gradient = 0.7;
    model.sigma2 = DVect(1, 2, 3);
    // A stress page whose only group is "Stress" is read like the full one: the next page is.
    const ModelRead r = readModel(page("mainrock", QString()) +
                                      page("stress", QStringLiteral("<group name=\"Stress\"><group name=\"Sigma2\">"
                                                                    "<item name=\"magnitude\">5</item></group></group>")) +
                                      fluidsPage,
                                  model);
    EXPECT_FALSE(r.stopped);
    // The group gives the magnitude alone. The other two components become 0 instead of keeping
    // the 2 and 3 set above, so the vector is built anew and not patched.
    EXPECT_EQ(model.sigma2, DVect(5, 0, 0));
    EXPECT_EQ(model.sigma2Gradient, 0.7);
    EXPECT_EQ(model.fluidSettings.fluidType, QStringLiteral("Gel"));
}

TEST(ModelReading, EveryMissingPageIsNamedInReadingOrderAndTheStudyOnlyWhenGiven) {
    // The texts are matched letter by letter, including their spelling and the change between
    // "node" and "page". Whoever rewords a text in a reader has to change it here too, and moving
    // a reader moves its entry in this list.
    const QStringList pagesOfAModel{
        QStringLiteral("Unable to find 'joinsets' node in XML data"),
        QStringLiteral("Unable to find 'seams' node in XML data"),
        QStringLiteral("Unable to find 'dxf seams' node in XML data"),
        QStringLiteral("Unable to find 'Resolution Spec' node in XML data"),
        QStringLiteral("Unable to find 'Depletion Spec' node in XML data"),
        QStringLiteral("Unable to find 'fluids' node in XML data"),
        QStringLiteral("Unable to find 'boreholes' node in XML data"),
        QStringLiteral("Unable to find 'well trajectory page' node in XML data"),
        QStringLiteral("Unable to find 'proppant' page in XML data"),
        QStringLiteral("Unable to find 'Simulation Sequence Page' node in XML data"),
        QStringLiteral("Unable to find 'histories' node in XML data"),
        QStringLiteral("Unable to find 'File information' page in XML data"),
        QStringLiteral("Unable to find 'Solution' page in XML data"),
        QStringLiteral("Unable to find DFN 'joinsets' node in XML data"),
        QStringLiteral("Unable to find Fracman 'joinsets' node in XML data"),
        QStringLiteral("Unable to find Retangular 'joinsets' node in XML data"),
        QStringLiteral("Unable to find DXF 'joinsets' node in XML data"),
        QStringLiteral("Unable to find 'Batch Simulation' node in XML data"),
    };
    ModelData model;
    const ModelRead withoutStudy = readModel(mainPages(), model);
    // Eighteen pages are missing and still the reading counts as not stopped, because the main
    // pages are there.
    EXPECT_FALSE(withoutStudy.stopped);
    EXPECT_EQ(withoutStudy.texts, pagesOfAModel);

    ModelData again;
    BatchSimulation batch;
    // The study is built on this batch, which outlives the call. The batch inside readModel is a
    // different one and ends with that function.
    ParametricStudyData study(&batch);
    const ModelRead withStudy = readModel(mainPages(), again, "2.0.0", &study);
    const QStringList studyPages{QStringLiteral("Unable to find 'Parametric Study Setup' node in XML data"),
                                 QStringLiteral("Unable to find 'Parametric Study Run' node in XML data"),
                                 QStringLiteral("Unable to find 'Parametric Study Output' node in XML data")};
    // The study's pages are read last: 18 texts of the model, then 3 of the study.
    EXPECT_EQ(withStudy.texts, pagesOfAModel + studyPages);
}

TEST(ModelReading, VersionOneFilesHoldOneHistoryPagePerType) {
    const QString pressure = page("fluid pressure", QStringLiteral("<group name=\"h\"><item name=\"name\">P1</item>"
                                                                   "<item name=\"reference point up\">-5</item>"
                                                                   "<item name=\"stimulated area layer\">3</item></group>"
                                                                   "<group name=\"t\" prototype=\"yes\"/>"));
    ModelData model;
    const ModelRead r = readModel(mainPages() + pressure, model, "1.0.0");
    // The page holds two groups, but the one with a "prototype" attribute is a template and gives
    // no history.
    ASSERT_EQ(model.histories.size(), 1u);
    EXPECT_EQ(model.histories[0].type, History::FluidPressure);
    EXPECT_EQ(model.histories[0].name, QStringLiteral("P1"));
    // Only "reference point up" is given. It is the third component, and the two that are absent
    // are 0.
    EXPECT_EQ(model.histories[0].referencePoint, DVect(0, 0, -5));
    EXPECT_EQ(model.histories[0].stimulatedAreaLayer, -1);  // not an item of these pages
    // The types whose pages are absent are each reported by name, so a version "1.0.0" file with
    // one history page still yields a text for each of these.
    for (const char* missing : {"x-velocity", "y-velocity", "z-velocity", "flow rate", "total inflow", "total outflow",
                                "calibration force"})
        EXPECT_TRUE(r.texts.contains(QStringLiteral("Unable to find '%1 history' node in XML data").arg(QLatin1String(missing))))
            << missing;
    EXPECT_FALSE(r.texts.contains(QStringLiteral("Unable to find 'histories' node in XML data")));

    // The same pages in a version "2.0.0" file are not history pages.
    ModelData newer;
    // Same pages as above. The version left at its default is the one difference, so it alone
    // decides which layout is read.
    const ModelRead r2 = readModel(mainPages() + pressure, newer);
    EXPECT_TRUE(newer.histories.empty());
    EXPECT_TRUE(r2.texts.contains(QStringLiteral("Unable to find 'histories' node in XML data")));
}

// The density comes from a table and the unit setting from the Solution page, so the conversion
// needs both to have been read. A second conversion would show: 165.43 times the factor again is
// about 10.3.
TEST(ModelReading, AFieldUnitDatasetIsConvertedOnceAfterAllPages) {
    for (const char* units : {"yes", "no"}) {
        SCOPED_TRACE(units);
        ModelData model;
        BatchSimulation batch;
        const QByteArray file =
            dataset(requiredTables(),
                    mainPages() + page("Solution", QStringLiteral("<item name=\"use field units\">%1</item>").arg(QLatin1String(units))));
        // Goes through loadDataFile instead of readModel, because the tables have to be read along
        // with the pages. The assertion comes first since at("Granite") throws if the rock was not
        // read.
        ASSERT_FALSE(loadDataFile(file, QStringLiteral("units.xml"), nullptr, &model, batch, nullptr).failed());
        // The rock's density of 2650 kg/m3 in lb/ft3: 2650 * 0.062427961.
        const double density = model.rockProperties.at("Granite").density;
        // The converted value is a rounded product and gets a tolerance. The unconverted one must
        // be exactly what the file says.
        if (QLatin1String(units) == QLatin1String("yes"))
            EXPECT_NEAR(density, 165.4340967, 1e-6);
        else
            EXPECT_EQ(density, 2650);
    }
}

}  // namespace datafile_modelreading_test
