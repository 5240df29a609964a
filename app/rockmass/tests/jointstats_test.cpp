// The joint strength dialog of the fracture-network import: the friction angle a joint
// condition fixes, the enable rule, the refusal of a typed description without friction, and
// what a dialog closed without a successful OK hands back.
#include "rockmasstesting.h"

#include "jointstatsinfo.h"
#include "ui_jointstatsinfo.h"

#include <QTest>

namespace jointstats_test {

using setuptest::click;
using setuptest::dialogs;

TEST(JointStrengthDialog, AJointConditionFixesTheFrictionAngleFromItsFactor) {
    voduzavavedur::ModelData model;
    model.jointConditions = {"Medium (0.50)", "Weak= (0.10)", "Strong (0.90)", "Plain", "Open (0.3"};
    JointStatsInfo d(&model, nullptr);
    auto& u = d.form();
    ASSERT_EQ(u.descriptionCb->count(), 6);
    EXPECT_EQ(u.descriptionCb->itemText(5), QStringLiteral("User Defined"));
    const struct {
        int entry;
        double friction;  // atan(factor) in degrees with pi taken as 3.1416
    } cases[] = {{0, 26.565}, {1, 5.711}, {2, 41.987}, {3, 0.0}, {4, 16.699}};
    for (const auto& c : cases) {
        u.descriptionCb->setCurrentIndex(5);
        u.frictionDsb->setValue(12);
        u.descriptionCb->setCurrentIndex(c.entry);
        EXPECT_NEAR(u.frictionDsb->value(), c.friction, 5e-4) << c.entry;
        EXPECT_FALSE(u.frictionDsb->isEnabled());
        EXPECT_FALSE(u.tensileStrengthDsb->isEnabled());
        EXPECT_FALSE(u.cohesionDsb->isEnabled());
    }
    u.descriptionCb->setCurrentIndex(5);
    EXPECT_TRUE(u.frictionDsb->isEnabled());
    EXPECT_TRUE(u.cohesionDsb->isEnabled());
    EXPECT_FALSE(u.noticeEdtBox->isEnabled());

    voduzavavedur::ModelData empty;
    JointStatsInfo only(&empty, nullptr);
    EXPECT_EQ(only.form().descriptionCb->currentText(), QStringLiteral("User Defined"));
    EXPECT_TRUE(only.form().tensileStrengthDsb->isEnabled());
}

TEST(JointStrengthDialog, ATypedDescriptionNeedsFrictionAndAClosedDialogGivesBackWhatItWasGiven) {
    voduzavavedur::ModelData model;
    model.jointConditions = {"Plain"};
    {
        JointStatsInfo d(&model, nullptr);
        d.setJoint(4, QStringLiteral("previous"), 1.5, 20, 2.5, 5, 0.25);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("JointStats Data - Joint Number 4"));
        setuptest::showAndWait(&d);
        auto& u = d.form();
        u.descriptionCb->setCurrentIndex(1);
        u.tensileStrengthDsb->setValue(3);
        u.frictionDsb->setValue(0);
        u.dilationAngleDsb->setValue(9);
        dialogs().clear();
        click(u.okBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid entry"));
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please enter a value greater that ZERO for 'Friction' "));
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        // The refused attempt's first four values, the given dilation and slip.
        EXPECT_EQ(d.description, QStringLiteral("User Defined"));
        EXPECT_EQ(d.tensileStrength, 3);
        EXPECT_EQ(d.friction, 0);
        EXPECT_EQ(d.dilationAngle, 5);
        EXPECT_EQ(d.zeroDilationSlip, 0.25);
        EXPECT_FALSE(d.applyToNextJoints);
    }
    {
        // A named description with no factor passes with a friction angle of 0.
        JointStatsInfo d(&model, nullptr);
        setuptest::showAndWait(&d);
        d.form().dilationAngleDsb->setValue(3);
        click(d.form().getJointInfoChkBox);
        dialogs().clear();
        click(d.form().okBt);
        EXPECT_TRUE(dialogs().asked().empty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.description, QStringLiteral("Plain"));
        EXPECT_EQ(d.dilationAngle, 3);
        EXPECT_TRUE(d.applyToNextJoints);
    }
}

}  // namespace jointstats_test
