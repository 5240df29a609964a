// Sub-lattice springs from the connectivity graph: a zone that is switched on asks the grid
// for the springs of each of its nodes, and every neighbour pair of the graph gets one spring,
// made from whichever of its two nodes comes first and marked on both records.  Also the
// grid's duplicate-spring report between two zones and its partial clear.

#include "sublattice/gridsb.h"

#include "facade/latticeinterface.h"
#include "lattice/ispring.h"
#include "lattice/node.h"
#include "mpi/idomainintercomm.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <QStringList>

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// The GUI gets a chance to process its events after this many connection records.
constexpr int kEventInterval = 5000;
// Test (3) writes detail lines while its count stays below this; test (4) stops comparing
// once its count exceeds it.
constexpr int kDetailLimit = 30;

using NodePair = std::pair<std::int64_t, std::int64_t>;

QString pairKey(std::int64_t a, std::int64_t b) { return QStringLiteral("%1-%2").arg(a).arg(b); }

using sublattice::badIndex;

} // namespace

void GridSB::createNodeSprings(ZoneSB& zone, std::int64_t v, SpringVectorSB* springs) {
    LatticeInterface* facade = LatticeInterface::me_;
    // In a decomposed run a spring is kept by the ranks whose box holds one of its ends, under
    // the position id of its midpoint, which every rank computes alike, and joins the
    // sub-lattice ghost exchange when it crosses a box face.
    didodave::MPIDomainSimple* domain = nullptr;
    IDomainInterComm* comm = nullptr;
    if (facade != nullptr && facade->mpiOn()) {
        domain = dynamic_cast<didodave::MPIDomainSimple*>(facade->MPIDomain());
        if (domain == nullptr)
            throw kavoro::Exception(QStringLiteral("The sub-lattice springs of a decomposed run need the rectangular "
                                                   "decomposition"));
        comm = facade->MPIDomainCommunicator();
    }
    const std::int64_t count = connections_.size();
    if (v < 0 || v >= count) badIndex();
    std::vector<ISpring*>& zoneSprings = zone.getSprings();
    int counter = 0;
    const qsizetype length = connections_[static_cast<qsizetype>(v)].connections.size();
    for (qsizetype i = 0; i < length; ++i) {
        SBConnection& a = connections_[static_cast<qsizetype>(v)].connections[i];
        if (a.springCreated) continue;
        const std::int64_t w = a.neighbour;
        if (w < 0 || w >= count) badIndex();
        // The reverse record of the pair; the lists keep their length, so a stays valid.
        SBConnection* reverse = nullptr;
        for (SBConnection& r : connections_[static_cast<qsizetype>(w)].connections) {
            if (!r.springCreated && r.neighbour == v) {
                reverse = &r;
                break;
            }
        }
        if (reverse != nullptr) reverse->springCreated = true;
        if (++counter % kEventInterval == 0 && facade != nullptr) facade->checkGuiEvents();
        if (reverse == nullptr) continue;

        auto* spring = new SpringSB;
        spring->setId(static_cast<std::uint32_t>(nextSpringId_ & 0xffffffffu));
        spring->setEnd1(v);
        spring->setEnd2(w);
        spring->setFaceArea(a.area);
        spring->setContactPoint(a.point);
        a.springCreated = true;
        connections_[static_cast<qsizetype>(v)].flag = true;
        connections_[static_cast<qsizetype>(w)].flag = true;
        qint64 gid = -1;
        if (domain != nullptr) {
            // A pair another rank computes is marked done here without a spring.
            try {
                spring->setId64(static_cast<std::int64_t>(zoneSprings.size()));
                if (domain->isIn(*spring, nodes_, nullptr, nullptr) == 0) {
                    delete spring;
                    continue;
                }
                gid = domain->generateGlobalIDBasedOnPos((nodeAt(v).position() + nodeAt(w).position()) * 0.5);
                if (gid < 0) throw kavoro::Exception(QStringLiteral(" bad new global spring SB ID!"));
            } catch (...) {
                delete spring;
                throw;
            }
        }
        ++nextSpringId_;
        ++counter;
        try {
            zoneSprings.push_back(spring);
        } catch (...) {
            delete spring;
            throw;
        }
        // From here the zone owns the spring; a failure below leaves it to the zone's clean-up.
        if (domain != nullptr) {
            // The key: zone index in the low 32 bits, place in the zone in the high 32 bits.
            const auto position = static_cast<quint64>(zoneSprings.size() - 1);
            const auto key = static_cast<qint64>((position << 32) | static_cast<quint32>(zone.index()));
            domain->setSpringSBGlobalID(key, gid);
            if (comm != nullptr) comm->addSpringSB(spring);
        }
        if (springs != nullptr) {
            springs->append(spring);
            springs->firstChangeHook();
        }
    }
}

void GridSB::releaseSpringMark(std::int64_t a, std::int64_t b) {
    const std::int64_t count = connections_.size();
    if (a < 0 || a >= count || b < 0 || b >= count) return;
    auto release = [&](std::int64_t from, std::int64_t to) {
        for (SBConnection& c : connections_[static_cast<qsizetype>(from)].connections) {
            if (c.springCreated && c.neighbour == to) {
                c.springCreated = false;
                return;
            }
        }
    };
    release(a, b);
    release(b, a);
}

QString GridSB::zoneConnectionReport(const IZone& zoneA, const IZone& zoneB) {
    QStringList lines;
    const std::vector<ISpring*>& a = zoneA.getSprings();
    const std::vector<ISpring*>& b = zoneB.getSprings();

    std::set<NodePair> reversedB;
    for (const ISpring* t : b) reversedB.insert(NodePair(t->getNode2Index(), t->getNode1Index()));
    int count = 0;
    for (const ISpring* s : a) {
        const NodePair own(s->getNode1Index(), s->getNode2Index());
        if (reversedB.count(own) == 0) continue;
        if (++count < kDetailLimit)
            lines << QStringLiteral("Test (3) Spring %1 Nodes %2 is duplicate")
                         .arg(static_cast<qint64>(s->getId()))
                         .arg(pairKey(own.first, own.second));
    }
    lines << QStringLiteral("Test (3): Number of duplicates in these zones: %1").arg(count);

    count = 0;
    for (const ISpring* s : a) {
        const QString kA = pairKey(s->getNode1Index(), s->getNode2Index());
        for (const ISpring* t : b) {
            const QString k1 = pairKey(t->getNode1Index(), t->getNode2Index());
            const QString k2 = pairKey(t->getNode2Index(), t->getNode1Index());
            if (kA != k1 && kA != k2) continue;
            lines << QStringLiteral("Test (4) Spring %1 is duplicate of spring %2 Nodes %3, %4 %5")
                         .arg(static_cast<qint64>(s->getId()))
                         .arg(static_cast<qint64>(t->getId()))
                         .arg(kA, k1, k2);
            ++count;
            if (count > kDetailLimit) break;
        }
        if (count > kDetailLimit) break;
    }
    lines << QStringLiteral("Test (4): Number of duplicates in these zones: %1").arg(count);
    return lines.join(QLatin1Char('\n'));
}

QString GridSB::testZoneConnection(QString& report, int zone1, int zone2) const {
    const int n = getZoneCount();
    if (zone1 < 0 || zone1 >= n || zone2 < 0 || zone2 >= n) {
        report = QStringLiteral("Invalid zone index: the grid has %1 zones").arg(n);
        return report;
    }
    report = zoneConnectionReport(*zones_[zone1], *zones_[zone2]);
    return report;
}

void GridSB::resetZones() {
    for (ZoneSB* zone : zones_) {
        if (zone->isActive()) {
            zone->setActiveFlag(false);
            for (int f = 0; f < 6; ++f)
                if (Face* face = zone->face(f)) face->setSideActive(false, *zone);
        }
        zone->deleteSprings();
        zone->setStrainedSpringCount(0);
    }
    for (Face* face : faces_) face->clearSides();
    // The springs are gone, so every pair they marked is free again.
    for (SBConnectionList& list : connections_) {
        if (!list.flag) continue;
        list.flag = false;
        for (SBConnection& c : list.connections) c.springCreated = false;
    }
    // A changed list that holds marked records keeps only those, in their order.
    for (SubLatticeMapList& entry : mapLists_) {
        if (!entry.changed) continue;
        entry.changed = false;
        if (SubLatticeMapRecord::countLive(entry.records) < entry.records.size())
            entry.records.removeIf([](const SubLatticeMapRecord& r) { return r.excluded == 0; });
    }
}

} // namespace voduzavavedur
