// The framework bases: modules in registration order with their modified state reaching the
// window, the title with its modified marker, and the dialog service that the program's boxes
// go through (the real box answered by key, an installed service answering instead).
#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/guimodule.h"
#include "gravik005_64/mainwindow.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace gravik_test {

using namespace didodave;

class TitledWindow : public MainWindow {
public:
    QString generateWindowTitle() override { return QStringLiteral("Prog -- model") + MainWindow::generateWindowTitle(); }
};

// Presses key on the next modal box that shows up.
void pressOnNextModal(Qt::Key key) {
    QTimer::singleShot(50, [key] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) QTest::keyClick(modal, key);
        else pressOnNextModal(key);
    });
}

class CountingService : public DialogService {
public:
    int asked = 0;
    QString lastText;
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        ++asked;
        lastText = text;
        return QMessageBox::Cancel;
    }
};

TEST(GuiModules, KeptInRegistrationOrderAndForgottenWhenDestroyed) {
    MainWindow window;
    auto* plot = new GuiModule(QStringLiteral("Plot"), &window);
    auto* console = new GuiModule(QStringLiteral("Console"), &window);
    window.registerModule(plot);
    window.registerModule(console);
    window.registerModule(plot);  // a second registration changes nothing
    ASSERT_EQ(window.getModuleList().size(), 2);
    EXPECT_EQ(window.getModuleList()[0]->name(), QStringLiteral("Plot"));
    EXPECT_EQ(window.getModuleList()[1]->name(), QStringLiteral("Console"));
    delete plot;
    ASSERT_EQ(window.getModuleList().size(), 1);
    EXPECT_EQ(window.getModuleList()[0], console);
}

TEST(GuiModules, ModuleChangeMarksTheWindowModifiedAndTheTitleShowsIt) {
    TitledWindow window;
    window.applyWindowTitle();
    auto* plot = new GuiModule(QStringLiteral("Plot"), &window);
    window.registerModule(plot);
    EXPECT_FALSE(window.isWindowModified());
    plot->setModified(true);
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Prog -- model[*]"));
    // Qt shows the marker as "*" only while modified.
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("[*]")));
}

TEST(DialogServiceTest, DefaultShowsARealBoxThatAKeyAnswers) {
    pressOnNextModal(Qt::Key_Escape);
    const QMessageBox::StandardButton pressed =
        warning(nullptr, QStringLiteral("Title"), QStringLiteral("Text"), QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Ok);
    EXPECT_EQ(pressed, QMessageBox::Cancel);
}

TEST(DialogServiceTest, InstalledServiceAnswersUntilRemoved) {
    CountingService service;
    DialogService* before = DialogService::install(&service);
    EXPECT_EQ(critical(nullptr, QStringLiteral("T"), QStringLiteral("disk full")), QMessageBox::Cancel);
    EXPECT_EQ(service.asked, 1);
    EXPECT_EQ(service.lastText, QStringLiteral("disk full"));
    DialogService::install(before);
    EXPECT_EQ(&DialogService::instance() == &service, false);
}

TEST(DialogServiceTest, DialogTitleFallsBackToTheApplicationName) {
    Application::setDialogTitle(QString());
    EXPECT_EQ(Application::getDialogTitle(), QCoreApplication::applicationName());
    Application::setDialogTitle(QStringLiteral("Prog 3.00"));
    EXPECT_EQ(Application::getDialogTitle(), QStringLiteral("Prog 3.00"));
    Application::setDialogTitle(QString());
}

// Open Item hands a file to the first registered type whose patterns match its name (in any
// case), and warns about a file no type matches or whose receiver is gone.
TEST(OpenItems, TheFirstMatchingTypeOpensTheFileAndOthersAreRefused) {
    MainWindow window;
    // Line edits stand for the receivers: their setText slot takes the path.
    QLineEdit states, plots;
    auto* gone = new QLineEdit;
    window.registerOpen(QStringLiteral("Saved State: Restore"), QStringLiteral("*.sav *.zst"), &states, "setText");
    window.registerOpen(QStringLiteral("Plot File"), QStringLiteral("*.plt"), &plots, "setText");
    window.registerOpen(QStringLiteral("Saved State: Add"), QStringLiteral("*.sav"), &plots, "setText");
    window.registerOpen(QStringLiteral("Scratch"), QStringLiteral("*.tmp"), gone, "setText");
    delete gone;
    CountingService service;
    DialogService* before = DialogService::install(&service);
    const struct {
        const char* path;
        QLineEdit* by;  // null: refused
    } cases[] = {{"/data/run 7/state.sav", &states}, {"/data/a.ZST", &states},     {"/data/view.plt", &plots},
                 {"/data/view.plt.bak", nullptr},     {"/data/notes.txt", nullptr}, {"/data/x.tmp", nullptr}};
    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        states.clear();
        plots.clear();
        const int asked = service.asked;
        EXPECT_EQ(window.openItem(path), c.by != nullptr) << c.path;
        for (QLineEdit* e : {&states, &plots}) EXPECT_EQ(e->text(), e == c.by ? path : QString()) << c.path;
        EXPECT_EQ(service.asked, asked + (c.by != nullptr ? 0 : 1)) << c.path;
        if (c.by == nullptr) {
            EXPECT_TRUE(service.lastText.contains(path)) << c.path;
        }
    }
    DialogService::install(before);
}

}  // namespace gravik_test

int main(int argc, char** argv) {
    didodave::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
