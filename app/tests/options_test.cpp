// The options dialog opened from the window's options action: its pages in order, each page
// changing the settings it names when the dialog is accepted, and Cancel changing nothing;
// the e-mail password never stored and never shown once entered; the
// start-up page's run options reaching the window and the solver.
#include "guitesting.h"
#include "widgetinput.h"

#include "framework/src/guisettings.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/optionsdialog.h"
#include "pelmar005_64/imail.h"
#include "pelmar005_64/iprogram.h"
#include "framework/src/optiontabs.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/programaccess.h"
#include "zvmainwindow.h"
#include "zvmovieoptionstab.h"
#include "zvstartupoptionstab.h"

#include "facade/latticeinterface.h"
#include "kernel/kernel.h"

#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QToolBox>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace options_test {

using didodave::OptionsDialog;

// Everything the pages may change: the settings store and the objects they apply to.
struct Snapshot {
    QVariantMap settings;
    QByteArray defaults, global;
    QString title1, title2;
    bool splash = false;
    int project = 0;
    QList<bool> movies;
    // The main window's run options: autosave, refresh interval and type, threads, sampling.
    QList<int> run;
    bool operator==(const Snapshot& o) const {
        return settings == o.settings && defaults == o.defaults && global == o.global && title1 == o.title1 &&
               title2 == o.title2 && splash == o.splash && project == o.project && movies == o.movies && run == o.run;
    }
};

// What differs between two snapshots, for the failure message.
std::string difference(const Snapshot& a, const Snapshot& b) {
    std::string d;
    for (const QString& key : a.settings.keys() + b.settings.keys())
        if (a.settings.value(key) != b.settings.value(key)) d += " setting " + key.toStdString();
    if (a.defaults != b.defaults) d += " default page properties";
    if (a.global != b.global) d += " global page properties";
    if (a.title1 != b.title1 || a.title2 != b.title2) d += " customer titles";
    if (a.splash != b.splash || a.project != b.project) d += " start-up";
    if (a.movies != b.movies) d += " movie switches";
    if (a.run != b.run) d += " run options";
    return d;
}

Snapshot snapshot() {
    Snapshot s;
    QSettings settings;
    for (const QString& key : settings.allKeys()) s.settings.insert(key, settings.value(key));
    const auto bytes = [](const auto& object) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        object.save(stream);
        return buffer.data();
    };
    s.defaults = bytes(*didodave::PlotPageProperties::global_);
    s.global = bytes(*didodave::GlobalPlotPageProperties::global_);
    s.title1 = didodave::GuiSettings::global_->getCustomerTitle1();
    s.title2 = didodave::GuiSettings::global_->getCustomerTitle2();
    s.splash = didodave::KavoroApplication::instance()->splashEnabled();
    s.project = didodave::KavoroApplication::instance()->startupProjectChoice;
    for (int n = 0; n < didodave::PlotModule::plotPageCount(); ++n)
        s.movies << didodave::PlotModule::plotPageAt(n)->properties().movieActive();
    const ZvMainWindow& w = fraxotest::window();
    s.run = {int(w.autoSave()), w.refreshInterval(), w.refreshType(), w.noThreads(), w.histSamplingInterval()};
    return s;
}

QPushButton* button(OptionsDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Opens the dialog through the window's options action, opens the page titled title, edits
// it and leaves through the button named; answers the dialog's result.
int runDialog(const QString& title, const std::function<void(QWidget&)>& edit, const QString& leaveWith) {
    fraxotest::whenModal<OptionsDialog>([title, edit, leaveWith](OptionsDialog& dialog) {
        didodave::OptionsTab* tab = dialog.tab(title);
        EXPECT_NE(tab, nullptr) << title.toStdString();
        if (tab != nullptr) {
            dialog.toolBox()->setCurrentWidget(tab);
            edit(*tab);
        }
        QPushButton* b = button(dialog, leaveWith);
        EXPECT_NE(b, nullptr);
        if (b != nullptr) QTest::mouseClick(b, Qt::LeftButton);
        else dialog.reject();
    });
    return fraxotest::window().tools();
}

void setSpin(QWidget& tab, const char* name, int value) {
    auto* spin = fraxotest::child<QSpinBox>(tab, name);
    if (spin == nullptr) return;
    // The field takes what was typed when the user leaves it, as Tab does.  Leaving moves the
    // focus only in the active window, so the dialog is made active first, as the user's
    // window is.
    spin->window()->activateWindow();
    EXPECT_TRUE(fraxotest::waitFor([spin] { return spin->window()->isActiveWindow(); }, 5000)) << name;
    fraxotest::typeInto(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->value(), value) << name << " shows " << spin->text().toStdString();
}
void setCombo(QWidget& tab, const char* name, int index) {
    if (auto* combo = fraxotest::child<QComboBox>(tab, name)) combo->setCurrentIndex(index);
}
void clickBox(QWidget& tab, const char* name) {
    if (auto* box = fraxotest::child<QCheckBox>(tab, name)) fraxotest::click(box);
}
void typeLine(QWidget& tab, const char* name, const QString& text) {
    if (auto* edit = fraxotest::child<QLineEdit>(tab, name)) fraxotest::typeInto(edit, text);
}
// The first field of type W in the attribute row titled title.
template <class W>
W* rowField(QWidget& tab, const char* title) {
    auto* row = tab.findChild<didodave::AttributeWidget*>(QString::fromLatin1(title));
    EXPECT_NE(row, nullptr) << title;
    W* field = row != nullptr ? row->findChild<W*>() : nullptr;
    EXPECT_NE(field, nullptr) << title;
    return field;
}
QVariant setting(const char* key) { return QSettings().value(QString::fromLatin1(key)); }

// The solver's thread count, read on the kernel's thread after what was queued there before.
int solverThreads() {
    voduzavavedur::Kernel* kernel = fraxotest::window().kernel();
    auto seen = std::make_shared<std::atomic<int>>(-1);
    QMetaObject::invokeMethod(
        kernel, [seen] { *seen = voduzavavedur::LatticeInterface::me_->noThreads(); }, Qt::QueuedConnection);
    EXPECT_TRUE(fraxotest::waitFor([seen] { return *seen >= 0; }, 20000));
    return *seen;
}

// The pages write the user's settings store, which other runs of the program on the machine
// share: each test works on a store of its own, so what it compares is only its own doing.
class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fraxotest::window();
        fraxotest::dialogs().clear();
        ASSERT_TRUE(store.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    }
    void TearDown() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    QTemporaryDir store;
};

// The program reaches no engine program: the dialog holds the pages of its modules only, the
// start-up page first and open.  Where a program can be reached, its general, console and
// listing pages come first and the general page is open; the scripting and e-mail pages need
// services that this program does not offer, so they are never shown.
TEST_F(OptionsDialogTest, PagesComeInOrderWithTheFirstPageOpen) {
    struct Shown {
        QStringList titles;
        int current = -1;
        QString displayToolTip;
    };
    const auto open = [] {
        Shown shown;
        fraxotest::whenModal<OptionsDialog>([&shown](OptionsDialog& dialog) {
            for (int i = 0; i < dialog.toolBox()->count(); ++i) {
                shown.titles << dialog.toolBox()->itemText(i);
                if (dialog.toolBox()->itemText(i) == QLatin1String("&Display"))
                    shown.displayToolTip = dialog.toolBox()->itemToolTip(i);
            }
            shown.current = dialog.toolBox()->currentIndex();
            dialog.reject();
        });
        EXPECT_EQ(fraxotest::window().tools(), int(QDialog::Rejected));
        return shown;
    };
    ASSERT_EQ(didodave::ProgramAccess::instance(), nullptr);
    Shown shown = open();
    EXPECT_EQ(shown.titles, (QStringList{QStringLiteral("&Startup"), QStringLiteral("&Display"), QStringLiteral("&Movie")}));
    EXPECT_EQ(shown.current, 0);
    EXPECT_EQ(shown.displayToolTip, QStringLiteral("Display (plotting) options and default values"));
    {
        didodave::ProgramAccess access;
        shown = open();
    }
    EXPECT_EQ(shown.titles, (QStringList{QStringLiteral("&General"), QStringLiteral("&Console"), QStringLiteral("&Listings"),
                                         QStringLiteral("&Startup"), QStringLiteral("&Display"), QStringLiteral("&Movie")}));
    EXPECT_EQ(shown.current, 0);
}

TEST_F(OptionsDialogTest, EachPageChangesWhatItNamesAndCancelChangesNothing) {
    struct Case {
        const char* name;
        QString page;
        std::function<void(QWidget&)> edit;
        std::function<void()> check;  // after OK
    };
    const Case cases[] = {
        {"customer title", QStringLiteral("&General"), [](QWidget& t) { typeLine(t, "customerTitle2", QStringLiteral("Well 7B")); },
         [] {
             EXPECT_EQ(didodave::GuiSettings::global_->getCustomerTitle2(), QStringLiteral("Well 7B"));
             EXPECT_EQ(setting("GuiSettings/customer title 2").toString(), QStringLiteral("Well 7B"));
         }},
        {"engine switches", QStringLiteral("&General"), [](QWidget& t) { clickBox(t, "echo"); typeLine(t, "jobTitle", QStringLiteral("Stage 4")); },
         [] {
             EXPECT_EQ(didodave::GuiSettings::global_->switches().jobTitle, QStringLiteral("Stage 4"));
             EXPECT_FALSE(setting("GuiSettings/echo").toBool());
         }},
        {"console rows and error dialog", QStringLiteral("&Console"), [](QWidget& t) { setSpin(t, "rows", 500); clickBox(t, "errorDialog"); },
         [] {
             EXPECT_EQ(setting("Terminal/rows").toInt(), 500);
             EXPECT_FALSE(setting("Terminal/ErrorDialog").toBool());
         }},
        {"console fixed column wrap", QStringLiteral("&Console"), [](QWidget& t) { setCombo(t, "lineWrap", 2); setSpin(t, "wrapColumn", 120); },
         [] {
             EXPECT_EQ(setting("Terminal/linewrap").toInt(), 3);
             EXPECT_EQ(setting("Terminal/linewrapcolumns").toInt(), 120);
         }},
        {"listing limit and move", QStringLiteral("&Listings"), [](QWidget& t) { setSpin(t, "lineLimit", 55); clickBox(t, "moveListing"); },
         [] {
             EXPECT_EQ(setting("Terminal/line limit").toInt(), 55);
             EXPECT_FALSE(setting("Terminal/move listing").toBool());
         }},
        {"run options", QStringLiteral("&Startup"),
         [](QWidget& t) { clickBox(t, "autoSaveChk"); setSpin(t, "histSamplingIntervalSb", 64); },
         [] {
             EXPECT_TRUE(fraxotest::window().autoSave());
             EXPECT_EQ(fraxotest::window().histSamplingInterval(), 64);
         }},
        {"legend placement and width", QStringLiteral("&Display"), [](QWidget& t) { setCombo(t, "legendPlacement", 1); setSpin(t, "legendWidth", 40); },
         [] {
             EXPECT_EQ(didodave::PlotPageProperties::global_->legend()->placement(), didodave::Legend::Right);
             EXPECT_EQ(didodave::PlotPageProperties::global_->legend()->width(), 40);
         }},
        {"print size", QStringLiteral("&Display"), [](QWidget& t) { setSpin(t, "printWidth", 2000); },
         [] { EXPECT_EQ(didodave::GlobalPlotPageProperties::global_->printImage().width(), 2000); }},
        {"sketch mode and the default job title", QStringLiteral("&Display"),
         [](QWidget& t) {
             if (auto* box = rowField<QCheckBox>(t, "Sketch Mode")) fraxotest::click(box);
             if (auto* title = rowField<QLineEdit>(t, "Job Title")) fraxotest::typeInto(title, QStringLiteral("Pad 4"));
         },
         [] {
             EXPECT_TRUE(didodave::GlobalPlotPageProperties::global_->getSketchMode());
             EXPECT_EQ(didodave::PlotPageProperties::global_->jobTitleLine().text, QStringLiteral("Pad 4"));
         }},
        // The movie page, applied after this one, leaves the movie settings edited here alone.
        {"movie prefix from the display page", QStringLiteral("&Display"),
         [](QWidget& t) {
             if (auto* prefix = rowField<QLineEdit>(t, "Prefix")) fraxotest::typeInto(prefix, QStringLiteral("pad4_"));
         },
         [] { EXPECT_EQ(didodave::GlobalPlotPageProperties::global_->movieFilePrefix(), QStringLiteral("pad4_")); }},
        {"frame size and the Base page's recording", QStringLiteral("&Movie"),
         [](QWidget& t) { setSpin(t, "sizeXSpinBox", 640); setSpin(t, "sizeYSpinBox", 360); clickBox(t, "movieOn0"); },
         [] {
             EXPECT_EQ(didodave::GlobalPlotPageProperties::global_->movieImageSize(), QSize(640, 360));
             EXPECT_TRUE(didodave::PlotModule::plotPageAt(0)->properties().movieActive());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine's pages are shown only where a program can be reached.
        std::unique_ptr<didodave::ProgramAccess> access;
        if (c.page == QLatin1String("&General") || c.page == QLatin1String("&Console") ||
            c.page == QLatin1String("&Listings"))
            access = std::make_unique<didodave::ProgramAccess>();
        const Snapshot before = snapshot();
        EXPECT_EQ(runDialog(c.page, c.edit, QStringLiteral("&Cancel")), int(QDialog::Rejected));
        const Snapshot after = snapshot();
        EXPECT_TRUE(after == before) << "Cancel changed" << difference(before, after);
        EXPECT_EQ(runDialog(c.page, c.edit, QStringLiteral("&OK")), int(QDialog::Accepted));
        c.check();
        EXPECT_FALSE(snapshot() == before);
    }
    // Put back what later tests rely on.
    didodave::KavoroApplication::instance()->setSplashEnabled(false);
    fraxotest::window().setAutoSave(false);
    fraxotest::window().setHistSamplingInterval(500);
    didodave::PlotModule::plotPageAt(0)->properties().setMovieActive(false);
    didodave::GlobalPlotPageProperties::global_->setMovieImageSize(QSize(1024, 768));
    didodave::GlobalPlotPageProperties::global_->setMovieFilePrefix(QStringLiteral("movie_"));
    didodave::GlobalPlotPageProperties::global_->setSketchMode(false);
}

TEST_F(OptionsDialogTest, TheMoviePageMatchesSizesToPresetsAndTheIntervalActsAtOnce) {
    didodave::GlobalPlotPageProperties::global_->setMovieImageSize(QSize(1024, 768));
    const double interval = ZvMovieOptionsTab::intervalSampling;
    runDialog(QStringLiteral("&Movie"), [](QWidget& t) {
        auto* combo = fraxotest::child<QComboBox>(t, "resolutionCombo");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Standard (4:3) HD (1024 X 768)"));
        combo->setCurrentText(QStringLiteral("Widescreen (16:9) HD (1920 X 1080)"));
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "sizeXSpinBox")->value(), 1920);
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "sizeYSpinBox")->value(), 1080);
        combo->setCurrentText(QStringLiteral("Custom"));
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "sizeXSpinBox")->value(), 1920) << "Custom keeps the size";
        setSpin(t, "sizeXSpinBox", 640);
        setSpin(t, "sizeYSpinBox", 360);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Widescreen (16:9) LD (640 X 360)"));
        setSpin(t, "sizeYSpinBox", 361);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Custom"));
        auto* seconds = fraxotest::child<QDoubleSpinBox>(t, "samplingIntervalDsb");
        ASSERT_NE(seconds, nullptr);
        seconds->setValue(0.25);
    }, QStringLiteral("&Cancel"));
    EXPECT_EQ(ZvMovieOptionsTab::intervalSampling, 0.25) << "the interval takes effect at once, even on Cancel";
    EXPECT_EQ(didodave::GlobalPlotPageProperties::global_->movieImageSize(), QSize(1024, 768)) << "the size waits for OK";
    ZvMovieOptionsTab::intervalSampling = interval;
    // A size that is no preset opens as Custom.
    didodave::GlobalPlotPageProperties::global_->setMovieImageSize(QSize(1000, 700));
    runDialog(QStringLiteral("&Movie"), [](QWidget& t) {
        EXPECT_EQ(fraxotest::child<QComboBox>(t, "resolutionCombo")->currentText(), QStringLiteral("Custom"));
    }, QStringLiteral("&Cancel"));
    didodave::GlobalPlotPageProperties::global_->setMovieImageSize(QSize(1024, 768));
}

// A page's row renames the page with OK (its plot file goes with it), the Base page's name
// cannot be edited, a name no file can take leaves the page as it was, and a movie format
// stored in capitals is written back as the format's own lower-case name.
TEST_F(OptionsDialogTest, TheMoviePageRenamesPlotPagesAndWritesTheFormatInLowerCase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    didodave::PlotModule* module = fraxotest::window().plotModule();
    ASSERT_NE(module, nullptr);
    const QString oldFile = folder.filePath(QStringLiteral("pad4.%1").arg(didodave::PlotPage::plotFileExtension()));
    didodave::PlotPage* page = module->createPlotPage(0, oldFile, false);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->save()) << "the page has a file to rename";
    int row = -1;
    for (int n = 0; n < didodave::PlotModule::plotPageCount(); ++n)
        if (didodave::PlotModule::plotPageAt(n) == page) row = n;
    ASSERT_GT(row, 0) << "the Base page comes first";
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    const QString format = didodave::GlobalPlotPageProperties::movieFormats().first();
    global->setMovieFileExtension(format.toUpper());

    const auto nameField = [](QWidget& t, int n) {
        return fraxotest::child<QLineEdit>(t, QStringLiteral("movieName%1").arg(n).toLatin1().constData());
    };
    EXPECT_EQ(runDialog(QStringLiteral("&Movie"), [&](QWidget& t) {
        QLineEdit* base = nameField(t, 0);
        ASSERT_NE(base, nullptr);
        EXPECT_TRUE(base->isReadOnly()) << "the Base page keeps its name";
        QLineEdit* name = nameField(t, row);
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->isReadOnly());
        EXPECT_EQ(name->text(), QStringLiteral("pad4"));
        fraxotest::typeInto(name, QStringLiteral("pad4_frames"));
    }, QStringLiteral("&Cancel")), int(QDialog::Rejected));
    EXPECT_EQ(page->shortName(), QStringLiteral("pad4")) << "Cancel renames nothing";
    EXPECT_EQ(global->movieFileExtension(), format.toUpper()) << "Cancel writes nothing";

    EXPECT_EQ(runDialog(QStringLiteral("&Movie"), [&](QWidget& t) {
        if (QLineEdit* name = nameField(t, row)) fraxotest::typeInto(name, QStringLiteral("pad4_frames"));
    }, QStringLiteral("&OK")), int(QDialog::Accepted));
    EXPECT_EQ(page->shortName(), QStringLiteral("pad4_frames"));
    const QString newFile = folder.filePath(QStringLiteral("pad4_frames.%1").arg(didodave::PlotPage::plotFileExtension()));
    EXPECT_EQ(QFileInfo(page->fileName()).absoluteFilePath(), QFileInfo(newFile).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(newFile));
    EXPECT_FALSE(QFileInfo::exists(oldFile));
    EXPECT_EQ(global->movieFileExtension(), format);

    // A name that would lead out of the page's folder is not taken.
    runDialog(QStringLiteral("&Movie"), [&](QWidget& t) {
        if (QLineEdit* name = nameField(t, row)) fraxotest::typeInto(name, QStringLiteral("../elsewhere"));
    }, QStringLiteral("&OK"));
    EXPECT_EQ(page->shortName(), QStringLiteral("pad4_frames"));
    EXPECT_TRUE(QFileInfo::exists(newFile));

    module->destroyPlotPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each page's row holds the page's name as the tab found it, and OK gives the page that name:
// a page renamed elsewhere while the dialog is open takes the tab's name back (its plot file
// with it).  The framework's own movie page, for a program without a page of its own, renames
// the pages in the same way and keeps the Base page's name fixed.
TEST_F(OptionsDialogTest, TheMoviePagesGiveEachPlotPageTheNameItsRowHolds) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    didodave::PlotModule* module = fraxotest::window().plotModule();
    ASSERT_NE(module, nullptr);
    const QString extension = didodave::PlotPage::plotFileExtension();
    const auto file = [&](const char* name) { return folder.filePath(QStringLiteral("%1.%2").arg(QLatin1String(name), extension)); };
    didodave::PlotPage* page = module->createPlotPage(0, file("well7"), false);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->save());
    int row = -1;
    for (int n = 0; n < didodave::PlotModule::plotPageCount(); ++n)
        if (didodave::PlotModule::plotPageAt(n) == page) row = n;
    ASSERT_GT(row, 0);

    EXPECT_EQ(runDialog(QStringLiteral("&Movie"), [&](QWidget&) { page->changeShortName(QStringLiteral("well7_late")); },
                        QStringLiteral("&OK")),
              int(QDialog::Accepted));
    EXPECT_EQ(page->shortName(), QStringLiteral("well7"));
    EXPECT_TRUE(QFileInfo::exists(file("well7")));
    EXPECT_FALSE(QFileInfo::exists(file("well7_late")));

    {
        didodave::MovieOptionsTab tab;
        auto* base = fraxotest::child<QLineEdit>(tab, "movieName0");
        auto* name = fraxotest::child<QLineEdit>(tab, QStringLiteral("movieName%1").arg(row).toLatin1().constData());
        ASSERT_TRUE(base != nullptr && name != nullptr);
        EXPECT_TRUE(base->isReadOnly()) << "the Base page keeps its name";
        EXPECT_FALSE(name->isReadOnly());
        EXPECT_EQ(name->text(), QStringLiteral("well7"));
        fraxotest::typeInto(name, QStringLiteral("well7_frames"));
        tab.apply();
    }
    EXPECT_EQ(page->shortName(), QStringLiteral("well7_frames"));
    EXPECT_TRUE(QFileInfo::exists(file("well7_frames")));
    EXPECT_FALSE(QFileInfo::exists(file("well7")));
    EXPECT_EQ(didodave::PlotModule::plotPageAt(0)->shortName(), QStringLiteral("Base"));

    module->destroyPlotPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A program that offers only a mail service, for the e-mail page built on its own.
class MailProgram final : public kavoro::IProgram {
public:
    kavoro::IEngineKernel* kernel() override { return nullptr; }
    const kavoro::IEngineKernel* kernel() const override { return nullptr; }
    void* findInterface(const QString& typeName) const override {
        return typeName == QString::fromLatin1(typeid(kavoro::IMail).name())
                   ? static_cast<kavoro::IMail*>(const_cast<kavoro::MailSettings*>(&mail))
                   : nullptr;
    }
    void registerInterface(const QString&, void*) override {}
    void* kernelObject() const override { return nullptr; }
    void destroy() override {}
    kavoro::MailSettings mail;
};

// The scripting and e-mail pages, which the dialog shows only for a program that offers their
// services, built on their own: each writes only into its service, the e-mail page into the
// program's mail service, which keeps host, domain and account in the settings.  The Skev page
// without an interpreter has nothing to show and changes nothing.
TEST_F(OptionsDialogTest, TheSkevAndMailPagesWriteWhatTheyNameWhenApplied) {
    {
        didodave::SkevTab tab;
        EXPECT_TRUE(tab.findChildren<QCheckBox*>().isEmpty());
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(tab.value(i)) << i;
        tab.apply();
        QSettings settings;
        settings.beginGroup(QStringLiteral("Skev"));
        EXPECT_TRUE(settings.childKeys().isEmpty());
    }
    {
        MailProgram program;
        program.mail.setDomainName(QStringLiteral("example.org"));
        didodave::MailTab tab(nullptr, &program);
        EXPECT_EQ(fraxotest::child<QLineEdit>(tab, "domain")->text(), QStringLiteral("example.org"));
        typeLine(tab, "smtpHost", QStringLiteral("smtp.example.org"));
        typeLine(tab, "account", QStringLiteral("frac@example.org"));
        EXPECT_TRUE(program.mail.smtpServerAddress().isEmpty()) << "nothing before apply";
        tab.apply();
        EXPECT_EQ(program.mail.smtpServerAddress(), QStringLiteral("smtp.example.org"));
        EXPECT_EQ(program.mail.mailFrom(), QStringLiteral("frac@example.org"));
        EXPECT_EQ(program.mail.domainName(), QStringLiteral("example.org"));
        EXPECT_EQ(setting("Mail/smtp host").toString(), QStringLiteral("smtp.example.org"));
        EXPECT_EQ(setting("Mail/account").toString(), QStringLiteral("frac@example.org"));
        EXPECT_EQ(kavoro::MailSettings().mailFrom(), QStringLiteral("frac@example.org")) << "kept for the next run";
    }
    {
        didodave::MailTab tab;
        typeLine(tab, "smtpHost", QStringLiteral("other.example.org"));
        tab.apply();
        EXPECT_EQ(setting("Mail/smtp host").toString(), QStringLiteral("smtp.example.org")) << "no service, no change";
    }
}

// The e-mail password is a secret: it is held for the program run only, never written to the
// settings store, a plot file or the project state, and never shown once entered.  A password
// that an earlier version left in the settings file goes when the page is opened.
TEST_F(OptionsDialogTest, MailPasswordIsNeverStoredNorShown) {
    const QString secret = QStringLiteral("s3cret-Pa55");
    QSettings().setValue(QStringLiteral("Mail/password"), QStringLiteral("left-in-the-clear"));
    MailProgram program;
    {
        didodave::MailTab tab(nullptr, &program);
        EXPECT_FALSE(QSettings().contains(QStringLiteral("Mail/password"))) << "the old clear-text password stays";
        EXPECT_TRUE(program.mail.mailPassword().isEmpty());
        auto* edit = fraxotest::child<QLineEdit>(tab, "password");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        fraxotest::typeInto(edit, secret);
        EXPECT_FALSE(edit->displayText().contains(secret));
        tab.apply();
    }
    EXPECT_EQ(program.mail.mailPassword(), secret);
    QSettings settings;
    settings.sync();
    EXPECT_FALSE(settings.contains(QStringLiteral("Mail/password")));
    const QByteArray stored = fraxotest::readAll(settings.fileName());
    EXPECT_TRUE(stored.contains("[Mail]")) << "the page wrote its other values to " << settings.fileName().toStdString();
    EXPECT_FALSE(stored.contains(secret.toUtf8()));
    // Opened again, the form does not hold it, and applying without typing keeps it.
    {
        didodave::MailTab tab(nullptr, &program);
        auto* edit = fraxotest::child<QLineEdit>(tab, "password");
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty());
        tab.apply();
    }
    EXPECT_EQ(program.mail.mailPassword(), secret);
    EXPECT_TRUE(kavoro::MailSettings().mailPassword().isEmpty()) << "a new run starts without it";
    // Neither a plot file nor the project state carries it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    didodave::PlotPage* page = fraxotest::window().plotModule()->createPlotPage(0, dir.filePath(QStringLiteral("p.plt")), false);
    ASSERT_NE(page, nullptr);
    QBuffer project;
    project.open(QIODevice::WriteOnly);
    QDataStream stream(&project);
    fraxotest::window().plotModule()->saveProjectState(stream, false);
    QByteArray utf16;
    for (QChar ch : secret) utf16 += char(ch.unicode() >> 8), utf16 += char(ch.unicode() & 0xFF);
    for (const QByteArray& bytes : {fraxotest::readAll(page->fileName()), project.data()}) {
        EXPECT_FALSE(bytes.contains(utf16));
        EXPECT_FALSE(bytes.contains(secret.toUtf8()));
    }
    fraxotest::window().plotModule()->clearModule();
    // Forgetting clears it.
    {
        didodave::MailTab tab(nullptr, &program);
        clickBox(tab, "forgetPassword");
        tab.apply();
    }
    EXPECT_TRUE(program.mail.mailPassword().isEmpty());
}

// The program's start-up page: the framework's project and splash choices are hidden and left
// as they were; the run options show the window's values, keep to their ranges, reach the
// window on OK and size the solver's worker pool at once.
TEST_F(OptionsDialogTest, TheStartupPageEditsTheRunOptionsAndAppliesTheThreadCountAtOnce) {
    ZvMainWindow& w = fraxotest::window();
    auto* app = didodave::KavoroApplication::instance();
    const bool splash = app->splashEnabled();
    const int project = app->startupProjectChoice;
    const int threads = w.noThreads();
    w.setRefreshInterval(2000);
    w.setRefreshType(0);
    runDialog(QStringLiteral("&Startup"), [&](QWidget& t) {
        auto* box = t.findChild<QGroupBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), QStringLiteral("Project"));
        EXPECT_TRUE(box->isHidden());
        auto* splashBox = fraxotest::child<QCheckBox>(t, "splashChk");
        ASSERT_NE(splashBox, nullptr);
        EXPECT_TRUE(splashBox->isHidden());
        splashBox->setChecked(!splash);  // hidden: whatever happens to it is not applied
        auto* newProject = t.findChild<QRadioButton*>(QStringLiteral("startupProject3Rb"));
        ASSERT_NE(newProject, nullptr);
        newProject->click();
        auto* autoSave = fraxotest::child<QCheckBox>(t, "autoSaveChk");
        ASSERT_NE(autoSave, nullptr);
        EXPECT_EQ(autoSave->text(), QStringLiteral("Autosave model after simulation"));
        EXPECT_FALSE(autoSave->isChecked());
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "refreshIntervalSb")->value(), 2000);
        auto* type = fraxotest::child<QComboBox>(t, "refreshTypeCb");
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->currentText(), QStringLiteral("Time(ms)"));
        EXPECT_EQ(type->count(), 2);
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "noThreadsSb")->value(), threads);
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "histSamplingIntervalSb")->value(), 500);
        const struct {
            const char* field;
            int minimum, maximum;
        } ranges[] = {{"noThreadsSb", 1, 132}, {"histSamplingIntervalSb", 1, 4096}, {"refreshIntervalSb", 1, 2147483647}};
        for (const auto& r : ranges) {
            auto* spin = fraxotest::child<QSpinBox>(t, r.field);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), r.minimum) << r.field;
            EXPECT_EQ(spin->maximum(), r.maximum) << r.field;
        }
        // "Step count" makes the same number a count of steps.
        setSpin(t, "refreshIntervalSb", 25);
        setCombo(t, "refreshTypeCb", 1);
        setSpin(t, "noThreadsSb", 4);
        setSpin(t, "histSamplingIntervalSb", 7);
    }, QStringLiteral("&OK"));
    EXPECT_EQ(w.refreshInterval(), 25);
    EXPECT_EQ(w.refreshType(), 1);
    EXPECT_EQ(w.noThreads(), 4);
    EXPECT_EQ(w.histSamplingInterval(), 7);
    EXPECT_EQ(solverThreads(), 4) << "applying sizes the solver's pool";
    EXPECT_EQ(app->splashEnabled(), splash);
    EXPECT_EQ(app->startupProjectChoice, project);

    // Apply acts without closing; Cancel afterwards keeps what was applied and drops the rest.
    runDialog(QStringLiteral("&Startup"), [](QWidget& t) {
        setSpin(t, "noThreadsSb", 3);
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(button(*dialog, QStringLiteral("&Apply")), Qt::LeftButton);
        setSpin(t, "histSamplingIntervalSb", 9);
    }, QStringLiteral("&Cancel"));
    EXPECT_EQ(w.noThreads(), 3);
    EXPECT_EQ(solverThreads(), 3);
    EXPECT_EQ(w.histSamplingInterval(), 7);

    // A window value beyond the field's range shows at the bound and stays as it is unless the
    // field is edited.
    w.setHistSamplingInterval(5000);
    runDialog(QStringLiteral("&Startup"), [](QWidget& t) {
        EXPECT_EQ(fraxotest::child<QSpinBox>(t, "histSamplingIntervalSb")->value(), 4096);
    }, QStringLiteral("&OK"));
    EXPECT_EQ(w.histSamplingInterval(), 5000);

    w.setRefreshInterval(2000);
    w.setRefreshType(0);
    w.setHistSamplingInterval(500);
    w.setNoThreads(threads);
    EXPECT_EQ(solverThreads(), threads);
}

// Without a window to hand the run options to, the page is the framework's: the project choice
// and the splash switch, handed to the application only by apply.
TEST_F(OptionsDialogTest, TheFrameworkStartupPageHandsItsChoicesToTheApplicationOnApply) {
    auto* app = didodave::KavoroApplication::instance();
    const bool splash = app->splashEnabled();
    const int project = app->startupProjectChoice;
    app->startupProjectChoice = 2;  // open an existing project: no button of its own
    {
        ZvStartupOptionsTab page(nullptr, {}, nullptr);
        EXPECT_EQ(page.title(), QStringLiteral("&Startup"));
        EXPECT_EQ(page.description(), QStringLiteral("GUI startup options"));
        EXPECT_EQ(page.findChild<QCheckBox*>(QStringLiteral("autoSaveChk")), nullptr);
        const QList<QRadioButton*> buttons = page.findChildren<QRadioButton*>();
        QStringList texts;
        for (QRadioButton* b : buttons) {
            texts << b->text();
            EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Show startup dialog"), QStringLiteral("Open most recent"),
                                      QStringLiteral("Start new"), QStringLiteral("Do nothing")}));
        page.show();
        fraxotest::click(buttons[2]);  // "Start new"
        fraxotest::click(fraxotest::child<QCheckBox>(page, "splashChk"));
        EXPECT_EQ(app->startupProjectChoice, 2) << "nothing reaches the application before apply";
        EXPECT_EQ(app->splashEnabled(), splash);
        page.apply();
        EXPECT_EQ(app->startupProjectChoice, 3);
        EXPECT_EQ(app->splashEnabled(), !splash);
    }
    app->startupProjectChoice = project;
    app->setSplashEnabled(splash);
}

}  // namespace options_test
