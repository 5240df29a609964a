// Axis arrows: each arrow runs its own length from the position in its own colour, an arrow
// of no length is left out, and the letters are extra strokes beyond the tips.
#include "plendor005_64/di2axes.h"

#include "ostrel005_64/exception.h"

#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace di2axes_test {

using didodave::DI2Axes;
using didodave::RenderTarget;
using kavoro::DVect;

// Keeps the vertices of every line, by the colour they were drawn in.
class LineRecorder : public RenderTarget {
public:
    std::map<QRgb, std::vector<DVect>> vertices;
    QColor current;
    void setColor(const QColor& c) override { current = c; }
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object kind) override { EXPECT_EQ(kind, Lines); }
    void setVertex(const DVect& p) override { vertices[current.rgb()].push_back(p); }
    void end() override {}
    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return {400, 400}; }
    const didodave::View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }
};

TEST(DI2Axes, EachArrowRunsItsLengthInItsColourAndLettersAddStrokes) {
    DI2Axes axes;
    axes.setColor(1, QColor(1, 2, 3));
    axes.setColor(5, Qt::red);  // no such axis: ignored
    axes.setPosition(DVect(1.0, 2.0, 3.0));
    for (bool letters : {false, true}) {
        SCOPED_TRACE(letters);
        LineRecorder target;
        axes.drawAbsoluteAxesWithLength(target, 255, 4.0, 2.0, 0.0, letters);
        // No z arrow; the x and y arrows: the shaft first, then the two barbs of the head.
        ASSERT_EQ(target.vertices.size(), 2u);
        const auto& x = target.vertices[QColor(200, 0, 0).rgb()];
        const auto& y = target.vertices[QColor(1, 2, 3).rgb()];
        ASSERT_GE(x.size(), 6u);
        ASSERT_GE(y.size(), 6u);
        EXPECT_EQ(x[0], DVect(1.0, 2.0, 3.0));
        EXPECT_EQ(x[1], DVect(5.0, 2.0, 3.0));
        EXPECT_EQ(y[1], DVect(1.0, 4.0, 3.0));
        // X is two strokes, Y three.
        EXPECT_EQ(x.size(), letters ? 10u : 6u);
        EXPECT_EQ(y.size(), letters ? 12u : 6u);
    }
    LineRecorder none;
    axes.drawAbsoluteAxesWithLength(none, 255, 0.0, -1.0, std::nan(""), true);
    EXPECT_TRUE(none.vertices.empty());
}

TEST(DI2Axes, ColoursGoThroughAStreamAndADamagedOneChangesNothing) {
    DI2Axes source;
    source.setColor(2, QColor(7, 8, 9));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        source.save(out);
    }
    DI2Axes read;
    {
        QDataStream in(bytes);
        read.restore(in);
    }
    EXPECT_EQ(read.color(2), QColor(7, 8, 9));
    DI2Axes untouched;
    QDataStream in(bytes.left(8));
    EXPECT_THROW(untouched.restore(in), kavoro::Exception);
    EXPECT_EQ(untouched.color(2), DI2Axes().color(2));
}

}  // namespace di2axes_test
