// What the items of every family share, on the sub-lattice example's running model: the
// coordinate map through which an item draws its positions, and the reset of an item's
// settings when its page's view is reset with the `plot reset` command.
#include "plotitemtesting.h"

#include "framework/src/controlpanel.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"

#include "plendor005_64/attribute.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/plotitem.h"
#include "widgetinput.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace commonitems_test {

using kavoro::DVect;
using namespace plotitemtest;

class CommonItems : public PlotItemTest {
protected:
    void SetUp() override {
        PlotItemTest::SetUp();
        ASSERT_TRUE(runExample(Example::SubLatticePumping));
    }
};

std::vector<DVect> picks(didodave::PlotItem& item) {
    regenerate(item);
    return item.displayItem().pickPoints();
}

void setVector(didodave::PlotItem& item, const char* name, const DVect& v) {
    didodave::Attribute* a = item.attribute(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->setValue(QVariant::fromValue(v))) << name;
}

void expectNear(const DVect& a, const DVect& b) {
    const double tolerance = 1e-9 * (1.0 + b.mag());
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
    EXPECT_NEAR(a.z(), b.z(), tolerance);
}

// Every item with a coordinate map draws and picks each object at the mapped position of where
// it stood before, keeps the map in its stored block, and items without one have no map.
TEST_F(CommonItems, CoordinateMapMovesWhatTheItemDraws) {
    struct Case {
        const char* type;
        bool draws;  // whether the example's running model gives the item anything to draw
    };
    const Case withMap[] = {
        {"PlotItemBoreholeFlowRate", true},    {"PlotitemCarterLeakoff", true},
        {"PlotItemsClusterBoundary", true},    {"PlotitemClusterFJoints", true},
        {"PlotItemsClusterNodes", true},       {"PlotItemsClusterPipes", true},
        {"PlotItemConnectedPipes", true},      {"PlotItemsFluidPressure", true},
        {"PlotItemsFlowRate", true},           {"PlotItemsFluidInjectionRate", true},
        {"PlotItemsPipes", true},              {"PlotItemsPressureMatrix", true},
        {"PlotItemsTemperature", true},        {"PlotItemsProppantConcentration", true},
        {"PlotItemsProppantStress", true},     {"PlotItemFractureConductivity", true},
        {"PlotItemGap", true},                 {"PlotItemsAcousticEmissionImported", false},
        {"PlotItemStressTensor", true},        {"PlotItemSpringForce", true},
        {"PlotItemSpringState", true},         {"PlotItemSpringModel", true},
        {"PlotItemUDM", false},                {"PlotItemSbJointTrace", true},
        {"PlotItemSbSpringPressure", true},    {"PlotItemSbMicroCracks", true},
    };
    const DVect scale(2.0, 3.0, 0.5), offset(10.0, -20.0, 5.0);
    for (const Case& c : withMap) {
        SCOPED_TRACE(c.type);
        didodave::PlotItem* item = add(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        const std::vector<DVect> before = picks(*item);
        EXPECT_EQ(!before.empty(), c.draws);
        setVector(*item, "Map Scale", scale);
        setVector(*item, "Map Offset", offset);
        EXPECT_TRUE(item->needsRegeneration());
        const std::vector<DVect> after = picks(*item);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            expectNear(after[i], DVect(before[i].x() * scale.x(), before[i].y() * scale.y(),
                                       before[i].z() * scale.z()) + offset);
        // The map is stored with the item and read back.
        const std::unique_ptr<didodave::PlotItem> restored = roundTrip(*item);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->attribute(QStringLiteral("Map Scale"))->toDVect(), scale);
        EXPECT_EQ(restored->attribute(QStringLiteral("Map Offset"))->toDVect(), offset);
        page->removePlotItem(item);
    }
    for (const char* type : {"PlotItemFJointUpstream", "PlotItemsClusterSprings", "PlotItemMatrixFlowRateField",
                             "PlotItemsAcousticEmission", "PlotItemGrid", "PlotItemPath",
                             "PlotItemUnbreakableSprings", "PlotItemSpringLength"}) {
        const didodave::PlotItem* p = prototype(QString::fromLatin1(type));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->attribute(QStringLiteral("Map Scale")), nullptr) << type;
    }
}

// The user types a scale into the item's editing row; the item draws stretched at once.
TEST_F(CommonItems, CoordinateMapIsEditedInTheItemsRows) {
    didodave::PlotItem* item = add(QStringLiteral("PlotItemsFluidPressure"));
    ASSERT_NE(item, nullptr);
    const std::vector<DVect> before = picks(*item);
    ASSERT_FALSE(before.empty());
    QWidget content;
    item->addControls(&content);
    auto* row = content.findChild<QWidget*>(QStringLiteral("Map Scale"));
    ASSERT_NE(row, nullptr);
    auto* edit = row->findChild<didodave::DVectEdit*>();
    ASSERT_NE(edit, nullptr);
    fraxotest::typeInto(edit->field(2), QStringLiteral("4"));
    QTest::keyClick(edit->field(2), Qt::Key_Return);
    const std::vector<DVect> after = picks(*item);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        expectNear(after[i], DVect(before[i].x(), before[i].y(), before[i].z() * 4.0));
    // A scale of zero would fold the drawing flat: the row refuses it.
    fraxotest::typeInto(edit->field(0), QStringLiteral("0"));
    QTest::keyClick(edit->field(0), Qt::Key_Return);
    EXPECT_EQ(item->attribute(QStringLiteral("Map Scale"))->toDVect(), DVect(1.0, 1.0, 4.0));
}

// `plot reset` puts the items' reset settings back and leaves their other settings alone; the
// settings it puts back announce nothing through the items' change signals, while their
// editing rows and the picture follow.
TEST_F(CommonItems, PlotResetResetsTheItemsOfThePage) {
    struct Setting {
        const char* name;
        int value;           // set before the reset, which puts it back to 0
        const char* signal;  // the item's change signal of the setting
    };
    struct Case {
        const char* type;
        std::vector<Setting> reset;
        std::pair<const char*, QVariant> kept;  // a setting the reset leaves alone, and a value for it
    };
    const Case cases[] = {
        {"PlotItemStressContour", {{"  Component", 2, "componentChanged(int)"}}, {"Upper Limit", 123.0}},
        {"PlotItemSbStressContour", {{"  Component", 3, "componentChanged(int)"}}, {"Upper Limit", 123.0}},
        {"PlotItemMatrixContour", {{"Variable Name", 1, "contourByChanged(int)"}}, {"Upper Limit", 123.0}},
        {"PlotItemsMicroCracksContour",
         {{"Variable Name", 1, "contourByChanged(int)"}, {"  Component", 4, "componentChanged(int)"}},
         {"Upper Limit", 123.0}},
        {"PlotitemClusterFJoints", {{"Filter By", 2, "filterByChanged(int)"}}, {"Ramp", 1}},
        {"PlotItemSbMicroCracks", {{"Joint Type", 1, "jointTypeChanged(int)"}},
         {"Map Offset", QVariant::fromValue(DVect(1, 2, 3))}},
        {"PlotItemsMicroCracks", {{"Joint Type", 2, "jointTypeChanged(int)"}}, {"Max. Creation Time", 123.0}},
        {"PlotItemsAcousticEmission",
         {{"ColorBy", 1, "colorByChanged(int)"}, {"Emission Type", 2, "emissionTypeChanged(int)"}},
         {"Min. value", -12.5}},
        {"PlotItemsAcousticEmissionImported", {{"ColorBy", 2, "colorByChanged(int)"}},
         {"Date/Time Reference", QStringLiteral("03-04-2021 05:06:07.000")}},
        {"PlotItemMaterialProp", {{"Property Name", 3, "contourByChanged(int)"}}, {"Plot Seam", false}},
        {"PlotItemMaterialSpacialVar", {{"Property Name", 2, "contourByChanged(int)"}}, {"Ramp", 1}},
        // An item without reset settings keeps them all.
        {"PlotItemSpringForce", {}, {"Force", 1}},
    };
    std::vector<didodave::PlotItem*> items;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        didodave::PlotItem* item = add(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        for (const Setting& r : c.reset) {
            ASSERT_TRUE(item->attribute(QString::fromLatin1(r.name))->setValue(r.value)) << r.name;
            spies.push_back(std::make_unique<QSignalSpy>(item, QByteArray("2") + r.signal));
            ASSERT_TRUE(spies.back()->isValid()) << r.signal;
        }
        didodave::Attribute* kept = item->attribute(QString::fromLatin1(c.kept.first));
        ASSERT_NE(kept, nullptr) << c.kept.first;
        ASSERT_TRUE(kept->setValue(c.kept.second)) << c.kept.first;
        items.push_back(item);
    }
    std::vector<std::unique_ptr<QSignalSpy>> regenerations;
    for (didodave::PlotItem* item : items)
        regenerations.push_back(std::make_unique<QSignalSpy>(item, &didodave::PlotItem::regenerateRequired));
    page->setActive();
    EXPECT_EQ(fraxotest::plotCommand(QStringLiteral("plot reset")), QString());
    std::size_t spy = 0;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.type);
        for (const Setting& r : c.reset) {
            EXPECT_EQ(items[k]->attribute(QString::fromLatin1(r.name))->toInt(), 0) << r.name;
            EXPECT_EQ(spies[spy++]->count(), 0) << r.signal;
        }
        EXPECT_EQ(regenerations[k]->count() > 0, !c.reset.empty()) << "the picture follows the reset";
        const didodave::Attribute* kept = items[k]->attribute(QString::fromLatin1(c.kept.first));
        if (kept->kind() == didodave::Attribute::Vector) EXPECT_EQ(kept->toDVect(), c.kept.second.value<DVect>());
        else EXPECT_EQ(kept->value().toString(), c.kept.second.toString()) << c.kept.first;
    }
}

// The view pane's Reset button resets the current page's view with its items, as the command
// does.
TEST_F(CommonItems, ViewPaneResetResetsTheItemsOfThePage) {
    didodave::PlotItem* item = add(QStringLiteral("PlotitemClusterFJoints"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->attribute(QStringLiteral("Filter By"))->setValue(2));
    didodave::PlotItem* events = add(QStringLiteral("PlotItemsAcousticEmission"));
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(events->attribute(QStringLiteral("ColorBy"))->setValue(1));
    ASSERT_TRUE(events->attribute(QStringLiteral("Emission Type"))->setValue(1));
    ASSERT_TRUE(events->attribute(QStringLiteral("Max. value"))->setValue(40.0));
    page->setActive();
    didodave::ControlSetView* view = module->controlPanel()->viewPane();
    ASSERT_NE(view, nullptr);
    auto* reset = view->findChild<QToolButton*>(QStringLiteral("ResetView"));
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(item->attribute(QStringLiteral("Filter By"))->toInt(), 0);
    EXPECT_EQ(events->attribute(QStringLiteral("ColorBy"))->toInt(), 0);
    EXPECT_EQ(events->attribute(QStringLiteral("Emission Type"))->toInt(), 0);
    EXPECT_EQ(events->attribute(QStringLiteral("Max. value"))->toDouble(), 40.0);
}

// The value scale of an item's legend: its colour swatches that are labelled with a number.
QStringList valueSwatches(didodave::PlotItem& item) {
    QStringList values;
    for (const CaptionLine& line : caption(item)) {
        bool number = false;
        line.text.section(QLatin1Char(' '), 0, 0).toDouble(&number);
        if (line.swatch.isValid() && number) values << line.text;
    }
    return values;
}

// After Reset model no item's legend shows a value scale of the deleted run: every item's
// scale reads as that of the same item added once the model is gone.  (Runs last: the model it
// deletes is built again by the next test that needs it.)
TEST_F(CommonItems, AfterResetModelNoLegendKeepsTheRunsValueScale) {
    QList<didodave::PlotItem*> items;
    int scaled = 0;
    for (const QString& type : didodave::PlotItemRegistry::global_->typeNames()) {
        didodave::PlotItem* item = add(type);
        ASSERT_NE(item, nullptr) << type.toStdString();
        regenerate(*item);
        if (!valueSwatches(*item).isEmpty()) ++scaled;
        items << item;
    }
    ASSERT_GT(scaled, 10) << "the run gives most items a value scale";
    dropRunningModel();
    for (didodave::PlotItem* item : items) {
        SCOPED_TRACE(item->typeName().toStdString());
        regenerate(*item);
        didodave::PlotItem* fresh = add(item->typeName());
        ASSERT_NE(fresh, nullptr);
        regenerate(*fresh);
        EXPECT_EQ(valueSwatches(*item), valueSwatches(*fresh));
    }
}

}  // namespace commonitems_test
