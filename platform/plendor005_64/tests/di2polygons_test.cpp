// Polygons display item: which polygons the view leaves after back-face culling, what one
// drawing hands the target, the palette of an index-mode colour list, and the look through a
// stream.
#include "plendor005_64/di2polygons.h"
#include "plendor005_64/view.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QIODevice>
#include <QQuaternion>

#include <gtest/gtest.h>

namespace di2polygons_test {

using didodave::AttList;
using didodave::AttPolygons;
using didodave::DI2Polygons;
using didodave::RenderTarget;
using kavoro::DVect;

// Keeps every batch handed to it, under a view of its own.
class BatchRecorder : public RenderTarget {
public:
    // Copies what one drawArray call passed, since the checks run after the caller's arrays may be
    // gone. Positions are not kept; the tests compare kind, count, colours and opacity.
    struct Batch {
        Object kind;
        int count;
        std::vector<unsigned char> rgba;  // empty: the current colour
        int alpha;
    };
    std::vector<Batch> batches;
    didodave::View view;
    QColor current;
    void setColor(const QColor& c) override { current = c; }
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object) override {}
    void setVertex(const DVect&) override {}
    void end() override {}
    // A null rgba means every vertex takes the current colour, so it is stored as an empty vector;
    // otherwise there are 4 bytes per vertex. The opacity is read here, at the call, because
    // render sets it back to 255 before returning.
    void drawArray(Object kind, const float*, const unsigned char* rgba, int count) override {
        batches.push_back({kind, count, rgba != nullptr ? std::vector<unsigned char>(rgba, rgba + 4 * count)
                                                        : std::vector<unsigned char>(),
                           alpha()});
    }
    // Asks for batches: begin, setVertex and end above are empty, so vertices sent one by one
    // would leave no trace in batches.
    bool getVertexArraysOK() const override { return true; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return {400, 400}; }
    const didodave::View* getView() const override { return &view; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }
};

// The unit cube's faces, corners counter-clockwise seen from outside: -y, +y, +x, -x, -z, +z.
const int kFaces[6][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}, {0, 2, 3, 1}, {4, 5, 7, 6}};

// The bits of i are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary 101) is
// (1, 0, 1).
DVect cubeCorner(int i) { return DVect((i & 1) ? 1.0 : 0.0, (i & 2) ? 1.0 : 0.0, (i & 4) ? 1.0 : 0.0); }

// The vertices added since the last markObject become one polygon. Opposite faces share a palette
// entry through f / 2: the y faces get 0, the x faces 1, the z faces 2. The object number is the
// face number.
void addCube(DI2Polygons& polygons) {
    for (int f = 0; f < 6; ++f) {
        for (int k : kFaces[f]) polygons.addVertex(cubeCorner(k), true);
        polygons.markObject(f / 2, f);
    }
}

// An index into polygons() equals a row of kFaces only when addCube filled an item that was empty
// before.
std::vector<int> shownFaces(const DI2Polygons& polygons, const didodave::View& view) {
    std::vector<int> shown;
    for (int i = 0; i < int(polygons.polygons().size()); ++i)
        if (polygons.shown(i, &view)) shown.push_back(i);
    return shown;
}

// Three entries cover the indices 0 to 2 that addCube hands out. The item itself is returned, not
// a copy.
DI2Polygons& palette3(DI2Polygons& polygons) {
    polygons.colors().setIndexMode(true);
    polygons.colors().setListLength(3);
    return polygons;
}

TEST(DI2Polygons, CullingLeavesTheFacesTurnedAwayFromTheViewer) {
    struct Case {
        const char* what;
        QQuaternion rotation;  // of the view: identity looks along -z from +z
        bool cull;
        bool leftHanded;
        std::vector<int> shown;
    };
    // Turning by -90 degrees about y carries the model's +x axis onto +z, towards the viewer, so
    // the -x face ends up farthest away.
    const QQuaternion fromPlusX = QQuaternion::fromAxisAndAngle(0, 1, 0, -90);
    // With culling on, one face of six remains: the near face goes, and so do the four side faces,
    // which are seen edge-on. A left-handed item swaps near and far under the same view, so 4
    // becomes 5.
    const Case cases[] = {
        {"no culling", QQuaternion(), false, false, {0, 1, 2, 3, 4, 5}},
        {"from +z: the far face -z", QQuaternion(), true, false, {4}},
        {"left-handed: the winding shows the other side", QQuaternion(), true, true, {5}},
        {"from +x: the far face -x", fromPlusX, true, false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DI2Polygons polygons;
        palette3(polygons);
        polygons.setLeftHanded(c.leftHanded);
        AttPolygons look;
        look.cullBackFaces = c.cull;
        polygons.setPolygonAttribute(look);
        addCube(polygons);
        didodave::View view;
        view.setRotation(c.rotation);
        EXPECT_EQ(shownFaces(polygons, view), c.shown);
    }
}

TEST(DI2Polygons, APaletteEntrySwitchedOffHidesItsPolygons) {
    DI2Polygons polygons;
    palette3(polygons);
    addCube(polygons);
    polygons.colors().setBool(1, false);  // the x faces
    // The default look culls nothing, so the palette alone decides. Faces 2 and 3 carry entry 2 /
    // 2 = 3 / 2 = 1, which is off.
    EXPECT_EQ(shownFaces(polygons, didodave::View()), (std::vector<int>{0, 1, 4, 5}));
}

TEST(DI2Polygons, OneDrawingIsOneBatchOfTrianglesAndOneOfOutlines) {
    DI2Polygons polygons;
    palette3(polygons);
    polygons.colors().setColor(1, QColor(10, 20, 30, 200));
    AttPolygons look;
    look.setWireframeTransparency(50);
    polygons.setPolygonAttribute(look);
    // Two vertices are no polygon: dropped without disturbing the next one.
    polygons.addVertex(DVect(5, 5, 5), true);
    polygons.addVertex(DVect(6, 5, 5), true);
    // Marking with only two vertices pending must also discard them; otherwise they would become
    // the first corners of the pentagon below.
    polygons.markObject(0, 0);
    // A pentagon whose last side is not outline.
    const DVect pentagon[5] = {{0, 0, 0}, {1, 0, 0}, {1.5, 1, 0}, {0.5, 2, 0}, {-0.5, 1, 0}};
    // Each vertex carries the outline flag of the side that starts at it, so false at k = 4 leaves
    // out the closing side from corner 4 back to corner 0.
    for (int k = 0; k < 5; ++k) polygons.addVertex(pentagon[k], k != 4);
    polygons.markObject(1, 7);
    ASSERT_EQ(polygons.polygons().size(), 1u);
    EXPECT_EQ(polygons.polygons()[0].first, 0);
    EXPECT_EQ(polygons.polygons()[0].object, 7);
    // The dropped vertices near (5, 5, 5) must not widen the box; it spans the pentagon alone.
    EXPECT_EQ(polygons.extent(), kavoro::Cube<double>(DVect(-0.5, 0, 0), DVect(1.5, 2, 0)));

    BatchRecorder target;
    // The result is 1 although two batches arrive, so it does not count batches.
    EXPECT_EQ(polygons.render(target, 128), 1);
    ASSERT_EQ(target.batches.size(), 2u);
    const auto& faces = target.batches[0];
    EXPECT_EQ(faces.kind, RenderTarget::Triangles);
    EXPECT_EQ(faces.count, 9);  // a fan of three triangles
    // The opacity passed to render travels as the target's alpha, while the palette's own alpha of
    // 200 stays in the vertex colours. The two are not multiplied here.
    EXPECT_EQ(faces.alpha, 128);
    EXPECT_EQ(std::vector<unsigned char>(faces.rgba.begin(), faces.rgba.begin() + 4),
              (std::vector<unsigned char>{10, 20, 30, 200}));
    const auto& outline = target.batches[1];
    EXPECT_EQ(outline.kind, RenderTarget::Lines);
    EXPECT_EQ(outline.count, 8);  // four of the five sides
    EXPECT_EQ(outline.alpha, 255);
    // Outlines work the other way round: their transparency is multiplied into the vertex alpha
    // and the target stays at 255. Adding 127 rounds to the nearest: (25600 + 127) / 255 gives
    // 100.
    EXPECT_EQ(outline.rgba[3], (200 * 128 + 127) / 255);  // half transparent: 128 of 255
    // The target must be opaque again after render, or the next item drawn on it would inherit
    // 128.
    EXPECT_EQ(target.alpha(), 255);

    // Without outlines and in a picking pass: the faces alone, flat in the pick colour.
    look.setWireframeTransparency(100);
    polygons.setPolygonAttribute(look);
    target.batches.clear();
    polygons.renderPicking(target, 41);
    ASSERT_EQ(target.batches.size(), 1u);
    // No colour array may be passed here: palette colours would override the pick colour, which
    // has to arrive unchanged to identify the item.
    EXPECT_TRUE(target.batches[0].rgba.empty());
    EXPECT_EQ(target.current, RenderTarget::pickColor(41));
}

TEST(AttListIndexMode, APaletteKeepsItsLengthWhateverIsAskedOrRead) {
    AttList list(QStringLiteral("Colors"));
    // Added before index mode is switched on, so it survives as entry 0. The entries that
    // setListLength adds are switched on and named by their position counted from 1, hence "3" at
    // index 2.
    list.addLabel(QStringLiteral("sand"), Qt::yellow, true);
    list.setIndexMode(true);
    list.setListLength(3);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.text(0), QStringLiteral("sand"));
    EXPECT_EQ(list.text(2), QStringLiteral("3"));
    EXPECT_TRUE(list.getBool(2));
    // In index mode an unknown label is refused with -1 instead of being appended, as polygons
    // refer to entries by number.
    EXPECT_EQ(list.findOrCreateLabel(QStringLiteral("clay")), -1);
    EXPECT_EQ(list.addLabel(QStringLiteral("clay"), Qt::red, true), -1);
    EXPECT_EQ(list.count(), 3);

    // A stored list of five entries is cut to the palette, one of one entry filled up.
    AttList five(QStringLiteral("Colors"));
    // Each entry's grey level is its index, so the colours checked below tell which stored entry
    // landed where.
    for (int i = 0; i < 5; ++i) five.addLabel(QString::number(i), QColor(i, i, i), true);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        five.save(out);
    }
    QDataStream in(bytes);
    list.restore(in);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.getColor(2), QColor(2, 2, 2));
    // Leaves entry 0 alone, black from the stored list, as a source shorter than the palette that
    // receives it.
    list.setListLength(1);
    AttList longer(QStringLiteral("Colors"));
    longer.setIndexMode(true);
    longer.setListLength(2);
    longer.assign(list);
    EXPECT_EQ(longer.count(), 2);
    EXPECT_EQ(longer.getColor(0), QColor(0, 0, 0));
}

TEST(DI2Polygons, TheLookGoesThroughAStreamAndADamagedOneChangesNothing) {
    DI2Polygons source;
    palette3(source);
    source.colors().setColor(2, QColor(1, 2, 3));
    source.colors().setBool(0, false);
    AttPolygons look;
    look.cullBackFaces = true;
    look.setWireframeTransparency(30);
    source.setPolygonAttribute(look);
    QByteArray bytes;
    {
        // The inner scope ends the writing stream before the bytes are read back.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        source.save(out);
    }
    DI2Polygons read;
    palette3(read);
    {
        QDataStream in(bytes);
        read.restore(in);
    }
    EXPECT_EQ(read.polygonAttribute(), look);
    EXPECT_EQ(read.colors().getColor(2), QColor(1, 2, 3));
    EXPECT_FALSE(read.colors().getBool(0));

    DI2Polygons untouched;
    palette3(untouched);
    // Only the tail is missing, so whatever restore manages to read before it fails must not have
    // been applied.
    QDataStream in(bytes.left(bytes.size() - 3));
    EXPECT_THROW(untouched.restore(in), kavoro::Exception);
    // The source culls back faces and has entry 0 off, both unlike the defaults, so a partly
    // applied restore would show here.
    EXPECT_EQ(untouched.polygonAttribute(), AttPolygons());
    EXPECT_TRUE(untouched.colors().getBool(0));
}

}  // namespace di2polygons_test
