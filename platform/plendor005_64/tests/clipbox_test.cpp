// Clip boxes: the six faces keep the inside whichever way the corners were given, the software
// clipping of a render target cuts a batch to the box, and the stream block reads back or,
// damaged, leaves the box as it was.
#include "plendor005_64/clipbox.h"
#include "plendor005_64/rendertarget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/view.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace clipbox_test {

using didodave::ClipBox;
using kavoro::DVect;

// A target without vertex arrays that keeps every vertex it is given.
class RecordingTarget : public didodave::RenderTarget {
public:
    std::vector<DVect> vertices;
    void setColor(const QColor&) override {}
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object) override {}
    // The only place where output is kept. Because the target reports no vertex arrays, drawArray
    // has to deliver its primitives through begin, setVertex and end, and the clipped points
    // arrive here.
    void setVertex(const DVect& p) override { vertices.push_back(p); }
    void end() override {}
    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return {100, 100}; }
    const didodave::View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }
};

TEST(ClipBox, KeepsTheInsideWhicheverWayTheCornersAreGiven) {
    ClipBox box;
    // The corners are sorted on each axis, so the box runs from (-1, 0, 1) to (1, 2, 3).
    box.setBox(DVect(1, 2, 3), DVect(-1, 0, 1));  // corners in any order
    EXPECT_TRUE(box.contains(DVect(0, 1, 2)));
    EXPECT_TRUE(box.contains(DVect(1, 2, 3)));  // the faces belong to the box
    // Each point leaves the box on one axis only: x above 1, y below 0, z above 3. A wrong face
    // therefore shows up by itself.
    for (const DVect& outside : {DVect(1.1, 1, 2), DVect(0, -0.1, 2), DVect(0, 1, 3.5)})
        EXPECT_FALSE(box.contains(outside));
    EXPECT_EQ(box.region().size(), 6u);

    didodave::View view;
    view.setCentre(DVect(5, 0, 0));
    view.setRadius(2);
    // Replaces the earlier corners with the view's centre plus and minus its radius: x from 5 - 2
    // = 3 to 5 + 2 = 7, y and z from -2 to 2.
    box.initialize(view);
    EXPECT_EQ(box.minimum(), DVect(3, -2, -2));
    EXPECT_EQ(box.maximum(), DVect(7, 2, 2));
}

TEST(ClipBox, ATargetCutsALineBatchToTheBox) {
    ClipBox box;
    box.setBox(DVect(0, 0, 0), DVect(1, 1, 1));
    RecordingTarget target;
    target.setClipRegion(box.region());
    // One line across the box from x = -1 to 2, one wholly outside it.
    const float xyz[] = {-1, 0.5f, 0.5f, 2, 0.5f, 0.5f, 3, 3, 3, 4, 4, 4};
    // The last argument counts vertices, not lines: 4 vertices make two lines. The first enters
    // the box a third of the way along, at x = 0, and leaves it after two thirds, at x = 1.
    target.drawArray(didodave::RenderTarget::Lines, xyz, nullptr, 4);
    ASSERT_EQ(target.vertices.size(), 2u);
    // The smaller and larger x are taken so that the test does not depend on the order in which
    // the two ends arrive.
    EXPECT_DOUBLE_EQ(std::min(target.vertices[0].x(), target.vertices[1].x()), 0.0);
    EXPECT_DOUBLE_EQ(std::max(target.vertices[0].x(), target.vertices[1].x()), 1.0);
}

TEST(ClipBox, StreamBlockReadsBackAndDamageChangesNothing) {
    ClipBox box;
    box.setName(QStringLiteral("upper"));
    box.setActive(false);
    box.setBox(DVect(-1, -2, -3), DVect(4, 5, 6));
    QByteArray bytes;
    {
        // The buffer writes straight into the outer array; the inner scope ends stream and buffer
        // before that array is read.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        box.save(out);
    }
    const auto readInto = [](ClipBox& target, const QByteArray& data) {
        QBuffer buffer;
        // The data must be set before the buffer is opened, since setData does nothing on an open
        // QBuffer.
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_4_8);
        target.restore(in);
    };
    ClipBox copy;
    readInto(copy, bytes);
    EXPECT_EQ(copy.name(), QStringLiteral("upper"));
    EXPECT_FALSE(copy.getActive());
    EXPECT_EQ(copy.minimum(), DVect(-1, -2, -3));
    EXPECT_EQ(copy.maximum(), DVect(4, 5, 6));

    ClipBox untouched;
    // Only the end of the block is missing, yet even the name must keep its default: nothing is
    // taken over from a block that fails.
    EXPECT_THROW(readInto(untouched, bytes.left(bytes.size() - 12)), kavoro::Exception);
    EXPECT_EQ(untouched.name(), QStringLiteral("Clip Box"));
    EXPECT_TRUE(untouched.getActive());
    EXPECT_EQ(untouched.maximum(), DVect(1, 1, 1));
}

QByteArray savedBox(const ClipBox& box) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    box.save(out);
    return bytes;
}

void restoreBox(ClipBox& box, const QByteArray& bytes) {
    // A stream built directly on a const array is read-only, so no buffer is needed here. Its
    // version must match the one in savedBox.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    box.restore(in);
}

TEST(ClipBox, CaptionSettingsTravelInTheBlockAndGiveTheSameBytesAgain) {
    ClipBox written;
    written.setName(QStringLiteral("lower half"));
    written.setBox(DVect(0, 0, 0), DVect(2, 1, -0.5));
    written.setCaption(false);
    // A local copy is edited, so the box changes only when the setter is called. The title and the
    // extent caption are altered in different fields, which would reveal the two being swapped in
    // the block.
    didodave::LegendText title = written.getTitleCaption();
    title.size = 70;
    title.color = Qt::blue;
    written.setTitleCaption(title);
    didodave::LegendText extent = written.getExtentCaption();
    extent.on = false;
    extent.style = 2;
    written.setExtentCaption(extent);
    const QByteArray bytes = savedBox(written);

    ClipBox read;
    restoreBox(read, bytes);
    EXPECT_FALSE(read.getCaption());
    EXPECT_EQ(read.getTitleCaption(), title);
    EXPECT_EQ(read.getExtentCaption(), extent);
    EXPECT_EQ(savedBox(read), bytes);

    // A damaged caption part leaves the box as it was.
    ClipBox untouched;
    EXPECT_THROW(restoreBox(untouched, bytes.left(bytes.size() - 3)), kavoro::Exception);
    EXPECT_TRUE(untouched.getCaption());
    EXPECT_EQ(untouched.getExtentCaption(), didodave::LegendText());
}

TEST(ClipBox, AnOlderBlockWithoutCaptionReadsWithTheCaptionOn) {
    // The first layout: name, switch and corners only.
    QByteArray old;
    {
        QBuffer buffer(&old);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        // The block object is declared after the stream and so is destroyed before it; both are
        // gone by the time the bytes are read.
        didodave::SaveBlock block(out, QStringLiteral("ClipBox"), 1);
        // The corners must be written as doubles. An integer literal such as 4 would put 4 bytes
        // in the stream instead of 8 and shift what follows.
        out << QStringLiteral("old") << true << -1.0 << -2.0 << -3.0 << 4.0 << 5.0 << 6.0;
    }
    ClipBox box;
    // The captions are switched off first so that finding them on afterwards proves that restore
    // resets them to their defaults, and does not merely leave them alone when the block lacks
    // them.
    box.setCaption(false);
    didodave::LegendText hidden = box.getExtentCaption();
    hidden.on = false;
    box.setExtentCaption(hidden);
    restoreBox(box, old);
    EXPECT_EQ(box.name(), QStringLiteral("old"));
    EXPECT_EQ(box.maximum(), DVect(4, 5, 6));
    EXPECT_TRUE(box.getCaption());
    EXPECT_TRUE(box.getTitleCaption().on);
    EXPECT_TRUE(box.getExtentCaption().on);
    EXPECT_EQ(box.getTitleCaption(), ClipBox().getTitleCaption());
}

}  // namespace clipbox_test
