// The engine bridge: program access between the GUI thread and a kernel thread, the console
// device, the command channel, the kernel thread "KERN" with its hand-shakes, and a framework
// window given the host's engine name, which runs the engine on that thread.  One window per
// program: the tests without a window come first, the window's last.

#include "scripteddialogs.h"

#include "framework/src/guiinterface.h"
#include "framework/src/guikernel.h"
#include "framework/src/guikernelcommunication.h"
#include "framework/src/guiprogram.h"
#include "framework/src/guitextio.h"
#include "framework/src/informationbox.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/kavoromainwindow.h"
#include "gravik005_64/kavorodockwidget.h"
#include "framework/src/optionsdialog.h"
#include "framework/src/optiontabs.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotitemscalebox.h"
#include "framework/src/plotpage.h"
#include "plotitems/plotitems.h"
#include "plotitems/cracks/plotitemsmicrocracks.h"
#include "framework/src/rangecontrol.h"
#include "framework/src/rangedialog.h"
#include "gravik005_64/attributewidgetbox.h"
#include "gravik005_64/guirangeelement.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/range.h"
#include "pelmar005_64/irangeelement.h"
#include "pelmar005_64/irangelist.h"
#include "plotitems/fluid/fluidcommon.h"
#include "plendor005_64/colorramp.h"
#include "plendor005_64/pickobject.h"
#include "framework/src/printpage.h"
#include "framework/src/prompt.h"
#include "framework/src/terminalmodule.h"
#include "framework/src/terminalpage.h"
#include "framework/src/textoutput.h"
#include "framework/src/userinterface.h"

#include "gravik005_64/parse.h"
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/iident.h"
#include "pelmar005_64/iparse.h"
#include "pelmar005_64/iprogram.h"
#include "core/isettings.h"
#include "pelmar005_64/imail.h"
#include "skev/iskev.h"
#include "framework/src/guisettings.h"
#include "store/ihistory.h"
#include "store/iparticletrace.h"
#include "store/itable.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDockWidget>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QElapsedTimer>
#include <QSettings>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using didodave::GuiInterface;
using didodave::GuiKernel;
using didodave::GuiKernelCommunication;
using didodave::GuiProgram;
using didodave::GuiTextIO;

namespace {

fraxotest::ScriptedDialogs* dialogs = nullptr;

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs body on a thread of its own, the way the kernel thread calls into the bridge; join()
// returns what it threw (empty when nothing).
class KernelSide {
public:
    explicit KernelSide(std::function<void()> body)
        : thread_([this, body] {
              try {
                  body();
              } catch (const std::exception& e) {
                  error_ = QString::fromUtf8(e.what());
              }
              done_ = true;
          }) {}
    ~KernelSide() {
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_; }
    QString join() {
        while (!done_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        thread_.join();
        return error_;
    }

private:
    QString error_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// ---- Without an engine ----

TEST(EngineStatics, AnswerAsForAMissingEngine) {
    ASSERT_EQ(GuiInterface::instance(), nullptr);
    EXPECT_EQ(GuiInterface::startKernel(2), 0);
    EXPECT_EQ(GuiInterface::initializeKernel(), 0);
    EXPECT_EQ(GuiInterface::startKernelProcessing({}), 0);
    EXPECT_FALSE(GuiInterface::isProcessing());
    EXPECT_EQ(GuiInterface::fileExtension(QStringLiteral("sav")), QStringLiteral("sav"));
    EXPECT_EQ(GuiInterface::fileFilters(),
              (QStringList{QStringLiteral("*.dat"), QStringLiteral("*.dat"), QStringLiteral("*.skb"),
                           QStringLiteral("*.skb"), QStringLiteral("*.dvr"), QStringLiteral("*.dvr")}));
    EXPECT_EQ(GuiInterface::kernelObject(), nullptr);
    EXPECT_TRUE(GuiInterface::engineBranch().isEmpty());
    EXPECT_EQ(GuiInterface::updateInterval(), 0u);
    QAction action;
    action.setEnabled(false);
    GuiInterface::disableActionWhileProcessing(&action);
    GuiInterface::disableActionWhileProcessing(nullptr);
    EXPECT_FALSE(action.isEnabled());  // nothing touched it
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("new")), QStringLiteral("Invalid"));
    const struct {
        QString in, out;
    } quotes[] = {{QString(), QStringLiteral("\"\"")},
                  {QStringLiteral("a\\\\b"), QStringLiteral("\"a\\\\\\\\b\"")},
                  {QStringLiteral("C:\\data file.dat"), QStringLiteral("\"C:\\\\data file.dat\"")}};
    for (const auto& q : quotes) EXPECT_EQ(GuiInterface::quoted(q.in), q.out);
}

// ---- Program access ----

TEST(ProgramAccessProtocol, ClaimsAreGrantedInWindowsAndTheKernelWaitsForTheirReturn) {
    GuiProgram program;
    ASSERT_EQ(didodave::ProgramAccess::instance(), &program);
    // Inside a window: at once.
    program.allowAccess();
    EXPECT_TRUE(program.claim(0));
    EXPECT_TRUE(program.isAccessGranted());
    // The kernel's outermost close waits until the claim is back.
    std::atomic<bool> closed{false};
    KernelSide closer([&] {
        program.endAllowAccess();
        closed = true;
    });
    QThread::msleep(100);
    EXPECT_FALSE(closed);
    program.release();
    EXPECT_EQ(closer.join(), QString());
    EXPECT_TRUE(closed);
    EXPECT_EQ(program.allowDepth(), 0);
    // Outside a window a claim without time fails and takes its count back.
    EXPECT_FALSE(program.claim(0));
    EXPECT_EQ(program.claimCount(), 0);
    // A waiting claim is granted at the kernel's next poll.  The kernel polls until the claim
    // is in: on a busy machine the claim may begin to wait only after a first poll.
    didodave::GuiPollster pollster(nullptr, &program);
    const quint64 before = program.pollCount();
    std::atomic<bool> granted{false};
    KernelSide poller([&] {
        while (!granted) {
            QThread::msleep(50);
            pollster.poll(false);
        }
    });
    EXPECT_TRUE(program.claim(~0u));
    granted = true;
    EXPECT_GT(program.pollCount(), before);
    program.release();
    EXPECT_EQ(poller.join(), QString());
    EXPECT_EQ(program.claimCount(), 0);
}

// Two claims wait outside a window, one on this thread and one on another; the kernel's next
// poll opens one, which wakes only one of them.  Both are granted all the same, and the poll
// ends once both are back.
TEST(ProgramAccessProtocol, EveryWaitingClaimIsGrantedInTheNextWindow) {
    GuiProgram program;
    std::atomic<bool> otherIn{false};
    std::atomic<bool> otherGranted{false};
    KernelSide other([&] {
        otherIn = true;
        if (!program.claim(~0u)) throw std::runtime_error("claim refused");
        otherGranted = true;
        QThread::msleep(20);
        program.release();
    });
    while (!otherIn) QThread::msleep(1);
    QThread::msleep(50);
    EXPECT_FALSE(otherGranted);
    // The poll comes while this thread's claim waits too.
    didodave::GuiPollster pollster(nullptr, &program);
    KernelSide poller([&] {
        QThread::msleep(100);
        pollster.poll(false);
    });
    EXPECT_TRUE(program.claim(~0u));
    program.release();
    EXPECT_EQ(other.join(), QString());
    EXPECT_EQ(poller.join(), QString());
    EXPECT_TRUE(otherGranted);
    EXPECT_EQ(program.claimCount(), 0);
    EXPECT_EQ(program.allowDepth(), 0);
}

TEST(ProgramAccessProtocol, InterruptIsReportedOnceAndDoneEndsEverything) {
    GuiProgram program;
    program.setInterrupt();
    EXPECT_TRUE(program.interruptRequested());
    EXPECT_FALSE(program.interruptRequested());
    QSignalSpy done(&program, &GuiProgram::doneSignal);
    program.setDone();
    program.setDone();
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(program.claim(~0u));
    didodave::GuiPollster pollster(nullptr, &program);
    EXPECT_NO_THROW(pollster.poll(true));
    try {
        program.checkQuit();
        ADD_FAILURE() << "no quit";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("quit"));
    }
    EXPECT_NO_THROW(program.checkQuit());
}

// ---- Console device ----

TEST(ConsoleDevice, HandsOutputOverAndQueuesCommandsWithTheirCompletion) {
    GuiProgram program;
    GuiTextIO io(&program, nullptr);
    QStringList shown;
    QObject::connect(&io, &GuiTextIO::outputSignal, &io, [&](const QString& s) {
        shown << s;
        io.outputResponse();
    });
    // A zero byte ends the text; the whole length counts as written.
    qint64 written = 0;
    KernelSide writer([&] { written = io.write("abc\0def", 7); });
    EXPECT_EQ(writer.join(), QString());
    EXPECT_EQ(written, 7);
    EXPECT_EQ(shown, QStringList{QStringLiteral("abc")});

    const struct {
        int rows, length;
    } pages[] = {{3, 5}, {10, 8}, {52, 50}};
    for (const auto& p : pages) {
        io.setPageLength(p.rows);
        EXPECT_EQ(io.pageLength(), p.length) << p.rows;
    }

    QSignalSpy moved(&io, &GuiTextIO::moveListingSignal);
    io.setMoveListing(io.moveListing());
    EXPECT_EQ(moved.count(), 0);

    // The engine's side: two lines, then the request of a third completes the second.
    EXPECT_TRUE(io.isProcessing());
    QStringList lines;
    KernelSide engine([&] {
        for (int i = 0; i < 3; ++i) {
            const QString line = io.getInput(QStringLiteral("Morvane>"), QString());
            if (line.isNull()) return;
            lines << line;
            if (line == QStringLiteral("fails")) io.setLastError(QStringLiteral("It failed."), 0, QString(), false);
        }
    });
    ASSERT_TRUE(waitFor([&] { return !io.isProcessing(); }, 5000));
    io.pushCommand(QStringLiteral("first"));
    EXPECT_EQ(io.sendCommand(QStringLiteral("fails")), QStringLiteral("It failed."));
    EXPECT_EQ(io.getLine(), 2);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("first"), QStringLiteral("fails")}));
    // The Stop action interrupts while the engine processes.
    io.onProcessing(true);
    io.onInterruptAction();
    EXPECT_TRUE(program.interruptRequested());
    io.onProcessing(false);
    program.setDone();  // releases the waiting engine
    EXPECT_EQ(engine.join(), QStringLiteral("quit"));
}

// A sent command counts as completed once the engine asks for the line after it, even when
// that happens while the caller is painting rather than waiting, and when a command queued
// behind it has completed, with an error of its own, before the caller looks again.
TEST(ConsoleDevice, ASentCommandCompletesWithItsOwnErrorWhateverRunsBehindIt) {
    GuiProgram program;
    GuiTextIO io(&program, nullptr);
    std::atomic<bool> release{false};
    KernelSide engine([&] {
        for (;;) {
            const QString line = io.getInput(QStringLiteral("Morvane>"), QString());
            if (line.isNull()) return;
            if (line == QStringLiteral("slow"))
                while (!release) QThread::msleep(1);
            if (line == QStringLiteral("fails")) io.setLastError(QStringLiteral("It failed."), 0, QString(), false);
        }
    });
    ASSERT_TRUE(waitFor([&] { return !io.isProcessing(); }, 5000));
    // Runs inside sendCommand's painting: a second command is queued, and both it and the
    // sent one complete before sendCommand waits again.
    bool bothDone = false;
    QTimer::singleShot(0, &io, [&] {
        io.pushCommand(QStringLiteral("fails"));
        release = true;
        QElapsedTimer timer;
        timer.start();
        while (!(io.getLine() == 2 && !io.isProcessing()) && timer.elapsed() < 5000) QThread::msleep(2);
        bothDone = io.getLine() == 2 && !io.isProcessing();
    });
    GuiTextIO::setSendInactivityLimit(500);
    dialogs->answerUncounted(QStringLiteral("There has been 2 minutes"), QStringLiteral("Abort"));
    const QString error = io.sendCommand(QStringLiteral("slow"));
    GuiTextIO::setSendInactivityLimit(120000);
    dialogs->dropUncounted();
    EXPECT_TRUE(bothDone);
    EXPECT_EQ(error, QString());
    program.setDone();
    EXPECT_EQ(engine.join(), QStringLiteral("quit"));
}

// Paginated output pauses each time a page is full.  The header recorded at the listing's
// start opens every following page and counts towards its lines; Escape at a pause, or an
// interrupt while paginating, ends the listing with "Execution interrupted.".
TEST(ConsoleDevice, PaginatedOutputPausesPageByPageWithItsHeader) {
    const QByteArray lines = "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10\n";
    const struct {
        const char* what;
        int escapeAt;    // the pause answered with Escape (0: none)
        bool interrupt;  // an interrupt asked for before the listing
        QStringList pages;
        QString error;
    } cases[] = {
        {"whole listing", 0, false,
         {"H1\nH2\nL1\nL2\nL3\n", "H1\nH2\nL4\nL5\nL6\n", "H1\nH2\nL7\nL8\nL9\n", "H1\nH2\nL10\n"}, QString()},
        {"escape at the second pause", 2, false,
         {"H1\nH2\nL1\nL2\nL3\n", "H1\nH2\nL4\nL5\nL6\n", ""}, QStringLiteral("Execution interrupted.")},
        {"interrupt", 0, true, {"H1\nH2\n"}, QStringLiteral("Execution interrupted.")},
    };
    for (const auto& c : cases) {
        GuiProgram program;
        GuiTextIO io(&program, nullptr);
        io.setMoveListing(false);
        io.setPageLength(3);  // 5 lines a page
        QStringList pages{QString()};
        int pauses = 0;
        QObject::connect(&io, &GuiTextIO::outputSignal, &io, [&](const QString& s) {
            pages.last() += s;
            io.outputResponse();
        });
        QObject::connect(&io, &GuiTextIO::paginationWaitSignal, &io, [&] {
            pages << QString();
            io.paginationResponse(++pauses == c.escapeAt);
        });
        KernelSide listing([&] {
            io.setLocalPaginationOn(QStringLiteral("listing"));
            io.setRecordHeader(true);
            io.write("H1\nH2\n");
            io.setRecordHeader(false);
            if (c.interrupt) program.setInterrupt();
            io.write(lines);
            io.setLocalPaginationOff();
        });
        EXPECT_EQ(listing.join(), c.error) << c.what;
        EXPECT_EQ(pages, c.pages) << c.what;
        io.setMoveListing(true);  // the setting the device writes back
    }
}

// ---- The plot and GUI command channel ----

TEST(KernelCommandChannel, PlotCommandsCarryTheReceiversErrorBack) {
    GuiProgram program;
    GuiKernelCommunication channel(nullptr, &program);
    // The channel only carries the command's parse object to the receiver, which here reads
    // nothing of it.
    int token = 0;
    auto* none = reinterpret_cast<kavoro::IParse*>(&token);
    // Nobody listens: nothing is posted, the call returns at once.
    KernelSide quiet([&] { channel.plotCommand(*none); });
    EXPECT_EQ(quiet.join(), QString());

    QString failWith;
    QObject::connect(&channel, &GuiKernelCommunication::plotCommandSignal, &channel, [&](kavoro::IParse*) {
        if (!failWith.isEmpty()) throw kavoro::Exception(QStringLiteral("%1"), failWith);
    });
    failWith = QStringLiteral("Failed to find view 7.");
    KernelSide failing([&] { channel.plotCommand(*none); });
    EXPECT_EQ(failing.join(), QStringLiteral("Failed to find view 7."));
    failWith.clear();
    KernelSide next([&] { channel.plotCommand(*none); });
    EXPECT_EQ(next.join(), QString());

    // A GUI command waits without limit: only the end of the run releases it.
    QObject::connect(&channel, &GuiKernelCommunication::guiCommandSignal, &channel, [](kavoro::IParse*) {});
    // The GUI thread sleeps, so the posted command waits; the end of the run releases it, and
    // the event delivered afterwards runs nothing.
    KernelSide gui([&] { channel.guiCommand(*none); });
    QThread::msleep(150);
    channel.doneSlot();
    EXPECT_EQ(gui.join(), QStringLiteral("30 second timeout waiting for GUI command to process!"));
}

// ---- The kernel thread on its own ----

class KernelThread : public ::testing::Test {
protected:
    void TearDown() override {
        GuiKernel::setLimits(GuiKernel::Limits());
        didodave::KavoroApplication::instance()->setApplicationInfo(QStringLiteral("morvanehost"), 500, 0, 0);
        didodave::KavoroApplication::instance()->setVersionNumbers(5, 0);
        dialogs->clear();
    }
};

TEST_F(KernelThread, AMissingEngineLibraryEndsStartUpWithTheErrorBox) {
    didodave::KavoroApplication::instance()->setApplicationInfo(QStringLiteral("nosuchengine"), 500, 0, 0);
    didodave::KavoroApplication::instance()->setVersionNumbers(5, 0);
    GuiProgram program;
    GuiKernel kernel(nullptr, &program);
    EXPECT_FALSE(kernel.startKernel(QThread::LowPriority));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs->asked()[0].text, kernel.errorText());
    EXPECT_TRUE(kernel.errorText().contains(QStringLiteral("libnosuchengine_5.so"))) << kernel.errorText().toStdString();
    EXPECT_TRUE(kernel.wait(5000));
}

TEST_F(KernelThread, TheKernelGivesUpWhenTheGuiDoesNotInitialiseInTime) {
    GuiKernel::Limits limits;
    limits.kernelInitialize = 200;
    GuiKernel::setLimits(limits);
    GuiProgram program;
    GuiKernel kernel(nullptr, &program);
    ASSERT_TRUE(kernel.startKernel(QThread::LowPriority)) << dialogs->transcript().toStdString();
    ASSERT_TRUE(kernel.wait(5000));
    EXPECT_EQ(kernel.errorText(), QStringLiteral("30 second timeout waiting for GUI in kernel initialize!"));
    EXPECT_EQ(kernel.kernelObject(), nullptr);
    GuiTextIO io(&program, nullptr);
    GuiKernelCommunication channel(nullptr, &program);
    didodave::GuiPollster pollster(nullptr, &program);
    EXPECT_FALSE(kernel.initializeKernel(&io, &channel, &pollster));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("30 second timeout waiting for GUI in kernel initialize!"));
}

// ---- A window given the host's engine name ----

class EngineWindow : public didodave::KavoroMainWindow {
public:
    EngineWindow() : KavoroMainWindow(QStringLiteral("morvanehost"), 5, 0, QString(), QStringList()) {
        testMode = true;
        plot = new didodave::PlotModule(this);
        // The plot items of the program, registered as its own window registers them.
        didodave::PlotItemRegistry::global_->add(new didodave::PlotItemScaleBox);
        registerPlotItems(*didodave::PlotItemRegistry::global_);
        new didodave::GuiRangeElementRegistry(this);
    }
    bool initializeUserInterface() override {
        if (!KavoroMainWindow::initializeUserInterface()) return false;
        plot->setupModule(newItemMenu());
        return true;
    }
    didodave::PlotModule* plot;
};

EngineWindow* theWindow = nullptr;

TEST(EngineWindowStartUp, AMissingEngineLibraryEndsStartUpWithTheErrorBox) {
    didodave::KavoroApplication::instance()->setApplicationInfo(QStringLiteral("nosuchengine"), 500, 0, 0);
    didodave::KavoroApplication::instance()->setVersionNumbers(5, 0);
    dialogs->clear();
    {
        EngineWindow window;
        EXPECT_NE(GuiInterface::instance(), nullptr);
        EXPECT_FALSE(window.loadEngine());
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].text,
                  QStringLiteral("Plug-in libnosuchengine_5.so was not found in the plug-in folders (%1).")
                      .arg(QCoreApplication::applicationDirPath()));
    }
    EXPECT_EQ(GuiInterface::instance(), nullptr);
    didodave::KavoroApplication::instance()->setApplicationInfo(QStringLiteral("morvanehost"), 500, 0, 0);
    didodave::KavoroApplication::instance()->setVersionNumbers(5, 0);
    dialogs->clear();
}

TEST(EngineWindowStartUp, TheWindowHoldsTheColourRampsItsContouredItemsChooseFrom) {
    ASSERT_EQ(didodave::ColorRampRegistry::global_, nullptr);
    {
        EngineWindow window;
        const didodave::ColorRampRegistry* ramps = didodave::ColorRampRegistry::global_;
        ASSERT_NE(ramps, nullptr);
        QStringList names;
        for (int i = 0; i < ramps->size(); ++i) names << ramps->get(i)->name();
        const QStringList expected = {QStringLiteral("Rainbow"), QStringLiteral("Gray")};
        ASSERT_EQ(names, expected);
        // Every contour ramp of every registered item offers the window's ramps, in their order.
        const didodave::PlotItemRegistry* items = didodave::PlotItemRegistry::global_;
        int contours = 0;
        for (const QString& type : items->typeNames()) {
            for (const didodave::Attribute* a : items->find(type)->attributes()) {
                if (a->kind() != didodave::Attribute::Choice || !a->name().endsWith(QStringLiteral("Ramp"))) continue;
                ++contours;
                EXPECT_EQ(a->choices(), expected) << type.toStdString() << " " << a->name().toStdString();
            }
        }
        EXPECT_GT(contours, 10);
        // A new item colours with the ramp its choice names.
        std::unique_ptr<didodave::PlotItem> item(items->create(QStringLiteral("PlotItemsFluidPressure"), nullptr));
        const auto* points = dynamic_cast<const plotitems::ContourPointsItem*>(item.get());
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(&points->contour().ramp(), ramps->get(0));
        ASSERT_TRUE(item->attribute(QStringLiteral("Ramp"))->setValue(1));
        EXPECT_EQ(&points->contour().ramp(), ramps->get(1));
        EXPECT_EQ(points->contour().color(points->contour().high()), QColor(255, 255, 255));
    }
    EXPECT_EQ(didodave::ColorRampRegistry::global_, nullptr);
}

class EngineWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (theWindow != nullptr) return;
        theWindow = new EngineWindow;
        QSignalSpy started(GuiInterface::instance(), &GuiInterface::startupSignal);
        ASSERT_TRUE(waitFor([] { return theWindow->startupStepCounter() >= 25; }, 30000))
            << theWindow->startupStepCounter() << dialogs->transcript().toStdString();
        EXPECT_EQ(started.count(), 1);
    }
    GuiInterface& bridge() { return *GuiInterface::instance(); }
    // The console text shown from now on.
    void record() {
        shown.clear();
        QObject::connect(bridge().textIO(), &GuiTextIO::outputSignal, &recorder, [this](const QString& s) {
            shown += s;
            bridge().textIO()->outputResponse();
        });
        QObject::connect(bridge().communication(), &GuiKernelCommunication::informationSignal, &recorder,
                         [this](const QString& s) { notices << s; });
    }
    // Replaces the text of the page's line edit of that name by typing, as a user does.
    static void type(QWidget* page, const char* name, const QString& text) {
        auto* edit = page->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Opens the window's options dialog from its Tools menu entry, hands it to edit and presses
    // OK; false when no dialog came.
    bool runOptionsDialog(const std::function<void(didodave::OptionsDialog&)>& edit) {
        bool shownDialog = false;
        std::function<void()> operate = [&] {
            auto* dialog = qobject_cast<didodave::OptionsDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                QTimer::singleShot(20, operate);
                return;
            }
            shownDialog = true;
            edit(*dialog);
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("&OK")) QTest::mouseClick(b, Qt::LeftButton);
            if (dialog->isVisible()) dialog->reject();
        };
        QTimer::singleShot(0, operate);
        theWindow->tools();
        return shownDialog;
    }
    QObject recorder;
    QString shown;
    QStringList notices;
};

TEST_F(EngineWindowTest, TheEngineRunsOnTheKernelThreadAfterTheHandShakes) {
    ASSERT_NE(GuiInterface::instance(), nullptr);
    GuiKernel* kernel = bridge().kernel();
    EXPECT_TRUE(kernel->isRunning());
    EXPECT_EQ(kernel->objectName(), QStringLiteral("KERN"));
    EXPECT_EQ(theWindow->thread()->objectName(), QStringLiteral("GUI"));
    EXPECT_TRUE(kernel->started());
    EXPECT_NE(GuiInterface::kernelObject(), nullptr);
    // The release label follows the engine's identity.
    const auto* ident = bridge().program()->program()->find<kavoro::IIdent>();
    ASSERT_NE(ident, nullptr);
    const QString label = ident->getCodeType() == kavoro::IIdent::Alpha  ? QStringLiteral("Alpha")
                          : ident->getCodeType() == kavoro::IIdent::Beta ? QStringLiteral("Beta")
                                                                         : QString();
    EXPECT_EQ(didodave::KavoroApplication::instance()->releaseLabel(), label);
    EXPECT_EQ(GuiInterface::registryString(), ident->getRegistryString());
    // The engine waits for its first line: the action offers Execute, the project actions stay.
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    EXPECT_EQ(bridge().textIO()->executeAction()->text(), QStringLiteral("Execute"));
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->transcript().toStdString();
    // The title names the engine after the program.
    EXPECT_TRUE(theWindow->generateWindowTitle().contains(QStringLiteral(" (64bit) morvanehost")))
        << theWindow->generateWindowTitle().toStdString();
}

// The centre of a cell of a tree's row, and a click there as the user clicks it.
void clickCell(QTreeWidget* tree, QTreeWidgetItem* row, int column) {
    tree->scrollToItem(row);
    const QRect r = tree->visualItemRect(row);
    const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    QCoreApplication::processEvents();
}

QTreeWidgetItem* rowNamed(QTreeWidget* tree, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(1) == text) return tree->topLevelItem(i);
    return nullptr;
}

// In a window that runs the engine, a plot item's range is a range of the engine's framework
// module: the editor offers the engine's element kinds, edits a group element through the
// settings of its kind, tests points through the module range, keeps the range in the
// engine's project range list (both menus follow the list) and copies a named range into the
// range of another item.
TEST_F(EngineWindowTest, APlotItemsRangeIsARangeOfTheEnginesModule) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ASSERT_EQ(didodave::Interface::sendCommand(QStringLiteral("plot create")), QString());
    didodave::PlotModule* module = theWindow->plot;
    const didodave::PlotItem* prototype =
        didodave::PlotItemRegistry::global_->find(QString::fromLatin1(PlotItemsMicroCracks::kTypeName));
    ASSERT_NE(prototype, nullptr);
    didodave::PlotItem* first = module->addPlotItem(prototype, 0);
    ASSERT_NE(first, nullptr);
    // The other one comes by the engine's plot command, whose item is made while the engine
    // waits in an access window.
    ASSERT_EQ(didodave::Interface::sendCommand(QStringLiteral("plot add microCracks")), QString());
    ASSERT_EQ(module->currentPlotPage()->plotItems().size(), 2);
    didodave::PlotItem* second = module->currentPlotPage()->plotItems().last();
    ASSERT_TRUE(second->getRange()->wrapsIRange());
    didodave::Range* range = first->getRange();
    ASSERT_TRUE(range->wrapsIRange());

    module->editPlotItemRange(first);
    didodave::RangeDialog* dialog = module->rangeDialog();
    ASSERT_NE(dialog, nullptr);
    // The engine's kinds: the host registers the group element.
    auto* kinds = dialog->elementMenu();
    QTreeWidgetItem* groupRow = rowNamed(kinds, QStringLiteral("Group"));
    ASSERT_NE(groupRow, nullptr);
    EXPECT_EQ(rowNamed(kinds, QStringLiteral("Box")), nullptr);
    dialog->tabs()->setCurrentWidget(kinds);
    ASSERT_TRUE(waitFor([kinds] { return kinds->isVisible() && kinds->viewport()->height() > 0; }, 5000));
    clickCell(kinds, groupRow, 0);
    ASSERT_EQ(range->getNumberOfElements(), 1);
    EXPECT_EQ(range->getIRange()->getNumberOfElements(), 1);

    // The group names typed into the element's row reach the module element.
    QLineEdit* names = nullptr;
    for (auto* row : dialog->attributes()->box()->content()->findChildren<didodave::AttributeWidget*>())
        if (row->title() == QStringLiteral("Group Names")) names = row->findChild<QLineEdit*>();
    ASSERT_NE(names, nullptr);
    names->setFocus();
    names->selectAll();
    QTest::keyClicks(names, QStringLiteral("north, south"));
    QTest::keyClick(names, Qt::Key_Return);
    {
        didodave::ClaimProgram claim(-1);
        const QStringList switches = range->getIRange()->getCommandSwitches();
        EXPECT_TRUE(switches.join(' ').contains(QStringLiteral("north"))) << switches.join(' ').toStdString();
        EXPECT_TRUE(switches.join(' ').contains(QStringLiteral("south"))) << switches.join(' ').toStdString();
        // A bare point is in no group: the group element refuses it; negated, it passes it.
        EXPECT_FALSE(range->contains(kavoro::DVect(1.0, 2.0, 3.0)));
    }
    auto* list = dialog->control()->elementList();
    clickCell(list, list->topLevelItem(0), 0);
    {
        didodave::ClaimProgram claim(-1);
        EXPECT_TRUE(range->getIRange()->getElement(0)->isNot());
        EXPECT_TRUE(range->contains(kavoro::DVect(1.0, 2.0, 3.0)));
    }

    // "Save Project Range" stores a copy in the engine's list; both menus learn of it.
    dialog->control()->nameEdit()->setFocus();
    QTest::keyClicks(dialog->control()->nameEdit(), QStringLiteral("wells"));
    QTest::keyClick(dialog->control()->nameEdit(), Qt::Key_Return);
    EXPECT_EQ(range->getName(), QStringLiteral("wells"));
    QTest::mouseClick(dialog->control()->saveButton(), Qt::LeftButton);
    {
        didodave::ClaimProgram claim(-1);
        auto* named = static_cast<kavoro3d::IRangeList*>(
            bridge().program()->program()->findInterface(QStringLiteral("RangeListProject")));
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(named->getAllNames().contains(QStringLiteral("wells")));
        ASSERT_NE(named->findRangeWithName(QStringLiteral("wells")), nullptr);
        EXPECT_EQ(named->findRangeWithName(QStringLiteral("wells"))->getNumberOfElements(), 1);
    }
    QCoreApplication::processEvents();
    EXPECT_NE(rowNamed(dialog->listMenu(), QStringLiteral("wells")), nullptr);
    ASSERT_NE(rowNamed(kinds, QStringLiteral("wells")), nullptr);
    EXPECT_EQ(rowNamed(kinds, QStringLiteral("wells"))->type(), int(didodave::GuiRangeElementMenu::NamedRow));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->rangeDialog(), nullptr);

    // The other item's editor lists the named range and copies it in, name and all.
    module->editPlotItemRange(second);
    dialog = module->rangeDialog();
    ASSERT_NE(dialog, nullptr);
    QTreeWidgetItem* listRow = rowNamed(dialog->listMenu(), QStringLiteral("wells"));
    ASSERT_NE(listRow, nullptr);
    dialog->tabs()->setCurrentWidget(dialog->listMenu());
    ASSERT_TRUE(waitFor([dialog] { return dialog->listMenu()->isVisible(); }, 5000));
    clickCell(dialog->listMenu(), listRow, 0);
    EXPECT_EQ(second->getRange()->getName(), QStringLiteral("wells"));
    ASSERT_EQ(second->getRange()->getNumberOfElements(), 1);
    EXPECT_EQ(second->getRange()->getElement(0)->getName(), QStringLiteral("Group"));
    EXPECT_TRUE(second->getRange()->getElement(0)->isNot());
    // Cancel puts the range back as it was when the editor opened.
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(second->getRange()->getNumberOfElements(), 0);
    EXPECT_EQ(second->getRange()->getName(), QString());

    // The range travels with the item through its settings' stream and comes back a module range.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        range->save(out);
    }
    {
        QDataStream in(bytes);
        second->getRange()->restore(in);
    }
    ASSERT_EQ(second->getRange()->getNumberOfElements(), 1);
    {
        didodave::ClaimProgram claim(-1);
        EXPECT_EQ(second->getRange()->getIRange()->getCommandSwitches(), range->getIRange()->getCommandSwitches());
    }
    // A stored range of a kind the engine does not know (a box of the desktop program's own
    // ranges) is refused whole and leaves the range as it was.
    {
        didodave::Range own;
        ASSERT_FALSE(own.wrapsIRange());
        ASSERT_EQ(own.addElement(QStringLiteral("Box"), QString()), 0);
        QByteArray boxBytes;
        QDataStream out(&boxBytes, QIODevice::WriteOnly);
        own.save(out);
        QDataStream in(boxBytes);
        try {
            second->getRange()->restore(in);
            ADD_FAILURE() << "a box restored into a range of the engine";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Attempt to restore an unknown range element type (Box)."));
        }
        ASSERT_EQ(second->getRange()->getNumberOfElements(), 1);
        EXPECT_EQ(second->getRange()->getElement(0)->getName(), QStringLiteral("Group"));
    }
    module->clearModule();
    QCoreApplication::processEvents();
    QDir::setCurrent(previous);
}

// A page made active fills the module tool bar: the engine's Execute/Stop action first, set
// apart from the page's own actions by a separator.
TEST_F(EngineWindowTest, TheModuleToolBarLeadsWithTheEnginesActionApartFromThePages) {
    auto* plot = qobject_cast<didodave::KavoroDockWidget*>(
        theWindow->findChild<QDockWidget*>(QStringLiteral("PlotDock1")));
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(plot->getPage(), nullptr);
    theWindow->onPageActivated(plot->getPage());
    const QList<QAction*> actions = theWindow->moduleToolBar()->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions[0], bridge().textIO()->executeAction());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isSeparator()) << "the page's own actions follow";
}

// Every framework entry of the menus that carries a picture shows it, highlighted under the
// pointer; Quit has none.
TEST_F(EngineWindowTest, MenuEntriesCarryANormalAndAnActivePicture) {
    QMap<QString, QAction*> entries;
    const std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            entries.insert(a->text().isEmpty() ? a->data().toString() : a->text(), a);
            if (a->menu() != nullptr && a->text() == QLatin1String("&About")) collect(a->menu());
        }
    };
    for (QMenu* menu : {theWindow->fileMenu(), theWindow->toolsMenu(), theWindow->helpMenu()}) collect(menu);
    QStringList pictured = {QStringLiteral("&New Project..."), QStringLiteral("&Open Project..."),
                            QStringLiteral("&Save Project"), QStringLiteral("Save Project &As..."),
                            QStringLiteral("Close Project"), QStringLiteral("New &Item"),
                            QStringLiteral("O&pen Item..."), QStringLiteral("Save All Items..."),
                            QStringLiteral("&Options..."), QStringLiteral("Check Modifications ..."),
                            QStringLiteral("&About"), QStringLiteral("About &Kavoro"), QStringLiteral("About &Qt")};
    for (QAction* a : theWindow->pageActions()) pictured << a->text();
    for (const QString& text : pictured) {
        QAction* a = entries.value(text);
        ASSERT_NE(a, nullptr) << text.toStdString();
        const QIcon icon = a->icon();
        const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage();
        const QImage active = icon.pixmap(QSize(16, 16), QIcon::Active, QIcon::Off).toImage();
        ASSERT_FALSE(normal.isNull()) << text.toStdString();
        EXPECT_NE(normal, active) << text.toStdString() << ": the active picture is the highlighted one";
    }
    QAction* quit = entries.value(QStringLiteral("&Quit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->icon().isNull());
}

// The Layout menu's presets arrange the window's docks as each names it, and each ends with the
// docks' tabs where the framework keeps them, whatever had moved them before.
TEST_F(EngineWindowTest, TheLayoutPresetsArrangeTheDocksAndPutTheirTabsBack) {
    auto* panel = theWindow->findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    auto* plot = theWindow->findChild<QDockWidget*>(QStringLiteral("PlotDock1"));
    auto* console = theWindow->findChild<QDockWidget*>(QStringLiteral("ConsoleDock"));
    ASSERT_TRUE(panel != nullptr && plot != nullptr && console != nullptr);
    const auto entry = [](const char* text) -> QAction* {
        for (QAction* a : theWindow->layoutMenu()->actions())
            if (a->text() == QLatin1String(text)) return a;
        return nullptr;
    };
    const struct {
        const char* entry;
        Qt::DockWidgetArea panelArea;
        bool tabbed;
        bool consoleBeside;  // else below, when not tabbed
    } presets[] = {{"&Vertical", Qt::RightDockWidgetArea, false, true},
                   {"S&ingle", Qt::RightDockWidgetArea, true, false},
                   {"&Wide", Qt::TopDockWidgetArea, false, true},
                   {"&Horizontal", Qt::RightDockWidgetArea, false, false}};
    for (const auto& p : presets) {
        QAction* action = entry(p.entry);
        ASSERT_NE(action, nullptr) << p.entry;
        // Chosen twice: a preset chosen again keeps its arrangement, and puts back the tabs
        // moved in between.
        action->trigger();
        QCoreApplication::processEvents();
        theWindow->setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
        action->trigger();
        ASSERT_TRUE(waitFor([&] { return console->isVisible() && console->geometry().isValid(); }, 5000)) << p.entry;
        QCoreApplication::processEvents();
        EXPECT_EQ(theWindow->dockWidgetArea(panel), p.panelArea) << p.entry;
        EXPECT_EQ(theWindow->dockWidgetArea(plot), Qt::BottomDockWidgetArea) << p.entry;
        EXPECT_EQ(theWindow->dockWidgetArea(console), Qt::BottomDockWidgetArea) << p.entry;
        EXPECT_EQ(theWindow->tabifiedDockWidgets(plot).contains(console), p.tabbed) << p.entry;
        if (!p.tabbed) {
            const QRect a = plot->geometry();
            const QRect b = console->geometry();
            if (p.consoleBeside) EXPECT_GE(b.left(), a.right()) << p.entry;
            else EXPECT_GE(b.top(), a.bottom()) << p.entry;
        }
        for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                        Qt::BottomDockWidgetArea})
            EXPECT_EQ(theWindow->tabPosition(area), didodave::KavoroDockWidget::kTabPosition) << p.entry << " " << area;
    }
}

// The framework's about box, chosen from the Help menu, names the engine program by its
// identity and gives the engine and library versions.
TEST_F(EngineWindowTest, TheFrameworkAboutBoxNamesTheEngineProgram) {
    QMenu* about = nullptr;
    for (QAction* a : theWindow->helpMenu()->actions())
        if (a->menu() != nullptr && a->text() == QLatin1String("&About")) about = a->menu();
    ASSERT_NE(about, nullptr);
    ASSERT_FALSE(about->actions().isEmpty());
    dialogs->clear();
    about->actions().first()->trigger();
    ASSERT_EQ(dialogs->asked().size(), 1u) << dialogs->transcript().toStdString();
    const auto& box = dialogs->asked()[0];
    EXPECT_EQ(box.title, QStringLiteral("About Morvane"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("<h3>Morvane</h3><p></p><h1><p>via morvanehost version 005-000 "
                                                   "<BR>built using Vostrel version 003-030</p></h1>"
                                                   "<p>(the command PRINT VERSION gives more details)</p>")))
        << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(QStringLiteral("Copyright"))) << "no year text, no year";
    // A year text given to the window shows in the notice, as text.
    theWindow->setAboutYear(QStringLiteral("2019-2027 <b>"));
    dialogs->clear();
    about->actions().first()->trigger();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->asked()[0].text.contains(QStringLiteral("<p>Copyright &copy; 2019-2027 &lt;b&gt;</p>")))
        << dialogs->asked()[0].text.toStdString();
    theWindow->setAboutYear(QString());
    dialogs->clear();
}

// The console's file kinds carry the engine's prefix: the files the window opens through the
// terminal module and the filters of its dialogs.
TEST_F(EngineWindowTest, TheConsolesFileKindsCarryTheEnginesPrefix) {
    EXPECT_EQ(GuiInterface::fileExtension(QStringLiteral("sav")), QStringLiteral("mvsav"));
    QMap<QString, QString> filters;
    for (const auto& handler : theWindow->openHandlers()) filters.insert(handler.name, handler.filter);
    EXPECT_EQ(filters.value(QStringLiteral("Data File: Call")),
              QStringLiteral("*.mvdat *.dat *.skb *.mvskb *.dvr *.mvdvr"));
    EXPECT_EQ(filters.value(QStringLiteral("Saved State: Add")), QStringLiteral("*.sav *.mvsav"));
    EXPECT_EQ(filters.value(QStringLiteral("Saved State: Restore")), QStringLiteral("*.sav *.mvsav"));
    didodave::TerminalModule* module = didodave::TerminalModule::instance();
    ASSERT_NE(module, nullptr);
    dialogs->clear();
    for (int i = 0; i < 3; ++i) dialogs->answerFile(QString());  // each dialog cancelled
    module->executeCall();
    module->executeRestore();
    module->executeSaveAs();
    EXPECT_EQ(dialogs->fileFilters(),
              (QStringList{QStringLiteral("Data Files (*.mvdat *.dat *.skb *.txt *.dvr)"),
                           QStringLiteral("Save Files (*.mvsav *.sav)"),
                           QStringLiteral("Save File (*.mvsav *.sav);;Any File (*)")}));
    dialogs->clear();
}

// The project files of a window that runs an engine carry its prefix: the project dialogs
// list that kind, and a name typed without an extension under "Any File" is given it.
TEST_F(EngineWindowTest, TheProjectFileKindCarriesTheEnginesPrefix) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    ASSERT_NE(didodave::GuiSettings::global_, nullptr);
    const didodave::EngineSwitches switches = didodave::GuiSettings::global_->switches();
    const QString previous = QDir::currentPath();
    QTemporaryDir dir;
    theWindow->setWindowModified(false);
    dialogs->clear();
    dialogs->answerFile(dir.filePath(QStringLiteral("typed")));
    EXPECT_TRUE(theWindow->onFileSaveAs()) << dialogs->transcript().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("typed.mvprj"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typed.prj"))));
    dialogs->answerFile(QString());  // the open dialog cancelled
    theWindow->onFileOpen();
    const QString filter =
        QStringLiteral("%1 Project Files (*.mvprj)").arg(didodave::KavoroApplication::instance()->programName());
    EXPECT_EQ(dialogs->fileFilters(), (QStringList{filter + QStringLiteral(";;Any File (*)"), filter}));
    didodave::GuiSettings::global_->setSwitches(switches);
    QDir::setCurrent(previous);
    dialogs->clear();
}

// A project named on the command line is known by the engine's project kind as by the plain
// one, in any case, and the layout files carry the engine's prefix: Save Layout gives a name
// typed without an extension that kind, and both layout dialogs list it beside the plain one.
TEST_F(EngineWindowTest, ProjectArgumentsAndLayoutFilesTakeTheEnginesKinds) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    const QString previous = theWindow->projectFileName();
    struct Case {
        QStringList arguments;
        QString project;
        QStringList left;
    };
    const Case cases[] = {
        {{QStringLiteral("a.MVPRJ"), QStringLiteral("notes.txt")},
         QStringLiteral("a.MVPRJ"),
         {QStringLiteral("notes.txt")}},
        {{QStringLiteral("b.prj")}, QStringLiteral("b.prj"), {}},
        {{QStringLiteral("c.mvprj"), QStringLiteral("d.Prj")}, QStringLiteral("d.Prj"), {}},
        {{QStringLiteral("e.layout")}, QStringLiteral("d.Prj"), {QStringLiteral("e.layout")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(theWindow->processArguments(c.arguments), c.left) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(theWindow->projectFileName(), c.project) << c.arguments.join(' ').toStdString();
    }
    if (previous.isEmpty()) theWindow->closeProject();
    else theWindow->processArguments({previous});
    EXPECT_EQ(theWindow->projectFileName(), previous);

    const QString folder = QDir::currentPath();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    dialogs->clear();
    dialogs->answerFile(dir.filePath(QStringLiteral("docks")));
    theWindow->saveLayout();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("docks.mvlayout"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("docks.layout"))));
    dialogs->answerFile(QString());  // the restore dialog cancelled
    theWindow->restoreLayout();
    const QString filter = didodave::KavoroApplication::instance()->programName() +
                           QStringLiteral(" Layout Files (*.mvlayout *.layout);;All Files (*)");
    EXPECT_EQ(dialogs->fileFilters(), (QStringList{filter, QStringLiteral("*.mvlayout *.layout")}));
    QDir::setCurrent(folder);
    dialogs->clear();
}

// The plot files and the pages' command files carry the engine's prefix too, and the plot files
// of a program without an engine stay in view: the window's Open Item and the plot module's
// open dialog list both kinds, a page the plot command makes gets a "mvplt" file, the page's
// File > Export > Data File... offers the engine's command files first, and `plot export`
// gives its file the extension "mvdat" when it names none.
TEST_F(EngineWindowTest, ThePlotFileKindsCarryTheEnginesPrefix) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    QMap<QString, QString> filters;
    for (const auto& handler : theWindow->openHandlers()) filters.insert(handler.name, handler.filter);
    EXPECT_EQ(filters.value(QStringLiteral("Plot File")), QStringLiteral("*.mvplt *.plt"));
    didodave::PlotModule* module = theWindow->plot;
    dialogs->clear();
    dialogs->answerFile(QString());
    module->openNewPlot();
    ASSERT_EQ(dialogs->fileFilters().size(), 1u);
    EXPECT_TRUE(dialogs->fileFilters()[0].endsWith(QStringLiteral(" Plot Files (*.mvplt *.plt)")))
        << dialogs->fileFilters()[0].toStdString();

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ASSERT_EQ(didodave::Interface::sendCommand(QStringLiteral("plot create view prefixed")), QString());
    didodave::PlotPage* page = module->currentPlotPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QFileInfo(page->fileName()).fileName(), QStringLiteral("prefixed.mvplt"));

    QMetaObject::invokeMethod(theWindow, "fileMenuAboutToShow");
    const QList<QAction*> pageActions = theWindow->pageActions();
    ASSERT_FALSE(pageActions.isEmpty());
    QMenu* exports = pageActions.last()->menu();
    ASSERT_NE(exports, nullptr);
    QAction* dataFile = nullptr;
    for (QAction* a : exports->actions())
        if (a->text() == QStringLiteral("Data File...")) dataFile = a;
    ASSERT_NE(dataFile, nullptr);
    dialogs->clear();
    dialogs->answerFile(QString());
    dataFile->trigger();
    EXPECT_EQ(dialogs->fileFilters(), QStringList{QStringLiteral("Data Files (*.mvdat *.dat *.skb *.txt *.dvr)")});

    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("plot export commands")), QString());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("commands.mvdat"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("commands.dat"))));
    module->destroyPlotPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(previous);
    dialogs->clear();
}

TEST_F(EngineWindowTest, ACommandFileCalledFromTheGuiRunsOnTheEngine) {
    record();
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("call tests/data/gui/list.dat")), QString());
    ASSERT_TRUE(waitFor([this] { return notices.size() >= 2; }, 10000)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("macro greet hello from a macro"))) << shown.toStdString();
    EXPECT_TRUE(notices.join(QLatin1Char('\n')).contains(QStringLiteral("greet"))) << notices.join('|').toStdString();
    // An error comes back as the command's error text.
    const QString error = didodave::Interface::sendCommand(QStringLiteral("call tests/data/gui/missing.dat"));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(EngineWindowTest, APlotCommandOfTheEngineReachesThePlotModule) {
    const int pages = didodave::PlotModule::plotPageCount();
    // The new page's file goes to the current folder.
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("plot create")), QString());
    EXPECT_EQ(didodave::PlotModule::plotPageCount(), pages + 1);
    const QString error = didodave::Interface::sendCommand(QStringLiteral("plot current view 7"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to find view 7."))) << error.toStdString();
}

// What a user types at the console page's prompt reaches the engine, and the engine's text
// and notices come back into the page.
TEST_F(EngineWindowTest, LinesTypedAtTheConsolePromptRunOnTheEngine) {
    didodave::TerminalPage* page = didodave::TerminalPage::instance();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(theWindow->findChild<QDockWidget*>(QStringLiteral("ConsoleDock")), nullptr);
    QLineEdit* input = page->prompt()->lineEdit();
    auto type = [&](const QString& line) {
        ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
        const qsizetype shown = page->textView()->plainText().count(line);
        QTest::keyClicks(input, line);
        QTest::keyClick(input, Qt::Key_Return);
        // The engine has taken the line once the page shows it.
        ASSERT_TRUE(waitFor([&] { return page->textView()->plainText().count(line) > shown; }, 10000));
        ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    };
    type(QStringLiteral("call tests/data/gui/list.dat"));
    ASSERT_TRUE(waitFor([page] { return page->textView()->plainText().contains(QStringLiteral("tell = good bye")); },
                        10000))
        << page->textView()->plainText().toStdString();
    const QString shown = page->textView()->plainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("macro greet hello from a macro"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("greet = hello from a macro"))) << shown.toStdString();

    // A plot command typed at the prompt changes the plot pages; its error comes back.
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const int pages = didodave::PlotModule::plotPageCount();
    type(QStringLiteral("plot create"));
    EXPECT_EQ(didodave::PlotModule::plotPageCount(), pages + 1);
    type(QStringLiteral("plot current view 99"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(waitFor([page] { return page->textView()->plainText().contains(QStringLiteral("Failed to find view 99.")); },
                        10000))
        << page->textView()->plainText().toStdString();
    dialogs->clear();
}

// A question of the engine shows the window's prompt dialog through the dialog service; the
// answer pressed there is the engine's.
TEST_F(EngineWindowTest, AnEnginePromptIsAnsweredInTheWindow) {
    record();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    dialogs->clear();
    const struct {
        QString press;
        QString answer;
    } runs[] = {{QStringLiteral("option2"), QStringLiteral("answer 2")},
                {QStringLiteral("option1"), QStringLiteral("answer 1")},
                {QString(), QStringLiteral("answer 2")}};  // closed: the cancel answer
    for (const auto& r : runs) {
        notices.clear();
        dialogs->pressInDialog(r.press);
        didodave::Interface::pushCommand(QStringLiteral("probe ask"));
        ASSERT_TRUE(waitFor([&] { return notices.contains(r.answer); }, 10000))
            << r.press.toStdString() << ": " << notices.join('|').toStdString();
        ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    }
    ASSERT_EQ(dialogs->asked().size(), 3u) << dialogs->transcript().toStdString();
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Go on?"));
    EXPECT_EQ(dialogs->dialogButtons()[0], (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    dialogs->clear();
}

// Once the engine runs, the window registers the plot command's help with it: the engine's
// documents hold it under "Plot".
TEST_F(EngineWindowTest, TheWindowsPlotHelpIsAmongTheEnginesDocuments) {
    record();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    didodave::Interface::pushCommand(QStringLiteral("document plot"));
    const auto plotHelp = [this] {
        for (const QString& n : notices)
            if (n.contains(QStringLiteral("PLot [keyword]\n")) && n.contains(QStringLiteral("\nPLot COPy VIew /id/")))
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(plotHelp, 10000)) << notices.join('|').toStdString();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
}

// Every plot item the window registers gives the engine its command help under its display
// name, also those registered before the engine was loaded: the scale box its grammar, an
// item without a grammar of its own the keywords and value forms of its settings.
TEST_F(EngineWindowTest, EachRegisteredPlotItemsHelpIsAmongTheEnginesDocuments) {
    record();
    const struct {
        const char* document;
        QStringList lines;  // the leading lines of the document
    } cases[] = {
        {"Scalebox",
         {"[DEFINE] (plotitem) = SCALEBox <(plotitembase)> [ANY]",
          "  % Draws a rectangular box around the current model extent", "  [+] RANGEScale [ANY]"}},
        {"Sub-Grid",
         {"[DEFINE] (plotitem) = SUBGRID [ANY]", "  [+] DISPLAY_TYPE ZONE | FACE", "  [+] ACTIVE /bool/",
          "  [+] CAPTION /bool/", "  [+] LABEL /string/", "  [.]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        notices.clear();
        ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
        didodave::Interface::pushCommand(QStringLiteral("document ") + QLatin1String(c.document));
        const QString expected = c.lines.join(QLatin1Char('\n'));
        const auto shown = [&] {
            for (const QString& n : notices)
                if (n.startsWith(expected)) return true;
            return false;
        };
        EXPECT_TRUE(waitFor(shown, 10000)) << notices.join('|').toStdString();
    }
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
}

// The start-up registers picks with Qt's meta types under the framework's name and the short
// one, so a pick goes through a QVariant whole.
TEST_F(EngineWindowTest, PicksAreQtMetaTypesUnderBothNames) {
    const QMetaType full = QMetaType::fromName("didodave::PickObject");
    ASSERT_TRUE(full.isValid());
    EXPECT_EQ(QMetaType::fromName("PickObject"), full);
    EXPECT_EQ(full, QMetaType::fromType<didodave::PickObject>());
    EXPECT_EQ(didodave::registerPickObjectType(), full.id());
    didodave::PickObject pick{7, 42};
    pick.data = QStringLiteral("extra");
    const QVariant carried = QVariant(full, &pick);
    ASSERT_TRUE(carried.canConvert<didodave::PickObject>());
    const auto back = carried.value<didodave::PickObject>();
    EXPECT_EQ(back, pick);
    EXPECT_EQ(back.data, QVariant(QStringLiteral("extra")));
}

// The engine offers its tables by their list's type name: the window finds the table a command
// made, with its points, and reads its values.
TEST_F(EngineWindowTest, TheWindowFindsTheEnginesTables) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("table 4 add 0 0 2 10")), QString());
    didodave::ClaimProgram claim(-1);
    ASSERT_TRUE(claim.claimed());
    const auto* tables = bridge().program()->program()->find<kavoro::ITableList>();
    ASSERT_NE(tables, nullptr);
    const kavoro::ITable* table = tables->lookupWithID(4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getSize(), 2);
    EXPECT_EQ(table->getValue(0.5), 2.5);
    EXPECT_EQ(tables->lookupWithID(5), nullptr);
}

// The type manager reads the general type numbers of the engine's histories and tables from the
// lists the engine offers, so that picked histories and tables can be told apart.
TEST_F(EngineWindowTest, TheTypeManagerTakesTheHistoryAndTableTypesFromTheEnginesLists) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    const uint histories = didodave::TypeManager::historyType();
    const uint tables = didodave::TypeManager::tableType();
    EXPECT_NE(histories, 0u);
    EXPECT_NE(tables, 0u);
    EXPECT_NE(histories, tables);
    didodave::ClaimProgram claim(-1);
    ASSERT_TRUE(claim.claimed());
    kavoro::IProgram* program = bridge().program()->program();
    ASSERT_NE(program->find<kavoro::IHistoryList>(), nullptr);
    EXPECT_EQ(program->find<kavoro::IHistoryList>()->getHistoryGeneralType(), histories);
    EXPECT_EQ(program->find<kavoro::ITableList>()->getTableGeneralType(), tables);
}

// The engine keeps its job title in the window's project: saved with the project and given
// back when the project is opened, through the program's archive hook.
TEST_F(EngineWindowTest, TheEnginesPartOfTheProjectComesBackWithIt) {
    record();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("title \"Stage 2 of well 4\"")), QString());
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("kept.prj"));
    ASSERT_TRUE(theWindow->saveProject(project, false)) << dialogs->transcript().toStdString();
    // The console's part is stored under its module's name, "Terminal", before its block.
    {
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray console;
        QDataStream header(&console, QIODevice::WriteOnly);
        header << QStringLiteral("Terminal") << QStringLiteral("TerminalModule") << qint32(2);
        EXPECT_TRUE(file.readAll().contains(console));
    }
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("title other")), QString());
    ASSERT_TRUE(theWindow->openProject(project)) << dialogs->transcript().toStdString();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    didodave::Interface::pushCommand(QStringLiteral("probe title"));
    ASSERT_TRUE(waitFor([this] { return notices.contains(QStringLiteral("title Stage 2 of well 4")); }, 10000))
        << notices.join('|').toStdString();
    dialogs->clear();
}

// A new job title leaves the engine's part of the project unsaved, which the window's change
// query reports; saving the project clears it again.
TEST_F(EngineWindowTest, TheWindowAsksTheEngineWhetherItsProjectChanged) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    theWindow->setWindowModified(false);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("changes.prj"));
    ASSERT_TRUE(theWindow->saveProject(project, false)) << dialogs->transcript().toStdString();
    bool model = true;
    bool changed = true;
    theWindow->hasChanges(model, changed);
    EXPECT_FALSE(changed) << "a project just saved";
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("title \"Changed title\"")), QString());
    EXPECT_TRUE(theWindow->hasChanges(model, changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(theWindow->isWindowModified()) << "the change is the engine's, not the window's";
    ASSERT_TRUE(theWindow->saveProject(project, false)) << dialogs->transcript().toStdString();
    theWindow->hasChanges(model, changed);
    EXPECT_FALSE(changed);

    // A project of a name that is a link is not written through: what it points to keeps its
    // bytes, and the link stays.
    const QString target = dir.filePath(QStringLiteral("elsewhere.bin"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString linked = dir.filePath(QStringLiteral("linked.prj"));
    ASSERT_TRUE(QFile::link(target, linked));
    EXPECT_THROW(theWindow->saveProject(linked, false), kavoro::Exception);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    dialogs->clear();
}

// The general page's titles and switches reach the engine on OK as commands, one for each value
// that differs from the engine's settings and in a fixed order; a dialog closed with nothing
// changed sends nothing.
TEST_F(EngineWindowTest, TheGeneralPagesTitlesAndSwitchesReachTheEngineAsCommands) {
    didodave::TerminalPage* page = didodave::TerminalPage::instance();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    QTemporaryDir dir;
    const QString kept = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto engine = [this] {
        didodave::ClaimProgram claim(-1);
        const auto* s = bridge().program()->program()->find<kavoro::ISettings>();
        return s == nullptr ? QStringList()
                            : QStringList{s->getCustomerTitle1(), s->getCustomerTitle2(), s->getJobTitle(),
                                          s->getCaseSensitivity() ? "on" : "off", s->getLog() ? "on" : "off",
                                          QFileInfo(s->getLogFileName()).fileName(), s->getEcho() ? "on" : "off"};
    };
    ASSERT_EQ(engine().size(), 7) << "the engine offers its settings";
    // Runs the options dialog, edits its general page and presses OK; answers the commands sent.
    const auto runOptions = [&](const std::function<void(QWidget*)>& edit) {
        const QString before = page->textView()->plainText();
        bool found = false;
        EXPECT_TRUE(runOptionsDialog([&](didodave::OptionsDialog& dialog) {
            if (QWidget* general = dialog.tab(QStringLiteral("&General"))) {
                found = true;
                edit(general);
            }
        }));
        EXPECT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
        EXPECT_TRUE(found);
        QStringList sent;
        for (const QString& line : page->textView()->plainText().mid(before.size()).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("set ")) || line.contains(QStringLiteral("title ")))
                sent << line.mid(line.indexOf(QStringLiteral("> ")) + 2).trimmed();
        return sent;
    };
    const auto check = [](QWidget* general, const char* name) {
        auto* box = general->findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    };

    // The page starts from the GUI's settings: what the engine holds otherwise is sent first.
    runOptions([&](QWidget* general) {
        type(general, "customerTitle1", QStringLiteral("Kavoro Lab"));
        type(general, "jobTitle", QStringLiteral("Stage 3"));
    });
    const QStringList shown = engine();
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"Kavoro Lab", didodave::GuiSettings::global_->getCustomerTitle2(), "Stage 3"}));
    EXPECT_EQ(runOptions([](QWidget*) {}), QStringList()) << "nothing differs any more";

    // One change, one command; a title that differs only in case is a change.
    EXPECT_EQ(runOptions([&](QWidget* general) { type(general, "customerTitle2", QStringLiteral("Well 7")); }),
              QStringList{"set cust2 'Well 7'"});
    EXPECT_EQ(runOptions([&](QWidget* general) { type(general, "jobTitle", QStringLiteral("stage 3")); }),
              QStringList{"title 'stage 3'"});
    // Titles with quotes and backslashes reach the engine as typed, and are then no change.
    const QString quoted = QStringLiteral("Pad 'A' of the \"north\" site \\ 7'");
    EXPECT_EQ(runOptions([&](QWidget* general) {
                  type(general, "customerTitle1", quoted);
                  type(general, "jobTitle", QStringLiteral("stage '4'"));
              }),
              (QStringList{"set cust1 'Pad \\'A\\' of the \"north\" site \\\\ 7\\''", "title 'stage \\'4\\''"}));
    EXPECT_EQ(engine().value(0), quoted);
    EXPECT_EQ(engine().value(2), QStringLiteral("stage '4'"));
    EXPECT_EQ(runOptions([](QWidget*) {}), QStringList()) << "the engine holds the titles as typed";

    // Switches go as on and off, in the page's order; the log file relative to the working folder.
    const QStringList switched = engine();
    dialogs->answerFile(dir.filePath(QStringLiteral("run.log")));
    const QStringList sent = runOptions([&](QWidget* general) {
        check(general, "caseSensitivity");
        if (!general->findChild<QCheckBox*>(QStringLiteral("log"))->isChecked()) check(general, "log");
        for (auto* b : general->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("...")) QTest::mouseClick(b, Qt::LeftButton);
    });
    const QString sensitivity = switched[3] == "on" ? "off" : "on";
    EXPECT_EQ(sent.value(0), QStringLiteral("set case_sensitivity %1").arg(sensitivity)) << sent.join('|').toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("set logfile 'run.log'"))) << sent.join('|').toStdString();
    if (switched[4] == "off") {
        EXPECT_EQ(sent.value(1), QStringLiteral("set log on")) << sent.join('|').toStdString();
    }
    const QStringList now = engine();
    EXPECT_EQ(now[3], sensitivity);
    EXPECT_EQ(now[4], QStringLiteral("on"));
    EXPECT_EQ(now[5], QStringLiteral("run.log"));
    // Back as the test found it, for the tests after this one.
    runOptions([&](QWidget* general) {
        check(general, "caseSensitivity");
        check(general, "log");
    });
    QDir::setCurrent(kept);
    dialogs->clear();
}

// The host offers a mail service, so its options dialog has the e-mail page after the engine's
// other pages (the Skev page among them, for the host's interpreter); what is typed there reaches the service on OK, the password included, which
// the page never shows again.
TEST_F(EngineWindowTest, TheOptionsEmailPageEditsTheHostsMailService) {
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    const auto runOptions = [this](const std::function<void(didodave::OptionsDialog&)>& edit) {
        EXPECT_TRUE(runOptionsDialog(edit));
    };
    QStringList titles;
    QStringList labels;
    runOptions([&](didodave::OptionsDialog& dialog) {
        for (const didodave::OptionsTab* t : dialog.tabs()) titles << t->title();
        QWidget* mail = dialog.tab(QStringLiteral("&Email"));
        ASSERT_NE(mail, nullptr);
        for (const QLabel* l : mail->findChildren<QLabel*>()) labels << l->text();
        type(mail, "smtpHost", QStringLiteral("10.1.2.3"));
        type(mail, "domain", QStringLiteral("lab.example"));
        type(mail, "account", QStringLiteral("frac@lab.example"));
        type(mail, "password", QStringLiteral("pw-4-run"));
    });
    EXPECT_EQ(titles.mid(0, 5), (QStringList{"&General", "&Console", "&Skev", "&Listings", "&Email"}));
    EXPECT_EQ(labels.mid(0, 4), (QStringList{"&SMTP Host address (e.g. 192.168.0.25): ", "&Domain (e.g. example.com):",
                                             "&Account Name (e.g. fracture@example.com): ", "&Password: "}));
    const auto mail = [this] {
        didodave::ClaimProgram claim(-1);
        const auto* m = bridge().program()->program()->find<kavoro::IMail>();
        return m == nullptr ? QStringList()
                            : QStringList{m->smtpServerAddress(), m->domainName(), m->mailFrom(), m->mailPassword()};
    };
    EXPECT_EQ(mail(), (QStringList{"10.1.2.3", "lab.example", "frac@lab.example", "pw-4-run"}));
    QString shownPassword = QStringLiteral("unread");
    runOptions([&](didodave::OptionsDialog& dialog) {
        shownPassword = dialog.tab(QStringLiteral("&Email"))->findChild<QLineEdit*>(QStringLiteral("password"))->text();
    });
    EXPECT_EQ(shownPassword, QString());
    EXPECT_EQ(mail().value(3), QStringLiteral("pw-4-run")) << "an untouched field keeps the password";
}

// The host offers its interpreter, so the options dialog has the Skev page, whose boxes start
// at the interpreter's switches; those changed there reach the engine as "set skev" commands on
// OK, in the page's order, and the interpreter then holds them.
TEST_F(EngineWindowTest, TheSkevPagesSwitchesReachTheHostsInterpreter) {
    didodave::TerminalPage* page = didodave::TerminalPage::instance();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    const auto interpreter = [this] {
        didodave::ClaimProgram claim(-1);
        const auto* skev = bridge().program()->program()->find<kavoro::ISkev>();
        return skev == nullptr ? std::vector<bool>()
                               : std::vector<bool>{skev->caseSensitivity() == 1, skev->safeConversion(),
                                                   skev->autoCreate(), skev->intToIndex()};
    };
    const std::vector<bool> before = interpreter();
    ASSERT_EQ(before.size(), 4u) << "the host offers its interpreter";
    static const char* const boxes[4] = {"skevCaseSensitivity", "skevSafeConversion", "skevAutoCreate",
                                         "skevIntConversion"};
    // Runs the dialog, reads the page's boxes, clicks those named and presses OK; answers the
    // commands sent.
    const auto runOptions = [&](std::vector<int> clicks, std::vector<bool>* shown) {
        const QString text = page->textView()->plainText();
        EXPECT_TRUE(runOptionsDialog([&](didodave::OptionsDialog& dialog) {
            QWidget* skev = dialog.tab(QStringLiteral("&Skev"));
            ASSERT_NE(skev, nullptr);
            for (const char* name : boxes) {
                auto* box = skev->findChild<QCheckBox*>(QString::fromLatin1(name));
                ASSERT_NE(box, nullptr) << name;
                if (shown) shown->push_back(box->isChecked());
            }
            for (int i : clicks) {
                auto* box = skev->findChild<QCheckBox*>(QString::fromLatin1(boxes[i]));
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            }
        }));
        EXPECT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
        QStringList sent;
        for (const QString& line : page->textView()->plainText().mid(text.size()).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("set skev")))
                sent << line.mid(line.indexOf(QStringLiteral("> ")) + 2).trimmed();
        return sent;
    };
    std::vector<bool> shown;
    EXPECT_EQ(runOptions({}, &shown), QStringList()) << "nothing differs";
    EXPECT_EQ(shown, before);

    const auto onOff = [](bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); };
    EXPECT_EQ(runOptions({3, 0}, nullptr),
              (QStringList{QStringLiteral("set skev case_sensitivity %1").arg(onOff(!before[0])),
                           QStringLiteral("set skev int_convert %1").arg(onOff(!before[3]))}));
    EXPECT_EQ(interpreter(), (std::vector<bool>{!before[0], before[1], before[2], !before[3]}));
    shown.clear();
    EXPECT_EQ(runOptions({}, &shown), QStringList()) << "the page now starts at the new switches";
    EXPECT_EQ(shown, interpreter());

    EXPECT_EQ(runOptions({1, 2}, nullptr),
              (QStringList{QStringLiteral("set skev safe_conversion %1").arg(onOff(!before[1])),
                           QStringLiteral("set skev autocreate %1").arg(onOff(!before[2]))}));
    EXPECT_EQ(interpreter(), (std::vector<bool>{!before[0], !before[1], !before[2], !before[3]}));
    // Back as the test found it, for the tests after this one.
    EXPECT_EQ(runOptions({0, 1, 2, 3}, nullptr).size(), 4);
    EXPECT_EQ(interpreter(), before);
}

// The sampling steps on the options' general page start at the engine's; those changed there
// reach the engine as "set hist_rep n" and "set trace_rep n" when the dialog is accepted, and
// the histories sampled afterwards follow the new step.
TEST_F(EngineWindowTest, TheGeneralPagesSamplingStepsReachTheEngine) {
    didodave::TerminalPage* page = didodave::TerminalPage::instance();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("set hist_rep 100")), QString());
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("set trace_rep 40")), QString());
    const auto engineSteps = [this] {
        didodave::ClaimProgram claim(-1);
        const kavoro::IProgram* program = bridge().program()->program();
        const auto* histories = program->find<kavoro::IHistoryList>();
        const auto* traces = program->find<kavoro::IParticleTraceList>();
        return QPair<int, int>(histories ? int(histories->getNStep()) : -1, traces ? int(traces->getNStep()) : -1);
    };
    ASSERT_EQ(engineSteps(), (QPair<int, int>(100, 40)));

    // Runs the window's options dialog; edit works on its general page before OK is pressed.
    QString problem;
    const auto runOptions = [&](const std::function<void(QSpinBox*, QSpinBox*)>& edit) {
        problem = QStringLiteral("no dialog");
        std::function<void()> operate = [&] {
            auto* dialog = qobject_cast<didodave::OptionsDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                QTimer::singleShot(20, operate);
                return;
            }
            auto* general = dialog->tab(QStringLiteral("&General"));
            auto* history = general ? general->findChild<QSpinBox*>(QStringLiteral("historyStep")) : nullptr;
            auto* trace = general ? general->findChild<QSpinBox*>(QStringLiteral("traceStep")) : nullptr;
            problem = history && trace ? QString() : QStringLiteral("no step rows");
            if (problem.isEmpty()) edit(history, trace);
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("&OK")) QTest::mouseClick(b, Qt::LeftButton);
            if (dialog->isVisible()) dialog->reject();
        };
        QTimer::singleShot(0, operate);
        theWindow->tools();
        ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
        ASSERT_EQ(problem, QString());
    };
    const auto typeSteps = [](QSpinBox* box, const QString& keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, keys);
    };
    QPair<int, int> shownSteps;
    const QString before = page->textView()->plainText();
    runOptions([&](QSpinBox* history, QSpinBox* trace) {
        shownSteps = {history->value(), trace->value()};
        typeSteps(history, QStringLiteral("250"));
        typeSteps(trace, QStringLiteral("30"));
    });
    EXPECT_EQ(shownSteps, (QPair<int, int>(100, 40)));
    ASSERT_TRUE(waitFor([&] { return engineSteps() == QPair<int, int>(250, 30); }, 10000))
        << engineSteps().first << " " << engineSteps().second;
    const QString sent = page->textView()->plainText().mid(before.size());
    EXPECT_TRUE(sent.contains(QStringLiteral("set hist_rep 250"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("set trace_rep 30"))) << sent.toStdString();

    // A step below the row's range is not taken; unchanged steps are not sent again.
    const QString second = page->textView()->plainText();
    runOptions([&](QSpinBox* history, QSpinBox* trace) {
        shownSteps = {history->value(), trace->value()};
        typeSteps(history, QStringLiteral("0"));
        history->interpretText();
    });
    EXPECT_EQ(shownSteps, (QPair<int, int>(250, 30)));
    EXPECT_EQ(engineSteps(), (QPair<int, int>(250, 30)));
    const QString again = page->textView()->plainText().mid(second.size());
    EXPECT_FALSE(again.contains(QStringLiteral("_rep"))) << again.toStdString();

    // A history sampled now is recorded every 250 cycles.
    QLineEdit* input = page->prompt()->lineEdit();
    for (const char* line : {"piece mass 1 displacement 0.1", "spring stiffness 4", "process timestep fix 0.01",
                             "history displacement id 77", "cycle 750", "history write 77"}) {
        ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 10000));
        const qsizetype shown = page->textView()->plainText().count(QString::fromLatin1(line));
        QTest::keyClicks(input, QString::fromLatin1(line));
        QTest::keyClick(input, Qt::Key_Return);
        // The engine has taken the line once the page shows it.
        ASSERT_TRUE(waitFor([&] { return page->textView()->plainText().count(QString::fromLatin1(line)) > shown; }, 10000));
    }
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 20000));
    const QString written = page->textView()->plainText().mid(page->textView()->plainText().lastIndexOf("history write 77"));
    QList<quint64> steps;
    const QRegularExpression sample(QStringLiteral("^(\\d+) \\S+$"), QRegularExpression::MultilineOption);
    for (auto it = sample.globalMatch(written); it.hasNext();) steps << it.next().captured(1).toULongLong();
    EXPECT_EQ(steps, (QList<quint64>{250, 500, 750})) << written.toStdString();
    EXPECT_EQ(didodave::Interface::sendCommand(QStringLiteral("history purge")), QString());
    dialogs->clear();
}

// With the bridge, "-test" puts the bridge's kernel communication into test mode beside the
// window's; other arguments pass through and leave it alone.  (A script after "-test" would
// end the engine with "quit", so none is given here.)
TEST_F(EngineWindowTest, TheTestArgumentSetsTheBridgesTestMode) {
    didodave::TerminalModule* module = didodave::TerminalModule::instance();
    ASSERT_NE(module, nullptr);
    GuiKernelCommunication* communication = bridge().communication();
    ASSERT_NE(communication, nullptr);
    ASSERT_FALSE(communication->testMode);
    EXPECT_EQ(module->processArguments({QStringLiteral("other")}), QStringList{QStringLiteral("other")});
    EXPECT_FALSE(communication->testMode);
    EXPECT_EQ(module->processArguments({QStringLiteral("-TEST")}), QStringList());
    EXPECT_TRUE(communication->testMode);
    EXPECT_TRUE(theWindow->testMode);
    communication->testMode = false;
}

TEST_F(EngineWindowTest, AClaimDuringALongCommandIsGrantedAtTheNextPoll) {
    // A script loop that polls through the interrupt check of the interpreter, far longer than
    // the test waits: the claim always comes while it runs, and Stop ends it afterwards.
    didodave::Interface::pushCommand(QStringLiteral("skev x = 0 for i = 1, 2000000000 do x = x + i end"));
    ASSERT_TRUE(waitFor([] { return GuiInterface::isProcessing(); }, 5000));
    QElapsedTimer timer;
    timer.start();
    {
        didodave::ClaimProgram claim(-1);
        EXPECT_TRUE(claim.claimed());
        EXPECT_TRUE(bridge().program()->isAccessGranted());
        // Granted at a poll inside the loop, not after it.
        EXPECT_TRUE(GuiInterface::isProcessing());
    }
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_TRUE(waitFor([this] { return bridge().textIO()->executeAction()->text() == QStringLiteral("Stop"); }, 5000));
    bridge().textIO()->executeAction()->trigger();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 60000));
}

TEST_F(EngineWindowTest, StopInterruptsAndShutdownEndsTheBusyEngineInTime) {
    record();
    didodave::Interface::pushCommand(QStringLiteral("skev x = 0 for i = 1, 2000000000 do x = x + i end"));
    ASSERT_TRUE(waitFor([] { return GuiInterface::isProcessing(); }, 5000));
    ASSERT_TRUE(waitFor([this] { return bridge().textIO()->executeAction()->text() == QStringLiteral("Stop"); }, 5000));
    bridge().textIO()->executeAction()->trigger();
    ASSERT_TRUE(waitFor([] { return !GuiInterface::isProcessing(); }, 20000));
    // Busy again, then the window closes: the shutdown returns within about ten seconds.
    didodave::Interface::pushCommand(QStringLiteral("skev x = 0 for i = 1, 2000000000 do x = x + i end"));
    ASSERT_TRUE(waitFor([] { return GuiInterface::isProcessing(); }, 5000));
    QElapsedTimer timer;
    timer.start();
    delete theWindow;
    theWindow = nullptr;
    EXPECT_LT(timer.elapsed(), 12000);
    EXPECT_EQ(GuiInterface::instance(), nullptr);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
    int status = 0;
    {
        didodave::KavoroApplication app(argc, argv);
        app.setApplicationInfo(QStringLiteral("morvanehost"), 500, 0, 0);
        app.setVersionNumbers(5, 0);
        QSettings().setValue(QStringLiteral("Main Window/maximized"), false);
        QSettings().setValue(QStringLiteral("Main Window/size"), QSize(1200, 800));
        // Console lines as the engine wrote them, whatever the page's width.
        QSettings().setValue(QStringLiteral("Terminal/linewrap"), 0);
        // Command files are named from the source tree, as a user in that folder types them.
        QDir::setCurrent(QStringLiteral(FRAXO_SOURCE_ROOT));
        fraxotest::ScriptedDialogs service;
        dialogs = &service;
        status = RUN_ALL_TESTS();
        delete theWindow;
        theWindow = nullptr;
        dialogs = nullptr;
    }
    return status;
}
