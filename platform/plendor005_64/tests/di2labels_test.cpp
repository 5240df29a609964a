// Labels placed in the model: where a text's box goes beside its point, which colour each
// label is written in, and the font and colours through a stream.
#include "plendor005_64/di2labels.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace di2labels_test {

using didodave::DI2Labels;
using didodave::RenderTarget;
using kavoro::DVect;

// Keeps every text handed to it.
class TextRecorder : public RenderTarget {
public:
    struct Text {
        DVect position, anchor;
        QString text;
        int pixelSize;
        QColor color;
    };
    std::vector<Text> texts;
    void setColor(const QColor&) override {}
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object) override {}
    void setVertex(const DVect&) override {}
    void end() override {}
    void drawText(const DVect& position, const DVect& anchor, const QString& text, const QFont& font,
                  const QColor& color) override {
        texts.push_back({position, anchor, text, font.pixelSize(), color});
    }
    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return {800, 500}; }
    const didodave::View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }
};

TEST(TextPlacement, TheBoxTouchesItsPointOnTheSideFacingTheAnchor) {
    // A box 40 x 10 at (100, 100).
    struct Case {
        QPointF anchor, centre;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100}},  // anchor on the point: centred
        {{90, 100}, {120, 100}},   // anchor to the left: the box starts at the point
        {{110, 100}, {80, 100}},   // anchor to the right: the box ends at the point
        {{100, 120}, {100, 95}},   // anchor above (y up): the box hangs below
        {{90, 90}, {105, 105}},    // diagonal: the nearer side (the top and bottom) decides
    };
    for (const Case& c : cases) {
        const QPointF centre = RenderTarget::textBoxCentre(QPointF(100, 100), c.anchor, QSizeF(40, 10));
        EXPECT_NEAR(centre.x(), c.centre.x(), 1e-9) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_NEAR(centre.y(), c.centre.y(), 1e-9) << c.anchor.x() << "," << c.anchor.y();
    }
}

TEST(DI2Labels, EachLabelIsWrittenInTheColourOfItsIndexAndTheFontFollowsTheView) {
    DI2Labels labels;
    labels.setColor(1, QColor(10, 20, 30));
    labels.setColor(5, Qt::red);  // no such colour: ignored
    didodave::LegendText font = labels.text();
    font.size = 40;
    font.on = false;  // labels are always written
    labels.setText(font);
    EXPECT_TRUE(labels.text().on);
    labels.addLabel(DVect(1, 2, 3), DVect(1, 2, 2), QStringLiteral("0.5"), 1);
    labels.addLabel(DVect(0, 0, 0), DVect(0, 0, 0), QStringLiteral("7"), 0);
    labels.addLabel(DVect(0, 0, 0), DVect(0, 0, 0), QStringLiteral("8"), 3);
    TextRecorder target;
    labels.render(target);
    ASSERT_EQ(target.texts.size(), 3u);
    EXPECT_EQ(target.texts[0].text, QStringLiteral("0.5"));
    EXPECT_EQ(target.texts[0].position, DVect(1, 2, 3));
    EXPECT_EQ(target.texts[0].anchor, DVect(1, 2, 2));
    EXPECT_EQ(target.texts[0].color, QColor(10, 20, 30));
    EXPECT_EQ(target.texts[1].color, QColor(Qt::black));
    EXPECT_EQ(target.texts[2].color, QColor(Qt::black));
    // 40 thousandths of the view's smaller side, 500 pixels.
    EXPECT_EQ(target.texts[0].pixelSize, 20);
    labels.clear();
    target.texts.clear();
    labels.render(target);
    EXPECT_TRUE(target.texts.empty());
}

TEST(DI2Labels, FontAndColoursGoThroughAStreamAndDamageChangesNothing) {
    DI2Labels written;
    didodave::LegendText font = written.text();
    font.family = QStringLiteral("DejaVu Serif");
    font.size = 55;
    font.style = 3;
    written.setText(font);
    written.setColor(2, QColor(1, 2, 3, 200));
    written.addLabel(DVect(0, 0, 0), DVect(0, 0, 0), QStringLiteral("not stored"), 0);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        written.save(out);
    }
    const auto read = [](const QByteArray& data, DI2Labels& into) {
        QDataStream in(data);
        in.setVersion(QDataStream::Qt_4_8);
        into.restore(in);
    };
    DI2Labels back;
    read(bytes, back);
    EXPECT_TRUE(back.sameLook(written));
    EXPECT_EQ(back.color(2), QColor(1, 2, 3, 200));
    EXPECT_TRUE(back.labels().empty());

    // Cut anywhere, the stream throws and the labels keep their look.
    for (int cut : {0, 4, int(bytes.size()) - 1}) {
        DI2Labels untouched;
        const DI2Labels before = untouched;
        EXPECT_THROW(read(bytes.left(cut), untouched), kavoro::Exception) << cut;
        EXPECT_TRUE(untouched.sameLook(before)) << cut;
    }
}

}  // namespace di2labels_test
