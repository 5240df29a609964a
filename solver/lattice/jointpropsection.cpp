// The joint-property records of the lattice: their creation from a joint set and their
// section of the lattice block of the model-state file.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "lattice/jointprop.h"
#include "modeldata/jointsets.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "sublattice/sblattice.h"

#include <cmath>

namespace voduzavavedur {

namespace {

// Zero-dilation slips are entered in mm, or in in oil-field models.
constexpr double kMetresPerMillimetre = 0.001;
constexpr double kInchesPerFoot = 12.0;

// Bytes of a saved record with an empty name: the smallest a record can be.
constexpr std::uint64_t kMinimumRecordBytes = 108;

// Every field of record in section order.
void archiveRecord(Archive& ar, JointProp& record) {
    Archive::archiveVector3(ar, record.normal);
    Archive::archiveDouble(ar, record.frictionAngle);
    Archive::archiveDouble(ar, record.cohesion);
    Archive::archiveInt(ar, record.index);
    Archive::archiveInt(ar, record.jointNumber);
    Archive::archiveDouble(ar, record.tensileStrength);
    Archive::archiveDouble(ar, record.areaFactor);
    Archive::archiveDouble(ar, record.normalStiffness);
    Archive::archiveDouble(ar, record.shearStiffness);
    Archive::archiveDouble(ar, record.dilationTangent);
    Archive::archiveDouble(ar, record.zeroDilationSlip);
    Archive::archiveStdString(ar, record.jointSetName);
    Archive::archiveUInt(ar, record.jointId);
}

} // namespace

void Lattice::fillJointProp(JointProp& joint, const kavoro::DVect& normal, double frictionAngle, double cohesion,
                            double tensileStrength, int jointNumber, const JointSetStat& set,
                            const std::string& jointSetName, std::uint32_t jointId, bool imperial) {
    joint.normal = normal;
    joint.frictionAngle = frictionAngle;
    joint.cohesion = cohesion;
    joint.tensileStrength = tensileStrength;
    joint.jointNumber = jointNumber;
    joint.normalStiffness = units::JointStiffness.read(set.normalStiffness, imperial);
    joint.shearStiffness = units::JointStiffness.read(set.shearStiffness, imperial);
    joint.dilationTangent = std::tan(set.dilationAngle * units::kRadiansPerDegree);
    joint.zeroDilationSlip =
        imperial ? set.zeroDilationSlip / kInchesPerFoot : set.zeroDilationSlip * kMetresPerMillimetre;
    joint.jointSetName = jointSetName;
    joint.jointId = jointId;
}

JointProp* Lattice::createJointProp(const kavoro::DVect& normal, double frictionAngle, double cohesion,
                                    double tensileStrength, int jointNumber, const JointSetStat& set,
                                    const std::string& jointSetName, std::uint32_t jointId, bool imperial) {
    const auto fill = [&](JointProp& joint) {
        fillJointProp(joint, normal, frictionAngle, cohesion, tensileStrength, jointNumber, set, jointSetName, jointId,
                      imperial);
    };
    // While the running model's sub-lattice is active, the sub-lattice keeps one record per
    // joint for its springs and is given the values here.  The lattice's springs still take a
    // record of the lattice's own list: the model-state file names a spring's record by its
    // position in the list of the block the spring is saved in, so a lattice spring on a
    // sub-lattice record would come back on whatever the lattice holds at that position.
    // The sub-lattice's own records (this lattice is its lattice part) are made as usual.
    SBLattice* sub = Global::instance != nullptr ? Global::instance->subLattice() : nullptr;
    if (sub != nullptr && sub->active() && static_cast<Lattice*>(sub) != this && !restoringJointProps_) {
        int index = -1;
        JointProp* shared = sub->findOrCreateJointProp(jointNumber, static_cast<int>(jointId), &index);
        if (shared == nullptr)
            throw kavoro::Exception(QStringLiteral("Mismatch with lattice and sublattice joints: JNum = %1 JID = %2"),
                                    jointNumber, jointId);
        shared->index = index;
        fill(*shared);
    }
    auto* joint = new JointProp;
    jointProps_.push_back(joint);
    joint->index = static_cast<std::int32_t>(jointProps_.size() - 1);
    fill(*joint);
    return joint;
}

int Lattice::archiveJointProps(Archive& ar) {
    std::int32_t count = static_cast<std::int32_t>(jointProps_.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (JointProp* joint : jointProps_) archiveRecord(ar, *joint);
        return count;
    }
    if (count < 0)
        throw kavoro::Exception(QStringLiteral("Unable to restore the model state: the joint-property count %1 is "
                                               "negative; the file is damaged."),
                                count);
    ar.requireAvailable(static_cast<std::uint64_t>(count), kMinimumRecordBytes, "joint-property records");
    // The springs restored next name their joints by position in this lattice's own list, so
    // the records read here are the lattice's own even while a sub-lattice shares records:
    // one of the sub-lattice's would be replaced (and deleted) when the sub-lattice's block
    // is read.
    struct OwnRecords {
        bool& flag;
        explicit OwnRecords(bool& f) : flag(f) { flag = true; }
        ~OwnRecords() { flag = false; }
    } ownRecords(restoringJointProps_);
    const JointSetStat noSet;
    for (std::int32_t i = 0; i < count; ++i) {
        JointProp read;
        archiveRecord(ar, read);
        // The saved index is not used: the record takes the position it is given now.
        JointProp* joint = createJointProp(read.normal, read.frictionAngle, read.cohesion, read.tensileStrength,
                                           read.jointNumber, noSet, read.jointSetName, read.jointId, false);
        joint->areaFactor = read.areaFactor;
        joint->normalStiffness = read.normalStiffness;
        joint->shearStiffness = read.shearStiffness;
        joint->dilationTangent = read.dilationTangent;
        joint->zeroDilationSlip = read.zeroDilationSlip;
    }
    return count;
}

} // namespace voduzavavedur
