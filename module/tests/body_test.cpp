// Bodies: their identity among the model objects, their neutral answers, and their archive.

#include "core/body.h"
#include "geometry/sphere.h"
#include "skev/skevproxy.h"

#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cfloat>
#include <cmath>

namespace {

using kavoro3d::Body;

class Block : public Body {
public:
    explicit Block(quint64 id = 0) : Body(id) {}
    QString getTypeName() const override { return QStringLiteral("Block"); }
    Body* clone() const override { return new Block(getID()); }
};

TEST(Body, APlainBodyAnswersEveryTestEmpty) {
    Block b(4);
    EXPECT_EQ(b.getType(), 5013851u);
    EXPECT_EQ(b.convertToType(Body::typeId), static_cast<kavoro::IThing*>(&b));
    EXPECT_EQ(b.convertToType(kavoro::ThingID::typeId), static_cast<kavoro::IThing*>(&b));
    EXPECT_EQ(b.convertToType(kavoro3d::IBody::typeId), static_cast<kavoro3d::IBody*>(&b));
    EXPECT_EQ(b.convertToType(kavoro3d::ThingData::type_), nullptr);
    const kavoro::Cube<double> e = b.getExtent();
    EXPECT_EQ(e.x1(), DBL_MAX);
    EXPECT_EQ(e.x2(), -DBL_MAX);
    const kavoro::Cube<double> box(0, 1, 0, 1, 0, 1);
    EXPECT_FALSE(b.isBoxIn(box, 1e-7));
    EXPECT_FALSE(b.intersectsBox(box, 1e-7));
    EXPECT_EQ(b.checkInOutSphere({0, 0, 0}, 1.0), kavoro3d::IBody::Unknown);
    EXPECT_EQ(b.getFirstPiece(), nullptr);
    EXPECT_EQ(b.equivalentSphereDiameter(), 0.0);
    EXPECT_FALSE(b.setAttribute(QStringLiteral("a"), 1));
    EXPECT_FALSE(b.getAttribute(QStringLiteral("a")).isValid());
}

TEST(Body, CopyTakesExtrasButKeepsTheIdAndTheArchiveCarriesThem) {
    kavoro3d::SkevProxy proxy;
    Block from(1), to(2);
    from.setExtra(0)->setInt(5);
    to.copy(&from);
    EXPECT_EQ(to.getID(), 2u);
    ASSERT_EQ(to.getExtraSize(), 1u);
    EXPECT_EQ(to.getExtra(0)->toInt(), 5);

    kavoro::StateArchive save;
    to.archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    Block back;
    back.archive(restore);
    EXPECT_EQ(back.getID(), 2u);
    ASSERT_EQ(back.getExtraSize(), 1u);
    EXPECT_EQ(back.getExtra(0)->toInt(), 5);
}

} // namespace

namespace {

// A ball of the given centre and radius as a body.
class Ballish : public Body {
public:
    Ballish(kavoro::DVect centre, double radius) : ball_(centre, radius) {}
    QString getTypeName() const override { return QStringLiteral("Ball"); }
    Body* clone() const override { return new Ballish(ball_.position(), ball_.radius()); }
    kavoro::Cube<double> getExtent() const override {
        const kavoro::DVect& c = ball_.position();
        const double r = ball_.radius();
        return {c.x() - r, c.x() + r, c.y() - r, c.y() + r, c.z() - r, c.z() + r};
    }
    bool isBoxIn(const kavoro::Cube<double>& box, const double& tol) const override { return ball_.boxIsIn(box, tol); }
    bool intersectsBox(const kavoro::Cube<double>& box, const double& tol) const override {
        return ball_.intersects(box, tol);
    }

private:
    kavoro3d::Sphere ball_;
};

// An axis-aligned box as a body.
class Brick : public Body {
public:
    explicit Brick(kavoro::Cube<double> box) : box_(box) {}
    QString getTypeName() const override { return QStringLiteral("Brick"); }
    Body* clone() const override { return new Brick(box_); }
    kavoro::Cube<double> getExtent() const override { return box_; }
    bool isBoxIn(const kavoro::Cube<double>& box, const double& tol) const override {
        for (int k = 0; k < 3; ++k)
            if (box[2 * k] < box_[2 * k] - tol || box[2 * k + 1] > box_[2 * k + 1] + tol) return false;
        return true;
    }
    bool intersectsBox(const kavoro::Cube<double>& box, const double& tol) const override {
        for (int k = 0; k < 3; ++k)
            if (box[2 * k] > box_[2 * k + 1] + tol || box[2 * k + 1] < box_[2 * k] - tol) return false;
        return true;
    }

private:
    kavoro::Cube<double> box_;
};

// The volume of a body inside a sphere against the volumes worked out by hand: a ball wholly
// inside (4/3 pi r^3), the lens of two unit balls a distance 1 apart (pi (4r + d)(2r - d)^2 / 12),
// the eighth of a sphere at a cube's corner, a cube wholly inside (its eight first cells
// count exactly, raised by 6 % with a tolerance above 1) and a sphere that misses the body.
TEST(Body, VolumeInSphereMatchesTheVolumesWorkedOutByHand) {
    const Ballish unit({0.0, 0.0, 0.0}, 1.0);
    const Brick cube({0.0, 1.0, 0.0, 1.0, 0.0, 1.0});
    struct Case {
        const char* what;
        const Body* body;
        kavoro3d::Sphere sphere;
        double tol, expected, within;
    } cases[] = {
        {"ball inside", &unit, kavoro3d::Sphere({0.5, 0.0, 0.0}, 10.0), 1e-3, 4.0 / 3.0 * M_PI, 0.01},
        {"lens", &unit, kavoro3d::Sphere({1.0, 0.0, 0.0}, 1.0), 1e-3, M_PI * 5.0 / 12.0, 0.01},
        {"corner", &cube, kavoro3d::Sphere({0.0, 0.0, 0.0}, 0.5), 1e-3, M_PI / 6.0 * 0.125, 0.01},
        {"cube inside", &cube, kavoro3d::Sphere({0.5, 0.5, 0.5}, 10.0), 0.5, 1.0, 1e-12},
        {"cube inside, raised", &cube, kavoro3d::Sphere({0.5, 0.5, 0.5}, 10.0), 2.0, 1.06, 1e-12},
        {"cube at 5 levels", &cube, kavoro3d::Sphere({0.5, 0.5, 0.5}, 10.0), 1.0, 1.0, 1e-12},
        {"missed", &cube, kavoro3d::Sphere({5.0, 5.0, 5.0}, 1.0), 1e-3, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const double v = c.body->calcVolumeInSphere(c.sphere, c.tol);
        EXPECT_NEAR(v, c.expected, c.within * std::max(c.expected, 1.0)) << c.what;
    }
    // Five levels only resolve the curved boundary coarsely; fifteen do better.
    const kavoro3d::Sphere lens({1.0, 0.0, 0.0}, 1.0);
    const double coarse = unit.calcVolumeInSphere(lens, 1.0), fine = unit.calcVolumeInSphere(lens, 1e-3);
    EXPECT_LT(std::fabs(fine - M_PI * 5.0 / 12.0), std::fabs(coarse - M_PI * 5.0 / 12.0));
}

} // namespace
