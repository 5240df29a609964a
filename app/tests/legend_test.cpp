// The legend of a plot page and the page's layout: the rules that keep the legend's geometry
// inside the window, the window divided between legend, titles band and view, the legend's
// heading, step, item captions and customer titles where the page draws them, moving and
// resizing it with the mouse, and its settings through plot files and the settings store.
#include "guitesting.h"
#include "testplotitem.h"

#include "framework/src/controlpanel.h"
#include "framework/src/cutplaneobjects.h"
#include "framework/src/guisettings.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/pagelayout.h"
#include "framework/src/plotmodule.h"
#include "zvmainwindow.h"

#include "plendor005_64/clipbox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace didodave {
void PrintTo(const PageRect& r, std::ostream* os) { *os << "(" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << ")"; }
} // namespace didodave

namespace legend_test {

using didodave::Legend;
using didodave::PageRect;
using didodave::PlotPage;
using didodave::PlotPageProperties;
using fraxotest::SvgText;
using fraxotest::svgTexts;
using fraxotest::TestSquares;

struct Geometry {
    int placement, x, y, width, height;
    bool operator==(const Geometry& o) const {
        return placement == o.placement && x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
void PrintTo(const Geometry& g, std::ostream* os) {
    *os << "placement " << g.placement << " x " << g.x << " y " << g.y << " w " << g.width << " h " << g.height;
}
Geometry geometryOf(const Legend& l) { return {l.placement(), l.x(), l.y(), l.width(), l.height()}; }

// A legend brought to a geometry through its setters, in an order that keeps each value.
void setGeometry(Legend& legend, const Geometry& g) {
    legend.setPlacement(g.placement);
    legend.setHeight(g.height);
    legend.setWidth(g.width);
    legend.setX(g.x);
    legend.setY(g.y);
}

TEST(LegendRules, GeometrySettersKeepTheLegendInsideTheWindow) {
    struct Case {
        const char* name;
        Geometry start;
        std::function<void(Legend&)> act;
        Geometry expected;
        int emitted;  // changed() signals
    };
    const Case cases[] = {
        {"x 95 keeps the width of 25", {0, 66, 40, 25, 50}, [](Legend& l) { l.setX(95); }, {0, 95, 40, 25, 50}, 1},
        {"height 100 moves y to 0", {0, 66, 40, 25, 50}, [](Legend& l) { l.setHeight(100); }, {0, 66, 0, 25, 100}, 2},
        {"floating of height 8 is at most 32 wide", {2, 10, 40, 25, 8}, [](Legend& l) { l.setWidth(50); }, {2, 10, 40, 32, 8}, 1},
        {"docked width is not limited by the height", {0, 10, 40, 25, 8}, [](Legend& l) { l.setWidth(50); }, {0, 10, 40, 50, 8}, 1},
        {"width is clamped to 25..50", {0, 10, 40, 30, 50}, [](Legend& l) { l.setWidth(10); }, {0, 10, 40, 25, 50}, 1},
        {"the same width emits nothing", {0, 66, 40, 25, 50}, [](Legend& l) { l.setWidth(25); }, {0, 66, 40, 25, 50}, 0},
        {"a wider legend moves left", {0, 66, 40, 25, 50}, [](Legend& l) { l.setWidth(50); }, {0, 50, 40, 50, 50}, 2},
        {"any placement is stored", {0, 66, 40, 25, 50}, [](Legend& l) { l.setPlacement(7); }, {7, 66, 40, 25, 50}, 1},
        {"position 100 100 ends at x 95, y 92, height 8", {0, 66, 40, 25, 50},
         [](Legend& l) { l.setX(100); l.setY(100); }, {0, 95, 92, 25, 8}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Legend legend;
        setGeometry(legend, c.start);
        ASSERT_EQ(geometryOf(legend), c.start);
        QSignalSpy changed(&legend, &Legend::changed);
        c.act(legend);
        EXPECT_EQ(geometryOf(legend), c.expected);
        EXPECT_EQ(changed.count(), c.emitted);
    }
    // The listing names the placement only when it is one of the three.
    Legend odd;
    odd.setPlacement(7);
    const QStringList words = odd.commandText();
    ASSERT_GE(words.size(), 3);
    EXPECT_EQ(words[1], QStringLiteral("placement"));
    EXPECT_TRUE(words[2].startsWith(QStringLiteral("size ")));
}

TEST(LegendRules, CopyTakesSettingsWithoutSignalsAndNotTheStep) {
    Legend a, b;
    a.setPlacement(Legend::Right);
    a.setWidth(40);
    a.setViewInfo(true);
    a.setStep(77);
    didodave::LegendText heading = a.text(Legend::Heading);
    heading.color = Qt::blue;
    a.setText(Legend::Heading, heading);
    QSignalSpy changed(&b, &Legend::changed);
    b.copy(a);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(geometryOf(b), geometryOf(a));
    EXPECT_TRUE(b.viewInfo());
    EXPECT_EQ(b.text(Legend::Heading).color, QColor(Qt::blue));
    EXPECT_EQ(b.step(), ~quint64(0));
}

TEST(PageLayout, LegendTitlesAndViewPortShareTheWindow) {
    struct Case {
        const char* name;
        int placement, x, y, width, height;
        bool show;
        PageRect legend, port;
    };
    const Case cases[] = {
        {"left", Legend::Left, 66, 40, 25, 50, true, {0, 0, 249, 799}, {249, 0, 999, 799}},
        {"right", Legend::Right, 66, 40, 25, 50, true, {750, 0, 999, 799}, {0, 0, 749, 799}},
        {"floating", Legend::Floating, 66, 40, 25, 50, true, {660, 320, 909, 719}, {0, 0, 999, 799}},
        {"unknown placement", 5, 66, 40, 25, 50, true, {0, 0, -1, -1}, {0, 0, 999, 799}},
        {"hidden", Legend::Left, 66, 40, 25, 50, false, {0, 0, 999, 799}, {0, 0, 999, 799}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotPageProperties properties;
        Legend& l = *properties.legend();
        l.setPlacement(c.placement);
        l.setHeight(c.height);
        l.setWidth(c.width);
        l.setX(c.x);
        l.setY(c.y);
        l.setShow(c.show);
        const didodave::PortLayout layout = didodave::layoutPort(QSize(1000, 800), properties);
        EXPECT_EQ(layout.legend, c.legend);
        EXPECT_EQ(layout.port, c.port);
    }
    // The titles band takes the top rows of the port: a quarter line above, the line, and a
    // quarter line below (or the second title's line and quarter).
    PlotPageProperties properties;
    properties.legend()->setShow(false);
    properties.setJobTitle(QStringLiteral("Job"));
    const QFontMetrics job(properties.jobTitleLine().look.font(1000));
    const int oneLine = job.height() / 4 + job.lineSpacing() + job.height() / 4;
    didodave::PortLayout layout = didodave::layoutPort(QSize(1000, 800), properties);
    EXPECT_EQ(layout.caption, (PageRect{0, 799 - oneLine, 999, 799}));
    EXPECT_EQ(layout.port, (PageRect{0, 0, 999, 799 - oneLine}));
    EXPECT_EQ(layout.legend, layout.port);
    didodave::PageTitle view = properties.viewTitleLine();
    view.look.on = true;
    view.text.clear();  // a shown view title with no text still reserves its line
    properties.setViewTitleLine(view);
    layout = didodave::layoutPort(QSize(1000, 800), properties);
    EXPECT_EQ(layout.caption.y1, 799 - (job.height() / 4 + 2 * job.lineSpacing() + job.height() / 4));
}

// Pages in the running window; every test leaves the module with the Base page alone.
class LegendPages : public ::testing::Test {
protected:
    void SetUp() override {
        fraxotest::registerTestSquares();
        module = fraxotest::window().plotModule();
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        module->clearModule();
        fraxotest::dialogs().clear();
    }
    void TearDown() override {
        module->clearModule();
        QCoreApplication::processEvents();
        QDir::setCurrent(previous);
    }

    // A new page with one red square at (0.5, 0.5) on white seen from the front, and a shown
    // Left legend 25 % wide.
    PlotPage* squarePage(const QString& label) {
        PlotPage* page = module->createPlotPage(0, QString(), false);
        auto* item = new TestSquares;
        item->setLabel(label);
        item->addSquare(0.5, 0.5, 0.3, Qt::red);
        page->addPlotItem(item);
        page->setBackground(Qt::white);
        page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
        page->getView().setRadius(1.0);
        page->getView().setRotation(QQuaternion());
        Legend* l = page->legend();
        l->setShow(true);
        l->setPlacement(Legend::Left);
        l->setWidth(25);
        return page;
    }

    static QByteArray pageBytes(const PlotPage& page) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_8);
        page.save(stream);
        return buffer.data();
    }

    didodave::PlotModule* module = nullptr;
    QTemporaryDir dir;
    QString previous;
};


TEST_F(LegendPages, LegendShowsItsTitleLinesInOrderInsideItsColumn) {
    PlotPage* page = squarePage(QStringLiteral("Fracture squares"));
    didodave::GuiSettings* settings = didodave::GuiSettings::global_;
    ASSERT_NE(settings, nullptr);
    const QString title1 = settings->getCustomerTitle1(), title2 = settings->getCustomerTitle2();
    settings->setCustomerTitle1(QStringLiteral("Customer One"));
    settings->setCustomerTitle2(QStringLiteral("Well 7B"));
    page->legend()->setStep(1234);
    page->legend()->setCustomerTitles(settings->getCustomerTitle1(), settings->getCustomerTitle2());
    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("legend.svg"));
    ASSERT_TRUE(page->writeSVG(QSize(800, 600), file));
    settings->setCustomerTitle1(title1);
    settings->setCustomerTitle2(title2);

    const std::vector<SvgText> texts = svgTexts(file);
    const auto find = [&texts](const QString& start) -> const SvgText* {
        for (const SvgText& t : texts)
            if (t.text.startsWith(start)) return &t;
        return nullptr;
    };
    const QString heading = didodave::KavoroApplication::instance()->programTitle(false);
    const SvgText* h = find(heading);
    const SvgText* copyright = find(QStringLiteral("Copyright"));
    const SvgText* step = find(QStringLiteral("Step 1234"));
    const SvgText* caption = find(QStringLiteral("Fracture squares"));
    const SvgText* c1 = find(QStringLiteral("Customer One"));
    const SvgText* c2 = find(QStringLiteral("Well 7B"));
    ASSERT_TRUE(h && copyright && step && caption && c1 && c2) << texts.size() << " texts";
    // Top to bottom: heading, copyright, step, the item's caption; the customer titles at the
    // foot of the 600-pixel column; all of it inside the legend's 200 pixels.
    EXPECT_LT(h->at.y(), copyright->at.y());
    EXPECT_LT(copyright->at.y(), step->at.y());
    EXPECT_LT(step->at.y(), caption->at.y());
    EXPECT_LT(caption->at.y(), c1->at.y());
    EXPECT_LT(c1->at.y(), c2->at.y());
    EXPECT_GT(c2->at.y(), 600 - 60);
    EXPECT_LE(c2->at.y(), 600);
    EXPECT_LT(h->at.y(), 60);
    for (const SvgText* t : {h, copyright, step, caption, c1, c2}) {
        EXPECT_GE(t->at.x(), 0) << t->text.toStdString();
        EXPECT_LT(t->at.x(), 200) << t->text.toStdString();
    }
    // The heading is centred: it starts further in than the indented entries.
    EXPECT_GT(h->at.x(), step->at.x());
}

// Customer titles as long as the program keeps them (200 characters) wrap at their blanks to
// the legend's width at its foot: the legend keeps the width it is given, and the lines give
// back every word of the titles in order.
TEST_F(LegendPages, LongCustomerTitlesWrapToTheLegendsWidth) {
    PlotPage* page = squarePage(QStringLiteral("Fracture squares"));
    QString first;
    while (first.size() < 190) first += QStringLiteral("Operator%1 ").arg(first.size() / 10);
    first = first.left(200).trimmed();
    const QString second = QStringLiteral("Well 7B, stage 3 of the northern pad, second completion, plugs 1-12");
    page->legend()->setCustomerTitles(first, second);
    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("titles.svg"));
    ASSERT_TRUE(page->writeSVG(QSize(1600, 1000), file));
    EXPECT_EQ(page->legend()->extent().width(), 400) << "25 % of the page, whatever the titles";

    const QStringList lines = page->legend()->customerLines();
    ASSERT_GT(lines.size(), 2);
    QStringList shown;
    for (const SvgText& t : svgTexts(file))
        if (lines.contains(t.text)) {
            shown << t.text;
            EXPECT_GE(t.at.x(), 0) << t.text.toStdString();
            EXPECT_LT(t.at.x(), 400) << t.text.toStdString();
            EXPECT_GT(t.at.y(), 1000 - 60 * lines.size()) << "at the foot: " << t.text.toStdString();
        }
    EXPECT_EQ(shown, lines);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), first + QLatin1Char(' ') + second);
    page->legend()->setCustomerTitles(QString(), QString());
}

// A legend with more captions than its height holds flows them into further columns to the
// right and grows wider, so that every caption shows on the page, each inside the legend and
// none over the customer titles at the foot; a side column and a floating box (which first
// grows to the window's height) alike.  The view keeps the rest of the window.
TEST_F(LegendPages, ManyCaptionsFlowIntoColumnsAndAllShowOnThePage) {
    didodave::GuiSettings* settings = didodave::GuiSettings::global_;
    ASSERT_NE(settings, nullptr);
    for (const int placement : {int(Legend::Left), int(Legend::Floating)}) {
        SCOPED_TRACE(placement == Legend::Left ? "a side column" : "a floating box");
        PlotPage* page = squarePage(QStringLiteral("Squares 00"));
        page->legend()->setPlacement(placement);
        constexpr int kItems = 60;
        for (int i = 1; i < kItems; ++i) {
            auto* item = new TestSquares;
            item->setLabel(QStringLiteral("Squares %1").arg(i, 2, 10, QLatin1Char('0')));
            item->addSquare(0.5, 0.5, 0.1, Qt::blue);
            page->addPlotItem(item);
        }
        page->legend()->setCustomerTitles(QStringLiteral("Customer One"), QString());
        const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("many.svg"));
        ASSERT_TRUE(page->writeSVG(QSize(800, 600), file));
        const std::vector<SvgText> texts = svgTexts(file);
        const QRect box = page->legend()->box();
        EXPECT_GE(page->legend()->columnCount(), 2);
        EXPECT_GT(box.width(), 200) << "the legend grew past its 25 % of 800 pixels";
        EXPECT_LT(box.width(), 800);
        EXPECT_GT(page->layout().port.width(), 0);
        EXPECT_EQ(page->layout().port.x1, placement == Legend::Left ? page->layout().legend.x2 : 0)
            << "beside a side column the view keeps the rest; a box floats over the whole view";
        const SvgText* customer = nullptr;
        for (const SvgText& t : texts)
            if (t.text == QStringLiteral("Customer One")) customer = &t;
        ASSERT_NE(customer, nullptr);
        double previousX = -1.0, previousY = -1.0;
        for (int i = 0; i < kItems; ++i) {
            const QString label = QStringLiteral("Squares %1").arg(i, 2, 10, QLatin1Char('0'));
            const SvgText* shown = nullptr;
            for (const SvgText& t : texts)
                if (t.text == label) shown = &t;
            ASSERT_NE(shown, nullptr) << label.toStdString();
            EXPECT_GE(shown->at.x(), box.left()) << label.toStdString();
            EXPECT_LE(shown->at.x(), box.right()) << label.toStdString();
            EXPECT_GT(shown->at.y(), box.top()) << label.toStdString();
            EXPECT_LE(shown->at.y(), 600) << label.toStdString() << " runs off the page";
            EXPECT_LT(shown->at.y(), customer->at.y()) << label.toStdString() << " over the customer title";
            // In order: down a column, then at the top of the next one to the right.
            EXPECT_TRUE(shown->at.y() > previousY || shown->at.x() > previousX + 50) << label.toStdString();
            previousX = shown->at.x();
            previousY = shown->at.y();
        }
        page->legend()->setCustomerTitles(settings->getCustomerTitle1(), settings->getCustomerTitle2());
        delete page->dock();
    }
}

// The legend lists the cuts first, then the clip boxes, each group closed by a separator line,
// then the plot items' captions.
TEST_F(LegendPages, CutsAndClipBoxesComeBeforeTheItemsInTheLegend) {
    PlotPage* page = squarePage(QStringLiteral("Fracture squares"));
    page->setActive();
    ASSERT_NE(module->addCutPlane(didodave::CutPlaneRegistry::global_->find(QStringLiteral("Wedge"))), nullptr);
    didodave::ClipBox* box = module->addClipBox();
    ASSERT_NE(box, nullptr);
    box->setName(QStringLiteral("Stage box"));
    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("order.svg"));
    ASSERT_TRUE(page->writeSVG(QSize(800, 600), file));

    const std::vector<SvgText> texts = svgTexts(file);
    const auto y = [&texts](const QString& start) {
        for (const SvgText& t : texts)
            if (t.text.startsWith(start)) return t.at.y();
        return -1.0;
    };
    const double wedge = y(QStringLiteral("Wedge")), normal = y(QStringLiteral("Normal")),
                 clip = y(QStringLiteral("Stage box")), upper = y(QStringLiteral("Upper:")),
                 item = y(QStringLiteral("Fracture squares"));
    ASSERT_TRUE(wedge >= 0 && normal >= 0 && clip >= 0 && upper >= 0 && item >= 0) << texts.size() << " texts";
    EXPECT_LT(wedge, clip);
    EXPECT_LT(clip, item);
    // Each group's separator stands between its last line and the next group's first: a wider
    // gap than between two lines of one group.
    const double lineStep = upper - y(QStringLiteral("Lower:"));
    EXPECT_GT(lineStep, 0.0);
    EXPECT_GT(item - upper, lineStep * 1.2);
}

// With view information on, the legend writes the view's lines under its step line: by default
// the centre, dip, radius and projection; each line can be switched on and off, and the
// projection line names the mode.
TEST_F(LegendPages, ViewInfoLinesDescribeTheViewAndItsProjection) {
    PlotPage* page = squarePage(QStringLiteral("squares"));
    page->legend()->setStep(77);
    page->legend()->setViewInfo(true);
    didodave::View& view = page->getView();
    view.setCentre(kavoro::DVect(1.0, 2.0, 3.0));
    view.setRadius(2.5);
    view.setDistance(4.0);
    // Looking down 30 degrees towards 120: the normal (towards the viewer) is
    // (-sin 120 cos 30, -cos 120 cos 30, sin 30) = (-0.75, 0.433, 0.5), so the eye four units
    // out lies at (-2, 3.73, 5).
    view.setRotation(didodave::ControlSetView::fromDipDirectionRoll(kavoro::DVect(30.0, 120.0, 0.0)));
    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("view.svg"));
    const auto texts = [&] {
        QStringList lines;
        if (page->writeSVG(QSize(800, 600), file))
            for (const SvgText& t : svgTexts(file)) lines << t.text.trimmed();
        return lines;
    };
    QStringList lines = texts();
    // Under the step and time lines, over the item's caption.
    const QStringList defaults{QStringLiteral("Center: (1,2,3)"), QStringLiteral("Dip/DD/Roll: (30.0,120.0,0.0)"),
                               QStringLiteral("Radius: 2.5"), QStringLiteral("Orthographic Projection"),
                               QStringLiteral("squares")};
    qsizetype at = lines.indexOf(defaults.first());
    ASSERT_GE(lines.indexOf(QStringLiteral("Step 77")), 0) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(at, lines.indexOf(QStringLiteral("Step 77")));
    EXPECT_EQ(lines.mid(at, defaults.size()), defaults);

    for (Legend::TextRole role : {Legend::ViewEye, Legend::ViewNormal}) {
        didodave::LegendText t = page->legend()->text(role);
        t.on = true;
        page->legend()->setText(role, t);
    }
    didodave::LegendText radius = page->legend()->text(Legend::ViewRadius);
    radius.on = false;
    page->legend()->setText(Legend::ViewRadius, radius);
    const struct {
        int mode;
        const char* projection;  // as the SVG file holds it, without surrounding blanks
    } modes[] = {{didodave::View::Parallel, "Orthographic Projection"},
                 {didodave::View::Model, "Perspective Projection"},
                 {didodave::View::FirstPerson, "Projection"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.projection);
        view.setViewMode(m.mode);
        lines = texts();
        const QStringList all{QStringLiteral("Center: (1,2,3)"), QStringLiteral("Eye: (-2,3.73,5)"),
                              QStringLiteral("Dip/DD/Roll: (30.0,120.0,0.0)"), QStringLiteral("Normal: (-0.75,0.43,0.50)"),
                              QString::fromLatin1(m.projection)};
        at = lines.indexOf(all.first());
        ASSERT_GE(at, 0) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.mid(at, all.size()), all);
    }
}

TEST_F(LegendPages, ViewMovesIntoThePortBesideTheLegend) {
    PlotPage* page = squarePage(QStringLiteral("squares"));
    // 400 x 200 with a Left legend of 25 %: the port is x 99..399, 301 wide, centre x 249;
    // half-height 1 over 100 pixels puts model (0.5, 0.5) at (299, 50).
    QImage image = page->renderImage(QSize(400, 200));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(299, 50)), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(249, 50)), QColor(Qt::red));
    // The heading's dark pixels lie in the legend's top rows.
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 99; ++x) dark += QColor(image.pixel(x, y)).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 20);
    // On the right the view takes the left three quarters.
    page->legend()->setPlacement(Legend::Right);
    image = page->renderImage(QSize(400, 200));
    EXPECT_EQ(QColor(image.pixel(199, 50)), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(299, 50)), QColor(Qt::red));
}

TEST_F(LegendPages, HiddenLegendKeepsItsHeadingInTheLeftQuarterAndLinesStayVisible) {
    PlotPage* page = squarePage(QStringLiteral("squares"));
    page->legend()->setShow(false);
    const QImage image = page->renderImage(QSize(400, 200));
    ASSERT_FALSE(image.isNull());
    // The view takes the whole window again: model (0.5, 0.5) at (250, 50).
    EXPECT_EQ(QColor(image.pixel(250, 50)), QColor(Qt::red));
    const auto dark = [&image](int x1, int x2) {
        int n = 0;
        for (int y = 0; y < 25; ++y)
            for (int x = x1; x < x2; ++x) n += QColor(image.pixel(x, y)).lightness() < 128 ? 1 : 0;
        return n;
    };
    EXPECT_GT(dark(0, 100), 5);
    EXPECT_EQ(dark(100, 200), 0);

    // Black heading text on a black page turns white, and keeps that colour.
    didodave::LegendText heading = page->legend()->text(Legend::Heading);
    heading.color = Qt::black;
    page->legend()->setText(Legend::Heading, heading);
    page->setBackground(Qt::black);
    page->legend()->setShow(true);
    page->renderImage(QSize(400, 200));
    EXPECT_EQ(page->legend()->text(Legend::Heading).color, QColor(Qt::white));
    page->setBackground(Qt::white);
    page->renderImage(QSize(400, 200));
    EXPECT_EQ(page->legend()->text(Legend::Heading).color, QColor(Qt::black));
}

TEST_F(LegendPages, ScreenShowsFaintPrintGuidesThatImagesLeaveOut) {
    PlotPage* page = module->createPlotPage(0, QString(), false);
    page->legend()->setShow(false);
    page->setBackground(Qt::white);
    page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
    page->getView().setRadius(1.0);
    page->getView().setRotation(QQuaternion());
    page->dock()->resize(900, 360);
    page->dock()->raise();
    // A window wider than the print (4 : 3) shows the print's sides as vertical lines.
    ASSERT_TRUE(fraxotest::waitFor([page] { return page->isVisible() && page->width() > 1.5 * page->height(); }, 5000));
    const auto faintColumns = [page](const QImage& image) {
        const int y = image.height() / 2;
        std::vector<int> xs;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            if (c != QColor(Qt::white) && c.lightness() > 150) xs.push_back(x);
        }
        return xs;
    };
    ASSERT_TRUE(page->properties().target());
    QImage shot = page->grabFramebuffer();
    const std::vector<int> xs = faintColumns(shot);
    ASSERT_FALSE(xs.empty());
    // Half-height is the radius: the sides sit 4/3 of half the height from the middle.
    const double expected = shot.width() / 2.0 - (4.0 / 3.0) * shot.height() / 2.0;
    EXPECT_NEAR(xs.front(), expected, 3.0);
    EXPECT_TRUE(faintColumns(page->renderImage(shot.size())).empty());
    page->properties().setTarget(false);
    EXPECT_TRUE(faintColumns(page->grabFramebuffer()).empty());
}

TEST_F(LegendPages, DraggingTheLegendWithTheMouseMovesAndResizesItAndEscapeUndoes) {
    PlotPage* page = squarePage(QStringLiteral("squares"));
    page->dock()->resize(600, 500);
    page->dock()->raise();
    ASSERT_TRUE(fraxotest::waitFor([page] { return page->isVisible() && page->width() > 200 && page->height() > 200; }, 5000));
    fraxotest::waitFor([] { return false; }, 200);  // let the dock settle
    const auto send = [page](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, page->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    };
    page->update();
    QCoreApplication::processEvents();
    page->grabFramebuffer();  // lays the page out, which sets the legend's extent
    // The size the page was laid out at: on a loaded machine the dock may still resize it
    // after the wait above, and the legend's extent follows the page's size.
    const QSize size = page->size();
    const PageRect extent = page->legend()->extent();
    ASSERT_GT(extent.width(), 10);
    // The mouse moves the legend once its row in the control panel is selected.
    didodave::PlotItemList* list = module->controlPanel()->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    const QList<QTreeWidgetItem*> legendRow = list->findItems(QStringLiteral("Legend"), Qt::MatchExactly, 2);
    ASSERT_EQ(legendRow.size(), 1);
    list->setCurrentItem(legendRow.first());
    ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(page->legend()));
    const QRect inPainter = extent.toPainter(size.height());
    // Press inside the legend and drag to the right: it floats where the drag leaves it.
    const QPoint start = inPainter.center();
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const QPoint end = start + QPoint(size.width() / 4, 0);
    send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(page->legend()->placement(), Legend::Floating);
    EXPECT_EQ(page->legend()->x(), (end.x() - start.x()) * 100 / page->width());
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(page->legend()->placement(), Legend::Floating);
    EXPECT_TRUE(page->getModified());

    // Grab the floating box's right side and widen it, then Escape puts it back.
    page->grabFramebuffer();
    const QSize laidOut = page->size();
    const PageRect floating = page->legend()->extent();
    const Geometry before = geometryOf(*page->legend());
    const QPoint side(floating.x2, laidOut.height() - (floating.y1 + floating.y2) / 2);
    EXPECT_EQ(page->legend()->modeFromPosition(side, laidOut), Legend::SideRight);
    send(QEvent::MouseButtonPress, side, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, side + QPoint(laidOut.width() / 10, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_GT(page->legend()->width(), before.width);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &escape);
    EXPECT_EQ(geometryOf(*page->legend()), before);
    send(QEvent::MouseButtonRelease, side, Qt::LeftButton, Qt::NoButton);

    // Outside the legend the left button still turns the view.
    const QQuaternion rotation = page->getView().rotation();
    const QPoint away(laidOut.width() - 20, laidOut.height() / 2);
    send(QEvent::MouseButtonPress, away, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, away - QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, away - QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(qFuzzyCompare(page->getView().rotation(), rotation));
}

TEST(LegendInteraction, DragsFollowTheRulesFromTheirStart) {
    const QSize window(1000, 800);
    struct Case {
        const char* name;
        Geometry start;
        int mode;
        QPoint startPointer;  // widget coordinates
        QPoint offset;        // widget pixels
        Geometry expected;
    };
    const Case cases[] = {
        {"left side drag of 10 keeps the right side", {2, 30, 20, 40, 60}, Legend::SideLeft, {300, 400}, {100, 0}, {2, 40, 20, 30, 60}},
        {"left side drag of -40 stops at width 50", {2, 30, 20, 40, 60}, Legend::SideLeft, {300, 400}, {-400, 0}, {2, 20, 20, 50, 60}},
        {"left side drag of 38 stops at width 5, clamped to 25", {2, 30, 20, 40, 60}, Legend::SideLeft, {300, 400}, {380, 0}, {2, 65, 20, 25, 60}},
        {"right side drag", {2, 30, 20, 30, 60}, Legend::SideRight, {600, 400}, {100, 0}, {2, 30, 20, 40, 60}},
        {"top side drag upwards", {2, 30, 20, 30, 40}, Legend::SideTop, {450, 320}, {0, -80}, {2, 30, 20, 30, 50}},
        {"bottom side drag keeps the top", {2, 30, 20, 30, 40}, Legend::SideBottom, {450, 640}, {0, -80}, {2, 30, 30, 30, 30}},
        {"a Left legend dragged inwards floats", {0, 66, 40, 25, 50}, Legend::Move, {100, 400}, {100, 0}, {2, 10, 25, 25, 50}},
        {"a floating legend dragged past the left edge docks", {2, 30, 20, 30, 40}, Legend::Move, {450, 500}, {-400, 0}, {0, 30, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Legend legend;
        setGeometry(legend, c.start);
        ASSERT_EQ(geometryOf(legend), c.start);
        legend.interactiveStart(c.mode, Qt::LeftButton, c.startPointer, window);
        legend.interactiveMove(c.offset / 2, window);
        legend.interactiveMove(c.offset, window);  // each move starts from the start values
        if (c.mode == Legend::Move) legend.interactiveFinish();
        EXPECT_EQ(geometryOf(legend), c.expected);
        legend.interactiveAbort();
        EXPECT_EQ(geometryOf(legend), c.start);
    }
    // A right-button press starts nothing.
    Legend legend;
    legend.interactiveStart(Legend::Move, Qt::RightButton, QPoint(10, 10), window);
    EXPECT_EQ(legend.mode(), Legend::None);
    legend.interactiveMove(QPoint(300, 0), window);
    EXPECT_EQ(legend.placement(), Legend::Left);
}

TEST(LegendInteraction, PointerPositionsGiveTheirModes) {
    const QSize window(1000, 800);
    // A Left legend of extent (0, 0, 249, 799) and a floating one of (300, 200, 549, 599).
    Legend left;
    left.setExtent({0, 0, 249, 799});
    Legend floating;
    floating.setPlacement(Legend::Floating);
    floating.setExtent({300, 200, 549, 599});
    const auto at = [&window](int x, int y) { return QPoint(x, window.height() - y); };
    struct Case {
        const char* name;
        Legend* legend;
        QPoint pointer;
        int mode;
    };
    const Case cases[] = {
        {"left legend at the window edge", &left, at(1, 400), Legend::Move},
        {"left legend at its right side", &left, at(251, 400), Legend::SideRight},
        {"left legend beyond the tolerance", &left, at(254, 400), Legend::None},
        {"floating bottom-left corner", &floating, at(298, 203), Legend::BottomLeft},
        {"floating top-right corner", &floating, at(550, 598), Legend::TopRight},
        {"floating top side", &floating, at(400, 601), Legend::SideTop},
        {"floating left side", &floating, at(302, 400), Legend::SideLeft},
        {"floating inside", &floating, at(400, 400), Legend::Move},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.legend->modeFromPosition(c.pointer, window), c.mode);
    }
    EXPECT_EQ(floating.interactiveMessage(), QStringLiteral("Left Drag: move"));
    // A wider outline widens the tolerance: 2 x 3 = 6 pixels.
    didodave::LegendLine wide = left.outline();
    wide.width = 3;
    left.setOutline(wide);
    EXPECT_EQ(left.modeFromPosition(at(254, 400), window), Legend::SideRight);
    left.setShow(false);
    EXPECT_EQ(left.modeFromPosition(at(100, 400), window), Legend::None);
}

TEST_F(LegendPages, PagePropertiesSavedRestoredAndSavedAgainGiveTheSameBytes) {
    PlotPage* page = squarePage(QStringLiteral("squares"));
    PlotPageProperties& p = page->properties();
    p.setJobTitle(QStringLiteral("Stage 3"));
    didodave::PageTitle view = p.viewTitleLine();
    view.look.on = true;
    view.text = QStringLiteral("Looking north");
    p.setViewTitleLine(view);
    p.setTarget(false);
    p.setNextMovieIndex(12345);
    EXPECT_EQ(p.nextMovieIndex(), 2345);
    // A page's first movie frame is numbered 1.
    EXPECT_EQ(PlotPageProperties().nextMovieIndex(), 1);
    Legend* l = page->legend();
    l->setPlacement(Legend::Floating);
    l->setHeight(30);
    l->setWidth(40);
    l->setX(12);
    l->setY(7);
    l->setViewInfo(true);
    didodave::LegendText step = l->text(Legend::StepText);
    step.on = false;
    l->setText(Legend::StepText, step);

    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("props.plt"));
    ASSERT_TRUE(page->writePlotFile(file));
    const QByteArray first = fraxotest::readAll(file);
    PlotPage* other = module->createPlotPage(0, QString(), false);
    ASSERT_TRUE(other->readPlotFile(file));
    EXPECT_EQ(geometryOf(*other->legend()), geometryOf(*l));
    EXPECT_TRUE(other->legend()->viewInfo());
    EXPECT_FALSE(other->legend()->text(Legend::StepText).on);
    EXPECT_EQ(other->properties().viewTitleLine().text, QStringLiteral("Looking north"));
    EXPECT_FALSE(other->properties().target());
    EXPECT_EQ(other->properties().nextMovieIndex(), 2345);
    const QString again = QDir(dir.path()).absoluteFilePath(QStringLiteral("again.plt"));
    ASSERT_TRUE(other->writePlotFile(again));
    // The files differ only in nothing: the name of the page is not inside them.
    EXPECT_EQ(fraxotest::readAll(again), first);
    EXPECT_EQ(pageBytes(*other), pageBytes(*page));
}

// The legend's block keeps the eye, dip and projection lines; a block of the version before
// them restores everything else and leaves those lines as the legend had them.
TEST(LegendRules, TheViewLinesTravelInTheBlockAndAnOlderBlockKeepsThem) {
    Legend written;
    written.setViewInfo(true);
    for (Legend::TextRole role : {Legend::ViewEye, Legend::ViewDip, Legend::ViewProjection}) {
        didodave::LegendText t = written.text(role);
        t.on = role == Legend::ViewEye;
        t.size = 61;
        written.setText(role, t);
    }
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_4_8);
        written.save(stream);
    }
    const auto restored = [](const QByteArray& data) {
        auto legend = std::make_unique<Legend>();
        QByteArray copy = data;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_8);
        legend->restore(stream);
        return legend;
    };
    const std::unique_ptr<Legend> back = restored(bytes);
    for (Legend::TextRole role : {Legend::ViewEye, Legend::ViewDip, Legend::ViewProjection})
        EXPECT_EQ(back->text(role), written.text(role)) << role;
    EXPECT_TRUE(back->viewInfo());

    // The block's version is the last byte of the 32-bit number after its name "Legend".
    const QByteArray name = QByteArray::fromHex("0000000C004C006500670065006E0064");
    ASSERT_EQ(bytes.indexOf(name), 0);
    QByteArray old = bytes;
    ASSERT_EQ(old[name.size() + 3], char(2));
    old[name.size() + 3] = 1;
    const std::unique_ptr<Legend> kept = restored(old);
    const Legend fresh;
    EXPECT_TRUE(kept->viewInfo());
    for (Legend::TextRole role : {Legend::ViewEye, Legend::ViewDip, Legend::ViewProjection})
        EXPECT_EQ(kept->text(role), fresh.text(role)) << role;
    EXPECT_FALSE(kept->text(Legend::ViewEye).on);
    EXPECT_TRUE(kept->text(Legend::ViewDip).on);
}

TEST_F(LegendPages, DefaultPropertiesGoThroughTheSettingsStore) {
    PlotPageProperties* defaults = PlotPageProperties::global_;
    ASSERT_NE(defaults, nullptr);
    PlotPageProperties saved;
    saved.copy(*defaults);
    defaults->legend()->setPlacement(Legend::Right);
    defaults->legend()->setWidth(33);
    defaults->legend()->setViewInfo(true);
    defaults->setJobTitle(QStringLiteral("From the settings"));
    defaults->store();
    PlotPageProperties loaded;
    loaded.load();
    EXPECT_EQ(geometryOf(*loaded.legend()), geometryOf(*defaults->legend()));
    EXPECT_TRUE(loaded.legend()->viewInfo());
    EXPECT_EQ(loaded.jobTitle(), QStringLiteral("From the settings"));
    // A new page starts as a copy of the defaults.
    PlotPage* page = module->createPlotPage(0, QString(), false);
    EXPECT_EQ(page->legend()->placement(), Legend::Right);
    EXPECT_EQ(page->legend()->width(), 33);
    defaults->copy(saved);
    defaults->store();
}

}  // namespace legend_test
