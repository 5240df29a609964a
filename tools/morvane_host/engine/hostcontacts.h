#pragma once
// The host's contacts: one contact between two of its pieces, with the mechanical model the
// contact model assignment table gives it, the typed container of those contacts filed with
// the contact class "mechanical", and the cycle entries that make contacts between pieces
// close enough and apply each contact's force-displacement law to its pieces.

#include "contact/cmat.h"
#include "contact/contact.h"
#include "contact/contactmodule.h"
#include "contact/icontainercontact.h"
#include "hostcontactcontainer.h"
#include "piecepairsweep.h"
#include "cycling/cycleentry.h"

#include "tamblin005_64/contactmodel.h"

#include <functional>
#include <memory>
#include <vector>

namespace kavoro {
class IArchive;
}

namespace didodave {
class ContactData;
class CMAT;
class ContactModelList;
}

namespace kavoro3d {
using didodave::ContactData;
using didodave::ContactModelList;
using didodave::CMAT;
}

namespace morvanehost {

class PieceStore;
using kavoro3d::CycleData;

// A mechanical contact between two of the host's pieces, which meet along x.
class HostContact : public HostPairContact<cmodels3d::ContactModelMechanical>, public kavoro3d::IContactMechanical {
public:
    HostContact(quint64 id, unsigned end1, unsigned end2);
    ~HostContact() override;

    QString getTypeName() const override { return typeName(); }
    // The assignment table finds the default slot by this name.
    QString getName() const override { return typeName(); }
    static QString typeName() { return QStringLiteral("piece-piece"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    bool isMechanical() const override { return true; }

    // A copy of the given model (its settings, and the callback ids its name has in the
    // class's model list), which inherits from the old model and takes over its state; the
    // old model goes after that.  A model that is not mechanical is refused with an
    // Exception, and the contact keeps its model.
    kavoro3d::IContactModel* setModel(const kavoro3d::IContactModel* model, bool) override;
    cmodels3d::ContactModelMechanical* mechanicalModel() const { return view_; }
    // A property set on one of the contact's pieces: the model updates what it inherits of it.
    void notify(int code, const QVariant& value) override;
    // The properties of the contact's model, by the model's names and 1-based indices.
    QVariant getProperty(const QString& name, Qt::CaseSensitivity cs) const override;
    bool setProperty(const QVariant& value, const QString& name, Qt::CaseSensitivity cs) override;

    // IContactMechanical
    const kavoro::IThing* getContactThing() const override { return this; }
    // The property of the end's piece, from which the model inherits its own.
    QVariant getEndProperty(int end, const QString& name) const override { return pieceProperty(end, name); }
    double getEndCurvature(int end) const override { return end == 1 ? curvature1_ : curvature2_; }
    double getOverlap() const override { return state_.overlap; }
    kavoro3d::DVect3 getForce() const override { return state_.force; }
    kavoro3d::DAVect3 getMoment() const override { return state_.moment; }

    cmodels3d::ContactModelMechanicalState& state() { return state_; }
    void setGeometry(const kavoro3d::DVect3& position, double curvature1, double curvature2) {
        position_ = position;
        curvature1_ = curvature1;
        curvature2_ = curvature2;
    }
    // The position of end 2 relative to end 1 at the last law call.
    kavoro3d::DVect3& relative() { return relative_; }
    // The contact record, its geometry and law state, and its model through the list.
    void archive(kavoro::IArchive& archive, kavoro3d::ContactModelList& list);

private:
    // The message that refuses a model of another kind.
    static QString refusal();

    cmodels3d::ContactModelMechanicalState state_;
    kavoro3d::DVect3 relative_;
    double curvature1_ = 0.0, curvature2_ = 0.0;
};

// The typed container of host contacts, filed with the contact class "mechanical".
class HostContacts : public HostContactContainer<HostContact> {
public:
    HostContacts();
    ~HostContacts() override;

    unsigned getContactType() const override { return 1; }
    QString getContactClassName() const override { return QStringLiteral("mechanical"); }
};
// Makes a contact for every pair of pieces whose surfaces are within the table's largest
// detection distance (touching, for the built-in models), once when cycling starts and at the
// contact-detection point of every cycle.
class ContactForceEntry;
class ContactDetectEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    ContactDetectEntry(PieceStore& pieces, HostContacts& contacts, kavoro3d::CMAT& cmat, ContactForceEntry& force)
        : CycleEntry(nullptr), pieces_(pieces), contacts_(contacts), cmat_(cmat), force_(force) {}
    QString getName() const override { return QStringLiteral("contactdetect"); }
    void start() override { detect(); }
    // Makes the missing contacts; a new contact's model is prepared at once.
    void detect();

public slots:
    void detection(const CycleData* cd);

private:
    PieceStore& pieces_;
    HostContacts& contacts_;
    kavoro3d::CMAT& cmat_;
    ContactForceEntry& force_;
    PiecePairSweep sweep_;
};

// At the force-displacement point: each contact's geometry and relative motion from its
// pieces, the model's law, and the force onto the pieces (end 2 gets the force, end 1 its
// opposite).  With the process's thread pool the laws run on its threads.  The timestep
// limit is the smallest the contacts' models allow.
class ContactForceEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    ContactForceEntry(PieceStore& pieces, HostContacts& contacts)
        : CycleEntry(nullptr), pieces_(pieces), contacts_(contacts) {}
    QString getName() const override { return QStringLiteral("contactforce"); }
    // Prepares every contact's model once before cycling.
    void start() override;
    kavoro::Vector2<double> computeTimestepLimits() override;
    // Each contact model's energies into the partitions the mechanical process made of them.
    void computeCurrentEnergies(kavoro3d::EnergyMap* map) override;
    // Fills the contact's state from its pieces and prepares its model.
    void prepare(HostContact& contact, double timestep) const;
    // Fills the contact's state and geometry from its pieces, without increments.
    void place(HostContact& contact) const { geometry(contact, false); }

public slots:
    void forceDisplacement(const CycleData* cd);

private:
    void geometry(HostContact& contact, bool increments) const;
    // The contact's geometry from its pieces and its model's law; true when the contact
    // carries a force this step.
    bool law(HostContact& contact, double dt, bool energies) const;
    // Whether the mechanical process tracks energies.
    static bool energiesOn();

    // Below this many contacts the pass stays on the calling thread.
    static constexpr std::size_t parallelContacts_ = 4096;

    PieceStore& pieces_;
    HostContacts& contacts_;
    // Per contact, of a pass on the thread pool: whether it carries a force, and the force
    // (x, y) for its two pieces.
    struct AppliedForce {
        double fx, fy;
        unsigned end1, end2;
        bool carries;
    };
    std::vector<AppliedForce> applied_;
};

// The detection side of the default-model hand-shake with the assignment table: it accepts,
// during the table's offer, a new default model for the host's contact type, and announces
// that type to the table with its first model.
class HostContactDetect : public kavoro3d::ContactDetectBase {
    Q_OBJECT
public:
    // The kind of model a class's contacts take: the mechanical class's or the thermal class's.
    enum Kind { Mechanical, Thermal };
    // Connected directly both ways: the table discards its offer as soon as the offer returns.
    // The detector answers for its class's table, whose contacts are of the given type.
    HostContactDetect(kavoro3d::CMAT& cmat, const QString& type, Kind kind);
    // The table's default slot for the host's contacts, with a model of that name.
    void announce(const QString& model) { emit typeAdded(type_, model); }

public slots:
    void processModifyDefaultModelRequest(const QString& type, kavoro3d::CMAT::CMATEntry* entry) override;

private:
    QString type_;
    Kind kind_;
};

} // namespace morvanehost
