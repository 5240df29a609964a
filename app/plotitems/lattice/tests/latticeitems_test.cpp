// The lattice items on a running model (the small cube run one short step; for the unbreakable
// springs, the intact-cluster dataset run a short while): what each item draws is checked
// against counts and ranges worked out here from the model's own interfaces, then the unit
// switch, hover texts, plot-file round trips and the state before any model.

#include "latticetesting.h"
#include "guitesting.h"
#include "plotitemtesting.h"
#include "widgetinput.h"

#include "driver/iglobal.h"
#include "framework/src/controlpanel.h"
#include "framework/src/guisettings.h"
#include "framework/src/legend.h"
#include "framework/src/plotitemscalebox.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "driver/izone.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/clipbox.h"
#include "export/runningmodelview.h"
#include "sublattice/igrid.h"
#include "ostrel005_64/symtensor.h"
#include "lattice/inode.h"
#include "wellbore/icluster.h"
#include "lattice/plotitemsdisplacementcontour.h"
#include "lattice/plotitemsdisplacementfield.h"
#include "lattice/plotitemmaterialprop.h"
#include "lattice/plotitemmaterialspacialvar.h"
#include "lattice/plotitemsfixity.h"
#include "lattice/plotitemsjintegral.h"
#include "lattice/plotitemsmaterial.h"
#include "lattice/plotitemspringforce.h"
#include "lattice/plotitemspringlength.h"
#include "lattice/plotitemspringmodel.h"
#include "lattice/plotitemspringstate.h"
#include "lattice/plotitemstresstensor.h"
#include "lattice/plotitemsvelocityfield.h"
#include "lattice/plotitemudm.h"
#include "lattice/plotitemunbreakablesprings.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QImage>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace latticeitems_test {

using kavoro::DVect;
using namespace latticetest;
// The plot-item fixture has a kernel() of its own.
using fraxotest::SvgText;
using fraxotest::svgTexts;
using latticetest::kernel;
using voduzavavedur::INode;
using voduzavavedur::ISpring;

const char* const kAllTypes[] = {
    plotitems::PlotItemSpringForce::kTypeName,        plotitems::PlotItemSpringState::kTypeName,
    plotitems::PlotItemSpringLength::kTypeName,       plotitems::PlotItemUnbreakableSprings::kTypeName,
    plotitems::PlotItemSpringModel::kTypeName,        plotitems::PlotItemUDM::kTypeName,
    plotitems::PlotItemsDisplacementField::kTypeName, plotitems::PlotItemsVelocityField::kTypeName,
    plotitems::PlotItemsMaterial::kTypeName,          plotitems::PlotItemsFixity::kTypeName,
    plotitems::PlotItemsDisplacementContour::kTypeName, plotitems::PlotItemsJintegral::kTypeName,
    plotitems::PlotItemMaterialProp::kTypeName,        plotitems::PlotItemMaterialSpacialVar::kTypeName,
    plotitems::PlotItemStressTensor::kTypeName,
};

template <class T>
T& as(const std::unique_ptr<didodave::PlotItem>& item) {
    return *static_cast<T*>(item.get());
}

// The non-empty spring slots of the running lattice.
std::vector<const ISpring*> springs() {
    std::vector<const ISpring*> out;
    const auto& l = lattice();
    for (int i = 0; i < l.getSpringCount(); ++i)
        if (const ISpring* s = l.getSpring(i)) out.push_back(s);
    return out;
}

// The nodes that the field items draw: present, neither excavated nor cored out.
int drawnNodeCount() {
    const auto& l = lattice();
    int n = 0;
    for (int i = 0; i < l.getNodeCount(); ++i)
        if (const INode* node = l.getNode(i); node != nullptr && !node->isExcavated() && !node->isFlag31Set()) ++n;
    return n;
}

void expectObjects(const didodave::PlotItem& item, std::size_t records, std::size_t expected) {
    EXPECT_EQ(records, expected) << item.typeName().toStdString();
    EXPECT_EQ(item.displayItem().pickPoints().size(), expected) << item.typeName().toStdString();
}

// As expectObjects, for an item that has something to draw on the running model.
void expectSomeObjects(const didodave::PlotItem& item, std::size_t records, std::size_t expected) {
    EXPECT_GT(expected, 0u) << item.typeName().toStdString() << " has nothing to draw";
    expectObjects(item, records, expected);
}

TEST(LatticeItemsBeforeAnyModel, DrawNothingAndHoverNothing) {
    resetModel();
    for (const char* type : kAllTypes) {
        auto item = createItem(type);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->displayItem().primitiveCount(), 0) << type;
        EXPECT_TRUE(item->displayItem().pickPoints().empty()) << type;
        EXPECT_TRUE(item->processMouseOver(0).isEmpty()) << type;
    }
}

TEST(LatticeItemsRegistry, NamesKeywordsAndMenuEntries) {
    const struct {
        const char* type;
        const char* keyword;
        const char* display;
        const char* menu;
    } cases[] = {
        {plotitems::PlotItemSpringForce::kTypeName, "springforces", "Spring Forces", "Monitor/Spring Forces"},
        {plotitems::PlotItemSpringState::kTypeName, "springstate", "Spring State", "Monitor/Spring State"},
        {plotitems::PlotItemSpringLength::kTypeName, "springlength", "Spring Length", "Monitor/Spring Length"},
        {plotitems::PlotItemUnbreakableSprings::kTypeName, "unbreakablesprings", "UnbreakableSprings",
         "Cluster/Unbreakable springs"},
        {plotitems::PlotItemSpringModel::kTypeName, "spmodel", "Spring Model", "Monitor/Spring Model"},
        {plotitems::PlotItemUDM::kTypeName, "udm", "UDM", "User Defined Model"},
        {plotitems::PlotItemsDisplacementField::kTypeName, "displacementField", "Displacement Field",
         "Displacement Field"},
        {plotitems::PlotItemsVelocityField::kTypeName, "velocityField", "Velocity Field", "Velocity Field"},
        {plotitems::PlotItemsMaterial::kTypeName, "Materials", "Materials", "Materials/Uniform"},
        {plotitems::PlotItemsFixity::kTypeName, "fixity", "Fixity", "Monitor/Fixity"},
        {plotitems::PlotItemsDisplacementContour::kTypeName, "dispCont", "Displacement Contour",
         "Displacement Contour"},
        {plotitems::PlotItemsJintegral::kTypeName, "jintegral", "J-integral", "Monitor/J-integral"},
        {plotitems::PlotItemMaterialProp::kTypeName, "materialprop", "Material Properties", "Materials/Properties"},
        {plotitems::PlotItemMaterialSpacialVar::kTypeName, "materialspacvar", "Space Variability",
         "Materials/Space Variability"},
        {plotitems::PlotItemStressTensor::kTypeName, "stresstensorfield", "Stress Tensor Field", "Stress/Tensor"},
    };
    createItem(cases[0].type);  // registers the items
    for (const auto& c : cases) {
        const didodave::PlotItem* p = didodave::PlotItemRegistry::global_->findByKeyword(QString::fromLatin1(c.keyword));
        ASSERT_NE(p, nullptr) << c.keyword;
        EXPECT_EQ(p->typeName(), QString::fromLatin1(c.type));
        EXPECT_EQ(p->displayName(), QString::fromLatin1(c.display));
        EXPECT_EQ(p->treeNames(), QStringList{QString::fromLatin1(c.menu)});
        // Settings are stored by name: two of one name would restore into one.
        QStringList names;
        for (const didodave::Attribute* a : p->attributes()) names << a->name();
        EXPECT_EQ(names.removeDuplicates(), 0) << c.type;
    }
}

TEST(LatticeItemsPlotFile, RestoredItemSavesTheSameBytes) {
    runModel();
    for (const char* type : kAllTypes) {
        auto item = createItem(type);
        // A setting away from its default, where the item has one.
        for (didodave::Attribute* a : item->attributes())
            if (a->kind() == didodave::Attribute::Double) a->setValue(a->toDouble() == 0.0 ? 2.5 : -7.25);
        const QByteArray bytes = saved(*item);
        auto copy = createItem(type);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_8);
        copy->restore(stream);
        EXPECT_EQ(saved(*copy), bytes) << type;
    }
}

TEST(SpringForcesItem, DrawsEverySpringInRangeColouredByNormalForce) {
    runModel();
    auto item = createItem(plotitems::PlotItemSpringForce::kTypeName);
    auto& forces = as<plotitems::PlotItemSpringForce>(item);
    ASSERT_TRUE(item->attribute(QStringLiteral("Force"))->setValue(int(plotitems::PlotItemSpringForce::Normal)));
    item->regenerate();

    // The normal force of every spring: its force along the unit vector from node 2 to node 1.
    const auto all = springs();
    double low = std::numeric_limits<double>::infinity(), high = -low;
    std::size_t tension = 0;
    for (const ISpring* s : all) {
        const DVect d = (lattice().getNodePosition(int(s->getNode1Index()), false) -
                         lattice().getNodePosition(int(s->getNode2Index()), false)).unit();
        const double f = s->isJoint() ? std::abs(d.dot(s->getForce(false))) : d.dot(s->getForce(false));
        low = std::min(low, f);
        high = std::max(high, f);
        if (f > 0) ++tension;
    }
    ASSERT_GT(all.size(), 100u);
    expectObjects(*item, forces.records().size(), all.size());
    EXPECT_EQ(item->displayItem().lines().vertexCount(), int(2 * all.size()));
    EXPECT_NEAR(forces.contour().dataMinimum(), low, 1e-9 * std::max(1.0, std::abs(low)));
    EXPECT_NEAR(forces.contour().dataMaximum(), high, 1e-9 * std::max(1.0, std::abs(high)));

    // The hover of the first spring names its id plus 1 and the record's midpoint.
    const auto& r = forces.records().front();
    const auto sixDigits = [](double v) { return QString::number(double(float(v)), 'g', 6); };
    const QStringList hover = item->processMouseOver(0);
    ASSERT_EQ(hover.size(), 2);
    EXPECT_EQ(hover[0], QStringLiteral("ID = %1 Pos=%2,%3,%4")
                            .arg(qint64(all.front()->getId()) + 1)
                            .arg(double(r.x), 0, 'e', 3)
                            .arg(double(r.y), 0, 'e', 3)
                            .arg(double(r.z), 0, 'e', 3));
    EXPECT_TRUE(item->processMouseOver(int(forces.records().size())).isEmpty());

    // The default "normal tension" keeps the springs in tension only.
    ASSERT_TRUE(item->attribute(QStringLiteral("Force"))->setValue(int(plotitems::PlotItemSpringForce::NormalTension)));
    item->regenerate();
    EXPECT_EQ(forces.records().size(), tension);

    // Oil-field units: forces in lbf, positions in feet.
    ASSERT_TRUE(item->attribute(QStringLiteral("Force"))->setValue(int(plotitems::PlotItemSpringForce::Normal)));
    item->regenerate();
    const auto si = forces.records().front();
    runModel().useFieldUnits = true;
    item->regenerate();
    EXPECT_NEAR(forces.contour().dataMaximum(), high * 0.2248089, 1e-9 * std::max(1.0, std::abs(high)));
    EXPECT_NEAR(forces.records().front().x, si.x * 3.280839895013123, 1e-4 * std::abs(si.x) + 1e-6);
    runModel().useFieldUnits = false;
}

TEST(SpringStateItem, HidesUnflaggedSpringsUntilTheirEntryIsOn) {
    runModel();
    auto item = createItem(plotitems::PlotItemSpringState::kTypeName);
    auto& state = as<plotitems::PlotItemSpringState>(item);
    const auto all = springs();
    const std::uint32_t stateFlags = 0x4000 | 0x8000 | 0x1 | 0x10000 | 0x100 | 0x20000 | 0x2000 | 0x800000;
    const auto flagged = std::count_if(all.begin(), all.end(), [&](const ISpring* s) {
        return (s->getFlags() & stateFlags) != 0 || s->isJoint() || s->isFluidNode();
    });
    expectObjects(*item, state.records().size(), std::size_t(flagged));
    // The entry of the unflagged springs has its label, as the legend shows it.
    const int empty = state.labels().find(QStringLiteral("NO STATE FLAG "));
    ASSERT_GE(empty, 0);
    EXPECT_FALSE(state.labels().getBool(empty));
    state.labels().setBool(empty, true);
    EXPECT_TRUE(item->needsRegeneration());
    item->regenerate();
    expectSomeObjects(*item, state.records().size(), all.size());
    EXPECT_EQ(item->processMouseOver(0).value(0).section(QLatin1Char(' '), 0, 2),
              QStringLiteral("ID = %1").arg(qint64(all.front()->getId())));
}

TEST(SpringLengthItem, PointsBetweenTheCutOffsColouredByLength) {
    runModel();
    auto item = createItem(plotitems::PlotItemSpringLength::kTypeName);
    auto& length = as<plotitems::PlotItemSpringLength>(item);
    std::vector<double> lengths;
    for (const ISpring* s : springs())
        lengths.push_back((lattice().getNodePosition(int(s->getNode1Index()), false) -
                           lattice().getNodePosition(int(s->getNode2Index()), false)).mag());
    const auto positive = std::count_if(lengths.begin(), lengths.end(), [](double l) { return l > 0.0; });
    const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
    expectSomeObjects(*item, length.records().size(), std::size_t(positive));
    EXPECT_EQ(item->displayItem().points().vertexCount(), int(positive));
    EXPECT_DOUBLE_EQ(length.contour().dataMinimum(), *shortest);
    EXPECT_DOUBLE_EQ(length.contour().dataMaximum(), *longest);
    EXPECT_EQ(item->processMouseOver(0).value(1), QStringLiteral("Length = %1").arg(double(float(lengths.front())), 0, 'g', -1));

    // Cut-offs exclude their own value.
    ASSERT_TRUE(item->attribute(QStringLiteral("Cutoff - Maximum"))->setValue(*longest));
    item->regenerate();
    EXPECT_EQ(length.records().size(),
              std::size_t(std::count_if(lengths.begin(), lengths.end(), [&](double l) { return l > 0.0 && l < *longest; })));

    runModel().useFieldUnits = true;
    ASSERT_TRUE(item->attribute(QStringLiteral("Cutoff - Maximum"))->setValue(std::numeric_limits<double>::max()));
    item->regenerate();
    EXPECT_NEAR(length.contour().dataMaximum(), *longest * 3.280839895013123, 1e-9);
    // Hovering a point shows its spring's end nodes, then its length, both in feet; a number
    // beyond the drawn points adds nothing to the frame's lines.
    const std::size_t first = std::size_t(std::find_if(lengths.begin(), lengths.end(), [](double l) { return l > 0.0; }) -
                                           lengths.begin());
    const kavoro::DVect end1 = lattice().getNodePosition(int(springs()[first]->getNode1Index()), true);
    const kavoro::DVect end2 = lattice().getNodePosition(int(springs()[first]->getNode2Index()), true);
    const auto sixDigits = [](double v) { return QString::number(double(float(v)), 'g', 6); };
    const QStringList hover = item->processMouseOver(0);
    ASSERT_GE(hover.size(), 2);
    EXPECT_EQ(hover[hover.size() - 2],
              QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)")
                  .arg(sixDigits(end1.x()), sixDigits(end1.y()), sixDigits(end1.z()), sixDigits(end2.x()),
                       sixDigits(end2.y()), sixDigits(end2.z())));
    EXPECT_EQ(hover.back(), QStringLiteral("Length = %1").arg(double(float(lengths[first] * 3.280839895013123)), 0, 'g', -1));
    EXPECT_EQ(item->processMouseOver(int(length.records().size())), item->processMouseOver(-1));
    runModel().useFieldUnits = false;
}

// The unbreakable springs of the running lattice, in spring order.
std::vector<const ISpring*> unbreakableSprings() {
    std::vector<const ISpring*> out;
    for (const ISpring* s : springs())
        if (s->isUnbreakable()) out.push_back(s);
    return out;
}

// The numbers in a text, in order.
std::vector<double> numbersIn(const QString& text) {
    std::vector<double> out;
    static const QRegularExpression number(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?"));
    for (auto it = number.globalMatch(text); it.hasNext();) out.push_back(it.next().captured().toDouble());
    return out;
}

// The dataset's unbreakable springs are the springs of the fluid joints its cased cluster took,
// inside it and on its surface, when the wellbore flow was set up.
TEST(UnbreakableSpringsItem, TheClusterDatasetsUnbreakableSpringsAreThoseOfTheClustersJoints) {
    runIntactClusterModel();
    const auto& clusters = lattice().getClusters();
    ASSERT_EQ(clusters.size(), 1u);
    std::set<const ISpring*> ofJoints;
    std::size_t inside = 0;
    for (const auto* list : {&clusters[0]->getSpringsInside(), &clusters[0]->getSpringsIntersecting()})
        for (const ISpring* s : *list)
            if (s->getFJoint() != nullptr && s->isJoint()) {
                ofJoints.insert(s);
                inside += list == &clusters[0]->getSpringsInside();
            }
    ASSERT_GE(inside, 3u) << "the cluster holds enough fluid joints";
    const std::vector<const ISpring*> unbreakable = unbreakableSprings();
    EXPECT_EQ(std::set<const ISpring*>(unbreakable.begin(), unbreakable.end()), ofJoints);
    EXPECT_LT(unbreakable.size(), springs().size() / 10) << "the rest of the block stays breakable";
}

// On the cluster whose fluid joints' springs the wellbore set-up made unbreakable: one disk of
// eight triangles at the middle of each of them, facing along the spring, its radius the
// spring's resolution, in the label's colour; positions and radii in feet with oil-field units.
TEST(UnbreakableSpringsItem, ADiskAtTheMiddleOfEachUnbreakableSpring) {
    runIntactClusterModel();
    const std::vector<const ISpring*> expected = unbreakableSprings();
    ASSERT_GE(expected.size(), 3u) << "the cluster's fluid joints give unbreakable springs";
    auto item = createItem(plotitems::PlotItemUnbreakableSprings::kTypeName);
    auto& unbreakable = as<plotitems::PlotItemUnbreakableSprings>(item);
    const QColor colour = unbreakable.labels().getColor(0);
    EXPECT_EQ(unbreakable.labels().text(0), QStringLiteral("Unbreakable springs"));
    constexpr int kSides = plotitems::PlotItemUnbreakableSprings::kSides;

    struct Units {
        bool field;
        double length;  // display unit per metre
    };
    for (const Units u : {Units{false, 1.0}, Units{true, 3.280839895013123}}) {
        SCOPED_TRACE(u.field);
        plotitemtest::UnitsSwitch units(u.field);
        item->regenerate();
        EXPECT_TRUE(unbreakable.error().isEmpty()) << "no unbreakable spring broke during the run";
        expectObjects(*item, unbreakable.records().size(), expected.size());
        const auto& triangles = item->displayItem().triangles();
        ASSERT_EQ(triangles.vertexCount(), int(expected.size()) * kSides * 3);
        EXPECT_EQ(item->displayItem().primitiveCount(), qint64(expected.size()) * kSides);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(k);
            const ISpring& s = *expected[k];
            const DVect p1 = lattice().getNodePosition(int(s.getNode1Index()), u.field);
            const DVect p2 = lattice().getNodePosition(int(s.getNode2Index()), u.field);
            const DVect centre = (p1 + p2) * 0.5;
            const DVect normal = (p2 - p1).unit();
            const double radius = lattice().getSpringResolution(s) * u.length;
            ASSERT_GT(radius, 0.0);
            const auto& r = unbreakable.records()[k];
            EXPECT_EQ(r.sequence, std::int64_t(k + 1));
            const float ends[] = {r.x1, r.y1, r.z1, r.x2, r.y2, r.z2};
            const double model[] = {p1.x(), p1.y(), p1.z(), p2.x(), p2.y(), p2.z()};
            for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(ends[i], float(model[i])) << i;
            EXPECT_LT((item->displayItem().pickPoints()[k] - centre).mag(), 1e-9 * radius);
            const double tolerance = 1e-5 * (1.0 + centre.mag());
            for (int v = 0; v < kSides * 3; ++v) {
                const std::size_t at = (k * kSides * 3 + std::size_t(v));
                const DVect p(triangles.xyz[3 * at], triangles.xyz[3 * at + 1], triangles.xyz[3 * at + 2]);
                if (v % 3 == 0) {
                    EXPECT_LT((p - centre).mag(), tolerance) << "each triangle starts at the centre";
                } else {
                    EXPECT_NEAR((p - centre).mag(), radius, tolerance) << "the rim lies at the spring's resolution";
                    EXPECT_NEAR((p - centre).dot(normal), 0.0, tolerance) << "the disk faces along the spring";
                }
                EXPECT_EQ(QColor(triangles.rgba[4 * at], triangles.rgba[4 * at + 1], triangles.rgba[4 * at + 2]),
                          QColor(colour.red(), colour.green(), colour.blue()));
            }
        }
        // The hover of the first disk names the spring's two ends.
        const auto sixDigits = [](double v) { return QString::number(double(float(v)), 'g', 6); };
    const QStringList hover = item->processMouseOver(0);
        ASSERT_FALSE(hover.isEmpty());
        ASSERT_TRUE(hover.last().startsWith(QStringLiteral("End1 ("))) << hover.last().toStdString();
        const std::vector<double> ends =
            numbersIn(QString(hover.last()).remove(QStringLiteral("End1")).remove(QStringLiteral("End2")));
        const DVect p1 = lattice().getNodePosition(int(expected[0]->getNode1Index()), u.field);
        const DVect p2 = lattice().getNodePosition(int(expected[0]->getNode2Index()), u.field);
        const double want[] = {p1.x(), p1.y(), p1.z(), p2.x(), p2.y(), p2.z()};
        ASSERT_EQ(ends.size(), 6u) << hover.last().toStdString();
        // Six significant digits of the 32-bit values.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(ends[i], want[i], 5e-6 * std::abs(want[i]) + 1e-6) << i;
        EXPECT_TRUE(item->processMouseOver(int(expected.size())).isEmpty());
    }

    // The legend shows the label in its colour.
    bool listed = false;
    for (const plotitemtest::CaptionLine& line : plotitemtest::caption(*item))
        if (line.text == QStringLiteral("Unbreakable springs")) listed = line.swatch == colour;
    EXPECT_TRUE(listed) << plotitemtest::captionTexts(*item).join(QLatin1Char('|')).toStdString();

    // The label switched off hides every disk.
    unbreakable.labels().setBool(0, false);
    item->regenerate();
    EXPECT_EQ(item->displayItem().primitiveCount(), 0);
    EXPECT_TRUE(unbreakable.records().empty());
}

// A broken spring that carries the unbreakable flag breaks the model's invariant: the drawing
// stops there, with the error in the caption, and keeps the disks drawn before it.
TEST(UnbreakableSpringsItem, ABrokenUnbreakableSpringStopsTheDrawingWithAnError) {
    runIntactClusterModel();
    const std::vector<const ISpring*> expected = unbreakableSprings();
    ASSERT_GE(expected.size(), 3u);
    const QString error = QStringLiteral("Error: detected a broken spring with 'SPRING_UNBREAKABLE'flag");
    for (const std::size_t broken : {std::size_t(0), std::size_t(2)}) {
        SCOPED_TRACE(broken);
        ISpring* spring = const_cast<ISpring*>(expected[broken]);
        spring->setBroken(true);
        auto item = createItem(plotitems::PlotItemUnbreakableSprings::kTypeName);
        spring->setBroken(false);
        auto& unbreakable = as<plotitems::PlotItemUnbreakableSprings>(item);
        EXPECT_EQ(unbreakable.error(), error);
        expectObjects(*item, unbreakable.records().size(), broken);
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(error));
        item->regenerate();
        EXPECT_TRUE(unbreakable.error().isEmpty());
        EXPECT_EQ(unbreakable.records().size(), expected.size());
    }
}

TEST(SpringModelItem, GroupsByTheModelEachSpringRuns) {
    const struct {
        bool plugin;
        const char* group;
    } cases[] = {{false, "Default Model"}, {true, "Counting"}};
    for (const auto& c : cases) {
        runModel(c.plugin);
        auto item = createItem(plotitems::PlotItemSpringModel::kTypeName);
        auto& model = as<plotitems::PlotItemSpringModel>(item);
        const auto all = springs();
        expectSomeObjects(*item, model.records().size(), all.size());
        ASSERT_EQ(model.labels().count(), 1);
        EXPECT_EQ(model.labels().text(0), QString::fromLatin1(c.group));
        EXPECT_EQ(item->processMouseOver(0), QStringList{QStringLiteral("Spring ID %1").arg(all.front()->getId() + 1)});
        model.labels().setBool(0, false);
        item->regenerate();
        EXPECT_TRUE(model.records().empty());
    }
}

TEST(UserDefinedModelItem, ContoursThePlugInVariableOfEverySpring) {
    // The rows of the item's settings: the variable's list only with the plug-in's names.
    const auto variableRow = [](didodave::PlotItem& item) -> QStringList {
        QWidget content;
        item.addControls(&content);
        auto* row = content.findChild<didodave::AttributeWidget*>(QStringLiteral("Variable Name"));
        if (row == nullptr) return {QStringLiteral("no row")};
        auto* list = row->findChild<QComboBox*>();
        if (list == nullptr) return {QStringLiteral("no list")};
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        return entries;
    };
    // Without a plug-in in the description nothing is drawn, and there is no variable to choose.
    runModel(false);
    auto bare = createItem(plotitems::PlotItemUDM::kTypeName);
    EXPECT_TRUE(as<plotitems::PlotItemUDM>(bare).records().empty());
    EXPECT_EQ(variableRow(*bare), QStringList{QStringLiteral("no row")});

    runModel(true);
    auto item = createItem(plotitems::PlotItemUDM::kTypeName);
    auto& udm = as<plotitems::PlotItemUDM>(item);
    // Empty names between commas are kept.
    EXPECT_EQ(udm.variableNames().values(), (QStringList{QStringLiteral("number"), QString(), QStringLiteral("third")}));
    EXPECT_EQ(variableRow(*item), (QStringList{QStringLiteral("number"), QString(), QStringLiteral("third")}));
    const struct {
        int index;
        double scale;  // the variable as a multiple of the data's creation number
    } cases[] = {{0, 1.0}, {1, 0.0}, {2, 1.0 / 3.0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(item->attribute(QStringLiteral("Variable Name"))->setValue(c.index));
        item->regenerate();
        double low = std::numeric_limits<double>::infinity(), high = -low;
        std::size_t count = 0;
        for (const ISpring* s : springs()) {
            if (s->getSpringModel() == nullptr) continue;
            const double v = *static_cast<const double*>(s->getSpringModelData()) * c.scale;
            low = std::min(low, v);
            high = std::max(high, v);
            ++count;
        }
        ASSERT_GT(count, 0u);
        expectObjects(*item, udm.records().size(), count);
        EXPECT_DOUBLE_EQ(udm.contour().dataMinimum(), low) << c.index;
        EXPECT_DOUBLE_EQ(udm.contour().dataMaximum(), high) << c.index;
    }
    // The value line comes first, with five significant digits.
    const double first = udm.records().front().value;
    EXPECT_EQ(item->processMouseOver(0).value(0), QStringLiteral("Value = %1").arg(first, 0, 'g', 5));
    // A range that leaves out everything but one value, bounds included.
    ASSERT_TRUE(item->attribute(QStringLiteral("Lower Limit"))->setValue(first));
    ASSERT_TRUE(item->attribute(QStringLiteral("Upper Limit"))->setValue(first));
    item->regenerate();
    EXPECT_EQ(udm.records().size(), 1u);
}

TEST(FieldItems, AnArrowPerNodeInTheDisplayedUnit) {
    runModel();
    const int nodes = drawnNodeCount();
    ASSERT_GT(nodes, 100);
    auto disp = createItem(plotitems::PlotItemsDisplacementField::kTypeName);
    auto vel = createItem(plotitems::PlotItemsVelocityField::kTypeName);
    expectObjects(*disp, as<plotitems::PlotItemsDisplacementField>(disp).records().size(), std::size_t(nodes));
    expectObjects(*vel, as<plotitems::PlotItemsVelocityField>(vel).records().size(), std::size_t(nodes));

    // The largest magnitudes, worked out from the nodes.
    double maxDisp = 0.0, maxVel = 0.0;
    int firstNode = -1;
    for (int i = 0; i < lattice().getNodeCount(); ++i) {
        const INode* n = lattice().getNode(i);
        if (n == nullptr || n->isExcavated() || n->isFlag31Set()) continue;
        if (firstNode < 0) firstNode = i;
        maxDisp = std::max(maxDisp, n->getDisplacement(false).mag());
        maxVel = std::max(maxVel, n->getVelocity(false).mag());
    }
    ASSERT_GT(maxDisp, 0.0);
    EXPECT_DOUBLE_EQ(as<plotitems::PlotItemsDisplacementField>(disp).contour().dataMaximum(), maxDisp);
    EXPECT_DOUBLE_EQ(as<plotitems::PlotItemsVelocityField>(vel).contour().dataMaximum(), maxVel);
    EXPECT_TRUE(disp->processMouseOver(0).value(0).startsWith(QStringLiteral("Node ID %1 Displacement ").arg(firstNode + 1)));

    // A threshold at the largest magnitude keeps it; just below, that arrow goes.
    ASSERT_TRUE(disp->attribute(QStringLiteral("Disp. mag. threshold "))->setValue(maxDisp));
    disp->regenerate();
    EXPECT_EQ(as<plotitems::PlotItemsDisplacementField>(disp).records().size(), std::size_t(nodes));
    ASSERT_TRUE(disp->attribute(QStringLiteral("Disp. mag. threshold "))->setValue(maxDisp * (1 - 1e-9)));
    disp->regenerate();
    EXPECT_LT(as<plotitems::PlotItemsDisplacementField>(disp).records().size(), std::size_t(nodes));

    // Oil-field units: displacements in inches, velocities in ft/s.
    runModel().useFieldUnits = true;
    ASSERT_TRUE(disp->attribute(QStringLiteral("Disp. mag. threshold "))->setValue(1e30));
    disp->regenerate();
    vel->regenerate();
    EXPECT_NEAR(as<plotitems::PlotItemsDisplacementField>(disp).contour().dataMaximum(), maxDisp * 39.37007874015748,
                1e-9 * maxDisp * 39.37);
    EXPECT_NEAR(as<plotitems::PlotItemsVelocityField>(vel).contour().dataMaximum(), maxVel * 3.28084, 1e-9 * maxVel * 3.3);
    runModel().useFieldUnits = false;

    // Each field's legend label names it, under a title of the user's too; its switch off, no
    // arrow is drawn and the legend no longer names it.
    for (didodave::PlotItem* item : {disp.get(), vel.get()}) {
        const QString name = item->displayName();
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(name)) << name.toStdString();
        item->setLabel(QStringLiteral("Arrows"));
        const QStringList titled = plotitemtest::captionTexts(*item);
        EXPECT_TRUE(titled.contains(QStringLiteral("Arrows")) && titled.contains(name)) << titled.join('|').toStdString();
        ASSERT_NE(item->attribute(name), nullptr) << name.toStdString();
        item->attribute(name)->setValue(false);
        item->regenerate();
        EXPECT_EQ(item->displayItem().pickPoints().size(), 0u) << name.toStdString();
        EXPECT_FALSE(plotitemtest::captionTexts(*item).contains(name)) << name.toStdString();
        item->attribute(name)->setValue(true);
        item->regenerate();
        EXPECT_EQ(item->displayItem().pickPoints().size(), std::size_t(nodes)) << name.toStdString();
    }
}

TEST(DisplacementContourItem, APointPerNodeValuedByTheChosenComponent) {
    runModel();
    auto item = createItem(plotitems::PlotItemsDisplacementContour::kTypeName);
    auto& contour = as<plotitems::PlotItemsDisplacementContour>(item);
    // Every node not excavated (cored-out nodes included), by component: magnitude, x, y, z.
    for (int component = 0; component < 4; ++component) {
        ASSERT_TRUE(item->attribute(QStringLiteral("Component"))->setValue(component));
        item->regenerate();
        double low = std::numeric_limits<double>::infinity(), high = -low;
        std::size_t count = 0;
        for (int i = 0; i < lattice().getNodeCount(); ++i) {
            const INode* n = lattice().getNode(i);
            if (n == nullptr || n->isExcavated()) continue;
            const DVect d = n->getDisplacement(false);
            const double v = component == 0 ? d.mag() : d[std::size_t(component - 1)];
            low = std::min(low, v);
            high = std::max(high, v);
            ++count;
        }
        expectSomeObjects(*item, contour.records().size(), count);
        EXPECT_DOUBLE_EQ(contour.contour().dataMinimum(), low) << component;
        EXPECT_DOUBLE_EQ(contour.contour().dataMaximum(), high) << component;
    }
    EXPECT_EQ(item->processMouseOver(0),
              (QStringList{QStringLiteral("Component: Z Direction"),
                           QStringLiteral("Value = %1").arg(double(contour.records().front().value), 0, 'e', 3)}));
}

TEST(DisplacementContourItem, EveryComponentSetAsksForAPictureAndTheThresholdOnlyAChange) {
    auto item = createItem(plotitems::PlotItemsDisplacementContour::kTypeName);
    auto& contour = as<plotitems::PlotItemsDisplacementContour>(item);
    QSignalSpy regenerations(item.get(), &didodave::PlotItem::regenerateRequired);
    QSignalSpy thresholds(&contour, &plotitems::PlotItemsDisplacementContour::displacementThresholdChanged);
    // Slot calls as a connection makes them, with the regenerations and threshold signals each asks for.
    const struct {
        const char* slot;
        QVariant value;
        int regenerations, thresholds;
    } cases[] = {{"setComponent", 0, 1, 0},          {"setComponent", 2, 1, 0},
                 {"setComponent", 2, 1, 0},          {"setDisplacementThreshold", 1e30, 0, 0},
                 {"setDisplacementThreshold", 5.0, 1, 1}, {"setDisplacementThreshold", 5.0, 0, 0}};
    for (const auto& c : cases) {
        regenerations.clear();
        thresholds.clear();
        const bool called = c.value.metaType().id() == QMetaType::Int
                                ? QMetaObject::invokeMethod(&contour, c.slot, Q_ARG(int, c.value.toInt()))
                                : QMetaObject::invokeMethod(&contour, c.slot, Q_ARG(double, c.value.toDouble()));
        ASSERT_TRUE(called) << c.slot;
        EXPECT_EQ(regenerations.size(), c.regenerations) << c.slot << " " << c.value.toString().toStdString();
        EXPECT_EQ(thresholds.size(), c.thresholds) << c.slot << " " << c.value.toString().toStdString();
    }
    EXPECT_EQ(item->attribute(QStringLiteral("Component"))->value().toInt(), 2);
    EXPECT_EQ(item->attribute(QStringLiteral("Disp. mag. threshold "))->value().toDouble(), 5.0);
}

TEST(BoxRange, ContainsItsFacesAndNothingWhenInverted) {
    plotitems::PlotItemsJintegral item;
    plotitems::AttRange& box = item.range();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(box.contains(DVect(1e12, -1e12, 0.0)));
    EXPECT_FALSE(box.contains(DVect(1.0000001e12, 0.0, 0.0)));
    box.setLower(DVect(0.0, 0.0, 0.0));
    box.setUpper(DVect(1.0, 2.0, 3.0));
    const struct {
        DVect p;
        bool inside;
    } cases[] = {{DVect(0.5, 1.0, 1.5), true}, {DVect(1.0, 2.0, 3.0), true},   {DVect(0.0, 0.0, 0.0), true},
                 {DVect(1.0, 2.0, 3.001), false}, {DVect(-1e-9, 1.0, 1.0), false}, {DVect(nan, 1.0, 1.0), false}};
    for (const auto& c : cases) EXPECT_EQ(box.contains(c.p), c.inside) << c.p.x() << "," << c.p.y() << "," << c.p.z();
    box.setLower(DVect(0.5, 0.0, 0.0));
    EXPECT_EQ(box.caption(), QStringList({"Range:   0.5,    0,    0", "to     1,    2,    3"}));
    box.setLower(DVect(2.0, 0.0, 0.0));
    EXPECT_FALSE(box.contains(DVect(1.5, 1.0, 1.0)));
}

// The user-defined model item draws each point through its coordinate map (the example runs
// run no plug-in, so the common table of mapped items cannot show it).
TEST(UserDefinedModelItem, PointsPassThroughTheCoordinateMap) {
    runModel(true);
    auto item = createItem(plotitems::PlotItemUDM::kTypeName);
    const std::vector<DVect> before = item->displayItem().pickPoints();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(item->attribute(QStringLiteral("Map Scale"))->setValue(QVariant::fromValue(DVect(2.0, 1.0, 0.5))));
    ASSERT_TRUE(item->attribute(QStringLiteral("Map Offset"))->setValue(QVariant::fromValue(DVect(0.0, 7.0, 0.0))));
    item->regenerate();
    const std::vector<DVect>& after = item->displayItem().pickPoints();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].x(), before[i].x() * 2.0, 1e-9 * (1.0 + std::abs(before[i].x())));
        EXPECT_NEAR(after[i].y(), before[i].y() + 7.0, 1e-9 * (1.0 + std::abs(before[i].y())));
        EXPECT_NEAR(after[i].z(), before[i].z() * 0.5, 1e-9 * (1.0 + std::abs(before[i].z())));
    }
}

TEST(JIntegralItem, EvaluatesOnRefreshOnly) {
    runModel(false, true);
    auto item = createItem(plotitems::PlotItemsJintegral::kTypeName);
    auto& j = as<plotitems::PlotItemsJintegral>(item);
    // A fresh item (radius 0) stays empty on "Refresh".
    j.refreshPlot();
    item->regenerate();
    EXPECT_TRUE(j.records().empty());

    // The springs the test expects: intact, joint-free, in tension, inside the lowest quarter
    // of x (the box keeps the evaluation short).
    const double radius = 1.0;
    double lowX = std::numeric_limits<double>::infinity(), highX = -lowX;
    for (int i = 0; i < lattice().getNodeCount(); ++i) {
        lowX = std::min(lowX, lattice().getNodePosition(i, false).x());
        highX = std::max(highX, lattice().getNodePosition(i, false).x());
    }
    const double middle = lowX + 0.25 * (highX - lowX);
    j.range().setUpper(DVect(middle, 1e12, 1e12));
    ASSERT_TRUE(item->attribute(QStringLiteral("Radius(meters)"))->setValue(radius));
    EXPECT_FALSE(item->needsRegeneration()) << "a setting alone does not evaluate";
    j.refreshPlot();
    item->regenerate();
    std::size_t expected = 0, candidates = 0;
    for (const ISpring* s : springs()) {
        if (s->isBroken() || s->isJoint()) continue;
        const DVect p1 = lattice().getNodePosition(int(s->getNode1Index()), false);
        const DVect p2 = lattice().getNodePosition(int(s->getNode2Index()), false);
        if (p1.x() > middle || p2.x() > middle) continue;
        const double f = (p1 - p2).unit().dot(s->getForce(false));
        if (!(f > 0.0)) continue;
        ++candidates;
        auto& mutableLattice = *kernel().getGlobal()->L();
        if (mutableLattice.computeJIntegral(f, *s, radius) > 0.0) ++expected;
    }
    ASSERT_GT(candidates, 0u);
    ASSERT_GT(expected, 0u);
    expectObjects(*item, j.records().size(), expected);
    EXPECT_TRUE(item->processMouseOver(0).value(1).startsWith(QStringLiteral("JIntegral = ")));

    // A radius of 0 keeps the last evaluation.
    const std::size_t before = j.records().size();
    ASSERT_TRUE(item->attribute(QStringLiteral("Radius(meters)"))->setValue(0.0));
    j.refreshPlot();
    item->regenerate();
    EXPECT_EQ(j.records().size(), before);
}

TEST(StressTensorItem, PrincipalStressesOfEveryZoneInTheWindow) {
    runModel();
    auto item = createItem(plotitems::PlotItemStressTensor::kTypeName);
    auto& tensor = as<plotitems::PlotItemStressTensor>(item);
    // The principal values of every zone, from the zones' own stress records.
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel().facade());
    ASSERT_NE(view.exportGrid, nullptr);
    std::vector<double> values;
    for (int i = 0; i < view.exportGrid->getZoneCount(); ++i) {
        auto* zone = dynamic_cast<voduzavavedur::IZoneExport*>(view.exportGrid->getZone(i));
        const double* s = zone->getStressTensor(view.lattice, false)->getSecondTensor();
        const DVect v = kavoro::SymTensor(s[0], s[1], s[2], s[3], s[4], s[5]).getEigenInfo(nullptr);
        values.insert(values.end(), {v.x(), v.y(), v.z()});
    }
    ASSERT_FALSE(values.empty());
    item->regenerate();
    expectObjects(*item, tensor.records().size(), values.size());
    double largest = 0.0;
    for (double v : values) largest = std::max(largest, std::abs(v));
    EXPECT_NEAR(tensor.contour().dataMaximum(), largest, 1e-9 * largest);
    EXPECT_EQ(tensor.records().front().number, 2u);
    EXPECT_EQ(item->processMouseOver(0), QStringList{QStringLiteral("Stress:  %1").arg(double(float(values[0])), 0, 'e', 3)});

    // Sigma2 off: two segments a zone; a window above every magnitude: none.
    ASSERT_TRUE(item->attribute(QStringLiteral("Sigma2"))->setValue(false));
    item->regenerate();
    EXPECT_EQ(tensor.records().size(), values.size() / 3 * 2);
    ASSERT_TRUE(item->attribute(QStringLiteral("Minimum"))->setValue(largest * 2));
    item->regenerate();
    EXPECT_TRUE(tensor.records().empty());

    // Oil-field units: psi.
    ASSERT_TRUE(item->attribute(QStringLiteral("Minimum"))->setValue(-1e30));
    runModel().useFieldUnits = true;
    item->regenerate();
    EXPECT_NEAR(tensor.contour().dataMaximum(), largest / 6894.757293168361, 1e-9 * largest);
    runModel().useFieldUnits = false;
}

TEST(StressTensorItem, LongestSegmentReachesItsZonesFaceWhateverTheStressUnit) {
    runModel();
    auto item = createItem(plotitems::PlotItemStressTensor::kTypeName);
    auto& tensor = as<plotitems::PlotItemStressTensor>(item);
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel().facade());
    ASSERT_NE(view.exportGrid, nullptr);
    // The shortest edge of the export grid's zones (m).
    double edge = std::numeric_limits<double>::infinity();
    for (int i = 0; i < view.exportGrid->getZoneCount(); ++i) {
        const DVect size = view.exportGrid->getZone(i)->getExtent().size();
        edge = std::min({edge, size.x(), size.y(), size.z()});
    }
    ASSERT_TRUE(std::isfinite(edge));
    // The drawn segments' lengths, from the display's own lines.
    const auto longestDrawn = [&item] {
        const auto& xyz = item->displayItem().lines().xyz;
        double longest = 0.0;
        for (std::size_t k = 0; k + 5 < xyz.size(); k += 6)
            longest = std::max(longest, double(std::hypot(xyz[k + 3] - xyz[k], xyz[k + 4] - xyz[k + 1],
                                                          xyz[k + 5] - xyz[k + 2])));
        return longest;
    };
    struct Case {
        bool field;
        double lengthFactor;
    };
    for (const Case c : {Case{false, 1.0}, Case{true, 3.280839895013123}}) {
        SCOPED_TRACE(c.field);
        runModel().useFieldUnits = c.field;
        item->regenerate();
        ASSERT_FALSE(tensor.records().empty());
        // Half a zone edge in the display unit, however large the stresses are in Pa or psi.
        EXPECT_NEAR(longestDrawn(), 0.5 * edge * c.lengthFactor, 1e-4 * edge * c.lengthFactor);
    }
    runModel().useFieldUnits = false;
    // A set scale is the drawn length per unit of stress.
    ASSERT_TRUE(item->attribute(QStringLiteral("Segment scale"))->setValue(1e-9));
    item->regenerate();
    EXPECT_NEAR(longestDrawn(), 1e-9 * tensor.contour().dataMaximum(), 1e-4 * 1e-9 * tensor.contour().dataMaximum());
}

TEST(FixityItem, EveryNodeUnderItsFixityLabel) {
    runModel();
    auto item = createItem(plotitems::PlotItemsFixity::kTypeName);
    auto& fixity = as<plotitems::PlotItemsFixity>(item);
    int nodes = 0, free = 0;
    for (int i = 0; i < lattice().getNodeCount(); ++i)
        if (const INode* n = lattice().getNode(i)) {
            ++nodes;
            if ((n->getFlags() & 0x70000) == 0) ++free;
        }
    expectSomeObjects(*item, fixity.records().size(), std::size_t(nodes));
    EXPECT_EQ(std::count(fixity.records().begin(), fixity.records().end(), QStringLiteral("___")), free);
    // Free nodes hidden: only the fixed ones stay.
    fixity.labels().setBool(fixity.labels().find(QStringLiteral("___")), false);
    item->regenerate();
    EXPECT_EQ(fixity.records().size(), std::size_t(nodes - free));
}

// Moves the description to the unit system as the set-up page's unit switch does: its tables,
// its page values and its flag.
void switchUnits(voduzavavedur::ModelData& model, bool fieldUnits) {
    if (model.useFieldUnits == fieldUnits) return;
    model.convertTables(fieldUnits);
    model.convertPageValues(fieldUnits);
    model.useFieldUnits = fieldUnits;
}

TEST(MaterialPropertyItem, EveryNodeValuedByItsRockProperty) {
    voduzavavedur::ModelData& model = runModel();
    auto item = createItem(plotitems::PlotItemMaterialProp::kTypeName);
    auto& prop = as<plotitems::PlotItemMaterialProp>(item);
    int nodes = 0;
    for (int i = 0; i < lattice().getNodeCount(); ++i)
        if (lattice().getNode(i) != nullptr) ++nodes;
    // The small cube's granite: E 1e10 Pa, toughness 1e9, tensile strength 5e6 Pa, UCS 200 MPa,
    // density 2500 kg/m3.
    // In oil-field units the same quantities in psi, psi*in^0.5, psi and lb/ft^3, whatever
    // units the description's rock table was switched to.
    const double expected[] = {1.0e10, 1.0e9, 5.0e6, 200.0, 2500.0};
    const double field[] = {1.0e10 * 1.450377438972831e-4, 1.0e9 * 0.0009100477437, 5.0e6 * 1.450377438972831e-4,
                            200.0e6 * 1.450377438972831e-4, 2500.0 * 0.062427961};
    for (const bool oilField : {false, true}) {
        switchUnits(model, oilField);
        for (int property = 0; property < 5; ++property) {
            ASSERT_TRUE(item->attribute(QStringLiteral("Property Name"))->setValue(property));
            item->regenerate();
            expectSomeObjects(*item, prop.records().size(), std::size_t(nodes));
            const double value = oilField ? field[property] : expected[property];
            EXPECT_NEAR(prop.contour().dataMinimum(), value, 1e-12 * value) << property << " field " << oilField;
            EXPECT_NEAR(prop.contour().dataMaximum(), value, 1e-12 * value) << property << " field " << oilField;
        }
    }
    switchUnits(model, false);
    EXPECT_DOUBLE_EQ(model.rockProperties.begin()->second.ucs, 200.0);
    ASSERT_TRUE(item->attribute(QStringLiteral("Property Name"))->setValue(int(plotitems::PlotItemMaterialProp::Ucs)));
    item->regenerate();
    EXPECT_EQ(item->processMouseOver(0),
              QStringList{QStringLiteral("Node Index = %1, UCS 2.000e+02").arg(prop.records().front().node)});
    EXPECT_EQ(plotitems::PlotItemMaterialProp::captionTexts(false).value(4), QStringLiteral(" Density (kg/m^3)"));
}

TEST(MaterialSpatialVariabilityItem, EverySpringValuedByItsMaterialsAndFactor) {
    voduzavavedur::ModelData& model = runModel();
    auto item = createItem(plotitems::PlotItemMaterialSpacialVar::kTypeName);
    auto& var = as<plotitems::PlotItemMaterialSpacialVar>(item);
    // The small cube's granite on both ends: E 1e10 Pa, toughness 1e9, tensile strength 5e6 Pa,
    // UCS 200 MPa (the two ends' sum over 2.8), each times the spring's own factor.
    const struct {
        double base;
        double (ISpring::*factor)() const;
    } cases[] = {{1.0e10, &ISpring::getYoungsModulusFactor},
                 {1.0e9, &ISpring::getFractureToughnessFactor},
                 {5.0e6, &ISpring::getTensileStrengthFactor},
                 {400.0 / 2.8, &ISpring::getUcsFactor}};
    const auto all = springs();
    for (int property = 0; property < 4; ++property) {
        ASSERT_TRUE(item->attribute(QStringLiteral("Property Name"))->setValue(property));
        item->regenerate();
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const ISpring* s : all) {
            const double v = cases[property].base * (s->*cases[property].factor)();
            low = std::min(low, v);
            high = std::max(high, v);
        }
        expectSomeObjects(*item, var.records().size(), all.size());
        EXPECT_NEAR(var.contour().dataMinimum(), low, 1e-9 * high) << property;
        EXPECT_NEAR(var.contour().dataMaximum(), high, 1e-9 * high) << property;
    }
    EXPECT_TRUE(item->processMouseOver(0).value(0).startsWith(
        QStringLiteral("Spring ID = %1, UCS ").arg(qint64(all.front()->getId()))));
    // In oil-field units, with the description moved there as the unit switch moves it, the UCS
    // of each spring is shown in psi.
    switchUnits(model, true);
    item->regenerate();
    switchUnits(model, false);
    double highest = 0.0;
    for (const ISpring* s : all) highest = std::max(highest, 400.0 / 2.8 * s->getUcsFactor());
    EXPECT_NEAR(var.contour().dataMaximum(), highest * 1.0e6 * 1.450377438972831e-4, 1e-9 * highest * 145.0);
}

TEST(MaterialItem, EveryNodeUnderItsMaterialName) {
    runModel();
    auto item = createItem(plotitems::PlotItemsMaterial::kTypeName);
    auto& material = as<plotitems::PlotItemsMaterial>(item);
    int nodes = 0;
    for (int i = 0; i < lattice().getNodeCount(); ++i)
        if (lattice().getNode(i) != nullptr) ++nodes;
    expectSomeObjects(*item, material.records().size(), std::size_t(nodes));
    ASSERT_GE(material.labels().find(QStringLiteral("Granite")), 0);
    EXPECT_EQ(item->processMouseOver(0), QStringList{QStringLiteral("Index = %1 - Granite").arg(material.records().front().node)});
    // Plain nodes switched off: a cube without seams or excavation shows nothing.
    ASSERT_TRUE(item->attribute(QStringLiteral("Plot Material"))->setValue(false));
    item->regenerate();
    EXPECT_TRUE(material.records().empty());
}

class LatticeItemPages : public plotitemtest::PlotItemTest {};

// Two items the example runs leave nothing to show (no spring-model plug-in; no J-integral
// until "Refresh") on the small cube, each alone on a page: each picture shows the item (not a
// blank page).
TEST_F(LatticeItemPages, ScreenshotsOfTheUserModelAndJIntegral) {
    runModel(true, true);  // every spring runs the tests' plug-in; the in-situ stresses pull
    struct Case {
        const char* type;
        const char* image;
    };
    for (const Case& c : {Case{plotitems::PlotItemUDM::kTypeName, "plotitem-user-defined-model-page"},
                          Case{plotitems::PlotItemsJintegral::kTypeName, "plotitem-j-integral-page"}}) {
        SCOPED_TRACE(c.type);
        didodave::PlotItem* item = add(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        item->setLabel(item->displayName());
        if (auto* j = dynamic_cast<plotitems::PlotItemsJintegral*>(item)) {
            ASSERT_TRUE(item->attribute(QStringLiteral("Radius(meters)"))->setValue(1.0));
            j->refreshPlot();
        }
        plotitemtest::regenerate(*item);
        EXPECT_GT(item->displayItem().primitiveCount(), 0);
        plotitemtest::lookAtItems(*page);
        const QImage image = plotitemtest::render(*page, QSize(400, 300));
        // Something other than the background is drawn in the middle of the view.
        int drawn = 0;
        const QRgb background = image.pixel(2, 2);
        for (int y = 100; y < 200; ++y)
            for (int x = 150; x < 250; ++x) drawn += image.pixel(x, y) != background;
        EXPECT_GT(drawn, 50);
        EXPECT_TRUE(plotitemtest::shoot(*page, QString::fromLatin1(c.image)));
        page->removePlotItem(item);
    }
}

// The unbreakable springs of the cluster on a page of their own: the picture shows the disks
// in the label's colour.
TEST_F(LatticeItemPages, ScreenshotOfTheUnbreakableSprings) {
    runIntactClusterModel();
    auto* item = addAs<plotitems::PlotItemUnbreakableSprings>(
        QString::fromLatin1(plotitems::PlotItemUnbreakableSprings::kTypeName));
    ASSERT_NE(item, nullptr);
    item->setLabel(item->displayName());
    // A colour no other part of the page uses.
    item->labels().setColor(0, QColor(255, 0, 255));
    plotitemtest::regenerate(*item);
    ASSERT_GE(item->records().size(), 3u);
    plotitemtest::lookAtItems(*page);
    const QImage image = plotitemtest::render(*page, QSize(400, 300));
    // Magenta-ish pixels (the disks, lit from any side) in the view; the legend's swatch alone
    // is a few dozen.
    int disks = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            disks += c.red() > 60 && c.blue() > 60 && c.green() < c.red() / 2 && c.green() < c.blue() / 2;
        }
    EXPECT_GT(disks, 400);
    EXPECT_TRUE(plotitemtest::shoot(*page, QStringLiteral("plotitem-unbreakable-springs-page")));
}

// The item written into a plot file and read back on another page keeps its label's colour and
// switch and draws the same disks.
TEST_F(LatticeItemPages, UnbreakableSpringsTravelThroughAPlotFile) {
    runIntactClusterModel();
    auto* item = addAs<plotitems::PlotItemUnbreakableSprings>(QStringLiteral("unbreakablesprings"));
    ASSERT_NE(item, nullptr);
    item->labels().setColor(0, QColor(10, 200, 30));
    plotitemtest::regenerate(*item);
    const auto drawn = item->records();
    ASSERT_GE(drawn.size(), 3u);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("unbreakable.plt"));
    ASSERT_TRUE(page->writePlotFile(file));

    didodave::PlotPage* other = module->createPlotPage(0, QString(), false);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->readPlotFile(file)) << fraxotest::dialogs().transcript().toStdString();
    ASSERT_EQ(other->plotItems().size(), 1);
    auto* read = dynamic_cast<plotitems::PlotItemUnbreakableSprings*>(other->plotItems().first());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->labels().count(), 1);
    EXPECT_EQ(read->labels().text(0), QStringLiteral("Unbreakable springs"));
    EXPECT_EQ(read->labels().getColor(0), QColor(10, 200, 30));
    EXPECT_TRUE(read->labels().getBool(0));
    plotitemtest::regenerate(*read);
    ASSERT_EQ(read->records().size(), drawn.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        EXPECT_EQ(read->records()[k].sequence, drawn[k].sequence);
        EXPECT_EQ(read->records()[k].x1, drawn[k].x1);
        EXPECT_EQ(read->records()[k].z2, drawn[k].z2);
    }
    EXPECT_EQ(read->displayItem().triangles().rgba, item->displayItem().triangles().rgba);

    // The label switched off travels too: the read item draws nothing.
    item->labels().setBool(0, false);
    ASSERT_TRUE(page->writePlotFile(file));
    ASSERT_TRUE(other->readPlotFile(file));
    ASSERT_EQ(other->plotItems().size(), 1);
    plotitemtest::regenerate(*other->plotItems().first());
    EXPECT_EQ(other->plotItems().first()->displayItem().primitiveCount(), 0);
}

// A J-integral item opened from a plot file evaluates with the radius it was saved with as soon
// as its page builds it, without "Refresh"; so does the item after a movie frame has the page
// build every item again.
TEST_F(LatticeItemPages, JIntegralEvaluatesWhenThePageBuildsIt) {
    runModel(false, true);
    auto* item = addAs<plotitems::PlotItemsJintegral>(QStringLiteral("jintegral"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->attribute(QStringLiteral("Radius(meters)"))->setValue(1.0));
    item->refreshPlot();
    plotitemtest::regenerate(*item);
    const std::size_t marked = item->records().size();
    ASSERT_GT(marked, 0u);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("jintegral.plt"));
    ASSERT_TRUE(page->writePlotFile(file));

    didodave::PlotPage* other = module->createPlotPage(0, QString(), false);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->readPlotFile(file)) << fraxotest::dialogs().transcript().toStdString();
    ASSERT_EQ(other->plotItems().size(), 1);
    auto* read = dynamic_cast<plotitems::PlotItemsJintegral*>(other->plotItems().first());
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->needsRegeneration());
    read->regenerateIfNeeded();
    EXPECT_EQ(read->records().size(), marked);

    // A cut-off above every value waits for a build; the page's next movie frame builds it.
    ASSERT_TRUE(read->attribute(QStringLiteral("Cutoff - Minimun"))->setValue(1e300));
    EXPECT_FALSE(read->needsRegeneration());
    ASSERT_TRUE(other->createMovieImage(dir.path(), QSize(64, 48)));
    EXPECT_TRUE(read->records().empty());
    // The frame lands in the folder named, though its name has no closing separator.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);
}

// Selected in the control panel, the J-integral shows "Refresh", its radius and cut-offs, then
// its box under "Range", whose two corner rows are there once; a corner typed there moves the box.
TEST_F(LatticeItemPages, JIntegralRowsHoldTheBoxCornersUnderRange) {
    auto* item = addAs<plotitems::PlotItemsJintegral>(QStringLiteral("jintegral"));
    ASSERT_NE(item, nullptr);
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    didodave::PlotItemList* list = panel->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    list->selectObject(item);
    QCoreApplication::processEvents();

    auto* range = panel->findChild<didodave::AttributeWidget*>(QStringLiteral("Range"));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->title(), QStringLiteral("Range"));
    EXPECT_TRUE(range->isOpen());
    QStringList rows;
    for (int i = 0; i < range->getNumberOfContentItems(); ++i) rows << range->getContentItem(i)->objectName();
    EXPECT_EQ(rows, QStringList({"Lower Bound", "Upper Bound"}));
    for (const QString& name : rows) EXPECT_EQ(panel->findChildren<didodave::AttributeWidget*>(name).size(), 1) << name.toStdString();
    // "Range" follows the cut-offs.
    QStringList order;
    for (auto* row : panel->findChildren<didodave::AttributeWidget*>())
        if (row->parentWidget() == range->parentWidget()) order << row->objectName();
    const qsizetype maximum = order.indexOf(QStringLiteral("Cutoff - Maximum"));
    ASSERT_GE(maximum, 0) << order.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(order.indexOf(QStringLiteral("Range")), maximum + 1) << order.join(QLatin1Char('|')).toStdString();

    auto* lower = panel->findChild<didodave::AttributeWidget*>(QStringLiteral("Lower Bound"));
    ASSERT_NE(lower, nullptr);
    auto* edit = lower->findChild<didodave::DVectEdit*>();
    ASSERT_NE(edit, nullptr);
    fraxotest::typeInto(edit->field(0), QStringLiteral("2.5"));
    QTest::keyClick(edit->field(0), Qt::Key_Return);
    EXPECT_EQ(item->range().lower().x(), 2.5);
}

// Selected in the control panel, the item shows its component switches under "Components" and
// its magnitude window under "Range Values"; a click on Sigma2's box and a minimum typed into
// the window's field change what it draws.
TEST_F(LatticeItemPages, StressTensorRowsGroupTheComponentsAndTheRangeValues) {
    runModel();
    auto* tensor = addAs<plotitems::PlotItemStressTensor>(QString::fromLatin1(plotitems::PlotItemStressTensor::kTypeName));
    ASSERT_NE(tensor, nullptr);
    plotitemtest::regenerate(*tensor);
    const std::size_t all = tensor->records().size();
    ASSERT_GT(all, 0u);
    ASSERT_EQ(all % 3, 0u);
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    didodave::PlotItemList* list = panel->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    list->selectObject(tensor);
    QCoreApplication::processEvents();

    struct Group {
        const char* title;
        QStringList rows;
    };
    for (const Group& g : {Group{"Components", {"Sigma1", "Sigma2", "Sigma3"}}, Group{"Range Values", {"Maximum", "Minimum"}}}) {
        auto* group = panel->findChild<didodave::AttributeWidget*>(QString::fromLatin1(g.title));
        ASSERT_NE(group, nullptr) << g.title;
        EXPECT_EQ(group->title(), QString::fromLatin1(g.title));
        EXPECT_TRUE(group->isOpen());
        QStringList rows;
        for (int i = 0; i < group->getNumberOfContentItems(); ++i) rows << group->getContentItem(i)->objectName();
        EXPECT_EQ(rows, g.rows) << g.title;
        // Each switch and field has one row only: none is repeated outside its group.
        for (const QString& name : g.rows)
            EXPECT_EQ(panel->findChildren<didodave::AttributeWidget*>(name).size(), 1) << name.toStdString();
    }

    auto* sigma2 = panel->findChild<didodave::AttributeWidget*>(QStringLiteral("Sigma2"));
    ASSERT_NE(sigma2, nullptr);
    QCheckBox* box = sigma2->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(tensor->attribute(QStringLiteral("Sigma2"))->toBool());
    plotitemtest::regenerate(*tensor);
    EXPECT_EQ(tensor->records().size(), all / 3 * 2);

    auto* minimum = panel->findChild<didodave::AttributeWidget*>(QStringLiteral("Minimum"));
    ASSERT_NE(minimum, nullptr);
    auto* field = minimum->findChild<didodave::DoubleEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("1e300"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tensor->attribute(QStringLiteral("Minimum"))->toDouble(), 1e300);
    plotitemtest::regenerate(*tensor);
    EXPECT_TRUE(tensor->records().empty());
}


// Every line of the legend lies inside its box, measured with the font it is written in: the
// spring count, the scale box's exponent, a clip box's long name and both customer titles at
// the foot, docked at the left of a small and a larger page and floating in a short box.
TEST_F(LatticeItemPages, LegendBoxHoldsEveryLineInTheFontItIsWrittenIn) {
    runModel();
    auto* state = addAs<plotitems::PlotItemSpringState>(QString::fromLatin1(plotitems::PlotItemSpringState::kTypeName));
    ASSERT_NE(state, nullptr);
    state->setLabel(state->displayName());
    // Every spring shown, as in the screenshots: the count then has its most digits.
    state->labels().setBool(state->labels().find(QLatin1String(plotitems::PlotItemSpringState::kNoStateLabel)), true);
    plotitemtest::regenerate(*state);
    ASSERT_FALSE(state->records().empty());
    didodave::PlotItem* scale = add(QString::fromLatin1(didodave::PlotItemScaleBox::kTypeName));
    ASSERT_NE(scale, nullptr);
    scale->setLabel(scale->displayName());
    plotitemtest::regenerate(*scale);
    didodave::ClipBox* box = module->addClipBox();
    ASSERT_NE(box, nullptr);
    box->setName(QStringLiteral("Perforation cluster near the heel"));
    plotitemtest::lookAtItems(*page);

    didodave::GuiSettings* settings = didodave::GuiSettings::global_;
    ASSERT_NE(settings, nullptr);
    const QString title1 = settings->getCustomerTitle1(), title2 = settings->getCustomerTitle2();
    settings->setCustomerTitle1(QStringLiteral("Customer One"));
    settings->setCustomerTitle2(QStringLiteral("Well 7B, stage 12 of 40"));
    page->legend()->setCustomerTitles(settings->getCustomerTitle1(), settings->getCustomerTitle2());

    struct Case {
        const char* name;
        int placement, width, height;
        QSize window;
    };
    const Case cases[] = {
        {"left column of a small page", didodave::Legend::Left, 25, 50, QSize(560, 420)},
        {"left column of a larger page", didodave::Legend::Left, 25, 50, QSize(900, 640)},
        {"short floating box", didodave::Legend::Floating, 25, 8, QSize(800, 600)},
    };
    const QString springs = QStringLiteral("Number of springs: %L1").arg(qulonglong(state->records().size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        didodave::Legend* legend = page->legend();
        legend->setShow(true);
        legend->setPlacement(c.placement);
        legend->setHeight(c.height);
        legend->setWidth(c.width);
        legend->setX(10);
        legend->setY(60);
        const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("legend.svg"));
        ASSERT_TRUE(page->writeSVG(c.window, file));
        const QRect frame = legend->box();
        ASSERT_TRUE(QRect(QPoint(0, 0), c.window).contains(frame)) << frame.x() << "," << frame.y() << " "
                                                                  << frame.width() << "x" << frame.height();
        // The legend's lines are those drawn with the painter moved to its box.
        QStringList seen;
        for (const SvgText& t : svgTexts(file)) {
            if (t.group != QPointF(frame.topLeft())) continue;
            seen << t.text;
            const QFontMetricsF m(t.font);
            EXPECT_GE(t.at.x(), frame.left()) << t.text.toStdString();
            EXPECT_LE(t.at.x() + m.horizontalAdvance(t.text), frame.right() + 1.0) << t.text.toStdString();
            EXPECT_LE(t.at.y() + m.descent(), frame.bottom() + 1.0) << t.text.toStdString();
        }
        // The customer titles as they are wrapped to the legend's width.
        QStringList expectedLines{springs, QStringLiteral("Perforation cluster near the heel"),
                                  QStringLiteral("Exponent multiplier = ")};
        expectedLines << legend->customerLines();
        EXPECT_EQ(legend->customerLines().join(QLatin1Char(' ')), QStringLiteral("Customer One Well 7B, stage 12 of 40"));
        for (const QString& expected : expectedLines)
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const QString& s) { return s.startsWith(expected); }))
                << expected.toStdString() << " is not in the legend: " << seen.join(QStringLiteral(" | ")).toStdString();
    }
    settings->setCustomerTitle1(title1);
    settings->setCustomerTitle2(title2);
}

}  // namespace latticeitems_test
