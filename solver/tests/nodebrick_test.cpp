/*
 * Checks a periodic brick of spheres three ways: the physical quality of the packing, the rule for
 * tiling it, and the reading of its binary form. The packing tests load a brick and pass it to one
 * brute-force function, which recomputes radii, density, contacts and flags from the records
 * alone, so that the loader's own results are not used to judge themselves. Helpers read and write
 * raw bytes and build a three-record brick that the malformed-input cases damage at fixed offsets.
 * The loading tests rely on an empty temporary folder to reach the built-in brick, and check that
 * a failed load leaves the earlier brick in place.
 */
#include "lattice-build/nodebrick.h"

#include "brickpacking.h"
#include "lattice-build/bucketgrid.h"
#include "ostrel005_64/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace nodebrick_test {

using kavoro::DVect;
using kavoro::IVect;
using voduzavavedur::Pbrick;
using voduzavavedur::PbrickRecord;

// The contact guarantee the generator documents: nearest centre within this range of the
// radius sum, and no pair closer than its lower end.
constexpr double kMinRatio = 1.0 - voduzavavedur::brickgen::kOverlapTolerance;
constexpr double kMaxRatio = 1.0 + voduzavavedur::brickgen::kGapTolerance;

// Properties of a brick measured directly from its records, by brute force.
struct Measured {
    // Counts records that are not images, so a sphere cut by a face is still counted once.
    int inBox = 0;
    double minRadius = 0, maxRadius = 0, meanRadius = 0;
    double solidFraction = 0;
    // Both ratios are 1 at exact contact, below 1 for overlap and above 1 for a gap. They stay 0
    // when the brick has fewer than two nodes.
    double minPairRatio = 0;  // smallest centre distance over radius sum of any pair
    double minNearestRatio = 0, maxNearestRatio = 0;
    double meanContacts = 0;          // neighbours within kMaxRatio of touching, per node
    double evennessOfRadii = 0;       // largest gap between the radius distribution and a uniform one
    std::vector<std::string> faults;  // image and flag disagreements
};

// Minimum-image vector: each component is reduced to at most half a period. With a period of 2.5,
// a component of 2.3 gives round(0.92) = 1 and becomes -0.2, the shorter way through the face.
DVect periodic(DVect d, const DVect& period) {
    for (int a = 0; a < 3; ++a) d[a] -= period[a] * std::round(d[a] / period[a]);
    return d;
}

// Splits the records into nodes and images, measures the packing on the nodes with periodic
// distances, then checks the images against the nodes. Disagreements are collected as text instead
// of failing here, so the calling test decides what to expect.
Measured measure(const Pbrick& brick) {
    Measured m;
    const DVect lo = brick.boxMin(), hi = brick.boxMax(), period = hi - lo;
    std::vector<PbrickRecord> nodes, images;
    for (const PbrickRecord& r : brick.records()) {
        // Flags 0 mark an inner node and bit 1 a node that crosses a face. An image has other bits
        // but not bit 1: flags 19 are a node, flags 2 an image.
        const bool image = r.flags != 0 && (r.flags & 1) == 0;
        (image ? images : nodes).push_back(r);
    }
    m.inBox = int(nodes.size());
    // Pair statistics need two nodes. Returning here also skips the flag and image checks, so
    // callers must check inBox as well as faults.
    if (nodes.size() < 2) return m;

    std::vector<double> radii;
    double volume = 0.0;
    for (const PbrickRecord& r : nodes) {
        radii.push_back(r.radius);
        volume += 4.0 / 3.0 * std::numbers::pi * std::pow(r.radius, 3);
    }
    // The order matters twice: the ends give the extreme radii, and the index below serves as the
    // rank in the distribution.
    std::sort(radii.begin(), radii.end());
    m.minRadius = radii.front();
    m.maxRadius = radii.back();
    for (double r : radii) m.meanRadius += r / double(radii.size());
    // Only in-box nodes add volume. What a sphere loses through one face comes back through the
    // opposite one, so adding the images would count it again.
    m.solidFraction = volume / (period.x() * period.y() * period.z());
    for (std::size_t n = 0; n < radii.size(); ++n) {
        const double uniform = (radii[n] - m.minRadius) / (m.maxRadius - m.minRadius);
        // Compares each radius, scaled to 0..1, with the middle of its rank interval. Four evenly
        // spaced radii give 0, 1/3, 2/3, 1 against 0.125, 0.375, 0.625, 0.875, so the result is
        // 0.125; for large counts an even spread tends to 0.
        m.evennessOfRadii = std::max(m.evennessOfRadii, std::abs(uniform - (n + 0.5) / double(radii.size())));
    }

    m.minPairRatio = m.minNearestRatio = std::numeric_limits<double>::infinity();
    long long contacts = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        double nearest2 = std::numeric_limits<double>::infinity();
        double nearestRatio = 0.0;
        // Runs over all other nodes and not just later ones, since node i needs its own nearest
        // neighbour. A touching pair is therefore counted from both ends, which is what a mean per
        // node requires.
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            if (j == i) continue;
            const double d2 = periodic(nodes[j].centre() - nodes[i].centre(), period).mag2();
            const double ratio = std::sqrt(d2) / (nodes[i].radius + nodes[j].radius);
            m.minPairRatio = std::min(m.minPairRatio, ratio);
            if (ratio <= kMaxRatio) ++contacts;
            // Nearest means the smallest centre distance, not the smallest ratio; with unequal
            // radii the two can pick different neighbours.
            if (d2 < nearest2) {
                nearest2 = d2;
                nearestRatio = ratio;
            }
        }
        m.minNearestRatio = std::min(m.minNearestRatio, nearestRatio);
        m.maxNearestRatio = std::max(m.maxNearestRatio, nearestRatio);
    }
    m.meanContacts = double(contacts) / double(nodes.size());

    // Flags of in-box nodes follow from their position; images are counted per node.
    std::vector<int> imageCount(nodes.size(), 0);
    std::vector<int> crossing(nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const PbrickRecord& r = nodes[i];
        int expected = 0;
        for (int a = 0; a < 3; ++a)
            if (std::min(r.centre()[a] - lo[a], hi[a] - r.centre()[a]) < r.radius) expected |= 2 << a;
        // Saved before the other bits are added, so that it holds axis bits only (2, 4, 8) and can
        // be masked and counted further down.
        crossing[i] = expected;
        // A crossing node also gets bit 1 and a sign bit for each positive coordinate, crossed or
        // not. In the box [-1, 1]^3, centre (0.9, 0.3, 0) with radius 0.2 gives 2 + 1 + 16 + 32 =
        // 51. Comparing with 0 takes the box to be centred on the origin.
        if (expected != 0) {
            expected |= 1;
            for (int a = 0; a < 3; ++a)
                if (r.centre()[a] > 0.0) expected |= 16 << a;
        }
        if (r.flags != expected)
            m.faults.push_back("node " + std::to_string(i) + " has flags " + std::to_string(r.flags) + ", expected " +
                               std::to_string(expected));
    }
    // Every image is an in-box node shifted by one period along exactly the axes it names,
    // towards the far side, and lies outside the box by less than its radius.
    for (std::size_t n = 0; n < images.size(); ++n) {
        const PbrickRecord& im = images[n];
        const std::string which = "image " + std::to_string(n);
        // Moves the centre back into the box and notes the axes used. With the box [-1, 1]^3, an
        // image at x = -1.1 returns to 0.9 and sets bit 2.
        DVect source = im.centre();
        int shifted = 0;
        for (int a = 0; a < 3; ++a) {
            if (source[a] < lo[a]) {
                source[a] += period[a];
                shifted |= 2 << a;
            } else if (source[a] > hi[a]) {
                source[a] -= period[a];
                shifted |= 2 << a;
            }
        }
        // The sign bits come from the image's own centre, not its node's: the node at 0.9 carries
        // 16, its image at -1.1 does not.
        int expected = shifted;
        for (int a = 0; a < 3; ++a)
            if (im.centre()[a] > 0.0) expected |= 16 << a;
        if (im.flags != expected)
            m.faults.push_back(which + " has flags " + std::to_string(im.flags) + ", expected " + std::to_string(expected));
        // The node count stands for "no match". Centres are compared with a tolerance because
        // shifting by a period rounds, while radii must be equal to the last bit.
        std::size_t match = nodes.size();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if ((nodes[i].centre() - source).mag() < 1e-12 && nodes[i].radius == im.radius) match = i;
        if (match == nodes.size()) {
            m.faults.push_back(which + " copies no in-box node");
            continue;
        }
        if ((shifted & ~crossing[match]) != 0) m.faults.push_back(which + " lies along an axis its node does not cross");
        ++imageCount[match];
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A node crossing k axes needs one image for each non-empty choice of them, 2^k - 1: one
        // at a face, three at an edge, seven at a corner.
        const int k = std::popcount(unsigned(crossing[i]));
        if (imageCount[i] != (1 << k) - 1)
            m.faults.push_back("node " + std::to_string(i) + " has " + std::to_string(imageCount[i]) + " images for " +
                               std::to_string(k) + " crossed axes");
    }
    return m;
}

// A file that cannot be opened reads as empty, which the size and content comparisons in the tests
// then reject.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the whole array was written. The file closes when the function returns, so a caller
// can load it at once.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A node at the centre, a node crossing the upper x face and its image: box [-1, 1]^3.
QByteArray smallBrickBytes() {
    // The result is 56 + 3 * 48 = 200 bytes. The malformed cases depend on the record order: inner
    // node, crossing node, image.
    std::vector<PbrickRecord> records(3);
    records[0].radius = 0.3;
    records[1].flags = 1 | 2 | 16;
    records[1].x = 0.9;
    records[1].radius = 0.2;
    records[2].flags = 2;
    records[2].x = -1.1;
    records[2].radius = 0.2;
    Pbrick brick;
    brick.assign(DVect(-1.0), DVect(1.0), records);
    return brick.toBytes();
}

TEST(NodeBrick, BuiltInBrickIsADensePeriodicPackingOfTouchingSpheres) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    Pbrick brick;
    const double perNode = brick.load(empty.path());

    // Reads the resource directly, so that equal bytes below show that loading and writing back
    // lose nothing.
    const QByteArray raw = readAll(QString::fromLatin1(Pbrick::kResourcePath));
    ASSERT_EQ(raw.size(), 56 + 48 * brick.numb());
    EXPECT_EQ(brick.toBytes(), raw);
    EXPECT_EQ(brick.boxMin(), DVect(-1.25));
    EXPECT_EQ(brick.boxMax(), DVect(1.25));

    const Measured m = measure(brick);
    EXPECT_NEAR(m.inBox, 2424, 24);
    // 15.625 is the box volume 2.5^3. The divisor is the number of in-box nodes, without images,
    // although numb() counts both.
    EXPECT_DOUBLE_EQ(perNode, 15.625 / m.inBox);
    EXPECT_GE(m.maxRadius / m.minRadius, 1.09);
    EXPECT_LE(m.maxRadius / m.minRadius, 1.1 + 1e-12);
    EXPECT_LT(m.evennessOfRadii, 0.03) << "radii are not spread evenly";
    EXPECT_NEAR(m.meanRadius, 0.1, 0.002);
    EXPECT_NEAR(m.solidFraction, 0.64, 0.005);
    EXPECT_GE(m.minPairRatio, kMinRatio) << "two spheres overlap";
    EXPECT_GE(m.minNearestRatio, kMinRatio);
    EXPECT_LE(m.maxNearestRatio, kMaxRatio) << "a sphere does not touch its nearest neighbour";
    // A jammed packing holds each sphere by several contacts, not just one.
    EXPECT_GT(m.meanContacts, 4.0);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(m.faults.empty()) << m.faults.size() << " faults, first: " << m.faults.front();
}

TEST(NodeBrick, GeneratorGivesTheSameBytesForASeedAndMeetsTheContactGuarantee) {
    namespace gen = voduzavavedur::brickgen;
    gen::PackingOptions options;
    options.count = 150;
    options.seed = 17;
    const QByteArray first = gen::makeBrick(gen::generatePacking(options), options.side).toBytes();
    const QByteArray again = gen::makeBrick(gen::generatePacking(options), options.side).toBytes();
    EXPECT_EQ(first, again);
    options.seed = 18;
    EXPECT_NE(gen::makeBrick(gen::generatePacking(options), options.side).toBytes(), first);

    Pbrick brick;
    // Goes through the byte reader, so the measurements cover what a loaded brick holds, not just
    // the generator's output.
    brick.loadBytes(first, QStringLiteral("generated"));
    const Measured m = measure(brick);
    EXPECT_EQ(m.inBox, 150);
    EXPECT_GE(m.maxRadius / m.minRadius, 1.05);
    EXPECT_LE(m.maxRadius / m.minRadius, 1.1 + 1e-12);
    // Small periodic packings jam a little below large ones.
    EXPECT_NEAR(m.solidFraction, 0.63, 0.02);
    EXPECT_GE(m.minPairRatio, kMinRatio);
    EXPECT_LE(m.maxNearestRatio, kMaxRatio);
    EXPECT_TRUE(m.faults.empty()) << m.faults.size() << " faults, first: " << m.faults.front();
}

TEST(NodeBrick, ImagesAreUsedOnlyOnTheOuterFacesOfATiledBlock) {
    struct Case {
        const char* what;
        std::int32_t flags;
        IVect index, count;
        bool used;
    } const cases[] = {
        {"inner node", 0, {1, 1, 1}, {3, 3, 3}, true},
        {"crossing node", 1 | 2 | 16, {1, 1, 1}, {3, 3, 3}, true},
        {"lower x image in the first replica", 2, {0, 1, 2}, {3, 3, 3}, true},
        {"lower x image further in", 2, {1, 0, 0}, {3, 3, 3}, false},
        {"upper x image in the last replica", 2 | 16, {2, 0, 0}, {3, 3, 3}, true},
        {"upper x image in the first replica", 2 | 16, {0, 0, 0}, {3, 3, 3}, false},
        {"single replica takes both sides", 2, {0, 0, 0}, {1, 1, 1}, true},
        {"single replica takes both sides, upper", 2 | 16, {0, 0, 0}, {1, 1, 1}, true},
        {"corner image needs every axis on the face", 2 | 8 | 64, {0, 1, 1}, {2, 2, 2}, true},
        {"corner image refused when one axis is inside", 2 | 8 | 64, {1, 1, 1}, {2, 2, 2}, false},
        {"sign of an unshifted axis does not matter", 4 | 16, {1, 0, 1}, {2, 2, 2}, true},
    };
    // An image is used when each axis it is shifted along lies on the matching outer face. Flags 2
    // | 8 | 64 mean lower x and upper z: in a 2 x 2 x 2 block that needs index 0 in x and 1 in z,
    // while y is free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Pbrick::usedInReplica(c.flags, c.index, c.count), c.used);
    }

    // Tiled 2 x 2 x 2 by that rule, the built-in brick has no overlap anywhere: an image kept
    // inside the block would sit on a node of the neighbouring replica.
    QTemporaryDir empty;
    Pbrick brick;
    brick.load(empty.path());
    const DVect period = brick.boxMax() - brick.boxMin();
    struct Node {
        DVect p;
        double r;
    };
    std::vector<Node> nodes;
    int images = 0;
    const IVect count(2, 2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (const PbrickRecord& r : brick.records()) {
                    if (!Pbrick::usedInReplica(r.flags, {i, j, k}, count)) continue;
                    images += Pbrick::isImage(r.flags);
                    nodes.push_back({r.centre() + DVect(i * period.x(), j * period.y(), k * period.z()), r.radius});
                }
    // Without any image among the kept records, the overlap check below would say nothing about
    // the rule.
    EXPECT_GT(images, 0);
    voduzavavedur::NodeBucket bucket;
    // The second replica starts one period higher, so the block ends at boxMax + period. The
    // margin of 0.2 makes room for images, whose centres lie outside the block by less than their
    // radius of about 0.1.
    bucket.setUp(brick.volumePerNode(), brick.boxMin() - DVect(0.2), brick.boxMax() + period + DVect(0.2));
    for (std::size_t n = 0; n < nodes.size(); ++n) bucket.addItem(std::int32_t(n), nodes[n].p);
    std::vector<std::int32_t> near(1000);
    double worst = std::numeric_limits<double>::infinity();
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        // The reach of 0.25 exceeds the sum of any two radii: a mean near 0.1 and a spread of at
        // most 1.1 keep sums below 0.23.
        const int found = bucket.collectItemsInBox(nodes[n].p, 0.25, near.data(), int(near.size()));
        for (int f = 0; f < found; ++f) {
            if (std::size_t(near[f]) == n) continue;
            const Node& o = nodes[near[f]];
            // A plain distance, without periodic wrapping, because the tiled block has free outer
            // faces.
            worst = std::min(worst, (o.p - nodes[n].p).mag() / (o.r + nodes[n].r));
        }
    }
    EXPECT_GE(worst, kMinRatio);
}

TEST(NodeBrick, FileInTheFolderWinsAndEachLoadReplacesTheBrick) {
    QTemporaryDir withFile, empty;
    // One node with flags 0: the mean volume per node is the whole box (2 x 2 x 2).
    std::vector<PbrickRecord> one(1);
    one[0].radius = 0.5;
    Pbrick written;
    written.assign(DVect(-1.0), DVect(1.0), one);
    written.save(withFile.filePath(QStringLiteral("pbrick.bin")));
    EXPECT_EQ(readAll(withFile.filePath(QStringLiteral("pbrick.bin"))), written.toBytes());

    Pbrick brick;
    const double builtIn = brick.load(empty.path());
    const std::int32_t builtInRecords = brick.numb();
    EXPECT_EQ(brick.load(withFile.path()), 8.0);
    EXPECT_EQ(brick.numb(), 1);
    EXPECT_EQ(brick.toBytes(), written.toBytes());
    // Loading from the empty folder again must bring back the built-in values, with nothing left
    // over from the single-node brick.
    EXPECT_EQ(brick.load(empty.path()), builtIn);
    EXPECT_EQ(brick.numb(), builtInRecords);

    try {
        // Neither candidate exists, so the call has to throw; the check after the handler shows
        // that the brick loaded before survives.
        brick.loadFirstOf({empty.filePath(QStringLiteral("pbrick.bin")), QStringLiteral(":/lattice/none.bin")});
        FAIL() << "a brick was loaded from nowhere";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to open pbrick.bin file"));
    }
    EXPECT_EQ(brick.numb(), builtInRecords);
}

TEST(NodeBrick, MalformedReplacementIsRefusedAndTheLoadedBrickStays) {
    const QByteArray good = smallBrickBytes();
    // The offsets follow the layout: count at 0, lower corner at 8, upper corner at 32, records
    // from 56. Within a 48-byte record the flags are at 0, the centre at 8, 16 and 24 and the
    // radius at 32.
    auto setInt = [](QByteArray& b, int offset, std::int32_t v) { std::memcpy(b.data() + offset, &v, 4); };
    auto setDouble = [](QByteArray& b, int offset, double v) { std::memcpy(b.data() + offset, &v, 8); };
    const double nan = std::nan("");
    // Each case aims at one check, so the other fields stay valid. The image-only case, for
    // instance, lowers the count to 1 and keeps just the third record, so the size still agrees.
    // The huge count asks for about 103 billion bytes, more than a 32-bit size can hold.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* fault;  // part of the message
    } const cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, "fewer than its 56-byte header"},
        {"cut inside the header", [](QByteArray& b) { b.truncate(20); }, "fewer than its 56-byte header"},
        {"last record cut short", [](QByteArray& b) { b.chop(1); }, "announces 3 records"},
        {"a byte too many", [](QByteArray& b) { b.append('\0'); }, "announces 3 records"},
        {"count one too high", [&](QByteArray& b) { setInt(b, 0, 4); }, "announces 4 records"},
        {"negative count", [&](QByteArray& b) { setInt(b, 0, -1); }, "negative record count"},
        {"huge count", [&](QByteArray& b) { setInt(b, 0, 2147483647); }, "announces 2147483647 records"},
        {"radius not a number", [&](QByteArray& b) { setDouble(b, 56 + 32, nan); }, "record 0 has a radius"},
        {"negative radius", [&](QByteArray& b) { setDouble(b, 56 + 48 + 32, -0.2); }, "record 1 has a radius"},
        {"radius as large as the box", [&](QByteArray& b) { setDouble(b, 56 + 32, 1.0); }, "record 0 has a radius"},
        {"centre not a number", [&](QByteArray& b) { setDouble(b, 56 + 16, nan); }, "record 0 has a centre"},
        {"node outside the box", [&](QByteArray& b) { setDouble(b, 56 + 8, 1.5); }, "centre outside the box"},
        {"inverted box", [&](QByteArray& b) { setDouble(b, 8, 2.0); }, "its box"},
        {"box not finite", [&](QByteArray& b) { setDouble(b, 48, std::numeric_limits<double>::infinity()); }, "its box"},
        {"unknown flag bit", [&](QByteArray& b) { setInt(b, 56, 128); }, "unknown flag bits"},
        {"sign bit without an axis", [&](QByteArray& b) { setInt(b, 56, 16); }, "name no axis"},
        {"only an image", [&](QByteArray& b) { setInt(b, 0, 1); b = b.left(56) + b.mid(56 + 96, 48); }, "no node inside"},
    };
    QTemporaryDir empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a freshly loaded built-in brick, so a change made by one failed
        // load cannot hide in the next.
        Pbrick brick;
        brick.load(empty.path());
        const QByteArray before = brick.toBytes();

        QTemporaryDir folder;
        // QByteArray shares its data until written to; the non-const data() call in the setters
        // detaches the copy, so good stays intact for later cases.
        QByteArray bad = good;
        c.damage(bad);
        const QString path = folder.filePath(QStringLiteral("pbrick.bin"));
        ASSERT_TRUE(writeFile(path, bad));
        try {
            brick.load(folder.path());
            ADD_FAILURE() << "the damaged brick was accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.fault))) << e.what();
        }
        // Comparing the full bytes also catches a load that replaced only part of the brick before
        // it threw.
        EXPECT_EQ(brick.toBytes(), before);
    }
}

}  // namespace nodebrick_test
