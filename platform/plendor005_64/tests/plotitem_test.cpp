// Display items hand their primitives to a target in one batch per kind; a target without
// vertex arrays receives the same vertices one by one; the readers of counts and texts refuse
// sizes larger than what the stream still holds; the view and plot items come back from their
// blocks as they were written.
#include "plendor005_64/displayitem.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"
#include "plendor005_64/view.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace plotitem_test {

using namespace didodave;

// Records what reaches it; arrays says whether it takes batches.
class RecordingTarget : public RenderTarget {
public:
    explicit RecordingTarget(bool arrays) : arrays_(arrays) {}
    void setColor(const QColor& c) override { colors.push_back(c); }
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString& l) override { label = l; }
    void begin(Object kind) override { begins.push_back(kind); }
    void setVertex(const kavoro::DVect& p) override { vertices.push_back(p); }
    void end() override { ++ends; }
    void drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count) override {
        if (!arrays_) {
            RenderTarget::drawArray(kind, xyz, rgba, count);
            return;
        }
        batches.push_back({kind, count});
        alphas.push_back(alpha());
    }
    bool getVertexArraysOK() const override { return arrays_; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return QSize(10, 10); }
    const View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }

    std::vector<std::pair<Object, int>> batches;
    std::vector<int> alphas;  // the target's opacity as each batch arrived
    std::vector<Object> begins;
    std::vector<kavoro::DVect> vertices;
    std::vector<QColor> colors;
    QString label;
    int ends = 0;

private:
    bool arrays_;
};

// A grid of n by n unit quads with their left edges as lines.
DisplayItem grid(int n) {
    DisplayItem d;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const kavoro::DVect a(i, j, 0), b(i + 1, j, 0), c(i + 1, j + 1, 0), e(i, j + 1, 0);
            d.addQuad(a, b, c, e, (i + j) % 2 ? Qt::red : Qt::blue);
            d.addLine(a, e, Qt::black);
        }
    return d;
}

TEST(DisplayItem, ThousandsOfPrimitivesReachAnArrayTargetInOneCallPerKind) {
    const DisplayItem d = grid(50);
    EXPECT_EQ(d.primitiveCount(), 2 * 50 * 50);
    RecordingTarget target(true);
    d.draw(target);
    ASSERT_EQ(target.batches.size(), 2u);
    EXPECT_EQ(target.batches[0], std::make_pair(RenderTarget::Quads, 4 * 2500));
    EXPECT_EQ(target.batches[1], std::make_pair(RenderTarget::Lines, 2 * 2500));
    EXPECT_TRUE(target.begins.empty());
    const kavoro::Cube<double> box = d.extent();
    EXPECT_EQ(box.lower(), kavoro::DVect(0, 0, 0));
    EXPECT_EQ(box.upper(), kavoro::DVect(50, 50, 0));
}

// An item's faces take its opacity; its lines stay opaque, and the target is opaque again after.
TEST(DisplayItem, FacesAreDrawnWithTheItemsOpacityAndLinesOpaque) {
    const DisplayItem d = grid(2);
    RecordingTarget target(true);
    d.draw(target, 64);
    ASSERT_EQ(target.batches.size(), 2u);
    EXPECT_EQ(target.alphas, (std::vector<int>{64, 255}));
    EXPECT_EQ(target.alpha(), 255);
    target.setAlpha(300);  // clamped
    EXPECT_EQ(target.alpha(), 255);
}

TEST(PlotItem, TransparencyGivesTheOpacityOfTheFacesAndTravelsWithClones) {
    struct Item : PlotItem {
        QString typeName() const override { return QStringLiteral("Item"); }
        PlotItem* clone(QObject* parent) const override {
            auto* c = new Item;
            c->setParent(parent);
            c->copyCommon(*this);
            return c;
        }
        void build(DisplayItem&) override {}
    } item;
    EXPECT_EQ(item.getAlpha(), 255);
    item.setTransparency(75);
    EXPECT_EQ(item.getAlpha(), 255);  // not active yet
    item.setTransparencyActive(true);
    const struct {
        int percent, alpha;
    } cases[] = {{75, 64}, {0, 255}, {100, 0}, {50, 128}, {-5, 255}, {140, 0}};
    for (const auto& c : cases) {
        item.setTransparency(c.percent);
        EXPECT_EQ(item.getAlpha(), c.alpha) << c.percent;
    }
    item.setTransparency(75);
    std::unique_ptr<PlotItem> copy(item.safeClone(nullptr));
    EXPECT_TRUE(copy->transparencyActive());
    EXPECT_EQ(copy->getAlpha(), 64);
}

TEST(DisplayItem, TargetWithoutArraysGetsEveryVertexInOrderWithColourChangesOnly) {
    DisplayItem d;
    d.addQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, Qt::red);
    d.addQuad({2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, Qt::red);
    d.addLine({0, 0, 1}, {5, 5, 1}, Qt::green);
    RecordingTarget target(false);
    d.draw(target);
    ASSERT_EQ(target.begins.size(), 2u);
    EXPECT_EQ(target.begins[0], RenderTarget::Quads);
    EXPECT_EQ(target.begins[1], RenderTarget::Lines);
    EXPECT_EQ(target.ends, 2);
    ASSERT_EQ(target.vertices.size(), 10u);
    EXPECT_EQ(target.vertices[4], kavoro::DVect(2, 0, 0));
    EXPECT_EQ(target.vertices[9], kavoro::DVect(5, 5, 1));
    // One colour for the red quads, one for the green line.
    ASSERT_EQ(target.colors.size(), 2u);
    EXPECT_EQ(target.colors[0], QColor(Qt::red));
    EXPECT_EQ(target.colors[1], QColor(Qt::green));

    d.clear();
    EXPECT_EQ(d.primitiveCount(), 0);
    EXPECT_TRUE(d.extent().isEmpty());
}

QBuffer* bufferOf(QByteArray* bytes) {
    auto* b = new QBuffer(bytes);
    b->open(QIODevice::ReadOnly);
    return b;
}

TEST(StreamCheck, SizesBeyondWhatIsLeftAreRefusedBeforeAnyAllocation) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool asString;
        bool accepted;
    };
    const Case cases[] = {
        {"text of 4 bytes present", QByteArray::fromHex("00000004") + QByteArray::fromHex("00410042"), true, true},
        {"null text", QByteArray::fromHex("FFFFFFFF"), true, true},
        {"text longer than the stream", QByteArray::fromHex("7FFFFFFE") + QByteArray(8, 'x'), true, false},
        {"odd text length", QByteArray::fromHex("00000003") + QByteArray(3, 'x'), true, false},
        {"text count cut short", QByteArray::fromHex("0000"), true, false},
        {"count of 2 elements of 4 bytes present", QByteArray::fromHex("00000002") + QByteArray(8, 0), false, true},
        {"count beyond the stream", QByteArray::fromHex("00000003") + QByteArray(8, 0), false, false},
        {"negative count", QByteArray::fromHex("FFFFFFFF") + QByteArray(8, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        std::unique_ptr<QBuffer> buffer(bufferOf(&bytes));
        QDataStream stream(buffer.get());
        if (c.accepted) {
            if (c.asString) EXPECT_NO_THROW(readCheckedString(stream, QStringLiteral("t")));
            else EXPECT_EQ(readCheckedCount(stream, 4, QStringLiteral("t")), 2);
        } else if (c.asString) {
            EXPECT_THROW(readCheckedString(stream, QStringLiteral("t")), kavoro::Exception);
        } else {
            EXPECT_THROW(readCheckedCount(stream, 4, QStringLiteral("t")), kavoro::Exception);
        }
    }
    QByteArray ab = QByteArray::fromHex("00000004") + QByteArray::fromHex("00410042");
    std::unique_ptr<QBuffer> buffer(bufferOf(&ab));
    QDataStream stream(buffer.get());
    EXPECT_EQ(readCheckedString(stream, QStringLiteral("t")), QStringLiteral("AB"));
}

TEST(StreamCheck, BlockHeaderWithAHugeNameLengthIsRefused) {
    QByteArray bytes = QByteArray::fromHex("7FFFFFF0") + QByteArray(16, 'x');
    std::unique_ptr<QBuffer> buffer(bufferOf(&bytes));
    QDataStream stream(buffer.get());
    EXPECT_THROW(RestoreBlock(stream, QStringLiteral("View"), 1), kavoro::Exception);
}

TEST(View, BlockRoundTripAndRefusalOfABadRadius) {
    View v;
    v.setCentre({1.5, -2.0, 3.25});
    v.setRadius(7.0);
    v.rotate(30.0, 45.0);
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QDataStream s(&out);
        v.save(s);
    }
    View back;
    {
        std::unique_ptr<QBuffer> in(bufferOf(&bytes));
        QDataStream s(in.get());
        back.restore(s);
    }
    EXPECT_TRUE(back == v);

    // The radius is the fourth double after the block header (name, version, byte count).
    const int radiusAt = 4 + 2 * 4 + 4 + 8 + 3 * 8;
    QByteArray bad = bytes;
    QByteArray negative;
    {
        QBuffer b(&negative);
        b.open(QIODevice::WriteOnly);
        QDataStream s(&b);
        s << -1.0;
    }
    bad.replace(radiusAt, 8, negative);
    View kept = v;
    std::unique_ptr<QBuffer> in(bufferOf(&bad));
    QDataStream s(in.get());
    EXPECT_THROW(kept.restore(s), kavoro::Exception);
    EXPECT_TRUE(kept == v);

    // Setting a radius that is not positive keeps the old one.
    kept.setRadius(0.0);
    EXPECT_EQ(kept.radius(), 7.0);
}

// At the centre's depth the window shows the visible radius (radius over magnification) to its
// nearer edges in every mode, so switching the projection keeps the centre plane's size.
TEST(View, EveryModeShowsTheVisibleRadiusAtTheCentresDepth) {
    for (int mode : {View::Parallel, View::Model, View::FirstPerson})
        for (double magnification : {1.0, 2.5}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " magnification " << magnification);
            View v;
            v.setCentre({1.0, -2.0, 0.5});
            v.setRadius(3.0);
            v.rotate(40.0, -25.0);
            v.setViewMode(mode);
            v.setMagnification(magnification);
            const QMatrix4x4 toClip = v.projection(QSize(300, 200)) * v.modelView();
            const QVector3D up = v.rotation().conjugated().rotatedVector(QVector3D(0, 1, 0));
            const DVect top = v.centre() + DVect(up.x(), up.y(), up.z()) * (3.0 / magnification);
            const QVector3D c = toClip.map(QVector3D(1.0f, -2.0f, 0.5f));
            const QVector3D t = toClip.map(QVector3D(float(top.x()), float(top.y()), float(top.z())));
            EXPECT_NEAR(c.x(), 0.0, 1e-5);
            EXPECT_NEAR(c.y(), 0.0, 1e-5);
            EXPECT_NEAR(t.y(), 1.0, 1e-5);
            // The centre lies between the near and far planes.
            EXPECT_GT(c.z(), -1.0f);
            EXPECT_LT(c.z(), 1.0f);
        }
}

TEST(View, TheEyeFollowsTheModeAndTurnsPivotWhereTheModeSays) {
    View v;
    EXPECT_EQ(v.eye(), DVect(0.0, 0.0, 4.0));
    // Parallel and Model: a new eye looks at the kept centre.
    v.setViewMode(View::Model);
    v.setEye({3.0, 0.0, 0.0});
    EXPECT_EQ(v.centre(), DVect(0.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(v.distance(), 3.0);
    EXPECT_NEAR(v.normal().x(), 1.0, 1e-6);
    const View beforeRefusal = v;
    v.setEye({0.0, 0.0, 0.0});
    EXPECT_TRUE(v == beforeRefusal);
    // A turn about the centre moves the eye.
    v.rotate(90.0, 0.0);
    EXPECT_NEAR((v.centre() - DVect(0.0, 0.0, 0.0)).mag(), 0.0, 1e-9);
    EXPECT_GT((v.eye() - DVect(3.0, 0.0, 0.0)).mag(), 1.0);
    // First Person: the eye moves and keeps its direction; a turn keeps the eye.
    v.setViewMode(View::FirstPerson);
    const DVect normal = v.normal();
    v.setEye({0.0, 0.0, 10.0});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v.eye()[i], DVect(0.0, 0.0, 10.0)[i], 1e-9);
    EXPECT_EQ(v.normal(), normal);
    v.rotate(30.0, 20.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v.eye()[i], DVect(0.0, 0.0, 10.0)[i], 1e-5);
    EXPECT_DOUBLE_EQ(v.distance(), 3.0);
    // Scaling moves the eye in with the radius; values out of range are refused.
    v.scaleView(0.5);
    EXPECT_DOUBLE_EQ(v.radius(), 0.5);
    EXPECT_DOUBLE_EQ(v.distance(), 1.5);
    const View kept = v;
    v.scaleView(0.0);
    v.setMagnification(-1.0);
    v.setDistance(std::numeric_limits<double>::infinity());
    v.setViewMode(3);
    v.setMinClipPlaneDistance(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(v == kept);
    v.setMaxClipPlaneDistance(1e12);
    EXPECT_EQ(v.maxClipPlaneDistance(), 1e10);
}

// A drag across the area's shorter side moves the picture by the pan scale; the shift moves
// it further right, up and towards the viewer.  A turn out of plane from the area's very middle
// sweeps no angle.  Drag rotating is a passing state: it neither changes what the view equals
// nor what it saves.
TEST(View, DragsMoveByThePanScaleAndTheShiftAndDragRotatingIsNoPartOfTheView) {
    const struct {
        DVect shift;
        DVect origin;  // where the model's origin lies from the eye afterwards
    } cases[] = {
        {DVect(0.0, 0.0, 0.0), DVect(0.5, 0.0, -4.0)},
        {DVect(0.25, -0.5, 1.0), DVect(0.75, -0.5, -3.0)},
    };
    for (const auto& c : cases) {
        View v;
        v.dragTranslate(QPoint(3, 7), QPoint(13, 7), QSize(20, 40), c.shift);
        const QVector3D seen = v.modelView().map(QVector3D(0, 0, 0));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(seen[i], c.origin[i], 1e-6) << i;
    }
    View v;
    v.dragRotate(QPoint(10, 10), QPoint(15, 2), QSize(20, 20), true);
    EXPECT_TRUE(v == View());
    v.setDragRotating(true);
    EXPECT_TRUE(v.isDragRotating());
    EXPECT_TRUE(v == View());
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream stream(&buffer);
    v.save(stream);
    buffer.seek(0);
    View read;
    read.restore(stream);
    EXPECT_FALSE(read.isDragRotating());
}

TEST(View, TheNewValuesTravelInTheBlockAndDamagedOnesAreRefused) {
    View v;
    v.setViewMode(View::FirstPerson);
    v.setDistance(6.0);
    v.setMagnification(1.5);
    v.setMinClipPlaneDistance(-20.0);
    v.setMaxClipPlaneDistance(250.0);
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QDataStream s(&out);
        v.save(s);
    }
    View back;
    {
        std::unique_ptr<QBuffer> in(bufferOf(&bytes));
        QDataStream s(in.get());
        back.restore(s);
    }
    EXPECT_TRUE(back == v);
    // After the header, centre, radius and rotation: distance, magnification, mode, clipping.
    const int distanceAt = 4 + 2 * 4 + 4 + 8 + 8 * 8;
    const struct {
        int at;
        QByteArray value;
    } damaged[] = {
        {distanceAt, QByteArray::fromHex("0000000000000000")},        // distance 0
        {distanceAt + 8, QByteArray::fromHex("BFF0000000000000")},    // magnification -1
        {distanceAt + 16, QByteArray::fromHex("00000007")},           // mode 7
        {distanceAt + 20, QByteArray::fromHex("7FF8000000000000")},   // front clip not a number
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.at);
        QByteArray bad = bytes;
        bad.replace(d.at, d.value.size(), d.value);
        View kept = back;
        std::unique_ptr<QBuffer> in(bufferOf(&bad));
        QDataStream s(in.get());
        EXPECT_THROW(kept.restore(s), kavoro::Exception);
        EXPECT_TRUE(kept == back);
    }
}

}  // namespace plotitem_test
