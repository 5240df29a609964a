// The scale box plot item: its automatic grid intervals and exponent, the box it fits around
// the page's other items with its margin, the filled far faces with their grid where the view
// puts them, its caption lines in the legend, its settings through a plot file, and its
// command phrase with its listing and help.
#include "guitesting.h"
#include "testplotitem.h"

#include "framework/src/plotitemscalebox.h"
#include "framework/src/plotmodule.h"
#include "zvmainwindow.h"

#include "gravik005_64/entitycommand.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/saveblock.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <limits>

namespace scalebox_test {

using didodave::PlotItemScaleBox;
using didodave::AttLine;
using kavoro::DVect;

TEST(ScaleBox, AutomaticIntervalsFollowTheMeanEdgeLength) {
    struct Case {
        double edge, minor, major;
    };
    const Case cases[] = {{1.0, 0.1, 0.5}, {2.0, 0.1, 1.0}, {2.1, 0.2, 1.0}, {3.7, 0.2, 1.0}, {6.0, 0.5, 2.0}, {450.0, 20.0, 100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        PlotItemScaleBox box;
        box.setAutoRange(false);
        box.setModelMin(DVect(1.0, 1.0, 1.0));
        box.setModelMax(DVect(1.0 + c.edge, 1.0 + c.edge, 1.0 + c.edge));
        EXPECT_NEAR(box.gridMinorScale(), c.minor, 1e-12 * c.edge);
        EXPECT_NEAR(box.gridMajorScale(), c.major, 1e-12 * c.edge);
    }
    // A manual interval stays; intervals never fall below 1e-20.
    PlotItemScaleBox box;
    box.setAutoGridMajor(false);
    box.setGridMajorScale(0.75);
    box.setModelMax(DVect(6.0, 6.0, 6.0));
    EXPECT_EQ(box.gridMajorScale(), 0.75);
    box.setGridMajorScale(-1.0);
    EXPECT_EQ(box.gridMajorScale(), 1e-20);
}

TEST(ScaleBox, ExponentAndMarginFollowTheRange) {
    PlotItemScaleBox box;
    EXPECT_EQ(box.exponent(), 0);
    // Default range 0..1 with margin 0.5: a quarter on each side.
    EXPECT_EQ(box.boxMin(), DVect(-0.25, -0.25, -0.25));
    EXPECT_EQ(box.boxMax(), DVect(1.25, 1.25, 1.25));
    box.setModelMin(DVect(-250.0, 0.0, 3.0));
    box.setModelMax(DVect(1200.0, 40.0, 7.0));
    EXPECT_EQ(box.exponent(), 3);
    box.setAutoExponent(false);
    EXPECT_EQ(box.exponent(), 0);
    box.setRangeMargin(-2.0);
    EXPECT_EQ(box.rangeMargin(), 0.0);
    EXPECT_EQ(box.boxMin(), DVect(-250.0, 0.0, 3.0));
}

TEST(ScaleBox, LinePositionsSitAtMultiplesAndSpreadOverTheEdge) {
    // Edge 0.3..2.7 with interval 0.5: lines at 0.5, 1.0, ..., 2.5.
    const std::vector<double> t = PlotItemScaleBox::linePositions(0.3, 2.7, 0.5, 200);
    ASSERT_EQ(t.size(), 5u);
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(0.3 + t[i] * 2.4, 0.5 + 0.5 * double(i), 1e-6);
    // An interval that would put 1000 lines on the edge is widened: about 200 lines from one
    // end to the other, not 201 bunched around the middle.
    const std::vector<double> dense = PlotItemScaleBox::linePositions(0.0, 1000.0, 1.0, 200);
    EXPECT_GE(dense.size(), 199u);
    EXPECT_LE(dense.size(), 201u);
    EXPECT_LT(dense.front(), 0.01);
    EXPECT_GT(dense.back(), 0.99);
    EXPECT_TRUE(PlotItemScaleBox::linePositions(1.0, 1.0, 0.1, 200).empty());
}

void writeOldTail(QDataStream& out, qint32 version);

// A scale box's block in a plot file as the writers of contents versions 1 to 4 wrote it: the
// plot item's common part (shown off, labelled "Old box", no attributes, no range), then the
// box's settings up to what that version knew.  With cut the contents stop after the intervals;
// a NaN margin makes the block unusable.
QByteArray oldBlock(qint32 version, bool cut = false, double margin = 0.1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    {
        didodave::SaveBlock block(out, QStringLiteral("PlotItem"), 3);
        out << false << QStringLiteral("Old box") << qint32(0) << false;
        // Automatic range, minimum, maximum, margin, then box, front, minor, major, labels, the
        // automatic minor and major intervals, the intervals, the automatic exponent, the exponent.
        out << version << false << -250.0 << 0.0 << 3.0 << 1200.0 << 40.0 << 7.0 << margin;
        out << false << true << false << true << false << false << false << 0.1 << 0.3 << false << qint32(-2);
        if (!cut) writeOldTail(out, version);
    }
    return bytes;
}

// What followed the exponent in the blocks of versions 1 to 4.
void writeOldTail(QDataStream& out, qint32 version) {
    // The range caption, then the scale caption: on, family, size, style, ARGB.
    out << false << QStringLiteral("DejaVu Sans") << qint32(33) << qint32(0) << quint32(0xFF000000);
    out << true << QStringLiteral("DejaVu Serif") << qint32(45) << qint32(2) << quint32(0xFF112233);
    if (version >= 2) out << true << false;  // arrows shown, without letters
    if (version >= 4) {
        // The pens in their own form with a dash pattern.
        for (const AttLine& line : {AttLine{false, QColor(0x10, 0x20, 0x30), 4}, AttLine{true, QColor(0x40, 0x50, 0x60), 7},
                                    AttLine{true, QColor(0x70, 0x80, 0x90), 3}})
            line.save(out);
    } else if (version >= 3) {
        // The minor, major and label pens (on, ARGB, width).
        out << false << quint32(0xFF102030) << qint32(4) << true << quint32(0xFF405060) << qint32(7) << true
            << quint32(0xFF708090) << qint32(3);
    }
    // The face colours, the arrow colours, then the labels' look.
    if (version >= 3)
        for (quint32 c : {0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u, 0xFF050505u, 0xFF060606u}) out << c;
    if (version >= 4) didodave::DI2Labels().save(out);
}

void restoreFrom(PlotItemScaleBox& box, const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    box.restore(in);
}

TEST(ScaleBox, BlocksOfEarlierVersionsRestoreWithDefaultsForWhatTheyLacked) {
    const PlotItemScaleBox fresh;
    for (qint32 version : {1, 2, 3, 4}) {
        SCOPED_TRACE(version);
        PlotItemScaleBox box;
        restoreFrom(box, oldBlock(version));
        EXPECT_FALSE(box.getActive());
        EXPECT_EQ(box.label(), QStringLiteral("Old box"));
        EXPECT_FALSE(box.autoRange());
        EXPECT_EQ(box.modelMin(), DVect(-250.0, 0.0, 3.0));
        EXPECT_EQ(box.modelMax(), DVect(1200.0, 40.0, 7.0));
        EXPECT_EQ(box.rangeMargin(), 0.1);
        EXPECT_FALSE(box.showBox());
        EXPECT_TRUE(box.showFront());
        EXPECT_FALSE(box.showGridMinor());
        EXPECT_TRUE(box.showGridMajor());
        EXPECT_FALSE(box.showLabels());
        EXPECT_EQ(box.gridMinorScale(), 0.1);  // a stored interval is not rounded
        EXPECT_EQ(box.gridMajorScale(), 0.3);
        EXPECT_FALSE(box.autoExponent());
        EXPECT_EQ(box.exponent(), -2);
        EXPECT_FALSE(box.rangeCaption().on);
        EXPECT_EQ(box.rangeCaption().size, 33);
        EXPECT_EQ(box.scaleCaption().family, QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(box.scaleCaption().style, 2);
        EXPECT_EQ(box.scaleCaption().color, QColor(0x11, 0x22, 0x33));
        EXPECT_EQ(box.showAxes(), version >= 2);
        EXPECT_EQ(box.showAxesLabels(), version < 2);
        if (version >= 3) {
            EXPECT_EQ(box.minorLine(), (AttLine{false, QColor(0x10, 0x20, 0x30), 4}));
            EXPECT_EQ(box.majorLine(), (AttLine{true, QColor(0x40, 0x50, 0x60), 7}));
            EXPECT_EQ(box.labelLine(), (AttLine{true, QColor(0x70, 0x80, 0x90), 3}));
            EXPECT_EQ(box.faceColor(2), QColor(3, 3, 3));
            EXPECT_EQ(box.axisColor(0), QColor(4, 4, 4));
            EXPECT_EQ(box.axisColor(2), QColor(6, 6, 6));
        } else {
            EXPECT_EQ(box.minorLine(), fresh.minorLine());
            EXPECT_EQ(box.majorLine(), fresh.majorLine());
            EXPECT_EQ(box.labelLine(), fresh.labelLine());
            EXPECT_EQ(box.faceColor(2), fresh.faceColor(2));
            EXPECT_EQ(box.axisColor(0), fresh.axisColor(0));
        }
        // The labels' font and colours came later: they keep their defaults.
        EXPECT_TRUE(box.labels().sameLook(fresh.labels()));
    }
}

TEST(ScaleBox, ADamagedBlockIsRefusedWithAClearErrorAndChangesNothing) {
    struct Case {
        const char* what;
        QByteArray block;
        const char* error;
    };
    const Case cases[] = {
        {"unknown version", oldBlock(9), "unknown version 9"},
        {"cut short", oldBlock(3, true), "ends early"},
        {"margin not a number", oldBlock(3, false, std::numeric_limits<double>::quiet_NaN()), "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotItemScaleBox box;
        box.setLabel(QStringLiteral("Mine"));
        box.setRangeMargin(2.0);
        box.setLabelsColor(0, Qt::red);
        const QString before = didodave::plotItemFullCommand(box);
        try {
            restoreFrom(box, c.block);
            ADD_FAILURE() << "restored";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.error))) << e.message().toStdString();
        }
        EXPECT_EQ(didodave::plotItemFullCommand(box), before);
        EXPECT_EQ(box.label(), QStringLiteral("Mine"));
    }
}

class ScaleBoxPage : public ::testing::Test {
protected:
    void SetUp() override {
        fraxotest::registerTestSquares();
        module = fraxotest::window().plotModule();
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        module->clearModule();
        page = module->createPlotPage(0, QString(), false);
        ASSERT_NE(page, nullptr);
        page->legend()->setShow(false);
        page->setBackground(Qt::white);
        auto* squares = new fraxotest::TestSquares;
        squares->addSquare(0.5, 0.5, 0.5, Qt::red);  // the unit square in z = 0
        page->addPlotItem(squares);
        auto* created = didodave::PlotItemRegistry::global_->create(QStringLiteral("scalebox"), nullptr);
        box = qobject_cast<PlotItemScaleBox*>(created);
        ASSERT_NE(box, nullptr);
        box->setLabel(QStringLiteral("Scale box"));
        page->addPlotItem(box);
        page->getView().setCentre(DVect(0.5, 0.5, 0.0));
        page->getView().setRadius(1.0);
        page->getView().setRotation(QQuaternion());
    }
    void TearDown() override {
        module->clearModule();
        QCoreApplication::processEvents();
        QDir::setCurrent(previous);
    }

    didodave::PlotModule* module = nullptr;
    didodave::PlotPage* page = nullptr;
    PlotItemScaleBox* box = nullptr;
    QTemporaryDir dir;
    QString previous;
};

TEST_F(ScaleBoxPage, BoxFitsTheOtherItemsAndFillsItsFarFaceBehindThem) {
    // Rendering fits the automatic range to the square (0..1, 0..1, 0..0), which the box's own
    // extent does not widen.
    QImage image = page->renderImage(QSize(200, 200));
    image = page->renderImage(QSize(200, 200));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(box->modelMin(), DVect(0.0, 0.0, 0.0));
    EXPECT_EQ(box->modelMax(), DVect(1.0, 1.0, 0.0));
    // Mean edge 2/3, margin 0.5: a sixth on every side.
    EXPECT_NEAR(box->boxMin().x(), -1.0 / 6.0, 1e-12);
    EXPECT_NEAR(box->boxMax().y(), 1.0 + 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(box->boxMin().z(), -1.0 / 6.0, 1e-12);
    // Seen from the front, the far z face is filled around the square and the red square lies
    // in front of it; outside the box the page is white.  One model unit is 100 pixels, the
    // view's centre (0.5, 0.5) sits at pixel (100, 100).
    const auto at = [&image](double x, double y) { return QColor(image.pixel(int(100 + (x - 0.5) * 100), int(100 - (y - 0.5) * 100))); };
    EXPECT_EQ(at(0.5, 0.5), QColor(Qt::red));
    const QColor fill = at(-0.12, 0.53);
    EXPECT_NE(fill, QColor(Qt::white));
    EXPECT_NE(fill, QColor(Qt::red));
    EXPECT_EQ(at(-0.4, 0.53), QColor(Qt::white));
    EXPECT_EQ(at(1.4, 0.53), QColor(Qt::white));
    // Switching the box off leaves the page white around the square.
    box->setShowBox(false);
    box->setShowGridMinor(false);
    box->setShowGridMajor(false);
    box->setShowLabels(false);
    image = page->renderImage(QSize(200, 200));
    EXPECT_EQ(at(-0.12, 0.53), QColor(Qt::white));
}

TEST_F(ScaleBoxPage, CaptionLinesAndSettingsThroughAPlotFile) {
    page->legend()->setShow(true);
    page->renderImage(QSize(300, 200));
    // The legend's lines as the page writes them into an SVG file.
    const auto legendLines = [this] {
        const QString svg = QDir(dir.path()).absoluteFilePath(QStringLiteral("box.svg"));
        if (!page->writeSVG(QSize(600, 400), svg)) return QString();
        QFile in(svg);
        if (!in.open(QIODevice::ReadOnly)) return QString();
        QStringList texts;
        QXmlStreamReader xml(&in);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("text"))
                texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        return texts.join(QLatin1Char('|'));
    };
    const QString joined = legendLines();
    EXPECT_TRUE(joined.contains(QStringLiteral("Scale box"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("Exponent multiplier = 0"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("Scale = %1").arg(box->gridMajorScale(), 0, 'g'))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("Z= %1 to %2").arg(box->boxMin().z(), 0, 'g').arg(box->boxMax().z(), 0, 'g')))
        << joined.toStdString();

    box->setAutoRange(false);
    box->setModelMin(DVect(-250.0, 0.0, 3.0));
    box->setModelMax(DVect(1200.0, 40.0, 7.0));
    // A manual range drops the exponent line, though the labels still divide by it.
    const QString manual = legendLines();
    EXPECT_TRUE(manual.contains(QStringLiteral("Scale = "))) << manual.toStdString();
    EXPECT_FALSE(manual.contains(QStringLiteral("Exponent multiplier"))) << manual.toStdString();
    box->setRangeMargin(0.1);
    box->setShowFront(true);
    didodave::LegendText font = box->labels().text();
    font.size = 52;
    font.style = 1;
    box->setLabelsText(font);
    box->setLabelsColor(2, QColor(7, 8, 9));
    AttLine pen = box->labelLine();
    pen.color = QColor(10, 20, 30);
    pen.width = 5;
    box->setLabelLine(pen);
    box->setFaceColor(1, QColor(1, 2, 3));
    box->setAxisColor(2, QColor(4, 5, 6));
    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("box.plt"));
    ASSERT_TRUE(page->writePlotFile(file));
    didodave::PlotPage* other = module->createPlotPage(0, QString(), false);
    ASSERT_TRUE(other->readPlotFile(file));
    ASSERT_EQ(other->plotItems().size(), 2);
    auto* read = qobject_cast<PlotItemScaleBox*>(other->plotItems()[1]);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->autoRange());
    EXPECT_EQ(read->modelMax(), DVect(1200.0, 40.0, 7.0));
    EXPECT_EQ(read->exponent(), 3);
    EXPECT_TRUE(read->showFront());
    EXPECT_EQ(read->rangeMargin(), 0.1);
    EXPECT_EQ(read->labelLine(), pen);
    EXPECT_EQ(read->faceColor(1), QColor(1, 2, 3));
    EXPECT_EQ(read->axisColor(2), QColor(4, 5, 6));
    EXPECT_TRUE(read->labels().sameLook(box->labels()));
    EXPECT_EQ(read->labels().text().size, 52);
    EXPECT_EQ(read->labels().color(2), QColor(7, 8, 9));
    const QString again = QDir(dir.path()).absoluteFilePath(QStringLiteral("again.plt"));
    ASSERT_TRUE(other->writePlotFile(again));
    EXPECT_EQ(fraxotest::readAll(again), fraxotest::readAll(file));
}

// Runs a line as a script would; answers its error text.
QString run(const QString& line) { return fraxotest::plotCommand(line); }

// The scale box last added to the current page by command.
PlotItemScaleBox* addedBox() {
    didodave::PlotPage* current = didodave::PlotModule::currentPlotPage();
    if (current == nullptr || current->plotItems().isEmpty()) return nullptr;
    return qobject_cast<PlotItemScaleBox*>(current->plotItems().last());
}

// One phrase sets every part of the box: ranges, arrows, faces and grids, with the numbers
// held as the command takes them; its listing, run again, gives the same box.
TEST_F(ScaleBoxPage, CommandPhraseSetsTheBoxAndItsListingReplays) {
    ASSERT_EQ(run(QStringLiteral("plot add scalebox rangescale autorange off min (1,2,3) max 4,5,6 margin -3 "
                                 "caption on size 30 axesscale label off boxscale off gridscale major autoscale off 0 "
                                 "minor off autoscale off 0.1 width 3 color #ff00ff label off autoscale off 5 off "
                                 "front caption on active off")),
              QString());
    PlotItemScaleBox* made = addedBox();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->autoRange());
    EXPECT_EQ(made->modelMin(), DVect(1.0, 2.0, 3.0));
    EXPECT_EQ(made->modelMax(), DVect(4.0, 5.0, 6.0));
    EXPECT_EQ(made->rangeMargin(), 0.0);
    EXPECT_TRUE(made->rangeCaption().on);
    EXPECT_EQ(made->rangeCaption().size, 30);
    EXPECT_TRUE(made->showAxes());  // axesscale without a word switches the arrows on
    EXPECT_FALSE(made->showAxesLabels());
    EXPECT_FALSE(made->showBox());
    EXPECT_TRUE(made->showGridMajor());
    EXPECT_FALSE(made->autoGridMajor());
    EXPECT_EQ(made->gridMajorScale(), 1e-20);
    EXPECT_FALSE(made->showGridMinor());
    EXPECT_EQ(made->gridMinorScale(), double(0.1f));
    EXPECT_EQ(made->minorLine().width, 3);
    EXPECT_EQ(made->minorLine().color, QColor(255, 0, 255));
    EXPECT_FALSE(made->labelLine().on);
    EXPECT_FALSE(made->showLabels());
    EXPECT_FALSE(made->autoExponent());
    EXPECT_EQ(made->exponent(), 5);
    EXPECT_TRUE(made->showFront());
    EXPECT_TRUE(made->scaleCaption().on);
    EXPECT_FALSE(made->getActive());  // the item's own switch after the phrase

    const QString listing = didodave::plotItemFullCommand(*made);
    EXPECT_TRUE(listing.contains(QStringLiteral(" rangescale autorange off min 1,2,3 max 4,5,6 margin 0 caption on ")))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral(" axesscale on label off xcolor #c80000 ycolor #009600 zcolor #0000c8 boxscale off "
                                                "color 1 #d6e2f0 color 2 #e2ecd6 color 3 #f0e8d6 gridscale major on autoscale off 1e-20 on "
                                                "color #5a5a5a width 2 style solid minor off autoscale off "
                                                "0.10000000149011612 on color #ff00ff width 3 style solid ")))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral(" label off autoscale off 5 text size 30 family \"DejaVu Sans\" style 0 "
                                                "xcolor #000000 ycolor #000000 zcolor #000000 off color #000000 width 1 "
                                                "style solid front on caption on ")))
        << listing.toStdString();
    ASSERT_EQ(run(QStringLiteral("plot add ") + listing), QString());
    PlotItemScaleBox* again = addedBox();
    ASSERT_NE(again, made);
    EXPECT_EQ(didodave::plotItemFullCommand(*again), listing);

    // A caption word with no look after it ends the command there.
    EXPECT_FALSE(run(QStringLiteral("plot add scalebox gridscale front caption")).isEmpty());
    EXPECT_FALSE(run(QStringLiteral("plot add scalebox rangescale margin 2 caption nonsense")).isEmpty());
}

// The colours of the page's pixels.
QSet<QRgb> colours(didodave::PlotPage* page) {
    const QImage image = page->renderImage(QSize(200, 200));
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) & 0xFFFFFF);
    return seen;
}

// The grids and the labelled edges draw with their own pens, which the command sets and a
// switched-off pen leaves out.
TEST_F(ScaleBoxPage, GridAndLabelPensShowInTheDrawing) {
    const QRgb magenta = 0xFF00FF, green = 0x00FF00, cyan = 0x00FFFF;
    QSet<QRgb> seen = colours(page);
    EXPECT_FALSE(seen.contains(magenta));
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major color #ff00ff width 3 minor color #00ffff "
                                 "label color #00ff00")),
              QString());
    EXPECT_EQ(box->majorLine().width, 3);
    seen = colours(page);
    EXPECT_TRUE(seen.contains(magenta));
    EXPECT_TRUE(seen.contains(cyan));
    EXPECT_TRUE(seen.contains(green));
    // Each pen's own switch; the grids stay shown.
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major on off minor on off label on off")), QString());
    EXPECT_TRUE(box->showGridMajor());
    seen = colours(page);
    EXPECT_FALSE(seen.contains(magenta));
    EXPECT_FALSE(seen.contains(cyan));
    EXPECT_FALSE(seen.contains(green));
}

// The far face's fill and each arrow take the colours the command gives; the listing names them.
// The filled far faces hide from the pointer what they hide from the eye.
TEST_F(ScaleBoxPage, TheFilledFarFaceHidesWhatLiesBehindItFromThePointer) {
    didodave::PlotItem* squares = page->plotItems().first();
    // A manual box in front of the square (the eye looks down the z axis): its far face, the
    // z minimum, lies between the eye and the square.
    box->setAutoRange(false);
    box->setModelMin(DVect(0.0, 0.0, 0.5));
    box->setModelMax(DVect(1.0, 1.0, 1.0));
    box->setRangeMargin(0.0);
    box->setShowGridMinor(false);
    box->setShowGridMajor(false);
    box->setShowLabels(false);
    page->dock()->resize(300, 300);
    page->dock()->raise();
    ASSERT_TRUE(fraxotest::waitFor([this] { return page->isVisible() && page->width() > 100 && page->height() > 100; }, 5000));
    const QPoint centre(page->width() / 2, page->height() / 2);
    for (bool filled : {true, false}) {
        SCOPED_TRACE(filled);
        box->setShowBox(filled);
        const QList<unsigned> picks = page->getPIndices(centre, 0);
        ASSERT_FALSE(picks.isEmpty());
        const auto [item, object] = page->pickedObject(picks.first());
        EXPECT_EQ(item, filled ? static_cast<didodave::PlotItem*>(box) : squares);
        // The box's faces name no object.
        if (filled) {
            EXPECT_EQ(object, -1);
        }
    }
}

TEST_F(ScaleBoxPage, FaceAndArrowColoursShowInTheDrawing) {
    const QRgb yellow = 0xFFFF00, orange = 0xFF8000;
    QSet<QRgb> seen = colours(page);
    EXPECT_FALSE(seen.contains(yellow));
    EXPECT_FALSE(seen.contains(orange));
    // Seen from the front the z faces fill; their pair is the third.
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox boxscale color 3 #ffff00 axesscale on xcolor #ff8000")), QString());
    EXPECT_EQ(box->faceColor(2), QColor(yellow));
    EXPECT_EQ(box->axisColor(0), QColor(orange));
    seen = colours(page);
    EXPECT_TRUE(seen.contains(yellow));
    EXPECT_TRUE(seen.contains(orange));
    const QString listing = didodave::plotItemFullCommand(*box);
    EXPECT_TRUE(listing.contains(QStringLiteral("xcolor #ff8000"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("color 3 #ffff00"))) << listing.toStdString();
    // A face number outside 1..3 ends the command.
    EXPECT_FALSE(run(QStringLiteral("plot modify 2 scalebox boxscale color 4 red")).isEmpty());
}

// The value labels the last drawing of the box wrote along one axis, in drawing order.
std::vector<didodave::DI2Labels::Label> labelsAlong(const PlotItemScaleBox& box, int axis) {
    std::vector<didodave::DI2Labels::Label> along;
    for (const auto& label : box.labels().labels())
        if (label.colorIndex == axis) along.push_back(label);
    return along;
}

QStringList texts(const std::vector<didodave::DI2Labels::Label>& labels) {
    QStringList list;
    for (const auto& label : labels) list << label.text;
    return list;
}

// Seen from the front, the values of the major grid stand beside the ticks of one outline
// edge along x and one along y, outside the box, each beside the tick of its value; none
// along z, whose edges point at the viewer.
TEST_F(ScaleBoxPage, LabelsWriteTheMajorValuesBesideTheTicksOutsideTheBox) {
    page->renderImage(QSize(400, 400));
    page->renderImage(QSize(400, 400));
    ASSERT_EQ(box->gridMajorScale(), 0.2);  // mean edge 2/3
    const QStringList values{"0", "0.2", "0.4", "0.6", "0.8", "1"};
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        const auto along = labelsAlong(*box, axis);
        EXPECT_EQ(texts(along), values);
        const int other = 1 - axis;
        for (const auto& label : along) {
            // The anchor is the tick's foot on the edge, at the value.
            EXPECT_NEAR(label.anchor[std::size_t(axis)], label.text.toDouble(), 1e-6);
            EXPECT_NEAR(label.anchor[std::size_t(other)], box->boxMin()[std::size_t(other)], 1e-9);
            // The text stands beyond the tick's end, away from the box, level with the tick.
            EXPECT_NEAR(label.position[std::size_t(axis)], label.anchor[std::size_t(axis)], 1e-9);
            EXPECT_LT(label.position[std::size_t(other)], box->boxMin()[std::size_t(other)] - 0.01);
        }
    }
    EXPECT_TRUE(labelsAlong(*box, 2).empty());
}

// Values are divided by the power of ten of the exponent and read 0 where the tick's
// coordinate is 0 within rounding; an interval too fine for the edge is widened so that at
// most 26 values spread over the whole edge.
TEST_F(ScaleBoxPage, LabelTextsFollowTheExponentAndStayFewOnAFineInterval) {
    struct Case {
        const char* command;
        DVect centre;
        double radius;
        QStringList some;   // texts that must be among the x labels
        int fewest, most;   // how many x labels
    };
    const Case cases[] = {
        {"rangescale autorange off min -250,0,3 max 1200,40,7", DVect(475, 20, 5), 1500, {"-0.3", "0", "1", "1.3"}, 17, 18},
        {"gridscale major autoscale off 0.001", DVect(0.5, 0.5, 0), 1, {"0"}, 24, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(run(QStringLiteral("plot add scalebox ") + QLatin1String(c.command)), QString());
        PlotItemScaleBox* made = addedBox();
        ASSERT_NE(made, nullptr);
        page->getView().setCentre(c.centre);
        page->getView().setRadius(c.radius);
        page->renderImage(QSize(300, 300));
        page->renderImage(QSize(300, 300));
        const auto along = labelsAlong(*made, 0);
        const QStringList seen = texts(along);
        for (const QString& t : c.some) EXPECT_TRUE(seen.contains(t)) << seen.join(' ').toStdString();
        EXPECT_GE(int(along.size()), c.fewest) << seen.join(' ').toStdString();
        EXPECT_LE(int(along.size()), c.most) << seen.join(' ').toStdString();
        // Spread from one end of the edge to the other.
        const double lo = made->boxMin().x(), hi = made->boxMax().x();
        EXPECT_LT(along.front().anchor.x(), lo + 0.1 * (hi - lo));
        EXPECT_GT(along.back().anchor.x(), hi - 0.1 * (hi - lo));
        page->removePlotItem(made);
    }
}

// Pixels near a colour (anti-aliased text mixes with what lies behind it): their image points.
QList<QPoint> pixelsNear(const QImage& image, const QColor& colour) {
    QList<QPoint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p(image.pixel(x, y));
            if (std::abs(p.red() - colour.red()) < 60 && std::abs(p.green() - colour.green()) < 60 &&
                std::abs(p.blue() - colour.blue()) < 60)
                found << QPoint(x, y);
        }
    return found;
}

// The labels show as text in their axis's colour below and left of the box as the view shows
// it; a colour change shows, and switching the labels off leaves no text.
TEST_F(ScaleBoxPage, LabelTextsShowInTheirAxisColoursBesideTheBox) {
    const QColor magenta(255, 0, 255), blue(0, 0, 255);
    box->setShowGridMinor(false);
    box->setShowGridMajor(false);
    QImage image = page->renderImage(QSize(400, 400));
    EXPECT_TRUE(pixelsNear(image, magenta).isEmpty());
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale label xcolor #ff00ff ycolor #0000ff text size 60")),
              QString());
    EXPECT_EQ(box->labels().color(0), magenta);
    EXPECT_EQ(box->labels().text().size, 60);
    image = page->renderImage(QSize(400, 400));
    const QList<QPoint> xText = pixelsNear(image, magenta), yText = pixelsNear(image, blue);
    EXPECT_GT(xText.size(), 20);
    EXPECT_GT(yText.size(), 20);
    // 200 pixels a unit around (0.5, 0.5): the box's lower edge lies at y = 333, its left edge
    // at x = 67, on the far face and nearer the centre on the near one.
    for (const QPoint& p : xText) EXPECT_GT(p.y(), 333) << p.x() << "," << p.y();
    for (const QPoint& p : yText) EXPECT_LT(p.x(), 67) << p.x() << "," << p.y();
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale label off")), QString());
    image = page->renderImage(QSize(400, 400));
    EXPECT_TRUE(pixelsNear(image, magenta).isEmpty());
    EXPECT_TRUE(pixelsNear(image, blue).isEmpty());
}

// A dashed or dotted pen leaves gaps in the grid lines it draws; the listing names its style
// and replays it, and a style the pen does not know ends the command.
TEST_F(ScaleBoxPage, PenStylesLeaveGapsInTheLines) {
    box->setShowBox(false);
    box->setShowGridMinor(false);
    box->setShowLabels(false);
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major color #ff00ff width 2")), QString());
    const auto inked = [this] { return pixelsNear(page->renderImage(QSize(300, 300)), QColor(255, 0, 255)).size(); };
    const int solid = int(inked());
    ASSERT_GT(solid, 200);
    struct Case {
        const char* word;
        AttLine::Style style;
    };
    const Case cases[] = {{"dash", AttLine::Dash}, {"dot", AttLine::Dot}, {"dashdot", AttLine::DashDot}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major style %1").arg(QLatin1String(c.word))), QString());
        EXPECT_EQ(box->majorLine().style, c.style);
        const int patterned = int(inked());
        EXPECT_GT(patterned, solid / 5);
        EXPECT_LT(patterned, solid * 4 / 5);
        const QString listing = didodave::plotItemFullCommand(*box);
        EXPECT_TRUE(listing.contains(QStringLiteral("width 2 style %1 ").arg(QLatin1String(c.word)))) << listing.toStdString();
    }
    const QString listing = didodave::plotItemFullCommand(*box);
    ASSERT_EQ(run(QStringLiteral("plot add ") + listing), QString());
    EXPECT_EQ(addedBox()->majorLine().style, AttLine::DashDot);
    EXPECT_FALSE(run(QStringLiteral("plot modify 2 scalebox gridscale major style wavy")).isEmpty());
    // A DXF file, which has no dash patterns or texts, still gets the grid's and ticks' lines.
    const QString dxf = QDir(dir.path()).absoluteFilePath(QStringLiteral("box.dxf"));
    box->setShowLabels(true);
    ASSERT_TRUE(page->writeDXF(dxf, false));
    EXPECT_GT(fraxotest::readAll(dxf).count("\nLINE"), 20);
}

// The attribute pane edits the pens and follows commands; the interval and exponent fields take
// input only while they are not automatic.
TEST_F(ScaleBoxPage, ControlsEditAndFollowTheSettings) {
    QWidget pane;
    new QVBoxLayout(&pane);
    box->addControls(&pane);
    QStringList titles;
    for (auto* row : pane.findChildren<didodave::AttributeWidget*>(QString(), Qt::FindDirectChildrenOnly))
        titles << row->title();
    EXPECT_EQ(titles.mid(0, 7), (QStringList{"Box", "Minor grid", "Major grid", "Front?", "Labels", "Arrows", "Range"}));

    auto* major = pane.findChild<didodave::AttributeWidget*>(QStringLiteral("Major grid"));
    ASSERT_NE(major, nullptr);
    auto* width = major->findChild<QSpinBox*>(QStringLiteral("penWidth"));
    auto* colour = major->findChild<didodave::ColorButton*>(QStringLiteral("penColor"));
    ASSERT_NE(width, nullptr);
    ASSERT_NE(colour, nullptr);
    width->setValue(6);
    EXPECT_EQ(box->majorLine().width, 6);
    auto* penStyle = major->findChild<QComboBox*>(QStringLiteral("penStyle"));
    ASSERT_NE(penStyle, nullptr);
    penStyle->setCurrentIndex(2);
    EXPECT_EQ(box->majorLine().style, AttLine::Dot);
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major style dashdot")), QString());
    EXPECT_EQ(penStyle->currentIndex(), 3);
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major color #123456 width 4")), QString());
    EXPECT_EQ(width->value(), 4);
    EXPECT_EQ(colour->color(), QColor(0x12, 0x34, 0x56));

    // The labels' font and colours, inside the labels' group.
    auto* labels = pane.findChild<didodave::AttributeWidget*>(QStringLiteral("Labels"));
    ASSERT_NE(labels, nullptr);
    auto* size = labels->findChild<QSpinBox*>(QStringLiteral("labelSize"));
    auto* style = labels->findChild<QComboBox*>(QStringLiteral("labelStyle"));
    auto* yLabels = labels->findChild<didodave::ColorButton*>(QStringLiteral("labelColor2"));
    auto* zLabels = labels->findChild<didodave::ColorButton*>(QStringLiteral("labelColor3"));
    ASSERT_NE(size, nullptr);
    ASSERT_NE(style, nullptr);
    ASSERT_NE(yLabels, nullptr);
    ASSERT_NE(zLabels, nullptr);
    size->setValue(70);
    style->setCurrentIndex(2);
    emit yLabels->colorChanged(QColor(Qt::cyan));
    EXPECT_EQ(box->labels().text().size, 70);
    EXPECT_EQ(box->labels().text().style, 2);
    EXPECT_EQ(box->labels().color(1), QColor(Qt::cyan));
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale label zcolor #0a0b0c text size 33")), QString());
    EXPECT_EQ(zLabels->color(), QColor(10, 11, 12));
    EXPECT_EQ(size->value(), 33);

    auto* scale = major->findChild<didodave::AttributeWidget*>(QStringLiteral("Scale"));
    ASSERT_NE(scale, nullptr);
    auto* interval = scale->findChild<didodave::DoubleEdit*>();
    auto* automatic = scale->findChild<QCheckBox*>();
    ASSERT_NE(interval, nullptr);
    ASSERT_NE(automatic, nullptr);
    EXPECT_FALSE(interval->isEnabled());
    automatic->click();
    EXPECT_FALSE(box->autoGridMajor());
    EXPECT_TRUE(interval->isEnabled());
    interval->setText(QStringLiteral("0.25"));
    QTest::keyClick(interval, Qt::Key_Return);
    EXPECT_EQ(box->gridMajorScale(), 0.25);
    box->setShowGridMajor(false);
    EXPECT_FALSE(scale->isEnabled());
    // The pen of a hidden grid is not edited; the other grid's pen still is.
    auto* minor = pane.findChild<didodave::AttributeWidget*>(QStringLiteral("Minor grid"));
    ASSERT_NE(minor, nullptr);
    auto* minorWidth = minor->findChild<QSpinBox*>(QStringLiteral("penWidth"));
    ASSERT_NE(minorWidth, nullptr);
    for (QWidget* tool : {static_cast<QWidget*>(width), static_cast<QWidget*>(colour), static_cast<QWidget*>(penStyle)})
        EXPECT_FALSE(tool->isEnabled()) << tool->objectName().toStdString();
    EXPECT_TRUE(minorWidth->isEnabled());
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox gridscale major on minor off")), QString());
    EXPECT_TRUE(width->isEnabled());
    EXPECT_TRUE(colour->isEnabled());
    EXPECT_FALSE(minorWidth->isEnabled());
    box->setShowGridMinor(true);

    auto* exponent = pane.findChild<didodave::AttributeWidget*>(QStringLiteral("Exponent"));
    ASSERT_NE(exponent, nullptr);
    auto* spin = exponent->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_FALSE(spin->isEnabled());
    auto* xColour = pane.findChild<didodave::AttributeWidget*>(QStringLiteral("X Color"));
    ASSERT_NE(xColour, nullptr);
    EXPECT_FALSE(xColour->isEnabled());
    box->setShowAxes(true);
    EXPECT_TRUE(xColour->isEnabled());
    box->setAxisColor(0, QColor(7, 8, 9));
    EXPECT_EQ(xColour->findChild<didodave::ColorButton*>()->color(), QColor(7, 8, 9));
    box->setAutoExponent(false);
    EXPECT_TRUE(spin->isEnabled());
    spin->setValue(-4);
    EXPECT_EQ(box->exponent(), -4);
    // Switching the automatic exponent on works it out at once from the range; switching it
    // off again puts a non-zero exponent back to 0.
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox rangescale autorange off min (0,0,0) max (2000,1,1)")), QString());
    auto* automaticExponent = exponent->findChild<QCheckBox*>();
    ASSERT_NE(automaticExponent, nullptr);
    automaticExponent->click();
    EXPECT_TRUE(box->autoExponent());
    EXPECT_EQ(box->exponent(), 3);
    EXPECT_EQ(spin->value(), 3);
    automaticExponent->click();
    EXPECT_FALSE(box->autoExponent());
    EXPECT_EQ(box->exponent(), 0);
    EXPECT_EQ(spin->value(), 0);
}

// The groups' what's-this help tells what each group holds, in the program's own words.
TEST_F(ScaleBoxPage, EachGroupsHelpSaysWhatItSpecifies) {
    QWidget pane;
    new QVBoxLayout(&pane);
    box->addControls(&pane);
    const struct {
        const char* group;
        const char* help;
    } cases[] = {
        {"Box", "Specifies\\indicates the display state of the box.  Contains sub-attributes for specification of: "
                "colors, fill, wireframe (on or off, thickness), backface culling, lighting, offset, and cutline."},
        {"Minor grid", "Specifies\\indicates the display state of the minor grid.  Contains sub-attributes for "
                       "specification of: line color, style, and thickness, and grid scaling"},
        {"Major grid", "Specifies\\indicates the display state of the major grid.  Contains sub-attributes for "
                       "specification of: line color, style, and thickness, and grid scaling"},
        {"Labels", "Specifies\\indicates whether to include labels for the values at each major grid interval.  "
                   "Contains sub-attributes for specification of: line color, style, and thickness, text size, "
                   "font, and style, colors, and a toggle for exponiential notation "},
        {"Arrows", "Specifies\\indicates whether to include axis-labeled arrows on the item.  Contains "
                   "sub-attributes for specification of: axis colors and label inclusion."},
        {"Range", "Specifies\\indicates automatic or manual control of the grid range.  Sub-attributes provide "
                  "specification of: the minimum  and maximum x, y, and z values for the grid, and the grid margin "
                  "(its size and distance from the model items plotted"},
    };
    for (const auto& c : cases) {
        didodave::AttributeWidget* row = nullptr;
        for (auto* r : pane.findChildren<didodave::AttributeWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (r->title() == QLatin1String(c.group)) row = r;
        ASSERT_NE(row, nullptr) << c.group;
        EXPECT_EQ(row->whatsThis(), QString::fromLatin1(c.help)) << c.group;
    }
}

// The arrows of the axes stand at the box's minimum corner in red, green and blue.
TEST_F(ScaleBoxPage, ArrowsShowTheAxesAtTheMinimumCorner) {
    box->setShowBox(false);
    box->setShowGridMinor(false);
    box->setShowGridMajor(false);
    box->setShowLabels(false);
    EXPECT_FALSE(colours(page).contains(QColor(200, 0, 0).rgb() & 0xFFFFFF));
    ASSERT_EQ(run(QStringLiteral("plot modify 2 scalebox axesscale on")), QString());
    ASSERT_TRUE(box->showAxes());
    const QSet<QRgb> seen = colours(page);
    EXPECT_TRUE(seen.contains(QColor(200, 0, 0).rgb() & 0xFFFFFF));
    EXPECT_TRUE(seen.contains(QColor(0, 150, 0).rgb() & 0xFFFFFF));
}

// Every entry the help documents, shortened as its capitals show and reached through the
// entries it is nested in, is taken by the command and changes the box's listing.
TEST_F(ScaleBoxPage, EveryDocumentedWordIsAccepted) {
    const QStringList help = box->getHelp();
    ASSERT_FALSE(help.isEmpty());
    EXPECT_EQ(help.first(), QStringLiteral("[DEFINE] (plotitem) = SCALEBox <(plotitembase)> [ANY]"));
    // What each documented path takes after it.
    const QMap<QString, QString> arguments{
        {"rangescale", ""},
        {"rangescale minimum", "(7,8,9)"},
        {"rangescale maximum", "(9,9,9)"},
        {"rangescale autorange", "off"},
        {"rangescale margin", "0.25"},
        {"rangescale caption", "size 40"},
        {"axesscale", "on"},
        {"axesscale label", "off"},
        {"boxscale", "off"},
        {"gridscale", ""},
        {"gridscale major", "off"},
        {"gridscale major autoscale", "off"},
        {"gridscale major style", "dash"},
        {"gridscale minor", "off"},
        {"gridscale minor autoscale", "off"},
        {"gridscale minor style", "dot"},
        {"gridscale label", "off"},
        {"gridscale label autoscale", "off"},
        {"gridscale label style", "dashdot"},
        {"gridscale front", "on"},
        {"gridscale caption", "size 41"},
        {"gridscale label text", ""},
        {"gridscale label text size", "44"},
        {"gridscale label text family", "Serif"},
        {"gridscale label text style", "2"},
        {"gridscale label xcolor", "#123456"},
        {"gridscale label ycolor", "#123456"},
        {"gridscale label zcolor", "#123456"},
    };
    const QRegularExpression entry(QStringLiteral("^( *)\\[\\+\\] ([A-Z][A-Za-z]*)"));
    QStringList words, abbreviations;
    // The labels' phrase is documented on its own and read after "gridscale label".
    QStringList baseWords, baseAbbreviations;
    int tried = 0;
    for (const QString& line : help) {
        if (line.startsWith(QStringLiteral("[WHERE] (dilabels)"))) {
            baseWords = QStringList{"gridscale", "label"};
            baseAbbreviations = QStringList{"grids", "lab"};
            words.clear();
            abbreviations.clear();
            continue;
        }
        const auto m = entry.match(line);
        if (!m.hasMatch()) continue;
        const int level = int(m.captured(1).size()) / 2 - 1;
        const QString word = m.captured(2);
        QString abbreviation;
        for (const QChar c : word) {
            if (!c.isUpper()) break;
            abbreviation += c.toLower();
        }
        words = words.mid(0, level) << word.toLower();
        abbreviations = abbreviations.mid(0, level) << abbreviation;
        const QString path = (baseWords + words).join(QLatin1Char(' '));
        ASSERT_TRUE(arguments.contains(path)) << "no sample for " << path.toStdString();
        if (arguments.value(path).isEmpty()) continue;
        ASSERT_EQ(run(QStringLiteral("plot add scalebox")), QString());
        ASSERT_NE(addedBox(), nullptr);
        const QString before = didodave::plotItemFullCommand(*addedBox());
        const QString command = QStringLiteral("plot modify %1 scalebox %2 %3")
                                    .arg(didodave::PlotModule::currentPlotPage()->plotItems().size())
                                    .arg((baseAbbreviations + abbreviations).join(QLatin1Char(' ')), arguments.value(path));
        EXPECT_EQ(run(command), QString()) << command.toStdString();
        EXPECT_NE(didodave::plotItemFullCommand(*addedBox()), before) << command.toStdString();
        ++tried;
    }
    EXPECT_EQ(tried, 25);
}

}  // namespace scalebox_test
