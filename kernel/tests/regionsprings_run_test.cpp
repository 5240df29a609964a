// A lattice joined by distance whose model has both a seam of its own resolution and a finer
// resolution domain, built from a dataset through the kernel: the nodes of both regions get
// their springs, the domain's away from the seam as much as the seam's.

#include "kerneltesting.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <gtest/gtest.h>

#include <vector>

namespace regionsprings_run_test {

using voduzavavedur::Global;
using voduzavavedur::Seam;

TEST(RegionSpringsRun, SeamAndFinerDomainNodesAreJoinedAlike) {
    kerneltest::LoadedDataset data("smallcube.xml");
    ASSERT_TRUE(data.loaded);
    voduzavavedur::Kernel& k = data.k;
    voduzavavedur::ModelData& model = data.model;
    model.useVoronoi = false;
    // The 5 m cube at 35 cm: a horizontal seam at z = -1 m and a finer horizontal domain at
    // z = -4 m, each 0.7 m thick at 20 cm.
    auto* seam = new Seam;
    seam->setSeamType(Seam::InfinitePlane);
    seam->setMaterial(model.material);
    seam->setOrigin(kavoro::DVect(-2.5, 0.0, -1.0));
    seam->setThickness(0.7);
    seam->setUsesDefaultResolution(false);
    seam->setResolution(20.0);
    model.seams.push_back(seam);
    voduzavavedur::ResolutionSpecification domain;
    domain.name = QStringLiteral("finer");
    domain.seamType = voduzavavedur::ResolutionSpecification::InfinitePlane;
    domain.originEast = -2.5;
    domain.originUp = -4.0;
    domain.thickness = 0.7;
    domain.localResolution = 20.0;
    model.resolutionSpecifications.push_back(domain);
    // The domains go with the run, as the program's run hands them over.
    ASSERT_EQ(k.run(&model, false, 0.0, true, false, false, false, false, false, model.resolutionSpecifications), "");
    ASSERT_NE(Global::instance, nullptr);
    const voduzavavedur::Lattice& lattice = *Global::instance->lattice();
    const auto& nodes = lattice.getNodes();
    std::vector<int> springs(static_cast<std::size_t>(nodes.size()), 0);
    for (const voduzavavedur::SpringML* s : lattice.getSprings()) {
        if (s == nullptr) continue;
        ++springs[static_cast<std::size_t>(s->getNode1Index())];
        ++springs[static_cast<std::size_t>(s->getNode2Index())];
    }
    // Region nodes by the layer the build gave them: the seam's index, or the domain's above
    // the base of the domains.
    int seamNodes = 0, domainNodes = 0, seamAlone = 0, domainAlone = 0;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const voduzavavedur::Node* node = nodes[static_cast<voduzavavedur::NodeArray::Position>(i)];
        if (node == nullptr) continue;
        const std::int32_t layer = node->storedLayerValue();
        const bool alone = springs[static_cast<std::size_t>(i)] == 0;
        if (layer >= voduzavavedur::Node::kSeamLayerBase) {
            ++domainNodes;
            if (alone) ++domainAlone;
        } else if (layer >= 0) {
            ++seamNodes;
            if (alone) ++seamAlone;
        }
    }
    EXPECT_GT(seamNodes, 100);
    EXPECT_GT(domainNodes, 100);
    EXPECT_EQ(seamAlone, 0) << "of " << seamNodes << " seam nodes";
    EXPECT_EQ(domainAlone, 0) << "of " << domainNodes << " domain nodes";
}

}  // namespace regionsprings_run_test
