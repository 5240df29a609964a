#pragma once
// The host's thermal contacts: one contact between two of its pieces with the thermal model
// the "thermal" class's assignment table gives it, the typed container of those contacts, and
// the cycle entries of the thermal process that make contacts between touching pieces and let
// heat flow through them from the warmer piece to the colder.

#include "contact/contact.h"
#include "contact/icontainercontact.h"
#include "hostcontactcontainer.h"
#include "piecepairsweep.h"
#include "cycling/cycleentry.h"

#include "tamblin005_64/contactmodel.h"

#include <memory>
#include <vector>

namespace kavoro {
class IArchive;
}

namespace didodave {
class CMAT;
class ContactModelList;
}

namespace kavoro3d {
using didodave::ContactModelList;
using didodave::CMAT;
}

namespace morvanehost {

class PieceStore;
class HostContact;
class HostContacts;
using kavoro3d::CycleData;

// A thermal contact between two of the host's pieces.
class HostThermalContact : public HostPairContact<cmodels3d::ContactModelThermal>, public kavoro3d::IContactThermal {
public:
    // Its own kind of contact, so that a piece files it apart from the mechanical contact
    // between the same two pieces.
    static constexpr kavoro::TType typeId = 1331902561;

    HostThermalContact(quint64 id, unsigned end1, unsigned end2);
    ~HostThermalContact() override;

    QString getTypeName() const override { return typeName(); }
    // The assignment table finds the default slot by this name.
    QString getName() const override { return typeName(); }
    static QString typeName() { return QStringLiteral("piece-piece"); }
    kavoro::TType getType() const override { return typeId; }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    bool isThermal() const override { return true; }

    // A copy of the given model's settings, which takes over the old model's state; the old
    // model goes after that.  A model that is not thermal is refused with an Exception, and
    // the contact keeps its model.
    kavoro3d::IContactModel* setModel(const kavoro3d::IContactModel* model, bool) override;
    // A property set on one of the contact's pieces: the model updates what it inherits of it.
    void notify(int code, const QVariant& value) override;

    // IContactThermal
    const kavoro::IThing* getContactThing() const override { return this; }
    // The property of the end's piece, from which the model inherits its own.
    QVariant getEndProperty(int end, const QString& name) const override { return pieceProperty(end, name); }
    bool getActive() const override { return active(); }
    cmodels3d::ContactModelThermal* getThermalModel() const override { return view_; }

    cmodels3d::ContactModelThermalState& state() { return state_; }
    void setPosition(const kavoro3d::DVect3& position) { position_ = position; }
    // The contact record, its geometry and heat state, and its model through the list.
    void archive(kavoro::IArchive& archive, kavoro3d::ContactModelList& list);

private:
    // The message that refuses a model of another kind.
    static QString refusal();

    cmodels3d::ContactModelThermalState state_;
};

// The typed container of the host's thermal contacts, filed with the contact class "thermal".
class HostThermalContacts : public HostContactContainer<HostThermalContact> {
public:
    HostThermalContacts();
    ~HostThermalContacts() override;

    unsigned getContactType() const override { return 2; }
    QString getContactClassName() const override { return QStringLiteral("thermal"); }
};
// In the thermal process: makes a thermal contact for every pair of pieces whose surfaces
// are within the thermal table's largest detection distance (touching, for the built-in
// models), when cycling starts and at the contact-detection point of every cycle.
class HeatFlowEntry;
class ThermalDetectEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    ThermalDetectEntry(PieceStore& pieces, HostThermalContacts& contacts, kavoro3d::CMAT& cmat, HeatFlowEntry& flow)
        : CycleEntry(nullptr), pieces_(pieces), contacts_(contacts), cmat_(cmat), flow_(flow) {}
    QString getName() const override { return QStringLiteral("thermaldetect"); }
    void start() override;
    // Makes the missing contacts; a new contact's model is prepared at once.
    void detect();

public slots:
    void detection(const CycleData* cd);

private:
    PieceStore& pieces_;
    HostThermalContacts& contacts_;
    kavoro3d::CMAT& cmat_;
    HeatFlowEntry& flow_;
    PiecePairSweep sweep_;
};

// In the thermal process, at the force-displacement point: every active contact's model gives
// the heat flow between its pieces' temperatures over the pipe's length (the distance of the
// pieces' centres); then each flow over the timestep moves heat from end 1 to end 2, which
// changes a piece's temperature by heat over heat capacity.  A piece of heat capacity 0 keeps
// its temperature: it stands for a reservoir.  All flows of a step are taken from the
// temperatures at its start.
// At the contact-coupling point, after the mechanical forces: the pipe temperature's change of
// the step goes to the model of the mechanical contact between the same two pieces, whose
// thermal coupling may change its force (a parallel bond expands with its thexp); the change
// reaches the pieces with the forces of the step.
class HeatFlowEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    HeatFlowEntry(PieceStore& pieces, HostThermalContacts& contacts, HostContacts& mechanical)
        : CycleEntry(nullptr), pieces_(pieces), contacts_(contacts), mechanical_(mechanical) {}
    QString getName() const override { return QStringLiteral("heatflow"); }
    // Prepares every contact's model once before cycling; finds each contact's mechanical twin.
    void start() override;
    // The explicit scheme's stability bound: the smallest C / sum(1/R) over the pieces that
    // can change temperature, with R = resistance per length times length of each contact.
    kavoro::Vector2<double> computeTimestepLimits() override;
    // Fills the contact's state from its pieces and prepares its model.
    void prepare(HostThermalContact& contact, double timestep) const;

public slots:
    void heatFlow(const CycleData* cd);
    void thermalCoupling(const CycleData* cd);

private:
    void geometry(HostThermalContact& contact) const;
    // The mechanical contact joining the pieces of each thermal contact, or null.
    void findTwins();

    PieceStore& pieces_;
    HostThermalContacts& contacts_;
    HostContacts& mechanical_;
    std::vector<double> heat_; // per piece, gathered over one step
    // Per thermal contact, its mechanical twin (not owned), found for the numbers of contacts
    // of both kinds given; contacts are only ever added while cycling.
    std::vector<HostContact*> twins_;
    std::size_t twinsOfThermal_ = 0, twinsOfMechanical_ = 0;
};

} // namespace morvanehost
