// The geometry command's own state: the containers its group form can address with their
// grammar documents, forgotten when a container goes, and its block in the model state.
#include "command/docmanagerbase.h"
#include "command/geometrycommand.h"
#include "geometry/geomset.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace geometrycommand_test {

using didodave::GeometryCommand;

class Documents : public kavoro3d::DocManagerBase {
public:
    void addDocument(const QString& name, const QStringList& lines, bool) override { documents[name] = lines; }
    std::map<QString, QStringList> documents;
};

QStringList defineLine(const char* name) { return {QStringLiteral("[DEFINE] (geometrygroup) = ") + name}; }

TEST(GeometryCommandContainers, AreNamedDocumentedAndForgottenWhenDestroyed) {
    Documents manager;
    auto zones = std::make_unique<kavoro3d::RangeList>();
    auto balls = std::make_unique<kavoro3d::RangeList>();
    {
        GeometryCommand command;
        EXPECT_EQ(GeometryCommand::instance(), &command);
        EXPECT_STREQ(command.metaObject()->className(), "didodave::GeometryCommand");
        EXPECT_EQ(command.qt_metacast("Slot"), static_cast<kavoro::Slot*>(&command));
        EXPECT_EQ(command.metaObject()->superClass(), &QObject::staticMetaObject);
        // Before the grammar is registered a container waits for it.
        command.registerContainer("Zones", zones.get());
        EXPECT_TRUE(manager.documents.empty());
        command.addDocumentation();
        EXPECT_EQ(manager.documents.count(":/module/doc/cmd_geometry.txt"), 1u);
        EXPECT_EQ(manager.documents["GeometryCommandGroupZones"], defineLine("Zones"));
        // Afterwards each registration is documented at once; a second name replaces the
        // first in the map, with a connection each, and both documents stay.
        command.registerContainer("Balls", balls.get());
        EXPECT_EQ(manager.documents["GeometryCommandGroupBalls"], defineLine("Balls"));
        command.registerContainer("Pebbles", balls.get());
        EXPECT_EQ(manager.documents["GeometryCommandGroupPebbles"], defineLine("Pebbles"));
        EXPECT_EQ(command.containers().size(), 2);
        EXPECT_EQ(command.containers().value(balls.get()), "Pebbles");
        EXPECT_EQ(balls->getDestroySignal()->connectionCount(), 2u);
        // A destroyed container is forgotten; its documents stay.
        balls.reset();
        EXPECT_EQ(command.containers().size(), 1);
        EXPECT_EQ(command.containers().value(zones.get()), "Zones");
        EXPECT_EQ(manager.documents.count("GeometryCommandGroupBalls"), 1u);
    }
    EXPECT_EQ(GeometryCommand::instance(), nullptr);
    // The command that went has let go of the container's signal.
    EXPECT_EQ(zones->getDestroySignal()->connectionCount(), 0u);
}

void runPasses(const QByteArray& bytes, const std::function<void(kavoro::IArchive&)>& routine) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive a(buffer);
    routine(a);
    a.remap();
    routine(a);
}

// The oldest form of the block ends with the index of a set pointer: read, and refused when it
// finds no object.
TEST(GeometryCommandBlock, AnOldBlockIsReadAndAnUnknownPointerRefused) {
    GeometryCommand command;
    auto oldBlock = [](qint64 index) {
        kavoro::StateArchive a;
        a.version(0, "GeometryCommand");
        a.getDataStream() << index;
        return a.bytes();
    };
    auto restore = [&command](kavoro::IArchive& a) { command.archiveModel(a); };
    EXPECT_NO_THROW(runPasses(oldBlock(0), restore));
    QString message;
    try {
        runPasses(oldBlock(5), restore);
    } catch (const kavoro::Exception& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Failed pointer index lookup!");
    // Saving writes the current version, which restores and saves to the same bytes.
    kavoro::StateArchive saved;
    command.archiveModel(saved);
    const QByteArray bytes = saved.bytes();
    EXPECT_TRUE(bytes.contains("GeometryCommand"));
    EXPECT_TRUE(bytes.contains("CommandPlugin"));
    runPasses(bytes, restore);
    kavoro::StateArchive again;
    command.archiveModel(again);
    EXPECT_EQ(again.bytes(), bytes);
}

// The listings' vector field splits the stream's width among the three components, and the
// polygon area takes three corners for a triangle and the fan about the corners' mean else.
TEST(GeometryListingPieces, VectorFieldsAndPolygonAreas) {
    QString text;
    QTextStream stream(&text);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setRealNumberPrecision(2);
    stream.setFieldWidth(28);
    GeometryCommand::writeVector3(stream, kavoro::DVect(1, -2.5, 30));
    EXPECT_EQ(stream.fieldWidth(), 0);
    stream << '|';
    stream.setFieldWidth(3);
    GeometryCommand::writeVector3(stream, kavoro::DVect(1, 2, 3));
    stream.flush();
    EXPECT_EQ(text, "(    1.00,   -2.50,   30.00)|(1.00,2.00,3.00)");

    kavoro3d::GeomSet set;
    auto polygon = [&set](std::initializer_list<kavoro::DVect> corners) {
        kavoro3d::UDPoly* p = set.createPoly(0);
        for (const kavoro::DVect& c : corners) set.addNodeToPoly(p, set.createNode(c, 0));
        set.closePoly(p);
        return p;
    };
    struct Case {
        std::initializer_list<kavoro::DVect> corners;
        double area;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, 2.0},
        {{{0, 0, 1}, {3, 0, 1}, {3, 1, 1}, {0, 1, 1}}, 3.0},
        // An L of three unit squares, seen from its mean.
        {{{0, 0, 2}, {2, 0, 2}, {2, 1, 2}, {1, 1, 2}, {1, 2, 2}, {0, 2, 2}}, 3.0},
        // A tilted square of side 2.
        {{{0, 0, 0}, {2, 0, 0}, {2, 1.2, 1.6}, {0, 1.2, 1.6}}, 4.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(GeometryCommand::polygonArea(polygon(c.corners)), c.area, 1e-12);
    EXPECT_EQ(GeometryCommand::polygonArea(set.createPoly(0)), 0.0);
}

} // namespace geometrycommand_test
