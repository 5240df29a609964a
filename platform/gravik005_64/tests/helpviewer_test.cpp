// The help viewer on guides of its own: the pictures of a page decoded within the page's
// bound and the rest shown as their names, a guide of one long word laid out at once, links
// to a section opening at its heading, the Back button, and large pictures drawn smaller
// from a copy scaled once.
#include "gravik005_64/helpviewer.h"

#include "linkclick.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLine>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

namespace helpviewer_test {

using namespace didodave::win32;
using fraxotest::clickLink;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The size of the picture the page holds under name (invalid when it holds none).
QSize pictureSize(QTextDocument& document, const QString& name) {
    const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(name));
    if (picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull()) return picture.value<QPixmap>().size();
    if (picture.canConvert<QImage>() && !picture.value<QImage>().isNull()) return picture.value<QImage>().size();
    return {};
}

// Shows the guide in a viewer of its own, laid out whole.
QTextBrowser* show(const QString& guide, const char* window) {
    QTextBrowser* viewer = displayHelpFile(nullptr, guide, QString::fromLatin1(window));
    if (viewer == nullptr) return nullptr;
    viewer->resize(900, 700);
    QCoreApplication::processEvents();
    viewer->document()->documentLayout()->documentSize();
    return viewer;
}

// Closes the viewer, which deletes itself.
void closeViewer(QTextBrowser* viewer) {
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A page naming the same large picture under many names (hard links to one file of a few
// kilobytes that decodes to 100 MB) decodes two of them, as many as the page's bound holds, and
// shows the others as their names; a small picture after them still fits and is shown.
TEST(HelpViewer, PicturesBeyondThePagesBoundAreShownAsTheirNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("images")));
    QImage large(5000, 5000, QImage::Format_RGB32);
    large.fill(QColor(20, 120, 200));
    const QString first = dir.filePath(QStringLiteral("images/large0.png"));
    ASSERT_TRUE(large.save(first));
    ASSERT_LT(QFileInfo(first).size(), kMaxHelpPictureBytes);
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("images/small.png"))));
    QByteArray page = "# Pictures\n\n";
    constexpr int kLinks = 6;
    for (int i = 0; i < kLinks; ++i) {
        const QString name = QStringLiteral("images/large%1.png").arg(i);
        if (i > 0) {
            ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(dir.filePath(name)).constData()), 0);
        }
        page += "![a large picture](" + name.toUtf8() + ")\n\n";
    }
    page += "![a small picture](images/small.png)\n";
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("pictures.md")), page));

    QTextBrowser* viewer = show(dir.filePath(QStringLiteral("pictures.md")), "pictures");
    ASSERT_NE(viewer, nullptr);
    int decoded = 0;
    for (int i = 0; i < kLinks; ++i) {
        const QString name = QStringLiteral("images/large%1.png").arg(i);
        const QSize size = pictureSize(*viewer->document(), name);
        SCOPED_TRACE(name.toStdString());
        if (size == QSize(5000, 5000)) {
            ++decoded;
        } else {
            EXPECT_EQ(size, namedHelpPicture(name).size());
        }
    }
    EXPECT_EQ(decoded, int(kMaxHelpPagePictureBytes / (qint64(5000) * 5000 * 4)));
    EXPECT_EQ(pictureSize(*viewer->document(), QStringLiteral("images/small.png")), QSize(40, 30));
    // The names stand in the page as pictures of their text.
    const QImage named = namedHelpPicture(QStringLiteral("images/large5.png"));
    EXPECT_GT(named.width(), named.height());
    closeViewer(viewer);
}

// A picture wider than the page, in a step of a numbered list as the guides' worked examples put
// their pictures, is drawn within the width its line has beside the list's indent: the page in
// a viewer of 900 pixels does not scroll sideways, and the picture reaches no further than the
// viewport's right edge.  Outside a list the same picture takes the page's whole room.
TEST(HelpViewer, AWidePictureInAListStepFitsBesideTheListsIndent) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("images")));
    QImage wide(1400, 300, QImage::Format_RGB32);
    wide.fill(QColor(20, 120, 200));
    ASSERT_TRUE(wide.save(dir.filePath(QStringLiteral("images/wide.png"))));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("steps.md")),
                          "# Steps\n\n1. The first step.\n2. The second step, with its picture:\n\n"
                          "   ![the dialog](images/wide.png)\n\n3. The third step.\n\n"
                          "![the dialog again](images/wide.png)\n"));
    QTextBrowser* viewer = show(dir.filePath(QStringLiteral("steps.md")), "steps");
    ASSERT_NE(viewer, nullptr);
    QCoreApplication::processEvents();
    QTextDocument& document = *viewer->document();
    document.documentLayout()->documentSize();
    // Each picture's left and right edges on the page, in document order.
    std::vector<std::pair<qreal, qreal>> edges;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            const QRectF box = document.documentLayout()->blockBoundingRect(block);
            const int at = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(at);
            ASSERT_TRUE(line.isValid());
            edges.emplace_back(box.left() + line.cursorToX(at), box.left() + line.cursorToX(at + 1));
        }
    ASSERT_EQ(edges.size(), 2u);
    const int right = viewer->viewport()->width();
    EXPECT_GT(edges[0].first, edges[1].first + 10.0) << "the step's picture starts at the list's indent";
    EXPECT_LE(edges[0].second, right) << "the step's picture reaches past the viewport";
    EXPECT_LE(edges[1].second, right);
    EXPECT_GT(edges[1].second - edges[1].first, edges[0].second - edges[0].first) << "outside the list it is wider";
    EXPECT_EQ(viewer->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
    closeViewer(viewer);
}

// A guide of one word of a mebibyte, and one of eight (the bound of a guide), shows at once:
// the word gets places to break the line, and the page still holds the whole word.
TEST(HelpViewer, AGuideOfOneLongWordIsLaidOutAtOnce) {
    QTemporaryDir dir;
    for (const qint64 letters : {qint64(1) << 20, kMaxHelpFileBytes - 16}) {
        SCOPED_TRACE(letters);
        const QByteArray word(letters, 'w');
        const QString guide = dir.filePath(QStringLiteral("word%1.md").arg(letters));
        ASSERT_TRUE(writeFile(guide, "# Word\n\n" + word + "\n"));
        QElapsedTimer clock;
        clock.start();
        QTextBrowser* viewer = show(guide, "word");
        ASSERT_NE(viewer, nullptr);
        viewer->viewport()->repaint();
        const qint64 ms = clock.elapsed();
        EXPECT_LT(ms, 20000) << "the window was busy laying out the guide";
        QString text = viewer->toPlainText();
        text.remove(QChar(0x200B));
        EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << "the word is not shown whole";
        EXPECT_GT(viewer->document()->documentLayout()->documentSize().height(), viewer->viewport()->height())
            << "the word is not broken into lines";
        closeViewer(viewer);
    }
}

// A link to a section of another guide opens that guide at the section's heading; the Back
// button above the page returns to the guide before, as Alt+Left does, and is off when there
// is none.  A link within the page goes to its heading too, the second of two headings of the
// same words by the anchor with "-1".  Words in angle brackets in the text before ("<name>")
// are shown as written, and the rest of the page with them.
TEST(HelpViewer, ALinkToASectionOpensAtItsHeadingAndBackReturns) {
    QTemporaryDir dir;
    QByteArray filler;
    for (int i = 0; i < 200; ++i) filler += "A paragraph of text that fills the page before the section.\n\n";
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("start.md")),
                          "# Start\n\nSee [the worked study](study.md#a-worked-study) or [again](#again-1).\n\n"
                          "Each title reads \"Plot <number> - <name>\", and `qsub <job name>` submits.\n\n## Again\n\n" +
                              filler + "## Again\n\nThe second.\n\n" + filler));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("study.md")),
                          "# Studies\n\n" + filler + "## A worked study\n\nThe study's steps.\n\n" + filler));
    QTextBrowser* viewer = show(dir.filePath(QStringLiteral("start.md")), "sections");
    ASSERT_NE(viewer, nullptr);
    viewer->show();
    // Words in angle brackets are text, in a code span as outside it, and hide nothing after them.
    EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("Each title reads \"Plot <number> - <name>\", and qsub "
                                                              "<job name> submits.")))
        << viewer->toPlainText().left(400).toStdString();
    EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("The second."))) << "the page ends early";
    auto* back = viewer->findChild<QToolButton*>(QStringLiteral("helpBackButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(back->text(), QStringLiteral("Back"));
    EXPECT_FALSE(back->isEnabled());
    // The heading of a section stands at the top of the page shown: the page is scrolled into it.
    const auto headingAtTop = [&](const QString& heading, int occurrence) {
        int seen = 0;
        for (QTextBlock block = viewer->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text() != heading || ++seen < occurrence) continue;
            const QRectF heading = viewer->document()->documentLayout()->blockBoundingRect(block);
            const int shown = viewer->verticalScrollBar()->value();
            return shown > 0 && heading.top() - 1.0 <= shown && shown < heading.bottom();
        }
        return false;
    };

    ASSERT_TRUE(clickLink(*viewer, QStringLiteral("study.md#a-worked-study")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->source().fileName() == QLatin1String("study.md"); }, 5000));
    EXPECT_EQ(viewer->source().fragment(), QStringLiteral("a-worked-study"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return headingAtTop(QStringLiteral("A worked study"), 1); }, 5000))
        << viewer->verticalScrollBar()->value();
    EXPECT_TRUE(back->isEnabled());

    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->source().fileName() == QLatin1String("start.md"); }, 5000));
    EXPECT_FALSE(back->isEnabled());
    ASSERT_TRUE(clickLink(*viewer, QStringLiteral("#again-1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return headingAtTop(QStringLiteral("Again"), 2); }, 5000))
        << viewer->verticalScrollBar()->value();
    closeViewer(viewer);
}

}  // namespace helpviewer_test

