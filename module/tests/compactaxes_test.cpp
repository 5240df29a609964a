// Compact axes: the dependent axis from the stored ones, conversion to and from full frames,
// and their archive of exactly the stored doubles.

#include "core/compactaxes.h"

#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>

namespace {

using kavoro::Axes3D;
using kavoro::CompactAxes2D;
using kavoro::CompactAxes3D;
using kavoro::DVect;
using kavoro::DVect2;

TEST(CompactAxes, TheDependentAxisFollowsFromTheStoredOnes) {
    struct Case2 {
        // The second axis is the first turned by a quarter, (x, y) to (-y, x), so (0, 1) gives
        // (-1, 0). The length carries over: (2, 0) gives (0, 2).
        DVect2 e1, e2;
    } cases2[] = {{{1.0, 0.0}, {0.0, 1.0}}, {{0.0, 1.0}, {-1.0, 0.0}}, {{2.0, 0.0}, {0.0, 2.0}}};
    for (const Case2& c : cases2) {
        const CompactAxes2D axes(c.e1);
        EXPECT_EQ(axes.e2(), c.e2);
        EXPECT_EQ(axes.getAxes2D().e2(), c.e2);
        const Axes3D full = axes.getAxes3D();
        EXPECT_EQ(full.e1(), DVect(c.e1.x(), c.e1.y(), 0.0));
        EXPECT_EQ(full.e2(), DVect(c.e2.x(), c.e2.y(), 0.0));
        // The third axis is a unit vector even where the stored axis has length 2.
        EXPECT_EQ(full.e3(), DVect(0.0, 0.0, 1.0));
    }
    EXPECT_EQ(CompactAxes2D().e2(), DVect2(0.0, 1.0));

    // The third axis is the cross product e1 x e2 without scaling: (2, 0, 0) and (0, 3, 0) give
    // (0, 0, 6).
    struct Case3 {
        DVect e1, e2, e3;
    } cases3[] = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
                  {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}},
                  {{2.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 0.0, 6.0}}};
    for (const Case3& c : cases3) {
        const CompactAxes3D axes(c.e1, c.e2);
        EXPECT_EQ(axes.e3(), c.e3);
        EXPECT_EQ(axes.getAxes().e3(), c.e3);
        EXPECT_EQ(axes.e1(), c.e1) << "stored as given, not normalised";
    }
    EXPECT_EQ(CompactAxes3D().e3(), DVect(0.0, 0.0, 1.0));
}

TEST(CompactAxes, AFullFrameConvertsToCompactAndBackWithoutItsOrigin) {
    Axes3D frame;
    frame.setOrientation(0.3, 1.1, 0.7);
    // A non-zero origin, so that its loss in the compact form shows as a zero origin afterwards.
    frame.setOrigin(DVect(5.0, 6.0, 7.0));
    kavoro::CAxes3D compact;
    compact = frame;
    const Axes3D back = compact.getAxes3D();
    EXPECT_EQ(back.getOrigin(), DVect());
    // The first two axes are stored and must come back bit for bit equal in value; the third is
    // computed again, so it is compared with a tolerance.
    EXPECT_EQ(back.e1(), frame.e1());
    EXPECT_EQ(back.e2(), frame.e2());
    EXPECT_NEAR((back.e3() - frame.e3()).mag(), 0.0, 1e-15);

    // Directions between global and local coordinates, the origin playing no part.
    const DVect global(1.0, -2.0, 0.5);
    const DVect local = compact.toLocal(global);
    // A local component is the dot product of the direction with the matching axis.
    EXPECT_NEAR(local.x(), global.dot(frame.e1()), 1e-15);
    EXPECT_NEAR(local.z(), global.dot(frame.e3()), 1e-15);
    EXPECT_NEAR((compact.toGlobal(local) - global).mag(), 0.0, 1e-14);
}

TEST(CompactAxes, TheArchiveMovesExactlyTheStoredDoubles) {
    auto payload = [](auto write) {
        kavoro::StateArchive archive;
        write(archive);
        return archive.bytes();
    };
    // The length of an archive with nothing in it is subtracted below, so that only the payload is
    // counted: 48 bytes for two vectors of three doubles, 16 for one of two.
    const QByteArray empty = payload([](kavoro::IArchive&) {});
    CompactAxes3D axes3(DVect(0.0, 0.6, 0.8), DVect(1.0, 0.0, 0.0));
    CompactAxes2D axes2(DVect2(0.6, 0.8));
    const QByteArray three = payload([&](kavoro::IArchive& a) { a & axes3; });
    const QByteArray two = payload([&](kavoro::IArchive& a) { a & axes2; });
    EXPECT_EQ(three.size() - empty.size(), 6 * 8);
    EXPECT_EQ(two.size() - empty.size(), 2 * 8);

    QBuffer buffer;
    // Both objects share one stream without a gap, so they must be read in the order they were
    // written; reading too much or too little for the first would spoil the second.
    buffer.setData(payload([&](kavoro::IArchive& a) { a & axes3 & axes2; }));
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    CompactAxes3D read3;
    CompactAxes2D read2;
    restore & read3 & read2;
    restore.remap();
    EXPECT_EQ(read3.e1(), axes3.e1());
    EXPECT_EQ(read3.e2(), axes3.e2());
    EXPECT_EQ(read2.e1(), axes2.e1());
}

} // namespace
