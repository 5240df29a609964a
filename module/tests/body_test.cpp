// Bodies: their identity among the model objects, their neutral answers, and their archive.

#include "core/body.h"
#include "skev/skevproxy.h"

#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cfloat>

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
