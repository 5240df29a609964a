// The shared fixture itself: the example run leaves a model with everything the plot items
// draw, the model states the items must survive are reachable, and the page helpers see what
// an item built, wrote and stored.
#include "plotitemtesting.h"

#include "framework/src/plotpage.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "testplotitem.h"

using namespace plotitemtest;

TEST(PlotItemFixture, ExampleRunLeavesFluidClustersBrokenSpringsAndHistories) {
    ASSERT_TRUE(runExample());
    const ModelCounts c = modelCounts();
    EXPECT_GT(c.nodes, 0);
    EXPECT_GT(c.springs, 0);
    EXPECT_GT(c.brokenSprings, 0);
    EXPECT_GT(c.fluidJoints, 0);
    EXPECT_GT(c.pressurisedJoints, 0);
    EXPECT_GT(c.clusters, 0);
    EXPECT_GT(c.historyRecords, 1);
    EXPECT_GT(c.exportZones, 0);
    EXPECT_GT(kernel().simulationTime(), 0.0);
    // A second call keeps the same model (no new run).
    const unsigned long steps = kernel().stepCount();
    ASSERT_TRUE(runExample());
    EXPECT_EQ(kernel().stepCount(), steps);
}

TEST(PlotItemFixture, ModelStateScopesRestoreWhatTheyChanged) {
    ASSERT_TRUE(runExample());
    const voduzavavedur::ModelData* description = kernel().modelData();
    ASSERT_NE(description, nullptr);
    const bool units = description->useFieldUnits;
    {
        NoModelDescription none;
        EXPECT_EQ(kernel().modelData(), nullptr);
    }
    EXPECT_EQ(kernel().modelData(), description);
    {
        UnitsSwitch field(!units);
        EXPECT_EQ(kernel().modelData()->useFieldUnits, !units);
    }
    EXPECT_EQ(kernel().modelData()->useFieldUnits, units);
}

class PlotItemFixturePages : public PlotItemTest {
protected:
    void SetUp() override {
        fraxotest::registerTestSquares();
        PlotItemTest::SetUp();
    }
};

TEST_F(PlotItemFixturePages, HelpersSeeTheItemsPrimitivesCaptionHoverAndBytes) {
    auto* squares = addAs<fraxotest::TestSquares>(QString::fromLatin1(fraxotest::TestSquares::kTypeName));
    ASSERT_NE(squares, nullptr);
    squares->setLabel(QStringLiteral("two squares"));
    squares->addSquare(0.0, 0.0, 0.5, Qt::red);
    squares->addSquare(2.0, 0.0, 0.5, Qt::blue);
    regenerate(*squares);
    // Each square is one quad and four outline lines; the test item sets no pick points.
    EXPECT_EQ(primitives(*squares), (Primitives{8, 0, 2, 0, 0}));
    // The framework's caption is the label as title line.
    EXPECT_EQ(captionTexts(*squares), QStringList{QStringLiteral("two squares")});
    EXPECT_TRUE(hover(*squares, 0).isEmpty());

    // The stored block of a changed item comes back the same.
    squares->attribute(QStringLiteral("Scale"))->setValue(2.5);
    const std::unique_ptr<didodave::PlotItem> copy = roundTrip(*squares);
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->attribute(QStringLiteral("Scale"))->toDouble(), 2.5);
    EXPECT_EQ(static_cast<fraxotest::TestSquares&>(*copy).squareCount(), 2);

    // The page's pictures show the squares.
    lookAtItems(*page, 0.0f, 0.0f);
    page->legend()->setShow(false);
    const QImage image = render(*page, QSize(300, 200));
    ASSERT_EQ(image.size(), QSize(300, 200));
    const QImage written = writeImage(*page, QStringLiteral("fixture-two-squares"), QSize(300, 200));
    ASSERT_EQ(written.size(), QSize(300, 200));
    int red = 0;
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x) red += QColor(written.pixel(x, y)) == QColor(Qt::red);
    EXPECT_GT(red, 100);
}
