// The geometry command's own state: the containers its group form can address with their
// grammar documents, forgotten when a container goes, and its block in the model state.
#include "command/docmanagerbase.h"
#include "command/geometrycommand.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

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

} // namespace geometrycommand_test
