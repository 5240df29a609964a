// Seam properties: which nodes a seam marks (checked node by node against the seam's shape
// worked out by hand), what the marks carry, and the initial spring forces of a stressed
// seam (checked against the closed form for an isotropic stress).

#include "buildfixture.h"

#include "driver/materialtable.h"
#include "lattice/insitustress.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace seamproperties_test {

using buildtest::BuiltModel;
using kavoro::DVect;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::Seam;
using voduzavavedur::SeamDXF;
using voduzavavedur::SpringML;

constexpr std::uint64_t kSeamFlag = std::uint64_t(1) << 29;
constexpr std::uint64_t kCarter = std::uint64_t(1) << 25;
constexpr std::uint32_t kSeamStress = 0x1000;
constexpr double kDeg = std::numbers::pi / 180.0;

MaterialRecord material(const char* name, double bulk, double shear) {
    MaterialRecord m;
    m.name = name;
    m.youngsModulus = bulk;
    m.shearModulus = shear;
    return m;
}

// The twelve triangles of the faces of the box [lo, hi].
void addBox(voduzavavedur::SurfaceSet& surface, const DVect& lo, const DVect& hi) {
    auto c = [&](int i) { return DVect(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z()); };
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads) {
        surface.addFace(c(q[0]), c(q[1]), c(q[2]));
        surface.addFace(c(q[0]), c(q[2]), c(q[3]));
    }
}

class SeamProperties : public BuiltModel {
protected:
    void SetUp() override {
        BuiltModel::SetUp();
        g.setMaterials({material("rock", 2e10, 1.2e10), material("coal", 5e9, 2e9)});
    }

    // The seam pass as the model build runs it: the lattice's springs and nodes in the model box.
    void assignSeams() {
        voduzavavedur::Lattice::assignSeamProperties(
            g, model, &lattice->getSprings(), nullptr, lattice->getNodes(),
            kavoro::DCube(g.values().modelBoxMin, g.values().modelBoxMax), nullptr);
    }

    Seam* addSeam(int type, const DVect& origin, double thickness, const char* materialName) {
        auto* seam = new Seam;
        seam->setSeamType(type);
        seam->setOrigin(origin);
        seam->setThickness(thickness);
        seam->setMaterial(materialName);
        model.seams.push_back(seam);
        return seam;
    }

    // Checks every node: marked by seam layer with the coal material exactly when inside.
    template <class Inside>
    void expectMarked(Inside inside, std::int32_t layer) {
        int marked = 0;
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            const Node& nd = node(i);
            const bool in = inside(nd.position());
            EXPECT_EQ(nd.hasFlag(kSeamFlag), in) << "node " << i;
            if (in) {
                EXPECT_EQ(nd.storedLayerValue(), layer);
                EXPECT_EQ(nd.materialIndex(), 1);
                ++marked;
            } else {
                EXPECT_EQ(nd.storedLayerValue(), -1);
                EXPECT_EQ(nd.materialIndex(), 0);
            }
        }
        EXPECT_GT(marked, 20);
    }
};

TEST_F(SeamProperties, DippingLayerMarksTheNodesOfItsBand) {
    build(0.1, 1.2, 1.2, 1.2, false);
    Seam* seam = addSeam(Seam::InfinitePlane, DVect(-0.6, 0.0, -0.6), 0.3, "coal");
    seam->setDip(30.0);
    seam->setDipDirection(45.0);
    seam->setCarterLeakoffActive(true);
    assignSeams();
    const DVect m(std::sin(30 * kDeg) * std::sin(45 * kDeg), std::sin(30 * kDeg) * std::cos(45 * kDeg),
                  std::cos(30 * kDeg));
    expectMarked([&](const DVect& p) { return std::abs((p - DVect(-0.6, 0.0, -0.6)).dot(m)) < 0.15; }, 0);
    for (std::int64_t i = 0; i < nodeCount(); ++i) EXPECT_EQ(node(i).hasFlag(kCarter), node(i).hasFlag(kSeamFlag));
}

TEST_F(SeamProperties, BoundedBoxMarksItsNodesFacesIncluded) {
    build(0.1, 1.2, 1.2, 1.2, false);
    // Strike along x, horizontal dip line along y from the centre, thickness along z.
    Seam* seam = addSeam(Seam::ClosedVolume, DVect(-0.5, -0.3, -0.7), 0.2, "coal");
    seam->setShape(Seam::Rectangular);
    seam->setLength(0.6);
    seam->setWidth(0.5);
    assignSeams();
    expectMarked(
        [](const DVect& p) {
            return p.x() >= -0.8 && p.x() <= -0.2 && p.y() >= -0.3 && p.y() <= 0.2 && p.z() >= -0.8 && p.z() <= -0.6;
        },
        0);
}

TEST_F(SeamProperties, OverlappingSeamsLeaveTheLaterMarks) {
    build(0.1, 1.2, 1.2, 1.2, false);
    g.setMaterials({material("rock", 2e10, 1.2e10), material("coal", 5e9, 2e9), material("salt", 1e9, 5e8)});
    addSeam(Seam::InfinitePlane, DVect(0.0, 0.0, -0.5), 0.4, "coal");
    addSeam(Seam::InfinitePlane, DVect(0.0, 0.0, -0.7), 0.4, "salt");
    assignSeams();
    for (std::int64_t i = 0; i < nodeCount(); ++i) {
        const double z = node(i).position().z();
        const bool first = std::abs(z + 0.5) < 0.2;
        const bool second = std::abs(z + 0.7) < 0.2;
        EXPECT_EQ(node(i).hasFlag(kSeamFlag), first || second);
        if (second) {
            EXPECT_EQ(node(i).materialIndex(), 2);
            EXPECT_EQ(node(i).storedLayerValue(), 1);
        } else if (first) {
            EXPECT_EQ(node(i).materialIndex(), 1);
            EXPECT_EQ(node(i).storedLayerValue(), 0);
        }
    }
}

TEST_F(SeamProperties, ExcavationsAndUnknownMaterials) {
    build(0.1, 0.6, 0.6, 0.6, false);
    // An excavation marks nothing and its material is never looked up.
    Seam* excavation = addSeam(Seam::Excavation, DVect(-0.3, 0.0, -0.3), 1.0, "no such rock");
    excavation->setStressActive(true);
    assignSeams();
    for (std::int64_t i = 0; i < nodeCount(); ++i) EXPECT_FALSE(node(i).hasFlag(kSeamFlag));

    // A bounded seam with an unknown material fails even when it lies outside the model.
    Seam* far = addSeam(Seam::ClosedVolume, DVect(50.0, 50.0, 50.0), 0.1, "no such rock");
    far->setLength(0.1);
    far->setWidth(0.1);
    try {
        assignSeams();
        ADD_FAILURE() << "accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown seam property name"));
    }
}

TEST_F(SeamProperties, DxfSeamMarksWhatItsTrianglesEnclose) {
    build(0.1, 1.2, 1.2, 1.2, false);
    struct Row {
        const char* name;
        DVect lo, hi;
    };
    // The first box holds the model box, so every node counts without a test; the last lies
    // beyond it; the middle one cuts a cube out of it.
    const Row rows[] = {{"covering", DVect(-2, -2, -2), DVect(1, 1, 1)},
                        {"inside", DVect(-0.9, -0.35, -0.85), DVect(-0.45, 0.25, -0.3)},
                        {"outside", DVect(5, 5, 5), DVect(6, 6, 6)}};
    for (const Row& row : rows) {
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            lattice->getNodes()[i]->setFlags(0);
            lattice->getNodes()[i]->setStoredLayerValue(-1);
            lattice->getNodes()[i]->setMaterialIndex(0);
        }
        for (Seam* s : model.seams) delete s;
        model.seams.clear();
        auto* seam = new SeamDXF;
        seam->setMaterial("coal");
        seam->setUsesGlobalCoordinate(false);
        addBox(seam->surface, row.lo, row.hi);
        model.seams.push_back(seam);
        assignSeams();
        int marked = 0;
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            const DVect& p = node(i).position();
            bool in = true;
            for (int a = 0; a < 3; ++a) in = in && p[a] > row.lo[a] && p[a] < row.hi[a];
            EXPECT_EQ(node(i).hasFlag(kSeamFlag), in) << row.name << " node " << i;
            marked += in ? 1 : 0;
        }
        if (row.name[0] == 'c') {
            EXPECT_EQ(marked, nodeCount());
        } else if (row.name[0] == 'o') {
            EXPECT_EQ(marked, 0);
        } else {
            EXPECT_GT(marked, 20);
        }
    }
}

TEST_F(SeamProperties, StressedSeamLoadsTheSpringsThatTouchIt) {
    // 8 MPa, and with a gradient of 0.5 MPa/m growing below the seam's centre.
    const double gradients[] = {0.0, 0.5};
    for (bool calibration : {false, true})
        for (double gradient : gradients) {
            SCOPED_TRACE(testing::Message() << (calibration ? "calibration run" : "ordinary run") << ", gradient "
                                            << gradient);
            for (Seam* old : model.seams) delete old;
            model.seams.clear();
            build(0.1, 0.8, 0.8, 0.8);
            model.calibrationMode = calibration;
            Seam* seam = addSeam(Seam::InfinitePlane, DVect(0.0, 0.0, -0.4), 0.2, "coal");
            seam->setStressActive(true);
            // Equal principal stresses and gradients in three orthogonal directions: an
            // isotropic stress at every depth.
            seam->setStresses(DVect(8.0, 0.0, 0.0), DVect(8.0, 90.0, 0.0), DVect(8.0, 0.0, 90.0));
            seam->setGradients(DVect(gradient, gradient, gradient));
            assignSeams();

            // The seam's stresses act from the middle of the nodes it holds.
            double low = 1e300, high = -1e300;
            for (std::int64_t i = 0; i < nodeCount(); ++i) {
                if (node(i).storedLayerValue() != 0) continue;
                low = std::min(low, node(i).position().z());
                high = std::max(high, node(i).position().z());
            }
            const double centre = 0.5 * (low + high);
            // Coal: K = 5 GPa, G = 2 GPa.  For s I the normal strain term is s (1 - 2 nu) and
            // the stiffness factor 1 / (3 (1 - 2 nu)), so the force is -kc h L (100/91) s / 3
            // along the spring, whatever nu is.
            const double kc = g.values().latticeConstants[5];
            int loaded = 0;
            double deepest = 0.0;
            for (const SpringML* spring : lattice->getSprings()) {
                const Node& a = node(spring->end1());
                const Node& b = node(spring->end2());
                const bool touches = a.storedLayerValue() == 0 || b.storedLayerValue() == 0;
                if (!touches || calibration) {
                    EXPECT_FALSE(spring->hasFlag(kSeamStress));
                    EXPECT_EQ(spring->force().mag(), 0.0);
                    continue;
                }
                EXPECT_TRUE(spring->hasFlag(kSeamStress));
                // Springs with one end in the rock take the mean of both materials.
                if (a.storedLayerValue() != b.storedLayerValue()) continue;
                const double depth = centre - 0.5 * (a.position().z() + b.position().z());
                const double s = 8e6 + gradient * 1e6 * depth;
                const DVect d = a.position() - b.position();
                const DVect expected = d / d.mag() * (-kc * 0.1 * d.mag() * (100.0 / 91.0) * s / 3.0);
                EXPECT_NEAR((spring->force() - expected).mag(), 0.0, 1e-9 * expected.mag());
                deepest = std::max(deepest, std::abs(depth));
                ++loaded;
            }
            if (!calibration) {
                EXPECT_GT(loaded, 50);
                // Springs away from the centre see the gradient.
                EXPECT_GT(deepest, 0.05);
            }
        }
}

}  // namespace seamproperties_test
