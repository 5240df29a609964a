// The flat-joint kernel on one spring of two contacts between two nodes, moved by hand through
// the relative velocity of its record.

#include "lattice/flatjoint.h"
#include "lattice/flatjointassignment.h"
#include "ostrel005_64/exception.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "flatjointrings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>

namespace flatjoint_test {

using kavoro::DVect;
using voduzavavedur::FJcontact;
using voduzavavedur::FlatJoint;
using voduzavavedur::FlatJointAssignment;
using voduzavavedur::FlatJointProperty;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringMechRecord;
using voduzavavedur::SpringML;

// Two contacts, time step 1e-3 s, kn = 1e9 N/m: per-contact increment factor k = dt kn / 2 =
// 5e5 N s/m.  Tensile force 2e5 N: T1 = 1e5 N per contact; strength ratio 10: shear limit
// S1 = max(1, 0.54 x 10 - 1) x T1 = 4.4e5 N; toughness out of the way.  Spring area 0.25 m2
// (a lattice spring: the pressure area is the area), friction 0.5.
constexpr double kK = 5e5;

struct FlatRig {
    Lattice lattice{nullptr};
    SpringML* spring = new SpringML;  // owned by the lattice once appended
    FlatJoint* flat = new FlatJoint(2);  // owned by the spring

    explicit FlatRig(int intactSprings = 6) {
        lattice.setTimestep(1e-3);
        for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
            auto* node = new Node;
            node->writablePosition() = at;
            node->setIntactSpringCount(intactSprings);
            lattice.getNodes().append(node);
        }
        spring->setEnd1(0);
        spring->setEnd2(1);
        lattice.getSprings().append(spring);
        spring->setFlatJoint(flat);
        // Contacts above and below the axis, at the midpoint plane.
        flat->contacts.setArm1(0, DVect(-0.25, 0.1, 0));
        flat->contacts.setArm2(0, DVect(0.25, 0.1, 0));
        flat->contacts.setArm1(1, DVect(-0.25, -0.1, 0));
        flat->contacts.setArm2(1, DVect(0.25, -0.1, 0));
        flat->friction = 0.5;
    }

    SpringMechRecord visit(const DVect& velocity) {
        SpringMechRecord record;
        record.spring = spring;
        record.area = 0.25;
        record.normalStiffness = 1e9;
        record.latticeStiffness = 1e9;
        record.normal = DVect(1, 0, 0);
        record.length = 0.5;
        record.relativeVelocity = velocity;
        record.tensileStrengthForce = 2e5;
        record.toughnessForce = 1e12;
        record.strengthRatio = 10.0;
        lattice.updateFlatJointSpring(record, false);
        return record;
    }
    voduzavavedur::FJcontactRing& contacts() { return flat->contacts; }
    Node& node(int i) { return *lattice.getNodes()[i]; }
};

void expectVector(const DVect& actual, const DVect& expected, double tolerance) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], tolerance) << "component " << a;
}

TEST(FlatJoint, ContactsBreakOneByOneAndTheSpringWhenAllHave) {
    FlatRig rig;
    rig.contacts().setForce(0, DVect(6e4, 0, 0));
    rig.contacts().setForce(1, DVect(2e4, 0, 0));
    const DVect opening(0.1, 0, 0);  // each bonded contact gains 0.1 x k = 5e4 N a visit

    // Visit 1: contact 0 reaches 1.1e5 > T1 and breaks in tension (force zeroed); contact 1
    // carries 7e4.
    SpringMechRecord r = rig.visit(opening);
    EXPECT_TRUE(rig.contacts().broken(0));
    EXPECT_FALSE(rig.contacts().broken(1));
    EXPECT_EQ(rig.flat->brokenCount, 1);
    expectVector(rig.contacts().force(0), DVect(), 1e-9);
    expectVector(rig.contacts().force(1), DVect(7e4, 0, 0), 1e-6);
    expectVector(r.forceOnNode1, DVect(-7e4, 0, 0), 1e-6);
    expectVector(r.forceOnNode2, DVect(7e4, 0, 0), 1e-6);
    expectVector(rig.spring->force(), DVect(7e4, 0, 0), 1e-6);
    // Moments of contact 1 (arm y = -0.1): node 1 -= arm1 x F = (0, 0, 7e3), node 2 += arm2 x F.
    expectVector(r.momentOnNode1, DVect(0, 0, -7e3), 1e-6);
    expectVector(r.momentOnNode2, DVect(0, 0, 7e3), 1e-6);
    EXPECT_FALSE(rig.spring->broken());
    EXPECT_EQ(rig.node(0).intactSpringCount(), 6);

    // Visit 2: the broken, closed contact is pulled open: fn = 5e4 >= 0, gap = fn / k = 0.1,
    // and it carries the pore pressure (0).  Contact 1 reaches 1.2e5 and breaks: the last one.
    r = rig.visit(opening);
    EXPECT_NEAR(rig.contacts().gap(0), 0.1, 1e-15);
    expectVector(rig.contacts().force(0), DVect(), 1e-9);
    EXPECT_TRUE(rig.contacts().broken(1));
    EXPECT_EQ(rig.flat->brokenCount, 2);
    EXPECT_TRUE(rig.spring->broken());
    EXPECT_EQ(rig.lattice.getCounter(), 1);
    EXPECT_EQ(rig.node(0).intactSpringCount(), 5);
    EXPECT_EQ(rig.node(1).intactSpringCount(), 5);

    // Further visits break nothing more.
    rig.visit(opening);
    EXPECT_EQ(rig.lattice.getCounter(), 1);
    EXPECT_EQ(rig.node(0).intactSpringCount(), 5);
}

TEST(FlatJoint, BondTestsAgainstHandValues) {
    struct Case {
        const char* name;
        DVect force0, force1;  // N, present contact forces
        DVect velocity;        // m/s
        int intactSprings;
        // Expected.
        bool broken0, broken1;
        DVect after0, after1;  // contact forces after the visit
    };
    const Case cases[] = {
        // Both pass T1 (2e5 + 5e4), but only the first breaks in a visit.
        {"one break a visit", DVect(2e5, 0, 0), DVect(2e5, 0, 0), DVect(0.1, 0, 0), 6, true, false, DVect(),
         DVect(2.5e5, 0, 0)},
        // Shear 1 x k = 5e5 > S1 = 4.4e5: broken in shear, forces kept.
        {"shear break keeps the force", DVect(), DVect(), DVect(0, 1, 0), 6, true, false, DVect(0, 5e5, 0),
         DVect(0, 5e5, 0)},
        // Below both limits: elastic, 0.1 x k = 5e4 added.
        {"elastic", DVect(1e4, 0, 0), DVect(-1e4, 0, 0), DVect(0.1, 0, 0), 6, false, false, DVect(6e4, 0, 0),
         DVect(4e4, 0, 0)},
        // End nodes at the loose-node minimum (4) never lose a bond.
        {"loose nodes keep their bonds", DVect(2e5, 0, 0), DVect(2e5, 0, 0), DVect(0.1, 0, 0), 4, false, false,
         DVect(2.5e5, 0, 0), DVect(2.5e5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatRig rig(c.intactSprings);
        rig.contacts().setForce(0, c.force0);
        rig.contacts().setForce(1, c.force1);
        rig.visit(c.velocity);
        EXPECT_EQ(rig.contacts().broken(0), c.broken0);
        EXPECT_EQ(rig.contacts().broken(1), c.broken1);
        expectVector(rig.contacts().force(0), c.after0, 1e-6);
        expectVector(rig.contacts().force(1), c.after1, 1e-6);
        EXPECT_FALSE(rig.spring->broken());
    }
}

// The readers (plot items, exports) ask a spring's flat joint for its contacts after the
// visits: they see each contact's force as the visit stored it, in lanes or in the contact loop,
// and a bond that broke in the last visit, in rings inside the flat joint and in a block of
// their own.  n contacts share T = 2e5 N: T1 = 2e5 / n per contact, k = dt kn / n = 1e6 / n,
// and an opening of 0.04 m/s adds 4e4 / n N a visit.  Contact b starts at 1.5e5 / n: 1.9e5 / n
// after the first visit (bonded), 2.3e5 / n > T1 in the second, which breaks it in tension and
// zeroes its force; the others carry 4e4 / n, then 8e4 / n.
TEST(FlatJoint, ReadersSeeTheForcesAndTheBondBrokenInTheLastVisit) {
    struct Case {
        int contacts;
        int breaking;
    };
    const Case cases[] = {{2, 1}, {4, 3}, {6, 4}, {8, 7}};
    for (const bool lanes : {true, false}) {
        solvertest::FlatJointWays ways(true, lanes);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.contacts << " contacts, lanes " << lanes);
            FlatRig rig;
            rig.flat->resizeContacts(c.contacts);
            const double n = c.contacts;
            for (int i = 0; i < c.contacts; ++i) {
                const double a = 2.0 * std::numbers::pi * i / n;
                const auto k = std::size_t(i);
                rig.contacts().setArm1(k, DVect(-0.25, 0.1 * std::cos(a), 0.1 * std::sin(a)));
                rig.contacts().setArm2(k, DVect(0.25, 0.1 * std::cos(a), 0.1 * std::sin(a)));
            }
            rig.contacts().setForce(std::size_t(c.breaking), DVect(1.5e5 / n, 0, 0));
            const voduzavavedur::IFlatJoint& reader = *static_cast<const voduzavavedur::ISpring&>(*rig.spring).getFlatJoint();
            ASSERT_EQ(reader.getContactCount(), c.contacts);
            for (int visit = 1; visit <= 2; ++visit) {
                SCOPED_TRACE(testing::Message() << "visit " << visit);
                rig.visit(DVect(0.04, 0, 0));
                for (int i = 0; i < c.contacts; ++i) {
                    const bool broken = visit == 2 && i == c.breaking;
                    const double force = i == c.breaking ? (broken ? 0.0 : 1.9e5 / n) : visit * 4e4 / n;
                    EXPECT_EQ(reader.getContact(i).getState(), broken ? 1 : 0) << i;
                    expectVector(reader.getContact(i).getForce(false), DVect(force, 0, 0), 1e-6);
                    expectVector(reader.getContact(i).getForce(true), DVect(force * 0.2248089, 0, 0), 1e-6);
                }
            }
            EXPECT_EQ(rig.flat->brokenCount, 1);
        }
    }
}

TEST(FlatJoint, StrengthCappingKeepsEveryBond) {
    // Both contacts pulled past T1 (2e5 + 5e4) and sheared past S1 (5e5): in strength-capping
    // mode no bond is tested, so both stay bonded and take the elastic increments.
    FlatRig rig;
    rig.lattice.jointKernelSettings().strengthCapping = true;
    rig.contacts().setForce(0, DVect(2e5, 0, 0));
    rig.contacts().setForce(1, DVect(2e5, 0, 0));
    rig.visit(DVect(0.1, 1, 0));
    EXPECT_FALSE(rig.contacts().broken(0));
    EXPECT_FALSE(rig.contacts().broken(1));
    EXPECT_EQ(rig.flat->brokenCount, 0);
    expectVector(rig.contacts().force(0), DVect(2.5e5, 5e5, 0), 1e-6);
    expectVector(rig.contacts().force(1), DVect(2.5e5, 5e5, 0), 1e-6);
    EXPECT_FALSE(rig.spring->broken());
}

TEST(FlatJoint, BrokenContactsAgainstHandValues) {
    struct Case {
        const char* name;
        double gap;           // m, before the visit
        DVect force;          // N, before the visit
        double porePressure;  // Pa
        DVect velocity;       // m/s
        // Expected.
        double gapAfter;
        DVect forceAfter;
    };
    const Case cases[] = {
        // Closed, compressed and sheared: fn = -0.1 x k = -5e4, shear 0.1 x k = 5e4 above the
        // friction limit 0.5 x 5e4, so it is scaled down to 2.5e4.
        {"friction caps the shear", 0.0, DVect(), 0.0, DVect(-0.1, 0.1, 0), 0.0, DVect(-5e4, 2.5e4, 0)},
        // Below the friction limit the shear stays: 0.02 x k = 1e4 < 2.5e4.
        {"sticks below the friction limit", 0.0, DVect(), 0.0, DVect(-0.1, 0.02, 0), 0.0, DVect(-5e4, 1e4, 0)},
        // Open by 1e-3, closing by 0.5 x dt = 5e-4: stays open and carries -p A / n =
        // -2e6 x 0.25 / 2 = -2.5e5.
        {"open contact carries the pore pressure", 1e-3, DVect(), 2e6, DVect(-0.5, 0, 0), 5e-4,
         DVect(-2.5e5, 0, 0)},
        // Closing by 2e-3 from 1e-3: closed, the force stays as it was.
        {"open contact closes", 1e-3, DVect(-7, 0, 0), 0.0, DVect(-2, 0, 0), 0.0, DVect(-7, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatRig rig;
        rig.spring->setPorePressure(c.porePressure);
        for (int i = 0; i < 2; ++i) {
            rig.contacts().setBroken(i, true);
            rig.contacts().setGap(i, c.gap);
            rig.contacts().setForce(i, c.force);
        }
        rig.flat->brokenCount = 2;
        rig.spring->setBroken(true);
        rig.visit(c.velocity);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(rig.contacts().gap(i), c.gapAfter, 1e-15) << i;
            expectVector(rig.contacts().force(i), c.forceAfter, 1e-6);
        }
    }
}

TEST(FlatJoint, NodeRotationMovesTheContacts) {
    // Node 1 spinning at 1 rad/s about z moves contact 0 (arm1 (-0.25, 0.1, 0)) by
    // w x arm1 = (-0.1, -0.25, 0) m/s, contact 1 (arm1 (-0.25, -0.1, 0)) by (0.1, -0.25, 0):
    // normal increments -0.1 k and +0.1 k, shear increments -0.25 k each.
    FlatRig rig;
    rig.node(0).angularVelocity() = DVect(0, 0, 1);
    rig.visit(DVect());
    expectVector(rig.contacts().force(0), DVect(-0.1 * kK, -0.25 * kK, 0), 1e-6);
    expectVector(rig.contacts().force(1), DVect(0.1 * kK, -0.25 * kK, 0), 1e-6);
}

// Two nodes at the given positions and layer values, joined by one spring (id 5) without a
// flat joint.
struct AssignRig {
    Lattice lattice{nullptr};
    SpringML* spring = new SpringML;  // owned by the lattice once appended

    AssignRig(const DVect& x1, const DVect& x2, std::int32_t layer1, std::int32_t layer2) {
        for (const auto& [at, layer] : {std::pair{x1, layer1}, std::pair{x2, layer2}}) {
            auto* node = new Node;
            node->writablePosition() = at;
            node->setStoredLayerValue(layer);
            lattice.getNodes().append(node);
        }
        spring->setId(5);
        spring->setEnd1(0);
        spring->setEnd2(1);
        lattice.getSprings().append(spring);
    }
};

// Property 0 selects the flat-joint model (radius factor 0.6, 5 contacts, rock friction 30
// degrees), property 1 does not, property 2 does with 3 contacts and 40 degrees.
FlatJointAssignment description(bool defaultsOn) {
    FlatJointAssignment d;
    d.defaultsOn = defaultsOn;
    d.defaultContactCount = 4;
    d.defaultRadiusFactor = 0.2;
    d.defaultFrictionAngle = 20.0;
    d.resolution = 2.0;
    d.properties = {{true, 0.6, 5, 30.0}, {false, 0.0, 0, 0.0}, {true, 0.4, 3, 40.0}};
    return d;
}

// A ring of up to FJcontactRing::kInlineContacts contacts lies inside its flat joint, a larger
// one in a block of its own; a resize crosses between the two.  Each way of reaching a contact
// (index, iteration, the plot items' interface) finds the same contact, and a spring record
// carries the ring there and back bit for bit.
TEST(FlatJoint, RingsInsideAndOutsideTheFlatJointKeepTheirContacts) {
    struct Case {
        int first;
        int second;
    };
    const Case cases[] = {{3, 4}, {4, 5}, {9, 2}, {0, 9}, {5, 5}, {4, 0}, {9, 6}, {6, 8}};
    // Contact k's values, every component its own.
    const auto valuesOf = [](int k) {
        FJcontact v;
        v.gap = 0.5 + k;
        v.force = DVect(1.5 * k, -2.0 * k, 0.25 + k);
        v.arm1 = DVect(0.1 * k, 0.2 + k, -0.3 - k);
        v.arm2 = DVect(-0.1 - k, 0.05 * k, 0.3 + k);
        v.broken = k % 2 == 1;
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " contacts");
        std::unique_ptr<FlatJoint> flat(new FlatJoint(c.first));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(flat.get()) % 64, 0u);
        for (std::size_t k = 0; k < flat->contacts.size(); ++k) {
            flat->contacts.setContact(k, valuesOf(int(k) + 7));
            flat->contacts.setBroken(k, true);
        }
        flat->resizeContacts(c.second);
        ASSERT_EQ(flat->getContactCount(), c.second);
        const char* object = reinterpret_cast<const char*>(flat.get());
        const char* ring = reinterpret_cast<const char*>(flat->contacts.groups());
        const bool inside = ring >= object && ring < object + sizeof(FlatJoint);
        if (c.second > 0) {
            EXPECT_EQ(inside, c.second <= int(voduzavavedur::FJcontactRing::kInlineContacts));
        }
        for (const FJcontact& contact : flat->contacts) {
            // Fresh contacts, whatever the ring held before.
            EXPECT_EQ(contact.gap, 0.0);
            EXPECT_EQ(contact.force, DVect());
            EXPECT_EQ(contact.arm1, DVect());
            EXPECT_EQ(contact.arm2, DVect());
            EXPECT_FALSE(contact.broken);
        }
        // Written one contact at a time, one component at a time: no write reaches another
        // contact's or another component's place.
        for (int k = 0; k < c.second; ++k) {
            const FJcontact v = valuesOf(k);
            const auto i = std::size_t(k);
            flat->contacts.setGap(i, v.gap);
            flat->contacts.setForce(i, v.force);
            flat->contacts.setArm1(i, v.arm1);
            flat->contacts.setArm2(i, v.arm2);
            flat->contacts.setBroken(i, v.broken);
        }
        flat->recountBroken();
        EXPECT_EQ(flat->brokenCount, c.second / 2);
        int k = 0;
        for (const FJcontact& contact : flat->contacts) {
            const FJcontact v = valuesOf(k);
            EXPECT_EQ(contact.gap, v.gap) << k;
            EXPECT_EQ(contact.force, v.force) << k;
            EXPECT_EQ(contact.arm1, v.arm1) << k;
            EXPECT_EQ(contact.arm2, v.arm2) << k;
            EXPECT_EQ(contact.broken, v.broken) << k;
            ++k;
        }
        EXPECT_EQ(k, c.second);
        for (int i = 0; i < c.second; ++i) {
            EXPECT_EQ(flat->getContact(i).getForce(false), DVect(1.5 * i, -2.0 * i, 0.25 + i));
            EXPECT_EQ(flat->getContact(i).getState(), i % 2);
        }

        // Springs come from their pool, and go back to it.
        const auto fromPool = [](SpringML* p) { delete p; };
        std::unique_ptr<SpringML, decltype(fromPool)> spring(new SpringML, fromPool);
        spring->setEnd1(3);
        spring->setEnd2(4);
        spring->setFlatJoint(flat.release());
        const QByteArray record = spring->packData(true, 3, 4, 12);
        std::stringstream file;
        file.write(record.constData(), record.size());
        voduzavavedur::SpringReadBuffers buffers;
        const auto noModels = [](const QString&) -> voduzavavedur::ISpringModel* { return nullptr; };
        std::unique_ptr<SpringML, decltype(fromPool)> restored(new SpringML, fromPool);
        restored->setFlatJoint(new FlatJoint(c.first));
        ASSERT_TRUE(restored->readData(true, {}, file, buffers, 12, noModels));
        ASSERT_NE(restored->flatJoint(), nullptr);
        EXPECT_EQ(restored->packData(true, 3, 4, 12), record);
        EXPECT_EQ(restored->flatJoint()->brokenCount, c.second / 2);
        for (int i = 0; i < c.second; ++i)
            EXPECT_EQ(restored->flatJoint()->contacts.contact(std::size_t(i)).arm1, valuesOf(i).arm1);
    }
}

// The same bits, -0 and +0 apart.
bool sameBits(const DVect& a, const DVect& b) {
    for (std::size_t c = 0; c < 3; ++c)
        if (std::bit_cast<std::uint64_t>(a[c]) != std::bit_cast<std::uint64_t>(b[c])) return false;
    return true;
}

// A disc gives each contact the arms offset - half span and offset + half span, inside its
// flat joint up to four contacts.  A write of one arm turns it into pairs and keeps every other
// value; settleArms turns pairs back into a disc where one gives the same bits, and leaves
// arms that no disc gives (or not numbers) as they are.
TEST(FlatJoint, ArmsAsADiscOrInPairs) {
    const DVect half(0.31, -0.0, 1e-3);
    const auto offsetOf = [](int k) { return DVect(0.1 * std::cos(0.7 * k), -0.0, 0.3 * std::sin(1.3 * k) + 1e-17); };
    for (int count : {1, 3, 4, 5, 9}) {
        SCOPED_TRACE(count);
        std::unique_ptr<FlatJoint> flat(new FlatJoint(count));
        voduzavavedur::FJcontactRing& ring = flat->contacts;
        ring.setDisc(half);
        for (int k = 0; k < count; ++k) {
            const auto i = std::size_t(k);
            ring.setOffset(i, offsetOf(k));
            ring.setGap(i, 0.5 * k);
            ring.setForce(i, DVect(k, -2.0 * k, 3.0));
            ring.setBroken(i, k % 2 == 1);
        }
        EXPECT_FALSE(ring.armsInPairs());
        EXPECT_EQ(ring.onHeap(), count > 4);
        const auto expectRing = [&](const char* when, int changed, const DVect& arm2) {
            SCOPED_TRACE(when);
            for (int k = 0; k < count; ++k) {
                const auto i = std::size_t(k);
                EXPECT_TRUE(sameBits(ring.arm1(i), offsetOf(k) - half)) << k;
                EXPECT_TRUE(sameBits(ring.arm2(i), k == changed ? arm2 : offsetOf(k) + half)) << k;
                EXPECT_EQ(ring.gap(i), 0.5 * k);
                EXPECT_EQ(ring.force(i), DVect(k, -2.0 * k, 3.0));
                EXPECT_EQ(ring.broken(i), k % 2 == 1);
            }
        };
        expectRing("as a disc", -1, DVect());

        // Both arms written back as they are: pairs, the same bits, and a disc again.
        ring.setArm1(0, ring.arm1(0));
        EXPECT_TRUE(ring.armsInPairs());
        EXPECT_TRUE(ring.onHeap());
        expectRing("in pairs", -1, DVect());
        EXPECT_TRUE(ring.settleArms());
        EXPECT_FALSE(ring.armsInPairs());
        EXPECT_EQ(ring.onHeap(), count > 4);
        expectRing("settled", -1, DVect());

        // An arm 2 of its own: no disc of more contacts gives it, and either form keeps it.
        const DVect own(0.25, 7.0, -0.5);
        ring.setArm2(0, own);
        const bool settled = ring.settleArms();
        if (count > 1) {
            EXPECT_FALSE(settled);
        }
        EXPECT_EQ(ring.armsInPairs(), !settled);
        EXPECT_TRUE(sameBits(ring.arm1(0), offsetOf(0) - half));
        EXPECT_TRUE(sameBits(ring.arm2(0), own));

        // An arm that is not a number keeps its bits in either form.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        ring.setArm1(count - 1, DVect(nan, 1.0, 2.0));
        ring.settleArms();
        EXPECT_TRUE(std::isnan(ring.arm1(std::size_t(count - 1)).x()));
        EXPECT_EQ(ring.arm1(std::size_t(count - 1)).y(), 1.0);

        // Arms of the extremes of doubles keep their bits too, whichever form they settle in.
        const double extremes[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min(), -0.0, 1e308, -1e-300};
        for (int k = 0; k < count; ++k) {
            const double e = extremes[std::size_t(k) % std::size(extremes)];
            ring.setArm1(std::size_t(k), DVect(e, -e, 0.5 * e));
            ring.setArm2(std::size_t(k), DVect(-e, e, e));
        }
        ring.settleArms();
        for (int k = 0; k < count; ++k) {
            const double e = extremes[std::size_t(k) % std::size(extremes)];
            EXPECT_TRUE(sameBits(ring.arm1(std::size_t(k)), DVect(e, -e, 0.5 * e))) << k;
            EXPECT_TRUE(sameBits(ring.arm2(std::size_t(k)), DVect(-e, e, e))) << k;
        }

        // A disc again from any form, the gaps, forces and flags kept.
        ring.setDisc(half);
        for (int k = 0; k < count; ++k) ring.setOffset(std::size_t(k), offsetOf(k));
        EXPECT_FALSE(ring.armsInPairs());
        expectRing("a disc set again", -1, DVect());
    }
}

TEST(FlatJointAssignment, WhichSpringsGetAFlatJointAndItsValues) {
    constexpr double kDeg = std::numbers::pi / 180.0;
    struct Case {
        const char* name;
        bool defaultsOn;
        std::int32_t layer1, layer2;
        // Expected; radius = resolution x 0.25 x (f1 + f2) x (rf1 + rf2) = 2 x 0.25 x (f1 + f2) x 2.
        bool flat;
        int contacts;
        double radius;
        double friction;
    };
    const Case cases[] = {
        {"both records select it", false, 0, 2, true, 5, 1.0, std::tan(35.0 * kDeg)},
        {"second record names another model", false, 0, 1, false, 0, 0.0, 0.0},
        {"first record names another model", true, 1, 0, false, 0, 0.0, 0.0},
        // No records and no defaults: nothing.
        {"no records, defaults off", false, -1, -1, false, 0, 0.0, 0.0},
        // No records, defaults on: default count, radius factors 0.2 + 0.2, the default rock's
        // friction.
        {"no records, defaults on", true, -1, -1, true, 4, 0.4, std::tan(20.0 * kDeg)},
        // A seam node as second end follows the defaults only when the first end is on.
        {"record then seam, defaults on", true, 0, 1000003, true, 5, 0.8, std::tan(25.0 * kDeg)},
        {"record then seam, defaults off", false, 0, 1000003, false, 0, 0.0, 0.0},
        // The side without a record takes the default radius factor, count and friction.
        {"record then no record, defaults on", true, 2, -1, true, 4, 0.6, std::tan(30.0 * kDeg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssignRig rig(DVect(1, 2, 3), DVect(1, 2, 2), c.layer1, c.layer2);
        rig.lattice.assignFlatJoints(description(c.defaultsOn));
        const FlatJoint* flat = rig.spring->flatJoint();
        ASSERT_EQ(flat != nullptr, c.flat);
        if (!c.flat) continue;
        EXPECT_EQ(flat->getContactCount(), c.contacts);
        EXPECT_NEAR(flat->radius, c.radius, 1e-12);
        EXPECT_NEAR(flat->friction, c.friction, 1e-12);
        EXPECT_EQ(flat->brokenCount, 0);
    }
}

TEST(FlatJointAssignment, DefaultFrictionIsOneHalf) {
    // Both ends on through records whose rock gives the default friction angle.
    FlatJointAssignment d = description(false);
    d.properties = {{true, 0.5, 3, FlatJointAssignment::kDefaultFrictionAngle}};
    AssignRig rig(DVect(1, 0, 0), DVect(0, 0, 0), 0, 0);
    rig.lattice.assignFlatJoints(d);
    ASSERT_NE(rig.spring->flatJoint(), nullptr);
    EXPECT_NEAR(rig.spring->flatJoint()->friction, 0.5, 1e-4);
}

TEST(FlatJointAssignment, ContactsLieOnARingAcrossTheSpring) {
    // Along x: the ring lies in the y-z plane, centred at the midpoint, radius
    // 2 x 0.25 x (0.6 + 0.6) x 2 = 1.2, contacts 72 degrees apart.
    for (const DVect& x1 : {DVect(1, 0, 0), DVect(0.3, 0.9, 0.1), DVect(0.1, 0.2, -0.7)}) {
        SCOPED_TRACE(x1.x());
        AssignRig rig(x1, DVect(0, 0, 0), 0, 0);
        rig.lattice.assignFlatJoints(description(false));
        const FlatJoint& flat = *rig.spring->flatJoint();
        ASSERT_EQ(flat.getContactCount(), 5);
        const DVect m = x1 / x1.mag();
        const DVect mid = x1 * 0.5;
        for (int i = 0; i < 5; ++i) {
            const FJcontact c = flat.contacts.contact(static_cast<std::size_t>(i));
            const DVect point = x1 + c.arm1;
            expectVector(c.arm2, point, 1e-12);  // node 2 is at the origin
            const DVect offset = point - mid;
            EXPECT_NEAR(offset.mag(), 1.2, 1e-12) << i;
            EXPECT_NEAR(offset.dot(m), 0.0, 1e-12) << i;
            const DVect next = x1 + flat.contacts.arm1(static_cast<std::size_t>((i + 1) % 5)) - mid;
            EXPECT_NEAR(std::acos(offset.dot(next) / (1.2 * 1.2)), 2.0 * std::numbers::pi / 5.0, 1e-9) << i;
        }
        if (x1 == DVect(1, 0, 0)) {
            // Along x the solved component is x, which vanishes.
            EXPECT_NEAR(flat.contacts.arm1(0).x() + 0.5, 0.0, 1e-12);
        }
    }
}

// The assignment makes its rings as discs, and a spring record carries one there and back as a
// disc of the same bits, over springs of many lengths and directions and rings of 3, 4 and 5.
TEST(FlatJointAssignment, RingsComeBackFromTheirRecordsAsDiscs) {
    const auto fromPool = [](SpringML* p) { delete p; };
    int discs = 0;
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        const DVect x1(1.0 + std::sin(0.37 * n), 0.8 * std::cos(1.1 * n), std::sin(2.3 * n) * 3.0);
        const DVect x2(0.1 * n, -0.05 * n, 1e-3 * n);
        AssignRig rig(x1 + x2, x2, n % 3 == 1 ? 2 : n % 3, 0);
        rig.lattice.assignFlatJoints(description(n % 3 == 1));
        const FlatJoint* flat = rig.spring->flatJoint();
        ASSERT_NE(flat, nullptr);
        EXPECT_FALSE(flat->contacts.armsInPairs());
        const QByteArray record = rig.spring->packData(true, 0, 1, 12);
        std::stringstream file;
        file.write(record.constData(), record.size());
        voduzavavedur::SpringReadBuffers buffers;
        const auto noModels = [](const QString&) -> voduzavavedur::ISpringModel* { return nullptr; };
        std::unique_ptr<SpringML, decltype(fromPool)> restored(new SpringML, fromPool);
        ASSERT_TRUE(restored->readData(true, {}, file, buffers, 12, noModels));
        ASSERT_NE(restored->flatJoint(), nullptr);
        discs += restored->flatJoint()->contacts.armsInPairs() ? 0 : 1;
        EXPECT_EQ(restored->packData(true, 0, 1, 12), record);
    }
    EXPECT_EQ(discs, 300);
}

TEST(FlatJointAssignment, PropertyIndexBeyondTheRecordsIsRefused) {
    AssignRig rig(DVect(1, 0, 0), DVect(0, 0, 0), 7, 0);
    EXPECT_THROW(rig.lattice.assignFlatJoints(description(false)), kavoro::Exception);
}

}  // namespace flatjoint_test
