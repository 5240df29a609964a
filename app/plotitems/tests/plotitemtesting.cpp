/*
 * Drives the program's real main window to get a simulated model and a plot page, then turns what
 * a plot item draws, writes and stores into plain values that tests can compare. The model is
 * shared by the whole process: runExample loads and runs a dataset and notes it in runningExample,
 * modelCounts reads the result, and dropRunningModel clears both. The scope classes change that
 * shared state and put it back in their destructors. The page belongs to one test: SetUp makes it,
 * add fills it from the item registry, and TearDown clears it. Captions are read by letting an
 * item paint into a recording engine, device and legend.
 */
#include "plotitemtesting.h"

#include "appglobals.h"
#include "modelmanager.h"
#include "zvmainwindow.h"

#include "driver/histcontainer.h"
#include "driver/iglobal.h"
#include "export/runningmodelview.h"
#include "fluid/fjoint.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "framework/src/legend.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QMatrix4x4>
#include <QTextItem>
#include <QVector4D>

#include <cmath>
#include <ostream>

namespace plotitemtest {

namespace {

struct ExampleFile {
    const char* folder;
    const char* file;
    double span;  // simulated seconds of the fixture's run
};

// Indexes the table by the enumerator's integer value, so the rows must stay in the order of
// Example: SubLatticePumping is 2 and gives pumping.xml. A new enumerator needs its row at the
// same position.
const ExampleFile& exampleFile(Example example) {
    static const ExampleFile files[] = {
        {"radial-point-injection", "radial.xml", 0.004},
        {"horizontal-well-stage", "stage.xml", 0.004},
        {"sub-lattice-pumping", "pumping.xml", 0.002},
    };
    return files[int(example)];
}

// The example whose running model the kernel holds (-1: none of the fixture's).
int runningExample = -1;

// Made on the first call and removed with its contents at program exit, so a dataset copy outlives
// the test that opened it, as the running model does.
QTemporaryDir& datasetFolder() {
    static QTemporaryDir folder;
    return folder;
}

} // namespace

ZvMainWindow& window() { return fraxotest::window(); }

voduzavavedur::Kernel& kernel() { return *window().kernel(); }

// The call to window() is made for its effect alone: the window has to exist before the global
// description is handed out.
voduzavavedur::ModelData& modelData() {
    window();
    return globalModelData();
}

double fixtureSpan(Example example) { return exampleFile(example).span; }

// The shortcut compares only the example, not seconds: after a run of 0.002 s, asking for the same
// example with 0.001 answers true and keeps the longer run. Call dropRunningModel first when the
// simulated time matters.
bool runExample(Example example, double seconds) {
    ZvMainWindow& w = window();
    if (runningExample == int(example) && kernel().getGlobal() != nullptr) return true;
    // Forgotten before anything can fail, so that each early return below leaves -1 and the next
    // call starts over instead of trusting a half-loaded model.
    runningExample = -1;
    const ExampleFile& e = exampleFile(example);
    const QString source = QStringLiteral(FRAXO_EXAMPLES_DIR "/%1/%2").arg(QLatin1String(e.folder), QLatin1String(e.file));
    const QString copy = QDir(datasetFolder().path()).filePath(QLatin1String(e.file));
    // QFile::copy does not overwrite, so a copy left by an earlier run of the same example would
    // make the next one fail.
    QFile::remove(copy);
    if (!QFile::copy(source, copy)) {
        ADD_FAILURE() << "cannot copy " << source.toStdString();
        return false;
    }
    // QFile::copy carries the source's permissions over, so a read-only example would give a
    // read-only copy; the owner gets write access back here.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // Answers left over from earlier steps are dropped, and the file is put in place before the
    // action is triggered, because the action asks for it while it runs.
    fraxotest::dialogs().clear();
    fraxotest::dialogs().answerFile(copy);
    // Load state reads the dataset and keeps the pages: the test's page stays.
    fraxotest::trigger(w.loadStateAction);
    // The path the window now holds is the evidence that the load went through; the dialog
    // transcript in the message tells what the window said if it did not.
    if (currentDatasetPath != copy) {
        ADD_FAILURE() << "the window did not open " << copy.toStdString() << ": "
                      << fraxotest::dialogs().transcript().toStdString();
        return false;
    }
    // Histories sampled often enough that a short run has several records.
    w.setHistSamplingInterval(10);
    // An empty string from runFinished means success, so the start value must not be empty: if the
    // signal never comes, "(none)" remains and the check below fails the run.
    QString result = QStringLiteral("(none)");
    // The lambda writes to a local variable by reference, so the connection must be cut before
    // this function returns. The disconnect stands ahead of the checks for that reason, and covers
    // the failing path as well.
    const QMetaObject::Connection c = QObject::connect(w.modelManager(), &ModelManager::runFinished, &w,
                                                       [&](const QString& r) { result = r; });
    // Zero or a negative time selects the example's own span, for instance 0.002 for
    // SubLatticePumping.
    fraxotest::answerRunDialog(seconds > 0.0 ? seconds : e.span);
    fraxotest::trigger(w.startSimulationAction);
    const bool ended = fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 300000);
    QObject::disconnect(c);
    if (!ended || !result.isEmpty() || kernel().getGlobal() == nullptr) {
        ADD_FAILURE() << "the run of " << copy.toStdString() << " failed: " << result.toStdString() << " "
                      << fraxotest::dialogs().transcript().toStdString();
        return false;
    }
    // Set only once the run has ended without an error text and the kernel holds a model, which is
    // what the shortcut at the top relies on.
    runningExample = int(example);
    return true;
}

const voduzavavedur::IGlobal* global() { return kernel().getGlobal(); }

// Parts of the view that are null leave their counts at zero, so a kernel without a running model
// gives a default ModelCounts rather than a failure. Broken springs and pressurised joints are
// found by walking the containers, where null entries are skipped.
ModelCounts modelCounts() {
    ModelCounts counts;
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel().facade());
    if (view.global == nullptr) return counts;
    if (const voduzavavedur::ILattice* lattice = view.lattice) {
        counts.nodes = lattice->getNodeCount();
        counts.springs = lattice->getSpringCount();
        for (int i = 0; i < counts.springs; ++i)
            if (const voduzavavedur::ISpring* s = lattice->getSpring(i); s != nullptr && s->isBroken())
                ++counts.brokenSprings;
        counts.clusters = int(lattice->getClusters().size());
    }
    if (const voduzavavedur::IFJointContainer* fluid = view.fluid) {
        counts.fluidJoints = fluid->getFJointCount();
        for (int i = 0; i < counts.fluidJoints; ++i)
            if (const voduzavavedur::IFJoint* j = fluid->getFJoint(i); j != nullptr && j->getPressure(false) > 0.0)
                ++counts.pressurisedJoints;
    }
    if (view.histories != nullptr) counts.historyRecords = view.histories->getRecordCount();
    if (view.exportGrid != nullptr) counts.exportZones = view.exportGrid->getZoneCount();
    counts.subLatticeActive = view.subLatticeActive;
    return counts;
}

void dropRunningModel() {
    // A model with results is reset once the user confirms.
    if (kernel().getGlobal() != nullptr) fraxotest::dialogs().answerNext(QMessageBox::Yes);
    fraxotest::trigger(window().resetModelAction);
    // Cleared whatever the reset did, so the next runExample cannot take its shortcut.
    runningExample = -1;
    // The dataset's description stays with the kernel: the pages go on showing the model a run
    // would build.
    EXPECT_NE(kernel().modelData(), nullptr);
    EXPECT_EQ(kernel().getGlobal(), nullptr);
}

// Saves the address of the global description, not whatever the kernel held at that moment. The
// end of an inner scope would therefore give the kernel its description back while an outer one
// still lives, so do not nest these.
NoModelDescription::NoModelDescription() : saved_(&modelData()) { kernel().setModelData(nullptr); }
NoModelDescription::~NoModelDescription() { kernel().setModelData(saved_); }

// Keeps the previous value instead of assuming a default, so nested switches unwind to the state
// each of them found.
UnitsSwitch::UnitsSwitch(bool fieldUnits) : saved_(modelData().useFieldUnits) { modelData().useFieldUnits = fieldUnits; }
UnitsSwitch::~UnitsSwitch() { modelData().useFieldUnits = saved_; }

// Springs that do not qualify are passed over without counting. With count 2 and brokenOnly, an
// intact spring 0, a broken spring 1, a broken spring 2 whose joint is inactive and a broken
// spring 3 give the joints of 1 and 3, if both are active and in a cluster. Fewer than count may
// be taken, and none without a running model, so tests should look at count().
CracksApartFromTheirClusters::CracksApartFromTheirClusters(int count, bool brokenOnly) {
    const voduzavavedur::IGlobal* model = global();
    voduzavavedur::ILattice* lattice = model != nullptr ? model->L() : nullptr;
    if (lattice == nullptr) return;
    for (int i = 0; i < lattice->getSpringCount() && static_cast<int>(taken_.size()) < count; ++i) {
        voduzavavedur::ISpring* spring = lattice->getSpring(i);
        if (spring == nullptr || (brokenOnly && !spring->isBroken())) continue;
        // The cluster is a field of the concrete FJoint, hence the cast from what the spring
        // returns; a spring without a joint gives null here and is skipped.
        auto* joint = dynamic_cast<voduzavavedur::FJoint*>(spring->getFJoint());
        // The cluster test also keeps a joint from being taken twice: once detached, it has no
        // cluster, so meeting it again through another spring cannot record null as the cluster to
        // restore.
        if (joint == nullptr || joint->cluster == nullptr || !joint->isActive()) continue;
        taken_.emplace_back(joint, joint->cluster);
        joint->cluster = nullptr;
    }
}

// Writes through the stored joint pointers, so the running model must still be the one the
// constructor saw: do not call dropRunningModel or run another example inside the scope.
CracksApartFromTheirClusters::~CracksApartFromTheirClusters() {
    for (const auto& [joint, cluster] : taken_) joint->cluster = cluster;
}

// ---- pages and items ----

void PlotItemTest::SetUp() {
    module = window().plotModule();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(dir.isValid());
    // Recorded only after the first two assertions. If one of them ends SetUp early, previous_
    // stays empty and TearDown leaves the working directory alone. The directory is changed before
    // the page is made, so that files the page writes by relative path land in the temporary
    // folder.
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir.path());
    module->clearModule();
    fraxotest::dialogs().clear();
    page = module->createPlotPage(0, QString(), false);
    ASSERT_NE(page, nullptr);
    page->setActive();
    page->resize(640, 480);
}

// GoogleTest calls this even after a fatal failure in SetUp, which is why module may be null here.
void PlotItemTest::TearDown() {
    if (module != nullptr) module->clearModule();
    QCoreApplication::processEvents();
    // Objects released with deleteLater are not deleted by processEvents when it is called outside
    // an event loop, so their deletion is delivered explicitly. Otherwise widgets of this test
    // could live on into the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Leaves the temporary folder before the destructor of dir removes it, since some platforms
    // refuse to delete a current directory.
    if (!previous_.isEmpty()) QDir::setCurrent(previous_);
}

// The type name is tried first, so it wins if the same word is also another item's keyword.
const didodave::PlotItem* prototype(const QString& name) {
    window();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    if (registry == nullptr) return nullptr;
    if (const didodave::PlotItem* p = registry->find(name)) return p;
    return registry->findByKeyword(name);
}

didodave::PlotItem* PlotItemTest::add(const QString& name) {
    const didodave::PlotItem* p = prototype(name);
    if (p == nullptr) {
        ADD_FAILURE() << "no plot item is registered as " << name.toStdString();
        return nullptr;
    }
    // addPlotItem is not told which page to use, so the test's page is made the active one first,
    // and the check below confirms that the item landed there.
    page->setActive();
    didodave::PlotItem* item = module->addPlotItem(p, 0);
    EXPECT_NE(item, nullptr);
    if (item != nullptr) {
        EXPECT_TRUE(page->plotItems().contains(item));
    }
    return item;
}

void regenerate(didodave::PlotItem& item) { item.regenerate(); }

// Turns vertex counts into primitive counts by the vertices each kind needs: 12 triangle vertices
// are 4 triangles, 12 quad vertices are 3 quads. Points need one vertex each, so their count is
// taken as it is.
Primitives primitives(const didodave::PlotItem& item) {
    const didodave::DisplayItem& d = item.displayItem();
    Primitives p;
    p.lines = d.lines().vertexCount() / 2;
    p.triangles = d.triangles().vertexCount() / 3;
    p.quads = d.quads().vertexCount() / 4;
    p.points = d.points().vertexCount();
    p.picks = int(d.pickPoints().size());
    return p;
}

std::ostream& operator<<(std::ostream& os, const Primitives& p) {
    return os << "{lines " << p.lines << ", triangles " << p.triangles << ", quads " << p.quads << ", points "
              << p.points << ", picks " << p.picks << "}";
}

namespace {

// A legend whose entries are recorded instead of shown: an entry's level is told by its
// horizontal position (kLevelStep pixels a level), its swatch by the rectangle filled just
// before its text.  A swatch with an empty text (no text is drawn) is an entry of its own.
constexpr int kLevelStep = 1000;

class RecordingEngine : public QPaintEngine {
public:
    // Claims every paint feature so that QPainter hands rectangles and text over as they are,
    // instead of emulating what an engine says it lacks.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    // The last swatch may have no text after it and would be lost without this flush. The list is
    // therefore complete only once the painter has ended.
    bool end() override {
        flushSwatch();
        return true;
    }
    // The state object describes what changed, so the brush is taken only when its dirty flag is
    // set; otherwise the one already held still applies.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyBrush) brush_ = state.brush();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // A rectangle without a brush is an outline and no swatch. A second fill before any text means
    // that the first swatch had an empty text, so that one is recorded before being overwritten.
    void drawRects(const QRectF* rects, int) override {
        if (brush_.style() == Qt::NoBrush) return;
        flushSwatch();
        swatch_ = brush_.color();
        swatchLevel_ = int(rects[0].x()) / kLevelStep;
    }
    // Passes integer rectangles on one at a time, so two filled ones in a single call become two
    // swatches, the first recorded with an empty text.
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    // Integer division gives the level and drops small offsets: text at x 2040 is level 2. The
    // pending swatch goes with this line and is then cleared, so that the following line does not
    // inherit its colour.
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override {
        lines.append({textItem.text(), int(p.x()) / kLevelStep, swatch_});
        swatch_ = QColor();
    }
    Type type() const override { return QPaintEngine::User; }

    QList<CaptionLine> lines;

private:
    // A swatch that no text followed.
    void flushSwatch() {
        // An invalid colour stands for "no swatch pending", so calling this repeatedly adds
        // nothing.
        if (swatch_.isValid()) lines.append({QString(), swatchLevel_, swatch_});
        swatch_ = QColor();
    }

    QBrush brush_;
    QColor swatch_;
    int swatchLevel_ = 0;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const in Qt yet must return an engine that can be written
    // to; the recorded lines are read from here afterwards.
    mutable RecordingEngine engine;

protected:
    // Fixed values make the recording independent of the screen. The width is eight level steps,
    // so entries of levels 0 to 7 start inside the device. The scaled ratio is Qt's own scale
    // factor, which stands for a pixel ratio of 1.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return 8 * kLevelStep;
        case PdmHeight: return 4000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }
};

// Supplies the positions that the engine decodes: level 2 is placed at x 2000, which drawTextItem
// turns back into 2. The vertical position only adds up what the item advances and plays no part
// in the recorded lines.
class RecordingLegend : public didodave::LegendBase {
public:
    QSize getSize() const override { return QSize(300, 4000); }
    int getCurrentY() const override { return y_; }
    void advance(int d) override { y_ += d; }
    int getIndent() const override { return kLevelStep; }
    QPointF getEntryPosition(int level) const override { return QPointF(level * kLevelStep, y_); }
    const didodave::LegendText& getTitleAttText() const override { return text_; }
    const didodave::LegendText& getCaptionAttText() const override { return text_; }
    void addSeparator(QPainter&, int spacing) override { y_ += spacing; }

private:
    int y_ = 0;
    didodave::LegendText text_;
};

} // namespace

QList<CaptionLine> caption(didodave::PlotItem& item) {
    RecordingDevice device;
    RecordingLegend legend;
    {
        // The inner scope ends the painter, and with it flushes the last swatch, before the lines
        // are read.
        QPainter painter(&device);
        item.renderCaption(painter, legend);
    }
    return device.engine.lines;
}

QStringList captionTexts(didodave::PlotItem& item) {
    QStringList texts;
    for (const CaptionLine& line : caption(item)) texts << line.text;
    return texts;
}

QStringList hover(const didodave::PlotItem& item, int objectNumber) { return item.processMouseOver(objectNumber); }

QStringList hoverAt(didodave::PlotPage& page, const didodave::PlotItem& item, const QSize& size, const QPoint& point) {
    return item.processMouseOver(item.getObjectNumber(page.getView(), size, point));
}

// Projects the point to clip space, divides by w and maps -1..1 to pixels, with y turned over
// because clip space points up and pictures run down. At 640 by 480, a projected (0.25, 0.25)
// gives 399.5 and 179.5, rounded to pixel (400, 180).
QPoint pickPixel(didodave::PlotPage& page, const didodave::PlotItem& item, int n, const QSize& size) {
    const kavoro::DVect& p = item.displayItem().pickPoints().at(size_t(n));
    const QMatrix4x4 toClip = page.getView().projection(size) * page.getView().modelView();
    const QVector4D c = toClip * QVector4D(float(p.x()), float(p.y()), float(p.z()), 1.0f);
    // Pixel centres at half-integers, as the page reads them.
    return QPoint(int(std::lround((c.x() / c.w() + 1.0) * 0.5 * size.width() - 0.5)),
                  int(std::lround((1.0 - c.y() / c.w()) * 0.5 * size.height() - 0.5)));
}

QVariant otherValue(const didodave::Attribute& a, const Moves& moves) {
    // Tries a step up, then a step down, then the middle between the minimum and the value. With
    // the default moves and a range of 0 to 1, the value 0.9 has a step of 0.375 + 0.25 * 0.9 =
    // 0.6; 1.5 is too high, so the result is 0.3. In a range of 0 to 0.5, the value 0.4 fits
    // neither way and gives 0.2.
    const auto inside = [&a](double v, double step) {
        const double up = v + step;
        if (up <= a.maximum()) return up;
        const double down = v - step;
        return down >= a.minimum() ? down : 0.5 * (a.minimum() + v);
    };
    switch (a.kind()) {
    case didodave::Attribute::Bool: return !a.toBool();
    case didodave::Attribute::Int: return int(inside(a.toInt(), 1.0));
    case didodave::Attribute::Double: return inside(a.toDouble(), moves.number + moves.relative * std::abs(a.toDouble()));
    case didodave::Attribute::Text: return a.toText() + moves.suffix;
    case didodave::Attribute::Choice:
        // The remainder wraps the last choice to the first: index 2 of three becomes 0. A single
        // choice, or none, keeps its index and avoids a remainder by zero.
        return a.choices().size() > 1 ? (a.toInt() + 1) % int(a.choices().size()) : a.toInt();
    case didodave::Attribute::Color:
        return QVariant::fromValue(a.toColor() == moves.color ? moves.otherColor : moves.color);
    case didodave::Attribute::Vector: {
        const kavoro::DVect v = a.toDVect();
        return QVariant::fromValue(kavoro::DVect(inside(v.x(), moves.vector[0]), inside(v.y(), moves.vector[1]),
                                                 inside(v.z(), moves.vector[2])));
    }
    }
    return a.value();
}

QString settingText(const didodave::Attribute& a) {
    switch (a.kind()) {
    case didodave::Attribute::Color: return a.toColor().name(QColor::HexArgb);
    case didodave::Attribute::Vector: {
        const kavoro::DVect v = a.toDVect();
        // Seventeen significant digits tell any two different doubles apart, so equal texts mean
        // equal values and a small loss in storing shows up.
        return QStringLiteral("%1 %2 %3").arg(v.x(), 0, 'g', 17).arg(v.y(), 0, 'g', 17).arg(v.z(), 0, 'g', 17);
    }
    case didodave::Attribute::Double: return QString::number(a.toDouble(), 'g', 17);
    default: return a.value().toString();
    }
}

QByteArray itemBytes(const didodave::PlotItem& item) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    // A fixed stream version keeps Qt's encoding of its own types the same whichever Qt is linked.
    // roundTrip must read with the same version, or the bytes would be taken apart differently.
    stream.setVersion(QDataStream::Qt_4_8);
    item.save(stream);
    return buffer.data();
}

// Comparing saved bytes needs no equality operator on the items. A missing prototype or an
// exception from restore answers null; unread bytes or a differing second save fail the test but
// still return the copy, so callers must check for null only.
std::unique_ptr<didodave::PlotItem> roundTrip(const didodave::PlotItem& item) {
    const QByteArray first = itemBytes(item);
    const didodave::PlotItem* p = prototype(item.typeName());
    if (p == nullptr) {
        ADD_FAILURE() << "no prototype of " << item.typeName().toStdString();
        return nullptr;
    }
    std::unique_ptr<didodave::PlotItem> copy(p->safeClone(nullptr));
    QDataStream stream(first);
    stream.setVersion(QDataStream::Qt_4_8);
    try {
        copy->restore(stream);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "restore refused the item's own bytes: " << e.what();
        return nullptr;
    }
    EXPECT_TRUE(stream.atEnd()) << "restore left bytes unread";
    EXPECT_EQ(itemBytes(*copy), first) << "the restored item saves other bytes";
    return copy;
}

QImage render(didodave::PlotPage& page, const QSize& size) { return page.renderImage(size); }

QString screenshotFolder() {
    // Resolved from the program's own folder, not the working directory, which PlotItemTest moves
    // to a temporary place: a program in build/bin writes to build/screenshots.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

QImage writeImage(didodave::PlotPage& page, const QString& name, const QSize& size) {
    const QString file = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
    // Removes the picture of an earlier run, so that a stale file cannot pass for the one written
    // now.
    QFile::remove(file);
    if (!page.writeImage(size, file)) {
        ADD_FAILURE() << "the page did not write " << file.toStdString();
        return {};
    }
    QImage image(file);
    EXPECT_FALSE(image.isNull()) << file.toStdString();
    return image;
}

bool shoot(didodave::PlotPage& page, const QString& name) {
    page.regenerateAll();
    return fraxotest::shoot(&page, screenshotFolder(), name);
}

// Items are brought up to date before the page's extent is read, since the box must fit their
// present primitives. The reset comes before the turn, so the given angles start from a fresh
// view.
void lookAtItems(didodave::PlotPage& page, float turnX, float turnY) {
    for (didodave::PlotItem* item : page.plotItems()) item->regenerateIfNeeded();
    page.getView().reset(page.modelExtent());
    page.getView().rotate(turnX, turnY);
}

// The view is set once and left alone, so the three counts differ only by the cut plane. The page
// keeps its hidden legend, white background and new view afterwards.
CutPixels pixelsUnderACutPlane(didodave::PlotPage& page, didodave::PlotItem& item, const QSize& size) {
    page.setActive();
    page.legend()->setShow(false);
    page.setBackground(Qt::white);
    regenerate(item);
    lookAtItems(page);
    const auto tinted = [&] {
        const QImage image = render(page, size);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != QColor(Qt::white).rgb() ? 1 : 0;
        return count;
    };
    CutPixels pixels;
    pixels.whole = tinted();
    kavoro::Cube<double> extent = item.getExtent();
    if (extent.isEmpty()) extent = page.modelExtent();
    const kavoro::DVect span = extent.size(), middle = extent.centre();
    // Picks the longest side, with ties going to the earlier axis: spans (4, 4, 1) give x and (2,
    // 5, 5) give y.
    const int axis = span.x() >= span.y() && span.x() >= span.z() ? 0 : span.y() >= span.z() ? 1 : 2;
    const auto cutPixels = [&](double sign) {
        kavoro::DVect n(0.0, 0.0, 0.0);
        n[axis] = sign;
        // Planes are numbered from 1 in the order they were added, so the new one is before + 1.
        // Deleting by that number leaves planes the page already had and clears the way for the
        // opposite normal.
        const int before = int(page.cutPlanes().size());
        EXPECT_EQ(fraxotest::plotCommand(QStringLiteral("plot cut add plane origin (%1,%2,%3) normal 1 (%4,%5,%6)")
                                             .arg(middle.x(), 0, 'g', 17)
                                             .arg(middle.y(), 0, 'g', 17)
                                             .arg(middle.z(), 0, 'g', 17)
                                             .arg(n.x())
                                             .arg(n.y())
                                             .arg(n.z())),
                  QString());
        EXPECT_EQ(int(page.cutPlanes().size()), before + 1);
        const int count = tinted();
        EXPECT_EQ(fraxotest::plotCommand(QStringLiteral("plot cut delete %1").arg(before + 1)), QString());
        return count;
    };
    pixels.cutOneWay = cutPixels(1.0);
    pixels.cutOtherWay = cutPixels(-1.0);
    return pixels;
}

void expectCutByCutPlanes(const CutPixels& pixels, bool cut) {
    // Guards the comparisons below: an item that drew nothing would give 0 in each picture and
    // pass as "not cut".
    ASSERT_GT(pixels.whole, 20);
    if (cut) {
        EXPECT_LT(pixels.cutOneWay, pixels.whole);
        EXPECT_LT(pixels.cutOtherWay, pixels.whole);
    } else {
        EXPECT_EQ(pixels.cutOneWay, pixels.whole);
        EXPECT_EQ(pixels.cutOtherWay, pixels.whole);
    }
}

} // namespace plotitemtest

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }
