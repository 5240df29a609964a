// The look of a line: what making it current sets on a render target, and its stream form.
#include "plendor005_64/attline.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <set>

namespace attline_test {

using didodave::AttLine;
using didodave::RenderTarget;

// Keeps the state set on it.
class StateRecorder : public RenderTarget {
public:
    QColor color;
    double width = 0.0;
    int factor = 0;
    // Outside what a 16-bit pattern can be, so -1 means that no pattern was ever set.
    int pattern = -1;
    void setColor(const QColor& c) override { color = c; }
    void setLineWidth(double w) override { width = w; }
    void setLineStipple(int f, quint16 p) override {
        factor = f;
        pattern = p;
    }
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object) override {}
    void setVertex(const kavoro::DVect&) override {}
    void end() override {}
    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return {10, 10}; }
    const didodave::View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }
};

TEST(AttLine, MakingItCurrentSetsColourWidthAndPatternOrNothingWhenOff) {
    std::set<int> patterns;
    for (AttLine::Style style : {AttLine::Solid, AttLine::Dash, AttLine::Dot, AttLine::DashDot}) {
        SCOPED_TRACE(int(style));
        const AttLine line{true, QColor(1, 2, 3), 3, style};
        StateRecorder target;
        EXPECT_TRUE(line.renderState(target));
        EXPECT_EQ(target.color, QColor(1, 2, 3));
        EXPECT_EQ(target.width, 3.0);
        EXPECT_EQ(target.factor, 3);  // the pattern stretches with the width
        // Compares two truths, so it fails both for a solid line with gaps and for another style
        // whose 16 bits are all set.
        EXPECT_EQ(target.pattern == 0xFFFF, style == AttLine::Solid);
        patterns.insert(target.pattern);
    }
    EXPECT_EQ(patterns.size(), 4u);  // every style draws its own pattern
    const AttLine off{false, Qt::red, 2, AttLine::Dash};
    // A fresh recorder, so the invalid colour and the -1 below show that a switched-off line set
    // neither before answering false.
    StateRecorder target;
    EXPECT_FALSE(off.renderState(target));
    EXPECT_FALSE(target.color.isValid());
    EXPECT_EQ(target.pattern, -1);
}

TEST(AttLine, GoesThroughAStreamAndRefusesAnUnknownStyle) {
    // Lays the fields down by hand, 1 + 4 + 4 + 4 bytes, so that the saved form is compared with a
    // layout that does not depend on save.
    const auto bytesOf = [](bool on, quint32 rgba, qint32 width, qint32 style) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        out << on << rgba << width << style;
        return bytes;
    };
    const auto read = [](const QByteArray& bytes, AttLine& line) {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_8);
        line.restore(in);
    };
    const AttLine written{false, QColor(9, 8, 7, 100), 12, AttLine::DashDot};
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        written.save(out);
    }
    // The alpha of 100 travels inside rgba(), and the final 3 is the number stored for DashDot.
    EXPECT_EQ(bytes, bytesOf(false, QColor(9, 8, 7, 100).rgba(), 12, 3));
    AttLine back;
    read(bytes, back);
    EXPECT_EQ(back, written);

    // A width outside 1..20 is brought inside.
    read(bytesOf(true, 0xFF000000, 99, 1), back);
    EXPECT_EQ(back.width, 20);

    // Holds width 20 and style 1 at this point, unlike what either failing read below carries, so
    // a partly applied restore would show in the last comparison.
    const AttLine before = back;
    // The style 4 is one past DashDot's 3; the other fields are acceptable, so the style alone
    // causes the refusal.
    EXPECT_THROW(read(bytesOf(true, 0xFF000000, 2, 4), back), kavoro::Exception);
    // Seven bytes hold the switch, the colour and two of the four width bytes, so the stream ends
    // inside a field.
    EXPECT_THROW(read(bytes.left(7), back), kavoro::Exception);
    EXPECT_EQ(back, before);
}

}  // namespace attline_test
