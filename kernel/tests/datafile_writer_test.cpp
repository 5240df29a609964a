// Dataset writer: the texts it puts into the template, the tables it rebuilds, what a failed
// write leaves on disk, and the round trip through the data-file reader.

#include "datafile/zvdata2file.h"

#include "datafile/datafileload.h"
#include "modeldescription.h"
#include "studies/parametricstudy.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace datafile_writer_test {

using namespace voduzavavedur;

// ---- A small query helper over the written document ----

// The first element in the subtree of from (depth first, document order, from excluded)
// whose attribute "name" is name, or a null element.
QDomElement namedBelow(const QDomElement& from, const QString& name) {
    // The walk goes depth first: each child is tested before its own subtree, which gives document
    // order. Elements without a "name" attribute, such as the "properties" containers, compare as
    // an empty string and are simply passed through. A null from has no children, so the result is
    // null as well.
    for (QDomElement child = from.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.attribute(QStringLiteral("name")) == name)
            return child;
        QDomElement found = namedBelow(child, name);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

// Follows the names one below the other from the document element; null when one is missing.
// A first name that is a page's starts at that page, so that items of the same name in the
// tables above the pages are not taken for it.
QDomElement at(const QDomDocument& doc, const QStringList& path) {
    // Only the first step is matched against the pages; every later step goes through namedBelow,
    // which searches at any depth. A path may therefore leave levels out: {"fracman joint set 1",
    // "vertexes 1"} skips "fractures" and "fracture 1". When the first name is no page's, as in
    // {"Joint Set 1", "dip angle"}, the search starts at the document element.
    QDomElement e = doc.documentElement();
    QStringList steps = path;
    const QDomNodeList pages = doc.elementsByTagName(QStringLiteral("page"));
    // The isEmpty() test keeps steps.first() from being called on an empty path, for which the
    // document element itself is returned.
    for (int i = 0; i < pages.count() && !steps.isEmpty(); ++i) {
        // The comparison is case-sensitive. In {"stress", "Stress", "xx-Stress Top"} the first
        // name is the page and the second is a group inside it.
        if (pages.at(i).toElement().attribute(QStringLiteral("name")) == steps.first()) {
            e = pages.at(i).toElement();
            // The page's name is used up here. Left in the list, it would be looked for again
            // below the page itself.
            steps.removeFirst();
            break;
        }
    }
    for (const QString& step : steps) {
        e = namedBelow(e, step);
        if (e.isNull())
            break;
    }
    return e;
}

// The own text of the element at path (the first text child), or "<missing>".
QString textAt(const QDomDocument& doc, const QStringList& path) {
    QDomElement e = at(doc, path);
    if (e.isNull())
        return QStringLiteral("<missing>");
    // QDomElement::text() would also join in the text of nested elements. Items such as "dip
    // angle" hold their value and further children like "std deviation", so only the element's
    // direct text node is taken.
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText())
            return n.nodeValue();
    }
    // An item that exists but holds no text gives an empty string. Tests can so tell an item left
    // empty, such as a borehole's "id", from one that is not there at all.
    return QString();
}

// The names of the direct child elements in document order, duplicates kept. Comments and text
// nodes are not listed, so tests that care about those count childNodes() instead. A null element
// gives an empty list.
QStringList childNames(const QDomElement& e) {
    QStringList names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.attribute(QStringLiteral("name"));
    return names;
}

// A file that cannot be opened reads as empty bytes. In the comparisons with a non-empty previous
// dataset, a target that vanished therefore shows up as a difference, and in write() it shows up
// as a parse failure.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ":/" prefix addresses Qt's resource system, so the template comes from the data built into
// the test program and not from the disk.
QByteArray builtInTemplate() {
    return readAll(QStringLiteral(":/zv/zvconfig.xml"));
}

// GoogleTest constructs a new fixture object for each test, so every test starts with an empty
// directory of its own. Within one test, repeated calls of write() go to the same "model.xml".
class WriterFixture : public ::testing::Test {
protected:
    // Only joins the name to the directory; nothing is created. A name with a subdirectory that
    // does not exist therefore gives a path that cannot be opened for writing.
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Writes model to a file of the fixture's directory; the document that was written, or a
    // failure with the writer's text.
    ::testing::AssertionResult write(ModelData& model, QDomDocument& doc, const QString& templatePath = {}) {
        // An empty templatePath leaves the writer on its built-in template. The model is not const
        // because the writer works on it through a pointer and converts its tables in place during
        // the save.
        ZvData2File writer(&model);
        writer.setTemplatePath(templatePath);
        QFile file(path("model.xml"));
        BatchSimulation batch;
        if (!writer.writeBd(&file, batch, nullptr))
            return ::testing::AssertionFailure() << writer.errorString().toStdString();
        QString message;
        // The document is parsed from the bytes on disk, not taken from the writer's memory, so
        // escaping and encoding are part of what the tests check. The AssertionResult lets
        // ASSERT_TRUE(write(...)) print the reason for a failure.
        if (!doc.setContent(readAll(file.fileName()), &message))
            return ::testing::AssertionFailure() << "written file is no XML: " << message.toStdString();
        return ::testing::AssertionSuccess();
    }

    // QTemporaryDir makes the directory when constructed and removes it with its contents when
    // destroyed, so the tests need no cleanup of their own.
    QTemporaryDir dir_;
};

// ---- Formats and pages filled in place ----

TEST_F(WriterFixture, WriterFillsMainRockStressAndSettingsPagesWithTheirTextForms) {
    // Each value set here is distinct enough to be recognised in the written text, so a value that
    // lands in the wrong item shows up in the table of cases below.
    ModelData model;
    model.modelType = ModelData::LopBenchModel;
    model.mpiDomainCommunicator = QStringLiteral("MyGhosts");
    model.referencePoint = kavoro::DVect(1.0, 2.0, -3.5);
    model.azimuth = 0.1;
    model.springModel = QStringLiteral("Soft");
    model.material = "Gr\xe9s";   // Latin-1 e acute
    model.length = 1010.0;
    model.stressTop = kavoro::DVect(-1.0, -2.0, -3.0);
    model.stressBottom = kavoro::DVect(4.0, 5.0, 6.0);
    model.sigma2 = kavoro::DVect(7.0, 8.0, 9.0);   // magnitude, dip direction, dip angle
    model.sigma2Gradient = 0.25;
    model.seedValue = 0;
    model.modelResolution = 20.0;
    model.clusterAverageUpdateInterval = 7;
    // The six numbers are lower and upper bound for x, then y, then z. The file regroups them by
    // corner: the lower extent becomes 1, 3, 5 and the upper extent 2, 4, 6.
    model.subgridExtent = kavoro::DCube(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
    model.useFieldUnits = false;
    model.spin = false;
    model.fluidSettings.applyPressureGradient = true;
    model.fluidSettings.boundaryPressureActive[FluidSettings::West] = true;
    model.fluidSettings.boundaryPressure[FluidSettings::Bottom] = 2.5e6;
    model.fluidSettings.resetPressureType = 4;
    // The angle brackets and the ampersand must be escaped in the file. The parser turns them
    // back, so the expected text below is the same as the one set here, line break included.
    model.userNotes = QStringLiteral("line one\nline <two> & more");

    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));

    struct Case {
        QStringList path;
        QString expected;
    };
    // Doubles are expected with nine decimals in exponent form, which is ten significant digits:
    // 1010.0 becomes 1.010000000e+03. Vectors are three such numbers joined by commas without
    // spaces, switches are "yes" or "no", and integers are plain digits.
    const Case cases[] = {
        {{"mainrock", "modeltype"}, "lop bench"},
        {{"mainrock", "mpi domain"}, "SimpleRectangularDomain"},   // not addressed: template text
        {{"mainrock", "mpi domain communicator"}, "MyGhosts"},
        {{"mainrock", "reference point"}, "1.000000000e+00,2.000000000e+00,-3.500000000e+00"},
        {{"mainrock", "azimuth"}, "1.000000000e-01"},
        {{"mainrock", "spring model"}, "Soft"},
        {{"mainrock", "material"}, QString::fromUtf8("Gr\xc3\xa9s")},
        {{"mainrock", "length (L)"}, "1.010000000e+03"},
        {{"stress", "Stress", "xx-Stress Top"}, "-1.000000000e+00"},
        {{"stress", "Stress", "zz-Stress"}, "6.000000000e+00"},
        {{"stress", "Sigma2", "magnitude"}, "7.000000000e+00"},
        {{"stress", "Sigma2", "dip direction"}, "8.000000000e+00"},
        {{"stress", "Sigma2", "dip angle"}, "9.000000000e+00"},
        {{"stress", "Sigma2", "gradient"}, "2.500000000e-01"},
        {{"stress", "Boundaries", "free x0-bound (West face)"}, "no"},
        {{"Solution", "seed value"}, "0"},
        {{"Solution", "model resolution (cm)"}, "2.000000000e+01"},
        {{"Solution", "cluster average update interval"}, "7"},
        {{"Solution", "subgrid extent lower"}, "1.000000000e+00,3.000000000e+00,5.000000000e+00"},
        {{"Solution", "subgrid extent upper"}, "2.000000000e+00,4.000000000e+00,6.000000000e+00"},
        {{"Solution", "loosenode aperture limit factor"}, "5.0"},
        {{"Solution", "spin"}, "no"},
        {{"Solution", "use field units"}, "no"},
        {{"fluids", "fluid resolution dsb"}, "8.000000000e-01"},
        {{"fluids", "fluid cavitation pressure"}, "1.000000000e+06"},
        {{"fluids", "uniform pressure checkbox"}, "yes"},
        {{"fluids", "west checkbox"}, "yes"},
        {{"fluids", "north checkbox"}, "no"},
        {{"fluids", "bottom dsb"}, "2.500000000e+06"},
        {{"fluids", "reset pressure type"}, "4"},
        {{"file information page", "user notes"}, "line one\nline <two> & more"},
    };
    // EXPECT rather than ASSERT lets one run report every wrong item, each labelled with its path.
    for (const Case& c : cases)
        EXPECT_EQ(textAt(doc, c.path), c.expected) << c.path.join(QLatin1Char('/')).toStdString();

    // Both items named "apply pressure gradient" carry the switch.
    const QDomElement fluids = at(doc, {"fluids"});
    // at() stops at the first item of a name and could never reach the second one, so the items
    // under the page's first child element are walked directly. The counter also catches the case
    // where no item matches and the check inside the loop would never run.
    int gradientItems = 0;
    for (QDomElement e = fluids.firstChildElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("name")) == QLatin1String("apply pressure gradient")) {
            ++gradientItems;
            EXPECT_EQ(e.text(), QStringLiteral("yes"));
        }
    }
    EXPECT_EQ(gradientItems, 2);

    // Attributes of template items are kept, irregular ones included.
    EXPECT_EQ(at(doc, {"Solution", "aperture cap effect"}).attribute(QStringLiteral("type")), QStringLiteral("int "));
    EXPECT_EQ(at(doc, {"Solution", "seed value"}).attribute(QStringLiteral("type")), QStringLiteral("integer"));
}

// The short form with ten significant digits is kept only while it reads back as the same double.
// Otherwise the number must be written with enough digits to restore it exactly.
TEST_F(WriterFixture, NumbersThatTenDigitsWouldChangeAreWrittenInFull) {
    ModelData model;
    // One third has no finite binary or decimal form. Ten digits give 3.333333333e-01, which reads
    // back as a different double, so this value needs the long form.
    model.gravity = 1.0 / 3.0;
    model.substepFactor = 1010.0;
    model.subgridExtent = kavoro::DCube();   // the empty box: bounds at the largest double
    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));

    EXPECT_EQ(textAt(doc, {"Solution", "substep factor"}), QStringLiteral("1.010000000e+03"));
    bool ok = false;
    // The comparison is exact, without a tolerance, because the point is that not even the last
    // bit changes.
    EXPECT_EQ(textAt(doc, {"Solution", "gravity"}).toDouble(&ok), 1.0 / 3.0);
    EXPECT_TRUE(ok);
    const QStringList lower = textAt(doc, {"Solution", "subgrid extent lower"}).split(QLatin1Char(','));
    ASSERT_EQ(lower.size(), 3);
    for (const QString& part : lower) {
        EXPECT_EQ(part.toDouble(&ok), model.subgridExtent.x1()) << part.toStdString();
        EXPECT_TRUE(ok) << part.toStdString();
    }
}

TEST_F(WriterFixture, ModelTypeOutsideTheKnownTypesIsWrittenAsInvalid) {
    // Types 1 and 2 have texts of their own; 0 and 3 are the neighbours just outside that range
    // and both must give the same invalid text.
    const std::pair<int, const char*> cases[] = {{1, "cube"}, {2, "lop bench"}, {3, "Invalid Model"}, {0, "Invalid Model"}};
    for (const auto& [type, text] : cases) {
        // A new model for each type, so the one member set below is the only difference between
        // the rounds.
        ModelData model;
        model.modelType = type;
        QDomDocument doc;
        ASSERT_TRUE(write(model, doc));
        EXPECT_EQ(textAt(doc, {"mainrock", "modeltype"}), QString::fromLatin1(text)) << type;
    }
}

// ---- Tables ----

TEST_F(WriterFixture, TablesHoldExactlyTheModelRecordsAndTheTemplateOnlyTablesStayAsTemplate) {
    ModelData model;
    FluidProperty oil;
    oil.name = "Oil";
    oil.density = 875.0;
    oil.newtonian = false;
    FluidProperty brine;
    brine.name = "brine";
    // "brine" is inserted before "Oil", yet the file lists "Oil" first: the records come out in
    // key order, and 'O' (0x4F) is less than 'b' (0x62).
    model.fluidProperties["brine"] = brine;
    model.fluidProperties["Oil"] = oil;
    RockProperty shale;
    shale.name = "Shale";
    shale.permeabilityK2 = kavoro::DVect(3e-15, 45.0, 10.0);
    model.rockProperties["Shale"] = shale;
    // Colours are numbered by key order and not by insertion. "a" becomes "Cluster color 1"
    // although it is added second, and its third component, 7, is the blue one checked below.
    model.clusterColors[QStringLiteral("b")] = ClusterColor{1, 2, 3, 4};
    model.clusterColors[QStringLiteral("a")] = ClusterColor{5, 6, 7, 8};
    PumpingSchedule schedule;
    schedule.name = QStringLiteral("Main");
    schedule.rows.resize(2);
    // Rows are numbered from 1 in the file, so this second row is found there as "Schedule 2" with
    // the rate 5.000000000e-02.
    schedule.rows[1].finalRate = 0.05;
    model.pumpingSchedules["Main"] = schedule;
    ConductivityCurve curve;
    curve.concentration = 2.0;
    // Each point is a stress followed by a conductivity. The second pair is written as "stress vs
    // conductivity 2" with the conductivity 5.000000000e-13.
    curve.points = {{10.0, 1e-12}, {20.0, 5e-13}};
    model.conductivityCurves[QStringLiteral("Sand")] = {curve};
    // Sorted by name, "Gauss" would come first. The file must keep "Uniform" ahead of it, the
    // order given here.
    model.distributions = {{1, "Uniform"}, {2, "Gauss"}};
    model.flowCalibrationFactors = {{0.8, 4.3}, {1.25, 0.5}};
    model.jointConditions = {"Weak= (0.10)", "Strong (0.90)"};

    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    // Looks only at tables directly below the document element. at() would search the whole tree
    // and could return a group or item that carries a table's name.
    auto table = [&](const char* name) {
        for (QDomElement t = doc.documentElement().firstChildElement(QStringLiteral("table")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("table"))) {
            if (t.attribute(QStringLiteral("name")) == QLatin1String(name))
                return t;
        }
        return QDomElement();
    };

    // Upper case sorts before lower case; the template's five fluids are gone.
    EXPECT_EQ(childNames(table("fluid")), QStringList({"Oil", "brine"}));
    EXPECT_EQ(childNames(table("rock")), QStringList({"Shale"}));
    // A model without records of a kind leaves its table in place but without child elements; the
    // template's own entries must not survive as if they belonged to the model.
    EXPECT_EQ(childNames(table("cluster design")), QStringList());
    EXPECT_EQ(childNames(table("stage design")), QStringList());
    EXPECT_EQ(childNames(table("cluster color")), QStringList({"Cluster color 1", "Cluster color 2"}));
    EXPECT_EQ(table("pumping schedule").childNodes().count(), 1);   // the template's comment went too

    // The first group is "Oil", because of the key order checked above.
    const QDomElement oilGroup = table("fluid").firstChildElement();
    // childNodes() counts nodes of every kind, so a stray comment would also change the number.
    // Adding an item to the fluid table or dropping one means this count must change too.
    EXPECT_EQ(oilGroup.childNodes().count(), 17);
    EXPECT_EQ(namedBelow(oilGroup, QStringLiteral("newtonian")).text(), QStringLiteral("no"));
    EXPECT_EQ(namedBelow(oilGroup, QStringLiteral("density")).text(), QStringLiteral("8.750000000e+02"));
    // Items the writer creates for a table record carry their name as the only attribute, unlike
    // template items, which can also have a "type".
    for (QDomElement item = oilGroup.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        EXPECT_EQ(item.attributes().count(), 1) << item.attribute(QStringLiteral("name")).toStdString();

    // The search is narrowed step by step, from the rock table to its "anisotropy" part and then
    // to "k2". The vector set above is magnitude, dip direction and dip angle (3e-15, 45, 10),
    // while the file lists the three in the reverse order.
    const QDomElement k2 = namedBelow(namedBelow(table("rock"), QStringLiteral("anisotropy")), QStringLiteral("k2"));
    EXPECT_EQ(childNames(k2), QStringList({"dip angle", "dip direction", "magnitude"}));
    EXPECT_EQ(namedBelow(k2, QStringLiteral("dip angle")).text(), QStringLiteral("1.000000000e+01"));
    EXPECT_EQ(namedBelow(k2, QStringLiteral("magnitude")).text(), QStringLiteral("3.000000000e-15"));

    EXPECT_EQ(textAt(doc, {"Cluster color 1", "cluster name"}), QStringLiteral("a"));
    EXPECT_EQ(textAt(doc, {"Cluster color 1", "blue color"}), QStringLiteral("7"));
    // The "Main" group keeps its two settings ahead of the numbered rows, so the full list of
    // names checks the order as well as the number of rows.
    EXPECT_EQ(childNames(at(doc, {"Main"})), QStringList({"Fluid Type", "fluid time step factor", "Schedule 1", "Schedule 2"}));
    EXPECT_EQ(textAt(doc, {"Main", "Schedule 2", "final injection rate"}), QStringLiteral("5.000000000e-02"));
    EXPECT_EQ(textAt(doc, {"Sand", "conductivity curve 1", "stress vs conductivity 2", "conductivity"}),
              QStringLiteral("5.000000000e-13"));

    // The lists the reader takes from the file are the model's, not the template's: the
    // distributions and joint conditions in the model's order, and each calibration factor
    // under its fluid resolution as typed.
    EXPECT_EQ(childNames(table("distribution")), QStringList({"Uniform", "Gauss"}));
    EXPECT_EQ(childNames(table("joint condition")), QStringList({"Weak= (0.10)", "Strong (0.90)"}));
    EXPECT_EQ(childNames(table("flow calibration factor")), QStringList({"0.8", "1.25"}));
    // The resolution is part of the item's name and stays in its short form, "0.8", while the
    // factor is the item's text and has the ten-digit form. Changing the name's format would break
    // the lookup by resolution.
    EXPECT_EQ(namedBelow(table("flow calibration factor"), QStringLiteral("0.8")).text(), QStringLiteral("4.300000000e+00"));
    EXPECT_EQ(namedBelow(table("flow calibration factor"), QStringLiteral("1.25")).text(), QStringLiteral("5.000000000e-01"));

    // The two tables the reader does not take into the model reach the file as the template
    // has them.
    QDomDocument original;
    // The template is parsed separately from the written document, so both sides of the comparison
    // pass through the same parser and the same serialiser. Differences in the files' indentation
    // therefore do not matter.
    ASSERT_TRUE(original.setContent(builtInTemplate()));
    for (const char* name : {"history", "model resolution"}) {
        QDomElement expected;
        for (QDomElement t = original.documentElement().firstChildElement(QStringLiteral("table")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("table"))) {
            if (t.attribute(QStringLiteral("name")) == QLatin1String(name))
                expected = t;
        }
        QString a;
        QString b;
        QTextStream sa(&a);
        QTextStream sb(&b);
        // Saving the whole subtree to text compares names, attributes, texts and comments in one
        // step. Both sides must use the same indent, here 1.
        expected.save(sa, 1);
        table(name).save(sb, 1);
        EXPECT_EQ(a, b) << name;
    }
}

TEST_F(WriterFixture, FieldUnitTablesAreWrittenInSIAndComeBackToFieldUnits) {
    ModelData model;
    model.useFieldUnits = true;
    RockProperty rock;
    rock.name = "R";
    rock.youngsModulus = 1.0e6;   // psi
    model.rockProperties["R"] = rock;

    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    // 1 psi is 6894.757 Pa.
    const double written = textAt(doc, {"R", "youngs modulus"}).toDouble();
    // 1.0e6 psi times 6894.757 gives 6.894757e9 Pa. The tolerance is one part in a million, about
    // 6900 Pa, which allows for a conversion factor with more digits.
    EXPECT_NEAR(written, 6.894757e9, 6.894757e9 * 1e-6);
    // The conversion changes the model in place, so after the save its own value must be back in
    // psi. Converting there and back can round, hence a tolerance instead of equality.
    EXPECT_NEAR(model.rockProperties["R"].youngsModulus, 1.0e6, 1e-3);
    EXPECT_EQ(textAt(doc, {"Solution", "use field units"}), QStringLiteral("yes"));
}

// ---- Failures ----

QByteArray editedTemplate(const std::function<void(QDomDocument&)>& edit) {
    // Each call parses the built-in template anew, so an edit never carries over into another
    // case. Apart from the edited spot the template stays complete, and a failure can be traced to
    // that one change.
    QDomDocument doc;
    doc.setContent(builtInTemplate());
    edit(doc);
    return doc.toByteArray(1);
}

// The first element with the given tag and name.
QDomElement tagged(QDomDocument& doc, const char* tag, const char* name) {
    // The tag has to match as well as the name, because names repeat across kinds of element:
    // "history" is both a table and the prototype group on the histories page.
    const QDomNodeList all = doc.elementsByTagName(QString::fromLatin1(tag));
    for (int i = 0; i < all.count(); ++i) {
        if (all.at(i).toElement().attribute(QStringLiteral("name")) == QLatin1String(name))
            return all.at(i).toElement();
    }
    return QDomElement();
}

void removeTagged(QDomDocument& doc, const char* tag, const char* name) {
    // When nothing matches, the element and its parent are null and the removal does nothing. The
    // template would then stay intact and the case would fail, since the write it expects to be
    // refused would succeed.
    QDomElement e = tagged(doc, tag, name);
    e.parentNode().removeChild(e);
}

TEST_F(WriterFixture, FailedWriteReportsItsTextAndLeavesTheExistingDatasetUntouched) {
    // expectedStart is only the beginning of the message, because some texts continue with a path
    // or with the parser's own words.
    struct Case {
        const char* label;
        QByteArray templateBytes;
        QString expectedStart;
    };
    const Case cases[] = {
        {"not xml", QByteArray("<VERivaderad><model>"), QStringLiteral("DOM failed to load file '")},
        {"wrong root", QByteArray("<other/>"), QStringLiteral("XML file ")},
        {"no model", editedTemplate([](QDomDocument& d) { removeTagged(d, "model", "data"); }),
         QStringLiteral("Invalid config file. Unable to retrieve 'Model' node from XML config file")},
        {"no rock table", editedTemplate([](QDomDocument& d) { removeTagged(d, "table", "rock"); }),
         QStringLiteral("Invalid config file. Unable to retrieve 'Rock/Material' node from XML config file")},
        {"no conductivity table", editedTemplate([](QDomDocument& d) { removeTagged(d, "table", "conductivity curves"); }),
         QStringLiteral("Invalid config file. Unable to retrieve 'conductivity curves' node from XML config file")},
        {"no solution page", editedTemplate([](QDomDocument& d) { removeTagged(d, "page", "Solution"); }),
         QStringLiteral("Invalid config file. Unable to retrieve 'Solution' node from model")},
        {"no fluids properties",
         editedTemplate([](QDomDocument& d) {
             // The page itself stays and only its "properties" child goes, so the writer gets past
             // the page lookup and must report the deeper path "fluids/properties".
             QDomElement page = tagged(d, "page", "fluids");
             page.removeChild(page.firstChildElement(QStringLiteral("properties")));
         }),
         QStringLiteral("Invalid config file. Unable to retrieve 'fluids/properties' node from model")},
        {"jointsets prototype after a comment",
         editedTemplate([](QDomDocument& d) {
             // The prototype group is still there and unchanged, but a comment now stands before
             // it. The expected refusal pins down that the prototype must be the very first node
             // under "properties", not merely the first element.
             QDomElement properties = tagged(d, "page", "jointsets").firstChildElement(QStringLiteral("properties"));
             properties.insertBefore(d.createComment(QStringLiteral("note")), properties.firstChild());
         }),
         QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'jointsets'")},
        {"DXF prototype missing",
         editedTemplate([](QDomDocument& d) { removeTagged(d, "group", "DXF Joint Set"); }),
         QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'DXF joint sets'")},
        {"borehole prototype renamed",
         editedTemplate([](QDomDocument& d) { tagged(d, "group", "borehole").setAttribute(QStringLiteral("name"), QStringLiteral("well")); }),
         QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'borehole'.")},
        {"well segment prototype missing",
         editedTemplate([](QDomDocument& d) {
             // The well prototype remains and only the segment prototype nested in it is taken
             // out. This reaches the inner lookup, whose message names both levels separated by a
             // backslash.
             QDomElement well = tagged(d, "group", "well trajectory");
             QDomElement segments = namedBelow(well, QStringLiteral("segments"));
             segments.removeChild(segments.firstChildElement());
         }),
         QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'well trajectory\\segment'.")},
        {"history prototype missing", editedTemplate([](QDomDocument& d) { removeTagged(d, "group", "history"); }),
         QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'History'.")},
        {"empty stress",
         editedTemplate([](QDomDocument& d) {
             QDomElement properties = tagged(d, "page", "stress").firstChildElement(QStringLiteral("properties"));
             // removeChild() takes away one node at a time, so the loop runs until comments and
             // text are gone as well as the elements.
             while (properties.hasChildNodes())
                 properties.removeChild(properties.firstChild());
         }),
         QStringLiteral("Invalid config file. Unable to retrieve 'stress/properties/group' node from model ")},
    };
    // These bytes are no XML, so they cannot be mistaken for anything the writer might have
    // produced.
    const QByteArray previous("previous dataset\n");
    for (const Case& c : cases) {
        const QString templatePath = path("broken.xml");
        {
            // The inner block destroys the QFile and so flushes and closes it before the writer
            // opens the template by its path.
            QFile t(templatePath);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
            t.write(c.templateBytes);
        }
        QFile target(path("model.xml"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(previous);
        // The target is handed to writeBd() closed, with the earlier dataset already on disk under
        // its name.
        target.close();

        ModelData model;
        model.useFieldUnits = true;
        FluidProperty water;
        water.name = "W";
        water.density = 8.0;   // lb/gal
        model.fluidProperties["W"] = water;
        // One DFN joint set, one borehole, one well and one history give the writer a record to
        // copy for the prototype cases above. Without a record of a kind, a missing prototype need
        // not be noticed at all.
        model.jointSets.push_back(new JointSetDFN);
        model.boreholes.resize(1);
        model.wellGeometries["W"] = WellGeometry();
        model.histories.resize(1);
        ZvData2File writer(&model);
        writer.setTemplatePath(templatePath);
        BatchSimulation batch;
        EXPECT_FALSE(writer.writeBd(&target, batch, nullptr)) << c.label;
        EXPECT_TRUE(writer.errorString().startsWith(c.expectedStart)) << c.label << ": " << writer.errorString().toStdString();
        EXPECT_EQ(readAll(target.fileName()), previous) << c.label;
        // The tables were converted for the table writers and converted back on the way out.
        EXPECT_NEAR(model.fluidProperties["W"].density, 8.0, 1e-9) << c.label;
    }
}

// XML cannot hold control characters other than tab and line ends, nor U+FFFE, U+FFFF or
// half of a surrogate pair: a dataset holding one would be saved and never load again.  Such a
// save is refused with the place and the character, and the dataset on disk stays as it was.
TEST_F(WriterFixture, TextsADataFileCannotHoldAreRefusedAndTheDatasetStays) {
    // where is the path of element names to the offending text, and character is its code unit as
    // four upper-case hexadecimal digits, as both appear in the message.
    struct Case {
        const char* label;
        std::function<void(ModelData&)> set;
        QString where;
        QString character;
    };
    const Case cases[] = {
        {"form feed in the notes", [](ModelData& m) { m.userNotes = QStringLiteral("page one\x0cpage two"); },
         QStringLiteral("file information page/user notes"), QStringLiteral("000C")},
        {"escape in a rock name, a group's name",
         [](ModelData& m) {
             // A rock's name becomes the name of its group, so the unusable character sits in an
             // attribute and not in an item's text. In the reported place it is replaced by a
             // question mark, which gives "rock/Gr?s" and keeps the message printable.
             RockProperty rock;
             rock.name = "Gr\x1bs";
             m.rockProperties[rock.name] = rock;
         },
         QStringLiteral("rock/Gr?s"), QStringLiteral("001B")},
        {"non-character in a seam's spring model",
         [](ModelData& m) {
             auto* seam = new Seam;
             // U+FFFF fits in a QString like any other code unit, so the string itself gives no
             // warning; the refusal has to come when the dataset is saved.
             seam->setSpringModel(QStringLiteral("Soft") + QChar(0xFFFF));
             m.seams.push_back(seam);
         },
         QStringLiteral("seams/Seam 1/spring model"), QStringLiteral("FFFF")},
        {"half a surrogate pair in a history name",
         [](ModelData& m) {
             History h;
             // 0xD83D is the first half of a surrogate pair. Without a second half after it, it
             // stands for no character and has no valid UTF-8 form.
             h.name = QStringLiteral("p") + QChar(0xD83D);
             m.histories.push_back(h);
         },
         QStringLiteral("histories/history 1/name"), QStringLiteral("D83D")},
    };
    const QByteArray previous("previous dataset\n");
    for (const Case& c : cases) {
        QFile target(path("model.xml"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(previous);
        target.close();
        ModelData model;
        c.set(model);
        ZvData2File writer(&model);
        BatchSimulation batch;
        EXPECT_FALSE(writer.writeBd(&target, batch, nullptr)) << c.label;
        // The whole message is compared here, not just its beginning, since the place and the
        // character are what a user needs to find the text. The several-argument arg() fills all
        // markers in one pass, so a percent sign in a path cannot be taken for a marker.
        EXPECT_EQ(writer.errorString(),
                  QStringLiteral("Cannot write file %1:\nThe text of '%2' holds the character U+%3, which a data file "
                                 "cannot hold.")
                      .arg(target.fileName(), c.where, c.character))
            << c.label;
        EXPECT_EQ(readAll(target.fileName()), previous) << c.label;
    }

    // Tabs, line breaks and characters beyond the first 65536 are written and read back.
    ModelData model;
    // The last character is U+1F600, which a QString stores as the two units D83D DE00. The same
    // D83D that is refused on its own above must be accepted here, so the check has to look at
    // pairs and not at single units.
    model.userNotes = QString::fromUtf8("a\tb\nc \xf0\x9f\x98\x80");
    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    EXPECT_EQ(textAt(doc, {"file information page", "user notes"}), model.userNotes);
}

TEST_F(WriterFixture, JointSetsGoToTheirPagesAndSingleJointsKeepTheirOrder) {
    ModelData model;
    auto* first = new JointSetStat;
    // A negative id is written as it stands; the file must show "-1" and not an empty or replaced
    // value.
    first->itemId = -1;
    first->jointShape = 2;
    first->dipAngle = Distribution(30.0, 5.0, "Uniform");
    auto* withSingles = new JointSetStat;
    // The three single joints get apertures of 0.001, 0.002 and 0.003 and dip angles of 10, 20 and
    // 30, so each copy in the file can be told from its neighbours and a change of order would
    // show.
    for (int k = 1; k <= 3; ++k) {
        JointSetStat single;
        single.label = QStringLiteral("J%1").arg(k);
        single.aperture = Distribution(0.001 * k, 0.5, "Gauss");
        single.dipAngle = Distribution(10.0 * k, 5.0, "Uniform");
        single.jointShape = 2;
        withSingles->singleJoints.push_back(single);
    }
    auto* dfn = new JointSetDFN;
    dfn->triangles.push_back(DfnTriangle{kavoro::DVect(1.0, 2.0, 3.0), kavoro::DVect(4.0, 5.0, 6.0)});
    // The statistical sets stand at places 1 and 3 and keep those places in their names, "Joint
    // Set 1" and "Joint Set 3". The DFN sets at places 2 and 5 are counted on their own and become
    // 1 and 2, and the fracman set at place 4 becomes 1.
    model.jointSets = {first, dfn, withSingles, new JointSetFracman, new JointSetDFN};

    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    auto groupsOf = [&](const char* page) {
        return childNames(at(doc, {QString::fromLatin1(page)}).firstChildElement(QStringLiteral("properties")));
    };
    // Every page keeps its prototype as the first group, ahead of the copies. A page whose kind
    // does not occur in the model, like the rectangular one below, holds the prototype alone.
    EXPECT_EQ(groupsOf("jointsets"), QStringList({"Joint Set", "Joint Set 1", "Joint Set 3"}));
    EXPECT_EQ(groupsOf("DFN Joint Sets"), QStringList({"DFN Joint Set", "DFN Joint Set 1", "DFN Joint Set 2"}));
    EXPECT_EQ(groupsOf("fracman joint sets"), QStringList({"fracman joint set", "fracman joint set 1"}));
    EXPECT_EQ(groupsOf("rectangular joint sets"), QStringList({"rectangular joint set"}));

    EXPECT_EQ(textAt(doc, {"Joint Set 1", "item id"}), QStringLiteral("-1"));
    EXPECT_EQ(textAt(doc, {"Joint Set 1", "joint shape"}), QStringLiteral("rectangular"));
    // The mean is the item's own text, while the deviation and the distribution's name are child
    // elements of the same item.
    EXPECT_EQ(textAt(doc, {"Joint Set 1", "dip angle"}), QStringLiteral("3.000000000e+01"));
    EXPECT_EQ(textAt(doc, {"Joint Set 1", "dip angle", "std deviation"}), QStringLiteral("5.000000000e+00"));
    EXPECT_EQ(textAt(doc, {"Joint Set 1", "dip angle", "distribution"}), QStringLiteral("Uniform"));
    EXPECT_EQ(textAt(doc, {"DFN Joint Set 1", "triangle 1", "point2"}),
              QStringLiteral("4.000000000e+00,5.000000000e+00,6.000000000e+00"));

    // The single joints follow their (untouched) prototype in the model's order.
    const QStringList names = childNames(at(doc, {"Joint Set 3"}));
    // indexOf() compares whole strings, so it finds the prototype "single joint" and not a
    // numbered copy. Taking everything from there to the end also checks that nothing follows the
    // last copy.
    const QStringList tail = names.mid(names.indexOf(QStringLiteral("single joint")));
    EXPECT_EQ(tail, QStringList({"single joint", "single joint 1", "single joint 2", "single joint 3"}));
    // The "prototype" attribute marks the template's entry as no joint of the model; it must
    // survive the write for the entry to be told from the copies.
    EXPECT_EQ(at(doc, {"Joint Set 3", "single joint"}).attribute(QStringLiteral("prototype")), QStringLiteral("yes"));
    EXPECT_EQ(textAt(doc, {"Joint Set 3", "single joint 3", "label"}), QStringLiteral("J3"));
    // A single joint carries its own dip angle and keeps the template's joint shape.
    EXPECT_EQ(textAt(doc, {"Joint Set 3", "single joint 2", "dip angle"}), QStringLiteral("2.000000000e+01"));
    EXPECT_EQ(textAt(doc, {"Joint Set 3", "single joint 2", "joint shape"}), QStringLiteral("circular"));
    // The set's aperture in force is its first single joint's.
    EXPECT_EQ(textAt(doc, {"Joint Set 3", "aperture"}), QStringLiteral("1.000000000e-03"));
}

TEST_F(WriterFixture, FracmanSetsListTheirPropertyNamesAndFractures) {
    ModelData model;
    auto* first = new JointSetFracman;
    first->usesGlobalCoordinate = false;
    first->aperture = Distribution(2e-4, 0.5, "Uniform");
    first->jointPropertyNames = {QStringLiteral("Perm"), QStringLiteral("Aperture")};
    // After the vertices come the aperture, the normal stiffness and the shear stiffness. The
    // values 1e-4, 3e9 and 2e9 are looked up below under the item names in that order.
    first->addFracture({kavoro::DVect(1.0, 2.0, 3.0), kavoro::DVect(-4.0, 5.0, 6.5)}, 1e-4, 3e9, 2e9);
    // A fracture without vertices still gets its group and its properties; only its list of
    // vertices is empty.
    first->addFracture({}, 5e-5, 1e9, 7e8);
    first->translationY = 12.5;
    // Sets of other kinds in between do not count in the fracman numbering.
    model.jointSets = {new JointSetDFN, first, new JointSetStat, new JointSetFracman};

    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    const QDomElement properties = at(doc, {"fracman joint sets"}).firstChildElement(QStringLiteral("properties"));
    EXPECT_EQ(childNames(properties), QStringList({"fracman joint set", "fracman joint set 1", "fracman joint set 2"}));

    struct ShapeCase {
        QStringList path;
        QStringList children;
    };
    // Fractures are numbered, while property names and vertices repeat one plain name. A path can
    // therefore reach any fracture, but only the first vertex of a list.
    const ShapeCase shapes[] = {
        {{"fracman joint set 1", "joint property names"}, {"propertyname", "propertyname"}},
        {{"fracman joint set 1", "fractures"}, {"fracture 1", "fracture 2"}},
        {{"fracman joint set 1", "fracture 1"}, {"vertexes 1", "properties"}},
        {{"fracman joint set 1", "vertexes 1"}, {"vertex", "vertex"}},
        {{"fracman joint set 1", "vertexes 2"}, {}},
        {{"fracman joint set 1", "fracture 2", "properties"}, {"aperture", "normal stiffiness", "shear stiffiness"}},
        {{"fracman joint set 2", "joint property names"}, {}},
        {{"fracman joint set 2", "fractures"}, {}},
    };
    for (const ShapeCase& c : shapes)
        EXPECT_EQ(childNames(at(doc, c.path)), c.children) << c.path.join(QLatin1Char('/')).toStdString();

    // Both children are called "propertyname", so they are told apart by position, as first and
    // last child, instead of by a path.
    const QDomElement names = at(doc, {"fracman joint set 1", "joint property names"});
    EXPECT_EQ(names.attribute(QStringLiteral("prototype")), QStringLiteral("yes"));
    EXPECT_EQ(names.firstChildElement().text(), QStringLiteral("Perm"));
    EXPECT_EQ(names.lastChildElement().text(), QStringLiteral("Aperture"));
    EXPECT_EQ(names.lastChildElement().attribute(QStringLiteral("type")), QStringLiteral("string"));

    struct TextCase {
        QStringList path;
        QString expected;
    };
    // Item names are matched exactly, so the spelling "stiffiness" has to stay the same here and
    // in the file.
    const TextCase texts[] = {
        {{"fracman joint set 1", "uses global coordinate"}, "yes"},   // the template's, whatever the set holds
        {{"fracman joint set 1", "aperture"}, "2.000000000e-04"},     // the value only: the item has no children
        {{"fracman joint set 1", "translation y"}, "1.250000000e+01"},
        {{"fracman joint set 1", "vertexes 1", "vertex"}, "1.000000000e+00,2.000000000e+00,3.000000000e+00"},
        {{"fracman joint set 1", "fracture 1", "aperture"}, "1.000000000e-04"},
        {{"fracman joint set 1", "fracture 1", "normal stiffiness"}, "3.000000000e+09"},
        {{"fracman joint set 1", "fracture 2", "shear stiffiness"}, "7.000000000e+08"},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(textAt(doc, c.path), c.expected) << c.path.join(QLatin1Char('/')).toStdString();
}

TEST_F(WriterFixture, ListPagesCopyTheirPrototypesOncePerRecord) {
    ModelData model;
    ZvBorehole borehole;
    Segment first;
    first.clusters.resize(2);
    // The list is written as "3,7": in ascending order and without the 0.
    first.clusters[1].jointSetIncludeList = {7, 0, 3};
    // Each row starts with the cycle time, so the second row is written as group 2 with a cycle
    // time of 3.
    first.clusters[1].cyclicTable = {{1.0, 2.0}, {3.0, 4.0}};
    // The second segment has no clusters. Its copy must then contain the cluster prototype and
    // nothing else.
    borehole.segments = {first, Segment{}};
    borehole.injectionRates.resize(1);
    model.boreholes = {borehole, ZvBorehole{}};
    WellGeometry b;
    b.name = "B";
    WellGeometry a;
    a.name = "A";
    // A stage's group is named by its label, "S1", and not by a number, while the second text,
    // "Design", goes into the "name" item inside that group.
    a.stages = {StageMeasureDepth{QStringLiteral("S1"), QStringLiteral("Design"), 10.0}};
    // "B" is added first, but wells are numbered in key order, so "A" becomes "well trajectory 1".
    model.wellGeometries["B"] = b;
    model.wellGeometries["A"] = a;
    History invalid;
    // The cast makes a type value without a text of its own; the file is expected to say "Invalid
    // History type" instead of the save being refused.
    invalid.type = static_cast<History::HistType>(14);
    History stageVolume;
    stageVolume.type = History::StageVolume;
    model.histories = {invalid, stageVolume};
    auto* plain = new Seam;
    // This shape is written as an empty text, while the pressure type of -1 below is written as
    // the number itself.
    plain->setShape(3);
    plain->setPressureType(-1);
    // Seams are numbered by their place in this list on both pages. The plain ones become "Seam 1"
    // and "Seam 3", and the DXF one in between becomes "Seam 2" on its own page.
    model.seams = {plain, new SeamDXF, new Seam};
    ResolutionSpecification domain;
    domain.shape = ResolutionSpecification::Rectangular;
    model.resolutionSpecifications = {domain, domain};

    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    auto groupsOf = [&](const QStringList& path) {
        QDomElement e = at(doc, path);
        // A page keeps its groups one level down, under "properties", whereas a nested list such
        // as "segments" holds them directly. The tag decides which of the two the path has
        // reached.
        if (e.tagName() == QLatin1String("page"))
            e = e.firstChildElement(QStringLiteral("properties"));
        return childNames(e);
    };
    struct ShapeCase {
        QStringList path;
        QStringList groups;
    };
    const ShapeCase shapes[] = {
        {{"boreholes"}, {"borehole", "borehole 1", "borehole 2"}},
        {{"borehole 1", "segments"}, {"segment", "segment 1", "segment 2"}},
        {{"borehole 1", "segment 1", "clusters"}, {"cluster", "cluster 1", "cluster 2"}},
        {{"borehole 1", "segment 2", "clusters"}, {"cluster"}},
        {{"borehole 1", "injection rates"}, {"injection rate", "injection rate 1"}},
        {{"borehole 1", "cluster 2", "cyclic value table time vs pressure-injection rate"},
         {"cyclic value table time vs pressure-injection rate group",
          "cyclic value table time vs pressure-injection rate group 1",
          "cyclic value table time vs pressure-injection rate group 2"}},
        {{"well trajectory page"}, {"well trajectory", "well trajectory 1", "well trajectory 2"}},
        {{"well trajectory 1", "stages"}, {"stage", "S1"}},
        {{"histories"}, {"history", "history 1", "history 2"}},
        {{"seams"}, {"Seam", "Seam 1", "Seam 3"}},
        {{"dxf seams"}, {"Seam", "Seam 2"}},
        {{"resolution specification page"},
         {"resolution specification", "resolution specification 1", "resolution specification 2"}},
    };
    for (const ShapeCase& c : shapes)
        EXPECT_EQ(groupsOf(c.path), c.groups) << c.path.join(QLatin1Char('/')).toStdString();

    struct TextCase {
        QStringList path;
        QString expected;
    };
    // The seam paths begin with the page because both seam pages hold groups whose names start
    // with "Seam". The expected empty texts mean that the item is present, since a missing one
    // would read "<missing>".
    const TextCase texts[] = {
        {{"borehole 1", "id"}, ""},   // never written
        {{"borehole 1", "cluster 2", "joint set include list"}, "3,7"},
        {{"borehole 1", "cluster 2", "cyclic value table time vs pressure-injection rate group 2", "cycle time"},
         "3.000000000e+00"},
        {{"well trajectory 1", "name"}, "A"},   // key order
        {{"well trajectory 1", "S1", "name"}, "Design"},
        {{"history 1", "type"}, "Invalid History type"},
        {{"history 2", "type"}, "stage volume"},
        {{"history 2", "by cluster"}, "no"},
        {{"seams", "Seam 1", "shape"}, ""},
        {{"seams", "Seam 1", "initialize pressure type"}, "-1"},
        {{"resolution specification 1", "shape"}, "Retangular"},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(textAt(doc, c.path), c.expected) << c.path.join(QLatin1Char('/')).toStdString();
}

TEST_F(WriterFixture, MissingTemplateAndUnwritableTargetAreReported) {
    ModelData model;
    BatchSimulation batch;
    {
        // Each block has its own writer, so the error text and the template path of the first case
        // cannot reach the second.
        ZvData2File writer(&model);
        writer.setTemplatePath(path("no-such-template.xml"));
        QFile target(path("model.xml"));
        EXPECT_FALSE(writer.writeBd(&target, batch, nullptr));
        EXPECT_TRUE(writer.errorString().startsWith(
            QStringLiteral("Failed to copy config file from resources to file '%1': ").arg(target.fileName())))
            << writer.errorString().toStdString();
        // When the template cannot be copied, no file may be left under the target's name, not
        // even an empty one.
        EXPECT_FALSE(target.exists());
    }
    {
        ZvData2File writer(&model);
        // The built-in template is in use here, so the only obstacle is the target: its directory
        // does not exist and the writer is not expected to create it.
        QFile target(path("missing-directory/model.xml"));
        EXPECT_FALSE(writer.writeBd(&target, batch, nullptr));
        EXPECT_TRUE(writer.errorString().startsWith(QStringLiteral("Cannot open file %1:\n").arg(target.fileName())))
            << writer.errorString().toStdString();
    }
}

TEST_F(WriterFixture, DatasetIsUtf8AndKeepsCharactersOutsideLatin1) {
    ModelData model;
    model.fileInformation = QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95 \xe2\x82\xac");   // CJK and euro sign
    QDomDocument doc;
    ASSERT_TRUE(write(model, doc));
    // The raw bytes are checked besides the parsed text. A parser would restore the characters
    // from any encoding the file declares, so only the bytes show that the file really is UTF-8.
    const QByteArray bytes = readAll(path("model.xml"));
    EXPECT_TRUE(bytes.contains("\xe6\xb5\x8b\xe8\xaf\x95 \xe2\x82\xac"));
    EXPECT_EQ(textAt(doc, {"file information page", "file information"}), model.fileInformation);
}

}  // namespace datafile_writer_test

// ---- Round trip of the shipped examples ----

namespace datafile_writer_roundtrip {

using namespace voduzavavedur;

// Every shipped example written and read back gives the same model description, member by
// member down to the last nested record: nothing the writer puts into the file comes from the
// template instead of the model.
TEST(WriterRoundTrip, EveryExampleReadsBackAsTheSameModelDescription) {
    // One directory serves all the examples, and "copy.xml" is written again in each round.
    // SCOPED_TRACE adds the example's name to every failure message.
    QTemporaryDir dir;
    for (const char* example : {"horizontal-well-stage/stage.xml", "radial-point-injection/radial.xml",
                                "sub-lattice-pumping/pumping.xml"}) {
        SCOPED_TRACE(example);
        ModelData original;
        BatchSimulation batch;
        // The study holds on to the batch it is given, so the batch is declared first and, as
        // locals are destroyed in reverse order, outlives it.
        ParametricStudyData study(&batch);
        // FRAXO_EXAMPLES_DIR must expand to a string literal, because the compiler joins it with
        // the "/" that follows.
        const DataFileReport read = loadDataFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/") + QLatin1String(example),
                                                 nullptr, &original, batch, &study);
        // Without a readable original there is nothing to compare, so the whole test ends here and
        // the remaining examples are not tried.
        ASSERT_FALSE(read.failed()) << read.errors.join(QLatin1Char('\n')).toStdString();

        QFile copy(dir.filePath(QStringLiteral("copy.xml")));
        ZvData2File writer(&original);
        ASSERT_TRUE(writer.writeBd(&copy, batch, &study)) << writer.errorString().toStdString();

        // The second read goes into a new model, batch and study. Nothing from the original can
        // remain there and hide a member that the writer left out.
        ModelData reread;
        BatchSimulation rereadBatch;
        ParametricStudyData rereadStudy(&rereadBatch);
        const DataFileReport back = loadDataFile(copy.fileName(), nullptr, &reread, rereadBatch, &rereadStudy);
        ASSERT_FALSE(back.failed()) << back.errors.join(QLatin1Char('\n')).toStdString();
        // Two empty descriptions would also show no differences. The lower limit on the number of
        // entries makes sure that the comparison below has something to compare.
        EXPECT_GT(modeldescription::describeModel(original).size(), 300);
        // Joining the differences and comparing them with an empty string makes a failure print
        // every differing member, where a check of the count would print only a number.
        EXPECT_EQ(modeldescription::describedDifferences(original, reread).join(QLatin1Char('\n')), QString());
    }
}

}  // namespace datafile_writer_roundtrip
