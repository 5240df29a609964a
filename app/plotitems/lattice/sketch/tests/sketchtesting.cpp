/*
 * Builds the state a sketch test needs and reads back what the sketch drew from it. A test fills a
 * description with loadDataset or fillLarge and hands it to the shared kernel through sketchOf or
 * UseDescription, and the regenerated item is then inspected through its polygons. The kernel's
 * description and the installed dialog service are global state, so whatever replaces one keeps
 * the previous pointer and puts it back.
 */
#include "sketchtesting.h"

#include "studies/batchsimulation.h"
#include "datafile/datafileload.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QBuffer>
#include <QDataStream>

#include <algorithm>

namespace sketchtest {

using kavoro::DVect;

UseDescription::UseDescription(const voduzavavedur::ModelData* model) {
    // The previous pointer must be read before it is replaced. Nested scopes therefore unwind
    // correctly as long as they end in reverse order.
    voduzavavedur::Kernel& k = plotitemtest::kernel();
    saved_ = const_cast<voduzavavedur::ModelData*>(k.modelData());
    k.setModelData(const_cast<voduzavavedur::ModelData*>(model));
}

UseDescription::~UseDescription() { plotitemtest::kernel().setModelData(saved_); }

void SketchTest::SetUp() {
    PlotItemTest::SetUp();
    saved_ = const_cast<voduzavavedur::ModelData*>(plotitemtest::kernel().modelData());
}

void SketchTest::TearDown() {
    plotitemtest::kernel().setModelData(saved_);
    PlotItemTest::TearDown();
}

plotitems::PlotItemSketchModel* SketchTest::addSketch() {
    return addAs<plotitems::PlotItemSketchModel>(QStringLiteral("sketch"));
}

plotitems::PlotItemSketchModel* SketchTest::sketchOf(const voduzavavedur::ModelData& model) {
    // The description has to be in place before the regeneration below, because the item reads it
    // through the kernel.
    plotitemtest::kernel().setModelData(const_cast<voduzavavedur::ModelData*>(&model));
    plotitems::PlotItemSketchModel* item = addSketch();
    if (item != nullptr) plotitemtest::regenerate(*item);
    return item;
}

std::vector<int> polygonsWithEntry(const plotitems::PlotItemSketchModel& item, int entry) {
    std::vector<int> out;
    const SketchShapes& s = item.shapes();
    for (int p = 0; p < s.polygonCount(); ++p)
        if (s.entry(p) == entry) out.push_back(p);
    return out;
}

std::vector<int> polygonsOf(const plotitems::PlotItemSketchModel& item, const QString& name) {
    const int entry = item.legendList().find(name);
    // A missing name gives a negative index. Searching with it could match polygons that are
    // themselves tagged -1, so the result is empty instead.
    return entry < 0 ? std::vector<int>() : polygonsWithEntry(item, entry);
}

Box boxOf(const plotitems::PlotItemSketchModel& item, const std::vector<int>& polygons) {
    // With no polygons the box stays inverted, lo at 1e300 and hi at -1e300.
    Box b;
    for (int p : polygons)
        for (const DVect& v : item.shapes().polygon(p))
            for (std::size_t i = 0; i < 3; ++i) {
                b.lo[i] = std::min(b.lo[i], v[i]);
                b.hi[i] = std::max(b.hi[i], v[i]);
            }
    return b;
}

QByteArray saved(const plotitems::PlotItemSketchModel& item) { return plotitemtest::itemBytes(item); }

void restoreInto(plotitems::PlotItemSketchModel& item, const QByteArray& bytes) {
    // QBuffer needs a non-const array, and this copy must outlive the buffer and stream that read
    // from it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    item.restore(stream);
}

void loadDataset(const QString& file, voduzavavedur::ModelData& model) {
    voduzavavedur::BatchSimulation batch;
    const voduzavavedur::DataFileReport report = voduzavavedur::loadDataFile(file, nullptr, &model, batch, nullptr);
    // A failed assertion returns from this function only, so the calling test carries on unless it
    // checks for the failure itself.
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
}

void fillLarge(voduzavavedur::ModelData& model, int joints, int clusters) {
    auto* set = new voduzavavedur::JointSetStat;
    set->number = 1;
    for (int i = 0; i < joints; ++i) {
        voduzavavedur::JointSetStat single;
        // Centres are spread evenly at mid-interval: a length of 100 with 4 joints gives x =
        // -12.5, -37.5, -62.5 and -87.5. With zero joints the loop is skipped and an empty set is
        // still added.
        single.referencePoint = DVect(-model.length * (i + 0.5) / joints, 0.0, -model.height / 2.0);
        single.dipAngle = voduzavavedur::Distribution(60.0, 5.0, "gauss");
        single.dipDirection = voduzavavedur::Distribution(double(i % 360), 0.0, "gauss");
        single.radius = voduzavavedur::Distribution(3.0, 0.5, "gauss");
        set->singleJoints.push_back(single);
    }
    model.jointSets.push_back(set);
    voduzavavedur::ZvBorehole well;
    well.name = QStringLiteral("Long");
    voduzavavedur::Segment segment;
    segment.setEnds(DVect(-model.length, 0.0, -model.height / 2.0), DVect(0.0, 0.0, -model.height / 2.0));
    for (int i = 0; i < clusters; ++i) {
        voduzavavedur::Cluster c;
        c.originEast = -model.length * (i + 0.5) / clusters;
        c.originUp = -model.height / 2.0;
        c.radius = 0.1;
        // Integer division puts ten clusters in a stage: 0 to 9 are S0, 10 to 19 are S1.
        c.stageName = QStringLiteral("S%1").arg(i / 10);
        segment.clusters.push_back(c);
    }
    well.segments.push_back(segment);
    model.boreholes.push_back(well);
}

RecordingDialogs::RecordingDialogs() : previous_(didodave::DialogService::install(this)) {}

RecordingDialogs::~RecordingDialogs() { didodave::DialogService::install(previous_); }

QMessageBox::StandardButton RecordingDialogs::message(QMessageBox::Icon, QWidget*, const QString& title,
                                                      const QString& text, QMessageBox::StandardButtons,
                                                      QMessageBox::StandardButton) {
    messages.append({title, text});
    return QMessageBox::Ok;
}

} // namespace sketchtest
