#pragma once
// The flat-joint springs of the flat-joint kernel tests: springs flat-joint springs appended
// to lattice, each between two nodes of its own, rings of 1 to 9 contacts at varied directions,
// openings, shears and spins, some with a broken contact, pore pressure, a facet or no bond
// test.  The contacts' forces range from compression to near their share of tensileForce.
// nodeKeys(node, s, e) sets end e's material index and resolution factor of spring s, and
// extra(spring, flatJoint, s) whatever a test adds to spring s.  FlatJointOutcome holds what
// steps of such a lattice leave, as bits.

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
            node->position() = e == 0 ? middle + half : middle - half;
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
        for (int k = 0; k < count; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / count;
            const DVect offset = (u * std::cos(angle) + w * std::sin(angle)) * 0.1;
            voduzavavedur::FJcontact& contact = flat->contacts[static_cast<std::size_t>(k)];
            contact.arm1 = offset - half;
            contact.arm2 = offset + half;
            contact.force = axis * (tensileForce / count * (0.15 * ((s + k) % 7) - 0.05)) +
                            u * (tensileForce / count * 0.05 * (k % 3));
        }
        if (s % 11 == 5 && count > 1) {
            flat->contacts[0].broken = true;
            flat->contacts[0].gap = 1e-5 * (s % 3);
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

} // namespace solvertest
