// The pages of the rock mass: seams, joint sets of every kind, resolution and depletion domains.

#include "datafiletesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace datafile_rockmasspages_test {

using namespace voduzavavedur;
using datafiletesting::modelWithPages;
using datafiletesting::page;
using kavoro::DCube;
using kavoro::DVect;

// The content is put in as raw XML, so callers can nest groups and items freely but must pass
// well-formed text. Both places are filled by one arg() call, so a "%1" inside the content is not
// replaced by mistake. The default name "row" is good enough for pages that do not look at the
// names of their rows.
QString group(const QString& content, const char* name = "row") {
    return QStringLiteral("<group name=\"%1\">%2</group>").arg(QLatin1String(name), content);
}

// The value is not escaped, so it must not contain markup characters. An empty value gives an item
// that is present but has no text, which the tests treat as a different case from an absent item.
QString item(const char* name, const char* value) {
    return QStringLiteral("<item name=\"%1\">%2</item>").arg(QLatin1String(name), QLatin1String(value));
}

// A "triangles" group of count triangles, the i-th with corners (i,0,0), (i,1,0), (i,0,1).
QString triangles(int count, const char* cornerName) {
    QString t;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        // The index appears in the group's name and as x of all three corners. For i = 2 and the
        // corner name "point" this gives "triangle 2" with "point 1" at 2,0,0, "point 2" at 2,1,0
        // and "point 3" at 2,0,1.
        t += QStringLiteral("<group name=\"triangle %1\"><item name=\"%2 1\">%1,0,0</item><item name=\"%2 2\">%1,1,0</item>"
                            "<item name=\"%2 3\">%1,0,1</item></group>")
                 .arg(n, QLatin1String(cornerName));
    }
    // For n triangles the box around all corners is 0 to n-1 in x and 0 to 1 in y and z. The tests
    // below derive their expected boxes from this.
    return QStringLiteral("<group name=\"triangles\">%1</group>").arg(t);
}

// A row is a template as soon as it has the "prototype" attribute, whatever its value: the row
// with prototype="no" is skipped as well. Its "uses default resolution" item would otherwise have
// produced a resolution domain, so the empty domain list shows that nothing of the row is used.
TEST(SeamPages, TemplateRowsAndMissingNodes) {
    ModelData model;
    auto db = modelWithPages(page("seams", QStringLiteral("<group name=\"Seam\" prototype=\"yes\"/>"
                                                          "<group name=\"Seam\" prototype=\"no\">%1</group>")
                                               .arg(item("uses default resolution", "no"))) +
                             QStringLiteral("<page name=\"dxf seams\"/>"));
    EXPECT_TRUE(db->readSeamPage(model, QStringLiteral("seams")).isEmpty());
    EXPECT_TRUE(model.seams.empty());
    EXPECT_TRUE(model.resolutionSpecifications.empty());
    EXPECT_EQ(db->readSeamPage(model, QStringLiteral("dxf seams")),
              QStringList{QStringLiteral("Unable to find 'dxf seams/properties' node in XML data")});
    // The path is back on the model node: a later page is found.
    EXPECT_EQ(db->readSeamPage(model, QStringLiteral("DXF seams")),
              QStringList{QStringLiteral("Unable to find 'DXF seams' node in XML data")});
    // Checked after two failures at different depths, one inside a page without properties and one
    // where the page itself is not found. Readers are called one after the other on the same
    // document, so each must leave the path where it found it.
    EXPECT_EQ(db->currentPath(), QStringLiteral("data"));
}

// Items take effect in the order they are written, and several write the same field, so the last
// one wins. "excavation" sets the seam type to 2 for "yes" and to 0 for "no", which overrides a
// seam type read before it and is overridden by one read after it. "uses flat joint model" does
// the same to the spring model. The shape's name is compared with regard to case, so "cylinder"
// leaves the seam rectangular.
TEST(SeamPages, ItemsInDocumentOrder) {
    const struct {
        QString items;
        int seamType;
        QString springModel;
        int shape;
    } cases[] = {
        {item("excavation", "yes") + item("seam type", "1"), 1, QString(), 0},
        {item("seam type", "1") + item("excavation", "yes"), 2, QString(), 0},
        {item("seam type", "1") + item("excavation", "no"), 0, QString(), 0},
        {item("uses flat joint model", "yes") + item("spring model", "Default Model"), 0, QStringLiteral("Default Model"), 0},
        {item("spring model", "Default Model") + item("uses flat joint model", "yes"), 0, QStringLiteral("Flat Joint Model"), 0},
        {item("shape", "Cylinder"), 0, QString(), Seam::Cylinder},
        {item("shape", "cylinder"), 0, QString(), Seam::Rectangular},
        {item("shape", "Rectangular"), 0, QString(), Seam::Rectangular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.toStdString());
        ModelData model;
        auto db = modelWithPages(page("seams", group(c.items)));
        db->readSeamPage(model, QStringLiteral("seams"));
        // Has to be an assertion that ends the test, since the lines below index the first seam.
        ASSERT_EQ(model.seams.size(), 1u);
        EXPECT_EQ(model.seams[0]->getSeamType(), c.seamType);
        EXPECT_EQ(model.seams[0]->getSpringModel(), c.springModel);
        // Only an argument for getShape. The value compared is the one the call returns.
        int shape = -1;
        EXPECT_EQ(model.seams[0]->getShape(shape), c.shape);
    }
}

// The same row is put on both pages, so each difference between the two seams comes from the page
// and not from the items. The row names no coordinate setting: false for the plain seam and true
// for the DXF seam are the starting values of the two kinds.
TEST(SeamPages, PlainAndDxfSeamsKeepTheirOwnStartAndItems) {
    ModelData model;
    const QString row = group(item("filename", "a.dxf") + item("rotation", "30") + item("translation x", "2") +
                              item("uses default resolution", "no") + triangles(1, "point"));
    auto db = modelWithPages(page("seams", row) + page("dxf seams", row));
    ASSERT_TRUE(db->readSeamPage(model, QStringLiteral("seams")).isEmpty());
    // The order of these two calls fixes the indices used below, since both readers append to the
    // same list: 0 is the plain seam and 1 the DXF seam.
    ASSERT_TRUE(db->readSeamPage(model, QStringLiteral("dxf seams")).isEmpty());
    ASSERT_EQ(model.seams.size(), 2u);
    EXPECT_EQ(dynamic_cast<SeamDXF*>(model.seams[0]), nullptr);
    EXPECT_FALSE(model.seams[0]->getUsesGlobalCoordinate());
    const auto* dxf = dynamic_cast<SeamDXF*>(model.seams[1]);
    ASSERT_NE(dxf, nullptr);
    EXPECT_TRUE(dxf->getUsesGlobalCoordinate());
    EXPECT_EQ(dxf->fileName, QStringLiteral("a.dxf"));
    EXPECT_EQ(dxf->rotation, 30);
    // Only "translation x" is given, so the other two components stay 0.
    EXPECT_EQ(dxf->translation, DVect(2, 0, 0));
    EXPECT_EQ(dxf->surface.count(), 1);
    // Without "seam resolution (cm)" the seams' own domains have resolution 0, in seam order.
    ASSERT_EQ(model.resolutionSpecifications.size(), 2u);
    // Both rows say "no" to the default resolution, hence one domain for each seam. The seam type
    // of the second shows that it belongs to the DXF seam.
    EXPECT_EQ(model.resolutionSpecifications[0].localResolution, 0);
    EXPECT_EQ(model.resolutionSpecifications[1].seamType, Seam::DxfSurface);
}

// The first seam checks that a large number of triangles arrives complete, the second how groups
// with a wrong name or a wrong number of corners are treated.
TEST(SeamPages, ManyTrianglesAndFaultyOnes) {
    ModelData model;
    // Three groups with one peculiarity each. "not a face" is passed over without an error because
    // of its name, even though it has too few corners. "triangle short" has two corners and is an
    // error. "triangle long" has four. The items are called "p" or "a" to "d", so corners are
    // taken by position and not by name.
    const QString faulty = QStringLiteral(
        "<group name=\"triangles\"><group name=\"not a face\"><item name=\"p\">1,1,1</item></group>"
        "<group name=\"triangle short\"><item name=\"p\">1,1,1</item><item name=\"p\">2,2,2</item></group>"
        "<group name=\"triangle long\"><item name=\"a\">0,0,0</item><item name=\"b\">1,0,0</item><item name=\"c\">0,2,0</item>"
        "<item name=\"d\">9,9,9</item></group></group>");
    auto db = modelWithPages(page("dxf seams", group(triangles(450, "vertex")) + group(faulty)));
    db->readSeamPage(model, QStringLiteral("dxf seams"));
    ASSERT_EQ(model.seams.size(), 2u);
    const auto* many = dynamic_cast<SeamDXF*>(model.seams[0]);
    EXPECT_EQ(many->surface.count(), 450);
    // The indices run from 0 to 449, which is the extent in x. The box takes its bounds in pairs,
    // lowest and highest for x, then y, then z.
    EXPECT_EQ(many->surface.box, DCube(0, 449, 0, 1, 0, 1));
    // A triangle needs three corners; a fourth has no place and is left out.
    const auto* few = dynamic_cast<SeamDXF*>(model.seams[1]);
    ASSERT_EQ(few->surface.count(), 1);
    // The corners kept are 0,0,0 and 1,0,0 and 0,2,0. Had the fourth corner been counted, the box
    // would reach to 9 in all three directions.
    EXPECT_EQ(few->surface.box, DCube(0, 1, 0, 2, 0, 0));
    EXPECT_EQ(db->valueErrors(),
              QStringList{QStringLiteral("File 'test.xml', line 1: item 'triangle short' holds 2 corner points, where 3 are needed.")});
}

// One row for each way to give an identifier, with shapes and distributions spread over the same
// rows. The identifiers 0, empty, 7 and none become 1, 2, 7 and 8: a missing, empty or zero one is
// replaced by the number following the last one used, not by the position of the row, which would
// be 4 for the last set.
TEST(StatisticalJointSets, IdentifiersShapesAndDistributions) {
    ModelData model;
    // A distribution is written as an item with the spread and the name as items inside it and the
    // mean as its own text. The last set has one item with no inner items, one with the spread
    // alone and one with both.
    const QString sets =
        group(item("item id", "0") + item("joint shape", "circular")) +
        group(item("item id", "") + item("joint shape", "rectangular") + item("Dip Angle", "60")) +
        group(item("item id", "7") + item("joint shape", "")) +
        group(item("joint shape", "other") + item("dip angle", "33") +
              QStringLiteral("<item name=\"spacing\"><item name=\"std deviation\">2</item>5</item>") +
              QStringLiteral("<item name=\"dip direction\"><item name=\"std deviation\">1</item>"
                             "<item name=\"distribution\">Weibull</item>90</item>")) +
        QStringLiteral("<group name=\"t\" prototype=\"yes\"><item name=\"item id\">0</item></group>");
    auto db = modelWithPages(page("jointsets", sets));
    const QStringList messages = db->readJointSetsPage(model);
    // Each incomplete distribution gives one text, for the first part it lacks. "dip angle" has
    // neither part and is reported for its deviation, "spacing" has a deviation and is reported
    // for its name. The texts do not hinder the values from being read, as the checks further down
    // show.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Unable to get 'jointset/properties/dip angle/std deviation' node in XML data"),
                                     QStringLiteral("Unable to get 'jointset/properties/spacing/distribuition' node in XML data")}));
    ASSERT_EQ(model.jointSets.size(), 4u);
    const auto* s0 = dynamic_cast<JointSetStat*>(model.jointSets[0]);
    const auto* s1 = dynamic_cast<JointSetStat*>(model.jointSets[1]);
    const auto* s2 = dynamic_cast<JointSetStat*>(model.jointSets[2]);
    const auto* s3 = dynamic_cast<JointSetStat*>(model.jointSets[3]);
    EXPECT_EQ(s0->itemId, 1);
    EXPECT_EQ(s1->itemId, 2);
    EXPECT_EQ(s2->itemId, 7);
    EXPECT_EQ(s3->itemId, 8);  // the template row consumed none
    EXPECT_EQ(s0->jointShape, JointSetStat::Circular);
    EXPECT_EQ(s1->jointShape, JointSetStat::Rectangular);
    // An empty shape ends up the same as "rectangular".
    EXPECT_EQ(s2->jointShape, JointSetStat::Rectangular);
    EXPECT_EQ(s1->dipAngle, Distribution(0, 0, "gauss"));  // "Dip Angle" is no item
    // A plain number keeps the spread and name of the record's start.
    EXPECT_EQ(s3->dipAngle, Distribution(33, 0, "gauss"));
    // Mean and spread come from the item, while the name "gauss" is left over from the record's
    // start.
    EXPECT_EQ(s3->spacing, Distribution(5, 2, "gauss"));
    EXPECT_EQ(s3->dipDirection, Distribution(90, 1, "Weibull"));
    // No "distribution" table was read, so no name is doubted.
    EXPECT_TRUE(db->valueWarnings().isEmpty());
    // Incomplete distributions are reported in the returned texts and not as value errors. The two
    // lists have to be checked separately.
    EXPECT_TRUE(db->valueErrors().isEmpty());
}

// The aperture stands before the single joints in the set, and the order matters, as the joints
// start from what has been read by then. The first joint gives just a radius and so takes over the
// set's aperture with its spread and name. The third is a template and is left out.
TEST(StatisticalJointSets, SingleJointsTakeTheApertureReadBeforeThem) {
    ModelData model;
    const QString aperture = QStringLiteral("<item name=\"aperture\"><item name=\"std deviation\">0.5</item>"
                                            "<item name=\"distribution\">Uniform</item>0.002</item>");
    auto db = modelWithPages(page(
        "jointsets",
        group(item("uses global coordinate", "no") + aperture +
              QStringLiteral("<group name=\"single joint 1\">%1</group><group name=\"single joint 2\">%2</group>"
                             "<group name=\"single joint 3\" prototype=\"yes\"/>")
                  .arg(item("radius", "3"), item("aperture", "0.001")))));
    ASSERT_TRUE(db->readJointSetsPage(model).isEmpty());
    const auto* set = dynamic_cast<JointSetStat*>(model.jointSets.at(0));
    ASSERT_EQ(set->singleJoints.size(), 2u);
    EXPECT_EQ(set->singleJoints[0].aperture, Distribution(0.002, 0.5, "Uniform"));
    // A plain number in a single joint leaves spread 0 and an empty name, not the "gauss" that a
    // set's own distributions start with, and it gives no text about missing parts.
    EXPECT_EQ(set->singleJoints[0].radius, Distribution(3, 0, QString()));
    // The joint's own number replaces the whole aperture of the set. The spread 0.5 and the name
    // "Uniform" do not survive next to the new mean.
    EXPECT_EQ(set->singleJoints[1].aperture, Distribution(0.001, 0, QString()));
    EXPECT_TRUE(set->singleJoints[1].usesGlobalCoordinate);
    // The row says "no" to global coordinates, yet both the set and its joints use them: the item
    // has no effect in this page.
    EXPECT_TRUE(set->usesGlobalCoordinate);
}

TEST(StatisticalJointSets, DistributionNamesAreKnownWithoutRegardToCase) {
    ModelData model;
    auto db = datafiletesting::parseDocument(datafiletesting::dataset(
        datafiletesting::requiredTables(),
        datafiletesting::mainPages() +
            page("jointsets", group(QStringLiteral("<item name=\"dip angle\"><item name=\"std deviation\">1</item>"
                                                   "<item name=\"distribution\">gauss</item>10</item>"
                                                   "<item name=\"spacing\"><item name=\"std deviation\">1</item>\n"
                                                   "<item name=\"distribution\">Normal</item>10</item>")))));
    ASSERT_TRUE(db->populateStaticModelData(&model).isEmpty());
    // The page readers look for their page below the model node "data". Called directly, without
    // populateModelData, they need the path put there first.
    db->goRoot();
    db->goChild(QStringLiteral("data"));
    db->readJointSetsPage(model);
    EXPECT_EQ(db->valueWarnings(),
              QStringList{QStringLiteral("File 'test.xml', line 2: item 'distribution' names the distribution 'Normal', "
                                         "which the 'distribution' table does not hold.")});
}

// Compares what the four kinds of sets start with and whether they listen to "uses global
// coordinate". DFN and Fracman sets use global coordinates even when told "no", and rectangular
// sets do not even when told "yes". Only for DXF sets does the item count, with true as the start.
TEST(OtherJointSets, PageStartsAndFixedCoordinates) {
    ModelData model;
    auto db = modelWithPages(
        page("DFN Joint Sets", group(item("uses global coordinate", "no")) +
                                   group(item("aperture", "0.003") + QStringLiteral("<group name=\"triangles\"><group name=\"x\"/>"
                                                                                    "<group name=\"my triangle\"><item name=\"point1\">1,1,1</item>"
                                                                                    "<item name=\"point2\">2,2,2</item></group></group>"))) +
        page("DXF Joint Sets", group(item("uses global coordinate", "no")) + group(triangles(4, "point"))) +
        page("rectangular joint sets", group(item("uses global coordinate", "yes"))) +
        page("fracman joint sets",
             group(item("uses global coordinate", "no") + item("aperture", "0.004") +
                   QStringLiteral("<group name=\"fractures\"><group name=\"fracture 1\"><group name=\"vertexes\">"
                                  "<item name=\"v\">3,0,0</item><item name=\"v\">1,0,0</item></group>"
                                  "<group name=\"properties\"><item name=\"normal stiffness\">7</item>"
                                  "<item name=\"normal stiffiness\">8</item></group></group>"
                                  "<group name=\"other\"/></group>"))));
    EXPECT_TRUE(db->readDfnJointSetsPage(model).isEmpty());
    EXPECT_TRUE(db->readDxfJointSetsPage(model).isEmpty());
    EXPECT_TRUE(db->readRectangularJointSetsPage(model).isEmpty());
    EXPECT_TRUE(db->readFracmanJointSetsPage(model).isEmpty());
    // Two DFN, two DXF, one rectangular and one Fracman set, in the order of the four calls above.
    // The indices below rely on it.
    ASSERT_EQ(model.jointSets.size(), 6u);
    const auto* dfn = dynamic_cast<JointSetDFN*>(model.jointSets[0]);
    EXPECT_TRUE(dfn->usesGlobalCoordinate);
    // This row has no aperture item, so this is the start of a DFN set. The next one shows that a
    // plain number also clears the name "gauss".
    EXPECT_EQ(dfn->aperture, Distribution(0.0001, 0, "gauss"));
    const auto* dfn2 = dynamic_cast<JointSetDFN*>(model.jointSets[1]);
    EXPECT_EQ(dfn2->aperture, Distribution(0.003, 0, QString()));
    // The group "x" is passed over. "my triangle" counts because "triangle" appears in its name,
    // and two points are enough here, unlike in a DXF seam, where a triangle with two corners is
    // refused.
    ASSERT_EQ(dfn2->triangles.size(), 1u);
    EXPECT_EQ(dfn2->triangles[0].point2, DVect(2, 2, 2));

    EXPECT_FALSE(model.jointSets[2]->usesGlobalCoordinate);
    const auto* dxf = dynamic_cast<JointSetDXF*>(model.jointSets[3]);
    EXPECT_TRUE(dxf->usesGlobalCoordinate);
    EXPECT_EQ(dxf->faces.count(), 4);
    // Four triangles, so x runs from 0 to 3.
    EXPECT_EQ(dxf->faces.box, DCube(0, 3, 0, 1, 0, 1));

    const auto* rect = dynamic_cast<JointSetRect*>(model.jointSets[4]);
    EXPECT_FALSE(rect->usesGlobalCoordinate);
    // Unlike a DFN set, a rectangular set starts with aperture 0 and no distribution name.
    EXPECT_EQ(rect->aperture, Distribution(0, 0, QString()));
    const auto* fracman = dynamic_cast<JointSetFracman*>(model.jointSets[5]);
    EXPECT_TRUE(fracman->usesGlobalCoordinate);
    // The group "other" beside "fracture 1" is not a fracture and adds nothing.
    ASSERT_EQ(fracman->fractures.size(), 1);
    // The vertices keep the order of the file. They are given with x falling from 3 to 1 so that
    // any sorting would show.
    EXPECT_EQ(fracman->fractures[0].vertices, (QVector<DVect>{DVect(3, 0, 0), DVect(1, 0, 0)}));
    // The file has both spellings with different values, and the result is the one given under
    // "normal stiffiness".
    EXPECT_EQ(fracman->fractures[0].normalStiffness, 8);
    EXPECT_EQ(fracman->fractures[0].aperture, 0);  // not the set's
    // Every set has an identifier, in reading order.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(model.jointSets[i]->itemId, i + 1);
}

// Three pages are absent, and two are there without properties. Only the second kind of text names
// the properties, so the two failures can be told apart. All five readers run on one document, so
// each depends on the one before it having left the path on the model node.
TEST(OtherJointSets, MissingPagesAndProperties) {
    ModelData model;
    auto db = modelWithPages(QStringLiteral("<page name=\"fracman joint sets\"/><page name=\"jointsets\"/>"));
    EXPECT_EQ(db->readDfnJointSetsPage(model), QStringList{QStringLiteral("Unable to find DFN 'joinsets' node in XML data")});
    EXPECT_EQ(db->readDxfJointSetsPage(model), QStringList{QStringLiteral("Unable to find DXF 'joinsets' node in XML data")});
    EXPECT_EQ(db->readRectangularJointSetsPage(model),
              QStringList{QStringLiteral("Unable to find Retangular 'joinsets' node in XML data")});
    EXPECT_EQ(db->readFracmanJointSetsPage(model),
              QStringList{QStringLiteral("Unable to find 'Fracman jointsets/properties' node in XML data")});
    EXPECT_EQ(db->readJointSetsPage(model), QStringList{QStringLiteral("Unable to find 'jointsets/properties' node in XML data")});
    EXPECT_EQ(db->currentPath(), QStringLiteral("data"));
    EXPECT_TRUE(model.jointSets.empty());
}

// Three rows ask for the flat joint model. The flag is cleared in each of them, yet one text is
// given for the whole page and not one for each row. The template row asks for it too and is
// skipped.
TEST(DomainPages, ResolutionDomainsNeverKeepTheFlatJointModel) {
    ModelData model;
    model.resolutionSpecifications.resize(2);  // as two seams with resolutions of their own leave them
    const QString flat = item("uses flat joint model", "yes");
    auto db = modelWithPages(page("resolution specification page",
                                  QStringLiteral("<group name=\"t\" prototype=\"yes\">%1</group>").arg(flat) + group(flat) +
                                      group(flat + item("resolution name", "kept")) + group(flat)));
    EXPECT_EQ(db->readResolutionSpecificationPage(model),
              QStringList{QStringLiteral("Flat joint model is not supported when specified in domain resolution")});
    ASSERT_EQ(model.resolutionSpecifications.size(), 5u);
    for (const ResolutionSpecification& d : model.resolutionSpecifications) EXPECT_FALSE(d.usesFlatJointModel);
    // Names are made from the position in the whole list and not in the page. With two domains
    // already there, the first row is number 3 and the third is number 5, while the second keeps
    // the name it gives.
    EXPECT_EQ(model.resolutionSpecifications[2].name, QStringLiteral("3"));
    EXPECT_EQ(model.resolutionSpecifications[3].name, QStringLiteral("kept"));
    EXPECT_EQ(model.resolutionSpecifications[4].name, QStringLiteral("5"));
}

// Covers the shape names, the range of the numbers and the starting values. An empty shape is
// rectangular, a seam type of -1 is accepted, and 40000 is refused with the field at 0.
TEST(DomainPages, ResolutionDomainItems) {
    const struct {
        QString items;
        int shape;
        int seamType;
        int contactPoints;
        bool valueError;
    } cases[] = {
        {item("shape", "Rectangular"), 0, 0, 3, false},
        {item("shape", "Triangular") + item("seam type", "-1"), 2, -1, 3, false},
        {item("shape", "") + item("seam type", "40000"), 0, 0, 3, true},
        {item("flat joint model number of contact points", "3.5"), 0, 0, 0, true},
        {QString(), 0, 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.toStdString());
        ModelData model;
        auto db = modelWithPages(page("resolution specification page", group(c.items)));
        db->readResolutionSpecificationPage(model);
        ASSERT_EQ(model.resolutionSpecifications.size(), 1u);
        const ResolutionSpecification& d = model.resolutionSpecifications[0];
        EXPECT_EQ(d.shape, c.shape);
        EXPECT_EQ(d.seamType, c.seamType);
        // "3.5" is not a whole number. The field then holds 0 and not its start of 3, so a refused
        // value does not fall back to the default.
        EXPECT_EQ(d.flatJointContactPoints, c.contactPoints);
        EXPECT_EQ(d.flatJointRadiusMultiplier, 0.5);
        EXPECT_EQ(d.localResolution, 0);
        EXPECT_EQ(db->valueErrors().size(), c.valueError ? 1 : 0);
    }
}

// The third row has no name item and is called "3" after its place among the rows. The last row
// gives just a name, so all its numbers must be 0.
TEST(DomainPages, DepletionDomainsAreNamedByPositionWhenUnnamed) {
    ModelData model;
    auto db = modelWithPages(page("depletion specification page",
                                  group(item("name", "A")) + group(item("name", "B")) + group(QString()) +
                                      group(item("name", "only name"))));
    EXPECT_TRUE(db->readDepletionSpecificationPage(model).isEmpty());
    ASSERT_EQ(model.depletionSpecifications.size(), 4u);
    EXPECT_EQ(model.depletionSpecifications[2].name, QStringLiteral("3"));
    const DepletionSpecification& d = model.depletionSpecifications[3];
    EXPECT_EQ(DVect(d.originEast, d.originNorth, d.originUp), DVect(0, 0, 0));
    EXPECT_EQ(d.height + d.radius1 + d.radius2 + d.pressureDrop, 0);

    ModelData none;
    // A separate document without any pages, so that neither page can be found. The texts shorten
    // the names of the pages to 'Depletion Spec' and 'Resolution Spec'.
    auto missing = modelWithPages(QString());
    EXPECT_EQ(missing->readDepletionSpecificationPage(none), QStringList{QStringLiteral("Unable to find 'Depletion Spec' node in XML data")});
    EXPECT_EQ(missing->readResolutionSpecificationPage(none),
              QStringList{QStringLiteral("Unable to find 'Resolution Spec' node in XML data")});
}

}  // namespace datafile_rockmasspages_test
