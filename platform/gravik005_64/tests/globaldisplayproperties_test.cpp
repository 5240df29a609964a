// The display switches every page shares: the instance in force, announced changes, copies,
// and the stream block, which a damaged stream leaves untouched.
#include "gravik005_64/globaldisplayproperties.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace globaldisplayproperties_test {

using didodave::GlobalDisplayProperties;

// Writes with a fixed stream version, which restore must match; otherwise the encoding would
// follow the default of the Qt in use.
QByteArray saved(const GlobalDisplayProperties& p) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    p.save(out);
    return buffer.data();
}

void restore(GlobalDisplayProperties& p, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_8);
    p.restore(in);
}

TEST(GlobalDisplaySwitches, OnlyTheInstanceInForceIsGlobalAndChangesAreAnnouncedOnce) {
    {
        GlobalDisplayProperties inForce;
        // Built with true as its second argument, this instance must not take over global_, which
        // is checked after its construction.
        GlobalDisplayProperties copy(nullptr, true);
        EXPECT_EQ(GlobalDisplayProperties::global_, &inForce);
        EXPECT_TRUE(inForce.getPickingRender());
        EXPECT_FALSE(inForce.getSketchMode());
        QSignalSpy picking(&inForce, &GlobalDisplayProperties::pickingRenderChanged);
        QSignalSpy changed(&inForce, &GlobalDisplayProperties::changed);
        // The second identical call must be silent: one change of picking and one of sketch mode
        // give 1 picking signal and 2 general ones.
        inForce.setPickingRender(false);
        inForce.setPickingRender(false);
        inForce.setSketchMode(true);
        EXPECT_EQ(picking.count(), 1);
        EXPECT_EQ(changed.count(), 2);
        // Both switches of the source now differ from their initial values, so a copy that skipped
        // either would show.
        copy.copy(inForce);
        EXPECT_FALSE(copy.getPickingRender());
        EXPECT_TRUE(copy.getSketchMode());
    }
    // Leaving the scope destroys the instance in force, which must reset the pointer rather than
    // leave it dangling.
    EXPECT_EQ(GlobalDisplayProperties::global_, nullptr);
}

TEST(GlobalDisplaySwitches, TheBlockReadsBackAndADamagedOneChangesNothing) {
    GlobalDisplayProperties written(nullptr, true);
    written.setPickingRender(false);
    written.setSketchMode(true);
    const QByteArray bytes = saved(written);
    GlobalDisplayProperties read(nullptr, true);
    restore(read, bytes);
    EXPECT_FALSE(read.getPickingRender());
    EXPECT_TRUE(read.getSketchMode());
    // Saving the restored object again must give the same bytes.
    EXPECT_EQ(saved(read), bytes);

    GlobalDisplayProperties kept(nullptr, true);
    // One missing byte is enough for refusal. The bytes hold false and true, the opposite of the
    // initial values, so a switch set before the exception would be noticed.
    EXPECT_THROW(restore(kept, bytes.left(bytes.size() - 1)), kavoro::Exception);
    EXPECT_TRUE(kept.getPickingRender());
    EXPECT_FALSE(kept.getSketchMode());
}

}  // namespace globaldisplayproperties_test
