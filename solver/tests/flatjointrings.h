#pragma once
// The flat-joint springs of the flat-joint kernel tests: springs flat-joint springs appended
// to lattice, each between two nodes of its own, rings of 1 to 9 contacts at varied directions,
// openings, shears and spins, their arms as a disc or in pairs, some with a broken contact, pore
// pressure, a facet or no bond test.  The contacts' forces range from compression to near their
// share of tensileForce.
// nodeKeys(node, s, e) sets end e's material index and resolution factor of spring s, and
// extra(spring, flatJoint, s) whatever a test adds to spring s.  FlatJointOutcome holds what
// steps of such a lattice leave, as bits.  FlatJointWays, twoRocks and twoRockLattice are the
// switches and the two rocks of the tests that step such springs between nodes of two materials.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace solvertest {

template <class NodeKeys, class Extra>
void addFlatJointRings(voduzavavedur::Lattice& lattice, int springs, double resolution, double tensileForce,
                       NodeKeys nodeKeys, Extra extra) {
    using kavoro::DVect;
    for (int s = 0; s < springs; ++s) {
        const double theta = 0.37 * s;
        const double phi = 0.21 * s;
        const DVect axis(std::cos(theta) * std::sin(phi + 0.4), std::sin(theta) * std::sin(phi + 0.4),
                         std::cos(phi + 0.4));
        const DVect middle(3.0 * (s % 12), 3.0 * (s / 12), 0.0);
        const DVect half = axis * (resolution / 2.0);
        for (int e = 0; e < 2; ++e) {
            auto* node = new voduzavavedur::Node;
            node->writablePosition() = e == 0 ? middle + half : middle - half;
            node->setIntactSpringCount(10);
            nodeKeys(*node, s, e);
            lattice.getNodes().append(node);
        }
        voduzavavedur::Node& end1 = *lattice.getNodes()[2 * s];
        voduzavavedur::Node& end2 = *lattice.getNodes()[2 * s + 1];
        // Opening along the axis from 0 to 1.8 m/s, a shear across it, and spins.
        const DVect across = axis.cross(DVect(0.0, 0.0, 1.0)).mag() > 0.1 ? axis.cross(DVect(0.0, 0.0, 1.0))
                                                                           : axis.cross(DVect(1.0, 0.0, 0.0));
        end1.velocity() = axis * (0.15 * (s % 13)) + across * (0.05 * (s % 5) - 0.1);
        end2.velocity() = -axis * (0.02 * (s % 3));
        end1.angularVelocity() = DVect(0.3 * (s % 5), -0.2 * (s % 3), 0.1 * (s % 7));
        end2.angularVelocity() = DVect(-0.1 * (s % 4), 0.25 * (s % 2), -0.15 * (s % 3));

        auto* spring = new voduzavavedur::SpringML;
        spring->setId(static_cast<std::uint32_t>(s));
        spring->setEnd1(2 * s);
        spring->setEnd2(2 * s + 1);
        lattice.getSprings().append(spring);
        const int count = 1 + s % 9;
        auto* flat = new voduzavavedur::FlatJoint(count);
        const DVect u = across / across.mag();
        const DVect w = axis.cross(u);
        // Most rings keep their arms as a disc, as the assignment makes them; every third the
        // same arms in pairs.
        const bool inPairs = s % 3 == 2;
        if (!inPairs) flat->contacts.setDisc(half);
        for (int k = 0; k < count; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / count;
            const DVect offset = (u * std::cos(angle) + w * std::sin(angle)) * 0.1;
            const auto c = static_cast<std::size_t>(k);
            if (inPairs) {
                flat->contacts.setArm1(c, offset - half);
                flat->contacts.setArm2(c, offset + half);
            } else {
                flat->contacts.setOffset(c, offset);
            }
            flat->contacts.setForce(c, axis * (tensileForce / count * (0.15 * ((s + k) % 7) - 0.05)) +
                                           u * (tensileForce / count * 0.05 * (k % 3)));
        }
        if (s % 11 == 5 && count > 1) {
            flat->contacts.setBroken(0, true);
            flat->contacts.setGap(0, 1e-5 * (s % 3));
            flat->brokenCount = 1;
        }
        spring->setFlatJoint(flat);
        if (s % 4 == 1) spring->setPorePressure(1e5 * (s % 3));
        if (s % 10 == 7) spring->setFaceArea(0.2);
        if (s % 17 == 3) spring->addFlags(voduzavavedur::springflags::kUnbreakable);
        extra(*spring, *flat, s);
    }
}

// What the steps of a lattice of flat-joint springs leave, as bits, and how they went.
struct FlatJointOutcome {
    std::vector<std::uint64_t> bits;
    int brokenContacts = 0;
    int brokenSprings = 0;
    int intactRings = 0;        // rings of two or more contacts all still bonded
    qsizetype plainVisits = 0;  // plain flat-joint visits, as a test counts them over its steps

    void add(double v) { bits.push_back(std::bit_cast<std::uint64_t>(v)); }
    void add(const kavoro::DVect& v) {
        for (int a = 0; a < 3; ++a) add(v[a]);
    }
    // Every spring's force, breakage and contacts, and every node's force, moment, position and
    // velocities.
    void record(voduzavavedur::Lattice& lattice) {
        const auto& springs = lattice.getSprings();
        for (voduzavavedur::SpringList::Position i = 0; i < springs.size(); ++i) {
            const voduzavavedur::SpringML& spring = *springs[i];
            const voduzavavedur::FlatJoint& flat = *spring.flatJoint();
            add(spring.force());
            bits.push_back(spring.broken() ? 1 : 0);
            bits.push_back(static_cast<std::uint64_t>(flat.brokenCount));
            for (const voduzavavedur::FJcontact& contact : flat.contacts) {
                add(contact.force);
                add(contact.gap);
                bits.push_back(contact.broken ? 1 : 0);
                brokenContacts += contact.broken ? 1 : 0;
            }
            brokenSprings += spring.broken() ? 1 : 0;
            intactRings += flat.contacts.size() > 1 && flat.brokenCount == 0 ? 1 : 0;
        }
        for (voduzavavedur::NodeArray::Position i = 0; i < lattice.getNodes().size(); ++i) {
            const voduzavavedur::Node& node = *lattice.getNodes()[i];
            add(node.forceValue());
            add(node.momentValue());
            add(node.position());
            add(node.velocity());
            add(node.angularVelocity());
        }
    }
};

// Sets the process's switches of the plain flat-joint visits and of the contacts in lanes for
// its lifetime and restores them after.
class FlatJointWays {
public:
    FlatJointWays(bool plain, bool lanes)
        : plain_(voduzavavedur::FlatJoint::plainVisits()), lanes_(voduzavavedur::FlatJoint::contactLanes()) {
        voduzavavedur::FlatJoint::setPlainVisits(plain);
        voduzavavedur::FlatJoint::setContactLanes(lanes);
    }
    ~FlatJointWays() {
        voduzavavedur::FlatJoint::setPlainVisits(plain_);
        voduzavavedur::FlatJoint::setContactLanes(lanes_);
    }
    FlatJointWays(const FlatJointWays&) = delete;
    FlatJointWays& operator=(const FlatJointWays&) = delete;

private:
    bool plain_;
    bool lanes_;
};

// Two rocks: the second stiffer, weaker in tension (secondTensileStrength, Pa) and of another
// strength ratio.
inline std::vector<voduzavavedur::MaterialRecord> twoRocks(double secondTensileStrength) {
    voduzavavedur::MaterialRecord a;
    a.youngsModulus = 2e9;
    a.shearModulus = 1e9;
    a.tensileStrength = 4e6;
    a.ucs = 40e6;
    a.fractureToughness = 1e9;
    a.density = 2500.0;
    voduzavavedur::MaterialRecord b = a;
    b.youngsModulus = 3e9;
    b.tensileStrength = secondTensileStrength;
    b.ucs = 90e6;
    return {a, b};
}

// Gives global the two rocks and lattice the material parameters made of them.
inline void setTwoRocks(voduzavavedur::Global& global, voduzavavedur::Lattice& lattice, double secondTensileStrength,
                        double resolution) {
    global.setMaterials(twoRocks(secondTensileStrength));
    lattice.materialParameters().build(global.materials(), global.getLatticeConstants(), resolution);
}

// A lattice of global at resolution (m), without gravity, in a box wide enough for any test
// lattice, of the two rocks (the second of tensile strength 3 MPa), with a step of 1e-4 s.
inline voduzavavedur::Lattice* twoRockLattice(voduzavavedur::Global& global, double resolution) {
    global.setResolution(resolution);
    global.values().gravity = 0.0;
    global.values().modelBoxMin = kavoro::DVect(-1000.0);
    global.values().modelBoxMax = kavoro::DVect(1000.0);
    global.setMaterials(twoRocks(3e6));
    voduzavavedur::Lattice* lattice = global.createLattice();
    setTwoRocks(global, *lattice, 3e6, resolution);
    lattice->setTimestep(1e-4);
    return lattice;
}

// Some ends of the springs of count flat-joint springs laid out by addFlatJointRings take the
// other of the two rocks, some another resolution factor.
inline void changeFlatJointNodeKeys(voduzavavedur::Lattice& lattice, int count) {
    for (int s = 0; s < count; s += 3) {
        voduzavavedur::Node& node = *lattice.getNodes()[2 * s + (s / 3) % 2];
        node.setMaterialIndex(1 - node.materialIndex());
    }
    for (int s = 1; s < count; s += 4) {
        voduzavavedur::Node& node = *lattice.getNodes()[2 * s + 1];
        node.setResolutionFactor(node.resolutionFactor() * 1.125);
    }
}

} // namespace solvertest
