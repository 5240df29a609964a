// The plot command run through the plot module's command reader: pages made, selected, copied, renamed and destroyed, plot items added and changed
// by keyword, cut planes and clip boxes, the page written as files that read back, the errors
// of the command and of the parser; renaming and Save As of a page on disk; and what a clip
// box removes from the picture.
#include "guitesting.h"

#include "testplotitem.h"

#include "framework/src/cutplaneobjects.h"
#include "framework/src/guiinterface.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpageproperties.h"
#include "zvmainwindow.h"

#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "gravik005_64/entitycommand.h"
#include "gravik005_64/globaldisplayproperties.h"
#include "plendor005_64/programaccess.h"

#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace plotcommand_test {

using didodave::PlotModule;
using didodave::PlotPage;
using fraxotest::TestSquares;

class PlotCommand : public ::testing::Test {
protected:
    void SetUp() override {
        fraxotest::registerTestSquares();
        module = fraxotest::window().plotModule();
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        module->clearModule();
        module->basePage()->setActive();
        fraxotest::dialogs().clear();
    }
    void TearDown() override {
        module->clearModule();
        QCoreApplication::processEvents();
        QDir::setCurrent(previous);
    }

    // Runs a line as a script would; answers its error text.
    static QString run(const QString& line) { return fraxotest::plotCommand(line); }
    // Runs a line that asks for help as a script would; answers the help, and fails the test
    // when the line reported an error instead.
    static QString helpOf(const QString& line) {
        QString help;
        const QString error = fraxotest::plotCommand(line, &help);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return help;
    }

    QString path(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }

    // The Base page with one red square from 0.2 to 0.8 in x and y, on white, seen from the
    // front with one model unit from the middle to the top edge, without legend.
    PlotPage* redSquarePage() {
        PlotPage* page = module->basePage();
        page->legend()->setShow(false);
        auto* item = new TestSquares;
        item->setLabel(QStringLiteral("squares"));
        item->addSquare(0.5, 0.5, 0.3, Qt::red);
        page->addPlotItem(item);
        page->setBackground(Qt::white);
        page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
        page->getView().setRadius(1.0);
        page->getView().setRotation(QQuaternion());
        return page;
    }

    // The pixel of a 200 x 200 picture at model (x, y) of the red-square view.
    static QColor at(const QImage& image, double x, double y) {
        return QColor(image.pixel(int(100 + x * 100), int(100 - y * 100)));
    }

    PlotModule* module = nullptr;
    QTemporaryDir dir;
    QString previous;
};

double attributeValue(const didodave::PlotItem* item, const char* name) {
    return item->attribute(QString::fromLatin1(name))->value().toDouble();
}

// The product runs no engine: no bridge, no console page, every engine question answered as
// for a missing engine; the plot command's help lists its forms and the page's keywords.
TEST_F(PlotCommand, TheProductHasNoConsoleAndThePlotHelpListsItsForms) {
    EXPECT_EQ(didodave::GuiInterface::instance(), nullptr);
    EXPECT_EQ(didodave::ProgramAccess::instance(), nullptr);
    EXPECT_FALSE(didodave::GuiInterface::isProcessing());
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("plot create")), QStringLiteral("Invalid"));
    EXPECT_EQ(PlotModule::plotPageCount(), 1);
    EXPECT_EQ(fraxotest::window().findChild<QDockWidget*>(QStringLiteral("ConsoleDock")), nullptr);
    const QString help = helpOf(QStringLiteral("plot ?"));
    EXPECT_TRUE(help.contains(QStringLiteral("PLot COPy VIew /id/"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("[WHERE] (displayview) = [ANY]")));
    EXPECT_TRUE(help.contains(QStringLiteral("  [+] Name /string/")));
    EXPECT_EQ(run(QStringLiteral("plot current view 7")), QStringLiteral("Failed to find view 7."));
}

TEST_F(PlotCommand, PagesAreMadeSelectedRenamedAndDestroyed) {
    struct Step {
        const char* line;
        const char* error;  // empty: none; else the whole text or, ending in "*", its start
    };
    const Step steps[] = {
        {"plot create", ""},                    // page 2, View001.plt
        {"plot create view 5", ""},             // page 5, View002.plt
        {"plot create view foo", ""},           // page 3, foo.plt
        {"plot create view FOO", ""},           // the same page again
        {"plot current view 2", ""},
        {"plot rename 4", ""},                  // page 2 becomes page 4
        {"plot rename 5", "Plot IDs must be unique."},
        {"plot rename view 1 other", "Cannot rename Base view."},
        {"plot rename view 4 Run2", ""},        // View001.plt becomes Run2.plt
        {"plot rename view 4 ../escape", "Invalid plot name ../escape."},
        {"plot set view 4 name ''", "Invalid plot name ."},  // no file named ".plt"
        {"plot current view 9", "Failed to find view 9."},
        {"plot current view nosuch", "Failed to find view nosuch."},
        {"plot copy", "Missing expected parameter number 2.*"},
        {"plot copy foo", "View specification (View xxx) required."},
        {"plot destroy view 1", ""},
        {"plot destroy view 'run2'", ""},
        {"plot frobnicate", "Bad conversion of parameter number 1 (frobnicate).*"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        const QString error = run(QString::fromLatin1(s.line));
        const QString expected = QString::fromLatin1(s.error);
        if (expected.endsWith(QLatin1Char('*'))) EXPECT_TRUE(error.startsWith(expected.chopped(1))) << error.toStdString();
        else EXPECT_EQ(error, expected);
    }
    QCoreApplication::processEvents();  // destroyed pages go with the next events
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PlotModule::plotPageCount(), 3);  // Base, foo (3), page 5
    ASSERT_NE(module->findPlotPageById(5), nullptr);
    EXPECT_EQ(module->findPlotPageById(5)->shortName(), QStringLiteral("View002"));
    ASSERT_NE(module->findPlotPageById(3), nullptr);
    EXPECT_EQ(module->findPlotPageById(3)->fileName(), path(QStringLiteral("foo.plt")));
    EXPECT_EQ(module->findPlotPageById(4), nullptr);
    // The rename moved the file; destroying the page left it on disk.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("View001.plt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Run2.plt"))));
    EXPECT_TRUE(module->isModified());
}

TEST_F(PlotCommand, ItemsAreAddedAndChangedByKeyword) {
    PlotPage* base = module->basePage();
    base->addPlotItem(new TestSquares);
    base->addPlotItem(new TestSquares);
    // The item form replaces whatever the Base page held.
    ASSERT_EQ(run(QStringLiteral("plot testsquares scale 2 filled off label 'two words' testsquares")), QString());
    ASSERT_EQ(base->plotItems().size(), 2);
    const didodave::PlotItem* first = base->plotItems()[0];
    EXPECT_DOUBLE_EQ(attributeValue(first, "Scale"), 2.0);
    EXPECT_FALSE(first->attribute(QStringLiteral("Filled"))->toBool());
    EXPECT_EQ(first->label(), QStringLiteral("two words"));
    EXPECT_DOUBLE_EQ(attributeValue(base->plotItems()[1], "Scale"), 1.0);

    // Another registered type, for the mismatch.
    QString other;
    for (const QString& type : didodave::PlotItemRegistry::global_->typeNames())
        if (type != QLatin1String(TestSquares::kTypeName))
            other = didodave::commandKeyword(didodave::PlotItemRegistry::global_->find(type)->keyword());
    ASSERT_FALSE(other.isEmpty());

    struct Step {
        QString line;
        QString error;  // ending in "*": its start
        int items;      // on the Base page afterwards
    };
    const Step steps[] = {
        {"plot add testsquares scale 3", "", 3},
        {"plot modify 1 testsquares scale 4 active off", "", 3},
        {"plot modify 1 " + other, "Mismatched PlotItem type.", 3},
        {"plot modify 4 testsquares", "Parameter 2 (4) falls outside of allowed range.*", 3},
        {"plot modify 1", "Missing expected parameter number 3.*", 3},
        {"plot add", "Missing expected parameter number 2.*", 3},
        {"plot add nonsense", "Bad conversion of parameter number 2 (nonsense).*", 3},
        {"plot add testsquares scale 500", "Parameter 4 (500) falls outside of allowed range.*", 3},
        {"plot subtract 2", "", 2},
        {"plot nonsense", "Bad conversion of parameter number 1 (nonsense).*", 2},
        // What was done before the error stays: the Base page was cleared and got the item.
        {"plot testsquares bogus", "Bad conversion of parameter number 2 (bogus).*", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line.toStdString());
        const QString error = run(s.line);
        if (s.error.endsWith(QLatin1Char('*'))) EXPECT_TRUE(error.startsWith(s.error.chopped(1))) << error.toStdString();
        else EXPECT_EQ(error, s.error);
        EXPECT_EQ(base->plotItems().size(), s.items);
        if (s.items == 2 && s.line == QLatin1String("plot subtract 2")) {
            // The third item (scale 3) moved up; the first kept what modify gave it.
            EXPECT_DOUBLE_EQ(attributeValue(base->plotItems()[0], "Scale"), 4.0);
            EXPECT_FALSE(base->plotItems()[0]->getActive());
            EXPECT_DOUBLE_EQ(attributeValue(base->plotItems()[1], "Scale"), 3.0);
        }
    }
}

// The help of each of the program's plot items without a grammar of its own names words the
// plot command takes: every setting, with a value of the form the help gives, and the switches.
TEST_F(PlotCommand, EveryWordOfAPlotItemsOwnHelpIsTaken) {
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    const QRegularExpression head(QStringLiteral("^\\[DEFINE\\] \\(plotitem\\) = (\\S+) \\[ANY\\]$"));
    const QRegularExpression entry(QStringLiteral("^  \\[\\+\\] (\\S+) (.+)$"));
    int items = 0, words = 0;
    for (const QString& type : registry->typeNames()) {
        const didodave::PlotItem* prototype = registry->find(type);
        const QStringList help = prototype->getHelp();
        ASSERT_FALSE(help.isEmpty()) << type.toStdString();
        const QRegularExpressionMatch m = head.match(help.first());
        if (!m.hasMatch() || help.last() != QStringLiteral("  [.]")) continue;  // a grammar of its own
        SCOPED_TRACE(type.toStdString());
        ++items;
        const QString keyword = m.captured(1).toLower();
        EXPECT_EQ(keyword, didodave::commandKeyword(prototype->keyword()));
        for (const QString& line : help.mid(1, help.size() - 2)) {
            const QRegularExpressionMatch e = entry.match(line);
            ASSERT_TRUE(e.hasMatch()) << line.toStdString();
            const QString word = e.captured(1).toLower();
            const QString form = e.captured(2);
            // A value of the form: a choice's last word, a setting's own value, or a sample.
            QString value;
            if (!form.startsWith(QLatin1Char('/'))) {
                value = form.split(QStringLiteral(" | ")).last().toLower();
            } else if (form == QStringLiteral("/bool/")) {
                value = QStringLiteral("off");
            } else if (form == QStringLiteral("/string/")) {
                value = QStringLiteral("'some text'");
            } else {
                const didodave::Attribute* a = nullptr;
                for (const didodave::Attribute* candidate : prototype->attributes())
                    if (didodave::commandKeyword(candidate->name()) == word) a = candidate;
                ASSERT_NE(a, nullptr) << word.toStdString();
                value = didodave::commandValue(*a);
            }
            const QString command = QStringLiteral("plot add %1 %2 %3").arg(keyword, word, value);
            EXPECT_EQ(run(command), QString()) << command.toStdString();
            ++words;
        }
        module->basePage()->clear();
    }
    EXPECT_GT(items, 10);
    EXPECT_GT(words, 4 * items);
}

TEST_F(PlotCommand, CutPlanesAndClipBoxesByKeyword) {
    PlotPage* page = redSquarePage();
    ASSERT_EQ(run(QStringLiteral("plot cut add plane origin (0,0.5,0) normal 1 (0,2,0) keep front")), QString());
    ASSERT_EQ(page->cutPlanes().size(), 1);
    EXPECT_EQ(page->cutPlanes()[0]->getOrigin(), kavoro::DVect(0, 0.5, 0));
    const kavoro::DVect normal = page->cutPlanes()[0]->getNormal(0);
    EXPECT_NEAR(normal.x(), 0.0, 1e-9);
    EXPECT_NEAR(normal.y(), 1.0, 1e-9);
    EXPECT_NEAR(normal.z(), 0.0, 1e-9);
    EXPECT_EQ(page->cutPlanes()[0]->getKeep(), didodave::CutPlaneObject::KeepFront);

    ASSERT_EQ(run(QStringLiteral("plot clip add name left minimum (0,0,-1) maximum (0.5,1,1)")), QString());
    ASSERT_EQ(page->clipBoxes().size(), 1);
    const didodave::ClipBox* box = page->clipBoxes()[0];
    EXPECT_EQ(box->name(), QStringLiteral("left"));
    EXPECT_EQ(box->maximum(), kavoro::DVect(0.5, 1, 1));
    ASSERT_EQ(run(QStringLiteral("plot clip modify 1 active off")), QString());
    EXPECT_FALSE(box->getActive());

    const struct {
        const char* line;
        const char* start;
    } errors[] = {
        {"plot clip", "Missing expected parameter number 2."},
        {"plot clip grow", "Bad conversion of parameter number 2 (grow)."},
        {"plot clip modify 2 active on", "Parameter 3 (2) falls outside of allowed range."},
        {"plot clip add maximum (1,1)", "Bad conversion of parameter number 4 ((1,1))."},
        {"plot cut add plane extra", "Unused extra parameter 4 (extra) found on command line."},
        {"plot cut add plane normal 1 (0,0,0)", "A cut plane's normal cannot be zero."},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.line);
        EXPECT_TRUE(run(QString::fromLatin1(e.line)).startsWith(QString::fromLatin1(e.start)))
            << run(QString::fromLatin1(e.line)).toStdString();
    }
    // Only "plot cut add plane extra" left a plane behind (the extra token is found after it).
    EXPECT_EQ(page->cutPlanes().size(), 2);
    EXPECT_EQ(page->clipBoxes().size(), 1);
    ASSERT_EQ(run(QStringLiteral("plot clip delete 1")), QString());
    ASSERT_EQ(run(QStringLiteral("plot cut delete 2")), QString());
    EXPECT_TRUE(page->clipBoxes().isEmpty());
    EXPECT_EQ(page->cutPlanes().size(), 1);

    // A cut of one plane takes its words with or without the plane's number; a cut of several
    // planes takes each plane's numbered words.
    const didodave::CutPlaneObject* plane = page->cutPlanes()[0];
    ASSERT_EQ(run(QStringLiteral("plot cut modify 1 normal 0 0 1")), QString());
    EXPECT_NEAR(plane->getNormal(0).z(), 1.0, 1e-9);
    ASSERT_EQ(run(QStringLiteral("plot cut modify 1 dip 30 dd 1 40")), QString());
    EXPECT_NEAR(plane->getDip(0), 30.0, 1e-9);
    EXPECT_NEAR(plane->getDipDirection(0), 40.0, 1e-9);
    // Angles beyond a whole turn are taken: the plane is the one of the angle a turn less.
    const kavoro::DVect turned = plane->getNormal(0);
    ASSERT_EQ(run(QStringLiteral("plot cut modify 1 dip 390 dd 1 400")), QString());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(plane->getNormal(0)[k], turned[k], 1e-9);
    ASSERT_EQ(run(QStringLiteral("plot cut add wedge normal2 (1,0,0) dip1 20")), QString());
    ASSERT_EQ(page->cutPlanes().size(), 2);
    const didodave::CutPlaneObject* wedge = page->cutPlanes()[1];
    EXPECT_NEAR(wedge->getNormal(1).x(), 1.0, 1e-9);
    EXPECT_NEAR(wedge->getDip(0), 20.0, 1e-9);
    EXPECT_FALSE(run(QStringLiteral("plot cut modify 1 normal2 (1,0,0)")).isEmpty());

    // A command announces each real change as the plane's fields do, the wedge its angle too,
    // so that the attribute pane shows what the command set.
    auto* kind = qobject_cast<didodave::CutPlaneObjectWedge*>(page->cutPlanes()[1]);
    ASSERT_NE(kind, nullptr);
    QStringList heard;
    QObject::connect(kind, &didodave::CutPlaneKind::planeNormalChanged,
                     [&](int i, const kavoro::DVect&) { heard << QStringLiteral("normal%1").arg(i + 1); });
    QObject::connect(kind, &didodave::CutPlaneKind::planeDipChanged,
                     [&](int i, const double&) { heard << QStringLiteral("dip%1").arg(i + 1); });
    QObject::connect(kind, &didodave::CutPlaneKind::planeDipDirectionChanged,
                     [&](int i, const double&) { heard << QStringLiteral("dd%1").arg(i + 1); });
    QObject::connect(kind, &didodave::CutPlaneObjectWedge::wedgeAngleChanged,
                     [&](const double& w) { heard << QStringLiteral("angle %1").arg(w); });
    const struct {
        const char* line;
        QStringList expected;
    } changes[] = {
        {"plot cut modify 2 normal1 (0,1,0)", {"normal1", "dip1", "dd1", "angle 90"}},
        {"plot cut modify 2 normal1 (0,1,0)", {}},
        {"plot cut modify 2 dd2 180", {"normal2", "dd2", "angle 0"}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.line);
        heard.clear();
        ASSERT_EQ(run(QString::fromLatin1(c.line)), QString());
        EXPECT_EQ(heard, c.expected);
    }
}

TEST_F(PlotCommand, ClipBoxRemovesWhatLiesOutsideIt) {
    PlotPage* page = redSquarePage();
    const QImage whole = page->renderImage(QSize(200, 200));
    EXPECT_EQ(at(whole, 0.35, 0.35), QColor(Qt::red));
    EXPECT_EQ(at(whole, 0.65, 0.35), QColor(Qt::red));

    // The control panel's menu entry adds a box fitted to the view: it keeps everything shown.
    ASSERT_NE(module->addClipBox(), nullptr);
    ASSERT_EQ(page->clipBoxes().size(), 1);
    EXPECT_EQ(page->clipBoxes()[0]->minimum(), kavoro::DVect(-1, -1, -1));
    EXPECT_EQ(at(page->renderImage(QSize(200, 200)), 0.65, 0.65), QColor(Qt::red));

    // Cut down to x <= 0.5: the right half of the square goes.
    ASSERT_EQ(run(QStringLiteral("plot clip modify 1 maximum (0.5,1,1)")), QString());
    const QImage left = page->renderImage(QSize(200, 200));
    EXPECT_EQ(at(left, 0.35, 0.35), QColor(Qt::red));
    EXPECT_EQ(at(left, 0.65, 0.35), QColor(Qt::white));
    EXPECT_EQ(at(left, 0.65, 0.65), QColor(Qt::white));

    // With a cut plane as well a pass needs seven half-spaces, one more than OpenGL clips
    // with: the last is cut by the target itself.  Only y >= 0.5 and x <= 0.5 stay.
    ASSERT_EQ(run(QStringLiteral("plot cut add plane origin (0,0.5,0) normal 1 (0,1,0) keep front")), QString());
    const QImage quarter = page->renderImage(QSize(200, 200));
    EXPECT_EQ(at(quarter, 0.35, 0.65), QColor(Qt::red));
    EXPECT_EQ(at(quarter, 0.35, 0.35), QColor(Qt::white));
    EXPECT_EQ(at(quarter, 0.65, 0.65), QColor(Qt::white));

    // The DXF file holds only the clipped faces and edges.
    ASSERT_EQ(run(QStringLiteral("plot cut delete 1")), QString());
    ASSERT_EQ(run(QStringLiteral("plot dxf filename clipped")), QString());
    voduzavavedur::DXFData data;
    voduzavavedur::DXFReader reader;
    data.fileName = path(QStringLiteral("clipped.dxf"));
    ASSERT_TRUE(data.read(nullptr, &reader)) << data.errors.join(QLatin1Char('\n')).toStdString();
    const voduzavavedur::DXFLayer* layer = data.findLayer(QStringLiteral("squares"));
    ASSERT_NE(layer, nullptr);
    // Of the four outline edges the right one (x = 0.8) is gone and two are cut at x = 0.5.
    EXPECT_EQ(layer->lines.size(), 3);
    double maxX = 0.0;
    for (const auto& l : layer->lines)
        for (const kavoro::DVect& p : l) maxX = std::max(maxX, p.x());
    EXPECT_NEAR(maxX, 0.5, 1e-9);
    // The face is cut at x = 0.5 too: its pieces reach there and no further.
    EXPECT_FALSE(layer->quads.isEmpty() && layer->triangles.isEmpty());
    double faceMaxX = 0.0;
    for (const auto& q : layer->quads)
        for (const kavoro::DVect& p : {q.p1, q.p2, q.p3, q.p4}) faceMaxX = std::max(faceMaxX, p.x());
    for (const auto& t : layer->triangles)
        for (const kavoro::DVect& p : {t.p1, t.p2, t.p3}) faceMaxX = std::max(faceMaxX, p.x());
    EXPECT_NEAR(faceMaxX, 0.5, 1e-9);

    // A box switched off clips nothing; the box is saved with the page.
    page->clipBoxes()[0]->setActive(false);
    EXPECT_EQ(at(page->renderImage(QSize(200, 200)), 0.65, 0.35), QColor(Qt::red));
    page->clipBoxes()[0]->setActive(true);
    ASSERT_EQ(run(QStringLiteral("plot copy view 1 view boxed")), QString());
    PlotPage* copy = module->findPlotPageByName(QStringLiteral("boxed"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->save());
    ASSERT_EQ(run(QStringLiteral("plot destroy view boxed")), QString());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module->open(path(QStringLiteral("boxed.plt")));
    PlotPage* reopened = module->findPlotPageByName(QStringLiteral("boxed"));
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->clipBoxes().size(), 1);
    EXPECT_EQ(reopened->clipBoxes()[0]->maximum(), kavoro::DVect(0.5, 1, 1));
    EXPECT_EQ(at(reopened->renderImage(QSize(200, 200)), 0.65, 0.35), QColor(Qt::white));
}

TEST_F(PlotCommand, PageFilesWrittenByTheCommandReadBack) {
    PlotPage* page = redSquarePage();
    struct Case {
        const char* line;
        const char* file;
    };
    const Case cases[] = {
        {"plot bitmap filename shot size 320 240", "shot.png"},
        {"plot bitmap", "_Base.png"},  // the program's name, "_", the page's name
        {"plot svg size 300 200 filename drawing", "drawing.svg"},
        {"plot postscript filename page paper 210 297 millimeters margin 0 0 0 0", "page.ps"},
        {"plot postscript manual filename manual.eps", "manual.eps"},
        {"plot dxf filename lines", "lines.dxf"},
        {"plot export commands", "commands.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(run(QString::fromLatin1(c.line)), QString());
    }
    EXPECT_EQ(QImage(path(QStringLiteral("shot.png"))).size(), QSize(320, 240));
    const QStringList defaults = QDir(dir.path()).entryList({QStringLiteral("*_Base.png")});
    ASSERT_EQ(defaults.size(), 1);
    EXPECT_EQ(QImage(path(defaults[0])).size(), QSize(1024, 768));

    QFile svg(path(QStringLiteral("drawing.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QStringLiteral("svg"));
    EXPECT_EQ(xml.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 300 200"));
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // The PostScript picture fits the A4 paper (595 x 842 points) without margins, and the
    // manual preset's 11 x 7.8 inches (792 x 561.6 points).
    const auto boundingBox = [this](const char* name) {
        const QByteArray eps = fraxotest::readAll(path(QString::fromLatin1(name)));
        EXPECT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
        const int at = int(eps.indexOf("%%BoundingBox: "));
        const QList<QByteArray> v = eps.mid(at + 15, eps.indexOf('\n', at) - at - 15).split(' ');
        return v.size() == 4 ? QRect(QPoint(v[0].toInt(), v[1].toInt()), QPoint(v[2].toInt(), v[3].toInt())) : QRect();
    };
    const QRect a4 = boundingBox("page.ps");
    EXPECT_EQ(a4.left(), 0);
    EXPECT_EQ(a4.right(), 595);  // the width limits: 1650 x 1238 scaled to 595 points wide
    EXPECT_LE(a4.bottom(), 842);
    const QRect manual = boundingBox("manual.eps");
    EXPECT_TRUE(manual.right() == 792 || manual.bottom() == 562) << manual.right() << " " << manual.bottom();

    voduzavavedur::DXFData data;
    voduzavavedur::DXFReader reader;
    data.fileName = path(QStringLiteral("lines.dxf"));
    ASSERT_TRUE(data.read(nullptr, &reader));
    ASSERT_NE(data.findLayer(QStringLiteral("squares")), nullptr);
    EXPECT_EQ(data.findLayer(QStringLiteral("squares"))->lines.size(), 4);

    // The command file rebuilds the page: run its lines into a cleared module.
    page->plotItems()[0]->attribute(QStringLiteral("Scale"))->setValue(2.5);
    ASSERT_EQ(run(QStringLiteral("plot clip add name keep minimum (-1,-1,-1) maximum (0.5,1,1)")), QString());
    ASSERT_EQ(run(QStringLiteral("plot export view 1 commands")), QString());
    const QStringList lines = QString::fromUtf8(fraxotest::readAll(path(QStringLiteral("commands.dat"))))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("plot create"));
    EXPECT_EQ(lines[1], QStringLiteral("plot clear"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("plot clip add name keep active on minimum (-1,-1,-1)")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("plot add testsquares scale 2.5 filled on")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("plot set center (0,0,0) radius 1")));
    module->clearModule();
    for (const QString& line : lines) ASSERT_EQ(run(line), QString()) << line.toStdString();
    PlotPage* rebuilt = PlotModule::currentPlotPage();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->isBase());
    ASSERT_EQ(rebuilt->plotItems().size(), 1);
    EXPECT_DOUBLE_EQ(attributeValue(rebuilt->plotItems()[0], "Scale"), 2.5);
    EXPECT_EQ(rebuilt->plotItems()[0]->label(), QStringLiteral("squares"));
    ASSERT_EQ(rebuilt->clipBoxes().size(), 1);
    EXPECT_EQ(rebuilt->clipBoxes()[0]->name(), QStringLiteral("keep"));
    EXPECT_EQ(rebuilt->getView().radius(), 1.0);
    EXPECT_FALSE(rebuilt->legend()->show());
}

// The page's own switches, set by command: the outline framed around the view, whether the page
// shows the shared sketch while its view turns, and whether it follows the model's cycles.
TEST_F(PlotCommand, PageSwitchesFrameTheViewSketchAndFollowCycles) {
    PlotPage* page = redSquarePage();
    const QColor blue(Qt::blue);
    ASSERT_EQ(run(QStringLiteral("plot set outline on color #0000ff width 3")), QString());
    QImage image = page->renderImage(QSize(200, 200));
    EXPECT_EQ(QColor(image.pixel(1, 100)), blue);
    EXPECT_EQ(QColor(image.pixel(100, 198)), blue);
    EXPECT_EQ(at(image, 0.5, 0.5), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(5, 100)), blue);  // three pixels wide
    ASSERT_EQ(run(QStringLiteral("plot set outline off")), QString());
    EXPECT_EQ(QColor(page->renderImage(QSize(200, 200)).pixel(1, 100)), QColor(Qt::white));
    EXPECT_FALSE(run(QStringLiteral("plot set outline")).isEmpty());
    EXPECT_FALSE(run(QStringLiteral("plot set outline width 30")).isEmpty());

    // A held control turns the view: the page sketches only while its own switch allows it.
    auto* shared = didodave::GlobalDisplayProperties::global_;
    ASSERT_NE(shared, nullptr);
    const bool sketchMode = shared->getSketchMode();
    shared->setSketchMode(true);
    page->setSketchMode(true);
    EXPECT_TRUE(page->sketching());
    ASSERT_EQ(run(QStringLiteral("plot set sketch off")), QString());
    EXPECT_FALSE(page->sketching());
    ASSERT_EQ(run(QStringLiteral("plot set ske on")), QString());
    EXPECT_TRUE(page->sketching());
    page->setSketchMode(false);
    shared->setSketchMode(sketchMode);

    // Cycles: an active page with automatic update shows each step and writes its frames; without
    // automatic update it keeps its step but still writes frames; an inactive page does neither.
    auto* global = didodave::GlobalPlotPageProperties::global_;
    const int interval = global->movieInterval();
    ASSERT_EQ(run(QStringLiteral("plot set movieinterval 1 movieactive on index 1")), QString());
    const auto cycle = [&](quint64 step) {
        emit didodave::Listen::global_->cycleCompleted(step);
        return std::pair<quint64, int>(page->legend()->step(), page->properties().nextMovieIndex());
    };
    EXPECT_EQ(cycle(3), std::make_pair(quint64(3), 2));
    ASSERT_EQ(run(QStringLiteral("plot set update off")), QString());
    EXPECT_EQ(cycle(4), std::make_pair(quint64(3), 3));
    ASSERT_EQ(run(QStringLiteral("plot set ac off")), QString());
    EXPECT_EQ(cycle(5), std::make_pair(quint64(3), 3));
    ASSERT_EQ(run(QStringLiteral("plot set active on u on movieactive off")), QString());
    EXPECT_EQ(cycle(6), std::make_pair(quint64(6), 3));
    global->setMovieInterval(interval);
}

// The view keywords of "plot set" give the page's eye, distance, magnification, projection
// and clipping planes; the page's command lines give them back.
TEST_F(PlotCommand, ViewKeywordsSetTheEyeScaleProjectionAndClipping) {
    PlotPage* page = redSquarePage();
    const didodave::View& view = page->getView();
    ASSERT_EQ(run(QStringLiteral("plot set projection model distance 3 magnification 2 clip 10 150")), QString());
    EXPECT_EQ(view.viewMode(), int(didodave::View::Model));
    EXPECT_EQ(view.distance(), 3.0);
    EXPECT_EQ(view.magnification(), 2.0);
    EXPECT_EQ(view.minClipPlaneDistance(), 10.0);
    EXPECT_EQ(view.maxClipPlaneDistance(), 150.0);
    // An eye due south of the centre looks north, level, from five units away.
    ASSERT_EQ(run(QStringLiteral("plot set eye (0,-5,0)")), QString());
    EXPECT_NEAR(view.distance(), 5.0, 1e-12);
    const kavoro::DVect n = view.normal();
    EXPECT_NEAR(n.x(), 0.0, 1e-6);
    EXPECT_NEAR(n.y(), -1.0, 1e-6);
    EXPECT_NEAR(n.z(), 0.0, 1e-6);

    const struct {
        const char* line;
        const char* error;  // the start of the message
    } refused[] = {
        {"plot set eye (0,0,0)", "The eye (0,0,0) is the view's center"},
        {"plot set projection sideways", "Bad conversion of parameter number 3 (sideways)"},
        {"plot set magnification 0", "Parameter 3 (0) falls outside of allowed range"},
        {"plot set clip 10", "Missing expected parameter number 4"},
    };
    const didodave::View before = view;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.line);
        fraxotest::dialogs().clear();
        const QString error = run(QString::fromLatin1(r.line));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(r.error))) << error.toStdString();
        EXPECT_TRUE(view == before);
    }

    ASSERT_EQ(run(QStringLiteral("plot set projection firstperson")), QString());
    ASSERT_EQ(run(QStringLiteral("plot export view 1 viewlines")), QString());
    const QStringList lines = QString::fromUtf8(fraxotest::readAll(path(QStringLiteral("viewlines.dat"))))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral(
        " distance 5 magnification 2 clip 10 150 projection firstperson")))
        << lines.last().toStdString();
    module->clearModule();
    for (const QString& line : lines) ASSERT_EQ(run(line), QString()) << line.toStdString();
    const didodave::View& rebuilt = PlotModule::currentPlotPage()->getView();
    EXPECT_EQ(rebuilt.viewMode(), int(didodave::View::FirstPerson));
    EXPECT_EQ(rebuilt.distance(), 5.0);
    EXPECT_EQ(rebuilt.magnification(), 2.0);
    EXPECT_EQ(rebuilt.minClipPlaneDistance(), 10.0);
    EXPECT_EQ(rebuilt.maxClipPlaneDistance(), 150.0);
    EXPECT_EQ(rebuilt.centre(), before.centre());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rebuilt.eye()[i], before.eye()[i], 1e-5);
}

// "plot set legend ..." reads any number of legend items through the command reader: the show
// switch, placement, size and position by the legend's own rules, the outline and the looks of
// its text lines, abbreviated keywords included; a word the legend does not know hands the
// line back to the page's other keywords.
TEST_F(PlotCommand, LegendPhraseSetsTheLegendItemByItem) {
    using didodave::Legend;
    Legend* legend = module->basePage()->legend();
    Legend saved;  // the Base page keeps its legend for the other tests
    saved.copy(*legend);
    const struct {
        const char* line;
        std::function<void(const Legend&)> check;
    } cases[] = {
        {"plot set legend off", [](const Legend& l) { EXPECT_FALSE(l.show()); }},
        {"plot set legend off on placement right size 40 30",
         [](const Legend& l) {
             EXPECT_TRUE(l.show());
             EXPECT_EQ(l.placement(), int(Legend::Right));
             EXPECT_EQ(l.width(), 40);
             EXPECT_EQ(l.height(), 30);
         }},
        // The width is applied before the height: a floating legend 8 high is at most 32 wide.
        {"plot set legend placement floating size 25 8 size 50 8",
         [](const Legend& l) {
             EXPECT_EQ(l.placement(), int(Legend::Floating));
             EXPECT_EQ(l.width(), 32);
             EXPECT_EQ(l.height(), 8);
         }},
        // x 100 becomes 95 with no room made; y 95 asks for height 5, which becomes 8 and moves y to 92.
        {"plot set legend position 100 100",
         [](const Legend& l) {
             EXPECT_EQ(l.x(), 95);
             EXPECT_EQ(l.width(), 25);
             EXPECT_EQ(l.y(), 92);
             EXPECT_EQ(l.height(), 8);
         }},
        {"plot set legend pl fl po 10 20 si 30 60 viewi",
         [](const Legend& l) {
             EXPECT_EQ(l.placement(), int(Legend::Floating));
             EXPECT_EQ(l.x(), 10);
             EXPECT_EQ(l.y(), 20);
             EXPECT_EQ(l.width(), 30);
             EXPECT_EQ(l.height(), 60);
             EXPECT_TRUE(l.viewInfo());
         }},
        {"plot set legend outline off color red width 5",
         [](const Legend& l) {
             EXPECT_FALSE(l.outline().on);
             EXPECT_EQ(l.outline().color, QColor(Qt::red));
             EXPECT_EQ(l.outline().width, 5);
         }},
        // The heading and the copyright line take a colour and keep their look.
        {"plot set legend heading color #123456 copyright color #80ff0000",
         [](const Legend& l) {
             const didodave::LegendText& h = l.text(Legend::Heading);
             const didodave::LegendText& fresh = Legend().text(Legend::Heading);
             EXPECT_EQ(h.color, QColor(0x12, 0x34, 0x56));
             EXPECT_EQ(h.size, fresh.size);
             EXPECT_EQ(h.style, fresh.style);
             EXPECT_EQ(h.family, fresh.family);
             EXPECT_TRUE(h.on);
             EXPECT_EQ(l.text(Legend::Copyright).color, QColor(255, 0, 0, 128));
         }},
        {"plot set legend custit family \"Two Words\" step off time style 1 viewinfo off viewdip off vieweye on size 30",
         [](const Legend& l) {
             EXPECT_EQ(l.text(Legend::Customer).family, QStringLiteral("Two Words"));
             EXPECT_FALSE(l.text(Legend::StepText).on);
             EXPECT_EQ(l.text(Legend::Time).style, 1);
             EXPECT_FALSE(l.viewInfo());
             EXPECT_FALSE(l.text(Legend::ViewDip).on);
             EXPECT_TRUE(l.text(Legend::ViewEye).on);
             EXPECT_EQ(l.text(Legend::ViewEye).size, 30);
         }},
        {"plot set legend viewcenter off viewnormal on viewradius color blue viewprojection size 70",
         [](const Legend& l) {
             EXPECT_FALSE(l.text(Legend::ViewCenter).on);
             EXPECT_TRUE(l.text(Legend::ViewNormal).on);
             EXPECT_EQ(l.text(Legend::ViewRadius).color, QColor(Qt::blue));
             EXPECT_EQ(l.text(Legend::ViewProjection).size, 70);
         }},
        // After the legend's items the page's own keywords go on.
        {"plot set legend size 45 50 movieactive off legend off",
         [](const Legend& l) {
             EXPECT_EQ(l.width(), 45);
             EXPECT_FALSE(l.show());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        legend->copy(Legend());
        ASSERT_EQ(run(QString::fromLatin1(c.line)), QString());
        c.check(*legend);
    }
    legend->copy(saved);
}

// A bad legend argument is the parser's error: the items before it stay applied and nothing
// after it is; the state equals that of the line cut before the fault.
TEST_F(PlotCommand, LegendPhraseErrorsStopAtTheFault) {
    using didodave::Legend;
    Legend* legend = module->basePage()->legend();
    Legend saved;  // the Base page keeps its legend for the other tests
    saved.copy(*legend);
    const struct {
        const char* line;
        const char* error;    // the start of the message
        const char* applied;  // what stays applied, as a good line ("" for nothing)
    } cases[] = {
        {"plot set legend bogus", "Bad conversion of parameter number 3 (bogus)", ""},
        {"plot set legend size 20 50 position 10 10", "Parameter 4 (20) falls outside of allowed range", ""},
        {"plot set legend size 30 120 position 10 10", "Parameter 5 (120) falls outside of allowed range",
         "plot set legend size 30 50"},
        {"plot set legend off placement middle size 30 40", "Bad conversion of parameter number 5 (middle)",
         "plot set legend off"},
        {"plot set legend position 50", "Missing expected parameter number 5", "plot set legend position 50 40"},
        {"plot set legend position 101 10", "Parameter 4 (101) falls outside of allowed range", ""},
        {"plot set legend outline width 0 color red", "Parameter 5 (0) falls outside of allowed range", ""},
        {"plot set legend custit size 30 style 7 color red", "Parameter 7 (7) falls outside of allowed range",
         "plot set legend custit size 30"},
        // Of the heading's and the copyright line's look only the colour is set.
        {"plot set legend heading size 80", "Bad conversion of parameter number 4 (size)", ""},
        {"plot set legend copyright off", "Bad conversion of parameter number 4 (off)", ""},
        {"plot set legend step shade 3", "Bad conversion of parameter number 4 (shade)", ""},
        {"plot set legend viewcenter color nocolour viewinfo on", "Bad conversion of parameter number 5 (nocolour)", ""},
        {"plot set legend time size", "Missing expected parameter number 5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        legend->copy(Legend());
        if (*c.applied != '\0') {
            ASSERT_EQ(run(QString::fromLatin1(c.applied)), QString());
        }
        const QStringList expected = legend->commandText();
        legend->copy(Legend());
        fraxotest::dialogs().clear();
        const QString error = run(QString::fromLatin1(c.line));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << error.toStdString();
        EXPECT_EQ(legend->commandText(), expected);
    }
    legend->copy(saved);
}

// A changed legend written with the page's command lines and run on a fresh page gives the
// same legend and the same listing.
TEST_F(PlotCommand, ListedLegendReplaysToTheSameLegend) {
    using didodave::Legend;
    PlotPage* page = redSquarePage();
    ASSERT_EQ(run(QStringLiteral("plot set legend on placement floating size 40 30 position 20 35 outline off "
                                 "color #80102030 width 4 heading color green copyright color #204060 "
                                 "step size 33 family \"Some Sans\" style 3 time off custit color magenta "
                                 "viewinfo on viewcenter off vieweye on style 2 viewdip color red "
                                 "viewnormal on viewradius size 12 viewprojection off")),
              QString());
    const Legend& before = *page->legend();
    const QStringList listing = before.commandText();
    ASSERT_EQ(run(QStringLiteral("plot export view 1 legend")), QString());
    const QStringList lines = QString::fromUtf8(fraxotest::readAll(path(QStringLiteral("legend.dat"))))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral(" legend ") + listing.join(QLatin1Char(' '))))
        << lines.last().toStdString();
    module->clearModule();
    for (const QString& line : lines) ASSERT_EQ(run(line), QString()) << line.toStdString();
    PlotPage* rebuilt = PlotModule::currentPlotPage();
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt, page);
    const Legend& after = *rebuilt->legend();
    EXPECT_EQ(after.commandText(), listing);
    EXPECT_TRUE(after.show());
    EXPECT_EQ(after.placement(), int(Legend::Floating));
    EXPECT_EQ(QRect(after.x(), after.y(), after.width(), after.height()), QRect(20, 35, 40, 30));
    EXPECT_EQ(after.viewInfo(), true);
    EXPECT_TRUE(after.outline() == before.outline());
    EXPECT_EQ(after.outline().color.alpha(), 0x80);
    for (int r = 0; r < Legend::TextRoleCount; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(after.text(Legend::TextRole(r)) == before.text(Legend::TextRole(r)));
    }
    EXPECT_EQ(after.text(Legend::StepText).family, QStringLiteral("Some Sans"));
}

namespace {

// The lines of a help resource as stored, each of which must end in CR LF.
QStringList resourceLines(const QString& name, bool crlf = true) {
    QFile file(QStringLiteral(":/doc/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("missing ") + name};
    const QByteArray bytes = file.readAll();
    if (crlf) {
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString();
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << name.toStdString();
    }
    QStringList lines =
        QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

// One documented item of the help: the block it is in, its word, the abbreviation its capitals
// give, and its choices when it takes one of a list.
struct HelpItem {
    QString block, word, abbreviation;
    QStringList choices;
};

// The items of the help lines that start with a keyword, block by block ("[WHERE] (name) = ").
std::vector<HelpItem> documentedItems(const QStringList& help) {
    std::vector<HelpItem> items;
    QString block;
    bool inChoices = false;
    const QRegularExpression where(QStringLiteral("^\\[(WHERE|DEFINE)\\] \\((\\w+)\\) = "));
    const QRegularExpression item(QStringLiteral("^  \\[\\+\\] ([A-Za-z_][A-Za-z_0-9]*)"));
    const QRegularExpression choice(QStringLiteral("^    \\[\\d+\\] ([A-Za-z_]+)$"));
    for (const QString& line : help) {
        if (const auto m = where.match(line); m.hasMatch()) {
            block = m.captured(2);
            inChoices = false;
        } else if (const auto m = item.match(line); m.hasMatch()) {
            const QString word = m.captured(1);
            QString abbreviation;
            // Capitals and the digits among them; a closing '^' asks for the whole word.
            for (const QChar c : word) {
                if (!c.isUpper() && !c.isDigit()) break;
                abbreviation += c.toLower();
            }
            items.push_back({block, word.toLower(), abbreviation, {}});
            inChoices = line.contains(QStringLiteral("[ONE]"));
        } else if (const auto m = choice.match(line); m.hasMatch() && inChoices && !items.empty()) {
            QString abbreviation;
            for (const QChar c : m.captured(1)) {
                if (!c.isUpper()) break;
                abbreviation += c.toLower();
            }
            items.back().choices << abbreviation;
        } else if (line.startsWith(QStringLiteral("  [+] (")) || line.startsWith(QStringLiteral("  [+] /"))) {
            inChoices = false;
        }
    }
    return items;
}

} // namespace

// The help of the plot command is the current page's share (its view, its properties with the
// legend, the settings every page shares, the cut-plane and clip-box phrases and the phrase
// that joins them) followed by the command's own forms, each resource whole and in that order.
TEST_F(PlotCommand, HelpListsThePagesKeywordsThenTheCommandsForms) {
    QStringList expected;
    for (const char* name :
         {"cmd_displayview.txt", "cmd_displayproperties.txt", "cmd_legend.txt", "cmd_line.txt", "cmd_text.txt",
          "cmd_displaypropertiesglobal.txt", "cmd_cutplanelist.txt", "cmd_cutplaneobjectsimple.txt",
          "cmd_cutplaneobjectwedge.txt", "cmd_cutplaneobjectoctant.txt", "cmd_clipboxlist.txt", "cmd_display.txt"})
        expected << resourceLines(QString::fromLatin1(name));
    expected << resourceLines(QStringLiteral("cmd_plot_gui.txt"), false);
    const QString help = helpOf(QStringLiteral("plot help"));
    EXPECT_EQ(help.split(QLatin1Char('\n')), expected);
    // The legend's help opens and closes as a phrase of its own.
    const QStringList legend = resourceLines(QStringLiteral("cmd_legend.txt"));
    EXPECT_EQ(legend.first(), QStringLiteral("[WHERE] (legend) = [ANY]"));
    EXPECT_EQ(legend.last(), QStringLiteral("  [.]"));
}

// Every keyword the help documents, shortened as its capitals show, is taken by the command and
// changes what the page or the shared settings list; each listed choice is taken and gives a
// state of its own.
TEST_F(PlotCommand, EveryDocumentedKeywordIsAccepted) {
    ASSERT_TRUE(run(QStringLiteral("plot create")).isEmpty());
    PlotPage* page = PlotModule::currentPlotPage();
    ASSERT_NE(page, nullptr);
    const auto listing = [] {
        PlotPage* current = PlotModule::currentPlotPage();
        QStringList all = current != nullptr ? current->commandLines() << current->shortName() : QStringList();
        return all + didodave::GlobalPlotPageProperties::global_->commandSwitches();
    };
    // How each keyword is reached: lines that prepare the page, the words before the keyword
    // and the arguments after it (choices are given one at a time).
    struct Sample {
        const char* block;
        const char* word;
        const char* setup;
        const char* before;
        const char* after;
    };
    const Sample samples[] = {
        {"displayview", "center", "", "plot set ", "(1,2,3)"},
        {"displayview", "radius", "", "plot set ", "7"},
        {"displayview", "rotation", "", "plot set ", "(10,20,30)"},
        {"displayview", "reset", "plot set center (5,5,5)", "plot set ", ""},
        {"displayview", "eye", "", "plot set ", "(0,0,40)"},
        {"displayview", "distance", "", "plot set ", "12"},
        {"displayview", "magnification", "", "plot set ", "2"},
        {"displayview", "projection", "", "plot set ", ""},
        {"displayview", "clip", "", "plot set ", "10 20"},
        {"displayproperties", "background", "", "plot set ", "#123456"},
        {"displayproperties", "legend", "", "plot set ", "off"},
        {"displayproperties", "index", "", "plot set ", "17"},
        {"displayproperties", "jobtitle", "", "plot set ", "size 61"},
        {"displayproperties", "viewtitle", "", "plot set ", "style 1"},
        {"displayproperties", "movieactive", "", "plot set ", "on"},
        {"displayproperties", "update", "", "plot set ", "off"},
        {"displayproperties", "outline", "", "plot set ", "on width 4"},
        {"displayproperties", "sketch", "", "plot set ", "off"},
        {"displayproperties", "active", "", "plot set ", "off"},
        {"legend", "placement", "", "plot set legend ", ""},
        {"legend", "size", "plot set legend placement floating", "plot set legend ", "30 60"},
        {"legend", "position", "", "plot set legend ", "10 20"},
        {"legend", "outline", "", "plot set legend ", "width 5"},
        {"legend", "heading", "", "plot set legend ", "color #ff0070"},
        {"legend", "step", "", "plot set legend ", "size 71"},
        {"legend", "time", "", "plot set legend ", "size 72"},
        {"legend", "custit", "", "plot set legend ", "size 73"},
        {"legend", "copyright", "", "plot set legend ", "color #ff0074"},
        {"legend", "viewinfo", "", "plot set legend ", "on"},
        {"legend", "viewcenter", "", "plot set legend ", "size 75"},
        {"legend", "vieweye", "", "plot set legend ", "size 76"},
        {"legend", "viewdip", "", "plot set legend ", "size 77"},
        {"legend", "viewnormal", "", "plot set legend ", "size 78"},
        {"legend", "viewradius", "", "plot set legend ", "size 79"},
        {"legend", "viewprojection", "", "plot set legend ", "size 80"},
        {"line", "color", "", "plot set legend outline ", "#00ff00"},
        {"line", "width", "", "plot set legend outline ", "3"},
        {"text", "size", "", "plot set legend step ", "81"},
        {"text", "family", "", "plot set legend step ", "Serif"},
        {"text", "style", "", "plot set legend step ", "2"},
        {"text", "color", "", "plot set legend step ", "#ff0000"},
        {"displaypropertiesglobal", "printsize", "", "plot set ", "641 481"},
        {"displaypropertiesglobal", "movieextension", "", "plot set ", ""},
        {"displaypropertiesglobal", "moviesize", "", "plot set ", "321 241"},
        {"displaypropertiesglobal", "movieprefix", "", "plot set ", "frame"},
        {"displaypropertiesglobal", "movieinterval", "", "plot set ", "5"},
        {"cutplanelist", "add", "", "plot cut ", ""},
        {"cutplanelist", "modify", "plot cut add plane", "plot cut ", "1 active off"},
        {"cutplanelist", "delete", "plot cut add plane", "plot cut ", "1"},
        {"cutplane", "origin", "plot cut add plane", "plot cut modify 1 ", "(1,1,1)"},
        {"cutplane", "normal", "", "plot cut modify 1 ", "1 (0,1,0)"},
        {"cutplane", "dip", "", "plot cut modify 1 ", "1 30"},
        {"cutplane", "ddir", "", "plot cut modify 1 ", "1 40"},
        {"cutplane", "active", "plot cut modify 1 active on", "plot cut modify 1 ", "off"},
        {"cutplane", "keep", "", "plot cut modify 1 ", ""},
        {"cutplane", "section", "", "plot cut modify 1 ", "off"},
        {"cutplane", "caption", "", "plot cut modify 1 ", "off"},
        {"cutplane", "normalcaption", "", "plot cut modify 1 ", "size 66"},
        {"cutplane", "dipcaption", "", "plot cut modify 1 ", "off"},
        {"plane", "normal", "", "plot cut add plane ", "(0,1,0)"},
        {"plane", "dip", "", "plot cut add plane ", "30"},
        {"plane", "dd", "", "plot cut add plane ", "40"},
        {"plane", "normal1", "", "plot cut add octant ", "(0,1,0)"},
        {"plane", "dip1", "", "plot cut add octant ", "30"},
        {"plane", "dd1", "", "plot cut add octant ", "40"},
        {"plane", "normal2", "", "plot cut add octant ", "(0,1,0)"},
        {"plane", "dip2", "", "plot cut add octant ", "30"},
        {"plane", "dd2", "", "plot cut add octant ", "40"},
        {"plane", "normal3", "", "plot cut add octant ", "(0,1,0)"},
        {"plane", "dip3", "", "plot cut add octant ", "30"},
        {"plane", "dd3", "", "plot cut add octant ", "40"},
        {"clipboxlist", "add", "", "plot clip ", ""},
        {"clipboxlist", "modify", "", "plot clip ", "1 active off"},
        {"clipboxlist", "delete", "plot clip add", "plot clip ", "1"},
        {"clipbox", "name", "plot clip add", "plot clip modify 1 ", "box2"},
        {"clipbox", "active", "plot clip modify 1 active on", "plot clip modify 1 ", "off"},
        {"clipbox", "minimum", "", "plot clip modify 1 ", "(-2,-2,-2)"},
        {"clipbox", "maximum", "", "plot clip modify 1 ", "(3,3,3)"},
        {"display", "name", "", "plot set ", "renamed"},
    };
    const std::vector<HelpItem> items = documentedItems(page->commandHelp());
    ASSERT_GE(items.size(), std::size(samples));
    for (const HelpItem& item : items) {
        const std::string where = (item.block + QLatin1Char(' ') + item.word).toStdString();
        const Sample* sample = nullptr;
        for (const Sample& s : samples)
            if (item.block == QLatin1String(s.block) && item.word == QLatin1String(s.word)) sample = &s;
        ASSERT_NE(sample, nullptr) << "no sample for the documented keyword " << where;
        ASSERT_FALSE(item.abbreviation.isEmpty()) << where;
        if (*sample->setup != '\0') {
            ASSERT_EQ(run(QString::fromLatin1(sample->setup)), QString()) << where;
        }
        const QString head = QString::fromLatin1(sample->before) + item.abbreviation;
        if (!item.choices.isEmpty()) {
            // Each choice leaves the page in a state of its own.
            QSet<QStringList> states;
            for (const QString& choice : item.choices) {
                EXPECT_EQ(run(head + QLatin1Char(' ') + choice), QString()) << where << " " << choice.toStdString();
                states.insert(listing());
            }
            EXPECT_EQ(states.size(), item.choices.size()) << where;
            continue;
        }
        const QStringList before = listing();
        EXPECT_EQ(run(head + QLatin1Char(' ') + QString::fromLatin1(sample->after)), QString()) << where;
        EXPECT_NE(listing(), before) << where;
    }
}

TEST_F(PlotCommand, SettingsPrintDescriptionsAndPlugIns) {
    PlotPage* page = redSquarePage();
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    didodave::GlobalPlotPageProperties saved(nullptr, true);
    saved.copy(*global);
    // Global settings first, then the page's view, properties and name.
    ASSERT_EQ(run(QStringLiteral("plot set movieinterval 7 printsize (800,600) center (1,2,3) radius 4 legend on")), QString());
    EXPECT_EQ(global->movieInterval(), 7);
    EXPECT_EQ(global->printImage(), QSize(800, 600));
    EXPECT_EQ(page->getView().centre(), kavoro::DVect(1, 2, 3));
    EXPECT_EQ(page->getView().radius(), 4.0);
    EXPECT_TRUE(page->legend()->show());
    EXPECT_EQ(run(QStringLiteral("plot set movieprefix ../x")), QStringLiteral("Invalid movie file prefix ../x."));
    // The Base page takes no name.
    ASSERT_EQ(run(QStringLiteral("plot set name other")), QString());
    EXPECT_EQ(page->shortName(), QStringLiteral("Base"));
    ASSERT_EQ(run(QStringLiteral("plot reset")), QString());
    EXPECT_NE(page->getView().centre(), kavoro::DVect(1, 2, 3));
    ASSERT_EQ(run(QStringLiteral("plot show")), QString());

    // A script's print goes to a PDF file.
    ASSERT_EQ(run(QStringLiteral("plot hardcopy")), QString());
    const QStringList pdf = QDir(dir.path()).entryList({QStringLiteral("*_Base.pdf")});
    ASSERT_EQ(pdf.size(), 1);
    EXPECT_TRUE(fraxotest::readAll(path(pdf[0])).startsWith("%PDF"));

    ASSERT_EQ(run(QStringLiteral("plot -whatsthis")), QString());
    const QString whatsThis = QString::fromUtf8(fraxotest::readAll(path(QStringLiteral("whatsthis.txt"))));
    EXPECT_TRUE(whatsThis.startsWith(QStringLiteral("Today is: ")));
    EXPECT_TRUE(whatsThis.contains(QStringLiteral("\ntestsquares: testsquares")));

    ASSERT_EQ(run(QStringLiteral("plot clear")), QString());
    EXPECT_TRUE(page->plotItems().isEmpty());
    global->copy(saved);
}

// Plot items come from plug-ins of the program's own plug-in folder, named by plain names; the
// test plug-in "probe" there offers the item "probeitem".
TEST_F(PlotCommand, LoadTakesPlotItemsFromTheProgramsPluginFolderByPlainNames) {
    didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->find(QStringLiteral("probeitem")), nullptr);
    // A name with a folder never reaches the loader, even one that leads back to the folder.
    for (const char* bad : {"../plotitems/probe", "/tmp/probe", "sub/probe", ".."})
        EXPECT_EQ(run(QStringLiteral("plot load ") + QLatin1String(bad)),
                  QStringLiteral("Plot-item plug-in names are plain names without a folder: %1.").arg(QLatin1String(bad)));
    EXPECT_NE(run(QStringLiteral("plot load missing")), QString());
    // The plug-in serves minor versions up to 2 only.
    EXPECT_NE(run(QStringLiteral("plot load probe 7")), QString());
    EXPECT_EQ(registry->find(QStringLiteral("probeitem")), nullptr);

    ASSERT_EQ(run(QStringLiteral("plot load probe 2")), QString());
    ASSERT_NE(registry->find(QStringLiteral("probeitem")), nullptr);
    // The loaded item is made by the item form like any other.
    ASSERT_EQ(run(QStringLiteral("plot probeitem")), QString());
    ASSERT_EQ(module->basePage()->plotItems().size(), 1);
    EXPECT_EQ(module->basePage()->plotItems().first()->typeName(), QStringLiteral("probeitem"));
    EXPECT_EQ(run(QStringLiteral("plot load probe")),
              QStringLiteral("Plot item probeitem of plug-in probe is already registered."));

    // Automatic loading tells only what failed: here the folder's one plug-in, loaded already.
    ASSERT_EQ(run(QStringLiteral("plot load automatic")), QString());
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text,
              QStringLiteral("Plot item probeitem of libplotitemprobe_1.so is already registered.\n"));
    // A folder outside the program's plug-in folder is refused.
    fraxotest::dialogs().clear();
    for (const QString& folder : {QStringLiteral(".."), dir.path(), QStringLiteral("plugins/../..")}) {
        ASSERT_EQ(run(QStringLiteral("plot load automatic \"%1\"").arg(folder)), QString());
        ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u) << folder.toStdString();
        EXPECT_TRUE(fraxotest::dialogs().asked()[0].text.startsWith(
            QStringLiteral("Plot-item plug-ins load only from a folder inside the program's plug-in folder")));
        fraxotest::dialogs().clear();
    }
}

namespace {
// The plot command that writes a file of the suffix of name: a bitmap, an SVG, a PostScript or
// a DXF file, and the page's commands for any other.
QString exportCommandFor(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    return suffix == QLatin1String("png")   ? QStringLiteral("plot bitmap filename ")
           : suffix == QLatin1String("svg") ? QStringLiteral("plot svg filename ")
           : suffix == QLatin1String("ps")  ? QStringLiteral("plot postscript filename ")
           : suffix == QLatin1String("dxf") ? QStringLiteral("plot dxf filename ")
                                            : QStringLiteral("plot export ");
}
} // namespace

TEST_F(PlotCommand, FilesAreNeverWrittenThroughLinks) {
    redSquarePage();
    const QString target = path(QStringLiteral("precious.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    for (const char* name : {"link.png", "link.svg", "link.ps", "link.dxf", "link.dat"}) {
        SCOPED_TRACE(name);
        const QString link = path(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::link(target, link));
        const QString line = exportCommandFor(link);
        EXPECT_EQ(run(line + QString::fromLatin1(name)), QStringLiteral("Unable to open file %1.").arg(QString::fromLatin1(name)));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(fraxotest::readAll(target), QByteArray("keep me"));
}

namespace {
// Squares whose drawing, once armed, lets go of the drawing context, so that the framebuffer
// the picture was drawn into can no longer be released.
class ContextDroppingSquares : public TestSquares {
public:
    bool armed = false;

protected:
    void renderMore(didodave::RenderTarget&) override {
        if (!armed) return;
        armed = false;
        if (QOpenGLContext* context = QOpenGLContext::currentContext()) context->doneCurrent();
    }
};
} // namespace

// A picture whose framebuffer cannot be let go is no picture: the export fails with the
// framework's message (a bitmap's with its own warning), writes nothing, and the next export
// of the page works.
TEST_F(PlotCommand, AnExportWhoseFramebufferStaysBoundFails) {
    PlotPage* page = redSquarePage();
    auto* squares = new ContextDroppingSquares;
    squares->addSquare(-0.5, -0.5, 0.1, Qt::blue);
    page->addPlotItem(squares);
    squares->armed = true;
    EXPECT_EQ(run(QStringLiteral("plot svg filename lost.svg")), QStringLiteral("Failed to release frameBuffer context!"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("lost.svg"))));
    squares->armed = true;
    EXPECT_EQ(run(QStringLiteral("plot bitmap filename lost.png")), QStringLiteral("Unable to open file lost.png."));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text, QStringLiteral("Error generating image."));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("lost.png"))));
    EXPECT_TRUE(run(QStringLiteral("plot bitmap filename fine.png size 200 200")).isEmpty());
    const QImage fine(path(QStringLiteral("fine.png")));
    ASSERT_FALSE(fine.isNull());
    EXPECT_EQ(at(fine, -0.5, -0.5), QColor(Qt::blue));
    EXPECT_EQ(at(fine, 0.5, 0.5), QColor(Qt::red));
}

// A file of the name the user gives that is kept read-only is refused, as a link is, and keeps
// its bytes.
TEST_F(PlotCommand, FilesKeptReadOnlyAreNotReplaced) {
    redSquarePage();
    for (const char* name : {"kept.png", "kept.svg", "kept.ps", "kept.dxf", "kept.dat"}) {
        SCOPED_TRACE(name);
        const QString kept = path(QString::fromLatin1(name));
        {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QString line = exportCommandFor(kept);
        EXPECT_EQ(run(line + QString::fromLatin1(name)), QStringLiteral("Unable to open file %1.").arg(QString::fromLatin1(name)));
        EXPECT_EQ(fraxotest::readAll(kept), QByteArray("keep me"));
    }
}

TEST_F(PlotCommand, RenameAndSaveAsOfAPageOnDisk) {
    ASSERT_EQ(run(QStringLiteral("plot create view alpha")), QString());
    PlotPage* page = module->findPlotPageByName(QStringLiteral("alpha"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("alpha.plt"))));
    QStringList titles;
    QObject::connect(page, &PlotPage::titleChanged, [&titles](const QString& t) { titles << t; });

    // Another file of the wanted name, or a link there (even a dangling one), is never replaced.
    {
        QFile other(path(QStringLiteral("beta.plt")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("other");
    }
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("gamma.plt"))));
    EXPECT_EQ(run(QStringLiteral("plot rename view alpha beta")),
              QStringLiteral("Cannot rename view alpha to beta: that file exists."));
    page->changeShortName(QStringLiteral("gamma"));
    page->changeShortName(QStringLiteral("../up"));
    EXPECT_EQ(page->fileName(), path(QStringLiteral("alpha.plt")));
    EXPECT_EQ(fraxotest::readAll(path(QStringLiteral("beta.plt"))), QByteArray("other"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("gamma.plt"))).isSymLink());
    EXPECT_TRUE(titles.isEmpty());

    // A rename moves the file and follows in the dock's title and the list of open files.
    page->changeShortName(QStringLiteral("delta"));
    EXPECT_EQ(page->fileName(), path(QStringLiteral("delta.plt")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("alpha.plt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("delta.plt"))));
    EXPECT_EQ(page->dock()->windowTitle(), QStringLiteral("delta"));
    EXPECT_TRUE(module->openPlotFiles().contains(path(QStringLiteral("delta.plt"))));
    EXPECT_FALSE(module->openPlotFiles().contains(path(QStringLiteral("alpha.plt"))));
    EXPECT_EQ(titles.size(), 1);

    // The interactive rename refuses an existing file with a message.
    fraxotest::dialogs().answerFile(path(QStringLiteral("beta.plt")));
    page->renamePage();
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text, QStringLiteral("That file already exists!"));
    EXPECT_EQ(page->fileName(), path(QStringLiteral("delta.plt")));

    // Save As through the module writes the page under the new name (the filter's extension
    // added) and keeps the old file.
    page->setActive();
    page->addPlotItem(new TestSquares);
    EXPECT_TRUE(page->getModified());
    fraxotest::dialogs().answerFile(path(QStringLiteral("saved")));
    module->saveAs();
    EXPECT_EQ(page->fileName(), path(QStringLiteral("saved.plt")));
    EXPECT_FALSE(page->getModified());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("delta.plt"))));
    EXPECT_EQ(page->dock()->windowTitle(), QStringLiteral("saved"));
    EXPECT_TRUE(module->openPlotFiles().contains(path(QStringLiteral("saved.plt"))));
    EXPECT_FALSE(module->openPlotFiles().contains(path(QStringLiteral("delta.plt"))));
    module->open(path(QStringLiteral("saved.plt")));  // already open: no new page
    EXPECT_EQ(PlotModule::plotPageCount(), 2);

    // Page numbers move only to free numbers.
    EXPECT_TRUE(page->setNumber(9));
    EXPECT_EQ(module->findPlotPageById(9), page);
    EXPECT_EQ(module->findPlotPageById(2), nullptr);
    EXPECT_FALSE(page->setNumber(1));
    EXPECT_EQ(page->number(), 9u);
    EXPECT_EQ(module->basePage()->number(), 1u);
}

}  // namespace plotcommand_test
