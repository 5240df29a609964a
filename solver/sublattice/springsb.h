#pragma once
// A spring of the sub-lattice: the constitutive state of SpringData between two nodes of the
// sub-lattice grid (its end indices name entries of the grid's node list), plus the lattice
// springs it stands in for.
//
// Sub-lattice springs are about as numerous as lattice springs, so the class adds one word of
// its own to SpringData: the two lists of lattice springs live in a block made when they are
// first filled, and the one-byte MPI remote mark sits in SpringData's tail padding.  Like every spring it comes
// from the spring pool.  The zone that holds a sub-lattice spring owns it.

#include "lattice/spring.h"
#include "ostrel005_64/vect.h"

#include <QVector>

#include <cstdint>

namespace voduzavavedur {

class JointProp;
class Lattice;
class NodeArray;

// A lattice spring this sub-lattice spring stands in for, with three values of the mapping.
struct CrossedSpring {
    SpringML* spring = nullptr;  // borrowed: the lattice owns its springs
    double values[3] = {0.0, 0.0, 0.0};
};

// A lattice spring of the second mapping list, with one value of the mapping.
struct MappedSpring {
    SpringML* spring = nullptr;  // borrowed
    double value = 0.0;
};

class SpringSB final : public SpringData {
public:
    static constexpr kavoro::TType typeId = 1288769725;

    // Flags 0x80000 (sub-lattice spring); everything else as for SpringData.
    SpringSB();
    // Deletes the mapping block (the lattice springs it names stay).
    ~SpringSB() override;

    // ---- IThing ----
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    // The spring for its own id, SpringData's, Thing's and ThingID's; the ISpring part for
    // ISpring's; null for everything else, Spring's id included.
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    // Zones save their springs through the grid: nothing is archived per spring.
    void archive(kavoro::IArchive&) override {}
    void archiveData(Archive&) override {}

    // ---- Class operations of the data classes: a sub-lattice spring keeps none of these ----
    void setValueG(const double&) override {}
    FJoint* fluidJoint() const override { return nullptr; }
    void setFluidJoint(FJoint*) override {}
    void setBulkFactor(const double&) override {}
    double bulkFactor() const override { return 0.0; }
    // Also what ISpring::getModelValue answers for a sub-lattice spring.
    int nearBrokenCount() const override { return 0; }
    double valueG() const override { return 0.0; }
    // Takes ownership of head and releases it at once: the spring keeps no record list.
    void setRecordList(SpringRecord* head) override;
    SpringRecord* recordList() const override { return nullptr; }
    void setSpringModelData(void*) override {}

    // "%1, %2, %3": the number of mapped springs, of crossed springs, and "yes" or "no" by the
    // spring's option byte.
    QString describe() const;

    // ---- The lattice springs it stands in for ----
    const QVector<CrossedSpring>& crossedSprings() const;
    const QVector<MappedSpring>& mappedSprings() const;
    // Replaces both lists (SpringSB::mapLatticeSprings fills them together).
    void setLatticeSprings(QVector<CrossedSpring> crossed, QVector<MappedSpring> mapped);
    // Refills both lists from the springs of lattice (its spring cell space and nodes) whose
    // midpoints lie within 1.5 latticeResolution of the midpoint m of p1-p2: the crossed list
    // takes, in the cell space's order, each one whose segment crosses the disc of radius
    // spacing / 2 around m normal to p1-p2 (values: m); the mapped list the 20 nearest to m by
    // the squared distance from m to their segments (value: that squared distance), nearest
    // first.  An end index outside the lattice's nodes throws std::out_of_range; springs at a
    // removed node are passed over.
    void mapLatticeSprings(const kavoro::DVect& p1, const kavoro::DVect& p2, const Lattice& lattice,
                           double latticeResolution, double spacing);
    // Sets the four property multipliers to the means of those of the mapped springs whose
    // multipliers are set (Young's modulus factor not 0), weighted by the inverse distance
    // between midpoint (this spring's) and theirs (10000 where the midpoints meet).  Without
    // any mapped spring the multipliers become 1; with mapped springs none of which has its
    // multipliers yet they stay as they are.  An end index outside latticeNodes throws
    // std::out_of_range.
    void takeOverMultipliers(const kavoro::DVect& midpoint, const NodeArray& latticeNodes);
    // True when, for some entry of the mapped list in order, the first end node of its lattice
    // spring, or else the second, has a path index of 1 or more in latticeNodes; false for an
    // empty list.  An end index outside latticeNodes throws std::out_of_range; a removed (null)
    // node does not count.
    bool isOnConnectivityPath(const NodeArray& latticeNodes) const;
    // As above with the node array of the running model's lattice; false without one.
    bool isOnConnectivityPath() const;
    // True when the fluid of a cluster reaches this spring: an end node of a lattice spring it
    // stands in for lies on a connectivity path (isOnConnectivityPath).  The sub-lattice counts
    // such a spring as connected to the fluid network.
    bool touchesFluid() const { return isOnConnectivityPath(); }
    // The pore pressure (Pa) the lattice around this spring gives it: the mean over the
    // crossed springs that carry a fluid joint (withFluidJoint) or carry none; without such a
    // crossed spring, that of the first mapped spring that matches; else 0.
    double getParentPorePressure(bool withFluidJoint) const;
    // Takes over the joint strength of the lattice springs around this spring: the means of the
    // joint tensile strength and cohesion copies over the crossed springs that carry a fluid
    // joint (withFluidJoint) or carry none, or else those of the first mapped spring that
    // matches, become this spring's copies.  Returns the number of springs taken; with none
    // the copies stay as they are.
    int averageParentJointStrength(bool withFluidJoint);
    // The area factor of joint, this spring's joint record, when it is not negative.  A
    // negative factor (a record made for the sub-lattice, which has no factor of its own) is
    // replaced by the mean of the factors of the joint records of the crossed springs, or
    // without any by that of the first mapped spring with a joint record; a mean that is not
    // positive is -1.  The result is stored in joint, which every spring of that joint shares
    // (safe from several threads: each store is whole).
    double getParentAverageJointValue(JointProp& joint) const;
    // When this spring breaks: every intact mapped spring whose squared distance from this
    // spring's midpoint is below 2 x spacing (the sub-lattice spacing, m; compared as it is)
    // counts one more broken sub-lattice spring near it.  Safe from several threads.  In a
    // distributed run the break is also noted with the running sub-lattice, which tells the
    // other processes holding those springs (SBLattice::shareCountedBreaks).
    void countBrokenNearParents(double spacing) const;
    // Calls visit(SpringML&) for each mapped spring countBrokenNearParents counts.
    template <class Visit>
    void forEachNearParent(double spacing, Visit visit) const {
        const double reach = 0.5 * spacing * 4.0;
        for (const MappedSpring& entry : mappedSprings())
            if (entry.spring != nullptr && !entry.spring->broken() && entry.value < reach) visit(*entry.spring);
    }

    // ---- MPI ----
    // 1 marks a spring another rank computes (any non-zero argument sets it); the sub-lattice
    // force step skips such springs.
    int isRemote() const { return remote_; }
    void setRemote(int remote) { remote_ = remote != 0 ? 1 : 0; }

    // ---- ISpring: a sub-lattice spring carries no fluid joint, counter or model ----
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::DVect getCrackPosition(bool) const override { return kavoro::DVect(); }
    bool isConnected() const override { return false; }
    int getCounter() const override { return 0; }
    ISpringModel* getSpringModel() const override { return nullptr; }
    void* getSpringModelData() const override { return nullptr; }
    IFJoint* getFJoint() const override { return nullptr; }
    void setCounter(const int&, bool) override {}
    double getMatrixFlowRate(bool) const override { return 0.0; }
    // The cluster whose connectivity path reaches the mapped springs: for the first of them,
    // in order, whose first end node (or else second) of the running model's lattice is on a
    // path, that node's cluster; null when none is, or without a running model.
    ICluster* getConnectivityPath() const override;
    // The printable index of getConnectivityPath's cluster, or "None".
    std::string getLabel(ILattice* lattice) const override;
    // ---- ISpring: the fluid of the lattice springs it stands in for ----
    // True when a mapped spring carries a fluid joint.
    bool isFluidNode() const override;
    // The mean of a fluid quantity (0 to 6 as the lattice springs number them) over the mapped
    // springs, weighted by the inverse distance between this spring's midpoint and theirs
    // (10000 where they meet); every mapped spring counts in the weights, only those with a
    // fluid joint in the values.  Quantity 7 is the weighted share of mapped springs whose
    // fluid joint belongs to a cluster.  0 for any other quantity, without mapped springs or
    // without a running model with both lattices.
    double getFluidQuantity(bool imperial, const double* arg, int quantity) const override;

private:
    // The two lists, made on the first non-empty setLatticeSprings.
    struct Mapping {
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        QVector<CrossedSpring> crossed;
        QVector<MappedSpring> mapped;
    };

    // One byte, first, so that it fits into the tail padding of SpringData and the spring
    // stays at 304 bytes (a multiple of the pool's 16-byte granule).
    std::uint8_t remote_ = 0;
    Mapping* mapping_ = nullptr;  // owned
};

} // namespace voduzavavedur
