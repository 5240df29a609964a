// The common face of the contact-detection cell spaces: a slot called by name through the
// meta-object system reaches the same implementation as a direct call.
#include "core/cellbase.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellbase_test {

class Recorder : public kavoro3d::CellBase {
public:
    // Calls are kept as text in the order they arrive, so one comparison checks the slots reached,
    // their arguments and their sequence. std::to_string writes six decimals, which is why 0.5 is
    // expected as 0.500000.
    std::vector<std::string> calls;
    void setExtent(kavoro3d::DExtent e) override { calls.push_back("setExtent " + std::to_string(e.x2())); }
    void clear() override { calls.push_back("clear"); }
    void setMapTolConst(double e) override { calls.push_back("const " + std::to_string(e)); }
    void setMapTolExtent(double e) override { calls.push_back("extent " + std::to_string(e)); }
    void setMapTolVelocity(double e) override { calls.push_back("velocity " + std::to_string(e)); }
    void resetMapTolerances() override { calls.push_back("reset"); }
    void setMaxDirtyFraction(float f) override { calls.push_back("dirty " + std::to_string(f)); }
    void setDomainConnected(bool b) override { calls.push_back(b ? "connected" : "disconnected"); }
    void validate(bool canChange) override { calls.push_back(canChange ? "validate may change" : "validate"); }
    void minDistanceChanged() override { calls.push_back("minDistance"); }
};

TEST(CellBase, SlotsCalledByNameReachTheImplementation) {
    Recorder r;
    // Recorder has no Q_OBJECT macro of its own, so its meta-object is the one of the base class,
    // and the calls by name below have to find the slots there.
    EXPECT_STREQ(r.metaObject()->className(), "didodave::CellBase");
    // invokeMethod returns false when no method fits the name and the argument types, so a Q_ARG
    // type has to match the slot's parameter. Caller and object share a thread, so the slot has
    // run when the call returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "clear"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "setMapTolConst", Q_ARG(double, 0.5)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "setMaxDirtyFraction", Q_ARG(float, 0.25f)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "setDomainConnected", Q_ARG(bool, true)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "validate", Q_ARG(bool, false)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "resetMapTolerances"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&r, "minDistanceChanged"));
    const std::vector<std::string> expected{"clear",     "const 0.500000", "dirty 0.250000", "connected",
                                            "validate",  "reset",          "minDistance"};
    EXPECT_EQ(r.calls, expected);

    const QMetaObject* m = &kavoro3d::CellBase::staticMetaObject;
    for (const char* signal : {"mapTolConstChanged(double)", "mapTolExtentChanged(double)",
                               "mapTolVelocityChanged(double)", "maxDirtyFractionChanged(float)",
                               "domainConnectedChanged(bool)"}) {
        // normalizedSignature brings the text to the form in which the meta-object stores it. A
        // name that is not found gives -1, which the assertion stops before it is used as a method
        // index.
        const int index = m->indexOfSignal(QMetaObject::normalizedSignature(signal));
        ASSERT_GE(index, 0) << signal;
        EXPECT_EQ(m->method(index).methodType(), QMetaMethod::Signal);
    }
}

} // namespace cellbase_test
