// The layer label of a position, which the event and joint-set listings give, names the seam the
// lattice built there: seams given in global coordinates, in a model with a reference point and
// an azimuth, are tested where the lattice puts them.

#include "kerneltesting.h"

#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <gtest/gtest.h>

namespace layerlabels_run_test {

using kavoro::DVect;
using voduzavavedur::Seam;

TEST(LayerLabelsRun, APositionIsLabelledWithTheSeamTheLatticeBuiltThere) {
    kerneltest::LoadedDataset data("smallcube.xml");
    ASSERT_TRUE(data.loaded);
    voduzavavedur::Kernel& k = data.k;
    voduzavavedur::ModelData& model = data.model;
    // The model's origin lies at (100, 200, 10) in the world, its axes turned by 30 degrees.
    model.referencePoint = DVect(100, 200, 10);
    model.azimuth = 30.0;
    // A dipping slab through the model point (-2.5, 1, -2.5), and a box around (-1.5, -1, -3.5),
    // both given in world coordinates.
    auto* slab = new Seam;
    slab->setSeamType(Seam::InfinitePlane);
    slab->setUsesGlobalCoordinate(true);
    slab->setMaterial(model.material);
    slab->setOrigin(DVect(97.5, 201, 7.5));
    slab->setDip(40.0);
    slab->setDipDirection(70.0);
    slab->setThickness(1.2);
    auto* box = new Seam;
    box->setSeamType(Seam::ClosedVolume);
    box->setShape(Seam::Rectangular);
    box->setUsesGlobalCoordinate(true);
    box->setMaterial(model.material);
    box->setOrigin(DVect(98.5, 199, 6.5));
    box->setDip(20.0);
    box->setDipDirection(150.0);
    box->setLength(2.0);
    box->setWidth(1.5);
    box->setThickness(1.0);
    model.seams = {slab, box};
    ASSERT_EQ(k.run(&model, false, 0.0, true, false, false, false, false, false, {}), "");
    const voduzavavedur::ILattice* lattice = k.getGlobal()->L();
    ASSERT_NE(lattice, nullptr);
    int inSeams = 0, differing = 0;
    for (int i = 0; i < lattice->getNodeCount(); ++i) {
        const voduzavavedur::INode* node = lattice->getNode(i);
        if (node == nullptr) continue;
        const QString built = k.getLayer(node, true);
        if (built != QStringLiteral("\"Main Rock\"")) ++inSeams;
        if (k.getLayer(node->getPosition(false), true) != built) ++differing;
    }
    EXPECT_GT(inSeams, 20) << "the seams hold no nodes";
    EXPECT_EQ(differing, 0) << "of " << lattice->getNodeCount() << " nodes, " << inSeams << " in the seams";
}

}  // namespace layerlabels_run_test
