#pragma once
// A small cube model built the way initialisation builds it, up to the lattice springs: model
// box with its rollers and domain regions, node array from the shipped brick, distance
// springs.  Shared by the tests of the lattice-build passes that follow.

#include "driver/global.h"
#include "facadetesting.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace buildtest {

// Spacing of the shipped brick's nodes in brick units: replicas are scaled by resolution / it.
inline constexpr double kBrickSpacing = 0.2;
// Default lattice constant 14, the neighbour distance per node spacing.
inline constexpr double kNeighbourFactor = 1.2874;

inline const voduzavavedur::Pbrick& shippedBrick() {
    static const voduzavavedur::Pbrick brick = [] {
        voduzavavedur::Pbrick b;
        b.load(QStringLiteral("/nonexistent-folder"));
        return b;
    }();
    return brick;
}

class BuiltModel : public ::testing::Test {
protected:
    void SetUp() override { facadetest::facade().setCanceled(false); }

    // A cube model of length, height and width (m) at node spacing h (m): the model box runs
    // over x in [-length, 0], y in [-width/2, width/2], z in [-height, 0].  With springs the
    // distance springs are made too.
    void build(double h, double length, double height, double width, bool springs = true) {
        model.modelType = voduzavavedur::ModelData::CubeModel;
        model.length = length;
        model.height = height;
        model.width = width;
        model.modelResolution = h * 100.0;
        model.useVoronoi = false;
        model.calibrationMode = g.values().calibrationMode;
        g.values().useVoronoi = false;
        g.setResolution(h);
        g.setUpModelBox(&model, domains);
        lattice = g.createLattice();
        lattice->setBrick(shippedBrick());
        const auto& v = g.values();
        const kavoro::DVect replica = (shippedBrick().boxMax() - shippedBrick().boxMin()) * (h / kBrickSpacing);
        lattice->nodeBucket().setUp(h * h * h, v.latticeBoxMin - replica, v.latticeBoxMax + replica * 2.0);
        lattice->makeLatticeArray(g, 0, h / kBrickSpacing);
        arrayNodes = lattice->getNodes().size();
        if (springs) lattice->addLatticeSprings(g, model);
    }

    const voduzavavedur::Node& node(std::int64_t i) const { return *lattice->getNodes()[i]; }
    std::int64_t nodeCount() const { return lattice->getNodes().size(); }

    kavoro::RecordingOutput out;
    voduzavavedur::Global g{&out};
    voduzavavedur::ModelData model;
    std::vector<voduzavavedur::ResolutionSpecification> domains;
    voduzavavedur::Lattice* lattice = nullptr;
    std::int64_t arrayNodes = 0;
};

} // namespace buildtest
