// The kernel base's change flags, the identity texts and the module's version line.
#include "console.h"

#include "core/kernelbase.h"
#include "core/module.h"

#include <QSignalSpy>

namespace {

using namespace moduletest;

class TestKernel : public kavoro3d::KernelBase {
public:
    using KernelBase::KernelBase;
    using KernelBase::clearModelChanged;
    using KernelBase::clearProjectChanged;
    using KernelBase::setAutoTest;
};

TEST(KernelBase, AnnouncesEachChangeOfItsFlagsOnce) {
    TestKernel kernel(nullptr);
    EXPECT_EQ(&kavoro3d::KernelBase::instance(), &kernel);
    EXPECT_EQ(kavoro::KernelInput::global_, &kernel);
    QSignalSpy model(&kernel, &kavoro3d::KernelBase::modelChangedNotice);
    QSignalSpy project(&kernel, &kavoro3d::KernelBase::projectChangedNotice);

    kernel.setModelChanged();
    kernel.setModelChanged();
    ASSERT_EQ(model.count(), 1);
    EXPECT_TRUE(model.takeFirst().at(0).toBool());
    kernel.clearModelChanged();
    kernel.clearModelChanged();
    ASSERT_EQ(model.count(), 1);
    EXPECT_FALSE(model.takeFirst().at(0).toBool());
    EXPECT_FALSE(kernel.modelChanged());

    kernel.setProjectChanged();
    EXPECT_TRUE(kernel.projectChanged());
    kernel.clearProjectChanged();
    EXPECT_EQ(project.count(), 2);
    EXPECT_EQ(model.count(), 0);
}

TEST(KernelBase, TakesAutomaticTestModeFromItsFlagOrItsHost) {
    Console host;
    TestKernel kernel(&host);
    EXPECT_FALSE(kernel.autoTestMode());
    host.autoTest = true;
    EXPECT_TRUE(kernel.autoTestMode());
    host.autoTest = false;
    kernel.setAutoTest(true);
    EXPECT_TRUE(kernel.autoTestMode());

    TestKernel alone(nullptr);
    EXPECT_FALSE(alone.autoTestMode());
    // Hosts find the kernel's parts by name.
    EXPECT_EQ(alone.qt_metacast("Slot"), static_cast<kavoro::Slot*>(&alone));
    EXPECT_STREQ(alone.metaObject()->className(), "didodave::KernelBase");
    EXPECT_FALSE(alone.isRestoring());
}

TEST(Ident, BuildsItsVersionAndRegistryTexts) {
    kavoro3d::Ident ident;
    EXPECT_EQ(ident.getVersionString(), "1.00 Alpha 001");
    EXPECT_EQ(ident.getRegistryString(), "Kavoro100");
    EXPECT_FLOAT_EQ(ident.getFloatVersion(), 1.0f);
    EXPECT_EQ(ident.getPrompt(), "Prompt>");
    EXPECT_EQ(ident.getDefaultFileName(), "kavoro");
    EXPECT_EQ(ident.getID(), 305419896u);

    struct Case {
        unsigned major, total;
        int type;
        const char* version;
    };
    const Case cases[] = {
        {510, 23, 0, "5.10 Release 023"},
        {510, 23, 2, "5.10 Beta 023"},
        {510, 23, 7, "5.10023"},
        {50, 1234, 1, "0.50 Alpha 1234"},
    };
    for (const Case& c : cases) {
        ident.initTotalVersion(c.major, c.total, 0, false);
        ident.initCodeType(kavoro3d::Ident::CodeType(c.type));
        EXPECT_EQ(ident.getVersionString(), c.version) << c.version;
    }
    ident.initTotalVersion(1234, 1, 0, false);
    ident.initName("Fraxo");
    EXPECT_EQ(ident.getRegistryString(), "Fraxo1234");
    ident.initTotalVersion(7, 1, 0, false);
    EXPECT_EQ(ident.getRegistryString(), "Fraxo007");

    ident.initExtensionPrefix("x");
    EXPECT_EQ(kavoro3d::Ident::getExtension("sav"), "xsav");

    // A copy carries every field but does not become the program's identity.
    kavoro3d::Ident copy(ident);
    EXPECT_EQ(copy.getRegistryString(), "Fraxo007");
    EXPECT_EQ(&kavoro3d::Ident::instance(), &ident);
}

class NamedModule : public kavoro3d::Module {
public:
    QString getName() const override { return "Parse"; }
    unsigned getMinorVersion() const override { return 116; }
};

class ModuleTest : public ConsoleTest {};

TEST_F(ModuleTest, PrintsItsVersionLineOnTheTerminal) {
    NamedModule module;
    module.printVersion(*terminal);
    EXPECT_EQ(shown(), "    Module Parse version 005-116\n");
}

} // namespace
