// How a plot page keeps its items in the plot file: after the framework's block "PlotItem"
// (or inside a block of the item's that holds it first), each item writes blocks of its own,
// named by its class and versioned, with its fields in their order and stream types.  A page
// written before the items kept blocks of their own, where every setting was in the framework's
// block by name, still opens with every setting.
#include "plotitemtesting.h"

#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/attribute.h"

#include "clusters/plotitemgrid.h"
#include "clusters/plotitempath.h"
#include "fluid/plotitemsflowrate.h"
#include "fluid/plotitemspipes.h"
#include "lattice/plotitemsfixity.h"
#include "sublattice/plotitemsbgrid.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMap>

#include <cmath>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace savedlayout_test {

using namespace plotitemtest;

// ---- the blocks of every item ----

// The blocks each item writes after the framework's, by the item's class: name and version.
// inside: the item's first block holds the framework's block as the first thing in it.
struct Layout {
    const char* type;
    std::vector<std::pair<const char*, qint32>> blocks;
    bool inside = false;
};

const std::vector<Layout>& layouts() {
    static const std::vector<Layout> table = {
        {"PlotItemBoreholeFlowRate", {{"PlotItemBoreholeFlowRate", 0}}},
        {"PlotitemCarterLeakoff", {{"PlotitemCarterLeakoff", 0}}},
        {"PlotItemsClusterBoundary", {{"PlotItemsClusterBoundary", 0}}},
        {"PlotitemClusterFJoints", {{"PlotitemClusterFJoints", 0}}},
        {"PlotItemsClusterNodes", {{"PlotItemsClusterNodes", 1}}},
        {"PlotItemsClusterPipes", {{"PlotItemsClusterPipes", 2}}},
        {"PlotItemConnectedPipes", {{"PlotItemConnectedPipes", 4}}},
        {"PlotItemsFluidPressure", {{"PlotItemsFluidPressure", 4}}},
        {"PlotItemsFlowRate", {{"PlotItemsFlowRate", 1}}},
        {"PlotItemsFluidInjectionRate", {{"PlotItemsFluidInjectionRate", 0}}},
        {"PlotItemsPipes", {{"PlotItemsPipes", 5}}},
        {"PlotItemFJointUpstream", {{"PlotItemFJointUpstream", 1}}},
        {"PlotItemsClusterSprings", {{"PlotItemsClusterSprings", 0}}},
        {"PlotItemsPressureMatrix", {{"PlotItemsPressureMatrix", 1}}, true},
        {"PlotItemMatrixContour", {{"PlotItemGridContour", 1}, {"PlotItemMatrixContour", 1}}},
        {"PlotItemMatrixFlowRateField", {{"PlotItemMatrixFlowRateField", 0}}},
        {"PlotItemsTemperature", {{"PlotItemsTemperature", 0}}, true},
        {"PlotItemsProppantConcentration", {{"PlotItemsProppantConcentration", 5}}},
        {"PlotItemsProppantStress", {{"PlotItemsProppantStress", 0}}},
        {"PlotItemFractureConductivity", {{"PlotItemFractureConductivity", 2}}},
        {"PlotItemsMicroCracks", {{"PlotItemsMicroCracks", 8}}},
        {"PlotItemsMicroCracksAverageOrientation", {{"PlotItemsMicroCracksAverageOrientation", 1}}},
        {"PlotItemsMicroCracksContour", {{"PlotItemGridContour", 1}, {"PlotItemsMicroCracksContour", 4}}},
        {"PlotItemsMicroCracksPermTensorField", {{"PlotItemsMicroCracksPermTensorField", 1}}},
        {"PlotItemsJointTrace", {{"PlotItemsJointTrace", 1}}},
        {"PlotItemGap", {{"PlotItemGap", 2}}},
        {"PlotItemsAcousticEmission", {{"PlotItemsAcousticEmission", 2}}},
        {"PlotItemsAcousticEmissionImported", {{"PlotItemsAcousticEmissionImported", 0}}},
        {"PlotItemsSimulationTime", {{"PlotItemsSimulationTime", 4}}},
        {"PlotItemGrid", {{"PlotItemGrid", 2}}},
        {"PlotitemGlobalCoordinates", {{"PlotitemGlobalCoordinates", 0}}},
        {"PlotItemJointProps", {{"PlotItemJointProps", 0}}},
        {"PlotItemPath", {{"PlotItemPath", 1}}},
        {"PlotItemStressContour", {{"PlotItemGridContour", 1}, {"PlotItemStressContour", 2}}},
        {"PlotItemStressTensor", {{"PlotItemStressTensor", 2}}},
        {"PlotItemsDisplacementContour", {{"PlotItemsDisplacementContour", 2}}},
        {"PlotItemsDisplacementField", {{"PlotItemsDisplacementField", 2}}},
        {"PlotItemsVelocityField", {{"PlotItemsVelocityField", 1}}},
        {"PlotItemsMaterial", {{"PlotItemsMaterial", 1}}},
        {"PlotItemMaterialProp", {{"PlotItemMaterialProp", 1}}},
        {"PlotItemMaterialSpacialVar", {{"PlotItemMaterialSpacialVar", 0}}},
        {"PlotItemsFixity", {{"PlotItemsFixity", 1}}},
        {"PlotItemSpringForce", {{"PlotItemSpringForce", 4}}, true},
        {"PlotItemSpringState", {{"PlotItemSpringState", 1}}, true},
        {"PlotItemUnbreakableSprings", {{"PlotItemUnbreakableSprings", 0}}},
        {"PlotItemSpringModel", {{"PlotItemSpringModel", 0}}, true},
        {"PlotItemUDM", {{"PlotItemUDM", 1}}},
        {"PlotItemSpringLength", {{"PlotItemSpringLength", 1}}},
        {"PlotItemsJintegral", {{"PlotItemsJintegral", 3}}},
        {"PlotItemSketchModel", {{"PlotItemSketchModel", 1}}},
        {"PlotItemSbStressContour", {{"PlotItemGridContour", 1}, {"PlotItemSbStressContour", 0}}},
        {"PlotItemSbDisplacementField", {{"PlotItemSbDisplacementField", 0}}},
        {"PlotItemSbVelocityField", {{"PlotItemSbVelocityField", 0}}},
        {"PlotItemSbGrid", {{"PlotItemSbGrid", 1}}},
        {"PlotItemSbJointTrace", {{"PlotItemSbJointTrace", 0}}},
        {"PlotItemSbSpringPressure", {{"PlotItemSbSpringPressure", 1}}},
        {"PlotItemSbMaterial", {{"PlotItemSbMaterial", 2}}},
        {"PlotItemSbMicroCracks", {{"PlotItemSbMicroCracks", 0}}},
        {"PlotItemsSbMicroCracksContour", {{"PlotItemGridContour", 1}, {"PlotItemsSbMicroCracksContour", 2}}},
        {"PlotItemSbSpringForce", {{"PlotItemSbSpringForce", 1}}, true},
        {"scalebox", {{"PlotItemScaleBox", 0}}},
        {"PlotItemsStimulatedAreaHistoryShear", {{"PlotItemsHistBase", 4}, {"PlotItemsStimulatedAreaHistory", 0}}},
        {"PlotItemsStimulatedAreaHistoryTension", {{"PlotItemsHistBase", 4}, {"PlotItemsStimulatedAreaHistory", 0}}},
        {"PlotItemsStimulatedAreaHistoryTotal", {{"PlotItemsHistBase", 4}, {"PlotItemsStimulatedAreaHistory", 0}}},
    };
    return table;
}

// The history charts whose registered type is their class: the charts' base block, then the
// chart's own block, empty, named by its class.
const char* const kHistoryCharts[] = {
    "PlotItemApertureHistory", "PlotItemClusterAverageVelocityHistory", "PlotItemClusterPlacedProppantHist",
    "PlotItemClusterPressureHistory", "PlotItemClusterPressurePresDropHistory", "PlotItemClusterTotalCarterLeakoffHist",
    "PlotItemClusterVolumeChangeHistory", "PlotItemClusterVolumeHistory", "PlotItemFluidCycleTimeHistory",
    "PlotItemFluidSubStepCountHistory", "PlotItemFluidTimeStepHistory", "PlotItemMechCycleTimeHistory",
    "PlotItemStageFEVolChangeHistory", "PlotItemStageInjectedProppantHist", "PlotItemStageInjectedVolumeHist",
    "PlotItemStagePlacedProppantHist", "PlotItemStageRelUnbalVolHistory", "PlotItemStageTotalCarterLeakoffHist",
    "PlotItemStageUnbalVolHistory", "PlotItemStageVolumeHist", "PlotItemTotalDisplHistory",
    "PlotItemsAccelerationHistory", "PlotItemsCalibForceHistory", "PlotItemsClusterFlowRateHistory",
    "PlotItemsCrackHistory", "PlotItemsDisplacementHistory", "PlotItemsFlowRateHistory",
    "PlotItemsFluidPressureHistory", "PlotItemsMatrixPorePressureHistory", "PlotItemsMicrocrackAreaHistory",
    "PlotItemsTemperatureHistory", "PlotItemsVelocityHistory", "PlotItemsViscosityHistory",
    "PlotitemShearVolumeHistory", "PlotitemTotalVolumeHistory", "PlotitemsInflowHistory", "PlotitemsOutflowHistory"};

std::optional<Layout> layoutOf(const QString& type) {
    for (const Layout& l : layouts())
        if (QString::fromLatin1(l.type) == type) return l;
    for (const char* chart : kHistoryCharts)
        if (QString::fromLatin1(chart) == type) return Layout{chart, {{"PlotItemsHistBase", 4}, {chart, 0}}};
    return std::nullopt;
}

// ---- reading a plot file's item blocks ----

struct Header {
    QString name;
    qint32 version = -1;
    qint64 size = -1;
    qint64 content = -1;  // where the block's content starts in the file
};

Header header(QDataStream& s) {
    Header h;
    s >> h.name >> h.version >> h.size;
    h.content = s.device()->pos();
    return h;
}

void skip(QDataStream& s, const Header& h) { s.device()->seek(h.content + h.size); }

// One item of a page as its plot file holds it: its type name, then its top-level blocks
// (the framework's and its own), each with its content's place in the file.
struct StoredItem {
    QString type;
    std::vector<Header> blocks;
};

// The items of a plot file written by PlotPage::writePlotFile: the file's header, the page's
// block, the display's block with the view, then per item its type name and as many top-level
// blocks as its layout gives (the framework's and its own); after the last item the display's
// block ends with its empty lists of cut planes and clip boxes, which shows that every item
// took the blocks it was read with.
std::vector<StoredItem> storedItems(const QByteArray& file) {
    QDataStream s(file);
    s.setVersion(QDataStream::Qt_4_8);
    quint64 magic = 0;
    qint32 version = 0;
    QString program, versionText;
    s >> magic >> version >> program;
    const Header page = header(s);
    EXPECT_EQ(page.name, QStringLiteral("PlotPage"));
    s >> versionText;
    const Header display = header(s);
    EXPECT_EQ(display.name, QStringLiteral("Display"));
    quint32 background = 0;
    s >> background;
    skip(s, header(s));  // the view
    qint32 count = 0;
    s >> count;
    std::vector<StoredItem> items;
    for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        StoredItem item;
        s >> item.type;
        const std::optional<Layout> layout = layoutOf(item.type);
        if (!layout) {
            ADD_FAILURE() << item.type.toStdString() << " has no layout in the table";
            return items;
        }
        const std::size_t blocks = layout->blocks.size() + (layout->inside ? 0 : 1);
        for (std::size_t k = 0; k < blocks && s.status() == QDataStream::Ok; ++k) {
            const Header h = header(s);
            if (h.size < 0 || h.content + h.size > file.size()) {
                ADD_FAILURE() << item.type.toStdString() << ": no block where one was expected";
                return items;
            }
            item.blocks.push_back(h);
            skip(s, h);
        }
        items.push_back(item);
    }
    qint32 planes = -1, boxes = -1;
    s >> planes >> boxes;
    EXPECT_EQ(planes, 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(s.device()->pos(), display.content + display.size) << "the display's block ends after the items";
    return items;
}

// The header of a block at the start of another's content.
Header innerHeader(const QByteArray& file, const Header& outer) {
    QDataStream s(file);
    s.setVersion(QDataStream::Qt_4_8);
    s.device()->seek(outer.content);
    return header(s);
}

// A block's content, after what comes first in it (a block it holds first, when given).
QByteArray content(const QByteArray& file, const Header& block, const Header* first = nullptr) {
    const qint64 from = first != nullptr ? first->content + first->size : block.content;
    return file.mid(from, block.content + block.size - from);
}

// The stream form of a text as the stream keeps it: a 32-bit byte count, then UTF-16 code units,
// both big-endian.
QByteArray text(const char* latin1) {
    QByteArray out;
    const qsizetype n = qsizetype(std::strlen(latin1));
    const quint32 bytes = quint32(2 * n);
    for (int k = 3; k >= 0; --k) out.append(char((bytes >> (8 * k)) & 0xff));
    for (qsizetype i = 0; i < n; ++i) {
        out.append('\0');
        out.append(latin1[i]);
    }
    return out;
}

QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// How the program that wrote the earlier page moved every setting of every item off its
// default, in declaration order.
Moves earlierMoves() {
    Moves m;
    m.number = 0.625;
    m.relative = 0.125;
    m.suffix = QStringLiteral(" (earlier)");
    m.color = QColor(21, 43, 65);
    m.otherColor = QColor(56, 34, 12);
    m.vector[0] = 0.25;
    m.vector[1] = 0.75;
    m.vector[2] = 1.25;
    return m;
}

class SavedLayout : public PlotItemTest {
protected:
    QByteArray writeAndRead() {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("layout.plt"));
        EXPECT_TRUE(page->writePlotFile(file));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void set(didodave::PlotItem& item, const char* name, const QVariant& value) {
        didodave::Attribute* a = item.attribute(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->setValue(value)) << name << " refused " << value.toString().toStdString();
    }
};

// Every registered item, each setting moved off its default, writes the framework's block of
// version 5 and then its own blocks, named and versioned as its class gives them (or its own
// block first with the framework's inside); the page read back from the file through the plot
// module holds every item with every setting, and each item saves the same bytes again.
TEST_F(SavedLayout, EveryItemWritesItsOwnNamedVersionedBlocksAndReadsEverySettingBack) {
    const QStringList types = didodave::PlotItemRegistry::global_->typeNames();
    ASSERT_GT(types.size(), 60);
    QList<QStringList> settings;
    QList<QByteArray> bytes;
    for (const QString& type : types) {
        didodave::PlotItem* item = add(type);
        ASSERT_NE(item, nullptr) << type.toStdString();
        for (didodave::Attribute* a : item->attributes()) a->setValue(otherValue(*a, earlierMoves()));
        item->setLabel(QStringLiteral("saved %1").arg(type));
        item->setShowCaption(!item->showCaption());
        item->setTransparency(41);
        QStringList values;
        for (const didodave::Attribute* a : item->attributes()) values << a->name() + QStringLiteral(" = ") + settingText(*a);
        settings << values;
        bytes << itemBytes(*item);
    }
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(int(items.size()), int(types.size()));
    for (const StoredItem& item : items) {
        SCOPED_TRACE(item.type.toStdString());
        const std::optional<Layout> layout = layoutOf(item.type);
        ASSERT_TRUE(layout.has_value());
        std::vector<std::pair<QString, qint32>> expected;
        if (!layout->inside) expected.emplace_back(QStringLiteral("PlotItem"), 5);
        for (const auto& [name, version] : layout->blocks) expected.emplace_back(QString::fromLatin1(name), version);
        std::vector<std::pair<QString, qint32>> got;
        for (const Header& h : item.blocks) got.emplace_back(h.name, h.version);
        EXPECT_EQ(got, expected);
        if (layout->inside && !item.blocks.empty()) {
            const Header common = innerHeader(file, item.blocks.front());
            EXPECT_EQ(common.name, QStringLiteral("PlotItem"));
            EXPECT_EQ(common.version, 5);
        }
    }
    // Read back into a page of its own, as File > Open does.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("layout.plt"));
    module->clearModule();
    fraxotest::dialogs().clear();
    module->open(path);
    didodave::PlotPage* opened = didodave::PlotModule::currentPlotPage();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->fileName(), path) << fraxotest::dialogs().transcript().toStdString();
    const QList<didodave::PlotItem*> read = opened->plotItems();
    ASSERT_EQ(read.size(), types.size());
    for (int i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(types[i].toStdString());
        EXPECT_EQ(read[i]->label(), QStringLiteral("saved %1").arg(types[i]));
        EXPECT_EQ(read[i]->transparency(), 41);
        QStringList values;
        for (const didodave::Attribute* a : read[i]->attributes()) values << a->name() + QStringLiteral(" = ") + settingText(*a);
        EXPECT_EQ(values, settings[i]);
        EXPECT_EQ(itemBytes(*read[i]), bytes[i]) << "what the item keeps besides its settings";
    }
}

// ---- the fields of a few items, worked out by hand ----

// The pipes' seven fields in their order and stream types: property (32-bit), colour by
// magnitude (1 byte), lower limit (double), permeable only, same radius, upper limit,
// connected only.
TEST_F(SavedLayout, ThePipesBlockHoldsItsSevenFieldsInOrder) {
    didodave::PlotItem* pipes = add(QStringLiteral("PlotItemsPipes"));
    ASSERT_NE(pipes, nullptr);
    set(*pipes, "Property", 2);  // reynolds: coloured by magnitude
    set(*pipes, "Lower Limit", 0.25);
    set(*pipes, "Permeable only", true);
    set(*pipes, "Uses same radius", true);
    set(*pipes, "Upper Limit", 4.5);
    set(*pipes, "Connected only", true);
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].blocks.size(), 2u);
    EXPECT_EQ(content(file, items[0].blocks[1]), hex("00000002"
                                                     "01"
                                                     "3FD0000000000000"
                                                     "01"
                                                     "01"
                                                     "4012000000000000"
                                                     "01"));
    // Uniform colour writes the colour-by-magnitude switch off.
    set(*pipes, "Property", 0);
    const QByteArray uniform = writeAndRead();
    const std::vector<StoredItem> again = storedItems(uniform);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(again[0].blocks.size(), 2u);
    EXPECT_EQ(content(uniform, again[0].blocks[1]).left(5), hex("0000000000"));
}

// The spring forces write their block's header first, the framework's block inside it, then
// force type, has joint, current minus stored, the two limits and exclude broken springs.
TEST_F(SavedLayout, TheSpringForcesBlockHoldsTheFrameworksBlockThenItsSixFields) {
    didodave::PlotItem* forces = add(QStringLiteral("PlotItemSpringForce"));
    ASSERT_NE(forces, nullptr);
    set(*forces, "Force", 3);
    set(*forces, "Has Joint", true);
    set(*forces, "Current minus Stored", true);
    set(*forces, "Lower Limit", -2.5);
    set(*forces, "Upper Limit", 8.0);
    set(*forces, "Exclude broken springs", true);
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].blocks.size(), 1u);
    const Header common = innerHeader(file, items[0].blocks[0]);
    ASSERT_EQ(common.name, QStringLiteral("PlotItem"));
    EXPECT_EQ(content(file, items[0].blocks[0], &common), hex("00000003"
                                                              "01"
                                                              "01"
                                                              "C004000000000000"
                                                              "4020000000000000"
                                                              "01"));
}

// A contour of the export grid writes the contour base's block (variable, component, lower and
// upper limit), then the microcrack contour's own (natural fractures, use this cap, the cap,
// open fractures).
TEST_F(SavedLayout, TheMicrocrackContourWritesTheContourBasesBlockThenItsOwn) {
    didodave::PlotItem* contour = add(QStringLiteral("PlotItemsMicroCracksContour"));
    ASSERT_NE(contour, nullptr);
    set(*contour, "Variable Name", 2);
    set(*contour, "  Component", 1);
    set(*contour, "Lower Limit", -1.5);
    set(*contour, "Upper Limit", 3.0);
    set(*contour, "Include Natural Fractures", true);
    set(*contour, "Use this aperture cap for conductivity calculation", true);
    set(*contour, "Aperture cap", 0.5);
    set(*contour, "Include Open Fractures", true);
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].blocks.size(), 3u);
    EXPECT_EQ(content(file, items[0].blocks[1]), hex("00000002"
                                                     "00000001"
                                                     "BFF8000000000000"
                                                     "4008000000000000"));
    EXPECT_EQ(content(file, items[0].blocks[2]), hex("01"
                                                     "01"
                                                     "3FE0000000000000"
                                                     "01"));
}

// The sub-lattice material: its three switches, then display type and display active.
TEST_F(SavedLayout, TheSubLatticeMaterialBlockHoldsItsSwitchesThenItsTwoLists) {
    didodave::PlotItem* material = add(QStringLiteral("PlotItemSbMaterial"));
    ASSERT_NE(material, nullptr);
    set(*material, "Plot Seam", false);
    set(*material, "Plot Excavation", false);
    set(*material, "Type", 1);
    set(*material, "Active", 0);
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].blocks.size(), 2u);
    EXPECT_EQ(content(file, items[0].blocks[1]), hex("00"
                                                     "00"
                                                     "01"
                                                     "00000001"
                                                     "00000000"));
}

// The fluid pressure's marker display state first (a display that never draws, so it keeps
// nothing), the threshold, a placeholder written false, active clusters only, then the point
// display's state with the contour's settings.
TEST_F(SavedLayout, TheFluidPressureBlockPutsTheDisplayStatesAtTheirPlaces) {
    didodave::PlotItem* pressure = add(QStringLiteral("PlotItemsFluidPressure"));
    ASSERT_NE(pressure, nullptr);
    set(*pressure, "Pressure threshold", 1.0e6);
    set(*pressure, "Active clusters only", true);
    set(*pressure, "Legend steps", 7);
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].blocks.size(), 2u);
    const QByteArray block = content(file, items[0].blocks[1]);
    const QByteArray markers = text("DI2Markers") + hex("00000000"            // version 0
                                                        "0000000000000004"    // four bytes follow
                                                        "00000000");          // no settings
    const QByteArray fields = hex("412E848000000000"  // 1e6
                                  "00"
                                  "01");
    ASSERT_GE(block.size(), markers.size() + fields.size());
    EXPECT_EQ(block.left(markers.size()), markers);
    EXPECT_EQ(block.mid(markers.size(), fields.size()), fields);
    const QByteArray points = block.mid(markers.size() + fields.size());
    const QByteArray pointsHeader = text("DI2PointsContour") + hex("00000000");
    EXPECT_EQ(points.left(pointsHeader.size()), pointsHeader);
    // The contour's five settings by name, the legend steps among them.
    const QByteArray steps = text("Legend steps") + hex("00000001"    // Int
                                                        "00000007");  // seven
    EXPECT_TRUE(points.contains(hex("00000005"))) << "five settings";
    EXPECT_TRUE(points.contains(steps));
    // The framework's block no longer lists the settings the item's block holds.
    const QByteArray common = content(file, items[0].blocks[0]);
    EXPECT_FALSE(common.contains(text("Pressure threshold")));
    EXPECT_FALSE(common.contains(text("Legend steps")));
    EXPECT_TRUE(common.contains(text("Map Offset"))) << "the map has no place in the item's block";
}

// The microcrack disks: the disks' state, then use counter, use gap, a placeholder double 0, by
// layer, connected, a placeholder false, joint type, group by and the two creation times.
TEST_F(SavedLayout, TheMicrocrackDisksBlockKeepsItsPlaceholdersAtTheirPlaces) {
    didodave::PlotItem* cracks = add(QStringLiteral("PlotItemsMicroCracks"));
    ASSERT_NE(cracks, nullptr);
    set(*cracks, "Use counter", true);
    set(*cracks, "Use gap", true);
    set(*cracks, "By layer", true);
    set(*cracks, "Connected", true);
    set(*cracks, "Joint Type", 2);
    set(*cracks, "Group by", 0);
    set(*cracks, "Min. Creation Time", 1.5);
    set(*cracks, "Max. Creation Time", 20.0);
    const QByteArray file = writeAndRead();
    const std::vector<StoredItem> items = storedItems(file);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].blocks.size(), 2u);
    const QByteArray block = content(file, items[0].blocks[1]);
    const QByteArray disks = text("DI2Disks") + hex("00000000");
    ASSERT_EQ(block.left(disks.size()), disks);
    // The disks' state is a block of its own: its size says where the fields begin.
    QDataStream s(block);
    s.setVersion(QDataStream::Qt_4_8);
    const Header state = header(s);
    EXPECT_EQ(block.mid(state.content + state.size), hex("01"
                                                         "01"
                                                         "0000000000000000"
                                                         "01"
                                                         "01"
                                                         "00"
                                                         "00000002"
                                                         "00000000"
                                                         "3FF8000000000000"
                                                         "4034000000000000"));
}

// ---- pages written before the items kept blocks of their own ----

// The colour list of the items whose first label the earlier page switched off and recoloured.
didodave::AttList* firstLabelList(didodave::PlotItem& item) {
    if (auto* i = dynamic_cast<PlotItemsFlowRate*>(&item)) return &i->labels();
    if (auto* i = dynamic_cast<PlotItemsPipes*>(&item)) return &i->labels();
    if (auto* i = dynamic_cast<plotitems::PlotItemsFixity*>(&item)) return &i->labels();
    if (auto* i = dynamic_cast<plotitems::PlotItemSbGrid*>(&item)) return &i->colors();
    if (auto* i = dynamic_cast<PlotItemGrid*>(&item)) return &i->grids();
    if (auto* i = dynamic_cast<PlotItemPath*>(&item)) return &i->paths();
    return nullptr;
}

// The earlier page (tests/data/plot/earlier-items.plt) holds one item of every type but the
// history charts, of which it holds three, each with every setting moved off its default as
// otherValue moves it with earlierMoves(), its caption, switch, caption switch and transparency changed, and for six
// items the first label of a colour list switched off and recoloured.  Opened through the plot
// module, every item has every setting back.
TEST_F(SavedLayout, APageWrittenBeforeTheItemsKeptBlocksOfTheirOwnOpensWithEverySetting) {
    const QString earlier = QStringLiteral(FRAXO_EXAMPLES_DIR "/../tests/data/plot/earlier-items.plt");
    ASSERT_TRUE(QFile::exists(earlier));
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("earlier-items.plt"));
    ASSERT_TRUE(QFile::copy(earlier, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    module->clearModule();
    fraxotest::dialogs().clear();
    module->open(copy);
    didodave::PlotPage* opened = didodave::PlotModule::currentPlotPage();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->fileName(), copy) << fraxotest::dialogs().transcript().toStdString();
    const QList<didodave::PlotItem*> items = opened->plotItems();
    ASSERT_EQ(items.size(), 64);
    int lists = 0;
    for (didodave::PlotItem* item : items) {
        const QString type = item->typeName();
        SCOPED_TRACE(type.toStdString());
        std::unique_ptr<didodave::PlotItem> expected(prototype(type)->safeClone(nullptr));
        for (didodave::Attribute* a : expected->attributes()) a->setValue(otherValue(*a, earlierMoves()));
        EXPECT_EQ(item->label(), QStringLiteral("earlier %1").arg(type));
        EXPECT_FALSE(item->getActive());
        EXPECT_EQ(item->showCaption(), !expected->showCaption());
        EXPECT_EQ(item->transparency(), 29);
        EXPECT_TRUE(item->transparencyActive());
        ASSERT_EQ(item->attributes().size(), expected->attributes().size());
        for (int i = 0; i < item->attributes().size(); ++i)
            EXPECT_EQ(settingText(*item->attributes()[i]), settingText(*expected->attributes()[i]))
                << item->attributes()[i]->name().toStdString();
        if (didodave::AttList* list = firstLabelList(*item)) {
            ASSERT_GT(list->count(), 0);
            EXPECT_EQ(list->getColor(0), QColor(200, 100, 50));
            EXPECT_FALSE(list->getBool(0));
            ++lists;
        }
    }
    EXPECT_EQ(lists, 6);
    // Saved again, every item writes its own blocks, and the page reads back the same.
    const QString again = QDir(dir.path()).filePath(QStringLiteral("again.plt"));
    ASSERT_TRUE(opened->writePlotFile(again));
    QFile f(again);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    for (const StoredItem& stored : storedItems(file)) {
        ASSERT_FALSE(stored.blocks.empty());
        EXPECT_EQ(stored.blocks.front().version, layoutOf(stored.type)->inside ? layoutOf(stored.type)->blocks[0].second : 5)
            << stored.type.toStdString();
    }
}

} // namespace savedlayout_test
