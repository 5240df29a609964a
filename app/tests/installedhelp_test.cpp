// Help > Desktop guide (F1) on an installed program: the build is installed into a scratch
// prefix with cmake --install, and this test program, copied into the installed program's
// folder (lib/fraxo), runs its disabled tests there, where the window finds what an installed
// fraxo300 finds: the guides under share/doc/fraxo/docs with their pictures and links.  There
// F1 opens the desktop guide, titled by its heading, with its pictures; a click on a link
// opens the guide it names; and guides and pictures that are no regular files, or too large,
// are refused without a wait or a read without end.
#include "guitesting.h"
#include "linkclick.h"

#include "gravik005_64/helpviewer.h"
#include "zvmainwindow.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <sys/types.h>

namespace installedhelp_test {

using fraxotest::clickLink;
using fraxotest::dialogs;
using fraxotest::waitFor;
using fraxotest::window;

// The help viewers on the screen.
QList<QTextBrowser*> shownViewers() {
    QList<QTextBrowser*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b != nullptr && b->isVisible()) found << b;
    return found;
}

void closeViewers() {
    for (QTextBrowser* viewer : shownViewers()) viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Presses F1 in the main window, as the user does.
void pressF1() {
    ZvMainWindow& w = window();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_F1);
    QCoreApplication::processEvents();
}

// The pictures the page shows, by the names it gives them.
QStringList pictureNames(const QTextDocument& document) {
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment(); fragment.charFormat().isImageFormat())
                names << fragment.charFormat().toImageFormat().name();
    return names;
}

// The size of the picture the page holds under name (invalid when it holds none).
QSize pictureSize(QTextDocument& document, const QString& name) {
    const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(name));
    if (picture.canConvert<QImage>() && !picture.value<QImage>().isNull()) return picture.value<QImage>().size();
    if (picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull()) return picture.value<QPixmap>().size();
    return {};
}

// The widths the viewer's layout gives the page's pictures, by the names the page gives them:
// how far a picture moves the line's cursor (pictures in lines not laid out yet are left out).
QMap<QString, qreal> drawnPictureWidths(QTextDocument& document) {
    QMap<QString, qreal> widths;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat() || block.layout() == nullptr) continue;
            document.documentLayout()->blockBoundingRect(block);  // laid out
            const int at = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(at);
            if (line.isValid())
                widths.insert(fragment.charFormat().toImageFormat().name(), line.cursorToX(at + 1) - line.cursorToX(at));
        }
    return widths;
}

// The installed guides of the install tree this program runs in: lib/fraxo/../../share/doc/fraxo/docs.
QString installedGuides() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/doc/fraxo/docs"));
}

// The build installed into a scratch prefix, and this program run from the installed
// program's folder: the tests below pass there.
TEST(InstalledHelp, TheInstalledProgramsHelpOpensTheInstalledGuides) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(FRAXO_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(FRAXO_BUILD_DIR), QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QString programs = prefix.filePath(QStringLiteral("lib/fraxo"));
    ASSERT_TRUE(QFileInfo(programs + QStringLiteral("/fraxo300")).isExecutable());
    ASSERT_TRUE(QFileInfo::exists(prefix.filePath(QStringLiteral("share/doc/fraxo/docs/desktop.md"))));
    const QString copy = programs + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess installed;
    installed.setProcessChannelMode(QProcess::MergedChannels);
    installed.start(copy, {QStringLiteral("--gtest_also_run_disabled_tests"),
                           QStringLiteral("--gtest_filter=InstalledHelp.DISABLED_*")});
    const bool ended = installed.waitForFinished(240000);
    if (!ended) installed.kill();
    installed.waitForFinished(10000);
    const QString output = QString::fromLocal8Bit(installed.readAll());
    ASSERT_TRUE(ended) << "the installed tests did not end:\n" << output.toStdString();
    EXPECT_EQ(installed.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(installed.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests."))) << output.toStdString();
}

// F1 opens the installed desktop guide in the help viewer, titled by its heading, with every
// picture it shows; a click on its link to the console guide opens that guide in the same
// window, titled by its own heading, and Back returns; a link to a section of the cluster guide
// opens it at that section's heading, and the Back button returns.
TEST(InstalledHelp, DISABLED_F1OpensTheDesktopGuideWithItsPicturesAndLinks) {
    const QString guides = installedGuides();
    ASSERT_TRUE(QFileInfo(QCoreApplication::applicationDirPath()).fileName() == QLatin1String("fraxo"))
        << "run from an installed program's folder, not " << QCoreApplication::applicationDirPath().toStdString();
    ASSERT_TRUE(QFileInfo::exists(guides + QStringLiteral("/desktop.md"))) << guides.toStdString();
    ZvMainWindow& w = window();
    w.show();
    dialogs().clear();
    pressF1();
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    ASSERT_EQ(shownViewers().size(), 1);
    QTextBrowser& viewer = *shownViewers().first();
    EXPECT_EQ(viewer.source(), QUrl::fromLocalFile(guides + QStringLiteral("/desktop.md")));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("The desktop program: from the first start to a growing fracture"));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("a tour from the first start")));

    const QStringList pictures = pictureNames(*viewer.document());
    EXPECT_GE(pictures.size(), 8) << pictures.join(' ').toStdString();
    EXPECT_TRUE(pictures.contains(QStringLiteral("images/startup-dialog.png"))) << pictures.join(' ').toStdString();
    for (const QString& name : pictures) {
        const QString file = guides + QLatin1Char('/') + name;
        EXPECT_EQ(pictureSize(*viewer.document(), name), QImageReader(file).size()) << name.toStdString();
    }
    // A picture wider than the viewer (the main window's) is drawn at the page's width, so that
    // the page does not scroll sideways; the narrower ones at their own width.  In a viewer
    // wider than every picture, each is drawn at its own width.
    for (const int wide : {0, 1}) {
        SCOPED_TRACE(wide ? "a viewer wider than the pictures" : "the viewer as it opens");
        if (wide) viewer.resize(1800, viewer.height());
        // A long page is laid out bit by bit after a change of width.
        QMap<QString, qreal> drawn;
        const int named = int(QSet<QString>(pictures.begin(), pictures.end()).size());
        EXPECT_TRUE(waitFor([&] { return (drawn = drawnPictureWidths(*viewer.document())).size() == named; }, 10000))
            << QStringList(drawn.keys()).join(' ').toStdString();
        bool anyScaled = false;
        for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
            const int own = QImageReader(guides + QLatin1Char('/') + it.key()).size().width();
            EXPECT_LE(it.value(), viewer.viewport()->width()) << it.key().toStdString();
            if (own <= viewer.viewport()->width() - 40) {
                EXPECT_NEAR(it.value(), own, 1.0) << it.key().toStdString();
            }
            anyScaled = anyScaled || it.value() < own - 1.0;
        }
        EXPECT_EQ(anyScaled, !wide);
        EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
    }
    viewer.resize(900, 700);

    ASSERT_TRUE(clickLink(viewer, QStringLiteral("console.md")));
    EXPECT_TRUE(waitFor([&] { return viewer.source() == QUrl::fromLocalFile(guides + QStringLiteral("/console.md")); }, 5000))
        << viewer.source().toString().toStdString();
    QFile console(guides + QStringLiteral("/console.md"));
    ASSERT_TRUE(console.open(QIODevice::ReadOnly));
    const QString heading = QString::fromUtf8(console.readLine()).remove(QLatin1Char('#')).trimmed();
    EXPECT_EQ(viewer.windowTitle(), heading);
    QTest::keyClick(viewer.viewport(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return viewer.source() == QUrl::fromLocalFile(guides + QStringLiteral("/desktop.md")); }, 5000));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("The desktop program: from the first start to a growing fracture"));
    // A link to a section opens the guide at the section's heading; the Back button returns.
    ASSERT_TRUE(clickLink(viewer, QStringLiteral("cluster.md#a-worked-study")));
    EXPECT_TRUE(waitFor([&] { return viewer.source().fileName() == QLatin1String("cluster.md"); }, 5000));
    const auto headingShown = [&] {
        for (QTextBlock block = viewer.document()->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() == 0 || block.text() != QLatin1String("A worked study")) continue;
            const QRectF heading = viewer.document()->documentLayout()->blockBoundingRect(block);
            const int top = viewer.verticalScrollBar()->value();
            return top > 0 && heading.top() - 1.0 <= top && top < heading.bottom();
        }
        return false;
    };
    EXPECT_TRUE(waitFor(headingShown, 5000)) << viewer.verticalScrollBar()->value();
    auto* back = viewer.findChild<QAbstractButton*>(QStringLiteral("helpBackButton"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return viewer.source() == QUrl::fromLocalFile(guides + QStringLiteral("/desktop.md")); }, 5000));
    // F1 again shows the guide in the same window.
    pressF1();
    EXPECT_EQ(shownViewers().size(), 1);
    closeViewers();
    EXPECT_TRUE(shownViewers().isEmpty());
}

// In the installed tree, pictures that are a link to an endless device or a FIFO are shown as
// missing and the guide opens at once with the others, also from the guides' own folder; a guide that is a FIFO or larger than any guide
// is refused with the reason, and a linked guide that is a FIFO says so in the viewer.
TEST(InstalledHelp, DISABLED_GuidesAndPicturesThatAreNoRegularFilesOrTooLargeAreRefused) {
    const QString guides = installedGuides();
    ASSERT_TRUE(QFileInfo(QCoreApplication::applicationDirPath()).fileName() == QLatin1String("fraxo"));
    ASSERT_TRUE(QFileInfo::exists(guides + QStringLiteral("/desktop.md")));
    const QString endless = guides + QStringLiteral("/images/startup-dialog.png");
    const QString fifo = guides + QStringLiteral("/images/run-dialog.png");
    ASSERT_TRUE(QFile::remove(endless));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    ASSERT_TRUE(QFile::remove(fifo));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ZvMainWindow& w = window();
    w.show();
    // A picture's name is relative: from the guides' folder it names the refused file too.
    const QString kept = QDir::currentPath();
    QDir::setCurrent(guides);
    dialogs().clear();
    pressF1();
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    ASSERT_EQ(shownViewers().size(), 1);
    QTextBrowser& viewer = *shownViewers().first();
    viewer.repaint();
    QDir::setCurrent(kept);
    viewer.document()->documentLayout()->documentSize();  // laid out, pictures asked for
    const QSize missing = didodave::win32::missingHelpPicture().size();
    EXPECT_EQ(pictureSize(*viewer.document(), QStringLiteral("images/startup-dialog.png")), missing);
    EXPECT_EQ(pictureSize(*viewer.document(), QStringLiteral("images/run-dialog.png")), missing);
    const QString shown = guides + QStringLiteral("/images/main-window-radial-opened.png");
    EXPECT_EQ(pictureSize(*viewer.document(), QStringLiteral("images/main-window-radial-opened.png")),
              QImageReader(shown).size());

    // A linked guide that is a FIFO: the viewer says why it shows nothing of it.
    const QString console = guides + QStringLiteral("/console.md");
    ASSERT_TRUE(QFile::remove(console));
    ASSERT_EQ(::mkfifo(QFile::encodeName(console).constData(), 0600), 0);
    ASSERT_TRUE(clickLink(viewer, QStringLiteral("console.md")));
    EXPECT_TRUE(waitFor([&] { return viewer.source() == QUrl::fromLocalFile(console); }, 5000));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("Unable to open the help file %1.").arg(console)))
        << viewer.toPlainText().toStdString();
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("It is not a regular file."))) << viewer.toPlainText().toStdString();
    closeViewers();

    // The guide itself: a FIFO, then a file of 1 GiB (a sparse one).
    const QString guide = guides + QStringLiteral("/desktop.md");
    ASSERT_TRUE(QFile::remove(guide));
    ASSERT_EQ(::mkfifo(QFile::encodeName(guide).constData(), 0600), 0);
    dialogs().clear();
    pressF1();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Unable to open the help file %1.\nIt is not a regular file.").arg(guide));
    EXPECT_TRUE(shownViewers().isEmpty());
    ASSERT_TRUE(QFile::remove(guide));
    {
        QFile large(guide);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        large.write("# A guide of 1 GiB\n");
        ASSERT_TRUE(large.resize(qint64(1) << 30));
    }
    dialogs().clear();
    pressF1();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Unable to open the help file %1.\nIt holds %2 bytes, more than a help file may (at most %3 bytes).")
                  .arg(guide)
                  .arg(qint64(1) << 30)
                  .arg(didodave::win32::kMaxHelpFileBytes));
    EXPECT_TRUE(shownViewers().isEmpty());
}

} // namespace installedhelp_test

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }
