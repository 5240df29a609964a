// brickgen: writes a node brick file.
//
//   brickgen [output [seed [count]]]
//
// output defaults to "pbrick.bin" in the current folder; seed and count default to the
// values of the committed brick (resources/lattice/pbrick.bin), so running
//   brickgen resources/lattice/pbrick.bin
// from the source root regenerates it byte for byte on the same platform.  Prints the measured
// properties of the packing.
//
// The packing (detailed in brickpacking.cpp and README.md): radii spread evenly over a ratio
// of 1.1, centres uniform random; soft spheres relaxed by energy minimisation while their
// common scale is searched for the point where the packing barely jams (solid fraction near
// 0.64); radii then shrunk by the largest overlap, loose spheres moved into contact with their
// nearest neighbour, and any sphere still apart from it tied to it and the packing relaxed
// again, until every nearest centre lies within 1.33 % of touching.

#include "brickpacking.h"

#include "ostrel005_64/exception.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

bool parseUnsigned(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && text[0] != '-';
}

// Mean number of other nodes whose centre lies within reach of a node's centre.
double meanNeighbours(const std::vector<voduzavavedur::brickgen::Sphere>& s, double side, double reach) {
    long long count = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = i + 1; j < s.size(); ++j) {
            kavoro::DVect d = s[j].centre - s[i].centre;
            for (int a = 0; a < 3; ++a) d[a] -= side * std::round(d[a] / side);
            if (d.mag2() < reach * reach) count += 2;
        }
    return double(count) / double(s.size());
}

} // namespace

int main(int argc, char** argv) {
    using namespace voduzavavedur;
    brickgen::PackingOptions options;
    QString output = QStringLiteral("pbrick.bin");
    unsigned long long value = 0;
    if (argc > 4 || (argc > 1 && (QString::fromLocal8Bit(argv[1]) == "-h" || QString::fromLocal8Bit(argv[1]) == "--help"))) {
        std::fprintf(stderr, "usage: %s [output [seed [count]]]\n", argv[0]);
        return 2;
    }
    if (argc > 1) output = QString::fromLocal8Bit(argv[1]);
    if (argc > 2) {
        if (!parseUnsigned(argv[2], value)) {
            std::fprintf(stderr, "brickgen: the seed must be a non-negative integer, not \"%s\"\n", argv[2]);
            return 2;
        }
        options.seed = value;
    }
    if (argc > 3) {
        if (!parseUnsigned(argv[3], value) || value > 1000000) {
            std::fprintf(stderr, "brickgen: the count must be an integer up to 1000000, not \"%s\"\n", argv[3]);
            return 2;
        }
        options.count = int(value);
    }
    try {
        brickgen::PackingReport report;
        const auto spheres = brickgen::generatePacking(options, &report);
        const Pbrick brick = brickgen::makeBrick(spheres, options.side);
        brick.save(output);
        const double perNode = brick.volumePerNode();
        std::printf("wrote %s: %d records, %d nodes inside the box, %d images\n", qPrintable(output), brick.numb(),
                    brick.inBoxCount(), brick.numb() - brick.inBoxCount());
        std::printf("radii %.5f to %.5f (ratio %.4f), solid fraction %.4f\n", report.minRadius, report.maxRadius,
                    report.maxRadius / report.minRadius, report.solidFraction);
        std::printf("nearest centre over radius sum: %.6f to %.6f, mean %.6f\n", report.minNearestRatio,
                    report.maxNearestRatio, report.meanNearestRatio);
        std::printf("volume per node %.6f, cube root %.4f, mean neighbours within 1.2874 times it %.2f\n", perNode,
                    std::cbrt(perNode), meanNeighbours(spheres, options.side, 1.2874 * std::cbrt(perNode)));
        std::printf("jamming search: %d minimisations; %d loose spheres moved into contact\n", report.minimisations,
                    report.movedLoose);
    } catch (const kavoro::Exception& e) {
        std::fprintf(stderr, "brickgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
